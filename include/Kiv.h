// Kiv: the static class that starts and stops the library as a whole.
//
// A host, a service or the C interface calls init once for each use it
// makes of the library and destroy once when it is done with it. Start-up
// and shut-down are counted per process (process slots 30 and 31 under
// process lock 0): only the first init reads the start-up options, registers
// the built-in classes and tag tables, reads the error table "KivErr.xml"
// next to the executable and loads the configuration; only the last destroy
// lets queued asynchronous deliveries finish, stops the library's threads,
// unloads the services and unregisters the classes. Every init and destroy
// also passes through the counts of the subsystem services (logger,
// instance accounting, memory manager, character tables, process context,
// factory, dispatcher), so their counts move together.
//
// A destroy without a matching init logs a line and does nothing; the next
// init is then still a first one. Nothing is returned: what went wrong
// during start-up stays on the calling thread's error stack or in the log.
//
// Thread-safe: one recursive lock covers all of init and destroy, so
// concurrent first starts are serialised and a service's initialise
// function may call init again. A library thread (a worker, say) that calls
// init or destroy while the last destroy is joining it returns at once,
// uncounted, with one log line.
//
// Every member is static and may be called before any other class is used.
#ifndef KIV_KIV_H
#define KIV_KIV_H

#include <KivAPI.h>

class KivDOMElement;
class KivService;

class KIV_API Kiv {
 public:
  Kiv() = delete;

  // Counted start-up. reserved is not used. loggerMode is the caller's
  // logger mode word (0x01 debugger window, 0x04 console, ...), the default
  // when the start-up options name no logger modes; 0 leaves the choice to
  // the options, 130 without them. fileName names the configuration file
  // (null or "": the default search).
  static void init(long reserved, long loggerMode, char *fileName);
  // The same with no file name.
  static void init(long reserved, long loggerMode);
  // The same with logger mode 1 (the debugger window only).
  static void init(long reserved);
  // Counted shut-down.
  static void destroy();

  // Stores the library's version: major 1, minor 0.
  static void version(long &major, long &minor);

  // Unloads one loaded service: calls its library's destroy function (the
  // "DestroyFunctionName" child, with the version its "version" attribute or
  // the initialise function's gives), destroys the service, removes its
  // "LibraryHandle" and frees its library. An element that is not a service,
  // or a service not loaded from a library, is left alone, silently.
  static void unloadService(KivService &service);

  // A new element with five "Item" children ("Name" and "Value"): memory
  // allocations, frees, total bytes allocated and freed, and the outstanding
  // bytes (allocated minus freed, 32 bits).
  static KivDOMElement getMonitorData();

 private:
  // Unloads every service of the process service list, last first.
  static void unloadServices();
};

// An empty function that the first init calls when start-up is complete
// (a place for a debugger's breakpoint).
KIV_EXTERN_C KIV_API void kivInitDoneHook();

#endif
