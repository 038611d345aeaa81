// Runnables and the runnable wrapper.
#include <KivRunnable.h>

#include "threads/_KivRunnableWrapper.h"

// Gives runnables a default body that does no work and returns 1, and a wrapper whose run passes
// the call on to the runnable it was given.
KIV_BRIDGE_DEFINE(KivRunnable)

KivRRunnable::KivRRunnable() = default;
KivRRunnable::~KivRRunnable() = default;
KivObject KivRRunnable::createAnother() { return KivObject(new KivRRunnable()); }
int KivRRunnable::run() { return 1; }

_KivRunnableWrapper::_KivRunnableWrapper() = default;
_KivRunnableWrapper::_KivRunnableWrapper(_KivRunnableWrapper const &other)
    : KivRunnable(other), _caller(other._caller) {}
_KivRunnableWrapper &_KivRunnableWrapper::operator=(_KivRunnableWrapper const &other) {
  KivRunnable::operator=(other);
  _caller = other._caller;
  return *this;
}
_KivRunnableWrapper::~_KivRunnableWrapper() = default;

// A wrapper with no runnable set returns 1, the same result as the default run, so it can be run
// before setCallerRunnable.
int _KivRunnableWrapper::run() const { return _caller.getRealObj() ? _caller.run() : 1; }

void _KivRunnableWrapper::setCallerRunnable(KivRunnable &runnable) { _caller = runnable; }

_KivRunnableWrapper *_KivRunnableWrapper::newObject() { return new _KivRunnableWrapper(); }
