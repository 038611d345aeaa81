// Native dates: a packed calendar record, conversions to and from unsigned
// 32-bit seconds since 1970-01-01 through an optional daylight-saving zone
// rule, calendar arithmetic and the boundaries of days, weeks, months and years.
//
// All arithmetic is Gregorian; weekday 0 is Sunday, month 0 is January.
// Seconds are uint32_t everywhere (1970 to early 2106).
//
// Zone rule handles are memory handles (memory/_KivMM.h) holding one
// _KivZoneRule; 0 means "no rule" (universal time). Functions that read a rule
// answer 0 or the memory-handle code of locking it, leaving outputs unset on
// failure. Nothing else fails, and no function keeps state of its own.
#ifndef KIV_NATIVE_KIVDATE_H
#define KIV_NATIVE_KIVDATE_H

#include <KivAPI.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "memory/_KivMM.h"
#include "native/_KivIO.h"

// The part argument of the record operations.
#define KIV_DATE_PART_ALL 0
#define KIV_DATE_PART_DATE 1
#define KIV_DATE_PART_TIME 2

// A date and time, or (year 0) an amount or a time of day.
struct _KivDateRec {
  uint16_t year;    // 0 in a record holding only an amount or a time
  uint8_t month;    // 0 = January ... 11 = December
  uint8_t day;      // day of the month, from 1
  uint8_t weekday;  // 0 = Sunday ... 6 = Saturday
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint16_t milliseconds;
};
static_assert(sizeof(_KivDateRec) == 10, "_KivDateRec is 10 bytes");
static_assert(offsetof(_KivDateRec, milliseconds) == 8, "milliseconds sit at offset 8");

// Kinds of _KivZoneRule.
#define KIV_ZONE_RULE_FIXED_DAYS 0
#define KIV_ZONE_RULE_NTH_WEEKDAY 1

// A daylight-saving rule. Kind 0 names fixed days of the month; kind 1 the
// n-th weekday of a month (week 5 or more = the last). The value 0x8080 in
// shift or offset stands for 0.
struct _KivZoneRule {
  uint8_t startDay;      // kind 0
  uint8_t startWeekday;  // kind 1
  uint8_t startWeek;     // kind 1
  uint8_t startMonth;    // 0-based
  uint8_t endDay;        // kind 0
  uint8_t endWeekday;    // kind 1
  uint8_t endWeek;       // kind 1
  uint8_t endMonth;      // 0-based
  int32_t shift;         // daylight shift in seconds
  int32_t offset;        // local = universal + offset, seconds
  int32_t further;       // a value kept for the time-zone class
  int32_t kind;
};
static_assert(sizeof(_KivZoneRule) == 24, "_KivZoneRule is 24 bytes");

#define KIV_ZONE_ZERO_MARK 0x8080

// Month lengths and days before each month; row 0 common years, row 1 leap years.
extern "C" {
KIV_API extern unsigned char const mdays[2][12];
KIV_API extern unsigned short const ydays[2][12];
}

// --- Record operations --------------------------------------------------------

KIV_INTERNAL int kivDateIsLeap(unsigned year);

// The current local time (clock_gettime and localtime_r), milliseconds included.
KIV_INTERNAL void _KivDateGetLocal(_KivDateRec *out);
// Part argument 0: all 10 bytes; 1: year, month, day, weekday; 2: hour,
// minute, second (not the milliseconds).
KIV_INTERNAL void _KivDateCopy(_KivDateRec const *source, _KivDateRec *destination, int part);
// result = date + amount with calendar carries; with part 2 an hour past 23
// stops at 23:59:59.
KIV_INTERNAL void _KivDateAdd(_KivDateRec const *date, _KivDateRec const *amount,
                              _KivDateRec *result, int part);
// result = the later minus the earlier, with borrows; 1 when a is the earlier.
KIV_INTERNAL int _KivDateDiff(_KivDateRec const *a, _KivDateRec const *b, _KivDateRec *result,
                              int part);
// -1, 0 or 1; the weekday is never compared.
KIV_INTERNAL int _KivDateCompare(_KivDateRec const *a, _KivDateRec const *b, int part);
KIV_INTERNAL int _KivDateDayOfYear(_KivDateRec const *date);  // 1 = 1 January
KIV_INTERNAL int _KivDateWeekday(_KivDateRec const *date);
KIV_INTERNAL int _KivDateDaysInMonth(_KivDateRec const *date);
KIV_INTERNAL int _KivDateIsoWeek(_KivDateRec const *date);  // 1 to 53
// Day of the month of the n-th given weekday of month (1 to 12) of year; an n
// past the month gives the last such weekday.
KIV_INTERNAL int _KivDateNthWeekday(int month, int year, int weekday, int n);

// --- Conversions --------------------------------------------------------------

KIV_INTERNAL long _KivDateFromSeconds(uint32_t seconds, _KivDateRec *out, KivMemHandle rule);
// A record later than 2106-02-06 11:00:00.000 is clamped to it (written back);
// a year-0 record adds its time to the day count found in *seconds on entry.
// The result is kept within 0 ... 4,294,967,295.
KIV_INTERNAL long _KivDateToSeconds(_KivDateRec *date, uint32_t *seconds, KivMemHandle rule);
// The current local time converted by _KivDateToSeconds.
KIV_INTERNAL long _KivDateNowSeconds(uint32_t *seconds, KivMemHandle rule);
// Seconds since 1970-01-01 universal time as local calendar time through the
// C library's zone, milliseconds 0 and a leap second read as 59: 0, or
// KIV_DATE_ZONE_ERROR (output unset) when the C library cannot convert it.
KIV_INTERNAL long kivDateToLocal(long long epochSeconds, _KivDateRec *out);

// --- Zone rules ---------------------------------------------------------------

// New 24-byte handles, zeroed, filled and left unlocked.
KIV_INTERNAL long _KivDateMakeZoneRule(int startDay, int startMonth, int endDay, int endMonth,
                                       int32_t shift, int32_t offset, int32_t further,
                                       KivMemHandle *out);
KIV_INTERNAL long _KivDateMakeZoneRuleEx(int startWeekday, int startWeek, int startMonth,
                                         int endWeekday, int endWeek, int endMonth, int32_t shift,
                                         int32_t offset, int32_t further, KivMemHandle *out);
// Any output may be null. Kind 1 gives the start and end days of the current
// local year; weekday and week outputs are written for kind 1 only.
KIV_INTERNAL long _KivDateGetZoneRule(KivMemHandle rule, int *startDay, int *startWeekday,
                                      int *startWeek, int *startMonth, int *endDay, int *endWeekday,
                                      int *endWeek, int *endMonth, int32_t *shift, int32_t *offset,
                                      int32_t *further, int32_t *kind);

// --- Period boundaries (in/out seconds through the rule) ----------------------
// A period begins at 00:00:01 and ends at 24:00:00 of its last day.

KIV_INTERNAL long _KivDateBeginYesterday(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateEndYesterday(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateBeginToday(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateEndToday(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateBeginTomorrow(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateEndTomorrow(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateBeginWeek(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateEndWeek(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateBeginMonth(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateEndMonth(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateBeginYear(KivMemHandle rule, uint32_t *seconds);
KIV_INTERNAL long _KivDateEndYear(KivMemHandle rule, uint32_t *seconds);

// --- The system's time zone ---------------------------------------------------

// One change of a daylight-saving rule, in the platform's units.
struct _KivDateZoneChange {
  int month;     // 1 to 12; 0 when the zone has no daylight saving
  int week;      // 1 to 5 (5 = last) of the weekday; 0 = a fixed day of the month
  int weekday;   // 0 = Sunday ... 6 (week rules)
  int day;       // day of the month (fixed-day rules)
  int32_t time;  // time of day of the change in the local time in force before it,
                 // seconds (may be below 0 or past 86,400)
};

#define KIV_DATE_ZONE_NAME_MAX 32  // with the terminator

// The current time-zone information: the POSIX TZ rule of $TZ, or the footer
// rule of a TZif file ($TZ naming one, else /etc/localtime). Every year
// converts by this one rule.
struct _KivDateZoneInfo {
  char standardName[KIV_DATE_ZONE_NAME_MAX];
  char daylightName[KIV_DATE_ZONE_NAME_MAX];  // empty without daylight saving
  int32_t offset;   // standard offset from universal time, seconds, east positive
  int32_t savings;  // daylight time minus standard time, seconds; 0 without daylight saving
  _KivDateZoneChange start;  // to daylight time
  _KivDateZoneChange end;    // back to standard time
};

// Zone codes are file codes (pinned in native/_KivIO.h).
#define KIV_DATE_ZONE_ERROR KIV_IO_ERROR        // unreadable or not understood
#define KIV_DATE_ZONE_MISSING KIV_IO_NOT_FOUND  // no such file

// 0, or KIV_DATE_ZONE_ERROR for a null output or a zone source that is present but cannot
// be read or understood (the output then holds "UTC"). An empty $TZ, a missing
// file and a file without a footer rule give "UTC", offset 0, and 0.
KIV_INTERNAL long kivDateSystemZone(_KivDateZoneInfo *out);
// A POSIX TZ rule text ("CET-1CEST,M3.5.0,M10.5.0/3"): 0 or
// KIV_DATE_ZONE_ERROR (output unset).
KIV_INTERNAL long kivDateParseZoneText(char const *text, _KivDateZoneInfo *out);
// The footer rule of a TZif file: 0 (UTC when the file has no footer rule),
// KIV_DATE_ZONE_MISSING for a file that does not exist, KIV_DATE_ZONE_ERROR
// for one that cannot be read or understood.
KIV_INTERNAL long kivDateReadZoneFile(char const *path, _KivDateZoneInfo *out);
// The whole of a regular file of at most 4 MiB into data: 0,
// KIV_DATE_ZONE_MISSING when there is no such file, else KIV_DATE_ZONE_ERROR.
KIV_INTERNAL long kivDateReadFile(char const *path, std::string *data);

#endif
