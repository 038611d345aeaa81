// KivDateFields: a calendar view of a date, a native date record whose
// fields are read, set, cleared and added to by field number, and a time
// zone in which the fields are local time (a missing zone, or an object
// that is no zone, means universal time).
//
// Field numbers: 1 year, 2 month (0 = January), 5 day of month, 6 day of
// year (read only), 7 day of week (0 = Sunday), 9 after noon (read only),
// 10 hour of the half day (read only), 11 hour, 12 minute, 13 second,
// 14 millisecond, 15 and 16 the zone's offset and daylight-saving amount
// (read only, 0 without a zone). Other numbers read 0 and are ignored.
// set and clear cut the value to the field's width unchecked; fields out of
// range give the cleared date from getTime.
//
// add takes a signed amount whole: years and months move the month count
// (a day past the new month's end carries into the next month), days the
// day count, hours to milliseconds the time of day, whole days carried
// into the date; the weekday is recomputed, and a result outside the years
// 0 to 65535 changes nothing.
//
// getTime reads the fields as local time in the zone; setTime makes the
// date's instant local fields of the zone, so getTime after setTime (d) is
// d (a repeated hour reads as the zone's rule reads it). compareTo is the
// sign of the other's instant minus this one's, -1 for an argument that is
// no field set; equals (KivObject) is 0. toString is getTime's text.
//
// The null object answers 0 and empty handles. Nothing locks: a field set
// shared between threads is guarded by its users.
#ifndef KIV_KIVDATEFIELDS_H
#define KIV_KIVDATEFIELDS_H

#include <KivObject.h>

class KivDate;
class KivTimeZone;

// (handle, handle base, real class, real base, class ID, shape)
#define KivDateFields_CLASS \
  (KivDateFields, KivObject, KivRDateFields, KivRObject, kivClassDateFields, PLAIN)
#define KivDateFields_BRIDGES(X, C)                                                       \
  X(C, void, add, (long field, long amount), (field, amount))                             \
  X(C, int, after, (KivDateFields const &other), (other))                                 \
  X(C, int, before, (KivDateFields const &other), (other))                                \
  X(C, void, clear, (long field), (field))                                                \
  X(C, void, clear, (), ())                                                               \
  X(C, int, equals, (KivDateFields const &other), (other))                                \
  X(C, long, get, (long field), (field))                                                  \
  X(C, KivDate, getTime, (), ())                                                          \
  X(C, KivTimeZone, getTimeZone, (), ())                                                  \
  X(C, void, set, (long year, long month, long day, long hour, long minute, long second), \
    (year, month, day, hour, minute, second))                                             \
  X(C, void, set, (long year, long month, long day, long hour, long minute),              \
    (year, month, day, hour, minute))                                                     \
  X(C, void, set, (long year, long month, long day), (year, month, day))                  \
  X(C, void, set, (long field, long value), (field, value))                               \
  X(C, void, setTime, (KivDate const &date), (date))                                      \
  X(C, void, setTimeZone, (KivTimeZone const &zone), (zone))                              \
  X(C, int, equals, (KivObject const &other), (other))

class KIV_API KivDateFields : public KivObject {
  KIV_HANDLE_CLASS(KivDateFields)
};

KIV_BRIDGE_DECLARE(KivDateFields)

#endif
