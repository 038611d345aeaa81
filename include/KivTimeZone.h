// KivTimeZone: a time zone, an ID, a standard offset from universal time, a
// daylight-saving name and amount and the start and end rules of daylight
// saving, all in milliseconds (months 0 = January to 11; a rule's week 1 to
// 4 or -1 for the last, its day then 1 = Sunday to 7; week 0 names a fixed
// day of the month). The zone turns them into a native zone rule, built on
// first need and kept until a rule field, the offset, the savings or the
// start year changes; date fields and date formats hand that rule to dates.
//
// Known limits of the native rule: it changes at 02:00 local standard time
// on the change days (the start and end times are kept, not used), so it is
// exact for "CET-1CEST,M3.5.0,M10.5.0/3" but an hour off at the end change
// of "EST5EDT,M3.2.0,M11.1.0" and at both changes of southern zones; and a
// zone read from a TZif file converts every year by the file's footer rule.
//
// inDaylightTime compares the date's universal (month, day) with the rule's
// start and end days of that year, both included, wrapping over the year's
// end when the start month is after the end month; 0 for an empty or
// non-date argument.
//
// The statics keep the process's list of zones; its first entry is the
// default zone, built on first use from the configuration's "Timezone"
// element, else from the system's zone ($TZ's rule, or the footer rule of
// its TZif file or /etc/localtime). getTime reads [+|-]hh[:]mm into
// milliseconds. IDs compare case-sensitively. The statics hold the list's
// process lock while they read or change it; a zone's own operations lock
// nothing (a setter racing a reader is the users' to guard; two first
// builds of the rule from several threads are safe). The null object
// answers 0 and empty handles.
#ifndef KIV_KIVTIMEZONE_H
#define KIV_KIVTIMEZONE_H

#include <KivObject.h>

class KivArray;
class KivDate;
class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivTimeZone_CLASS \
  (KivTimeZone, KivObject, KivRTimeZone, KivRObject, kivClassTimeZone, PLAIN)
#define KivTimeZone_BRIDGES(X, C)                                                                  \
  X(C, KivString, getDSTName, (), ())                                                              \
  X(C, long, getDSTSavings, (), ())                                                                \
  X(C, KivString, getID, (), ())                                                                   \
  X(C, long, getOffset, (), ())                                                                    \
  X(C, int, inDaylightTime, (KivDate const &date), (date))                                         \
  X(C, void, setDSTName, (KivString const &name), (name))                                          \
  X(C, void, setDSTSavings, (long savings), (savings))                                             \
  X(C, void, setEndRule, (long month, long week, long day, long time, int negate),                 \
    (month, week, day, time, negate))                                                              \
  X(C, void, setEndRule, (long month, long week, long day, long time), (month, week, day, time))   \
  X(C, void, setEndRule, (long month, long day, long time), (month, day, time))                    \
  X(C, void, setID, (KivString const &id), (id))                                                   \
  X(C, void, setOffset, (long offset), (offset))                                                   \
  X(C, void, setStartRule, (long month, long week, long day, long time, int negate),               \
    (month, week, day, time, negate))                                                              \
  X(C, void, setStartRule, (long month, long week, long day, long time), (month, week, day, time)) \
  X(C, void, setStartRule, (long month, long day, long time), (month, day, time))                  \
  X(C, void, setStartYear, (long year), (year))

class KIV_API KivTimeZone : public KivObject {
  KIV_HANDLE_CLASS(KivTimeZone)

 public:
  // The default zone: the list's first entry, built and appended when the
  // list is empty.
  static KivTimeZone getDefault();
  // Makes zone the default: the old default moves to the end unless another
  // entry has its ID, the first later entry with zone's ID leaves, and zone
  // takes entry 0. An empty handle changes nothing.
  static void setDefault(KivTimeZone const &zone);
  // The first listed zone whose ID equals id, or an empty handle.
  static KivTimeZone getTimeZone(KivString const &id);
  // A new array of the listed zones' IDs, in list order; the second form
  // only those whose offset is offset.
  static KivArray getAvailableIDs();
  static KivArray getAvailableIDs(long offset);
  // [+|-]hh[:]mm in milliseconds; 0 for an empty text.
  static long getTime(KivString const &text);
};

KIV_BRIDGE_DECLARE(KivTimeZone)

#endif
