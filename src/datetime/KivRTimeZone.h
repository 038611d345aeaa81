// KivRTimeZone: the real object of a time zone.
//
// The zone owns its native rule (a memory handle, 0 before the first
// build). A setter of a rule field marks the current rule stale (the rule
// is valid while it is not 0 and not the stale mark); getTimezone then
// builds a new one and publishes it by compare-and-swap of the rule word,
// so that two builds from two threads leave one rule (the loser frees its
// own, and a thread that sees the winner's rule takes it); the replaced
// rule is freed. set loads a copy of a given rule and fills the
// fields from it. A zone is never copied as an object.
#ifndef KIV_DATETIME_KIVRTIMEZONE_H
#define KIV_DATETIME_KIVRTIMEZONE_H

#include <KivDate.h>
#include <KivString.h>
#include <KivTimeZone.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "memory/_KivMM.h"

class KivRTimeZone : public KivRObject {
  KIV_REAL_CLASS(KivTimeZone)

 public:
  KivRTimeZone();
  ~KivRTimeZone() override;
  KivRTimeZone(KivRTimeZone const &) = delete;
  KivRTimeZone &operator=(KivRTimeZone const &) = delete;

  KivObject createAnother() override;
  // The ID.
  KivString toString() override;

  // The native rule of the fields (built when they changed), 0 when it
  // cannot be built. The zone keeps it; callers copy what they keep.
  KivMemHandle getTimezone();
  // Loads a copy of rule and fills the fields from it (times and the start
  // year stay); a rule that cannot be read or copied changes nothing.
  void set(KivMemHandle rule);

 private:
  struct Change {
    int32_t month, week, day, time;
  };
  void setRule(Change *change, long month, long week, long day, long time);
  long buildRule(KivMemHandle *out);
  void invalidate();

  std::atomic<KivMemHandle> _rule;
  std::atomic<KivMemHandle> _stale;
  Change _start;
  int32_t _startYear;
  Change _end;
  int32_t _offset;
  int32_t _savings;
  KivString _id;
  KivString _dstName;
};

// The native rule of zone when it is a time zone with a rule, else 0.
KIV_INTERNAL KivMemHandle kivTimeZoneRule(KivObject const &zone);

// The text of s as 8-bit characters (each unit's low byte).
KIV_INTERNAL std::string kivDateNarrowText(KivString const &s);

#endif
