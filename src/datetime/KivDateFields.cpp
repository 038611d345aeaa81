// Date fields: a record read, set and added to by field number, converted
// to and from dates through its zone.
#include <KivDate.h>
#include <KivDateFields.h>
#include <KivString.h>
#include <KivTimeZone.h>

#include <cstdint>
#include <cstring>

#include "datetime/KivDateInternals.h"
#include "datetime/KivRDate.h"
#include "datetime/KivRDateFields.h"
#include "datetime/KivRTimeZone.h"
#include "xml/KivDOMInternals.h"

// Keeps one date record and one zone, and reads, overwrites or shifts single fields of the record
// by number. Overwriting stores straight into the record, while adding works on a copy, carries
// through month or day counts and stores the copy back only on success. Dates come in and go out
// through the zone's rule, so a new zone leaves the fields as they stand but changes the rule used
// by later conversions and comparisons.
KIV_BRIDGE_DEFINE(KivDateFields)

namespace {

// kMonth counts from 0, so January is 0. A number not listed here reads as 0 and is ignored by set
// and add.
enum Field : long {
  kYear = 1,
  kMonth = 2,
  kDay = 5,
  kDayOfYear = 6,
  kWeekday = 7,
  kAfterNoon = 9,
  kHalfDayHour = 10,
  kHour = 11,
  kMinute = 12,
  kSecond = 13,
  kMillisecond = 14,
  kOffset = 15,
  kSavings = 16,
};

constexpr int64_t kDayMs = 86400000;

// Rounds toward minus infinity, where plain / rounds toward zero. With a = -1 and b = 12 the
// result is -1, not 0, so the remainder the callers derive is 11 and never negative.
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t const q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The record's date as a day count (a month past December carries into the
// years, a day past the month into the months).
int64_t dayCount(_KivDateRec const &r) {
  // Month 13 gives the next year and civil month 2, February; the + 1 is needed because the record
  // counts months from 0.
  return kivDateDaysFromCivil(static_cast<int64_t>(r.year) + r.month / 12, r.month % 12 + 1, r.day);
}

int64_t const kFirstDay = kivDateDaysFromCivil(0, 1, 1);
int64_t const kLastDay = kivDateDaysFromCivil(65535, 12, 31);

// The record moved to day count days, its time of day kept; false (record
// unchanged) outside the years 0 to 65535.
bool moveToDay(_KivDateRec *r, int64_t days) {
  // Checked before the year is narrowed to 16 bits; both end days are allowed.
  if (days < kFirstDay || days > kLastDay) return false;
  // The conversion gets a copy because days * 86400 is a midnight; only the date parts are copied
  // back, so the caller's time of day survives.
  _KivDateRec moved = *r;
  kivDateRecordFromSeconds(days * 86400, &moved);
  r->year = moved.year;
  r->month = moved.month;
  r->day = moved.day;
  return true;
}

// Years and months as a month count; a day past the new month's end
// carries into the following months.
bool addMonths(_KivDateRec *r, int64_t months) {
  // January 2024 less one month is 2024 * 12 + 0 - 1 = 24287, which splits into year 2023 and
  // month 11, December.
  int64_t const total = static_cast<int64_t>(r->year) * 12 + r->month + months;
  int64_t year = floorDiv(total, 12);
  int64_t month = total - year * 12;
  if (year < 0 || year > 65535) return false;
  int64_t day = r->day;
  // January 31, 2023 plus one month: 31 exceeds February's 28, so day 3 of March remains. The
  // record is written only after the loop, so a failure leaves it unchanged.
  for (;;) {
    _KivDateRec probe = {
        static_cast<uint16_t>(year), static_cast<uint8_t>(month), 1, 0, 0, 0, 0, 0};
    int const length = _KivDateDaysInMonth(&probe);
    if (day <= length) break;
    day -= length;
    if (++month == 12) {
      month = 0;
      if (++year > 65535) return false;
    }
  }
  r->year = static_cast<uint16_t>(year);
  r->month = static_cast<uint8_t>(month);
  r->day = static_cast<uint8_t>(day);
  return true;
}

// A millisecond count added to the time of day; whole days move the date.
bool addMilliseconds(_KivDateRec *r, int64_t amount) {
  // 00:10 less 20 minutes gives -600000, so days is -1 and tod becomes 85800000, which is 23:50 on
  // the day before.
  int64_t tod = ((static_cast<int64_t>(r->hour) * 60 + r->minute) * 60 + r->second) * 1000 +
                r->milliseconds + amount;
  int64_t const days = floorDiv(tod, kDayMs);
  tod -= days * kDayMs;
  // The date moves first, so a refused move returns before any time field is written.
  if (days != 0 && !moveToDay(r, dayCount(*r) + days)) return false;
  r->hour = static_cast<uint8_t>(tod / 3600000);
  r->minute = static_cast<uint8_t>(tod / 60000 % 60);
  r->second = static_cast<uint8_t>(tod / 1000 % 60);
  r->milliseconds = static_cast<uint16_t>(tod % 1000);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life.

KivRDateFields::KivRDateFields() { std::memset(&_date, 0, sizeof _date); }

KivObject KivRDateFields::createAnother() { return KivObject(new KivRDateFields()); }
KivString KivRDateFields::toString() { return getTime().toString(); }
int KivRDateFields::equals(KivObject const &) { return 0; }

// ---------------------------------------------------------------------------
// Fields.

long KivRDateFields::get(long field) {
  switch (field) {
    case kYear:
      return _date.year;
    case kMonth:
      return _date.month;
    case kDay:
      return _date.day;
    case kDayOfYear:
      return _KivDateDayOfYear(&_date);
    case kWeekday:
      return _date.weekday;
    case kAfterNoon:
      return _date.hour >= 12 ? 1 : 0;
    case kHalfDayHour:
      // Runs from 0 to 11: noon reads 0 and 15 reads 3, with kAfterNoon telling the halves apart.
      return _date.hour >= 12 ? _date.hour - 12 : _date.hour;
    case kHour:
      return _date.hour;
    case kMinute:
      return _date.minute;
    case kSecond:
      return _date.second;
    case kMillisecond:
      return _date.milliseconds;
    case kOffset:
      return _zone.getOffset();
    case kSavings:
      return _zone.getDSTSavings();
    default:
      return 0;
  }
}

// Replaces that field alone: nothing carries into its neighbours and the weekday is not
// recomputed, unlike in add.
void KivRDateFields::set(long field, long value) {
  switch (field) {
    case kYear:
      _date.year = static_cast<uint16_t>(value);
      break;
    case kMonth:
      _date.month = static_cast<uint8_t>(value);
      break;
    case kDay:
      _date.day = static_cast<uint8_t>(value);
      break;
    case kWeekday:
      _date.weekday = static_cast<uint8_t>(value);
      break;
    case kHour:
      _date.hour = static_cast<uint8_t>(value);
      break;
    case kMinute:
      _date.minute = static_cast<uint8_t>(value);
      break;
    case kSecond:
      _date.second = static_cast<uint8_t>(value);
      break;
    case kMillisecond:
      _date.milliseconds = static_cast<uint16_t>(value);
      break;
    // Fields that get derives, such as the day of the year or the offset, have no storage in the
    // record and are ignored.
    default:
      break;
  }
}

void KivRDateFields::set(long year, long month, long day) {
  set(kYear, year);
  set(kMonth, month);
  set(kDay, day);
}

void KivRDateFields::set(long year, long month, long day, long hour, long minute) {
  set(year, month, day);
  set(kHour, hour);
  set(kMinute, minute);
}

void KivRDateFields::set(long year, long month, long day, long hour, long minute, long second) {
  set(year, month, day, hour, minute);
  set(kSecond, second);
}

void KivRDateFields::clear(long field) { set(field, 0); }
// The zone is kept.
void KivRDateFields::clear() { std::memset(&_date, 0, sizeof _date); }

void KivRDateFields::add(long field, long amount) {
  _KivDateRec r = _date;
  bool done = false;
  // Widened before the multiplications below: where long has 32 bits, 597 hours in milliseconds
  // would already overflow it.
  int64_t const a = amount;
  switch (field) {
    case kYear:
      done = addMonths(&r, a * 12);
      break;
    case kMonth:
      done = addMonths(&r, a);
      break;
    case kDay:
      done = moveToDay(&r, dayCount(r) + a);
      break;
    case kHour:
      done = addMilliseconds(&r, a * 3600000);
      break;
    case kMinute:
      done = addMilliseconds(&r, a * 60000);
      break;
    case kSecond:
      done = addMilliseconds(&r, a * 1000);
      break;
    case kMillisecond:
      done = addMilliseconds(&r, a);
      break;
    default:
      break;
  }
  if (!done) return;
  // The helpers change only year, month, day and time, so the weekday must be worked out again
  // from the new date.
  r.weekday = static_cast<uint8_t>(_KivDateWeekday(&r));
  _date = r;
}

// ---------------------------------------------------------------------------
// Zone and dates.

KivTimeZone KivRDateFields::getTimeZone() { return _zone; }
void KivRDateFields::setTimeZone(KivTimeZone const &zone) { _zone = zone; }

KivDate KivRDateFields::getTime() {
  KivRDate *date = new KivRDate();
  KivDate result(static_cast<KivBridgeToObject *>(date));
  KivMemHandle const rule = kivTimeZoneRule(_zone);
  date->_setDate(&_date, &rule);
  return result;
}

void KivRDateFields::setTime(KivDate const &date) {
  KivRDate *d = kivDOMReal<KivRDate>(date);
  // Without a real date the record keeps its old value.
  if (d == nullptr) return;
  _KivDateRec const utc = *d->getDatim();
  KivMemHandle const rule = kivTimeZoneRule(_zone);
  _KivDateRec local;
  // With no rule, year 0 or a failed conversion, the date's own fields are taken over unconverted.
  if (rule != 0 && utc.year != 0 &&
      _KivDateFromSeconds(static_cast<uint32_t>(d->getSeconds()), &local, rule) == 0) {
    // The conversion starts from whole seconds, so the milliseconds are carried over separately.
    local.milliseconds = utc.milliseconds;
    _date = local;
  } else {
    _date = utc;
  }
}

long KivRDateFields::compareTo(KivDateFields const &other) {
  KivRDateFields *fields = kivDOMReal<KivRDateFields>(other);
  // -1 also stands for a comparison that could not be made, not just for an order.
  if (fields == nullptr) return -1;
  KivDate mine(getObject(kivClassDate)), theirs(getObject(kivClassDate));
  KivRDate *a = kivDOMReal<KivRDate>(mine);
  KivRDate *b = kivDOMReal<KivRDate>(theirs);
  if (a == nullptr || b == nullptr) return -1;
  // Each side is converted with its own zone's rule, so the dates are compared rather than the raw
  // fields.
  KivMemHandle const ruleA = kivTimeZoneRule(_zone), ruleB = kivTimeZoneRule(fields->_zone);
  a->_setDate(&_date, &ruleA);
  b->_setDate(&fields->_date, &ruleB);
  return mine.compareTo(theirs);
}

int KivRDateFields::after(KivDateFields const &other) { return compareTo(other) < 0 ? 1 : 0; }
int KivRDateFields::before(KivDateFields const &other) { return compareTo(other) > 0 ? 1 : 0; }
// A comparison that could not be made yields -1 and so counts as not equal.
int KivRDateFields::equals(KivDateFields const &other) { return compareTo(other) == 0 ? 1 : 0; }
