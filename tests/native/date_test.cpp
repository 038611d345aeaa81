/*
 * Checks the conversion between seconds since 1970 and broken-down date records, and the calendar,
 * arithmetic, period and zone-rule functions. The helpers build a record, render it as text with
 * its weekday and run a conversion, so many checks compare two strings. Records hold the month
 * from 0 and the weekday from Sunday as 0, but expected texts are given with the month from 1. Two
 * sweeps use the C library as reference and another a plain count over each month. Zone rules live
 * in memory handles freed by a small owning struct; for conversions, handle 0 means no rule.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "native/_KivDate.h"

namespace {

// The weekday stays 0, and the casts cut to the field widths. The same helper builds amounts,
// whose fields are counts: rec(0, 0, 1) is one day, rec(0, 1, 0) one month.
_KivDateRec rec(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                int ms = 0) {
  _KivDateRec r = {};
  r.year = static_cast<uint16_t>(year);
  r.month = static_cast<uint8_t>(month);
  r.day = static_cast<uint8_t>(day);
  r.hour = static_cast<uint8_t>(hour);
  r.minute = static_cast<uint8_t>(minute);
  r.second = static_cast<uint8_t>(second);
  r.milliseconds = static_cast<uint16_t>(ms);
  return r;
}

std::string text(_KivDateRec const &r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u w%u", r.year, r.month + 1u,
                r.day, r.hour, r.minute, r.second, r.milliseconds, r.weekday);
  return buf;
}

// Expected text: month given 1-based.
std::string expect(int year, int month1, int day, int hour, int minute, int second, int weekday,
                   int ms = 0) {
  _KivDateRec r = rec(year, month1 - 1, day, hour, minute, second, ms);
  r.weekday = static_cast<uint8_t>(weekday);
  return text(r);
}

std::string fromSeconds(uint32_t s, KivMemHandle rule = 0) {
  _KivDateRec r;
  EXPECT_EQ(_KivDateFromSeconds(s, &r, rule), 0);
  return text(r);
}

// The record comes in by value because the conversion may write a clamped date back into it.
uint32_t toSeconds(_KivDateRec r, KivMemHandle rule = 0) {
  uint32_t s = 0;
  EXPECT_EQ(_KivDateToSeconds(&r, &s, rule), 0);
  return s;
}

struct Rule {
  KivMemHandle handle = 0;
  ~Rule() { _KivMMFreeLocked(&handle, __FILE__, __LINE__); }
};

}  // namespace

TEST(DateTables, MonthLengthsAndDaysBefore) {
  for (int leap = 0; leap < 2; ++leap) {
    int sum = 0;
    for (int m = 0; m < 12; ++m) {
      EXPECT_EQ(ydays[leap][m], sum) << leap << " " << m;
      sum += mdays[leap][m];
    }
    EXPECT_EQ(sum, 365 + leap);
  }
}

TEST(DateConvert, FromSecondsWithoutRule) {
  EXPECT_EQ(fromSeconds(0), expect(1970, 1, 1, 0, 0, 0, 4));
  EXPECT_EQ(fromSeconds(4294967295u), expect(2106, 2, 7, 6, 28, 15, 0));
  // Ends of leap years, where stepping back by 365 days goes wrong.
  EXPECT_EQ(fromSeconds(94608000u), expect(1972, 12, 31, 0, 0, 0, 0));
  EXPECT_EQ(fromSeconds(1735603200u), expect(2024, 12, 31, 0, 0, 0, 2));
}

// Every day of the range (at a changing time of day) against the C library's
// universal time, and back.
TEST(DateConvert, AgreesWithGmtimeOverTheWholeRange) {
  int failures = 0;
  // Each step is one day plus 3607 seconds, which moves the time of day along. The counter is 64
  // bits wide, since a 32-bit one would wrap before passing the upper limit and the loop would not
  // end.
  for (uint64_t s = 0; s <= 4294967295u && failures < 5; s += 86400 + 3607) {
    time_t t = static_cast<time_t>(s);
    tm g;
    gmtime_r(&t, &g);
    _KivDateRec r;
    ASSERT_EQ(_KivDateFromSeconds(static_cast<uint32_t>(s), &r, 0), 0);
    std::string want =
        expect(g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec, g.tm_wday);
    uint64_t back = s < 4294897200u ? s : 4294897200u;  // later records are clamped
    if (text(r) != want || toSeconds(r) != back) {
      ADD_FAILURE() << s << ": " << text(r) << " want " << want << ", back " << toSeconds(r);
      ++failures;
    }
  }
}

TEST(DateConvert, ToSecondsClampsBothEnds) {
  // The limit lies 70095 seconds before the largest 32-bit value, which is 2106-02-07 06:28:15.
  EXPECT_EQ(toSeconds(rec(2106, 1, 6, 11, 0, 0)), 4294897200u);
  _KivDateRec later = rec(2106, 1, 7, 6, 28, 15);
  uint32_t s = 0;
  ASSERT_EQ(_KivDateToSeconds(&later, &s, 0), 0);
  EXPECT_EQ(s, 4294897200u);
  EXPECT_EQ(text(later), expect(2106, 2, 6, 11, 0, 0, 6)) << "clamp is written back";
  later = rec(2106, 1, 6, 11, 0, 0, 1);
  EXPECT_EQ(toSeconds(later), 4294897200u);
  // Before 1970 gives 0, never a wrapped value near 2106.
  EXPECT_EQ(toSeconds(rec(1969, 11, 31, 23, 59, 59)), 0u);
  EXPECT_EQ(toSeconds(rec(1900, 0, 1)), 0u);
}

TEST(DateConvert, YearZeroAddsItsTimeToTheDaysOnEntry) {
  // Year 0 marks a time without a date: 1 * 3600 + 2 * 60 + 3 = 3723. The seconds argument is then
  // also an input, a number of days, so it must be set before the call; 2 days give 172800 + 3723.
  _KivDateRec time = rec(0, 0, 0, 1, 2, 3);
  uint32_t s = 0;
  ASSERT_EQ(_KivDateToSeconds(&time, &s, 0), 0);
  EXPECT_EQ(s, 3723u);
  s = 2;  // days
  ASSERT_EQ(_KivDateToSeconds(&time, &s, 0), 0);
  EXPECT_EQ(s, 2u * 86400 + 3723);
}

TEST(DateConvert, FixedOffsetsCoverEveryInstant) {
  Rule cet, west, zeroMark;
  ASSERT_EQ(_KivDateMakeZoneRule(0, 0, 0, 0, 0, 3600, 0, &cet.handle), 0);
  ASSERT_EQ(_KivDateMakeZoneRule(0, 0, 0, 0, 0, -18000, 0, &west.handle), 0);
  ASSERT_EQ(
      _KivDateMakeZoneRule(0, 0, 0, 0, KIV_ZONE_ZERO_MARK, KIV_ZONE_ZERO_MARK, 0, &zeroMark.handle),
      0);
  // The largest second plus 3600 no longer fits in 32 bits, so the local time has to be worked out
  // without wrapping.
  EXPECT_EQ(fromSeconds(4294967295u, cet.handle), expect(2106, 2, 7, 7, 28, 15, 0));
  EXPECT_EQ(fromSeconds(0, west.handle), expect(1969, 12, 31, 19, 0, 0, 3));
  EXPECT_EQ(toSeconds(rec(1970, 0, 1, 0, 0, 0), west.handle), 18000u);
  EXPECT_EQ(toSeconds(rec(1970, 0, 1, 0, 30, 0), cet.handle), 0u);
  // 0x8080 stands for 0.
  EXPECT_EQ(fromSeconds(1000000000u, zeroMark.handle), fromSeconds(1000000000u));
  EXPECT_EQ(toSeconds(rec(2001, 8, 9, 1, 46, 40), zeroMark.handle), 1000000000u);
}

TEST(DateZoneRule, UnlockableRuleLeavesOutputsUnset) {
  // Conversions read handle 0 as "no rule"; the rule reader reports it.
  int day = 77;
  int32_t kind = 77;
  EXPECT_EQ(_KivDateGetZoneRule(0, &day, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, &kind),
            KIV_MM_ERROR);
  EXPECT_EQ(day, 77);
  EXPECT_EQ(kind, 77);
}

TEST(DateCalendar, DayOfYearWeekdayIsoWeek) {
  _KivDateRec d = rec(2000, 0, 1);
  EXPECT_EQ(_KivDateDayOfYear(&d), 1);
  EXPECT_EQ(_KivDateWeekday(&d), 6);
  // 1 January 2000 is a Saturday and belongs to the last week of 1999; week 1 begins on Monday, 3
  // January.
  EXPECT_EQ(_KivDateIsoWeek(&d), 52);
  d = rec(2000, 0, 3);
  EXPECT_EQ(_KivDateIsoWeek(&d), 1);
  d = rec(2004, 1, 29);
  EXPECT_EQ(_KivDateDaysInMonth(&d), 29);
  d = rec(1900, 1, 1);
  EXPECT_EQ(_KivDateDaysInMonth(&d), 28);
  d = rec(2000, 1, 1);
  EXPECT_EQ(_KivDateDaysInMonth(&d), 29);
}

// Day of year, weekday, month length and ISO week of every day from 1970 to
// 2105 against the C library.
TEST(DateCalendar, AgreesWithStrftimeEveryDay) {
  int failures = 0;
  // 49673 days are 136 years of 365 days plus 33 leap days, as 2100 has none.
  for (int64_t day = 0; day < 49673 && failures < 5; ++day) {
    time_t t = static_cast<time_t>(day * 86400);
    tm g;
    gmtime_r(&t, &g);
    _KivDateRec d = rec(g.tm_year + 1900, g.tm_mon, g.tm_mday);
    char iso[8];
    std::strftime(iso, sizeof iso, "%V", &g);
    tm next = g;
    // Day 32 of a month with L days becomes day 32 - L of the next. For February 2004 that is 3
    // March, and 32 - 3 gives 29.
    next.tm_mday = 32;
    time_t wrapped = timegm(&next);  // day 32 of the month normalises into the next
    gmtime_r(&wrapped, &next);
    int length = 32 - next.tm_mday;
    if (_KivDateDayOfYear(&d) != g.tm_yday + 1 || _KivDateWeekday(&d) != g.tm_wday ||
        _KivDateIsoWeek(&d) != std::atoi(iso) || _KivDateDaysInMonth(&d) != length) {
      ADD_FAILURE() << text(d) << ": doy " << _KivDateDayOfYear(&d) << " wd " << _KivDateWeekday(&d)
                    << " iso " << _KivDateIsoWeek(&d) << " want " << g.tm_yday + 1 << " "
                    << g.tm_wday << " " << iso;
      ++failures;
    }
  }
}

TEST(DateCalendar, NthWeekday) {
  // The arguments are month from 1, year, weekday and n. March 2004 has Sundays on 7, 14, 21 and
  // 28, so a fifth falls back to the last one, and n = 0 counts as 1.
  EXPECT_EQ(_KivDateNthWeekday(3, 2004, 0, 5), 28);
  EXPECT_EQ(_KivDateNthWeekday(3, 2004, 0, 1), 7);
  EXPECT_EQ(_KivDateNthWeekday(3, 2004, 0, 0), 7);
  EXPECT_EQ(_KivDateNthWeekday(2, 2004, 0, 5), 29);  // leap February has five Sundays
  EXPECT_EQ(_KivDateNthWeekday(2, 2004, 0, 9), 29);
  // Against a plain count over every month, weekday and n.
  int failures = 0;
  for (int year = 1970; year <= 2106 && failures < 5; ++year) {
    for (int month = 1; month <= 12; ++month) {
      _KivDateRec m = rec(year, month - 1, 1);
      int length = _KivDateDaysInMonth(&m);
      for (int w = 0; w < 7; ++w) {
        for (int n = 1; n <= 6; ++n) {
          int want = 0, seen = 0;
          for (int day = 1; day <= length; ++day) {
            _KivDateRec d = rec(year, month - 1, day);
            // seen grows only on matching weekdays, and want follows the match until n of them are
            // found. If the month has fewer, want stays on the last, the fallback expected of the
            // function.
            if (_KivDateWeekday(&d) == w && ++seen <= n) want = day;
          }
          int got = _KivDateNthWeekday(month, year, w, n);
          if (got != want) {
            ADD_FAILURE() << year << "-" << month << " w" << w << " n" << n << ": " << got
                          << " want " << want;
            ++failures;
          }
        }
      }
    }
  }
}

TEST(DateArithmetic, AddCarries) {
  // Part 0 adds date and time, part 1 the date, part 2 the time. In part 2 the 90 minutes after
  // 23:30 stop at 23:59:59, while part 0 carries into 2005. One month after 31 January gives 31
  // February, which runs over the 29 days into 2 March. An amount of 255 days is the most rec()
  // can store, and 1 + 255 no longer fits in 8 bits.
  struct Case {
    _KivDateRec date, amount;
    int part;
    std::string want;
  } const cases[] = {
      {rec(2004, 1, 28), rec(0, 0, 1), 1, expect(2004, 2, 29, 0, 0, 0, 0)},
      {rec(2003, 1, 28), rec(0, 0, 1), 1, expect(2003, 3, 1, 0, 0, 0, 6)},
      {rec(2004, 11, 31, 23, 30), rec(0, 0, 0, 0, 90), 2, expect(2004, 12, 31, 23, 59, 59, 0)},
      {rec(2004, 11, 31, 23, 30), rec(0, 0, 0, 0, 90), 0, expect(2005, 1, 1, 1, 0, 0, 6)},
      {rec(2004, 0, 31, 10, 0, 59, 999), rec(0, 0, 0, 0, 0, 0, 1), 0,
       expect(2004, 1, 31, 10, 1, 0, 6)},
      {rec(2004, 11, 15), rec(0, 1, 0), 1, expect(2005, 1, 15, 0, 0, 0, 6)},
      {rec(2004, 0, 31), rec(0, 1, 0), 1, expect(2004, 3, 2, 0, 0, 0, 2)},
      {rec(2004, 0, 1), rec(0, 0, 255), 1, expect(2004, 9, 12, 0, 0, 0, 0)},
  };
  for (auto const &c : cases) {
    _KivDateRec out = {};
    _KivDateAdd(&c.date, &c.amount, &out, c.part);
    if (c.part == 2) out.weekday = 0;  // part 2 leaves the weekday alone
    EXPECT_EQ(text(out), c.want) << text(c.date) << " part " << c.part;
  }
}

TEST(DateArithmetic, DiffBorrows) {
  // The result is the later value minus the earlier, and the return value is 1 when the first
  // argument is the earlier one. An amount may stand on either side: with year 0 it counts as
  // earlier than a real date.
  struct Case {
    _KivDateRec a, b;
    int part;
    int earlier;
    std::string want;  // an amount (year 0) is compared without its weekday
  } const cases[] = {
      {rec(2004, 2, 1), rec(0, 0, 1), 1, 0, expect(2004, 2, 29, 0, 0, 0, 0)},
      {rec(2004, 0, 1), rec(0, 0, 1), 1, 0, expect(2003, 12, 31, 0, 0, 0, 3)},
      {rec(0, 0, 1), rec(2004, 2, 31), 1, 1, expect(2004, 3, 30, 0, 0, 0, 2)},
      // A day of 0 in a date borrows a month.
      {rec(2004, 2, 31), rec(0, 0, 31), 1, 0, expect(2004, 2, 29, 0, 0, 0, 0)},
      // Date minus date: one month and 24 days (February 2004 has 29).
      {rec(2004, 0, 20), rec(2004, 2, 15), 1, 1, expect(0, 2, 24, 0, 0, 0, 0)},
      // Part 0 borrows seconds through the day into the month.
      {rec(2004, 2, 1, 0, 0, 10), rec(0, 0, 0, 0, 0, 20), 0, 0, expect(2004, 2, 29, 23, 59, 50, 0)},
      {rec(2004, 2, 1, 0, 0, 0), rec(2004, 1, 28, 23, 0, 0), 0, 0, expect(0, 1, 1, 1, 0, 0, 0)},
  };
  for (auto const &c : cases) {
    _KivDateRec out = {};
    EXPECT_EQ(_KivDateDiff(&c.a, &c.b, &out, c.part), c.earlier) << text(c.a) << " " << text(c.b);
    if (out.year == 0) out.weekday = 0;
    EXPECT_EQ(text(out), c.want) << text(c.a) << " - " << text(c.b) << " part " << c.part;
  }
  // Part 2: time only; seconds and minutes borrow 60.
  _KivDateRec earlier = rec(0, 0, 0, 0, 30, 45), later = rec(0, 0, 0, 1, 0, 0);
  // The 7s must survive, as part 2 writes the time only. 0 - 45 seconds borrows a minute to give
  // 15, and 0 - 30 - 1 minutes borrows the hour to give 29.
  _KivDateRec out = rec(7, 7, 7);
  EXPECT_EQ(_KivDateDiff(&earlier, &later, &out, 2), 1);
  EXPECT_EQ(text(out), text(rec(7, 7, 7, 0, 29, 15))) << "part 2 leaves the date alone";
}

TEST(DateArithmetic, CompareAndCopyByPart) {
  _KivDateRec a = rec(2004, 5, 6, 7, 8, 9, 10);
  _KivDateRec b = a;
  b.weekday = 3;
  EXPECT_EQ(_KivDateCompare(&a, &b, 0), 0) << "weekday is never compared";
  b.milliseconds = 11;
  EXPECT_EQ(_KivDateCompare(&a, &b, 0), -1);
  EXPECT_EQ(_KivDateCompare(&a, &b, 1), 0);
  b = a;
  // As a signed 16-bit number 40000 would be -25536 and sort before 2004.
  b.year = 40000;  // unsigned year
  b.hour = 1;
  EXPECT_EQ(_KivDateCompare(&b, &a, 0), 1);
  EXPECT_EQ(_KivDateCompare(&b, &a, 2), -1);

  _KivDateRec to = rec(1, 1, 1, 1, 1, 1, 1);
  _KivDateCopy(&a, &to, 2);
  EXPECT_EQ(text(to), text(rec(1, 1, 1, 7, 8, 9, 1)));
  _KivDateCopy(&a, &to, 1);
  EXPECT_EQ(text(to), text(rec(2004, 5, 6, 7, 8, 9, 1)));
  _KivDateCopy(&a, &to, 0);
  EXPECT_EQ(std::memcmp(&a, &to, sizeof a), 0);
}

TEST(DateBoundaries, AroundOneBillionSeconds) {
  ASSERT_EQ(fromSeconds(1000000000u), expect(2001, 9, 9, 1, 46, 40, 0));
  // A period begins at second 1 of its first day and ends at midnight after its last, so
  // EndYesterday 999993600 is followed by BeginToday 999993601. The instant is a Sunday, which
  // makes BeginWeek equal to BeginToday. Each function takes a rule handle and replaces the
  // seconds in place.
  struct Case {
    char const *name;
    long (*op)(KivMemHandle, uint32_t *);
    uint32_t want;
  } const cases[] = {
      {"BeginToday", _KivDateBeginToday, 999993601u},
      {"EndToday", _KivDateEndToday, 1000080000u},
      {"BeginTomorrow", _KivDateBeginTomorrow, 1000080001u},
      {"EndTomorrow", _KivDateEndTomorrow, 1000166400u},
      {"BeginYesterday", _KivDateBeginYesterday, 999907201u},
      {"EndYesterday", _KivDateEndYesterday, 999993600u},
      {"BeginWeek", _KivDateBeginWeek, 999993601u},
      {"EndWeek", _KivDateEndWeek, 1000598400u},
      {"BeginMonth", _KivDateBeginMonth, 999302401u},
      {"EndMonth", _KivDateEndMonth, 1001894400u},
      {"BeginYear", _KivDateBeginYear, 978307201u},
      {"EndYear", _KivDateEndYear, 1009843200u},
  };
  for (auto const &c : cases) {
    uint32_t s = 1000000000u;
    EXPECT_EQ(c.op(0, &s), 0) << c.name;
    EXPECT_EQ(s, c.want) << c.name;
  }
}

TEST(DateBoundaries, WeekFromMidweekAndDaylightDays) {
  // Wednesday 2004-03-31 12:00 UTC: the week runs Sunday 28 to Saturday 3 April.
  uint32_t s = toSeconds(rec(2004, 2, 31, 12));
  uint32_t begin = s, end = s;
  ASSERT_EQ(_KivDateBeginWeek(0, &begin), 0);
  ASSERT_EQ(_KivDateEndWeek(0, &end), 0);
  EXPECT_EQ(begin, toSeconds(rec(2004, 2, 28, 0, 0, 1)));
  EXPECT_EQ(end, toSeconds(rec(2004, 3, 4, 0, 0, 0)));
  // On the day daylight time starts, the day is 23 hours long.
  Rule cet;
  // Last Sunday of March to last Sunday of October, with the months from 0, then an hour of shift
  // and an hour of offset.
  ASSERT_EQ(_KivDateMakeZoneRuleEx(0, 5, 2, 0, 5, 9, 3600, 3600, 0, &cet.handle), 0);
  uint32_t day = toSeconds(rec(2004, 2, 28, 12), cet.handle);
  uint32_t dayBegin = day, dayEnd = day;
  ASSERT_EQ(_KivDateBeginToday(cet.handle, &dayBegin), 0);
  ASSERT_EQ(_KivDateEndToday(cet.handle, &dayEnd), 0);
  EXPECT_EQ(dayEnd - dayBegin, 23u * 3600 - 1);
  EXPECT_EQ(dayEnd, 1080428400u + 86400 - 3600);  // 2004-03-28 22:00 UTC
}

TEST(DateZoneRule, KindOneAtTheStartOfDaylightTime) {
  Rule r;
  ASSERT_EQ(_KivDateMakeZoneRuleEx(0, 5, 2, 0, 5, 9, 3600, 3600, 0, &r.handle), 0);
  EXPECT_EQ(toSeconds(rec(2004, 2, 28, 1, 59, 0), r.handle), 1080435540u);
  // 01:59 is still at one hour's offset and gives 00:59 UTC. From 02:00 the offset is two hours
  // and gives 00:00 UTC, so one minute later on the local clock is 3540 seconds earlier in the
  // count.
  EXPECT_EQ(toSeconds(rec(2004, 2, 28, 2, 0, 0), r.handle), 1080432000u);
}

TEST(DateZoneRule, ReadBack) {
  Rule fixed, nth;
  ASSERT_EQ(_KivDateMakeZoneRule(5, 3, 20, 8, 1800, -7200, 9, &fixed.handle), 0);
  ASSERT_EQ(_KivDateMakeZoneRuleEx(0, 5, 2, 1, 2, 9, 3600, 3600, 1, &nth.handle), 0);
  size_t size = 0;
  ASSERT_EQ(_KivMMSize(fixed.handle, &size, __FILE__, __LINE__), 0);
  EXPECT_EQ(size, 24u);

  int sd = -1, sw = -1, sk = -1, sm = -1, ed = -1, ew = -1, ek = -1, em = -1;
  int32_t shift = 0, offset = 0, further = 0, kind = -1;
  ASSERT_EQ(_KivDateGetZoneRule(fixed.handle, &sd, &sw, &sk, &sm, &ed, &ew, &ek, &em, &shift,
                                &offset, &further, &kind),
            0);
  EXPECT_EQ(sd, 5);
  EXPECT_EQ(sm, 3);
  EXPECT_EQ(ed, 20);
  EXPECT_EQ(em, 8);
  EXPECT_EQ(sw, -1) << "weekday and week outputs are for kind 1 only";
  EXPECT_EQ(ek, -1);
  EXPECT_EQ(shift, 1800);
  EXPECT_EQ(offset, -7200);
  EXPECT_EQ(further, 9);
  EXPECT_EQ(kind, 0);

  ASSERT_EQ(_KivDateGetZoneRule(nth.handle, &sd, &sw, &sk, &sm, &ed, &ew, &ek, &em, nullptr,
                                nullptr, nullptr, &kind),
            0);
  _KivDateRec now;
  _KivDateGetLocal(&now);
  // A kind 1 rule holds weekday, week and month, and the reader works out the day for the current
  // year. Its month 2 is March, which _KivDateNthWeekday() calls 3.
  EXPECT_EQ(sd, _KivDateNthWeekday(3, now.year, 0, 5)) << "days of the current local year";
  EXPECT_EQ(ed, _KivDateNthWeekday(10, now.year, 1, 2));
  EXPECT_EQ(sw, 0);
  EXPECT_EQ(sk, 5);
  EXPECT_EQ(ew, 1);
  EXPECT_EQ(ek, 2);
  EXPECT_EQ(kind, 1);
}

TEST(DateLocal, NowAgreesWithTheSystemClock) {
  // Read the clock on both sides, so a second boundary in between is allowed.
  time_t before = time(nullptr);
  _KivDateRec now;
  _KivDateGetLocal(&now);
  uint32_t nowSeconds = 0;
  ASSERT_EQ(_KivDateNowSeconds(&nowSeconds, 0), 0);
  time_t after = time(nullptr);
  tm a, b;
  localtime_r(&before, &a);
  localtime_r(&after, &b);
  // timegm() reads the local clock fields as if they were UTC. That matches toSeconds(now), which
  // converts without a rule, and _KivDateNowSeconds() with handle 0; at UTC+1 both sides are 3600
  // seconds above the value of time().
  uint32_t low = static_cast<uint32_t>(timegm(&a)), high = static_cast<uint32_t>(timegm(&b));
  uint32_t got = toSeconds(now);
  EXPECT_GE(got, low);
  EXPECT_LE(got, high);
  EXPECT_GE(nowSeconds, low);
  EXPECT_LE(nowSeconds, high);
  EXPECT_LT(now.milliseconds, 1000);
  EXPECT_EQ(now.weekday, _KivDateWeekday(&now));
}
