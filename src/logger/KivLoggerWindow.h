// The logger's window side, inside the library: the rows of the debugger
// page (a bounded ring), the trace output, and the state that the page
// reads and changes (services' message classes, formatting, pinned, shown,
// placement).
#ifndef KIV_LOGGER_KIVLOGGERWINDOW_H
#define KIV_LOGGER_KIVLOGGERWINDOW_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One row of the log list. Only the last piece of a line carries the
// thread ("0x" and the system thread ID in hex), time ("MM/DD hh:mm:ss",
// local) and level ("error" ... "debug") columns.
struct KivLogRow {
  uint64_t sequence;
  std::string text;
  bool hasColumns;
  std::string thread;
  std::string time;
  int level;
};

// The ring keeps the last kivLogRingMaxRows rows or kivLogRingMaxBytes of
// text, whichever is less; older rows are dropped and counted. Its storage
// is the standard library's: it outlives the memory manager.
constexpr size_t kivLogRingMaxRows = 10000;
constexpr size_t kivLogRingMaxBytes = 8u << 20;

// Cuts text into pieces (limit 4,095 bytes, or 64 with shortPieces; a line
// feed ends a piece and is not kept, a tab becomes three blanks and one
// that does not fit ends the piece before it; one trailing line break is
// dropped) and appends them as rows, while the ring is open.
KIV_INTERNAL void kivLogRingAppendLine(int level, char const *text, bool shortPieces);
// Opens (emptied, sequence numbers going on) or closes the ring; a closed
// ring drops every line and frees its rows.
KIV_INTERNAL void kivLogRingOpen(bool open);
KIV_INTERNAL bool kivLogRingIsOpen();
// Copies the rows of sequence from onward (at most max) into out; answers
// the sequence number the next row will get. *dropped: rows dropped so far.
KIV_INTERNAL uint64_t kivLogRingCopy(uint64_t from, size_t max, std::vector<KivLogRow> *out,
                                     uint64_t *dropped);
// Called (outside the ring's lock) after rows were appended while no
// earlier call was pending; kivLogRingTakeSignal clears the pending mark.
typedef void (*KivLogRingSignal)();
KIV_INTERNAL void kivLogRingSetSignal(KivLogRingSignal signal);
KIV_INTERNAL void kivLogRingTakeSignal();

// The trace output: reads $KIV_TRACE_SOCKET (else /dev/log) as the target
// of the datagrams; kivTraceSend sends one line there, dropping it on any
// failure. Neither logs.
KIV_INTERNAL void kivTraceOpen();
KIV_INTERNAL void kivTraceSend(char const *text);

// The XML formatting of KivLogger::log over the blocks of a stream, in
// order: the lines it logs do not depend on where the blocks end.
KIV_INTERNAL void kivLogXmlBlocks(std::vector<std::string> const &blocks);

// One registered service, as the page lists it.
struct KivLoggerServiceRow {
  long tag;
  std::string name;
  long flags;  // the flag word's value
  std::vector<std::pair<std::string, long>> classes;
};
// The registered services, in row order (under lock 13).
KIV_INTERNAL std::vector<KivLoggerServiceRow> kivLoggerServiceRows();
// Sets (on) or clears the mask bits of class index of service tag in its
// flag word, under lock 13, on a live row only: 0, or -1 when there is no
// such row or class.
KIV_INTERNAL int kivLoggerSetLogging(long tag, long classIndex, int on);
// The formatting flag ("Enable Formatting"): 0 or 1.
KIV_INTERNAL void kivLoggerSetFormatting(int on);
KIV_INTERNAL int kivLoggerFormatting();

// The window's state: placement, pinned and shown (false while a window
// created hidden, mode 0x40, was not shown).
struct KivLoggerPlacement {
  long left, top, width, height;
  bool minimized, maximized;
};
KIV_INTERNAL KivLoggerPlacement kivLoggerGetPlacement();
KIV_INTERNAL void kivLoggerSetPinned(int on);
KIV_INTERNAL int kivLoggerPinned();
KIV_INTERNAL int kivLoggerShown();

// The debugger page: an HTTP server on 127.0.0.1 (thread "KIV HTTP
// Listener") whose every request needs the page's token. Start answers 0
// and the page's URL, or an error text. Close (the page's button) stops
// the serving while the library runs, and ends a closing wait.
KIV_INTERNAL int kivDebugPageStart(unsigned short port, std::string *url, std::string *error);
KIV_INTERNAL bool kivDebugPageServing();
// The closing phase: the page shows it; waits up to seconds (0: not at all)
// for Close, on a condition variable; true when Close ended the wait.
KIV_INTERNAL bool kivDebugPageWaitClose(long seconds);
// Stops the serving (event streams get "closed") and joins the thread.
KIV_INTERNAL void kivDebugPageStop();
// The bound port and the token of the page served (0 and "" without one).
KIV_INTERNAL unsigned short kivDebugPagePort();
KIV_INTERNAL std::string kivDebugPageToken();
// Whether the page may read the running library's tables (the event
// timings, the tag dictionary): set by notifyKivInit, cleared by
// notifyKivDestroy (it waits for a reader in progress).
KIV_INTERNAL void kivDebugPageLibraryOpen(bool open);
// Tells the page's event streams that the state changed.
KIV_INTERNAL void kivDebugPageStateChanged();

// The page's assets, compiled in.
extern char const kivDebugPageHtml[];
extern char const kivDebugPageScript[];
extern char const kivDebugPageStyle[];

#endif
