// The process context's work queue, the error stack and the log writer,
// each beside a plain baseline:
// - setWork from one producer to 4 and 10 workers looping on getWork,
//   against a std::mutex + std::condition_variable queue feeding as many
//   std::threads (items/s; goal: at least 0.8 of the baseline);
// - setError + errorOK + clearErrors per round, and errorOK without errors
//   beside a thread_local read;
// - 8 threads logging 200-byte records to a file in /tmp, against the same
//   bytes written by one write(2) under a std::mutex and against spdlog's
//   basic_file_sink_mt flushing every record (records/s; goal: at least 0.8
//   of the write(2) figure); and a record below the threshold.
#include <KivArray.h>
#include <KivFactory.h>
#include <KivLogger.h>
#include <KivProcess.h>
#include <KivRunnable.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivWorkerThread.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "native/_KivThread.h"
#include "threads/_KivWork.h"
#include "xml/KivDOMInternals.h"

namespace {

constexpr int kBatch = 20000;

// ---------------------------------------------------------------------------
// Work queue.

std::atomic<long> gDone{0};
// Members that take work: the first gConsumers made loop on getWork, the
// pool's others only wait for their stop, so that a pool of ten serves as a
// pool of any smaller size.
std::atomic<int> gConsumers{0};
std::atomic<int> gMade{0};

class CountWork : public _KivWork {
 public:
  void execute() override {
    gDone.fetch_add(1, std::memory_order_relaxed);
    delete this;
  }
};

class BenchWorker : public KivRRunnable {
 public:
  KivObject createAnother() override { return KivObject(new BenchWorker()); }
  int run() override {
    bool consumer = gMade.fetch_add(1) < gConsumers.load();
    while (!(KivProcess::getCurrThread().getCommand() & KIV_THREAD_CMD_STOP)) {
      if (!consumer) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (_KivWork *w = KivProcess::getWork()) w->execute();
    }
    return 1;
  }
};

// The process context as start-up leaves it, with the element classes.
class Context {
 public:
  Context() {
    KivGlobalsInit();
    KivFactory::init();
    KivProcess::init();
    kivDOMClassesRegister();
  }
  ~Context() {
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    KivFactory::destroy();
    KivGlobalsDestroy();
  }
};

void BM_SetWork(benchmark::State &state) {
  int workers = static_cast<int>(state.range(0));
  gConsumers = workers;
  gMade = 0;
  gDone = 0;
  Context context;
  KivFactory::registerInternalClass(kivClassWorkerThread, new KivWorkerThread(), new BenchWorker());
  KivProcess::getWorkerThreads();
  long queued = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) KivProcess::setWork(new CountWork());
    queued += kBatch;
    while (gDone.load(std::memory_order_relaxed) < queued) std::this_thread::yield();
  }
  state.SetItemsProcessed(queued);
}
BENCHMARK(BM_SetWork)->Arg(4)->Arg(10)->UseRealTime();

void BM_SetWorkBaselineCondVar(benchmark::State &state) {
  int workers = static_cast<int>(state.range(0));
  std::mutex m;
  std::condition_variable cv;
  std::deque<CountWork *> queue;
  bool stop = false;
  gDone = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i)
    threads.emplace_back([&] {
      for (;;) {
        CountWork *w;
        {
          std::unique_lock<std::mutex> g(m);
          cv.wait(g, [&] { return stop || !queue.empty(); });
          if (queue.empty()) return;
          w = queue.front();
          queue.pop_front();
        }
        w->execute();
      }
    });
  long queued = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      {
        std::lock_guard<std::mutex> g(m);
        queue.push_back(new CountWork());
      }
      cv.notify_one();
    }
    queued += kBatch;
    while (gDone.load(std::memory_order_relaxed) < queued) std::this_thread::yield();
  }
  {
    std::lock_guard<std::mutex> g(m);
    stop = true;
  }
  cv.notify_all();
  for (auto &t : threads) t.join();
  state.SetItemsProcessed(queued);
}
BENCHMARK(BM_SetWorkBaselineCondVar)->Arg(4)->Arg(10)->UseRealTime();

// ---------------------------------------------------------------------------
// Error stack.

void BM_ErrorRound(benchmark::State &state) {
  Context context;
  KivString name("BenchError");
  KivThread &thread = KivProcess::getCurrThread();
  for (auto _ : state) {
    KivProcess::getCurrThread().setError(name, __FILE__, __LINE__);
    benchmark::DoNotOptimize(KivProcess::getCurrThread().errorOK());
    KivProcess::getCurrThread().clearErrors();
  }
  if (!thread.errorOK()) state.SkipWithError("the stack was not cleared");
}
BENCHMARK(BM_ErrorRound);

void BM_ErrorOKWithoutErrors(benchmark::State &state) {
  Context context;
  for (auto _ : state) benchmark::DoNotOptimize(KivProcess::getCurrThread().errorOK());
}
BENCHMARK(BM_ErrorOKWithoutErrors);

thread_local int tFlag = 0;
void BM_ErrorOKBaselineThreadLocal(benchmark::State &state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(&tFlag);
    benchmark::DoNotOptimize(tFlag == 0);
  }
}
BENCHMARK(BM_ErrorOKBaselineThreadLocal);

// ---------------------------------------------------------------------------
// Log writer: 8 threads, 200-byte records, a file in /tmp.

std::string const kText(160, 'r');  // with the record's prefix: about 200 bytes
char const kLogPath[] = "/tmp/kiv-process-bench.log";

void BM_LogToFile(benchmark::State &state) {
  if (state.thread_index() == 0) {
    unlink(kLogPath);
    gKivLoggerMode = 4;
    KivLogger::setLogFile(kLogPath);
  }
  for (auto _ : state) KivLogger::logDebugString(kText.c_str());
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    KivLogger::setLogFile(nullptr);
    unlink(kLogPath);
  }
}
BENCHMARK(BM_LogToFile)->Threads(8)->UseRealTime();

std::mutex gWriteMutex;
int gWriteFd = -1;
void BM_LogBaselineWriteUnderMutex(benchmark::State &state) {
  if (state.thread_index() == 0) {
    unlink(kLogPath);
    gWriteFd = open(kLogPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  }
  std::string record = "2026-12-29 06:30:01.123 kiv[12345:12345] info: " + kText + "\n";
  for (auto _ : state) {
    std::lock_guard<std::mutex> g(gWriteMutex);
    benchmark::DoNotOptimize(write(gWriteFd, record.data(), record.size()));
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    close(gWriteFd);
    unlink(kLogPath);
  }
}
BENCHMARK(BM_LogBaselineWriteUnderMutex)->Threads(8)->UseRealTime();

std::shared_ptr<spdlog::logger> gSpd;
void BM_LogBaselineSpdlogFlushEach(benchmark::State &state) {
  if (state.thread_index() == 0) {
    unlink(kLogPath);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(kLogPath, true);
    gSpd = std::make_shared<spdlog::logger>("bench", sink);
    gSpd->flush_on(spdlog::level::trace);
  }
  for (auto _ : state) gSpd->info(kText);
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    gSpd.reset();
    unlink(kLogPath);
  }
}
BENCHMARK(BM_LogBaselineSpdlogFlushEach)->Threads(8)->UseRealTime();

void BM_LogBelowThreshold(benchmark::State &state) {
  gKivLoggerMode = 4;
  for (auto _ : state) kivLogLine(KIV_LOG_DEBUG, kText.c_str());
}
BENCHMARK(BM_LogBelowThreshold);

}  // namespace

BENCHMARK_MAIN();
