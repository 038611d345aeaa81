// KivRunnable: the body of a thread that the library starts. A thread body
// derives its real class from KivRRunnable (below, public so that services
// and hosts can write their own) and overrides run; run's answer is the
// thread's result. The null object's run answers 0 and the base's 1.
//
// Plain bridges: a runnable is run by its own thread.
#ifndef KIV_KIVRUNNABLE_H
#define KIV_KIVRUNNABLE_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivRunnable_CLASS \
  (KivRunnable, KivObject, KivRRunnable, KivRObject, kivClassRunnable, PLAIN)
#define KivRunnable_BRIDGES(X, C) X(C, int, run, (), ())

class KIV_API KivRunnable : public KivObject {
  KIV_HANDLE_CLASS(KivRunnable)
};

KIV_BRIDGE_DECLARE(KivRunnable)

class KIV_API KivRRunnable : public KivRObject {
  KIV_REAL_CLASS(KivRunnable)

 public:
  KivRRunnable();
  ~KivRRunnable() override;
  KivObject createAnother() override;
};

#endif
