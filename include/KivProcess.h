// The process context: a static class through which every part of the
// library reaches process-wide state: its start-up and shut-down, the
// singletons that other parts make on first use (tag manager, dispatcher,
// configuration, registered errors, time zones), name-to-tag look-ups, the
// logging entry points, a signal hook, and the thread services.
//
// Every member is static and may be called from any thread. A singleton
// getter copies the stored handle under the singleton's lock and makes the
// singleton once, under that lock, on first use; from notifyKivDestroy (or a
// last destroy without it) to the next first init, the process is shutting
// down: getters make nothing and answer what is stored, or an empty handle.
#ifndef KIV_PROCESS_H
#define KIV_PROCESS_H

#include <KivAPI.h>

class KivArray;
class KivConfiguration;
class KivDOMElement;
class KivDOMNode;
class KivDispatcher;
class KivReaderThread;
class KivRunnable;
class KivService;
class KivServices;
class KivString;
class KivTagManager;
class KivTagNameSpace;
class KivThread;
class KivWorkerThread;
class _KivWork;
// A static table of names (see <KivTagManager.h>).
typedef char const *const KivTagTable;

class KIV_API KivProcess {
 public:
  KivProcess() = delete;

  // Start-up and shut-down, counted under process lock 3: the first init
  // starts the context (and clears the shutting-down flag), later ones only
  // count. notifyKivDestroy, on the library's last stop before anything else
  // goes, sets the shutting-down flag (work queues refuse work from then on),
  // stops and joins the worker, listener and reader threads, frees the work
  // queues, and clears the process ID, the instance handle and the
  // dispatcher; the configuration (with its services), the tag manager, the
  // registered errors and the time zones stay until the last destroy, which
  // frees them and then the thread table. A destroy without a matching init
  // logs a line and does nothing.
  static void init();
  static void notifyKivDestroy();
  static void destroy();

  // The dispatcher and the configuration, made on first use;
  // setConfiguration stores a copy of c (an empty c clears it).
  static KivDispatcher getDispatcher();
  static KivConfiguration getConfiguration();
  static void setConfiguration(KivConfiguration const &c);
  // The configuration's "Services" child (an empty handle without a
  // configuration, and, logged, when that child is not a services element).
  static KivServices getServices();
  // The service element whose tag is serviceID, or an empty handle.
  static KivService getServiceFromID(long serviceID);
  // The time-zone array, made on first use.
  static KivArray getTimezones();
  // The configuration's first child element "Timezone" (an empty node
  // without a configuration or without one).
  static KivDOMNode getTimezone();

  // Registered errors: one element per error tag, holding the error's texts
  // ("Message", "Level", "LocalName" children, the owning service as its
  // service ID). The first registration of a tag stays in force.
  // registerError answers the tag of name.
  static long registerError(KivString const &name, KivString const &service, KivString const &text,
                            KivString const &message);
  // Registers each element child of table (the element itself) whose tag has
  // no registered error; other children are skipped.
  static void registerErrors(KivDOMElement &table);
  // The registered error of tag, or an empty element.
  static KivDOMElement getRegisteredError(long tag);

  // Logging: one record per call through the library's log writer
  // (KivLogger); logDebugString and logMessage write at info level, logError
  // at error level followed by the programming-error notice. Source file,
  // line and extra are accepted and not used.
  static void logDebugString(char const *text);
  static void logMessage(char const *text, char const *sourceFile, long line, char const *extra);
  static void logError(long level, char const *text, char const *sourceFile, long line,
                       char const *extra);

  // The library's allocator; allocate answers null on failure or for a
  // negative size.
  static void *allocate(long size);
  static void free(void *p);

  // The process ID stored by the first init (0 before it and once shut-down
  // has begun); the calling thread's system thread ID.
  static long getProcessID();
  static long getCurrThreadID();
  // The library's module instance handle (the base address of the loaded
  // library); setInstanceHandle stores another in its process slot.
  static void *getInstanceHandle();
  static void setInstanceHandle(void *handle);

  // A process-wide signal hook: signal calls the stored handler with code
  // (outside the hook's lock), or does nothing without one.
  typedef void (*SignalHandler)(int code);
  static void setSignalHandler(SignalHandler handler);
  static void signal(int code);

  // Kept for callers; they do nothing.
  static void DumpToIP(KivDOMNode &node, KivString &address, long port);
  static void DumpToFile(KivDOMNode &node, KivString &fileName);

  // The keyed process table: a system and a user pointer per key. Key 0 is
  // no key; setting both values of a key to null frees its bucket; a full
  // table (101 keys) ignores new keys. Keys are taken as 32-bit unsigned.
  static void *getSystemData(long key);
  static void setSystemData(long key, void *p);
  static void *getUserData(long key);
  static void setUserData(long key, void *p);

  // The tag dictionary (<KivTagManager.h>), made on first use. Each of these
  // calls but getTagManager holds the dictionary's lock (numbered lock kivLockTags) for
  // the whole call. Without a dictionary, numbers are 0 and names empty.
  // The number of a name, interning it when new (0 for an empty handle).
  static long nameToTag(KivString const &name);
  // The name of a number; an empty handle for 0 and for a number that no
  // name has.
  static KivString tagToName(long tag);
  // Loads a table of count names numbered from first, reserving [first,
  // last]; 1 when it was loaded. Built-in tables load before any name is
  // interned.
  static int loadTagTable(long first, long last, long count, KivTagTable *table);
  // Makes the name space of (name, url) current for the whole process (the
  // empty name and URL: the default one). The library itself never changes
  // it.
  static KivTagNameSpace setNameSpace(KivString const &name, KivString const &url);
  static KivTagManager getTagManager();

  // ---- threads, thread table, queues, pools (threads layer) ----
  // The calling thread's object, adopting the thread when it has none (a
  // host thread entering the library): the same object on every call of the
  // thread. An empty handle without a thread table or room in it.
  static KivThread &getCurrThread();
  // Enter t into the thread table under its thread key (its home entry or
  // the next free one), and remove it again. _addThreadToArray answers 1
  // (a full table leaves t out, logged once), 0 without a table.
  static int _addThreadToArray(KivThread &t);
  static void _removeThreadFromArray(KivThread &t);

  // Starts fn(arg) on a new thread whose native block goes with it.
  static KivThread createThread(long (*fn)(void *), void *arg);
  // Starts runnable on a new thread named by name (cut to 23 characters; the
  // system's name of the thread keeps 15), with createFlags and a stack of at
  // least stackSize bytes. The thread keeps the runnable alive. Answers the
  // new thread's object (an empty handle when the thread can't start).
  static KivThread createThread(long createFlags, KivString const &name, KivRunnable &runnable,
                                long stackSize);
  // t's destroyThread (which waits for the thread's body to return), then
  // t leaves the table and becomes empty.
  static void destroyThread(KivThread &t);

  // The worker queue, first in first out. setWork answers 1 when w is
  // queued (the queue owns it then), 0 once shut-down began or when the
  // worker pool has no members (the caller keeps w). getWork waits for an
  // item and answers it, or 0 once shut-down began.
  static int setWork(_KivWork *w);
  static _KivWork *getWork();
  // The reader queue: setReaderWork queues item and wakes the first reader
  // (0 once shut-down began or without readers); getReaderWork answers the
  // oldest item or 0 at once.
  static int setReaderWork(long item);
  static long getReaderWork();

  // The pools, made on first use: "WorkerCount" workers (10 when the
  // configuration names none), "ReaderCount" readers (1). getWorkerThread and
  // getReaderThread hand out their members in turn, starting at member 1.
  static KivWorkerThread getWorkerThread();
  static KivArray getWorkerThreads();
  static KivReaderThread getReaderThread();
  static KivArray getReaderThreads();

  // Starts a TCP listener on port (streamType 0x4005E the buffered stream,
  // -1 the reader pool's wake-up listener, else the packet stream) on its
  // own thread; answers the thread. getListenerThreads: the listeners
  // started so far (an empty handle before the first).
  static KivThread startListenerThread(long port, long streamType, long publisher);
  static KivThread startListenerThread(long port, long streamType, long publisher, int secure);
  static KivArray getListenerThreads();
  // ---- end threads ----
};

// KivProcess::nameToTag, and the same for an 8-bit name (0 for null).
KIV_API long KivNameToTag(KivString const &name);
KIV_API long KivNameToTag(char const *name);

#endif
