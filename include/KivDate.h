// KivDate: the handle of a date-time element, one instant with millisecond
// resolution between 1970-01-01T00:00:00Z and 2106-02-07T06:28:15Z.
//
// A date is an element: it can be a child of any element and travel as XML.
// It keeps its instant in universal time, the fixed offset it was read with
// (if any), whether the text it was read from had no zone designator, and
// whether that text used the extended ISO 8601 form ("2032-09-14T10:05:00Z")
// or the basic one ("20320914T100500Z"). toString writes the instant in that
// form and offset ("2032-09-14T12:05:00+02:00"; milliseconds, when not 0,
// with three digits: ".005"); setTime (KivString) reads such a text:
//   - a text of fewer than 4 characters leaves the cleared date (all fields
//     0, written "0000-01-00T00:00:00Z"); a missing month or day is 1; a
//     text without a time is midnight UTC; 24:00:00 is the next day's
//     midnight and second 60 is 59;
//   - one to three fraction digits are milliseconds as written (".5" is
//     5 ms); of more digits only the first three count;
//   - any other field out of range (month, day for its month, hour, minute,
//     second, offset hours above 23 or minutes above 59) refuses the text:
//     the date stays cleared;
//   - instants before 1970 become 1970-01-01T00:00:00.000Z, instants after
//     2106-02-07T06:28:15Z become that instant.
// getSeconds answers the unsigned count of seconds since 1970 (0 to
// 4,294,967,295) and getTime that count times 1000 plus the milliseconds.
// setSeconds, setTime and the setters of the real class start from a cleared
// date; setNow keeps the offset and the form.
//
// compareTo answers the sign of the argument minus this date (-1, 0, 1), and
// -1 for an empty handle or an argument that is no date; after, before and
// equals (KivDate) follow from it. equals with any other object is 0.
//
// The twelve boundaries (getBeginYesterday ... getEndYear) answer a new
// date in universal time: a period begins at 00:00:01 of its first day and
// ends at 24:00:00 of its last (00:00:00 of the next day), both counted in
// this date's offset (UTC without one); getBeginTomorrow is 24:00:01 of
// today. The zone argument is not consulted. When this date's offset cannot
// be read, the boundary reports "DateToolkitError" on the calling thread's
// error stack and answers the date of this date's own seconds.
//
// The null object answers 0 and empty handles. Only after, before and
// compareTo take the date's lock once it is shared between threads; users
// that change a date from several threads guard it themselves.
#ifndef KIV_KIVDATE_H
#define KIV_KIVDATE_H

#include <KivDOMElement.h>

#include <cstdint>

class KivString;
class KivTimeZone;
struct _KivDateRec;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDate_CLASS (KivDate, KivDOMElement, KivRDate, KivRDOMElement, kivClassDate, PLAIN)
#define KivDate_BRIDGES(X, C)                                           \
  KIV_SAFE_LINE(X, C, int, after, (KivDate const &other), (other))      \
  KIV_SAFE_LINE(X, C, int, before, (KivDate const &other), (other))     \
  KIV_SAFE_LINE(X, C, long, compareTo, (KivDate const &other), (other)) \
  X(C, int, equals, (KivDate const &other), (other))                    \
  X(C, long, getYear, (), ())                                           \
  X(C, long, getDayOfWeek, (), ())                                      \
  X(C, long, getMonth, (), ())                                          \
  X(C, long, getDayOfMonth, (), ())                                     \
  X(C, long, getHour, (), ())                                           \
  X(C, long, getMinute, (), ())                                         \
  X(C, long, getSeconds, (), ())                                        \
  X(C, long long, getTime, (), ())                                      \
  X(C, void, setNow, (), ())                                            \
  X(C, void, setSeconds, (long seconds), (seconds))                     \
  X(C, void, setTime, (KivString const &text), (text))                  \
  X(C, void, setTime, (long long milliseconds), (milliseconds))         \
  X(C, KivDate, getBeginYesterday, (KivTimeZone const &zone), (zone))   \
  X(C, KivDate, getEndYesterday, (KivTimeZone const &zone), (zone))     \
  X(C, KivDate, getBeginToday, (KivTimeZone const &zone), (zone))       \
  X(C, KivDate, getEndToday, (KivTimeZone const &zone), (zone))         \
  X(C, KivDate, getBeginTomorrow, (KivTimeZone const &zone), (zone))    \
  X(C, KivDate, getEndTomorrow, (KivTimeZone const &zone), (zone))      \
  X(C, KivDate, getBeginWeek, (KivTimeZone const &zone), (zone))        \
  X(C, KivDate, getEndWeek, (KivTimeZone const &zone), (zone))          \
  X(C, KivDate, getBeginMonth, (KivTimeZone const &zone), (zone))       \
  X(C, KivDate, getEndMonth, (KivTimeZone const &zone), (zone))         \
  X(C, KivDate, getBeginYear, (KivTimeZone const &zone), (zone))        \
  X(C, KivDate, getEndYear, (KivTimeZone const &zone), (zone))          \
  KIV_REAL_ONLY_LINE(X, virtual _KivDateRec *getDatim();)               \
  KIV_REAL_ONLY_LINE(X, virtual uintptr_t getTimezone();)

class KIV_API KivDate : public KivDOMElement {
  KIV_HANDLE_CLASS(KivDate)
  using KivObject::equals;
};

KIV_BRIDGE_DECLARE(KivDate)

#endif
