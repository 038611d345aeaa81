// A list whose readNext follows a script: each call records its argument
// and answers the next step (a chunk of n entries, a block until released,
// an empty handle); past the script it answers an empty handle, or, when
// endless, chunks of the last step's size for ever. Every chunk it makes
// is counted, and counted again when it is destroyed.
#ifndef KIV_TEST_THREADS_SCRIPTED_LIST_H
#define KIV_TEST_THREADS_SCRIPTED_LIST_H

#include <KivDOMElement.h>
#include <KivList.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "collections/elements/KivRList.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"

// Chunks made and destroyed, over every scripted list.
inline std::atomic<long> gChunksMade{0};
inline std::atomic<long> gChunksGone{0};

class CountedChunk : public KivRList {
 public:
  CountedChunk() : serial(gChunksMade.fetch_add(1)) {}
  ~CountedChunk() override { gChunksGone.fetch_add(1); }
  long const serial;  // unique over the process
};

class ScriptedList : public KivRList {
 public:
  enum Kind { kChunk, kBlock, kEmpty };
  struct Step {
    Kind kind;
    int entries;
  };

  explicit ScriptedList(std::vector<Step> steps, bool endless = false, int maxDelayMs = 0)
      : steps_(std::move(steps)), endless_(endless), maxDelayMs_(maxDelayMs) {}

  static KivList make(std::vector<Step> steps, bool endless = false, int maxDelayMs = 0) {
    return kivDOMHandle<KivList>(new ScriptedList(std::move(steps), endless, maxDelayMs));
  }
  static ScriptedList *of(KivList const &list) { return kivDOMReal<ScriptedList>(list); }

  KivList readNext(long count) override {
    Step step{kEmpty, 0};
    {
      std::unique_lock<std::mutex> g(m_);
      calls_.push_back(count);
      if (next_ < steps_.size())
        step = steps_[next_++];
      else if (endless_ && !steps_.empty())
        step = Step{kChunk, steps_.back().entries};
      if (step.kind == kBlock) {
        ++blocked_;
        cv_.notify_all();
        cv_.wait(g, [this] { return released_; });
        return KivList();
      }
    }
    if (maxDelayMs_ > 0) {
      thread_local unsigned seed = 12345u;
      seed = seed * 1103515245u + 12345u;
      std::this_thread::sleep_for(std::chrono::milliseconds((seed >> 8) % (maxDelayMs_ + 1)));
    }
    if (step.kind == kEmpty) return KivList();
    KivList chunk = kivDOMHandle<KivList>(new CountedChunk());
    for (int i = 0; i < step.entries; ++i)
      chunk.add(kivDOMHandle<KivDOMElement>(new KivRDOMElement()));
    return chunk;
  }

  std::vector<long> calls() {
    std::lock_guard<std::mutex> g(m_);
    return calls_;
  }
  // Whether a call is blocked (waits up to ms for one).
  bool waitBlocked(long ms) {
    std::unique_lock<std::mutex> g(m_);
    return cv_.wait_for(g, std::chrono::milliseconds(ms), [this] { return blocked_ > 0; });
  }
  void unblock() {
    std::lock_guard<std::mutex> g(m_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool endless_;
  int maxDelayMs_;
  std::vector<long> calls_;
  int blocked_ = 0;
  bool released_ = false;
};

#endif
