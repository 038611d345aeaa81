// Date formats: dates written and read by a pattern of letters, with
// English names and without the C library's locale.
#include <KivDate.h>
#include <KivDateFormat.h>
#include <KivString.h>
#include <KivTimeZone.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "datetime/KivDateInternals.h"
#include "datetime/KivRDate.h"
#include "datetime/KivRDateFormat.h"
#include "datetime/KivRTimeZone.h"
#include "memory/_KivMM.h"
#include "native/_KivDate.h"
#include "xml/KivDOMInternals.h"

KIV_BRIDGE_DEFINE(KivDateFormat)

namespace {

char const kDefaultPattern[] = "yyyy-MM-dd'THH:mm:ssZ";

// One table: months, days, short months, short days, am and pm.
char const *const kNames[40] = {
    "January",   "February", "March",    "April",    "May",    "June",   "July",    "August",
    "September", "October",  "November", "December", "Sunday", "Monday", "Tuesday", "Wednesday",
    "Thursday",  "Friday",   "Saturday", "Jan",      "Feb",    "Mar",    "Apr",     "May",
    "Jun",       "Jul",      "Aug",      "Sep",      "Oct",    "Nov",    "Dec",     "Sun",
    "Mon",       "Tue",      "Wed",      "Thu",      "Fri",    "Sat",    "am",      "pm"};
constexpr int kMonths = 0, kDays = 12, kShortMonths = 19, kShortDays = 31, kAm = 38;

constexpr size_t kMaxText = 255;

// The length of the run of pattern[i].
size_t runAt(std::string const &pattern, size_t i) {
  size_t n = 1;
  while (i + n < pattern.size() && pattern[i + n] == pattern[i]) ++n;
  return n;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ---------------------------------------------------------------------------
// Writing.

// Text of at most 255 characters; a piece that no longer fits is left out.
struct Text {
  char data[kMaxText];
  size_t length = 0;

  void put(char const *s, size_t n) {
    if (n > kMaxText - length) return;
    for (size_t i = 0; i < n; ++i) data[length + i] = s[i];
    length += n;
  }
  void put(char const *s) { put(s, std::strlen(s)); }
  // value with at least digits digits (zeros before), then blanks before to
  // width characters.
  void number(uint32_t value, size_t digits, size_t width) {
    char buffer[16];
    size_t const n =
        static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer);
    size_t const padded = digits > n ? digits : n;
    size_t const total = width > padded ? width : padded;
    if (total > kMaxText - length) return;
    char *p = data + length;
    for (size_t i = padded; i < total; ++i) *p++ = ' ';  // pieces are short: plain loops
    for (size_t i = n; i < padded; ++i) *p++ = '0';
    for (size_t i = 0; i < n; ++i) *p++ = buffer[i];
    length += total;
  }
};

// The fields a format writes: the instant as local time in the zone, and
// the zone's offset at that instant (set only with a zone).
struct Local {
  _KivDateRec r;
  bool haveOffset;
  int64_t offset;  // seconds, east positive
};

Local localOf(KivRDate *date, KivMemHandle rule) {
  Local l;
  l.r = *date->getDatim();
  l.haveOffset = false;
  l.offset = 0;
  if (rule == 0) return l;
  uint32_t const seconds = static_cast<uint32_t>(date->getSeconds());
  _KivDateRec local;
  if (_KivDateFromSeconds(seconds, &local, rule) != 0) return l;
  local.milliseconds = l.r.milliseconds;
  l.r = local;
  l.haveOffset = true;
  int64_t const days = kivDateDaysFromCivil(local.year, local.month + 1, local.day);
  l.offset = ((days * 24 + local.hour) * 60 + local.minute) * 60 + local.second - seconds;
  return l;
}

void writeOffset(Text &out, int64_t offset) {
  if (offset == 0) return;
  int64_t const a = offset < 0 ? -offset : offset;
  char piece[16];
  piece[0] = offset < 0 ? '-' : '+';
  Text t;
  t.number(static_cast<uint32_t>(a / 3600), 2, 0);
  t.put(":", 1);
  t.number(static_cast<uint32_t>(a / 60 % 60), 2, 0);
  std::memcpy(piece + 1, t.data, t.length);
  out.put(piece, t.length + 1);
}

// One code c of run n.
void writeCode(Text &out, char c, size_t n, Local const &l, KivTimeZone const &zone) {
  _KivDateRec const &r = l.r;
  switch (c) {
    case 'y':
      if (n == 2)
        out.number(r.year % 100u, 2, 0);
      else
        out.number(r.year, 0, 4);
      break;
    case 'M':
      if (n <= 2)
        out.number(r.month + 1u, n, 0);
      else
        out.put(kNames[(n == 3 ? kShortMonths : kMonths) + r.month % 12]);
      break;
    case 'd':
      out.number(r.day, n, 0);
      break;
    case 'D':
      out.number(static_cast<uint32_t>(_KivDateDayOfYear(&r)), n, 0);
      break;
    case 'E':
      out.put(kNames[(n == 3 ? kShortDays : kDays) + r.weekday % 7]);
      break;
    case 'F':
      out.number(r.weekday, n, 0);
      break;
    case 'W':
      out.number(r.day % 7u, n, 0);
      break;
    case 'w':
      out.number(static_cast<uint32_t>(_KivDateIsoWeek(&r)), n, 0);
      break;
    case 'H':
      out.number(r.hour, n, 0);
      break;
    case 'k':
      out.number(r.hour + 1u, n, 0);
      break;
    case 'K':
      out.number(r.hour >= 12 ? r.hour - 12u : r.hour, n, 0);
      break;
    case 'h':
      out.number(r.hour >= 13 ? r.hour - 12u : r.hour, n, 0);
      break;
    case 'm':
      out.number(r.minute, n, 0);
      break;
    case 's':
      out.number(r.second, n, 0);
      break;
    case 'S':
      out.number(r.milliseconds, 3, n);
      break;
    case 'a':
      out.put(kNames[kAm + (r.hour >= 12 ? 1 : 0)]);
      break;
    case 'Z':
      if (l.haveOffset)
        writeOffset(out, l.offset);
      else
        out.put("Z", 1);
      break;
    case 'z': {
      if (zone.getRealObj() == nullptr) break;
      std::string const id = kivDateNarrowText(zone.getID());
      if (!id.empty() && id.size() <= 31) out.put(id.data(), id.size());
      break;
    }
    default:
      out.put(&c, 1);
      break;  // a character without a meaning writes itself once
  }
}

// ---------------------------------------------------------------------------
// Reading.

// The width a number code can be written with, when it is wider than the
// pattern's run: y 4, D and S 3, F and W 1, the others 2.
size_t writtenWidth(char c, size_t n) {
  switch (c) {
    case 'y':
      return n == 2 ? 2 : 4;
    case 'D':
    case 'S':
      return 3;
    case 'F':
    case 'W':
      return 1;
    default:
      return 2;
  }
}

bool isNumberCode(char c, size_t n) {
  switch (c) {
    case 'y':
    case 'd':
    case 'D':
    case 'F':
    case 'W':
    case 'w':
    case 'H':
    case 'k':
    case 'K':
    case 'h':
    case 'm':
    case 's':
    case 'S':
      return true;
    case 'M':
      return n <= 2;
    default:
      return false;
  }
}

struct Reader {
  char const *p;
  char const *end;

  size_t left() const { return static_cast<size_t>(end - p); }
  void skip(size_t n) { p += n < left() ? n : left(); }

  // A number of n characters: blanks before the first digit skipped, '+'
  // skipped, '-' negates, digits accumulate, another character ends it;
  // the text moves on by n. Where the code is written wider than n, the
  // digits go on up to that width.
  int64_t number(size_t n, size_t wide) {
    char const *const start = p;
    size_t const limit = wide > n ? wide : n;
    bool negative = false, digits = false;
    int64_t value = 0;
    char const *q = p;
    while (q < end && static_cast<size_t>(q - start) < limit) {
      char const c = *q;
      if (static_cast<size_t>(q - start) >= n && !isDigit(c)) break;
      if (isDigit(c)) {
        if (value < 100000000) value = value * 10 + (c - '0');
        digits = true;
      } else if (c == '+' || (isBlank(c) && !digits)) {
        // skipped
      } else if (c == '-') {
        negative = true;
      } else {
        break;
      }
      ++q;
    }
    p = start;
    skip(n);
    if (q > p) p = q;
    return negative ? -value : value;
  }

  // The index of the first of count names from first that the text starts
  // with (ASCII case ignored), its name consumed; else 0 and n consumed.
  int name(int first, int count, size_t n) {
    for (int i = 0; i < count; ++i) {
      char const *const s = kNames[first + i];
      size_t const length = std::strlen(s);
      if (length > left()) continue;
      size_t k = 0;
      while (k < length && lower(p[k]) == lower(s[k])) ++k;
      if (k == length) {
        p += length;
        return i;
      }
    }
    skip(n);
    return 0;
  }

  bool startsWith(char const *s) const {
    size_t const length = std::strlen(s);
    if (length > left()) return false;
    for (size_t k = 0; k < length; ++k)
      if (lower(p[k]) != lower(s[k])) return false;
    return true;
  }

  // [+|-]hh[:]mm after a sign: at most two hour and two minute digits; the
  // text moves on after the last digit read. False for an offset above
  // 23:59.
  bool offset(int32_t *seconds) {
    bool const negative = *p++ == '-';
    int hours = 0, minutes = 0, count = 0;
    while (p < end && count < 2 && isDigit(*p)) {
      hours = hours * 10 + (*p++ - '0');
      ++count;
    }
    char const *const afterHours = p;
    if (p < end && *p == ':') ++p;
    count = 0;
    while (p < end && count < 2 && isDigit(*p)) {
      minutes = minutes * 10 + (*p++ - '0');
      ++count;
    }
    if (count == 0) p = afterHours;
    if (hours > 23 || minutes > 59) return false;
    *seconds = (hours * 60 + minutes) * 60 * (negative ? -1 : 1);
    return true;
  }
};

// A new fixed-offset zone of offset seconds; empty when it cannot be made.
KivTimeZone fixedZone(int32_t offset) {
  KivMemHandle rule = 0;
  if (_KivDateMakeZoneRule(0, 0, 0, 0, 0, offset, 0, &rule) != 0) return KivTimeZone();
  KivRTimeZone *zone = new KivRTimeZone();
  KivTimeZone handle(static_cast<KivBridgeToObject *>(zone));
  zone->set(rule);
  _KivMMFreeLocked(&rule, __FILE__, __LINE__);
  return handle;
}

// What a text holds, each number as read (checked before it is cut).
struct Read {
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
  bool pm = false, am = false, bad = false;
};

void readNumber(Reader &in, char c, size_t n, Read &v) {
  int64_t const x = in.number(n, writtenWidth(c, n));
  switch (c) {
    case 'y':
      v.year = x;
      break;
    case 'M':
      v.month = x > 0 ? x - 1 : x;
      break;
    case 'd':
      v.day = x;
      break;
    case 'H':
      v.hour = x;
      break;
    case 'k':
      v.hour = x - 1;
      break;
    case 'K':
      v.hour = x > 11 ? x - 12 : x;
      break;
    case 'h':
      v.hour = x >= 13 ? x - 12 : x;
      break;
    case 'm':
      v.minute = x;
      break;
    case 's':
      v.second = x;
      break;
    case 'S':
      v.milliseconds = x;
      break;
    default:
      return;  // D, F, W and w are read and not kept
  }
  if (x < 0 || (c == 'k' && x == 0)) v.bad = true;
}

bool inRange(Read const &v) {
  return !v.bad && v.year >= 0 && v.year <= 65535 && v.month >= 0 && v.month <= 11 && v.day >= 0 &&
         v.day <= 31 && v.hour >= 0 && v.hour <= 23 && v.minute >= 0 && v.minute <= 59 &&
         v.second >= 0 && v.second <= 59 && v.milliseconds >= 0 && v.milliseconds <= 999;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life.

KivRDateFormat::KivRDateFormat() : _pattern(kDefaultPattern), _patternText(kDefaultPattern) {}

KivObject KivRDateFormat::createAnother() { return KivObject(new KivRDateFormat()); }
int KivRDateFormat::equals(KivObject const &) { return 0; }
KivString KivRDateFormat::toString() { return _pattern; }

void KivRDateFormat::applyPattern(KivString const &pattern) {
  _pattern = pattern;
  _patternText = kivDateNarrowText(pattern);
}
void KivRDateFormat::setTimeZone(KivTimeZone const &zone) { _zone = zone; }

// ---------------------------------------------------------------------------
// Writing and reading.

KivString KivRDateFormat::format(KivDate const &date) {
  KivRDate *d = kivDOMReal<KivRDate>(date);
  std::string const &pattern = _patternText;
  if (pattern.empty() || d == nullptr) return KivString(" ");
  Local const l = localOf(d, kivTimeZoneRule(_zone));
  Text out;
  size_t const size = pattern.size();
  for (size_t i = 0; i < size;) {
    char const c = pattern[i];
    size_t const n = runAt(pattern, i);
    if (c == '\'') {
      // The next character literally; the walk moves on by n from it.
      if (i + 1 < size) out.put(&pattern[i + 1], 1);
      i += 1 + n;
      continue;
    }
    writeCode(out, c, n, l, _zone);
    i += n;
  }
  if (out.length == 0) return KivString(" ");
  return KivString(out.data, 0, static_cast<long>(out.length));
}

KivDate KivRDateFormat::parse(KivString const &text) {
  std::string const &pattern = _patternText;
  std::string const input = kivDateNarrowText(text);
  if (pattern.empty() || input.empty()) return KivDate();
  Reader in{input.data(), input.data() + input.size()};
  Read v;
  size_t const size = pattern.size();
  for (size_t i = 0; i < size;) {
    char const c = pattern[i];
    size_t const n = runAt(pattern, i);
    size_t step = n;
    if (isNumberCode(c, n)) {
      readNumber(in, c, n, v);
    } else if (c == 'M') {
      v.month = n == 3 ? in.name(kShortMonths, 12, n) : in.name(kMonths, 12, n);
    } else if (c == 'E') {
      if (n == 3)
        in.name(kShortDays, 7, n);
      else
        in.name(kDays, 7, n);
    } else if (c == 'a') {
      if (in.startsWith("pm")) {
        v.pm = true;
        v.am = false;
      } else if (in.startsWith("am")) {
        v.am = true;
        v.pm = false;
      }
      in.skip(2);
    } else if (c == 'Z') {
      if (in.left() > 0 && (*in.p == '+' || *in.p == '-')) {
        int32_t offset = 0;
        if (in.offset(&offset))
          _zone = fixedZone(offset);
        else
          v.bad = true;
      } else if (in.left() > 0 && *in.p == 'Z') {
        in.skip(1);
      }
    } else if (c == 'z') {
      char const *const from = in.p;
      while (in.p < in.end && (isLetter(*in.p) || isDigit(*in.p) || *in.p == '_' || *in.p == '&'))
        ++in.p;
      _zone = KivTimeZone::getTimeZone(KivString(from, 0, static_cast<long>(in.p - from)));
    } else {
      in.skip(n);
      if (c == '\'') step = n + (n % 2);
    }
    i += step;
  }
  if (v.pm && v.hour < 12) v.hour += 12;
  if (v.am && v.hour == 12) v.hour = 0;

  KivRDate *date = new KivRDate();
  KivDate result(static_cast<KivBridgeToObject *>(date));
  if (!inRange(v)) return result;  // the cleared date
  _KivDateRec r = {static_cast<uint16_t>(v.year),  static_cast<uint8_t>(v.month),
                   static_cast<uint8_t>(v.day),    0,
                   static_cast<uint8_t>(v.hour),   static_cast<uint8_t>(v.minute),
                   static_cast<uint8_t>(v.second), static_cast<uint16_t>(v.milliseconds)};
  KivMemHandle const rule = kivTimeZoneRule(_zone);
  date->_setDate(&r, &rule);
  return result;
}
