// The dispatcher beside POCO's notification classes.
// - Direct: one reused event (action only) published to 1 and to 10
//   counting subscribers, beside NotificationCenter::postNotification of one
//   reused notification to 1 and 10 observers (ns per publish); and the
//   direct case with one "PublishingToSubscriber" listener.
// - Asynchronous: 10^5 publishes to one mode="Asynchronous" subscriber on
//   the default 10 workers until all are counted, beside a NotificationQueue
//   fed a new notification per item and drained by 10 threads on
//   waitDequeueNotification (items per second).
// The library is started through internal calls (as start-up does), so this
// links the static archive.
#include <KivArray.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <Poco/AutoPtr.h>
#include <Poco/Notification.h>
#include <Poco/NotificationCenter.h>
#include <Poco/NotificationQueue.h>
#include <Poco/Observer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/KivGlobals.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "threads/KivRWorkerThread.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivTagBuiltin.h"

namespace {

std::atomic<long> gCount{0};

class Counter : public KivRObject {
 public:
  KivObject createAnother() override { return KivObject(new Counter()); }
  void eventHandler(KivEvent &) override { gCount.fetch_add(1, std::memory_order_relaxed); }
};

KivObject newCounter() { return KivObject(static_cast<KivBridgeToObject *>(new Counter())); }

// Actions of their own per case, so that lists do not mix.
long actionOf(char const *name) { return KivProcess::nameToTag(KivString(name)); }

void BM_KivPublishDirect(benchmark::State &state) {
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  long const action = actionOf(state.range(0) == 1 ? "BenchDirect1" : "BenchDirect10");
  std::vector<KivObject> subscribers;
  for (long i = 0; i < state.range(0); ++i) {
    subscribers.push_back(newCounter());
    dispatcher.subscribe(subscribers.back(), action);
  }
  KivEvent event(action);
  for (auto _ : state) event.publish();
  for (KivObject &s : subscribers) dispatcher.unsubscribe(s);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KivPublishDirect)->Arg(1)->Arg(10);

class PocoTarget {
 public:
  void handle(Poco::Notification *n) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    n->release();
  }
};

void BM_PocoPostNotification(benchmark::State &state) {
  Poco::NotificationCenter center;
  std::vector<PocoTarget> targets(static_cast<size_t>(state.range(0)));
  for (PocoTarget &t : targets)
    center.addObserver(Poco::Observer<PocoTarget, Poco::Notification>(t, &PocoTarget::handle));
  Poco::Notification::Ptr note(new Poco::Notification);
  for (auto _ : state) center.postNotification(note);
  for (PocoTarget &t : targets)
    center.removeObserver(Poco::Observer<PocoTarget, Poco::Notification>(t, &PocoTarget::handle));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PocoPostNotification)->Arg(1)->Arg(10);

class MetaListener : public KivRObject {
 public:
  KivObject createAnother() override { return KivObject(new MetaListener()); }
  void eventHandler(KivEvent &) override { gCount.fetch_add(1, std::memory_order_relaxed); }
};

void BM_KivPublishDirectWithListener(benchmark::State &state) {
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  long const action = actionOf("BenchListened");
  KivObject s = newCounter();
  KivObject listener(static_cast<KivBridgeToObject *>(new MetaListener()));
  dispatcher.subscribe(s, action);
  dispatcher.subscribe(listener, 0x40123L);
  KivEvent event(action);
  for (auto _ : state) event.publish();
  dispatcher.unsubscribe(s);
  dispatcher.unsubscribe(listener);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KivPublishDirectWithListener);

constexpr long kAsyncItems = 100000;

void BM_KivPublishAsynchronous(benchmark::State &state) {
  KivDispatcher dispatcher = KivProcess::getDispatcher();
  long const action = actionOf("BenchAsync");
  KivObject none;
  dispatcher.subscribe(none, action);  // a plain marker and owner record first
  KivObject s = newCounter();
  KivDOMElement holder(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
  KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
  e.setNodeID(action);
  e.setAttribute(KivString("mode"), KivString("Asynchronous"));
  holder.appendChild(e);
  dispatcher.subscribe(s, holder);
  KivProcess::getWorkerThreads();  // the pool, before the clock runs
  KivEvent event(action);
  for (auto _ : state) {
    gCount.store(0);
    for (long i = 0; i < kAsyncItems; ++i) event.publish();
    while (gCount.load(std::memory_order_relaxed) < kAsyncItems) std::this_thread::yield();
  }
  KivDispatcher::waitAsyncIdle(-1);
  dispatcher.unsubscribe(s);
  state.SetItemsProcessed(state.iterations() * kAsyncItems);
}
BENCHMARK(BM_KivPublishAsynchronous)->Unit(benchmark::kMillisecond)->UseRealTime();

class StopNotification : public Poco::Notification {};

void BM_PocoNotificationQueue(benchmark::State &state) {
  Poco::NotificationQueue queue;
  std::vector<std::thread> workers;
  for (int i = 0; i < 10; ++i)
    workers.emplace_back([&] {
      for (;;) {
        Poco::Notification::Ptr n(queue.waitDequeueNotification());
        if (!n || dynamic_cast<StopNotification *>(n.get())) break;
        gCount.fetch_add(1, std::memory_order_relaxed);
      }
    });
  for (auto _ : state) {
    gCount.store(0);
    for (long i = 0; i < kAsyncItems; ++i) queue.enqueueNotification(new Poco::Notification);
    while (gCount.load(std::memory_order_relaxed) < kAsyncItems) std::this_thread::yield();
  }
  for (size_t i = 0; i < workers.size(); ++i) queue.enqueueNotification(new StopNotification);
  for (auto &t : workers) t.join();
  state.SetItemsProcessed(state.iterations() * kAsyncItems);
}
BENCHMARK(BM_PocoNotificationQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// As start-up and shut-down do: the element model, then the event classes,
// the dispatcher and the worker pool's class; stopped in reverse.
int main(int argc, char **argv) {
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  kivTagTablesLoad();
  kivDOMClassesRegister();
  kivEventClassesRegister();
  kivDispatcherClassRegister();
  kivWorkerClassRegister();
  KivProcess::init();
  KivDispatcher::init();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  KivDispatcher::waitAsyncIdle(5000);
  KivProcess::notifyKivDestroy();
  KivDispatcher::destroy();
  KivProcess::destroy();
  kivProcessTagsSet(KivTagManager());
  KivFactory::destroy();
  KivGlobalsDestroy();
  return 0;
}
