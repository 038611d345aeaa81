// The real collector (see <KivCollectorThread.h>). Its state (the active
// count, the end mark, the channel and the runnables' array handles) sits
// under a leaf mutex, never held while calling out; only the collector's
// thread works on the array's content and the runnables' finished marks.
//
// An announcement counts from its write: _announce adds one to the active
// count before the compound list writes the runnable to the channel, and
// fails once the collector decided to end (its run then returns without
// calling out); the compound list then starts the collector again on a new
// thread (_rearm) once the old one ended.
#ifndef KIV_THREADS_KIVRCOLLECTORTHREAD_H
#define KIV_THREADS_KIVRCOLLECTORTHREAD_H

#include <KivArray.h>
#include <KivCollectorThread.h>
#include <KivIPC.h>

#include <cstdint>
#include <mutex>

class KivSublistThread;
class KivRSublistThread;

class KivRCollectorThread : public KivRRunnable {
  KIV_REAL_CLASS(KivCollectorThread)

 public:
  static constexpr long kPauseMs = 50;

  KivRCollectorThread();
  KivRCollectorThread(KivRCollectorThread const &other);
  KivRCollectorThread &operator=(KivRCollectorThread const &other);
  ~KivRCollectorThread() override;
  KivObject createAnother() override;

  // Writes runnable to the channel as one announcement, counted active
  // from now; false (nothing written) once the collector is ending.
  bool _announce(KivSublistThread const &runnable);
  // Whether the collector decided to end (or its run returned).
  bool _isEnding();
  // Clears the end mark for a new thread on this runnable.
  void _rearm();

  static KivRCollectorThread *of(KivObject const &collector);

 private:
  // Counts a runnable finished (once); true when that brought active to 0.
  bool _finish(KivRSublistThread *runnable);

  std::mutex _state;
  KivArray _runnables;
  int32_t _passes;
  int32_t _active;
  bool _ending;
  KivIPC _ipc;
};

#endif
