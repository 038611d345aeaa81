// The system's time zone as one daylight-saving rule: the POSIX TZ rule of
// $TZ, or the footer rule of a TZif file ($TZ naming one, else /etc/localtime).
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "native/_KivDate.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Zeroing sets the month of both changes to 0, the mark of a zone without daylight saving; the 4
// bytes copied include the terminator.
void setUtc(_KivDateZoneInfo *out) {
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->standardName, "UTC", 4);
}

// A zone name: three or more letters, or <...> of letters, digits, '+' and '-'.
bool parseName(char const *&p, char *out) {
  char const *from = p;
  size_t length = 0;
  // The brackets are not stored: "<+03>-3" yields the name "+03" and leaves p at "-3".
  if (*p == '<') {
    from = ++p;
    while (isAlpha(*p) || isDigit(*p) || *p == '+' || *p == '-') ++p;
    if (*p != '>') return false;
    length = static_cast<size_t>(p - from);
    ++p;
  } else {
    while (isAlpha(*p)) ++p;
    length = static_cast<size_t>(p - from);
  }
  if (length < 3 || length >= KIV_DATE_ZONE_NAME_MAX) return false;
  std::memcpy(out, from, length);
  out[length] = '\0';
  return true;
}

// Up to `maxDigits` digits, at most `limit`.
bool parseNumber(char const *&p, int maxDigits, int limit, int *value) {
  if (!isDigit(*p)) return false;
  int v = 0, digits = 0;
  while (isDigit(*p)) {
    // Surplus digits fail instead of being left for the caller; as callers allow at most three, v
    // stays within 999 and cannot overflow.
    if (++digits > maxDigits) return false;
    v = v * 10 + (*p++ - '0');
  }
  if (v > limit) return false;
  *value = v;
  return true;
}

// [+|-]hh[:mm[:ss]] in seconds.
bool parseClock(char const *&p, int maxHours, int32_t *seconds) {
  int sign = 1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  int h = 0, m = 0, s = 0;
  if (!parseNumber(p, 3, maxHours, &h)) return false;
  if (*p == ':') {
    ++p;
    // A colon must be followed by digits: "-5:30" gives -19,800, while "5:" fails.
    if (!parseNumber(p, 2, 59, &m)) return false;
    if (*p == ':') {
      ++p;
      if (!parseNumber(p, 2, 59, &s)) return false;
    }
  }
  *seconds = sign * (h * 3600 + m * 60 + s);
  return true;
}

// Day d (0-based) of a common year as a fixed day of a month.
void fixedDay(int dayOfYear, _KivDateZoneChange *change) {
  int month = 0;
  while (month < 11 && dayOfYear >= mdays[0][month]) dayOfYear -= mdays[0][month++];
  // Day 365, which a bare n may give, lies past a common year: 31 remains in December and is cut
  // to 30, so the change falls on 31 December.
  if (dayOfYear >= mdays[0][month]) dayOfYear = mdays[0][month] - 1;
  change->month = month + 1;
  change->week = 0;
  change->weekday = 0;
  change->day = dayOfYear + 1;
}

// Jn, n or Mm.w.d, then an optional /time (02:00:00 by default).
bool parseChange(char const *&p, _KivDateZoneChange *change) {
  std::memset(change, 0, sizeof *change);
  int n = 0;
  if (*p == 'J') {
    ++p;
    if (!parseNumber(p, 3, 365, &n) || n < 1) return false;
    fixedDay(n - 1, change);
  } else if (*p == 'M') {
    ++p;
    int m = 0, w = 0, d = 0;
    // The separator is tested last, so p steps over it only after a valid number; a mismatch, even
    // at the terminator, returns before p is read again.
    if (!parseNumber(p, 2, 12, &m) || m < 1 || *p++ != '.') return false;
    if (!parseNumber(p, 1, 5, &w) || w < 1 || *p++ != '.') return false;
    if (!parseNumber(p, 1, 6, &d)) return false;
    change->month = m;
    change->week = w;
    change->weekday = d;
  } else {
    if (!parseNumber(p, 3, 365, &n)) return false;
    fixedDay(n, change);
  }
  change->time = 7200;
  if (*p == '/') {
    ++p;
    // The time may be signed and span days: "/-1" gives -3,600, an hour before the change day
    // begins.
    if (!parseClock(p, 167, &change->time)) return false;
  }
  return true;
}

bool parseRules(char const *&p, _KivDateZoneInfo *z) {
  if (*p++ != ',' || !parseChange(p, &z->start)) return false;
  if (*p++ != ',' || !parseChange(p, &z->end)) return false;
  return true;
}

uint64_t bigEndian32(unsigned char const *p) {
  // Each byte is widened before shifting, so a high top byte cannot reach an int's sign bit, and
  // the products in blockSize are computed in 64 bits.
  return (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | p[3];
}

// Size of the data block after a TZif header; `timeSize` 4 (version 1) or 8.
bool blockSize(std::string const &data, uint64_t at, uint64_t timeSize, uint64_t *size) {
  // The length test must come first, since data.size() - 44 would wrap for shorter data. Only the
  // header is known to fit; callers must check the block size against the data themselves.
  if (data.size() < 44 || at > data.size() - 44 || data.compare(at, 4, "TZif") != 0) return false;
  unsigned char const *h = reinterpret_cast<unsigned char const *>(data.data()) + at + 20;
  uint64_t isut = bigEndian32(h), isstd = bigEndian32(h + 4), leap = bigEndian32(h + 8);
  uint64_t time = bigEndian32(h + 12), type = bigEndian32(h + 16), chars = bigEndian32(h + 20);
  *size = time * timeSize + time + type * 6 + chars + leap * (timeSize + 4) + isstd + isut;
  return true;
}

}  // namespace

long kivDateParseZoneText(char const *text, _KivDateZoneInfo *out) {
  if (!text || !out) return KIV_DATE_ZONE_ERROR;
  // The result is built in a local and copied out only on success, so a failed attempt leaves the
  // caller's record untouched.
  _KivDateZoneInfo z = {};
  char const *p = text;
  int32_t west = 0;
  if (!parseName(p, z.standardName) || !parseClock(p, 24, &west)) return KIV_DATE_ZONE_ERROR;
  // The text counts hours west of universal time, the record seconds east: "CET-1CEST" reads
  // -3,600 and stores 3,600. Without a daylight offset of its own, CEST becomes 7,200 east, so
  // savings is 3,600.
  z.offset = -west;
  if (*p != '\0') {
    if (!parseName(p, z.daylightName)) return KIV_DATE_ZONE_ERROR;
    int32_t daylightEast = z.offset + 3600;
    if (*p != ',' && *p != '\0') {
      if (!parseClock(p, 24, &west)) return KIV_DATE_ZONE_ERROR;
      daylightEast = -west;
    }
    z.savings = daylightEast - z.offset;
    if (*p == '\0') {
      char const *usual = ",M3.2.0,M11.1.0";  // what the C library assumes
      // The assumed rule is read through its own pointer, leaving p at the end of the text for the
      // check below.
      parseRules(usual, &z);
    } else if (!parseRules(p, &z)) {
      return KIV_DATE_ZONE_ERROR;
    }
    if (*p != '\0') return KIV_DATE_ZONE_ERROR;
  }
  *out = z;
  return 0;
}

long kivDateReadZoneFile(char const *path, _KivDateZoneInfo *out) {
  if (!path || !out) return KIV_DATE_ZONE_ERROR;
  std::string data;
  long code = kivDateReadFile(path, &data);
  if (code != 0) return code;
  uint64_t v1 = 0, v2 = 0;
  if (!blockSize(data, 0, 4, &v1)) return KIV_DATE_ZONE_ERROR;
  if (data[4] == '\0') {  // version 1: no footer rule
    setUtc(out);
    return 0;
  }
  // The first block, with 4-byte times, is only skipped; a second header and block with 8-byte
  // times follow, and the footer comes after those, between two newlines.
  uint64_t second = 44 + v1;
  if (second > data.size() || !blockSize(data, second, 8, &v2)) return KIV_DATE_ZONE_ERROR;
  uint64_t footer = second + 44 + v2;
  if (footer >= data.size() || data[footer] != '\n') return KIV_DATE_ZONE_ERROR;
  size_t end = data.find('\n', footer + 1);
  if (end == std::string::npos) return KIV_DATE_ZONE_ERROR;
  std::string rule = data.substr(footer + 1, end - footer - 1);
  if (rule.empty()) {
    setUtc(out);
    return 0;
  }
  // c_str() would end at an embedded zero byte, and the parser would accept the part before it as
  // the whole rule.
  if (rule.find('\0') != std::string::npos) return KIV_DATE_ZONE_ERROR;
  return kivDateParseZoneText(rule.c_str(), out);
}

long kivDateSystemZone(_KivDateZoneInfo *out) {
  if (!out) return KIV_DATE_ZONE_ERROR;
  char const *tz = std::getenv("TZ");
  std::string path;
  if (!tz) {
    path = "/etc/localtime";
  } else {
    // Rule text is tried before a file name: "EST5EDT" is taken as a rule, while "Europe/Paris"
    // fails at the slash and goes on as a name. A leading colon skips this attempt.
    if (*tz != ':' && kivDateParseZoneText(tz, out) == 0) return 0;
    char const *name = *tz == ':' ? tz + 1 : tz;
    if (*name == '\0') {
      setUtc(out);
      return 0;
    }
    if (*name == '/') {
      path = name;
    } else {
      // A zone name stays inside the zone folder.
      std::string relative = std::string("/") + name + "/";
      // The slashes added at both ends let one search find ".." as a first, middle or last
      // component, while a name such as "a..b" passes.
      if (relative.find("/../") != std::string::npos) {
        setUtc(out);
        return KIV_DATE_ZONE_ERROR;
      }
      char const *dir = std::getenv("TZDIR");
      path = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + name;
    }
  }
  if (path.size() >= PATH_MAX) {
    setUtc(out);
    return KIV_DATE_ZONE_ERROR;
  }
  long code = kivDateReadZoneFile(path.c_str(), out);
  if (code == 0) return 0;
  // Also replaces whatever the output held, so callers get a usable record on failure; a missing
  // file then counts as success.
  setUtc(out);
  return code == KIV_DATE_ZONE_MISSING ? 0 : KIV_DATE_ZONE_ERROR;
}
