// Calendar arithmetic, conversions between records and seconds, zone rules and
// period boundaries. Platform-free: the current time comes from _KivDatePosix.cpp.
#include "native/_KivDate.h"

#include <cstring>

// Converts between second counts and calendar records, adds and subtracts records, and finds the
// start or end of a day, week, month or year. Months count from 0 and days from 1 in the records,
// weekdays from 0 for Sunday. Seconds become a record through toRecord, with a zone rule read from
// its handle and prepared for the year in question; _KivDateToSeconds goes the other way. The
// period functions at the end all run through boundary, which converts to local time, moves the
// date, sets the clock time and converts back.
unsigned char const mdays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// Days before each month, the running sums of mdays: in a leap year March starts after 31 + 29 =
// 60 days. The two tables must agree.
unsigned short const ydays[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

namespace {

// Table reads never go past the tables: a month above 11 reads as 0 days.
int monthLength(unsigned year, unsigned month) {
  // kivDateIsLeap answers exactly 0 or 1, which makes it usable as the row index.
  return month < 12 ? mdays[kivDateIsLeap(year)][month] : 0;
}

int daysBefore(unsigned year, unsigned month) {
  return month < 12 ? ydays[kivDateIsLeap(year)][month] : 0;
}

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // C++ division cuts towards zero, so a non-zero remainder with differing signs needs one step
  // down: -1 / 365 gives 0, floorDiv gives -1.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int positiveMod(int64_t a, int64_t b) {
  int64_t r = a % b;
  // For a positive b the result lies in 0 ... b - 1: -1 modulo 7 is 6.
  return static_cast<int>(r < 0 ? r + b : r);
}

// Leap years in 1 ... year - 1 (valid for year >= 1).
int64_t leapsBefore(int64_t year) {
  int64_t y = year - 1;
  return floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400);
}

// Days from 1970-01-01 to 1 January of year.
int64_t daysToYear(int64_t year) {
  // For 1973 this is 3 * 365 + 478 - 477 = 1096, the extra day being that of 1972. Years before
  // 1970 give negative counts.
  return (year - 1970) * 365 + leapsBefore(year) - leapsBefore(1970);
}

int weekdayOf(unsigned year, unsigned month, unsigned day) {
  int64_t y = static_cast<int64_t>(year) - 1600;
  int64_t l = y / 400 + y / 4 - y / 100;
  // l already counts the leap day of the year itself, which falls after 1 January, so it is taken
  // off again. For 1970: 370 + 89 - 0 + 7 = 466, and 466 modulo 7 is 4, a Thursday.
  int jan1 = positiveMod(y + l - kivDateIsLeap(year) + 7, 7);
  return positiveMod(static_cast<int64_t>(jan1) + daysBefore(year, month) + day - 1, 7);
}

// Fields of a record as plain integers, so that borrows and carries cannot
// wrap mid-way; written back into the 8- and 16-bit fields at the end.
struct Fields {
  int64_t year, month, day, hour, minute, second;
};

Fields fieldsOf(_KivDateRec const &r) {
  return {r.year, r.month, r.day, r.hour, r.minute, r.second};
}

// Borrowing, years -> months -> days -> hours -> minutes -> seconds. Each
// takes one unit from the field above, which first borrows when it is 0.
void takeYear(Fields &f) { f.year -= 1; }
void takeMonth(Fields &f) {
  if (f.month == 0) {  // a month from a year is 12 months
    // Month 0 is January: it turns into 12 of the year before, and the step below makes it 11,
    // December.
    takeYear(f);
    f.month += 12;
  }
  f.month -= 1;
}
void borrowIntoDay(Fields &f) {  // back to the previous month, adding its length
  // The month must step back first, since the length added is that of the month entered: day 0 of
  // March 2025 becomes day 28 of February.
  takeMonth(f);
  f.day += monthLength(static_cast<uint16_t>(f.year), static_cast<unsigned>(f.month));
}
void takeDay(Fields &f) {
  if (f.day == 0) borrowIntoDay(f);
  f.day -= 1;
}
void takeHour(Fields &f) {
  if (f.hour == 0) {
    // The day is taken before the 24 hours are added, so 00 hours becomes 23 of the previous day;
    // takeMinute cascades in the same way.
    takeDay(f);
    f.hour += 24;
  }
  f.hour -= 1;
}
void takeMinute(Fields &f) {
  if (f.minute == 0) {
    takeHour(f);
    f.minute += 60;
  }
  f.minute -= 1;
}

// Minutes of 60 or more carry into the hours, hours of 24 or more into the days.
void normaliseTime(Fields &f) {
  // Minutes go first because their carry can complete a day: 23:60 becomes 24:00 and then 00:00 of
  // the next day. The day may now exceed its month; seconds are left as they are.
  f.hour += f.minute / 60;
  f.minute %= 60;
  f.day += f.hour / 24;
  f.hour %= 24;
}

// A rule made ready for one year: the days of its start and end, the southern
// swap applied, 0x8080 read as 0.
struct Prepared {
  int startMonth, startDay, endMonth, endDay;
  // Both in seconds. Local time is the instant plus offset, plus shift while inside the period.
  int64_t shift, offset;
};

long readRule(KivMemHandle handle, _KivZoneRule *rule) {
  void *p = nullptr;
  long code = _KivMMLock(handle, &p, __FILE__, __LINE__);
  if (code != 0) return code;
  // The rule is copied out so that the handle is locked just for the copy and callers work on
  // their own structure. A lock that succeeds without giving a pointer is still undone below, then
  // answered as an error.
  if (p) std::memcpy(rule, p, sizeof *rule);
  _KivMMUnlock(handle, __FILE__, __LINE__);
  return p ? 0 : KIV_MM_ERROR;
}

void ruleDays(_KivZoneRule const &r, int year, int *startDay, int *endDay) {
  // Rule months count from 0 but _KivDateNthWeekday expects 1 to 12, hence the + 1. Weekday rules
  // give different days each year, so the result holds for the given year alone.
  if (r.kind == KIV_ZONE_RULE_NTH_WEEKDAY) {
    *startDay = _KivDateNthWeekday(r.startMonth + 1, year, r.startWeekday, r.startWeek);
    *endDay = _KivDateNthWeekday(r.endMonth + 1, year, r.endWeekday, r.endWeek);
  } else {
    *startDay = r.startDay;
    *endDay = r.endDay;
  }
}

Prepared prepare(_KivZoneRule const &r, int year) {
  Prepared p;
  p.startMonth = r.startMonth;
  p.endMonth = r.endMonth;
  ruleDays(r, year, &p.startDay, &p.endDay);
  p.shift = r.shift == KIV_ZONE_ZERO_MARK ? 0 : r.shift;
  p.offset = r.offset == KIV_ZONE_ZERO_MARK ? 0 : r.offset;
  // A rule from October (9) to March (2) with offset 36000 and shift 3600 becomes a period from
  // March to October with offset 39600 and shift -3600. inPeriod can then assume that the start
  // comes before the end within one year.
  if (p.endMonth < p.startMonth) {  // southern rule: the period is standard time
    int m = p.startMonth, d = p.startDay;
    p.startMonth = p.endMonth;
    p.startDay = p.endDay;
    p.endMonth = m;
    p.endDay = d;
    // Must come before the sign change below, as it needs the original shift.
    p.offset += p.shift;
    p.shift = -p.shift;
  }
  return p;
}

// On the start day from 02:00 on, on the end day before 02:00, and strictly
// between the two days.
bool inPeriod(Prepared const &p, _KivDateRec const &r) {
  int m = r.month, d = r.day;
  // The two boundary days are settled here by the hour, so the comparisons below deal with whole
  // days.
  if (m == p.startMonth && d == p.startDay) return r.hour >= 2;
  if (m == p.endMonth && d == p.endDay) return r.hour < 2;
  bool afterStart = m > p.startMonth || (m == p.startMonth && d > p.startDay);
  bool beforeEnd = m < p.endMonth || (m == p.endMonth && d < p.endDay);
  return afterStart && beforeEnd;
}

// Local seconds (signed, any u32 instant with any offset) to a record.
void toRecord(int64_t local, _KivDateRec *out) {
  // Rounding down keeps rest within 0 ... 86399 for instants before 1970: -3600 gives day -1 and
  // rest 82800, which is 23:00 on 31 December 1969.
  int64_t days = floorDiv(local, 86400);
  int64_t rest = local - days * 86400;
  // A first guess that ignores leap days and can land too late. Day 1095 guesses 1973, which
  // starts at day 1096, so the year steps back to 1972 and the date is its last day.
  int64_t year = 1970 + floorDiv(days, 365);
  while (daysToYear(year) > days) --year;  // each year stepped back by its own length
  while (daysToYear(year + 1) <= days) ++year;
  int dayOfYear = static_cast<int>(days - daysToYear(year));
  int month = 0;
  // The bound of 11 keeps the month inside the table. dayOfYear counts from 0 here, hence the + 1
  // when the day is stored.
  while (month < 11 && dayOfYear >= monthLength(static_cast<unsigned>(year), month)) {
    dayOfYear -= monthLength(static_cast<unsigned>(year), month);
    ++month;
  }
  out->year = static_cast<uint16_t>(year);
  out->month = static_cast<uint8_t>(month);
  out->day = static_cast<uint8_t>(dayOfYear + 1);
  out->hour = static_cast<uint8_t>(rest / 3600);
  out->minute = static_cast<uint8_t>(rest / 60 % 60);
  out->second = static_cast<uint8_t>(rest % 60);
  // The weekday is not set here; _KivDateFromSeconds fills it in once the final date is known.
  out->milliseconds = 0;
}

// The upper limit for _KivDateToSeconds, which replaces later records by this one.
_KivDateRec const kLatest = {2106, 1, 6, 6, 11, 0, 0, 0};

}  // namespace

// 2000 is a leap year and 1900 is not. The answer must stay 0 or 1, as it selects a table row.
int kivDateIsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void _KivDateCopy(_KivDateRec const *source, _KivDateRec *destination, int part) {
  if (part == KIV_DATE_PART_ALL) {
    // memmove, so source and destination may be the same record.
    std::memmove(destination, source, sizeof *destination);
    return;
  }
  if (part == KIV_DATE_PART_DATE) {
    destination->year = source->year;
    destination->month = source->month;
    destination->day = source->day;
    destination->weekday = source->weekday;
  } else if (part == KIV_DATE_PART_TIME) {
    // Milliseconds are left alone here; they are copied with the whole record.
    destination->hour = source->hour;
    destination->minute = source->minute;
    destination->second = source->second;
  }
}

int _KivDateCompare(_KivDateRec const *a, _KivDateRec const *b, int part) {
  unsigned const av[7] = {a->year,   a->month,  a->day,         a->hour,
                          a->minute, a->second, a->milliseconds};
  unsigned const bv[7] = {b->year,   b->month,  b->day,         b->hour,
                          b->minute, b->second, b->milliseconds};
  // Indexes 0 to 2 are the date and 3 to 6 the time, ordered from the largest unit down so that
  // the first difference decides. The weekday takes no part.
  int from = part == KIV_DATE_PART_TIME ? 3 : 0;
  int to = part == KIV_DATE_PART_DATE ? 3 : 7;
  for (int i = from; i < to; ++i) {
    if (av[i] != bv[i]) return av[i] < bv[i] ? -1 : 1;
  }
  return 0;
}

int _KivDateDayOfYear(_KivDateRec const *date) {
  // Counts from 1: 1 March of a leap year is 60 + 1 = 61.
  return daysBefore(date->year, date->month) + date->day;
}

int _KivDateWeekday(_KivDateRec const *date) {
  return weekdayOf(date->year, date->month, date->day);
}

int _KivDateDaysInMonth(_KivDateRec const *date) { return monthLength(date->year, date->month); }

int _KivDateIsoWeek(_KivDateRec const *date) {
  // Indexed by the weekday of 1 January, Sunday first. The values make week 1 the one holding the
  // first Thursday: for a Friday start, 1 January gives (1 + 3) / 7 = 0 and Monday the 4th gives
  // 1.
  static int const kShift[7] = {5, 6, 7, 8, 9, 3, 4};
  unsigned year = date->year;
  int week = (_KivDateDayOfYear(date) + kShift[weekdayOf(year, 0, 1)]) / 7;
  // Week 0 means the day belongs to the last week of the previous year. One recursion is enough,
  // since 31 December is day 365 or 366 and yields at least week 52.
  if (week == 0) {
    _KivDateRec last = *date;
    last.year = static_cast<uint16_t>(year - 1);
    last.month = 11;
    last.day = 31;
    return _KivDateIsoWeek(&last);
  }
  // The last days of December can belong to week 1 of the next year, which is so when its 1
  // January is in week 1 itself. 31 December 2024 gives (366 + 6) / 7 = 53, but 2025 starts on a
  // Wednesday, so the answer is 1.
  if (week == 53 && (kShift[weekdayOf(year + 1, 0, 1)] + 1) / 7 != 0) return 1;
  return week;
}

int _KivDateNthWeekday(int month, int year, int weekday, int n) {
  // The year is taken to start in March, which puts the leap day at its end; January and February
  // therefore count with the year before.
  int m = (month + 9) % 12 + 1;  // March = 1 ... February = 12
  int yy = month < 3 ? year - 1 : year;
  int c = yy / 100, r = yy % 100;
  // Weekday of the first of the month. For March 2025: 1 + 2 + 25 + 6 + 5 - 40 = -1, which gives
  // 6, a Saturday. The first Sunday is then first = 1, the 2nd.
  int d1 = positiveMod(1 + (26 * m - 2) / 10 + r + r / 4 + yy / 400 - 2 * c, 7);
  int first = positiveMod(weekday - d1, 7);
  // Zero and negative n also give the first occurrence.
  if (n < 2) return first + 1;
  int length = month >= 1 && month <= 12 ? mdays[kivDateIsLeap(year)][month - 1] : 31;
  // 64 bits wide, so a very large n does not overflow. An n beyond the month means the last
  // occurrence: the fifth Sunday of February 2025 gives k = 29, goes back one week to 22 and
  // answers the 23rd.
  int64_t k = first + 7 * (static_cast<int64_t>(n) - 1);
  if (k >= length) k -= ((k - length) / 7 + 1) * 7;  // back by whole weeks into the month
  return static_cast<int>(k) + 1;
}

void _KivDateAdd(_KivDateRec const *date, _KivDateRec const *amount, _KivDateRec *result,
                 int part) {
  // Works on a copy that is stored at the end, so result may be the same record as date or amount.
  _KivDateRec r = *date;
  int dayCarry = 0;
  if (part == KIV_DATE_PART_ALL || part == KIV_DATE_PART_TIME) {
    int ms = r.milliseconds + amount->milliseconds;
    int carry = ms / 1000;
    r.milliseconds = static_cast<uint16_t>(ms % 1000);
    int sec = r.second + amount->second + carry;
    carry = sec / 60;
    r.second = static_cast<uint8_t>(sec % 60);
    int min = r.minute + amount->minute + carry;
    carry = min / 60;
    r.minute = static_cast<uint8_t>(min % 60);
    int hour = r.hour + amount->hour + carry;
    // With the time part alone there is no day to carry into, so the sum stops at 23:59:59 and
    // does not wrap: 20:00 plus 5 hours gives 23:59:59.
    if (part == KIV_DATE_PART_TIME) {
      if (hour >= 24) {
        hour = 23;
        r.minute = 59;
        r.second = 59;
      }
      r.hour = static_cast<uint8_t>(hour);
      *result = r;
      return;
    }
    dayCarry = hour / 24;
    r.hour = static_cast<uint8_t>(hour % 24);
  }
  int64_t day = static_cast<int64_t>(r.day) + amount->day + dayCarry;
  int64_t month = static_cast<int64_t>(r.month) + amount->month;
  int64_t year = static_cast<int64_t>(r.year) + amount->year;
  // Months are added before the days are fitted, so 31 January plus one month is day 31 of
  // February, which in a common year becomes 3 March. The month is brought into 0 ... 11 before
  // its length is read; otherwise the length would be 0 and day would not shrink.
  for (;;) {
    if (month > 11) {
      year += 1;
      month -= 12;
      continue;
    }
    int length = monthLength(static_cast<uint16_t>(year), static_cast<unsigned>(month));
    if (day <= length) break;
    day -= length;
    month += 1;
  }
  r.year = static_cast<uint16_t>(year);
  r.month = static_cast<uint8_t>(month);
  r.day = static_cast<uint8_t>(day);
  r.weekday = static_cast<uint8_t>(weekdayOf(r.year, r.month, r.day));
  *result = r;
}

int _KivDateDiff(_KivDateRec const *a, _KivDateRec const *b, _KivDateRec *result, int part) {
  // The larger record becomes the minuend, so the difference is not negative; the return value of
  // 1 tells that a was the earlier one.
  int aEarlier = _KivDateCompare(a, b, part) < 0;
  _KivDateRec minuendRec = aEarlier ? *b : *a;
  Fields sub = fieldsOf(aEarlier ? *a : *b);
  Fields min = fieldsOf(minuendRec);
  // Records may carry hour 24, so both sides are normalised before the fields are subtracted, but
  // after the comparison above, which sees them as given.
  normaliseTime(min);
  normaliseTime(sub);

  // Starting from the caller's record keeps the fields outside the chosen part as they were.
  _KivDateRec out = *result;
  // Milliseconds are not subtracted: with the whole record they come from the minuend, otherwise
  // they stay as in the caller's result.
  _KivDateCopy(&minuendRec, &out, part);
  // The result starts from the minuend's fields of the part (time carried).
  Fields r = fieldsOf(out);
  if (part == KIV_DATE_PART_ALL || part == KIV_DATE_PART_DATE) {
    r.year = min.year;
    r.month = min.month;
    r.day = min.day;
  }
  if (part == KIV_DATE_PART_ALL || part == KIV_DATE_PART_TIME) {
    r.hour = min.hour;
    r.minute = min.minute;
    r.second = min.second;
  }

  if (part == KIV_DATE_PART_TIME) {
    if (sub.second > r.second) {
      r.second += 60;
      // Here a borrow is made by raising the next field of the subtrahend, so the date fields are
      // not walked through.
      sub.minute += 1;
    }
    r.second -= sub.second;
    if (sub.minute > r.minute) {
      r.minute += 60;
      sub.hour += 1;
    }
    r.minute -= sub.minute;
    // Normalising can cause this: 24:00 against 23:00 is now 0 against 23, and the borrow gives 1
    // hour. The day lowered below is the one already in the caller's result.
    if (sub.hour > r.hour) {
      r.hour += 24;
      r.day -= 1;
    }
    r.hour -= sub.hour;
    out.day = static_cast<uint8_t>(r.day);
    out.hour = static_cast<uint8_t>(r.hour);
    out.minute = static_cast<uint8_t>(r.minute);
    out.second = static_cast<uint8_t>(r.second);
    *result = out;
    return aEarlier;
  }

  if (part == KIV_DATE_PART_ALL) {
    // Smallest unit first, since a borrow changes the larger fields that are compared next.
    // 10:00:00 minus one second borrows through the minute from the hour and gives 09:59:59.
    if (sub.second > r.second) {
      takeMinute(r);
      r.second += 60;
    }
    r.second -= sub.second;
    if (sub.minute > r.minute) {
      takeHour(r);
      r.minute += 60;
    }
    r.minute -= sub.minute;
    if (sub.hour > r.hour) {
      takeDay(r);
      r.hour += 24;
    }
    r.hour -= sub.hour;
  }

  while (sub.day > r.day) borrowIntoDay(r);
  // The loop above may have borrowed several months when the day amount is longer than one month.
  r.day -= sub.day;
  if (sub.month > r.month) {
    takeYear(r);
    r.month += 12;
  }
  r.month -= sub.month;
  r.year -= sub.year;
  // Day 0 is not a calendar day, so a result that still has a year goes to the end of the month
  // before: 1 March 2025 minus one day gives 28 February. With year 0 the result is a span, and 0
  // days stands.
  if (r.day == 0 && static_cast<uint16_t>(r.year) != 0) borrowIntoDay(r);

  out.year = static_cast<uint16_t>(r.year);
  out.month = static_cast<uint8_t>(r.month);
  out.day = static_cast<uint8_t>(r.day);
  if (part == KIV_DATE_PART_ALL) {
    out.hour = static_cast<uint8_t>(r.hour);
    out.minute = static_cast<uint8_t>(r.minute);
    out.second = static_cast<uint8_t>(r.second);
  }
  out.weekday = static_cast<uint8_t>(weekdayOf(out.year, out.month, out.day));
  *result = out;
  return aEarlier;
}

long _KivDateFromSeconds(uint32_t seconds, _KivDateRec *out, KivMemHandle rule) {
  _KivZoneRule zone;
  // A rule of 0 means no zone: the seconds are converted as they are.
  if (rule) {
    long code = readRule(rule, &zone);
    if (code != 0) return code;
  }
  _KivDateRec r;
  // Signed and wider than the input, because a negative offset can lead to before 1970.
  int64_t local = seconds;
  if (rule) {
    // The swap and the offset do not depend on the year; the days do.
    local += prepare(zone, 1970).offset;
    // Two passes: the first record, without the shift, tells which year's rule days apply and is
    // what the period test looks at. The shift then goes onto the seconds, so that it can change
    // the day, month or year.
    toRecord(local, &r);
    Prepared p = prepare(zone, r.year);
    if (inPeriod(p, r)) toRecord(local + p.shift, &r);
  } else {
    toRecord(local, &r);
  }
  // Computed last, since the shift may have moved the date.
  r.weekday = static_cast<uint8_t>(weekdayOf(r.year, r.month, r.day));
  *out = r;
  return 0;
}

long _KivDateToSeconds(_KivDateRec *date, uint32_t *seconds, KivMemHandle rule) {
  _KivZoneRule zone;
  if (rule) {
    long code = readRule(rule, &zone);
    if (code != 0) return code;
  }
  // Changes the caller's record as well, not just the value converted.
  if (_KivDateCompare(date, &kLatest, KIV_DATE_PART_ALL) > 0) *date = kLatest;
  int64_t days;
  if (date->year != 0) {
    days = daysToYear(date->year) + daysBefore(date->year, date->month) + date->day - 1;
  } else {
    // With year 0, seconds is an input too: it holds a number of days and the record adds the
    // time. 2 days and 3 hours give 51 * 3600 = 183600. Callers must set it before such a call.
    days = *seconds;
  }
  // The fields are weighted, not range-checked, so hour 24 gives midnight at the end of the day.
  // boundary depends on this.
  int64_t s = ((days * 24 + date->hour) * 60 + date->minute) * 60 + date->second;
  if (rule) {
    Prepared p = prepare(zone, date->year);
    s -= p.offset;
    // The period test uses the local time as given in the record, whereas _KivDateFromSeconds
    // tests the time before the shift.
    if (inPeriod(p, *date)) s -= p.shift;
  }
  // Results that do not fit are held at the ends of the 32-bit range and do not wrap.
  if (s < 0) s = 0;
  if (s > UINT32_MAX) s = UINT32_MAX;
  *seconds = static_cast<uint32_t>(s);
  return 0;
}

long _KivDateNowSeconds(uint32_t *seconds, KivMemHandle rule) {
  _KivDateRec now;
  // The clock is read as a local record, so the rule's offset and shift are taken off again to
  // reach the instant.
  _KivDateGetLocal(&now);
  return _KivDateToSeconds(&now, seconds, rule);
}

namespace {

// A new handle holding a rule of the given kind whose months and values are
// these; fill sets the kind's days.
template <class Fill>
long makeRule(int32_t kind, int startMonth, int endMonth, int32_t shift, int32_t offset,
              int32_t further, KivMemHandle *out, Fill fill) {
  if (!out) return KIV_MM_ERROR;
  // Zeroed first, so the day fields that fill does not set for this kind read as 0.
  _KivZoneRule rule = {};
  rule.startMonth = static_cast<uint8_t>(startMonth);
  rule.endMonth = static_cast<uint8_t>(endMonth);
  rule.shift = shift;
  rule.offset = offset;
  rule.further = further;
  rule.kind = kind;
  fill(rule);
  KivMemHandle handle = 0;
  void *p = nullptr;
  long code = _KivMMAllocLocked(sizeof rule, &handle, &p, 1, __FILE__, __LINE__);
  if (code != 0) return code;
  std::memcpy(p, &rule, sizeof rule);
  // The block stays allocated after the unlock and the caller owns the handle. *out is written on
  // success alone.
  _KivMMUnlock(handle, __FILE__, __LINE__);
  *out = handle;
  return 0;
}

}  // namespace

long _KivDateMakeZoneRule(int startDay, int startMonth, int endDay, int endMonth, int32_t shift,
                          int32_t offset, int32_t further, KivMemHandle *out) {
  // Months count from 0 and are compared directly with record months; the days are days of the
  // month from 1.
  return makeRule(KIV_ZONE_RULE_FIXED_DAYS, startMonth, endMonth, shift, offset, further, out,
                  [&](_KivZoneRule &r) {
                    r.startDay = static_cast<uint8_t>(startDay);
                    r.endDay = static_cast<uint8_t>(endDay);
                  });
}

long _KivDateMakeZoneRuleEx(int startWeekday, int startWeek, int startMonth, int endWeekday,
                            int endWeek, int endMonth, int32_t shift, int32_t offset,
                            int32_t further, KivMemHandle *out) {
  // The days are not worked out here but for each year when the rule is applied. A week number of
  // 5 selects the last such weekday of the month.
  return makeRule(KIV_ZONE_RULE_NTH_WEEKDAY, startMonth, endMonth, shift, offset, further, out,
                  [&](_KivZoneRule &r) {
                    r.startWeekday = static_cast<uint8_t>(startWeekday);
                    r.startWeek = static_cast<uint8_t>(startWeek);
                    r.endWeekday = static_cast<uint8_t>(endWeekday);
                    r.endWeek = static_cast<uint8_t>(endWeek);
                  });
}

long _KivDateGetZoneRule(KivMemHandle rule, int *startDay, int *startWeekday, int *startWeek,
                         int *startMonth, int *endDay, int *endWeekday, int *endWeek, int *endMonth,
                         int32_t *shift, int32_t *offset, int32_t *further, int32_t *kind) {
  _KivZoneRule r;
  long code = readRule(rule, &r);
  if (code != 0) return code;
  int sDay = r.startDay, eDay = r.endDay;
  if (r.kind == KIV_ZONE_RULE_NTH_WEEKDAY) {
    // A weekday rule has no fixed days, so the days reported are those of the current local year.
    // For a fixed-day rule the weekday and week outputs are left untouched.
    _KivDateRec now;
    _KivDateGetLocal(&now);
    ruleDays(r, now.year, &sDay, &eDay);
    if (startWeekday) *startWeekday = r.startWeekday;
    if (startWeek) *startWeek = r.startWeek;
    if (endWeekday) *endWeekday = r.endWeekday;
    if (endWeek) *endWeek = r.endWeek;
  }
  if (startDay) *startDay = sDay;
  if (startMonth) *startMonth = r.startMonth;
  if (endDay) *endDay = eDay;
  if (endMonth) *endMonth = r.endMonth;
  // Shift and offset come back as stored, before the zero mark is resolved or a southern rule is
  // swapped. Each output may be null.
  if (shift) *shift = r.shift;
  if (offset) *offset = r.offset;
  if (further) *further = r.further;
  if (kind) *kind = r.kind;
  return 0;
}

// --- Period boundaries ---------------------------------------------------------

namespace {

enum class Move {
  None,
  BackOneDay,
  OnOneDay,
  BackToSunday,
  OnToSaturday,
  FirstOfMonth,
  LastOfMonth,
  FirstOfYear,
  LastOfYear
};

long boundary(KivMemHandle rule, uint32_t *seconds, Move move, int hour, int second) {
  if (!seconds) return KIV_MM_ERROR;
  _KivDateRec date;
  long code = _KivDateFromSeconds(*seconds, &date, rule);
  if (code != 0) return code;
  _KivDateRec amount = {};
  // The moves below change the date part alone, so the remaining fields start as those of the
  // given instant.
  _KivDateRec moved = date;
  switch (move) {
    case Move::None:
      break;
    case Move::BackOneDay:
      amount.day = 1;
      _KivDateDiff(&date, &amount, &moved, KIV_DATE_PART_DATE);
      break;
    case Move::OnOneDay:
      amount.day = 1;
      _KivDateAdd(&date, &amount, &moved, KIV_DATE_PART_DATE);
      break;
    case Move::BackToSunday:
      // The weekday is also the distance back to Sunday: Wednesday moves 3 days, Sunday 0.
      amount.day = date.weekday;
      _KivDateDiff(&date, &amount, &moved, KIV_DATE_PART_DATE);
      break;
    case Move::OnToSaturday:
      // Saturday is 6, so Wednesday moves on by 3 days and Saturday stays.
      amount.day = static_cast<uint8_t>(6 - date.weekday);
      _KivDateAdd(&date, &amount, &moved, KIV_DATE_PART_DATE);
      break;
    case Move::FirstOfMonth:
      moved.day = 1;
      break;
    case Move::LastOfMonth:
      moved.day = static_cast<uint8_t>(_KivDateDaysInMonth(&date));
      break;
    case Move::FirstOfYear:
      moved.month = 0;
      moved.day = 1;
      break;
    case Move::LastOfYear:
      moved.month = 11;
      moved.day = 31;
      break;
  }
  // The clock time is set on the local record and converted afterwards, so a day that is shorter
  // or longer because of a zone shift still gets its own local boundary.
  moved.hour = static_cast<uint8_t>(hour);
  moved.minute = 0;
  moved.second = static_cast<uint8_t>(second);
  moved.milliseconds = 0;
  // Starts at 0 because _KivDateToSeconds reads it as a day count when the year is 0.
  uint32_t result = 0;
  code = _KivDateToSeconds(&moved, &result, rule);
  // On failure the caller's seconds keep their old value.
  if (code != 0) return code;
  *seconds = result;
  return 0;
}

}  // namespace

long _KivDateBeginYesterday(KivMemHandle rule, uint32_t *seconds) {
  // Periods start at second 1 and end at hour 24, so midnight belongs to the day that ends and
  // neighbouring periods do not overlap. For 200000 without a rule, yesterday runs from 86401 to
  // 172800.
  return boundary(rule, seconds, Move::BackOneDay, 0, 1);
}
long _KivDateEndYesterday(KivMemHandle rule, uint32_t *seconds) {
  return boundary(rule, seconds, Move::BackOneDay, 24, 0);
}
long _KivDateBeginToday(KivMemHandle rule, uint32_t *seconds) {
  // For 200000 without a rule, today runs from 172801 to 259200.
  return boundary(rule, seconds, Move::None, 0, 1);
}
long _KivDateEndToday(KivMemHandle rule, uint32_t *seconds) {
  return boundary(rule, seconds, Move::None, 24, 0);
}
long _KivDateBeginTomorrow(KivMemHandle rule, uint32_t *seconds) {
  // Hour 24 of today is the start of tomorrow, so the date needs no move: 200000 gives 259201.
  // _KivDateEndTomorrow does move the date, as it also needs hour 24 of the next day.
  return boundary(rule, seconds, Move::None, 24, 1);
}
long _KivDateEndTomorrow(KivMemHandle rule, uint32_t *seconds) {
  return boundary(rule, seconds, Move::OnOneDay, 24, 0);
}
long _KivDateBeginWeek(KivMemHandle rule, uint32_t *seconds) {
  // Weeks run from Sunday to Saturday here, unlike the Monday weeks of _KivDateIsoWeek. For
  // Wednesday 7 January 1970 without a rule the week is 259201 to 864000.
  return boundary(rule, seconds, Move::BackToSunday, 0, 1);
}
long _KivDateEndWeek(KivMemHandle rule, uint32_t *seconds) {
  return boundary(rule, seconds, Move::OnToSaturday, 24, 0);
}
long _KivDateBeginMonth(KivMemHandle rule, uint32_t *seconds) {
  return boundary(rule, seconds, Move::FirstOfMonth, 0, 1);
}
long _KivDateEndMonth(KivMemHandle rule, uint32_t *seconds) {
  // The last day comes from the month's own length, so February ends on the 28th or 29th. January
  // 1970 without a rule ends at 31 * 86400 = 2678400.
  return boundary(rule, seconds, Move::LastOfMonth, 24, 0);
}
long _KivDateBeginYear(KivMemHandle rule, uint32_t *seconds) {
  return boundary(rule, seconds, Move::FirstOfYear, 0, 1);
}
long _KivDateEndYear(KivMemHandle rule, uint32_t *seconds) {
  // 31 December at hour 24: for 1970 without a rule, 365 * 86400 = 31536000.
  return boundary(rule, seconds, Move::LastOfYear, 24, 0);
}
