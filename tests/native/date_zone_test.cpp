/*
 * Checks how the native date layer reads a time zone and converts with it, using the C library as
 * the measure. Zones arrive as TZ text, as small zone files built in memory, or through the
 * environment. Each is rendered to one line so that results can be compared as strings. The oracle
 * tests go further: they set TZ, turn the system zone into a rule handle, and convert many
 * instants both ways beside localtime_r and mktime. TZ is state of the whole process, so it must
 * be set before the rule is made and stay set until the last C library call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "native/_KivDate.h"

namespace {

// Sets $TZ (or unsets it for null) for one scope, and restores it.
class ScopedTz {
 public:
  // The old value is copied into a string before set() runs, because setenv may invalidate the
  // pointer that getenv returned.
  explicit ScopedTz(char const *value) {
    char const *old = std::getenv("TZ");
    // Kept apart from the text, since an empty TZ and an unset TZ are different settings and the
    // destructor must bring back the right one.
    had_ = old != nullptr;
    if (had_) old_ = old;
    set(value);
  }
  ~ScopedTz() { set(had_ ? old_.c_str() : nullptr); }

 private:
  static void set(char const *value) {
    if (value) {
      setenv("TZ", value, 1);
    } else {
      unsetenv("TZ");
    }
    // localtime_r need not look at TZ again by itself, so the C library is told of each change
    // here.
    tzset();
  }
  bool had_ = false;
  std::string old_;
};

// The name depends on the process id alone, so all tests of one process share the path. A folder
// left behind is reused, as the result of mkdir is ignored; each caller removes its own files and
// then the folder.
std::string tempDir() {
  std::string dir = "/tmp/kiv-date-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  return dir;
}

// Writes the highest byte first, as TZif requires: 3600 is 0x0E10 and becomes 00 00 0E 10.
void put32(std::string *out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(v >> shift));
}

// A minimal TZif version 2 file: one transition at the start of 32-bit time
// into one type "CET" (+1:00), then the footer rule that governs every later
// instant. The C library reads it too.
std::string tzifWithFooter(std::string const &footer, char version = '2') {
  std::string out;
  auto header = [&] {
    // The header takes 44 bytes: 4 of magic, 1 of version, 15 reserved and six counts of 4. The
    // counts must match what types() and the transition time add after it.
    out += "TZif";
    out.push_back(version);
    out.append(15, '\0');
    put32(&out, 0);  // isutcnt
    put32(&out, 0);  // isstdcnt
    put32(&out, 0);  // leapcnt
    put32(&out, 1);  // timecnt
    put32(&out, 1);  // typecnt
    put32(&out, 4);  // charcnt
  };
  auto types = [&] {
    out.push_back('\0');  // the transition's type index
    put32(&out, 3600);    // utoff
    out.push_back('\0');  // isdst
    out.push_back('\0');  // designation index
    // The length 4 takes in the terminating zero, which charcnt counts as well.
    out.append("CET", 4);
  };
  header();
  put32(&out, 0x80000000u);  // 32-bit transition time
  types();
  // A version 1 file ends after the 32-bit block, so the footer argument has no effect for it.
  if (version == '\0') return out;
  // Later versions repeat the header and data with the same counts; only the transition time grows
  // to eight bytes, written here as two halves, high half first.
  header();
  put32(&out, 0xFFFFFFFFu);  // 64-bit transition time, -2^31
  put32(&out, 0x80000000u);
  types();
  out += "\n" + footer + "\n";
  return out;
}

// A failed ASSERT returns from this helper only, and the calling test goes on.
void writeFile(std::string const &path, std::string const &data) {
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
  std::fclose(f);
}

// Prints standard name, offset, daylight name and savings, then both changes. Months count from 1
// here, and week 0 goes with a change on a fixed day of the month, as in "m3 w0 d0 day1" for 1
// March.
std::string describe(_KivDateZoneInfo const &z) {
  char buf[256];
  auto change = [](_KivDateZoneChange const &c) {
    char b[64];
    std::snprintf(b, sizeof b, "m%d w%d d%d day%d t%d", c.month, c.week, c.weekday, c.day,
                  static_cast<int>(c.time));
    return std::string(b);
  };
  std::snprintf(buf, sizeof buf, "%s %d %s %d | %s | %s", z.standardName,
                static_cast<int>(z.offset), z.daylightName, static_cast<int>(z.savings),
                change(z.start).c_str(), change(z.end).c_str());
  return buf;
}

std::string parsed(char const *text) {
  _KivDateZoneInfo z;
  // The filler makes any field the parser leaves unwritten show up in the text, so "UTC0" passes
  // only if its empty daylight name and zero changes were really stored.
  std::memset(&z, 0x55, sizeof z);
  long code = kivDateParseZoneText(text, &z);
  return code == 0 ? describe(z) : "error " + std::to_string(code);
}

// The native rule for the system zone.
KivMemHandle systemRule() {
  _KivDateZoneInfo z;
  EXPECT_EQ(kivDateSystemZone(&z), 0);
  KivMemHandle h = 0;
  // No savings and no start month mean a zone without daylight time, for which the offset alone is
  // enough.
  if (z.savings == 0 && z.start.month == 0) {
    EXPECT_EQ(_KivDateMakeZoneRule(0, 0, 0, 0, 0, z.offset, 0, &h), 0);
  } else {
    // The call below passes weekday and week but no day of the month, so a change on a fixed day
    // could not be expressed.
    EXPECT_NE(z.start.week, 0);
    // Zone months count from 1 and rule months from 0, so March goes in as 2. The last flag marks
    // a daylight period that spans the new year: October to April gives 10 > 4 and so 1. The hours
    // of the changes are not passed, so runOracle suits only zones whose hours agree with the
    // rule's own.
    EXPECT_EQ(_KivDateMakeZoneRuleEx(z.start.weekday, z.start.week, z.start.month - 1,
                                     z.end.weekday, z.end.week, z.end.month - 1, z.savings,
                                     z.offset, z.start.month > z.end.month ? 1 : 0, &h),
              0);
  }
  return h;
}

// Leaves out tm_isdst on purpose: two instants of a repeated hour differ in that flag but show the
// same clock.
bool sameLocal(tm const &a, tm const &b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// mktime of the record's fields with a given daylight flag; -1 when the
// fields do not name that kind of time.
int64_t mktimeWith(_KivDateRec const &r, int isdst) {
  tm t = {};
  t.tm_year = r.year - 1900;
  t.tm_mon = r.month;
  t.tm_mday = r.day;
  t.tm_hour = r.hour;
  t.tm_min = r.minute;
  t.tm_sec = r.second;
  // With -1 the C library decides whether daylight time applies; 0 and 1 force a reading.
  t.tm_isdst = isdst;
  return static_cast<int64_t>(mktime(&t));
}

std::vector<uint32_t> instants() {
  std::vector<uint32_t> out = {0u, 2147483647u, 2147483648u, 4294967295u};
  for (int year : {1970, 1972, 2004, 2024, 2038, 2105, 2106}) {
    tm jan = {};
    jan.tm_year = year - 1900;
    jan.tm_mday = 1;
    // A day is added on both sides because local years start at other instants than UTC years; at
    // +10:00 the new year comes ten hours early.
    int64_t begin = timegm(&jan) - 86400;
    tm next = jan;
    next.tm_year += 1;
    int64_t end = timegm(&next) + 86400;
    // Every hour of the year, and minutes and seconds next to each full hour
    // at the ends of months and at the changes of the zone in force.
    for (int64_t h = begin; h < end; h += 3600) {
      // For the hour at 7200 this gives 7199, 7200, 7201, 8999 and 10799, so both sides of a
      // change on the full hour are tried.
      for (int64_t d : {-1, 0, 1, 1799, 3599}) {
        int64_t s = h + d;
        // The range is tested in 64 bits before narrowing; otherwise the day before 1970 and the
        // part of 2106 past the 32-bit limit would wrap round to other instants.
        if (s >= 0 && s <= 4294967295LL) out.push_back(static_cast<uint32_t>(s));
      }
    }
  }
  return out;
}

// _KivDateFromSeconds equals localtime_r; _KivDateToSeconds of the local time
// equals mktime, and in a repeated hour takes the reading `repeated` (1 daylight, 0 standard).
void runOracle(char const *tz, int repeated, int skipped, std::vector<_KivDateRec> const &gaps) {
  SCOPED_TRACE(tz);
  ScopedTz scope(tz);
  // Must follow the ScopedTz above, since the system zone is taken from TZ.
  KivMemHandle rule = systemRule();
  ASSERT_NE(rule, 0u);
  int failures = 0, repeatedSeen = 0;
  for (uint32_t s : instants()) {
    // Stops after eight mismatches, as a wrong rule would otherwise report thousands.
    if (failures >= 8) break;
    time_t t = static_cast<time_t>(s);
    tm local;
    localtime_r(&t, &local);
    _KivDateRec r;
    ASSERT_EQ(_KivDateFromSeconds(s, &r, rule), 0);
    if (r.year != local.tm_year + 1900 || r.month != local.tm_mon || r.day != local.tm_mday ||
        r.weekday != local.tm_wday || r.hour != local.tm_hour || r.minute != local.tm_min ||
        r.second != local.tm_sec) {
      ADD_FAILURE() << s << ": local " << asctime(&local) << " got " << r.year << "-" << r.month + 1
                    << "-" << int(r.day) << " " << int(r.hour) << ":" << int(r.minute) << ":"
                    << int(r.second) << " w" << int(r.weekday);
      ++failures;
      continue;
    }
    // The conversion gets a copy, so the comparison below can tell whether it altered the record.
    // An altered record no longer stands for s and is passed over.
    _KivDateRec back = r;
    uint32_t got = 0;
    ASSERT_EQ(_KivDateToSeconds(&back, &got, rule), 0);
    if (std::memcmp(&back, &r, sizeof r) != 0) continue;  // clamped record
    int64_t want = mktimeWith(r, -1);
    if (got == want && got == s) continue;
    // Only a repeated hour may differ from mktime or from the instant itself,
    // and then by the layer's fixed reading.
    int64_t asStandard = mktimeWith(r, 0), asDaylight = mktimeWith(r, 1);
    tm l0, l1;
    time_t t0 = static_cast<time_t>(asStandard), t1 = static_cast<time_t>(asDaylight);
    localtime_r(&t0, &l0);
    localtime_r(&t1, &l1);
    bool ambiguous = asStandard != asDaylight && sameLocal(l0, local) && sameLocal(l1, local);
    int64_t choice = repeated ? asDaylight : asStandard;
    repeatedSeen += ambiguous;
    if (!ambiguous || got != choice) {
      ADD_FAILURE() << s << " (" << asctime(&local) << "): ToSeconds " << got << ", mktime " << want
                    << (ambiguous ? " (repeated hour)" : "");
      ++failures;
    }
  }
  // Each repeated hour shows twice and is read one way, so one of them lands here.
  EXPECT_EQ(repeatedSeen > 0, !gaps.empty());
  // Skipped hours: wall times that never happen read as `skipped` says.
  for (auto const &g : gaps) {
    _KivDateRec r = g;
    uint32_t got = 0;
    ASSERT_EQ(_KivDateToSeconds(&r, &got, rule), 0);
    // Read as daylight time, 02:30 on 28 March 2004 in Central Europe means 00:30 UTC; read as
    // standard time it means 01:30 UTC.
    EXPECT_EQ(got, mktimeWith(g, skipped)) << g.year << "-" << g.month + 1 << "-" << int(g.day)
                                           << " " << int(g.hour) << ":" << int(g.minute);
  }
  _KivMMFreeLocked(&rule, __FILE__, __LINE__);
}

// Takes the month from 1 and stores it from 0, like tm_mon. Seconds and weekday stay zero.
_KivDateRec wall(int year, int month1, int day, int hour, int minute) {
  _KivDateRec r = {};
  r.year = static_cast<uint16_t>(year);
  r.month = static_cast<uint8_t>(month1 - 1);
  r.day = static_cast<uint8_t>(day);
  r.hour = static_cast<uint8_t>(hour);
  r.minute = static_cast<uint8_t>(minute);
  return r;
}

// POSIX offsets count westward, so CET-1 lies one hour ahead of UTC. Without a time a change falls
// at 02:00.
char const kCet[] = "CET-1CEST,M3.5.0,M10.5.0/3";
char const kSouth[] = "AEST-10AEDT,M10.1.0/1,M4.1.0/2";

// First and last minute of the skipped hour, then a date beyond the signed 32-bit limit of January
// 2038.
std::vector<_KivDateRec> const kCetGaps = {wall(2004, 3, 28, 2, 0), wall(2004, 3, 28, 2, 59),
                                           wall(2038, 3, 28, 2, 30)};
// The skipped hour begins at 01:00 here, as the "/1" in the rule says.
std::vector<_KivDateRec> const kSouthGaps = {wall(2004, 10, 3, 1, 0), wall(2004, 10, 3, 1, 59),
                                             wall(2024, 10, 6, 1, 30)};

}  // namespace

TEST(DateZoneText, ParsesPosixRules) {
  // The expected text is in the form describe() prints. Offsets change sign, so "-3:30" gives 3 *
  // 3600 + 30 * 60 = 12600. Savings are daylight minus standard offset and can be negative:
  // IST-1GMT0 gives 0 - 3600. Change times may be negative or pass 24 hours, as "/26" gives 93600.
  // EST5EDT names no changes and gets the second Sunday of March and the first of November.
  struct Case {
    char const *text, *want;
  } const cases[] = {
      {kCet, "CET 3600 CEST 3600 | m3 w5 d0 day0 t7200 | m10 w5 d0 day0 t10800"},
      {kSouth, "AEST 36000 AEDT 3600 | m10 w1 d0 day0 t3600 | m4 w1 d0 day0 t7200"},
      {"UTC0", "UTC 0  0 | m0 w0 d0 day0 t0 | m0 w0 d0 day0 t0"},
      {"EST5EDT", "EST -18000 EDT 3600 | m3 w2 d0 day0 t7200 | m11 w1 d0 day0 t7200"},
      {"<+0330>-3:30", "+0330 12600  0 | m0 w0 d0 day0 t0 | m0 w0 d0 day0 t0"},
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
       "-03 -10800 -02 3600 | m3 w5 d0 day0 t-7200 | m10 w5 d0 day0 t-3600"},
      {"IST-2IDT,M3.4.4/26,M10.5.0",
       "IST 7200 IDT 3600 | m3 w4 d4 day0 t93600 | m10 w5 d0 day0 t7200"},
      {"IST-1GMT0,M10.5.0,M3.5.0/1",
       "IST 3600 GMT -3600 | m10 w5 d0 day0 t7200 | m3 w5 d0 day0 t3600"},
      {"NZST-12:00:00NZDT-13:00:00,M9.5.0,M4.1.0/3",
       "NZST 43200 NZDT 3600 | m9 w5 d0 day0 t7200 | m4 w1 d0 day0 t10800"},
      // Julian days of a common year: J60 and 59 are both 1 March.
      {"AAA3BBB,J60/0,J365/25", "AAA -10800 BBB 3600 | m3 w0 d0 day1 t0 | m12 w0 d0 day31 t90000"},
      {"AAA3BBB,59,365", "AAA -10800 BBB 3600 | m3 w0 d0 day1 t7200 | m12 w0 d0 day31 t7200"},
  };
  for (auto const &c : cases) EXPECT_EQ(parsed(c.text), c.want) << c.text;
  // Among the refused texts are names without an offset, a missing second change, month 13, week
  // 6, weekday 7, day J0, hour 168, trailing characters, an unclosed bracket and names too short
  // or too long.
  for (char const *bad :
       {"", "CET", "Europe/Paris", ":CET", "CE-1", "CET-1CEST,M3.5.0", "CET-1CEST,M13.5.0,M10.5.0",
        "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0", "CET-25", "CET-1CEST,J0,J365",
        "CET-1CEST,M3.5.0,M10.5.0/168", "CET-1CEST,M3.5.0,M10.5.0x", "<CET-1",
        "CETTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT-1"}) {
    EXPECT_EQ(parsed(bad), "error 33280") << bad;
  }
}

TEST(DateZoneFile, ReadsTheFooterRule) {
  std::string dir = tempDir();
  std::string v2 = dir + "/cet", v1 = dir + "/v1", bare = dir + "/bare", junk = dir + "/junk",
              cut = dir + "/cut";
  writeFile(v2, tzifWithFooter(kCet));
  writeFile(v1, tzifWithFooter("", '\0'));
  writeFile(bare, tzifWithFooter(""));
  // Longer than the 44 bytes of a header, so it has to be refused for its content and not for its
  // length.
  writeFile(junk, "not a zone file at all, but long enough to hold a header......");
  std::string whole = tzifWithFooter(kCet);
  writeFile(cut, whole.substr(0, whole.size() - 1));  // footer without its closing newline

  _KivDateZoneInfo z;
  ASSERT_EQ(kivDateReadZoneFile(v2.c_str(), &z), 0);
  EXPECT_EQ(describe(z), parsed(kCet));
  // Without a footer rule the answer is UTC, even though the type inside these files says CET at
  // +1:00.
  for (std::string const &utc : {v1, bare}) {
    ASSERT_EQ(kivDateReadZoneFile(utc.c_str(), &z), 0) << utc;
    EXPECT_EQ(describe(z), parsed("UTC0")) << utc;
  }
  EXPECT_EQ(kivDateReadZoneFile(junk.c_str(), &z), KIV_DATE_ZONE_ERROR);
  EXPECT_EQ(kivDateReadZoneFile(cut.c_str(), &z), KIV_DATE_ZONE_ERROR);
  // A missing file has its own code, apart from a damaged one, because the system zone falls back
  // to UTC only for the former.
  EXPECT_EQ(kivDateReadZoneFile((dir + "/missing").c_str(), &z), KIV_DATE_ZONE_MISSING);
  EXPECT_EQ(kivDateReadZoneFile(dir.c_str(), &z), KIV_DATE_ZONE_ERROR);
  for (std::string const &f : {v2, v1, bare, junk, cut}) unlink(f.c_str());
  rmdir(dir.c_str());
}

TEST(DateZoneSystem, SourcesOfTheZone) {
  std::string dir = tempDir();
  mkdir((dir + "/Area").c_str(), 0700);
  std::string city = dir + "/Area/City";
  writeFile(city, tzifWithFooter(kSouth));
  // Zone names are looked up below this folder, so the test does not depend on the zones installed
  // on the machine.
  setenv("TZDIR", dir.c_str(), 1);
  // Clears TZDIR also when an ASSERT leaves the test early.
  struct Unset {
    ~Unset() { unsetenv("TZDIR"); }
  } unsetAtEnd;
  _KivDateZoneInfo z;
  {
    ScopedTz tz(kCet);
    ASSERT_EQ(kivDateSystemZone(&z), 0);
    EXPECT_EQ(describe(z), parsed(kCet));
  }
  for (char const *name : {"Area/City", ":Area/City"}) {
    ScopedTz tz(name);
    ASSERT_EQ(kivDateSystemZone(&z), 0) << name;
    EXPECT_EQ(describe(z), parsed(kSouth)) << name;
  }
  {
    ScopedTz tz((":" + city).c_str());
    ASSERT_EQ(kivDateSystemZone(&z), 0);
    EXPECT_EQ(describe(z), parsed(kSouth));
  }
  // Empty text, a lone colon and a name without a file all count as UTC and succeed.
  for (char const *utc : {"", ":", "Area/Missing"}) {
    ScopedTz tz(utc);
    ASSERT_EQ(kivDateSystemZone(&z), 0) << utc;
    EXPECT_EQ(describe(z), parsed("UTC0")) << utc;
  }
  {
    // A zone name never climbs out of the zone folder.
    ScopedTz tz("Area/../Area/City");
    // The path would lead to the existing City file, so it is the ".." that gets it refused. The
    // output still holds UTC.
    EXPECT_EQ(kivDateSystemZone(&z), KIV_DATE_ZONE_ERROR);
    EXPECT_EQ(describe(z), parsed("UTC0"));
  }
  unsetenv("TZDIR");
  {
    // With TZ unset the zone comes from /etc/localtime. The expected result is worked out from the
    // same file, as it differs between machines: a missing file means UTC, and any other code is
    // passed on.
    ScopedTz tz(nullptr);
    _KivDateZoneInfo fromFile;
    long code = kivDateReadZoneFile("/etc/localtime", &fromFile);
    if (code == KIV_DATE_ZONE_MISSING) {
      ASSERT_EQ(kivDateParseZoneText("UTC0", &fromFile), 0);
    }
    ASSERT_EQ(kivDateSystemZone(&z), code == KIV_DATE_ZONE_MISSING ? 0 : code);
    EXPECT_EQ(describe(z), describe(fromFile));
  }
  EXPECT_EQ(kivDateSystemZone(nullptr), KIV_DATE_ZONE_ERROR);
  unlink(city.c_str());
  rmdir((dir + "/Area").c_str());
  rmdir(dir.c_str());
}

// Repeated hours read as standard time and skipped ones as daylight time.
TEST(DateZoneOracle, CentralEurope) { runOracle(kCet, 0, 1, kCetGaps); }

TEST(DateZoneOracle, Universal) { runOracle("UTC0", 0, 0, {}); }

// The readings are the reverse of Central Europe: daylight time for repeated hours, standard time
// for skipped ones.
TEST(DateZoneOracle, Southern) { runOracle(kSouth, 1, 0, kSouthGaps); }

TEST(DateZoneOracle, ZoneFileWithTheCentralEuropeFooter) {
  std::string dir = tempDir();
  std::string path = dir + "/cet";
  writeFile(path, tzifWithFooter(kCet));
  // TZ holds an absolute path here, so the C library and the native layer both work from the same
  // written file and must agree as they do for the text form.
  runOracle(path.c_str(), 0, 1, kCetGaps);
  unlink(path.c_str());
  rmdir(dir.c_str());
}
