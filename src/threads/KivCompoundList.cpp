// Compound lists: the flat view over the sub-lists, the starting and
// stopping of their reading threads, and the registry that joins every
// thread they start.
#include <KivArray.h>
#include <KivCollectorThread.h>
#include <KivCompoundList.h>
#include <KivDOMElement.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivIPC.h>
#include <KivProcess.h>
#include <KivSort.h>
#include <KivString.h>
#include <KivSublistThread.h>
#include <KivThread.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "core/KivLogSink.h"
#include "core/KivThreadKey.h"
#include "native/_KivIODelay.h"
#include "native/_KivThread.h"
#include "threads/KivRCollectorThread.h"
#include "threads/KivRCompoundList.h"
#include "threads/KivRSublistThread.h"
#include "threads/KivRThread.h"
#include "xml/KivDOMInternals.h"

// Presents the elements of several sub-lists as one flat list and fills those sub-lists on
// background threads. The inherited list storage holds the sub-lists themselves; element calls
// walk them to turn a flat index into a sub-list and a position in it. start(index) runs a reading
// thread for one sub-list and announces it to a single collector, which is restarted if it has
// ended. Started threads also enter a process-wide registry, so that one that outlives its stop or
// its list can be joined by a later sweep or at shut-down.
KIV_BRIDGE_DEFINE(KivCompoundList)

std::atomic<long> kivCompoundStopWait{5000};
// In seconds, unlike kivCompoundStopWait, which is in ms; the collector multiplies it by 1000.
std::atomic<long> kivSublistReadTimeout{60};

namespace {

// Stacks of the threads (a floor: the native layer gives at least its own).
constexpr long kStackSize = 32000;

// Steady, so a change of the system time neither shortens nor stretches a wait.
typedef std::chrono::steady_clock Clock;

long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// ---------------------------------------------------------------------------
// The registry of started threads.

struct Registered {
  KivThread thread;
  std::string name;
};

struct Registry {
  std::mutex lock;
  std::vector<Registered> threads;
};

// Never destroyed: threads may still be registered while the process ends.
Registry &registry() {
  static Registry *r = new Registry();
  return *r;
}

bool sameThread(KivObject const &a, KivObject const &b) {
  // Two empty handles do not count as the same thread.
  return a.getRealKivObj() != nullptr && a.getRealKivObj() == b.getRealKivObj();
}

// Whether the thread's body returned (or its block went: nothing runs).
bool hasEnded(KivThread const &t) {
  KivRThread *real = KivRThread::of(t);
  // Tested before the status, so getStatus() is asked only of a thread that still has its native
  // block.
  if (real == nullptr || !real->_hasNativeBlock()) return true;
  return (t.getStatus() & KIV_THREAD_VALUE_ENDED) != 0;
}

bool isCurrentThread(KivThread const &t) {
  return t.getRealKivObj() != nullptr && t.getThreadID() == kiv::threadKey();
}

// Whether the calling thread is one that a compound list started: it never
// waits for such threads (two collectors, each in a subscriber dropping
// the other's list, would wait for each other).
bool onCompoundThread() {
  uint64_t const me = kiv::threadKey();
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (Registered const &e : r.threads)
    if (e.thread.getThreadID() == me) return true;
  return false;
}

void registerThread(KivThread const &t, std::string const &name) {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.threads.push_back(Registered{t, name});
}

// Takes the thread out of the registry; its name, empty when it was not in.
std::string unregisterThread(KivThread const &t) {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (size_t i = 0; i < r.threads.size(); ++i) {
    if (!sameThread(r.threads[i].thread, t)) continue;
    std::string name = r.threads[i].name;
    r.threads.erase(r.threads.begin() + static_cast<long>(i));
    // The "?" keeps a registered thread without a name apart from one that was not found.
    return name.empty() ? std::string("?") : name;
  }
  return std::string();
}

std::string registeredName(KivThread const &t) {
  Registry &r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (Registered const &e : r.threads)
    if (sameThread(e.thread, t)) return e.name;
  return std::string();
}

// Joins an ended thread: its native block goes, it leaves the registry.
void join(KivThread t) {
  unregisterThread(t);
  t.destroyThread();
}

// Sends stop to each thread; with wait, waits at most kivCompoundStopWait
// ms in all and joins those that ended; each still running is logged at
// level, or left to the sweep without wait.
void stopThreads(std::vector<KivThread> const &threads, bool wait, int level, char const *format) {
  // Every thread gets the command before the first wait, so they wind down side by side. The limit
  // is shared: with 5000 ms, a first thread that takes 3000 leaves 2000 for all the others. The
  // format must take the name as %s and then the limit as %ld.
  for (KivThread const &t : threads) t.setCommand(KIV_THREAD_CMD_STOP);
  if (!wait) return;
  long const limit = kivCompoundStopWait.load(std::memory_order_relaxed);
  Clock::time_point const began = Clock::now();
  for (KivThread const &t : threads)
    while (!hasEnded(t) && msSince(began) < limit) _KivIODelay(2);
  for (KivThread const &t : threads) {
    // Tested afresh, since a thread may have ended while an earlier one used up the time. One that
    // still runs stays registered.
    if (hasEnded(t)) {
      join(t);
    } else {
      std::string const name = registeredName(t);
      kivLogf(level, format, name.c_str(), limit);
    }
  }
}

char const kDidNotStop[] = "Compound list: thread %s did not stop within %ld ms";

// A new thread running runnable, registered; an empty handle (logged) when
// it cannot start.
KivThread startThread(std::string const &name, KivRunnable &runnable) {
  KivThread t = KivProcess::createThread(0, KivString(name.c_str()), runnable, kStackSize);
  if (t.getRealKivObj() == nullptr) {
    kivLogf(KIV_LOG_WARNING, "Compound list: thread %s could not start", name.c_str());
    return t;
  }
  registerThread(t, name);
  return t;
}

// The thread name of a sub-list: its node name, else its child "Name",
// else "Sub-list" (8-bit text; other units as '?').
std::string threadName(KivList const &list) {
  KivString name = list.getNodeName();
  if (name.length() == 0) {
    KivDOMElement child = list.get(KivString("Name"));
    if (child.getRealKivObj() != nullptr) name = child.getString();
  }
  long const n = name.length();
  if (n == 0) return std::string("Sub-list");
  std::string out;
  // At most 64 units are kept. A unit 0xE9 becomes '?', as does 0, which would cut the name short
  // in the log.
  for (long i = 0; i < n && i < 64; ++i) {
    unsigned short const unit = name.charAt(i);
    out.push_back(unit == 0 || unit > 0x7F ? '?' : static_cast<char>(unit));
  }
  return out;
}

// The raw position in list that visible position p reaches: the visible
// entry's raw position, the raw end at or past the visible end; p itself
// below 0 or for a list not of the library's list class.
long rawOf(KivList const &list, long p) {
  if (p < 0) return p;
  KivRList *real = kivDOMReal<KivRList>(list);
  if (real == nullptr || real->getRealOuterObj() != nullptr) return p;
  // Held over both calls, so that the position and the size belong to the same state. With raw
  // entries A, B (hidden) and C, position 1 reaches C at raw 2, and position 2, past the visible
  // end, gives the raw size 3.
  KivBridgeCore::Guard<KivRObject> guard(real);
  long const raw = real->_rawPosition(p);
  return raw < 0 ? real->getSize() : raw;
}

// The visible elements of a list, taken before a step that may change it.
std::vector<KivDOMElement> snapshot(KivList const &list) {
  std::vector<KivDOMElement> out;
  long const n = list.size();
  out.reserve(n > 0 ? static_cast<size_t>(n) : 0);
  for (long p = 0; p < n; ++p) out.push_back(list.elementAt(p));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The registry's calls.

long kivCompoundThreadsSweep() {
  std::vector<KivThread> ended;
  long left = 0;
  {
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (size_t i = 0; i < r.threads.size();) {
      if (hasEnded(r.threads[i].thread)) {
        ended.push_back(r.threads[i].thread);
        // The next entry moves into slot i after the erase, so i stays.
        r.threads.erase(r.threads.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    left = static_cast<long>(r.threads.size());
  }
  // Joined after the lock is let go, so a slow join does not hold up other users of the registry.
  for (KivThread &t : ended) t.destroyThread();
  return left;
}

void kivCompoundThreadsShutdown() {
  // A copy, because stopThreads() takes the registry's lock again when it joins, and std::mutex
  // does not allow that on the thread that holds it.
  std::vector<KivThread> all;
  {
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (Registered const &e : r.threads) all.push_back(e.thread);
  }
  if (!all.empty())
    stopThreads(all, true, KIV_LOG_ERROR,
                "Compound list: thread %s still runs after %ld ms at shut-down: it is left "
                "running");
  // Messages still queued hold references through the token table, which
  // goes with the library: with no thread left to read them, they go now.
  if (kivCompoundThreadsSweep() == 0) kivCompoundChannelsDrain();
}

// ---------------------------------------------------------------------------
// Construction and class functions.

KivRCompoundList::KivRCompoundList() {}

KivRCompoundList::~KivRCompoundList() {
  // The list's threads end with it. On one of them, or on another compound
  // list's thread (a subscriber dropped the last reference), nothing waits
  // for them: they get the command, and the sweep joins them.
  std::vector<KivThread> threads;
  bool own = false;
  if (_threads.getRealKivObj() != nullptr) {
    for (long i = _threads.size() - 1; i >= 0; --i) {
      KivThread t(_threads.at(i));
      if (t.getRealKivObj() == nullptr) continue;
      own = own || isCurrentThread(t);
      threads.push_back(t);
    }
  }
  if (_collectorThread.getRealKivObj() != nullptr) {
    own = own || isCurrentThread(_collectorThread);
    threads.push_back(_collectorThread);
  }
  if (!threads.empty())
    stopThreads(threads, !own && !onCompoundThread(), KIV_LOG_WARNING, kDidNotStop);
  threads.clear();
  // Also joins threads of other lists that ended after their wait had run out.
  kivCompoundThreadsSweep();
  _threads = KivArray();
  _collectorThread = KivThread();
  _channel = KivIPC();
  _running = KivCollectorThread();
  _collector = KivCollectorThread();
  _sublistPrototype = KivSublistThread();
}

KivObject KivRCompoundList::createAnother() { return KivObject(new KivRCompoundList()); }

int KivRCompoundList::isOfType(long classID) {
  return classID == kivClassCompoundList ? 1 : KivRList::isOfType(classID);
}

KivRCompoundList *KivRCompoundList::of(KivObject const &list) {
  return kivDOMReal<KivRCompoundList>(list);
}

// ---------------------------------------------------------------------------
// Sub-lists.

int KivRCompoundList::addList(long index, KivList const &list) {
  // Called by its qualified name, as in the methods below: the overridden add() would put the list
  // into a sub-list as an element.
  return KivRList::add(index, list);
}
// getSize() and not size(): with sub-lists of 3 and 2 elements size() is 5, while the new list
// belongs after the 2 stored ones.
int KivRCompoundList::addList(KivList const &list) { return KivRList::add(getSize(), list); }
void KivRCompoundList::removeListAt(long index) { KivRList::remove(index); }
KivList KivRCompoundList::getListAt(long index) { return KivList(KivRList::elementAt(index)); }
long KivRCompoundList::getListCount() { return KivRList::size(); }
void KivRCompoundList::collapseListAt(long) {}
void KivRCompoundList::expandListAt(long) {}
void KivRCompoundList::hideListAt(long) {}
void KivRCompoundList::unhideListAt(long) {}

// Walks the sub-lists, taking off each size until the index fits; the last one takes whatever is
// left. With sizes 3 and 2, index 3 gives the second at 0 and index 5 gives the second at 2, its
// end. A negative index goes to the first sub-list unchanged. An empty compound list gets a first
// sub-list here, so even a query through this method can add one.
KivList KivRCompoundList::_map(long index, long *position) {
  long n = getListCount();
  if (n == 0) {
    KivList made(getObject(kivClassList));
    if (made.getRealKivObj() == nullptr) {
      if (position != nullptr) *position = index;
      return made;
    }
    addList(made);
    n = getListCount();
  }
  long p = index;
  for (long k = 0; k < n; ++k) {
    KivList sub = getListAt(k);
    long const size = sub.size();
    if (p >= size && k + 1 < n) {
      p -= size;
      continue;
    }
    if (position != nullptr) *position = p;
    return sub;
  }
  if (position != nullptr) *position = p;
  // Reached only when there is still no sub-list, as the last one takes any index in the loop.
  return KivList();
}

KivList KivRCompoundList::childList(long index, long *position) { return _map(index, position); }

// ---------------------------------------------------------------------------
// The flat view.

long KivRCompoundList::size() {
  // Added up on each call, since the collector appends to the sub-lists directly.
  long total = 0;
  long const n = getListCount();
  for (long k = 0; k < n; ++k) total += getListAt(k).size();
  return total;
}

long KivRCompoundList::capacity() { return size(); }
void KivRCompoundList::ensureCapacity(long) {}
void KivRCompoundList::setSize(long) {}
void KivRCompoundList::trimToSize() {}

KivDOMElement KivRCompoundList::elementAt(long index) {
  if (index < 0) return KivDOMElement();
  long p = index;
  long const n = getListCount();
  // Unlike _map(), this gives an empty handle for an index past the end and adds no sub-list.
  for (long k = 0; k < n; ++k) {
    KivList sub = getListAt(k);
    long const size = sub.size();
    if (p < size) return sub.elementAt(p);
    p -= size;
  }
  return KivDOMElement();
}

KivDOMElement KivRCompoundList::lastElement() {
  long const n = size();
  return n == 0 ? KivDOMElement() : elementAt(n - 1);
}

int KivRCompoundList::add(long index, KivDOMElement const &element) {
  // Refused, as the list must not end up inside itself.
  if (element.getRealKivObj() == static_cast<KivRObject *>(this)) return 0;
  long p = 0;
  KivList sub = _map(index, &p);
  // _map() gives a visible position, while the sub-list's add() counts hidden entries too.
  return sub.add(rawOf(sub, p), element);
}

int KivRCompoundList::add(KivDOMElement const &element) { return add(size(), element); }

void KivRCompoundList::insertElementAt(KivDOMElement const &element, long index) {
  add(index, element);
}

int KivRCompoundList::addAll(long index, KivList const &other) {
  int result = 1;
  // Copied first: with the list as its own source, each add would lengthen the loop. A failed add
  // ends it with 0, and the elements already added stay.
  std::vector<KivDOMElement> const items = snapshot(other);
  for (size_t j = 0; j < items.size() && result != 0; ++j)
    result = add(index + static_cast<long>(j), items[j]);
  return result;
}

int KivRCompoundList::addAll(KivList const &other) { return addAll(size(), other); }

void KivRCompoundList::clear() {
  // The sub-lists themselves stay in place, only emptied.
  for (long k = getListCount() - 1; k >= 0; --k) getListAt(k).clear();
}

int KivRCompoundList::contains(KivDOMElement const &element) {
  if (element.getRealKivObj() == nullptr) return 0;
  long const n = getListCount();
  for (long k = 0; k < n; ++k)
    if (getListAt(k).contains(element)) return 1;
  return 0;
}

long KivRCompoundList::indexOf(KivDOMElement const &element, long start) {
  if (element.getRealKivObj() == nullptr) return -1;
  long base = 0;
  long const n = getListCount();
  for (long k = 0; k < n; ++k) {
    KivList sub = getListAt(k);
    long const size = sub.size();
    if (start < base + size) {
      // Only the sub-list that start falls in is searched from the middle. With sizes 3 and 2 and
      // start 4, the first is passed over, the second is searched from 1, and a hit there returns
      // 3 + 1 = 4.
      long const q = sub.indexOf(element, start > base ? start - base : 0);
      if (q >= 0 && q < size) return base + q;
    }
    base += size;
  }
  return -1;
}

long KivRCompoundList::lastIndexOf(KivDOMElement const &element, long start) {
  long const total = size();
  if (total == 0 || start < 1 || element.getRealKivObj() == nullptr) return -1;
  // The element at start itself is not looked at: start 2 tests positions 1 and 0, and a start
  // past the end begins at the last element.
  long const from = (start < total ? start : total) - 1;
  for (long p = from; p >= 0; --p)
    if (elementAt(p).getRealKivObj() == element.getRealKivObj()) return p;
  return -1;
}

int KivRCompoundList::remove(long index) {
  if (index < 0) return 0;
  long p = index;
  long const n = getListCount();
  for (long k = 0; k < n; ++k) {
    KivList sub = getListAt(k);
    long const size = sub.size();
    if (p < size) return sub.remove(rawOf(sub, p));
    p -= size;
  }
  return 0;
}

int KivRCompoundList::removeAll(KivList const &other) {
  int result = 1;
  std::vector<KivDOMElement> const items = snapshot(other);
  for (size_t j = 0; j < items.size() && result != 0; ++j) {
    // Searched anew for each item, as each removal shifts the later ones. One item takes out one
    // occurrence; the first that is missing ends the call with 0, and earlier removals stay.
    long const p = indexOf(items[j], 0);
    if (p < 0) return 0;
    result = remove(p);
  }
  return result;
}

void KivRCompoundList::removeRange(long from, long to) {
  // Downwards, so a removal does not shift the positions still to come. The element at from stays:
  // removeRange(1, 3) removes 3 and then 2.
  for (long p = to; p > from; --p) remove(p);
}

void KivRCompoundList::retainAll(KivList const &other) {
  for (long p = size() - 1; p >= 0; --p)
    if (other.indexOf(elementAt(p)) == -1) remove(p);
}

void KivRCompoundList::setElementAt(KivDOMElement const &element, long index) {
  if (element.getRealKivObj() == static_cast<KivRObject *>(this)) return;
  long p = 0;
  KivList sub = _map(index, &p);
  sub.setElementAt(element, p);
}

void KivRCompoundList::collapseElementAt(long) {}
void KivRCompoundList::expandElementAt(long) {}

void KivRCompoundList::hideElementAt(long index) {
  long p = 0;
  KivList sub = _map(index, &p);
  sub.hideElementAt(rawOf(sub, p));
}

void KivRCompoundList::unhideElementAt(long index) {
  long p = 0;
  KivList sub = _map(index, &p);
  sub.unhideElementAt(rawOf(sub, p));
}

int KivRCompoundList::isHidden(long index) {
  long p = 0;
  KivList sub = _map(index, &p);
  return sub.isHidden(rawOf(sub, p));
}

int KivRCompoundList::isFiltered(long index) {
  long p = 0;
  KivList sub = _map(index, &p);
  return sub.isFiltered(rawOf(sub, p));
}

int KivRCompoundList::hasChildren(long index) {
  long p = 0;
  KivList sub = _map(index, &p);
  return sub.hasChildren(rawOf(sub, p));
}

int KivRCompoundList::isRootMost(long index) {
  long p = 0;
  KivList sub = _map(index, &p);
  return sub.isRootMost(rawOf(sub, p));
}

void KivRCompoundList::viewHidden(int on) {
  for (long k = getListCount() - 1; k >= 0; --k) getListAt(k).viewHidden(on);
}

void KivRCompoundList::sort(KivSort const &order) {
  // Each sub-list is ordered by itself: in ascending order, 3 1 and 2 read flat as 1 3 2.
  for (long k = getListCount() - 1; k >= 0; --k) getListAt(k).sort(order);
}

void KivRCompoundList::filter(KivFilter const &filter) {
  for (long k = getListCount() - 1; k >= 0; --k) getListAt(k).filter(filter);
}

KivList KivRCompoundList::readNext(long count) {
  KivBridgeCore::Guard<KivRObject> guard(this);
  if (_threads.getRealKivObj() == nullptr) start(count);
  // What is read reaches the sub-lists through the collector, so the call itself hands back no
  // elements.
  return KivList();
}

KivList KivRCompoundList::readPrevious(long count) { return readNext(count); }

// ---------------------------------------------------------------------------
// Background reading.

int KivRCompoundList::isDone() {
  // Gives 0 until a start has made the collector, even if there is nothing to read.
  return _running.getRealKivObj() != nullptr ? _running.isDone() : 0;
}

void KivRCompoundList::setSublistThread(KivSublistThread &runnable) {
  // Kept as a pattern: each start runs a new object from createAnother(), not this one.
  _sublistPrototype = runnable;
}
void KivRCompoundList::setCollectorThread(KivCollectorThread &collector) { _collector = collector; }

void KivRCompoundList::start() {
  // From the last down, so the first thread stored makes _threads long enough for the rest.
  for (long k = getListCount() - 1; k >= 0; --k) start(k);
}

void KivRCompoundList::start(long index) {
  kivCompoundThreadsSweep();
  if (_threads.getRealKivObj() == nullptr) _threads = KivArray(getObject(kivClassArray));
  if (_running.getRealKivObj() == nullptr) {
    KivCollectorThread made = _collector.getRealKivObj() != nullptr
                                  ? KivCollectorThread(_collector.createAnother())
                                  : KivCollectorThread(getObject(kivClassCollectorThread));
    if (_collector.getRealKivObj() == nullptr) _collector = made;
    _running = made;
    _channel = KivIPC(getObject(kivClassIPC));
    // The collector reads announcements from this channel, so it is set before the collector's
    // thread starts.
    _running.setIPC(_channel);
  }
  if (_collectorThread.getRealKivObj() == nullptr && _running.getRealKivObj() != nullptr)
    _collectorThread = startThread("Collector", _running);
  if (hasAsyncronousInterest()) _collectorThread.enableAsyncronous();

  KivList sub = getListAt(index);
  if (sub.getRealKivObj() == nullptr || _threads.getRealKivObj() == nullptr) return;

  // A thread of this sub-list that still runs keeps its place; an ended one
  // is joined and replaced.
  if (index < _threads.size()) {
    KivThread old(_threads.at(index));
    if (old.getRealKivObj() != nullptr) {
      if (!hasEnded(old)) return;
      join(old);
      _threads.put(index, KivObject());
    }
  }

  KivSublistThread runnable = _sublistPrototype.getRealKivObj() != nullptr
                                  ? KivSublistThread(_sublistPrototype.createAnother())
                                  : KivSublistThread(getObject(kivClassSublistThread));
  if (runnable.getRealKivObj() == nullptr) return;
  std::string const name = threadName(sub);
  sub.set(KivString("Idx"), index);
  runnable.setList(sub);
  // The collector names the sub-list by this in its timeout warning.
  if (KivRSublistThread *real = KivRSublistThread::of(runnable)) real->_setName(name);
  // Starts before it is announced; chunks written in between wait in the runnable's own channel.
  KivThread thread = startThread(name, runnable);
  // Returns before the announcement, so that the collector does not count a reader that has no
  // thread.
  if (thread.getRealKivObj() == nullptr) return;

  // The announcement; a collector that ended (or is ending) runs again on
  // a new thread once the old one ended.
  KivRCollectorThread *collector = KivRCollectorThread::of(_running);
  if (collector != nullptr && !collector->_announce(runnable)) {
    KivThread old = _collectorThread;
    long const limit = kivCompoundStopWait.load(std::memory_order_relaxed);
    Clock::time_point const began = Clock::now();
    while (!hasEnded(old) && msSince(began) < limit) _KivIODelay(2);
    // The order matters: run() sets _ending on its way out, so _rearm() has to wait for the old
    // thread's end, and it has to come before the second announcement, which would otherwise be
    // refused again.
    if (hasEnded(old)) {
      join(old);
      collector->_rearm();
      _collectorThread = startThread("Collector", _running);
      if (hasAsyncronousInterest()) _collectorThread.enableAsyncronous();
      if (_collectorThread.getRealKivObj() != nullptr) collector->_announce(runnable);
    } else {
      kivLogf(KIV_LOG_WARNING, kDidNotStop, "Collector", limit);
    }
  }

  // Slots follow the sub-list indexes, so starting sub-list 2 first makes three slots and leaves 0
  // and 1 unused.
  if (_threads.size() < index + 1) _threads.setSize(index + 1);
  _threads.put(index, thread);
}

void KivRCompoundList::_stopRange(long from, long to) {
  std::vector<KivThread> threads;
  {
    // The guard covers only the work on the array. The wait for the threads comes after it, so a
    // thread that needs the list meanwhile is not blocked until the limit.
    KivBridgeCore::Guard<KivRObject> guard(this);
    if (_threads.getRealKivObj() == nullptr) return;
    long const n = _threads.size();
    if (to >= n) to = n - 1;
    for (long i = to; i >= from && i >= 0; --i) {
      KivThread t(_threads.at(i));
      if (t.getRealKivObj() == nullptr) continue;
      // Emptied at once, so a second stop does not pick the thread up again and a new start can
      // use the slot.
      _threads.put(i, KivObject());
      threads.push_back(t);
    }
  }
  kivCompoundThreadsSweep();
  if (threads.empty()) return;
  stopThreads(threads, !onCompoundThread(), KIV_LOG_WARNING, kDidNotStop);
}

// Stops the reading threads only; the collector gets no command here and can still take what is
// left in their channels. _stopRange() cuts the range again, as the array may change once the
// guard is gone.
void KivRCompoundList::stop() {
  long n = 0;
  {
    KivBridgeCore::Guard<KivRObject> guard(this);
    if (_threads.getRealKivObj() == nullptr) return;
    n = _threads.size();
  }
  if (n > 0) _stopRange(0, n - 1);
}

void KivRCompoundList::stop(long index) {
  if (index < 0) return;
  _stopRange(index, index);
}

// ---------------------------------------------------------------------------
// Registration.

// The channel class the compound list and its runnables make their channels
// with is start-up's own row, registered before these.
void kivCompoundClassesRegister() {
  KivFactory::registerInternalClass(new KivCollectorThread(), new KivRCollectorThread());
  KivFactory::registerInternalClass(new KivSublistThread(), new KivRSublistThread());
  KivFactory::registerInternalClass(new KivCompoundList(), new KivRCompoundList());
  KivFactory::setXmlLocal(kivClassCollectorThread);
  KivFactory::setXmlLocal(kivClassSublistThread);
  KivFactory::setXmlLocal(kivClassCompoundList);
}
