// The numbered process locks and process slots: who uses which number.
//
// Every numbered lock and every process slot is named here once; code names
// the constant, never the number. A static class's start-up record pairs its
// lock with a magic slot and a count slot (KivStartupRecord). kiv::NumberedLock
// holds one numbered lock for a scope.
#ifndef KIV_CORE_KIVSLOTS_H
#define KIV_CORE_KIVSLOTS_H

#include "core/KivGlobals.h"

// X(name, number, what it guards)
#define KIV_PROCESS_LOCK_TABLE(X)                                        \
  X(Kiv, 0, "the start-up count of Kiv")                                 \
  X(Character, 1, "the start-up count and tables of KivCharacter")       \
  X(Factory, 2, "KivFactory: start-up count, registry, every operation") \
  X(Process, 3, "the start-up count of KivProcess")                      \
  X(Dispatcher, 4, "the dispatcher slot, its start and stop")            \
  X(Tags, 5, "tag-dictionary calls and name-space additions")            \
  X(Configuration, 6, "the configuration slot and service look-ups")     \
  X(Services, 7, "the services slot")                                    \
  X(InstanceHandle, 8, "the instance-handle slot")                       \
  X(ProcessId, 9, "the process-ID slot")                                 \
  X(WorkerPool, 10, "the worker pool and its round-robin index")         \
  X(ReaderPool, 11, "the reader pool and its round-robin index")         \
  X(Timezones, 12, "the time-zone array slot")                           \
  X(Logger, 13, "the logger")                                            \
  X(Errors, 14, "the registered-error set")                              \
  X(Listeners, 15, "the listener-thread array")                          \
  X(Instances, 16, "the instance-accounting table")                      \
  X(Memory, 17, "the start-up count of KivMemory")                       \
  X(Threads, 18, "additions to and removals from the thread table")      \
  X(Uses, 19, "the use count of the process tables")                     \
  X(WorkerQueue, 20, "the worker queue")                                 \
  X(ReaderQueue, 21, "the reader queue")                                 \
  X(Signal, 22, "the signal handler")                                    \
  X(ShuttingDown, 23, "the shutting-down flag")                          \
  X(Keyed, 24, "the keyed table")

// X(name, number, content)
#define KIV_PROCESS_SLOT_TABLE(X)                                \
  X(CharacterMagic, 1, "KivCharacter start-up magic")            \
  X(CharacterCount, 2, "KivCharacter start-up count")            \
  X(CharTableX, 3, "character table X")                          \
  X(CharTableY, 4, "character table Y")                          \
  X(CharTableA, 5, "character table A")                          \
  X(FactoryMagic, 7, "KivFactory start-up magic")                \
  X(FactoryCount, 8, "KivFactory start-up count")                \
  X(Registry, 9, "the class registry")                           \
  X(DefaultDocument, 10, "the default document (heap handle)")   \
  X(DispatcherMagic, 12, "dispatcher start-up magic")            \
  X(DispatcherCount, 13, "dispatcher start-up count")            \
  X(Subscribers, 14, "the dispatcher's subscriber table")        \
  X(ConnectionPool, 15, "the dispatcher's connection pool")      \
  X(ProcessMagic, 17, "KivProcess start-up magic")               \
  X(ProcessCount, 18, "KivProcess start-up count")               \
  X(InstanceHandle, 19, "the library's module instance handle")  \
  X(ProcessId, 20, "the process ID")                             \
  X(TagManager, 21, "the tag manager")                           \
  X(Dispatcher, 22, "the dispatcher (heap handle)")              \
  X(Configuration, 23, "the configuration (heap handle)")        \
  X(Services, 24, "the services object")                         \
  X(ThreadTable, 25, "the thread table")                         \
  X(Timezones, 26, "the time-zone array")                        \
  X(ReaderPool, 27, "the reader pool")                           \
  X(WorkerPool, 28, "the worker pool")                           \
  X(KivMagic, 30, "Kiv start-up magic")                          \
  X(KivCount, 31, "Kiv start-up count")                          \
  X(LoggerMagic, 32, "KivLogger start-up magic")                 \
  X(LoggerCount, 33, "KivLogger start-up count")                 \
  X(Errors, 34, "the registered-error set")                      \
  X(WorkerRoundRobin, 35, "the worker pool's round-robin index") \
  X(ReaderRoundRobin, 36, "the reader pool's round-robin index") \
  X(Listeners, 37, "the listener-thread array")                  \
  X(Instances, 38, "the instance-accounting table")              \
  X(InstancesMagic, 39, "instance accounting start-up magic")    \
  X(InstancesCount, 40, "instance accounting start-up count")    \
  X(MemoryMagic, 41, "KivMemory start-up magic")                 \
  X(MemoryCount, 42, "KivMemory start-up count")                 \
  X(LoggerState, 43, "the logger's state")                       \
  X(TablesMagic, 44, "the process tables' magic")                \
  X(TablesUses, 45, "the process tables' use count")             \
  X(WorkerQueue, 46, "the worker queue")                         \
  X(WorkSemaphore, 47, "the work semaphore")                     \
  X(ReaderQueue, 48, "the reader queue")                         \
  X(SignalHandler, 50, "the signal handler")                     \
  X(ShuttingDown, 51, "the shutting-down flag")                  \
  X(DispatcherObject, 52, "the dispatcher's implementation object")

// Turns a table row into one enumerator: X(Tags, 5, ...) becomes kivLockTags = 5. The description
// is dropped, so it costs nothing in the program. The prefixes keep apart the names that both
// tables use, such as kivLockDispatcher (4) and kivSlotDispatcher (22).
#define KIV_LOCK_ENUM_(name, n, what) kivLock##name = n,
#define KIV_SLOT_ENUM_(name, n, what) kivSlot##name = n,
// Unscoped with a fixed underlying type, so a constant converts to long by itself, while a plain
// number does not convert to KivProcessLock without a cast. A name used twice in a table fails
// here as a redefinition; a number used twice is legal in an enum and is caught only by the
// assertions below.
enum KivProcessLock : long { KIV_PROCESS_LOCK_TABLE(KIV_LOCK_ENUM_) };
enum KivProcessSlot : long { KIV_PROCESS_SLOT_TABLE(KIV_SLOT_ENUM_) };
#undef KIV_LOCK_ENUM_
#undef KIV_SLOT_ENUM_

namespace kiv {

// Keeps just the number of each row, so the arrays below come from the same rows as the enums and
// a new row is checked without further edits.
#define KIV_SLOTS_NUMBER_(name, n, what) n,
constexpr long kProcessLockNumbers[] = {KIV_PROCESS_LOCK_TABLE(KIV_SLOTS_NUMBER_)};
constexpr long kProcessSlotNumbers[] = {KIV_PROCESS_SLOT_TABLE(KIV_SLOTS_NUMBER_)};
#undef KIV_SLOTS_NUMBER_
// Takes the array by reference so that N is deduced from it; a pointer parameter would lose the
// length. Being constexpr, it can run inside the static_asserts.
template <unsigned long N>
constexpr bool slotNumbersDistinctBelow(long const (&v)[N], long limit) {
  for (unsigned long i = 0; i < N; ++i) {
    // The limit itself is already out of range: lock 24 needs a limit of at least 25, and slot 52
    // one of at least 53.
    if (v[i] < 0 || v[i] >= limit) return false;
    // Starting after i compares each pair once and never an entry with itself; the 25 locks take
    // 300 comparisons, all at compile time.
    for (unsigned long j = i + 1; j < N; ++j)
      if (v[i] == v[j]) return false;
  }
  return true;
}
// Locks and slots are checked apart because they are separate number spaces: lock 4 (Dispatcher)
// and slot 4 (CharTableY) do not clash.
static_assert(slotNumbersDistinctBelow(kProcessLockNumbers, KIV_GLOBAL_LOCKS),
              "two users share a numbered lock, or a lock is out of range");
// Gaps in the numbering pass, as with 6, 11 and 29 here; only repeated or out-of-range numbers
// stop the build.
static_assert(slotNumbersDistinctBelow(kProcessSlotNumbers, KIV_GLOBAL_SLOTS),
              "two users share a process slot, or a slot is out of range");

// Holds numbered lock n of the process scope for its lifetime. held() is
// false when the lock could not be taken (no process tables).
class NumberedLock {
 public:
  // A failed lock raises no error here, so code that depends on the protection must ask held()
  // first. Give the guard a name: an unnamed temporary would release the lock at the end of its
  // own statement.
  explicit NumberedLock(KivProcessLock n)
      : _n(n), _held(KivGlobalLock(KIV_SCOPE_PROCESS, n) != 0) {}
  // Runs on every way out of the scope, early returns included, and skips the unlock when the
  // constructor took nothing, so locks and unlocks stay paired.
  ~NumberedLock() {
    if (_held) KivGlobalUnlock(KIV_SCOPE_PROCESS, _n);
  }
  // A copy would carry the same number and a true _held, and the lock would be released twice for
  // one acquisition. Declaring these also leaves the class without move operations.
  NumberedLock(NumberedLock const &) = delete;
  NumberedLock &operator=(NumberedLock const &) = delete;
  // Answers what the constructor found; it does not ask the lock again.
  bool held() const { return _held; }

 private:
  // Kept so that the destructor releases the same number that was locked.
  KivProcessLock _n;
  bool _held;
};

}  // namespace kiv

#endif
