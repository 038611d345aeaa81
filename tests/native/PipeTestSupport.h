// Helpers of the pipe channel tests: descriptor texts in memory handles and
// a look inside pipe objects.
#ifndef KIV_TESTS_NATIVE_PIPETESTSUPPORT_H
#define KIV_TESTS_NATIVE_PIPETESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "native/_KivIPC.h"
#include "native/_KivIPCPipes.h"

// Runs f on the locked pipe object and its locked channel table.
template <class F>
void withObject(KivPipeHandle h, F f) {
  void *p = nullptr;
  ASSERT_EQ(_KivMMLock(h, &p, __FILE__, __LINE__), 0);
  auto *o = static_cast<KivPipeObject *>(p);
  void *t = nullptr;
  if (o->channels) _KivMMLock(o->channels, &t, __FILE__, __LINE__);
  f(o, static_cast<KivPipeChannel *>(t));
  if (o->channels) _KivMMUnlock(o->channels, __FILE__, __LINE__);
  _KivMMUnlock(h, __FILE__, __LINE__);
}

// The descriptor text of a pipe object.
inline std::string describe(KivPipeHandle h) {
  KivMemHandle text = 0;
  EXPECT_EQ(_KivPipeDescribe(h, &text), 0);
  void *p = nullptr;
  _KivMMLock(text, &p, __FILE__, __LINE__);
  std::string s(static_cast<char const *>(p));
  _KivMMUnlock(text, __FILE__, __LINE__);
  _KivMMFree(text, __FILE__, __LINE__);
  return s;
}

// A memory handle holding s and its terminator.
inline KivMemHandle textHandle(std::string const &s) {
  KivMemHandle h = 0;
  void *p = nullptr;
  _KivMMAllocLocked(s.size() + 1, &h, &p, 0, __FILE__, __LINE__);
  std::memcpy(p, s.c_str(), s.size() + 1);
  _KivMMUnlock(h, __FILE__, __LINE__);
  return h;
}

// An object that names another object's ends must not close them again.
inline void forgetEnds(KivPipeHandle h) {
  withObject(h, [](KivPipeObject *o, KivPipeChannel *t) {
    for (uint32_t i = 0; i < o->channelCount; ++i) t[i].readEnd = t[i].writeEnd = -1;
  });
}

// The pipe object behind a type-3 channel handle.
inline KivPipeHandle pipeOf(KivIPCHandle h) {
  void *p = nullptr;
  _KivMMLock(h, &p, __FILE__, __LINE__);
  KivPipeHandle pipe = static_cast<KivIPCRecord *>(p)->transport;
  _KivMMUnlock(h, __FILE__, __LINE__);
  return pipe;
}

#endif
