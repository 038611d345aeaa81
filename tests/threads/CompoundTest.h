// A fixture for compound lists with threads: the library started, a
// counting subscriber of "NotifyNewSearchResults", the waits shortened on
// request and put back, and bounded waiting.
#ifndef KIV_TEST_THREADS_COMPOUND_TEST_H
#define KIV_TEST_THREADS_COMPOUND_TEST_H

#include <Kiv.h>
#include <KivCompoundList.h>
#include <KivDOMElement.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "native/_KivThread.h"
#include "threads/KivRCompoundList.h"
#include "threads/KivRThread.h"
#include "threads/ScriptedList.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"

// One "NotifyNewSearchResults" as the subscriber saw it.
struct Seen {
  long entries;      // the parameters' (the chunk's) size
  long chunkIdx;     // the chunk's own Idx child, -1 without one
  long objectIdx;    // the event object's Idx, -1 without one
  long objectClass;  // the event object's class
  std::thread::id thread;
};

class Counter : public KivRDOMElement {
 public:
  void eventHandler(KivEvent &event) override {
    KivList chunk(event.getParameters());
    KivDOMElement cidx = chunk.get(KivString("Idx"));
    KivDOMElement object = event.getEventObject();
    KivDOMElement oidx = object.get(KivString("Idx"));
    Seen s{chunk.size(), cidx.getRealKivObj() ? cidx.getInteger() : -1,
           oidx.getRealKivObj() ? oidx.getInteger() : -1, object.getClassID(),
           std::this_thread::get_id()};
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> g(m);
      seen.push_back(s);
      hook = onEvent;
    }
    if (hook) hook();
  }
  std::vector<Seen> all() {
    std::lock_guard<std::mutex> g(m);
    return seen;
  }
  size_t count() {
    std::lock_guard<std::mutex> g(m);
    return seen.size();
  }
  long entries() {
    std::lock_guard<std::mutex> g(m);
    long n = 0;
    for (Seen const &s : seen) n += s.entries;
    return n;
  }
  void setHook(std::function<void()> f) {
    std::lock_guard<std::mutex> g(m);
    onEvent = std::move(f);
  }

 private:
  std::mutex m;
  std::vector<Seen> seen;
  std::function<void()> onEvent;
};

inline bool waitFor(std::function<bool()> const &condition, long ms = 10000) {
  auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The system names of the process's threads.
inline std::multiset<std::string> threadNames() {
  std::multiset<std::string> out;
  DIR *d = opendir("/proc/self/task");
  if (d == nullptr) return out;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(f, name);
    out.insert(name);
  }
  closedir(d);
  return out;
}

inline long taskCount() {
  long n = 0;
  DIR *d = opendir("/proc/self/task");
  if (d == nullptr) return -1;
  while (dirent *e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

inline bool threadEnded(KivThread const &t) {
  KivRThread *r = KivRThread::of(t);
  return r == nullptr || !r->_hasNativeBlock() || (t.getStatus() & KIV_THREAD_VALUE_ENDED) != 0;
}

class CompoundThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    Kiv::init(0, 0);
    counter_ = new Counter();
    subscriber_ = kivDOMHandle<KivDOMElement>(counter_);
    KivProcess::getDispatcher().subscribe(
        subscriber_, KivProcess::nameToTag(KivString("NotifyNewSearchResults")));
  }
  void TearDown() override {
    KivProcess::getDispatcher().unsubscribe(subscriber_);
    counter_->setHook(nullptr);
    subscriber_ = KivObject();
    kivCompoundStopWait.store(5000);
    kivSublistReadTimeout.store(60);
    Kiv::destroy();
  }

  static KivCompoundList newCompound() {
    return KivCompoundList(KivFactory::getObjectStatic(kivClassCompoundList, 0L));
  }
  static KivRCompoundList *real(KivCompoundList const &c) { return KivRCompoundList::of(c); }
  static KivThread collectorThread(KivCompoundList const &c) {
    return real(c)->_collectorThreadObject();
  }
  static bool collectorEnded(KivCompoundList const &c) { return threadEnded(collectorThread(c)); }
  // Whether position i of the thread array holds a thread.
  static bool holds(KivCompoundList const &c, long i) {
    KivArray a = real(c)->_threadArray();
    return a.getRealKivObj() != nullptr && i < a.size() && a.at(i).getRealKivObj() != nullptr;
  }
  static KivThread threadAt(KivCompoundList const &c, long i) {
    KivArray a = real(c)->_threadArray();
    return KivThread(a.getRealKivObj() != nullptr && i < a.size() ? a.at(i) : KivObject());
  }

  Counter *counter_ = nullptr;
  KivObject subscriber_;
};

#endif
