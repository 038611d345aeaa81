// The heap runnable through which KivProcess::createThread hands a caller's
// runnable to the new thread: it keeps the caller's runnable alive for the
// life of the thread. Not an object of its own: a handle class whose run
// runs the caller's runnable (1 when none is set).
#ifndef KIV_THREADS_KIVRUNNABLEWRAPPER_H
#define KIV_THREADS_KIVRUNNABLEWRAPPER_H

#include <KivRunnable.h>

class _KivRunnableWrapper : public KivRunnable {
 public:
  _KivRunnableWrapper();
  _KivRunnableWrapper(_KivRunnableWrapper const &other);
  _KivRunnableWrapper &operator=(_KivRunnableWrapper const &other);
  ~_KivRunnableWrapper() override;

  int run() const override;
  virtual void setCallerRunnable(KivRunnable &runnable);

  static _KivRunnableWrapper *newObject();

 private:
  KivRunnable _caller;
};

#endif
