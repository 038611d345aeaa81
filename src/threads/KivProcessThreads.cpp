// KivProcess's thread services: the thread table's members, thread
// creation, the worker and reader queues, the pools and the listeners, and
// their start and stop with the process context.
#include <KivArray.h>
#include <KivConfiguration.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivReaderThread.h>
#include <KivRunnable.h>
#include <KivString.h>
#include <KivTCPServer.h>
#include <KivThread.h>
#include <KivWorkerThread.h>

#include <atomic>
#include <cstring>
#include <new>

#include "collections/KivRArray.h"
#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "core/KivObjectToken.h"
#include "core/KivProcessUpper.h"
#include "core/KivSlots.h"
#include "core/KivThreadTable.h"
#include "native/_KivThread.h"
#include "net/KivRTCPServer.h"
#include "threads/KivPoolMembers.h"
#include "threads/KivRReaderThread.h"
#include "threads/KivRTCPListenerThread.h"
#include "threads/KivRThread.h"
#include "threads/KivRWorkerThread.h"
#include "threads/_KivRunnableWrapper.h"
#include "threads/_KivWork.h"
#include "xml/KivProcessValues.h"

namespace {

constexpr long kPoolStackSize = 32000;

// ---------------------------------------------------------------------------
// Member calls.

std::atomic<KivPoolMemberOps const *> gMemberOps{nullptr};

KivPoolMemberOps const *memberOps() { return gMemberOps.load(std::memory_order_acquire); }

// Workers, readers and listeners take their channel and thread through
// their own classes; members of other classes (a host's or a test's) through
// the installed member calls.
void memberSetIPC(KivObject const &member, KivObject const &ipc) {
  KivIPC channel(ipc);
  if (KivRWorkerThread *worker = KivRWorkerThread::of(member)) return worker->setIPC(channel);
  if (KivRReaderThread *reader = KivRReaderThread::of(member)) return reader->setIPC(channel);
  if (KivRTCPListenerThread *listener = KivRTCPListenerThread::of(member))
    return listener->setIPC(channel);
  KivPoolMemberOps const *ops = memberOps();
  if (ops && ops->setIPC) ops->setIPC(member, ipc);
}
void memberSetThread(KivObject const &member, KivThread const &thread) {
  KivThread copy(thread);
  if (KivRWorkerThread *worker = KivRWorkerThread::of(member)) return worker->setThread(copy);
  if (KivRReaderThread *reader = KivRReaderThread::of(member)) return reader->setThread(copy);
  if (KivRTCPListenerThread *listener = KivRTCPListenerThread::of(member))
    return listener->setThread(copy);
  KivPoolMemberOps const *ops = memberOps();
  if (ops && ops->setThread) ops->setThread(member, thread);
}
void memberInterrupt(KivObject const &reader) {
  if (KivRReaderThread *real = KivRReaderThread::of(reader)) return real->interrupt();
  KivPoolMemberOps const *ops = memberOps();
  if (ops && ops->interrupt) ops->interrupt(reader);
}
void memberConfigureListener(KivObject const &listener, long port, long type, long publisher,
                             int secure) {
  if (KivRTCPListenerThread *real = KivRTCPListenerThread::of(listener)) {
    if (secure) real->setSSL();
    real->setPort(port);
    real->setTCPStreamType(type);
    real->setPublisher(publisher);
    return;
  }
  KivPoolMemberOps const *ops = memberOps();
  if (ops && ops->configureListener)
    ops->configureListener(listener, port, type, publisher, secure);
}

// ---------------------------------------------------------------------------
// Thread creation.

KivThread newThreadObject() {
  KivThread thread(KivFactory::getObjectStatic(kivClassThread, 0, 0L));
  if (!KivRThread::of(thread))
    thread = KivThread(static_cast<KivBridgeToObject *>(new KivRThread()));
  return thread;
}

struct FunctionStart {
  long (*fn)(void *);
  void *arg;
  KIV_CLASS_ALLOCATOR
};

void startFunction(KivThreadHandle block, uintptr_t threadWord, uintptr_t startWord, uintptr_t) {
  auto *heap = reinterpret_cast<KivThread *>(threadWord);
  auto *start = reinterpret_cast<FunctionStart *>(startWord);
  if (_KivThreadSetValue(block, KIV_THREAD_VALUE_RUNNING) == KIV_NATIVE_OK) {
    KivRThread *real = KivRThread::of(*heap);
    real->_init(block);
    start->fn(start->arg);
    delete start;
    start = nullptr;
    if (real->getCreateFlags() & KIV_THREAD_FLAG_AUTO_DESTROY) {
      // Its data words go with the entry.
      KivGlobalThreadExit();
      real->_deInit();
    }
  }
  delete start;
  heap->freeBridge();
  _KivThreadSetValue(block, KIV_THREAD_VALUE_ENDED);
}

void startRunnable(KivThreadHandle block, uintptr_t threadWord, uintptr_t wrapperWord, uintptr_t) {
  auto *heap = reinterpret_cast<KivThread *>(threadWord);
  auto *wrapper = reinterpret_cast<_KivRunnableWrapper *>(wrapperWord);
  if (_KivThreadSetValue(block, KIV_THREAD_VALUE_RUNNING) == KIV_NATIVE_OK) {
    KivRThread::of(*heap)->_init(block);
    wrapper->run();
    wrapper->freeBridge();
    wrapper = nullptr;
    // The thread leaves the table, its data words' destroy functions run.
    KivGlobalThreadExit();
  }
  if (wrapper) wrapper->freeBridge();
  heap->freeBridge();
  _KivThreadSetValue(block, KIV_THREAD_VALUE_ENDED);
}

// Starts the native thread; on failure frees what it was given and answers
// an empty handle.
KivThread startThread(KivThread thread, long flags, char const *name, KivThreadStartFunc start,
                      long stackSize, uintptr_t argument, void (*dropArgument)(uintptr_t)) {
  KivThread *heap = KivRThread::of(thread) ? static_cast<KivThread *>(thread.newBridge()) : nullptr;
  KivThreadHandle block = 0;
  long code = heap ? _KivThreadCreate(&block, flags, name, start, nullptr, stackSize,
                                      reinterpret_cast<uintptr_t>(heap), argument, 0)
                   : KIV_ERR_NULL_ARGUMENT;
  if (code == KIV_NATIVE_OK) {
    KivRThread::of(thread)->_setCreatedBlock(block);
    return thread;
  }
  dropArgument(argument);
  if (heap) heap->freeBridge();
  kivLogf(KIV_LOG_ERROR, "The thread \"%s\" could not be started (code 0x%lX)", name ? name : "",
          static_cast<unsigned long>(code));
  return KivThread();
}

// ---------------------------------------------------------------------------
// Queues: FIFO rings in process slots, each under its lock.

template <class Item>
struct Ring {
  size_t head;
  size_t count;
  size_t capacity;
  Item *items;

  KIV_CLASS_ALLOCATOR

  bool push(Item item) {
    if (count == capacity) {
      size_t grown = capacity ? capacity * 2 : 32;
      auto *bigger = static_cast<Item *>(kivAlloc(grown * sizeof(Item)));
      if (!bigger) return false;
      for (size_t i = 0; i < count; ++i) bigger[i] = items[(head + i) % capacity];
      kivFree(items);
      items = bigger;
      capacity = grown;
      head = 0;
    }
    items[(head + count) % capacity] = item;
    ++count;
    return true;
  }
  bool pop(Item *out) {
    if (count == 0) return false;
    *out = items[head];
    head = (head + 1) % capacity;
    --count;
    return true;
  }
  ~Ring() { kivFree(items); }
};

typedef Ring<_KivWork *> WorkRing;
typedef Ring<long> ReaderRing;

template <class R>
R *ring(KivProcessSlot slot, bool make) {
  auto *r = reinterpret_cast<R *>(KivGlobalGet(KIV_SCOPE_PROCESS, slot));
  if (!r && make) {
    r = new R{0, 0, 0, nullptr};
    if (r) KivGlobalSet(KIV_SCOPE_PROCESS, slot, reinterpret_cast<KivWord>(r));
  }
  return r;
}

KivSemHandle workSemaphore() {
  return static_cast<KivSemHandle>(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotWorkSemaphore));
}

void releaseWork(long times) {
  KivSemHandle sem = workSemaphore();
  for (long i = 0; sem && i < times; ++i) kivLocalSemRelease(&sem);
}

// Takes the oldest item, waiting up to ms (-1: no limit) for one.
_KivWork *takeWork(long ms) {
  if (kivProcessShuttingDown()) return nullptr;
  KivSemHandle sem = workSemaphore();
  if (!sem || kivLocalSemWait(&sem, ms) != KIV_NATIVE_OK) return nullptr;
  // Woken for shut-down: what is queued is deleted unrun.
  if (kivProcessShuttingDown()) return nullptr;
  kiv::NumberedLock guard(kivLockWorkerQueue);
  WorkRing *r = guard.held() ? ring<WorkRing>(kivSlotWorkerQueue, false) : nullptr;
  _KivWork *w = nullptr;
  if (r) r->pop(&w);
  return w;
}

// ---------------------------------------------------------------------------
// Pools: the members (the array that callers get) and the threads the pool
// started for them, in member order; the threads of members taken out of the
// pool (deleted workers) wait in retired until they are joined.

struct Pool {
  KivArray members;
  KivArray threads;
  KivArray retired;
  KIV_CLASS_ALLOCATOR
};

struct PoolKind {
  KivProcessSlot slot;
  KivProcessSlot roundRobin;
  KivProcessLock lock;
  long classID;
  char const *countName;
  long absentCount;
  char const *threadName;
  // The pool's commands, to which its last member subscribes: the list,
  // add, suspend, resume and delete actions.
  long commands[5];
};

PoolKind const kWorkers = {kivSlotWorkerPool,
                           kivSlotWorkerRoundRobin,
                           kivLockWorkerPool,
                           kivClassWorkerThread,
                           "WorkerCount",
                           10,
                           "Worker",
                           {kivTagGetThreadList, kivTagAddWorkerThread, kivTagSuspendWorkerThread,
                            kivTagResumeWorkerThread, kivTagDeleteWorkerThread}};
// "GetThreadList", "AddReaderThread", "SuspendReaderThread",
// "ResumeReaderThread", "DeleteReaderThread".
PoolKind const kReaders = {
    kivSlotReaderPool, kivSlotReaderRoundRobin,
    kivLockReaderPool, kivClassReaderThread,
    "ReaderCount",     1,
    "Reader",          {kivTagGetThreadList, 0x400c6, 0x400c7, 0x400c9, 0x400c8}};

Pool *storedPool(KivProcessSlot slot) {
  return reinterpret_cast<Pool *>(KivGlobalGet(KIV_SCOPE_PROCESS, slot));
}

KivArray newArray() {
  KivArray array(KivFactory::getObjectStatic(kivClassArray, 0, 0L));
  if (!array.getRealObj()) array = KivArray(static_cast<KivBridgeToObject *>(new KivRArray()));
  return array;
}

// The configuration's count of members, or absent when it names none.
long poolCount(char const *name, long absent) {
  KivDOMElement configuration(KivProcess::getConfiguration());
  if (!configuration.getRealObj()) return absent;
  KivDOMElement child = kivElementChild(configuration, KivString(name));
  long count = absent;
  if (!child.getRealObj()) return absent;
  if (!kivElementInteger(child, &count) || count > KIV_THREAD_TABLE_SIZE) {
    kivLogf(KIV_LOG_WARNING, "The configuration's \"%s\" is no number from 0 to %d: %ld is used",
            name, KIV_THREAD_TABLE_SIZE, absent);
    return absent;
  }
  return count;
}

// Makes a member with its channel, appends it and starts its thread (lock
// held); an empty handle when the class makes none.
KivObject addMember(Pool *pool, PoolKind const &kind) {
  KivObject member = KivFactory::getObjectStatic(kind.classID, 0, 0L);
  if (!member.getRealObj()) return member;
  KivObject ipc = KivFactory::getObjectStatic(kivClassIPC, 0, 0L);
  memberSetIPC(member, ipc);
  pool->members.addElement(member);
  KivRunnable runnable(member);
  KivThread thread =
      KivProcess::createThread(0, KivString(kind.threadName), runnable, kPoolStackSize);
  memberSetThread(member, thread);
  pool->threads.addElement(thread);
  return member;
}

// Makes the pool once (lock held); nothing while shutting down. The new
// pool's last member is given to *subscriber, for subscribeCommands once
// the lock is released.
Pool *makePool(PoolKind const &kind, KivObject *subscriber) {
  if (Pool *pool = storedPool(kind.slot)) return pool;
  if (kivProcessShuttingDown()) return nullptr;
  Pool *pool = new Pool{newArray(), newArray(), newArray()};
  if (!pool) return nullptr;
  long count = poolCount(kind.countName, kind.absentCount);
  KivObject last;
  for (long i = 0; i < count; ++i) {
    KivObject member = addMember(pool, kind);
    if (!member.getRealObj()) {
      kivLogf(KIV_LOG_ERROR, "No %s can be made (class 0x%lX is not registered): the pool has %ld",
              kind.threadName, kind.classID, i);
      break;
    }
    last = member;
  }
  *subscriber = last;
  KivGlobalSet(KIV_SCOPE_PROCESS, kind.slot, reinterpret_cast<KivWord>(pool));
  return pool;
}

// The last member of a new pool receives the pool's commands (a dispatcher
// that is not there subscribes nothing). Called without the pool's lock: the
// dispatcher has locks of its own.
void subscribeCommands(PoolKind const &kind, KivObject &subscriber) {
  if (!subscriber.getRealObj()) return;
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  for (long action : kind.commands) dispatcher.subscribe(subscriber, action);
}

// Joins the retired threads that have ended (lock held).
void reapRetired(Pool *pool) {
  for (long i = pool->retired.size() - 1; i >= 0; --i) {
    KivThread thread(pool->retired.at(i));
    long status = thread.getStatus();
    if (status != 0 && !(status & KIV_THREAD_VALUE_ENDED)) continue;
    KivProcess::destroyThread(thread);
    pool->retired.remove(i);
  }
}

// The pool's size (made if needed), and its first member when asked: read
// under the pool's lock, which shut-down takes to remove the pool.
long poolSize(PoolKind const &kind, KivObject *first = nullptr) {
  KivObject subscriber;
  long size = 0;
  {
    kiv::NumberedLock guard(kind.lock);
    Pool *p = guard.held() ? makePool(kind, &subscriber) : nullptr;
    if (p) {
      if (first) *first = p->members.at(0);
      size = p->members.size();
    }
  }
  subscribeCommands(kind, subscriber);
  return size;
}

KivObject nextMember(PoolKind const &kind) {
  KivObject subscriber;
  KivObject next;
  {
    kiv::NumberedLock guard(kind.lock);
    Pool *p = guard.held() ? makePool(kind, &subscriber) : nullptr;
    if (p) {
      long size = p->members.size();
      long index = static_cast<long>(KivGlobalGet(KIV_SCOPE_PROCESS, kind.roundRobin)) + 1;
      if (index >= size) index = 0;
      KivGlobalSet(KIV_SCOPE_PROCESS, kind.roundRobin, static_cast<KivWord>(index));
      next = p->members.at(index);
    }
  }
  subscribeCommands(kind, subscriber);
  return next;
}

KivArray poolMembers(PoolKind const &kind) {
  KivObject subscriber;
  KivArray members;
  {
    kiv::NumberedLock guard(kind.lock);
    Pool *p = guard.held() ? makePool(kind, &subscriber) : nullptr;
    if (p) members = p->members;
  }
  subscribeCommands(kind, subscriber);
  return members;
}

// Takes the pool out of its slot (lock held by the caller's guard).
Pool *takePool(KivProcessSlot slot, KivProcessSlot roundRobin) {
  Pool *p = storedPool(slot);
  KivGlobalSet(KIV_SCOPE_PROCESS, slot, 0);
  if (roundRobin) KivGlobalSet(KIV_SCOPE_PROCESS, roundRobin, 0);
  return p;
}

// Tells every thread of a pool taken out of its slot to stop.
void tellStop(Pool *p) {
  if (!p) return;
  for (long i = 0; i < p->threads.size(); ++i)
    KivThread(p->threads.at(i)).setCommand(KIV_THREAD_CMD_STOP);
  for (long i = 0; i < p->retired.size(); ++i)
    KivThread(p->retired.at(i)).setCommand(KIV_THREAD_CMD_STOP);
}

// Stops every thread of a pool taken out of its slot, the retired ones
// after the members', then frees it.
void stopPool(Pool *p, bool interrupt) {
  if (!p) return;
  long size = p->threads.size();
  long retired = p->retired.size();
  // All are told at once, then each is waited for.
  for (long i = 0; i < size; ++i) KivThread(p->threads.at(i)).setCommand(KIV_THREAD_CMD_STOP);
  for (long i = 0; i < retired; ++i) KivThread(p->retired.at(i)).setCommand(KIV_THREAD_CMD_STOP);
  for (long i = 0; i < size; ++i) {
    if (interrupt) memberInterrupt(p->members.at(i));
    KivThread thread(p->threads.at(i));
    KivProcess::destroyThread(thread);
  }
  for (long i = 0; i < retired; ++i) {
    KivThread thread(p->retired.at(i));
    KivProcess::destroyThread(thread);
  }
  delete p;
}

std::atomic<bool> gNoWorkersLogged{false};
std::atomic<bool> gNoReadersLogged{false};

}  // namespace

KivPoolMemberOps const *kivPoolSetMemberOps(KivPoolMemberOps const *ops) {
  return gMemberOps.exchange(ops, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------
// The thread table.

KivThread &KivProcess::getCurrThread() {
  if (void *thread = kivThreadTableCurrent()) return *static_cast<KivThread *>(thread);
  static thread_local KivThread empty;
  empty = KivThread();
  return empty;
}

int KivProcess::_addThreadToArray(KivThread &t) {
  auto *copy = static_cast<KivThread *>(t.newBridge());
  if (!copy) {
    kivLogLine(KIV_LOG_ERROR, "A thread could not be entered into the thread table: no memory");
    return 1;
  }
  return kivThreadTableAdd(t.getThreadID(), copy);
}

void KivProcess::_removeThreadFromArray(KivThread &t) { kivThreadTableRemove(t.getThreadID()); }

KivThread KivProcess::createThread(long (*fn)(void *), void *arg) {
  auto *start = fn ? new FunctionStart{fn, arg} : nullptr;
  if (!start) {
    kivLogLine(KIV_LOG_ERROR, "A thread could not be started: no function or no memory");
    return KivThread();
  }
  return startThread(newThreadObject(), KIV_THREAD_FLAG_AUTO_DESTROY, nullptr, startFunction, 0,
                     reinterpret_cast<uintptr_t>(start),
                     [](uintptr_t word) { delete reinterpret_cast<FunctionStart *>(word); });
}

KivThread KivProcess::createThread(long createFlags, KivString const &name, KivRunnable &runnable,
                                   long stackSize) {
  char shortName[KIV_THREAD_NAME_MAX + 1] = {};
  long length = name.length();
  if (length > KIV_THREAD_NAME_MAX) length = KIV_THREAD_NAME_MAX;
  if (length > 0) name.getBytes(0, length, reinterpret_cast<signed char *>(shortName), 0);
  KivThread thread = newThreadObject();
  if (KivRThread *real = KivRThread::of(thread))
    real->_setName(length > 0 ? KivString(shortName) : KivString(""));
  _KivRunnableWrapper *wrapper = _KivRunnableWrapper::newObject();
  if (!wrapper) {
    kivLogf(KIV_LOG_ERROR, "The thread \"%s\" could not be started: no memory", shortName);
    return KivThread();
  }
  wrapper->setCallerRunnable(runnable);
  return startThread(thread, createFlags, shortName, startRunnable, stackSize,
                     reinterpret_cast<uintptr_t>(wrapper), [](uintptr_t word) {
                       reinterpret_cast<_KivRunnableWrapper *>(word)->freeBridge();
                     });
}

void KivProcess::destroyThread(KivThread &t) {
  if (!t.getRealObj()) return;
  t.destroyThread();
  _removeThreadFromArray(t);
  t = KivThread();
}

// ---------------------------------------------------------------------------
// Queues.

int KivProcess::setWork(_KivWork *w) {
  if (!w || kivProcessShuttingDown()) return 0;
  if (poolSize(kWorkers) < 1) {
    if (!gNoWorkersLogged.exchange(true, std::memory_order_relaxed))
      kivLogLine(KIV_LOG_WARNING, "The worker pool has no workers: work is refused");
    return 0;
  }
  {
    kiv::NumberedLock guard(kivLockWorkerQueue);
    WorkRing *r = guard.held() ? ring<WorkRing>(kivSlotWorkerQueue, true) : nullptr;
    if (!r || !r->push(w)) {
      kivLogLine(KIV_LOG_ERROR, "The worker queue is out of memory: work is refused");
      return 0;
    }
  }
  releaseWork(1);
  return 1;
}

_KivWork *KivProcess::getWork() { return takeWork(-1); }

_KivWork *kivProcessGetWorkWithin(long ms) { return takeWork(ms < 0 ? 0 : ms); }

int KivProcess::setReaderWork(long item) {
  if (kivProcessShuttingDown()) return 0;
  KivObject reader;
  if (poolSize(kReaders, &reader) < 1) {
    if (!gNoReadersLogged.exchange(true, std::memory_order_relaxed))
      kivLogLine(KIV_LOG_WARNING, "The reader pool has no readers: reader work is refused");
    return 0;
  }
  {
    kiv::NumberedLock guard(kivLockReaderQueue);
    ReaderRing *r = guard.held() ? ring<ReaderRing>(kivSlotReaderQueue, true) : nullptr;
    if (!r || !r->push(item)) {
      kivLogLine(KIV_LOG_ERROR, "The reader queue is out of memory: reader work is refused");
      return 0;
    }
  }
  memberInterrupt(reader);
  return 1;
}

long KivProcess::getReaderWork() {
  if (kivProcessShuttingDown()) return 0;
  kiv::NumberedLock guard(kivLockReaderQueue);
  ReaderRing *r = guard.held() ? ring<ReaderRing>(kivSlotReaderQueue, false) : nullptr;
  long item = 0;
  if (r) r->pop(&item);
  return item;
}

// ---------------------------------------------------------------------------
// Pools and listeners.

KivWorkerThread KivProcess::getWorkerThread() { return KivWorkerThread(nextMember(kWorkers)); }

KivArray KivProcess::getWorkerThreads() { return poolMembers(kWorkers); }

KivWorkerThread kivWorkerPoolAdd() {
  KivObject subscriber;
  KivObject member;
  bool made = false;
  {
    kiv::NumberedLock guard(kWorkers.lock);
    Pool *p = guard.held() ? makePool(kWorkers, &subscriber) : nullptr;
    if (p) {
      reapRetired(p);
      member = addMember(p, kWorkers);
      made = true;
    }
  }
  subscribeCommands(kWorkers, subscriber);
  if (made && !member.getRealObj())
    kivLogf(KIV_LOG_ERROR, "No Worker can be added (class 0x%lX is not registered)",
            static_cast<long>(kivClassWorkerThread));
  return KivWorkerThread(member);
}

bool kivWorkerPoolSend(uint32_t token, long command, bool remove) {
  kiv::NumberedLock guard(kWorkers.lock);
  Pool *p = guard.held() ? storedPool(kWorkers.slot) : nullptr;
  if (!p) return false;
  reapRetired(p);
  if (token == 0) return false;
  for (long i = p->members.size() - 1; i >= 0; --i) {
    KivObject member = p->members.at(i);
    if (!member.getRealObj() || kivTokenOf(member) != token) continue;
    KivThread thread = KivWorkerThread(member).getThread();
    thread.setCommand(command);
    if (remove) {
      p->members.remove(i);
      long at = thread.getRealObj() ? p->threads.indexOf(thread) : -1;
      if (at >= 0) {
        p->threads.remove(at);
        p->retired.addElement(thread);
      }
    }
    return true;
  }
  return false;
}

KivArray kivWorkerPoolSnapshot() {
  kiv::NumberedLock guard(kWorkers.lock);
  Pool *p = guard.held() ? storedPool(kWorkers.slot) : nullptr;
  if (!p) return KivArray();
  reapRetired(p);
  return KivArray(p->members.clone());
}

long kivWorkerPoolRetiredCount() {
  kiv::NumberedLock guard(kWorkers.lock);
  Pool *p = guard.held() ? storedPool(kWorkers.slot) : nullptr;
  return p ? p->retired.size() : 0;
}

// The reader pool's commands: as the worker pool's, and a reader told a
// command is woken to read it.

KivReaderThread kivReaderPoolAdd() {
  KivObject subscriber;
  KivObject member;
  bool made = false;
  {
    kiv::NumberedLock guard(kReaders.lock);
    Pool *p = guard.held() ? makePool(kReaders, &subscriber) : nullptr;
    if (p) {
      reapRetired(p);
      member = addMember(p, kReaders);
      made = true;
    }
  }
  subscribeCommands(kReaders, subscriber);
  if (made && !member.getRealObj())
    kivLogf(KIV_LOG_ERROR, "No Reader can be added (class 0x%lX is not registered)",
            static_cast<long>(kivClassReaderThread));
  return KivReaderThread(member);
}

bool kivReaderPoolSend(uint32_t token, long command, bool remove) {
  KivObject found;
  {
    kiv::NumberedLock guard(kReaders.lock);
    Pool *p = guard.held() ? storedPool(kReaders.slot) : nullptr;
    if (!p) return false;
    reapRetired(p);
    if (token == 0) return false;
    for (long i = p->members.size() - 1; i >= 0; --i) {
      KivObject member = p->members.at(i);
      if (!member.getRealObj() || kivTokenOf(member) != token) continue;
      KivThread thread = KivReaderThread(member).getThread();
      thread.setCommand(command);
      if (remove) {
        p->members.remove(i);
        long at = thread.getRealObj() ? p->threads.indexOf(thread) : -1;
        if (at >= 0) {
          p->threads.remove(at);
          p->retired.addElement(thread);
        }
      }
      found = member;
      break;
    }
  }
  // Woken out of its wait, the reader reads the command at once.
  if (found.getRealObj()) memberInterrupt(found);
  return found.getRealObj() != nullptr;
}

KivArray kivReaderPoolSnapshot() {
  kiv::NumberedLock guard(kReaders.lock);
  Pool *p = guard.held() ? storedPool(kReaders.slot) : nullptr;
  if (!p) return KivArray();
  reapRetired(p);
  return KivArray(p->members.clone());
}

long kivReaderPoolRetiredCount() {
  kiv::NumberedLock guard(kReaders.lock);
  Pool *p = guard.held() ? storedPool(kReaders.slot) : nullptr;
  return p ? p->retired.size() : 0;
}

KivReaderThread KivProcess::getReaderThread() { return KivReaderThread(nextMember(kReaders)); }

KivArray KivProcess::getReaderThreads() { return poolMembers(kReaders); }

KivThread KivProcess::startListenerThread(long port, long streamType, long publisher) {
  return startListenerThread(port, streamType, publisher, 0);
}

namespace {

// Makes, records and starts a listener; prepare (when given) sets it up
// further before its thread starts.
template <class Prepare>
KivThread startListener(long port, long streamType, long publisher, int secure,
                        Prepare const &prepare) {
  if (kivProcessShuttingDown()) return KivThread();
  KivObject listener = KivFactory::getObjectStatic(kivClassTCPListenerThread, 0, 0L);
  if (!listener.getRealObj()) {
    kivLogf(KIV_LOG_ERROR, "No listener can be started on port %ld (class 0x%lX is not registered)",
            port, static_cast<long>(kivClassTCPListenerThread));
    return KivThread();
  }
  KivObject ipc = KivFactory::getObjectStatic(kivClassIPC, 0, 0L);
  memberConfigureListener(listener, port, streamType, publisher, secure);
  memberSetIPC(listener, ipc);
  prepare(listener);
  char const *name = streamType == 0x4005E ? "KIV HTTP Listener"
                     : streamType == -1    ? "KIV Reader Listener"
                                           : "KIV TCP/IP Listener";
  Pool *listeners;
  {
    kiv::NumberedLock guard(kivLockListeners);
    listeners = guard.held() ? storedPool(kivSlotListeners) : nullptr;
    if (guard.held() && !listeners) {
      listeners = new Pool{newArray(), newArray(), newArray()};
      if (listeners)
        KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotListeners, reinterpret_cast<KivWord>(listeners));
    }
    if (!listeners) return KivThread();
    listeners->members.addElement(listener);
  }
  KivRunnable runnable(listener);
  KivThread thread = KivProcess::createThread(0, KivString(name), runnable, kPoolStackSize);
  memberSetThread(listener, thread);
  bool kept = false;
  {
    kiv::NumberedLock guard(kivLockListeners);
    if (guard.held() && storedPool(kivSlotListeners) == listeners) {
      listeners->threads.addElement(thread);
      kept = true;
    }
  }
  // Shut-down took the listeners meanwhile: this one stops too.
  if (!kept) KivProcess::destroyThread(thread);
  return thread;
}

}  // namespace

KivThread KivProcess::startListenerThread(long port, long streamType, long publisher, int secure) {
  return startListener(port, streamType, publisher, secure, [](KivObject &) {});
}

KivThread kivStartReaderListener(KivTCPServer const &server, uint32_t peerAddress,
                                 unsigned short peerPort, KivReaderThread const &reader) {
  KivRTCPServer *real = KivRTCPServer::of(server);
  long port = real ? real->boundPort() : 0;
  return startListener(port, -1, 0, 0, [&](KivObject &listener) {
    if (KivRTCPListenerThread *l = KivRTCPListenerThread::of(listener))
      l->_setReaderWakeUp(server, peerAddress, peerPort, reader);
  });
}

KivArray KivProcess::getListenerThreads() {
  kiv::NumberedLock guard(kivLockListeners);
  Pool *listeners = guard.held() ? storedPool(kivSlotListeners) : nullptr;
  return listeners ? listeners->members : KivArray();
}

// ---------------------------------------------------------------------------
// Start and stop with the process context.

void kivProcessThreadsInit() {
  kivThreadTableCreate();
  if (!workSemaphore()) {
    KivSemHandle sem = 0;
    if (kivProcessSemInit(&sem, 0) == KIV_NATIVE_OK)
      KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotWorkSemaphore, static_cast<KivWord>(sem));
    else
      kivLogLine(KIV_LOG_ERROR, "The work semaphore could not be made: work will not be run");
  }
  gNoWorkersLogged.store(false, std::memory_order_relaxed);
  gNoReadersLogged.store(false, std::memory_order_relaxed);
}

void kivProcessThreadsStop() {
  Pool *workers;
  {
    kiv::NumberedLock guard(kivLockWorkerPool);
    workers = takePool(kivSlotWorkerPool, kivSlotWorkerRoundRobin);
  }
  // Waiting workers wake up and find the shutting-down flag.
  if (workers) releaseWork(workers->threads.size());
  stopPool(workers, false);
  // Listeners and readers are all told first (readers woken), then each
  // is joined: the listeners' accept waits run out together.
  Pool *listeners;
  {
    kiv::NumberedLock guard(kivLockListeners);
    listeners = takePool(kivSlotListeners, static_cast<KivProcessSlot>(0));
  }
  Pool *readers;
  {
    kiv::NumberedLock guard(kivLockReaderPool);
    readers = takePool(kivSlotReaderPool, kivSlotReaderRoundRobin);
  }
  tellStop(listeners);
  tellStop(readers);
  if (readers)
    for (long i = 0; i < readers->members.size(); ++i) memberInterrupt(readers->members.at(i));
  stopPool(listeners, false);
  stopPool(readers, true);

  WorkRing *work;
  {
    kiv::NumberedLock guard(kivLockWorkerQueue);
    work = ring<WorkRing>(kivSlotWorkerQueue, false);
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotWorkerQueue, 0);
  }
  if (work) {
    long unrun = static_cast<long>(work->count);
    _KivWork *w;
    while (work->pop(&w)) delete w;
    delete work;
    if (unrun > 0) kivLogf(KIV_LOG_WARNING, "Shut-down deleted %ld queued work items unrun", unrun);
  }
  {
    kiv::NumberedLock guard(kivLockReaderQueue);
    delete ring<ReaderRing>(kivSlotReaderQueue, false);
    KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotReaderQueue, 0);
  }
  KivSemHandle sem = workSemaphore();
  KivGlobalSet(KIV_SCOPE_PROCESS, kivSlotWorkSemaphore, 0);
  if (sem) kivLocalSemClose(&sem);
}

void kivProcessThreadsDestroy() {
  // Nothing runs on the table once it is gone: the stopped threads still
  // leave their thread entries (and take the table's lock) after they
  // report their end, so wait until the library's threads have left.
  kivProcessThreadsStop();
  constexpr long kLeaveWaitMs = 5000;
  if (!kivThreadWaitIdle(kLeaveWaitMs))
    kivLogf(KIV_LOG_WARNING, "Shut-down: %ld library threads still running after %ld ms",
            kivThreadRunningCount(), kLeaveWaitMs);
  kivThreadTableFree();
}
