// A write to a pipe or socket whose reader is gone raises SIGPIPE, which ends
// the process by default. The platform files that write to such ends block
// it in the writing thread for the write.
#ifndef KIV_NATIVE_KIVSIGPIPEPOSIX_H
#define KIV_NATIVE_KIVSIGPIPEPOSIX_H

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cerrno>

// Blocks SIGPIPE in this thread while it lives. Tell it the write's error
// (wrote): after EPIPE the SIGPIPE that the write raised is taken off again
// (unless one was pending before), then the thread's mask is put back.
class KivSigPipeBlock {
 public:
  KivSigPipeBlock() {
    sigemptyset(&_pipeSet);
    sigaddset(&_pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &_pipeSet, &_old);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    _wasPending = sigismember(&pending, SIGPIPE) == 1;
  }
  ~KivSigPipeBlock() {
    if (_broke && !_wasPending) {
      timespec zero{0, 0};
      while (sigtimedwait(&_pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &_old, nullptr);
  }
  KivSigPipeBlock(KivSigPipeBlock const &) = delete;
  KivSigPipeBlock &operator=(KivSigPipeBlock const &) = delete;

  void wrote(int error) { _broke = error == EPIPE; }

 private:
  sigset_t _pipeSet;
  sigset_t _old;
  bool _wasPending = false;
  bool _broke = false;
};

#endif
