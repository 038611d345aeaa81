// Dates: the ISO 8601 text form, seconds and milliseconds since 1970,
// comparisons, the period boundaries and the date's XML content.
#include <KivDOMNode.h>
#include <KivDOMWriter.h>
#include <KivDate.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivTimeZone.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/KivProcessUpper.h"
#include "datetime/KivDateInternals.h"
#include "datetime/KivRDate.h"
#include "native/_KivDate.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMChildNode.h"
#include "xml/KivRDOMParentNode.h"
#include "xml/KivRDOMWriter.h"

KIV_BRIDGE_DEFINE(KivDate)

namespace {

// The last second that 32-bit unsigned seconds reach: 2106-02-07T06:28:15Z.
constexpr int64_t kLastSecond = 4294967295LL;

std::atomic<long> gBoundaryFailure{0};

// ---------------------------------------------------------------------------
// Calendar arithmetic on signed 64-bit day counts (proleptic Gregorian).

bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int64_t year, int month) {  // month 1 to 12
  static int const kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1970-01-01 to year-month-day (month 1 to 12).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  int64_t const era = floorDiv(year, 400);
  int64_t const yoe = year - era * 400;
  int64_t const mp = (month + 9) % 12;
  int64_t const doy = (153 * mp + 2) / 5 + day - 1;
  int64_t const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Seconds since 1970 of the record's fields read as universal time.
int64_t recordSeconds(_KivDateRec const &r) {
  int64_t const days = daysFromCivil(r.year, static_cast<int64_t>(r.month) + 1, r.day);
  return ((days * 24 + r.hour) * 60 + r.minute) * 60 + r.second;
}

// The record of an instant (any signed count); the milliseconds stay.
void recordFromSeconds(int64_t seconds, _KivDateRec *r) {
  int64_t const days = floorDiv(seconds, 86400);
  int64_t const rest = seconds - days * 86400;
  int64_t const z = days + 719468;
  int64_t const era = floorDiv(z, 146097);
  int64_t const doe = z - era * 146097;
  int64_t const yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t const mp = (5 * doy + 2) / 153;
  int64_t const month = mp < 10 ? mp + 3 : mp - 9;
  int64_t const year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  r->year = static_cast<uint16_t>(year);
  r->month = static_cast<uint8_t>(month - 1);
  r->day = static_cast<uint8_t>(doy - (153 * mp + 2) / 5 + 1);
  int64_t const weekday = (days + 4) % 7;  // 1970-01-01 was a Thursday
  r->weekday = static_cast<uint8_t>(weekday < 0 ? weekday + 7 : weekday);
  r->hour = static_cast<uint8_t>(rest / 3600);
  r->minute = static_cast<uint8_t>(rest / 60 % 60);
  r->second = static_cast<uint8_t>(rest % 60);
}

// The record of an instant clamped into 1970 ... 2106-02-07T06:28:15Z; an
// instant outside that range also loses its milliseconds.
void recordFromClamped(int64_t seconds, uint16_t milliseconds, _KivDateRec *r) {
  if (seconds < 0 || seconds > kLastSecond) {
    seconds = seconds < 0 ? 0 : kLastSecond;
    milliseconds = 0;
  }
  recordFromSeconds(seconds, r);
  r->milliseconds = milliseconds;
}

// Fields as read or given, checked before they become a record. Hour 24
// stands for the next day's midnight; second 60 is taken as 59.
struct Fields {
  int32_t year, month, day, hour, minute, second, milliseconds;  // month 1 to 12
};

bool timeInRange(Fields &f) {
  if (f.hour < 0 || f.minute < 0 || f.second < 0 || f.milliseconds < 0) return false;
  if (f.minute > 59 || f.second > 60 || f.milliseconds > 999) return false;
  if (f.hour > 24 || (f.hour == 24 && (f.minute | f.second | f.milliseconds) != 0)) return false;
  if (f.second == 60) f.second = 59;
  return true;
}

bool dateInRange(Fields const &f) {
  return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= daysInMonth(f.year, f.month);
}

int64_t fieldSeconds(Fields const &f) {
  return ((daysFromCivil(f.year, f.month, f.day) * 24 + f.hour) * 60 + f.minute) * 60 + f.second;
}

// ---------------------------------------------------------------------------
// Reading: scanf's rules for "%Nd" and literal characters, on 8-bit text.

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Scan {
  char const *p;
  char const *end;

  // "%Nd": white space skipped, then at most width characters of an
  // optional sign and digits; false (nothing stored) without a digit.
  bool number(int width, int32_t *out) {
    while (p < end && isBlank(*p)) ++p;
    char const *q = p;
    char const *const stop = end - q > width ? q + width : end;
    bool negative = false;
    if (q < stop && (*q == '+' || *q == '-')) negative = *q++ == '-';
    int32_t value = 0;
    char const *const digits = q;
    while (q < stop && isDigit(*q)) value = value * 10 + (*q++ - '0');
    if (q == digits) return false;
    p = q;
    *out = negative ? -value : value;
    return true;
  }
  // A literal character of the format.
  bool literal(char c) {
    if (p >= end || *p != c) return false;
    ++p;
    return true;
  }
  // "%d" of a fraction: white space skipped, then the digits; one to three
  // digits are the value as written, of more only the first three count.
  bool fraction(int32_t *out) {
    while (p < end && isBlank(*p)) ++p;
    int32_t value = 0;
    int count = 0;
    for (; p < end && isDigit(*p); ++p, ++count)
      if (count < 3) value = value * 10 + (*p - '0');
    if (count == 0) return false;
    *out = value;
    return true;
  }
};

// What a text says: fields, the offset in seconds (east positive), whether
// it had a time without a designator, an offset, and the extended form.
struct Reading {
  Fields fields;
  int32_t offset;
  bool noZone;
  bool hasOffset;
  bool extended;
};

// Reads text[0, length) (at least 4 characters); false when a field is out
// of range.
bool readText(char const *text, size_t length, Reading *out) {
  char const *const end = text + length;
  out->extended = length > 4 && text[4] == '-';
  char const *t = static_cast<char const *>(std::memchr(text, 'T', length));
  char const *const dateEnd = t != nullptr ? t : end;

  Fields f = {0, 0, 0, 0, 0, 0, 0};
  bool monthRead = false, dayRead = false;
  Scan date{text, dateEnd};
  if (date.number(4, &f.year)) {
    if ((!out->extended || date.literal('-')) && date.number(2, &f.month)) {
      monthRead = true;
      if ((!out->extended || date.literal('-')) && date.number(2, &f.day)) dayRead = true;
    }
  }
  if (!monthRead) f.month = 1;
  if (!dayRead) f.day = 1;

  out->noZone = false;
  out->hasOffset = false;
  out->offset = 0;
  if (t != nullptr && t + 1 < end) {
    char const *const time = t + 1;
    size_t const timeLength = static_cast<size_t>(end - time);
    bool const colon = timeLength >= 3 && time[2] == ':';
    bool fraction = false;
    char const *designator = time;
    while (designator < end && *designator != '+' && *designator != '-' && *designator != 'Z') {
      if (*designator == '.') fraction = true;
      ++designator;
    }
    out->noZone = designator == end;

    Scan s{time, designator};
    if (s.number(2, &f.hour) && (!colon || s.literal(':')) && s.number(2, &f.minute) &&
        (!colon || s.literal(':')) && s.number(2, &f.second) && fraction && s.literal('.'))
      s.fraction(&f.milliseconds);

    if (designator < end && *designator != 'Z') {
      char const *const zone = designator + 1;
      bool const zoneColon = end - zone >= 3 && zone[2] == ':';
      int32_t hours = 0, minutes = 0;
      Scan z{zone, end};
      if (z.number(2, &hours) && (!zoneColon || z.literal(':'))) z.number(2, &minutes);
      if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return false;
      out->hasOffset = true;
      out->offset = (hours * 60 + minutes) * 60 * (*designator == '-' ? -1 : 1);
    }
  }
  if (!dateInRange(f) || !timeInRange(f)) return false;
  out->fields = f;
  return true;
}

// The text of a string as 8-bit characters (each unit's low 8 bits), cut
// at the first 0.
struct NarrowText {
  char small[64];
  std::vector<char> large;
  char const *text = nullptr;
  size_t length = 0;

  explicit NarrowText(KivString const &s) {
    long const n = s.length();
    if (n <= 0) return;
    char *buffer = small;
    if (static_cast<size_t>(n) >= sizeof small) {
      large.assign(static_cast<size_t>(n) + 1, 0);
      buffer = large.data();
    }
    std::memset(buffer, 0, static_cast<size_t>(n) + 1);
    s.getBytes(0, n, reinterpret_cast<signed char *>(buffer), 0);
    text = buffer;
    length = std::strlen(buffer);
  }
};

// ---------------------------------------------------------------------------
// Writing.

// value in decimal, at least width digits.
char *putNumber(char *out, uint32_t value, int width) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) *out++ = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

// The standard offset of a rule in seconds; false when it cannot be read.
bool ruleOffset(KivMemHandle rule, int32_t *offset) {
  int32_t value = 0;
  if (_KivDateGetZoneRule(rule, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, &value, nullptr, nullptr) != 0)
    return false;
  *offset = value == KIV_ZONE_ZERO_MARK ? 0 : value;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life.

KivRDate::KivRDate() : _rule(0) { clearTimezone(); }

KivRDate::KivRDate(KivString const &name) : KivRDOMElement(name), _rule(0) { clearTimezone(); }

KivRDate::~KivRDate() {
  if (_rule != 0) _KivMMFreeLocked(&_rule, __FILE__, __LINE__);
}

void KivRDate::clearTimezone() {
  std::memset(&_date, 0, sizeof _date);
  if (_rule != 0) _KivMMFreeLocked(&_rule, __FILE__, __LINE__);
  _rule = 0;
  _noZone = 0;
  _extended = 1;
}

KivObject KivRDate::createAnother() { return KivObject(new KivRDate()); }

int KivRDate::isOfType(long classID) {
  return classID == kivClassDate ? 1 : KivRDOMElement::isOfType(classID);
}

int KivRDate::equals(KivObject const &) { return 0; }

KivDOMNode KivRDate::cloneNode(int deep) {
  KivDOMNode copy = KivRDOMElement::cloneNode(deep);
  KivRDate *date = kivDOMReal<KivRDate>(copy);
  if (date == nullptr) return copy;  // a caller's class that is no date
  date->_date = _date;
  date->_noZone = _noZone;
  date->_extended = _extended;
  if (_rule != 0 && _KivMMDup(_rule, &date->_rule, __FILE__, __LINE__) != 0) {
    date->_rule = 0;
    return KivDOMNode();  // no clone without its zone
  }
  return copy;
}

int KivRDate::serializeAsXML(KivDOMWriter &writer) {
  long const phase = writer.getState();
  if (phase == kivPhaseElementProbe) return 1;
  if (phase != kivPhaseElementContent) return 0;
  writer.notifyElementBegin(1);
  writer.normalizedWrite(toString());
  writer.notifyElementEnd(1);
  return 1;
}

void KivRDate::_endFromXML(long flags, KivXMLParser &parser) {
  for (KivRDOMChildNode *c = _firstChild(); c != nullptr; c = c->_nextLink()) {
    long const type = c->getNodeType();
    if (type != 12 && type != 2) continue;  // text and CDATA
    KivString const text = c->getNodeValue();
    KivDOMNode node = kivDOMHandle<KivDOMNode>(c);
    removeChild(node);
    setTime(text);
    break;
  }
  KivRDOMElement::_endFromXML(flags, parser);
}

// ---------------------------------------------------------------------------
// Comparisons.

long KivRDate::compareTo(KivDate const &other) {
  KivRDate *date = kivDOMReal<KivRDate>(other);
  if (date == nullptr) return -1;
  return _KivDateCompare(&date->_date, &_date, KIV_DATE_PART_ALL);
}

int KivRDate::after(KivDate const &other) { return compareTo(other) < 0 ? 1 : 0; }
int KivRDate::before(KivDate const &other) { return compareTo(other) > 0 ? 1 : 0; }
int KivRDate::equals(KivDate const &other) { return compareTo(other) == 0 ? 1 : 0; }

// ---------------------------------------------------------------------------
// Fields and seconds.

long KivRDate::getYear() { return _date.year; }
long KivRDate::getDayOfWeek() { return _date.weekday; }
long KivRDate::getMonth() { return _date.month + 1; }
long KivRDate::getDayOfMonth() { return _date.day; }
long KivRDate::getHour() { return _date.hour; }
long KivRDate::getMinute() { return _date.minute; }

long KivRDate::getSeconds() {
  if (_date.year == 0) return 0;
  int64_t const s = recordSeconds(_date);
  return static_cast<long>(s < 0 ? 0 : s > kLastSecond ? kLastSecond : s);
}

long long KivRDate::getTime() {
  return static_cast<long long>(getSeconds()) * 1000 + _date.milliseconds;
}

_KivDateRec *KivRDate::getDatim() { return &_date; }
uintptr_t KivRDate::getTimezone() { return _rule; }

void KivRDate::setNow() {
  using namespace std::chrono;
  int64_t const ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  int64_t const seconds = floorDiv(ms, 1000);
  recordFromClamped(seconds, static_cast<uint16_t>(ms - seconds * 1000), &_date);
}

void KivRDate::setSeconds(long seconds) {
  clearTimezone();
  recordFromSeconds(static_cast<uint32_t>(seconds), &_date);
}

void KivRDate::setTime(long long milliseconds) {
  clearTimezone();
  if (milliseconds == -1) {
    recordFromSeconds(kLastSecond, &_date);
    return;
  }
  int64_t const last = kLastSecond * 1000 + 999;
  int64_t const v = milliseconds < 0 ? 0 : milliseconds > last ? last : milliseconds;
  recordFromSeconds(v / 1000, &_date);
  _date.milliseconds = static_cast<uint16_t>(v % 1000);
}

void KivRDate::setTime(KivString const &text) {
  clearTimezone();
  NarrowText narrow(text);
  if (narrow.length < 4) return;
  Reading r;
  if (!readText(narrow.text, narrow.length, &r)) return;
  if (r.hasOffset && _KivDateMakeZoneRule(0, 0, 0, 0, 0, r.offset, 0, &_rule) != 0) {
    _rule = 0;
    return;  // the offset cannot be kept: nothing is read
  }
  recordFromClamped(fieldSeconds(r.fields) - r.offset, static_cast<uint16_t>(r.fields.milliseconds),
                    &_date);
  _noZone = r.noZone ? 1 : 0;
  _extended = r.extended ? 1 : 0;
}

void KivRDate::_setDate(_KivDateRec const *date, KivMemHandle const *rule) {
  clearTimezone();
  if (date == nullptr) return;
  Fields f = {date->year,        date->month + 1, date->day == 0 ? 1 : date->day,
              date->hour,        date->minute,    date->second,
              date->milliseconds};
  if (!timeInRange(f)) return;
  if (date->year == 0) {
    // A time of day: the fields as given (a cleared date part stays 0).
    if (f.hour == 24) return;
    _date = *date;
    _date.second = static_cast<uint8_t>(f.second);
    _date.weekday = static_cast<uint8_t>(_KivDateWeekday(&_date));
    return;
  }
  if (!dateInRange(f)) return;
  KivMemHandle const zone = rule != nullptr ? *rule : 0;
  if (zone == 0) {
    recordFromClamped(fieldSeconds(f), static_cast<uint16_t>(f.milliseconds), &_date);
    return;
  }
  if (_KivMMDup(zone, &_rule, __FILE__, __LINE__) != 0) {
    _rule = 0;
    return;
  }
  recordFromSeconds(fieldSeconds(f), &_date);  // local time, 24:00 carried
  _date.milliseconds = static_cast<uint16_t>(f.milliseconds);
  if (!adjustTime()) clearTimezone();
}

bool KivRDate::adjustTime() {
  _KivDateRec local = _date;
  uint32_t seconds = 0;
  if (_KivDateToSeconds(&local, &seconds, _rule) != 0) return false;
  uint16_t const ms = _date.milliseconds;
  _KivDateFromSeconds(seconds, &_date, 0);
  _date.milliseconds = ms;
  return true;
}

// ---------------------------------------------------------------------------
// Text.

KivString KivRDate::toString() {
  _KivDateRec r = _date;
  char zone[24];
  char *z = zone;
  int32_t offset = 0;
  if (_noZone != 0) {
    // no zone part
  } else if (_rule == 0 || !ruleOffset(_rule, &offset)) {
    *z++ = 'Z';  // an offset that cannot be read: the instant in universal time
  } else {
    int64_t const minutes = (offset < 0 ? -static_cast<int64_t>(offset) : offset) / 60;
    uint32_t const hh = static_cast<uint32_t>(minutes / 60),
                   mm = static_cast<uint32_t>(minutes % 60);
    *z++ = offset < 0 ? '-' : '+';
    z = putNumber(z, hh, 2);
    if (_extended != 0) *z++ = ':';
    z = putNumber(z, mm, 2);
    if (r.year != 0) {
      int64_t const shift = (static_cast<int64_t>(hh) * 60 + mm) * 60;
      recordFromSeconds(recordSeconds(r) + (offset < 0 ? -shift : shift), &r);
    }
  }
  *z = 0;

  char text[64];
  char *p = putNumber(text, r.year, 4);
  if (_extended != 0) *p++ = '-';
  p = putNumber(p, static_cast<uint32_t>(r.month) + 1, 2);
  if (_extended != 0) *p++ = '-';
  p = putNumber(p, r.day, 2);
  *p++ = 'T';
  bool const colons = _extended != 0 || r.milliseconds != 0;
  p = putNumber(p, r.hour, 2);
  if (colons) *p++ = ':';
  p = putNumber(p, r.minute, 2);
  if (colons) *p++ = ':';
  p = putNumber(p, r.second, 2);
  if (r.milliseconds != 0) {
    *p++ = '.';
    p = putNumber(p, r.milliseconds, 3);
  }
  std::memcpy(p, zone, static_cast<size_t>(z - zone) + 1);
  return KivString(text);
}

// ---------------------------------------------------------------------------
// Boundaries.

// "DateToolkitError" on the calling thread's error stack, with the child
// "Method" naming the boundary and "Object" a deep clone of this date (the
// date itself stays where it is).
void KivRDate::reportBoundaryFailure(char const *method) {
  kivThreadSetError("DateToolkitError", "KivRDate", __LINE__);
  KivDOMElement error = kivThreadErrorObject();
  if (error.getRealObj() != nullptr) error.set(KivString("Method"), KivString(method));
  error = kivThreadErrorObject();
  if (error.getRealObj() != nullptr) error.set(KivString("Object"), cloneNode(1));
}

KivDate KivRDate::boundary(long (*step)(KivMemHandle, uint32_t *), char const *method) {
  uint32_t const seconds = static_cast<uint32_t>(getSeconds());
  uint32_t moved = seconds;
  long code = gBoundaryFailure.load(std::memory_order_relaxed);
  if (code == 0) code = step(_rule, &moved);
  if (code != 0) {
    reportBoundaryFailure(method);
    moved = seconds;
  }
  KivDate result(getObject(kivClassDate));
  result.setSeconds(static_cast<long>(moved));
  return result;
}

#define KIV_DATE_BOUNDARY_TABLE(X) \
  X(BeginYesterday)                \
  X(EndYesterday)                  \
  X(BeginToday)                    \
  X(EndToday)                      \
  X(BeginTomorrow)                 \
  X(EndTomorrow)                   \
  X(BeginWeek)                     \
  X(EndWeek)                       \
  X(BeginMonth)                    \
  X(EndMonth)                      \
  X(BeginYear)                     \
  X(EndYear)

#define KIV_DATE_BOUNDARY_(name)                            \
  KivDate KivRDate::get##name(KivTimeZone const &) {        \
    return boundary(_KivDate##name, "KivRDate::get" #name); \
  }
KIV_DATE_BOUNDARY_TABLE(KIV_DATE_BOUNDARY_)
#undef KIV_DATE_BOUNDARY_

// ---------------------------------------------------------------------------
// A parent node's typed append of a date's real object: the node's code
// holds the handle form, which this one passes the date to (this class is
// complete only here).

void KivRDOMParentNode::appendChild(KivRDate *date, KivRPooledMemoryAllocator *memory) {
  if (date == nullptr) return;
  KivDate handle = kivDOMHandle<KivDate>(date);
  appendChild(handle, memory);
}

// ---------------------------------------------------------------------------
// Registration and seams.

void kivDateClassesRegister() {
  KivFactory::registerInternalClass(new KivDate(), new KivRDate());
  kivDateZoneClassesRegister();
}

int64_t kivDateDaysFromCivil(int64_t year, int64_t month, int64_t day) {
  return daysFromCivil(year, month, day);
}

void kivDateRecordFromSeconds(int64_t seconds, _KivDateRec *record) {
  recordFromSeconds(seconds, record);
}

void kivDateSetBoundaryFailure(long code) {
  gBoundaryFailure.store(code, std::memory_order_relaxed);
}
