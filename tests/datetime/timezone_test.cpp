// Time zones: offsets read from text, native rules built from the fields
// and loaded back, daylight saving of a date, the process list and its
// default from the configuration or from the system's zone (checked against
// the C library's localtime_r).
#include <KivConfiguration.h>
#include <KivDOMElement.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "datetime/DateZoneTest.h"
#include "memory/_KivMemoryTest.h"
#include "xml/KivProcessValues.h"

namespace {

// Checks offsets parsed from text, native rules built from a zone's fields and loaded back, the
// process-wide list whose first entry is the default, and a default made from TZ against the C
// library. Zone fields hold milliseconds while the native rule holds seconds, so one hour shows up
// as 3600000 and as 3600. Writing a field makes the next ruleOf build a new rule, so a handle
// fetched earlier from that zone is not read afterwards. Tests of the default set TZ and empty the
// list first, because a default that is already listed is handed back as it is.
class TimeZoneTest : public DateZoneTest {};

// Hours come first, then minutes, with at most two digits each; sign and colon are optional. 12345
// reads as 12:34 with the fifth digit dropped (45240 s), 01:2 as one hour and two minutes (3720
// s), and text without a number as 0.
TEST_F(TimeZoneTest, GetTimeReadsOffsets) {
  struct Case {
    char const *text;
    long milliseconds;
  } const cases[] = {
      {"+02:00", 7200000},  {"+0200", 7200000},
      {"2", 7200000},       {"-05:00", -18000000},
      {"+5:30", 19800000},  {"", 0},
      {"-0930", -34200000}, {"12345", 45240000},
      {"01:2", 3720000},    {"x", 0},
  };
  for (Case const &c : cases)
    EXPECT_EQ(KivTimeZone::getTime(KivString(c.text)), c.milliseconds) << c.text;
  EXPECT_EQ(KivTimeZone::getTime(KivString()), 0);
}

TEST_F(TimeZoneTest, NewZoneAndEmptyHandle) {
  KivTimeZone z = newZone();
  ASSERT_NE(z.getRealObj(), nullptr);
  EXPECT_EQ(z.getActualClassID(), kivClassTimeZone);
  EXPECT_EQ(text(z.getID()), "");
  EXPECT_EQ(z.getOffset(), 0);
  z.setID(KivString("CET"));
  EXPECT_EQ(text(z.toString()), "CET");
  // A handle with no object behind it answers 0 instead of failing.
  KivTimeZone none;
  EXPECT_EQ(none.getOffset(), 0);
  EXPECT_EQ(none.inDaylightTime(dateOf("2032-07-01")), 0);
  EXPECT_EQ(ruleOf(none), 0u);
  EXPECT_EQ(ruleOf(KivObject(dateOf("2032-07-01"))), 0u);  // not a zone
}

TEST_F(TimeZoneTest, FixedOffsetRule) {
  KivTimeZone z = zoneOf(3600000);
  KivMemHandle const rule = ruleOf(z);
  ASSERT_NE(rule, 0u);
  _KivZoneRule const r = bytesOf(rule);
  EXPECT_EQ(r.kind, KIV_ZONE_RULE_FIXED_DAYS);
  EXPECT_EQ(r.offset, 3600);
  EXPECT_EQ(r.shift, 0);
  EXPECT_EQ(r.startDay + r.endDay + r.startMonth + r.endMonth, 0);
  EXPECT_EQ(ruleOf(z), rule);  // kept while the fields stay
  // A fixed-day rule with a negative day stands for 1 - d.
  z.setStartRule(2, -20, 7200000);
  // Months count from 0, so 9 is October. The positive day 27 is stored as it is, while -20 above
  // becomes 1 + 20 = 21.
  z.setEndRule(9, 27, 7200000);
  z.setDSTSavings(3600000);
  _KivZoneRule const f = bytesOf(ruleOf(z));
  EXPECT_EQ(f.startDay, 21);
  EXPECT_EQ(f.endDay, 27);
  EXPECT_EQ(f.shift, 3600);
}

// The last Sunday of March to the last Sunday of October.
KivTimeZone europeanSummer(KivTimeZone z, bool negated) {
  // Both overloads have to describe the same rule, which is why the weekday test runs all its
  // checks once for each.
  if (negated)
    z.setStartRule(2, -1, 1, 7200000, 1);
  else
    z.setStartRule(2, -1, 1, 7200000);
  // The end is 03:00 on the daylight clock and the start 02:00 on the standard clock; in a zone
  // one hour ahead both are 01:00 UTC.
  z.setEndRule(9, -1, 1, 10800000);
  z.setDSTSavings(3600000);
  return z;
}

TEST_F(TimeZoneTest, WeekdayRuleAndDaylightTime) {
  for (bool negated : {false, true}) {
    KivTimeZone z = europeanSummer(newZone(), negated);
    _KivZoneRule const r = bytesOf(ruleOf(z));
    EXPECT_EQ(r.kind, KIV_ZONE_RULE_NTH_WEEKDAY);
    // The fields count weekdays from 1 for Sunday, the rule from 0.
    EXPECT_EQ(r.startWeekday, 0);
    // Week -1, the last one of the month, is stored as 5.
    EXPECT_EQ(r.startWeek, 5);
    EXPECT_EQ(r.startMonth, 2);
    EXPECT_EQ(r.endWeekday, 0);
    EXPECT_EQ(r.endWeek, 5);
    EXPECT_EQ(r.endMonth, 9);
    EXPECT_EQ(r.further, 0);
    EXPECT_EQ(r.shift, 3600);
    EXPECT_EQ(z.inDaylightTime(dateOf("2032-07-01T12:00:00Z")), 1);
    EXPECT_EQ(z.inDaylightTime(dateOf("2032-03-28T12:00:00Z")), 1);  // the last Sunday itself
    EXPECT_EQ(z.inDaylightTime(dateOf("2032-03-27T12:00:00Z")), 0);
    // By noon UTC the clocks have already gone back, yet the answer is 1: the date is judged by
    // its whole day, and the last day still belongs to the period.
    EXPECT_EQ(z.inDaylightTime(dateOf("2032-10-31T12:00:00Z")), 1);
    EXPECT_EQ(z.inDaylightTime(dateOf("2032-11-01T12:00:00Z")), 0);
    EXPECT_EQ(z.inDaylightTime(dateOf("2032-01-15T12:00:00Z")), 0);
  }
  KivTimeZone z = europeanSummer(newZone(), false);
  EXPECT_EQ(z.inDaylightTime(KivDate()), 0);
  // The handle points to a plain element and not to a date, so it is answered like the empty one.
  EXPECT_EQ(z.inDaylightTime(KivDate(doc.createElement(KivString("e")))), 0);
}

TEST_F(TimeZoneTest, SouthernRuleWrapsOverTheYearsEnd) {
  KivTimeZone z = newZone();
  z.setStartRule(9, 1, 1, 7200000);  // first Sunday of October
  z.setEndRule(3, 1, 1, 10800000);   // first Sunday of April
  z.setDSTSavings(3600000);
  // The start month 9 lies after the end month 3, so the period runs on into the next year.
  // January and December are then inside it and July is outside.
  EXPECT_EQ(bytesOf(ruleOf(z)).further, 1);
  EXPECT_EQ(z.inDaylightTime(dateOf("2032-01-15T12:00:00Z")), 1);
  EXPECT_EQ(z.inDaylightTime(dateOf("2032-12-31T12:00:00Z")), 1);
  EXPECT_EQ(z.inDaylightTime(dateOf("2032-07-01T12:00:00Z")), 0);
}

TEST_F(TimeZoneTest, SetLoadsARuleAndRebuildsItByteForByte) {
  KivTimeZone source = europeanSummer(zoneOf(3600000), false);
  KivMemHandle const rule = ruleOf(source);
  KivTimeZone loaded = newZone();
  KivRTimeZone *real = kivDOMReal<KivRTimeZone>(loaded);
  ASSERT_NE(real, nullptr);
  real->set(rule);
  EXPECT_EQ(loaded.getOffset(), 3600000);
  EXPECT_EQ(loaded.getDSTSavings(), 3600000);
  KivMemHandle const copy = ruleOf(loaded);
  EXPECT_NE(copy, rule);  // a copy of its own
  // The offset is written again with the value it already has, so that the next ruleOf builds from
  // the loaded fields instead of returning the copy.
  loaded.setOffset(3600000);
  KivMemHandle const rebuilt = ruleOf(loaded);
  _KivZoneRule const a = bytesOf(rule), b = bytesOf(rebuilt);
  // Compares the raw bytes, so fields without a check of their own, and any padding, have to match
  // too.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

  // A fixed-day rule with the 0 marks loads as 0.
  KivMemHandle marked = 0;
  ASSERT_EQ(_KivDateMakeZoneRule(5, 2, 6, 9, KIV_ZONE_ZERO_MARK, KIV_ZONE_ZERO_MARK, 0, &marked),
            0);
  real->set(marked);
  // The test owns this handle. Freeing it here is possible because set keeps a copy, and the
  // checks below read the zone only after the original is gone.
  _KivMMFreeLocked(&marked, __FILE__, __LINE__);
  EXPECT_EQ(loaded.getOffset(), 0);
  EXPECT_EQ(loaded.getDSTSavings(), 0);
  _KivZoneRule const f = bytesOf(ruleOf(loaded));
  EXPECT_EQ(f.startDay, 5);
  EXPECT_EQ(f.endDay, 6);
  EXPECT_EQ(f.kind, KIV_ZONE_RULE_FIXED_DAYS);

  // A rule that cannot be read leaves the zone as it was.
  real->set(0);
  EXPECT_EQ(bytesOf(ruleOf(loaded)).startDay, 5);
}

TEST_F(TimeZoneTest, RebuildsFreeTheReplacedRule) {
  kivMemSetChecking(1);
  ASSERT_EQ(kivMemInit(), 0);
  KivMemHeapState before{}, after{};
  // The first count is taken after the heap is set up, so what kivMemInit allocates is not
  // mistaken for a leak.
  kivMemGetHeapState(&before);
  {
    KivTimeZone source = europeanSummer(zoneOf(3600000), false);
    KivTimeZone z = newZone();
    kivDOMReal<KivRTimeZone>(z)->set(ruleOf(source));
    // Letting go of source releases its rule as well, so the one held by z is all that may be left
    // at the next count.
    source = KivTimeZone();
    // If a rebuild kept the rule it replaces, live would grow by about a thousand here instead of
    // by 1.
    for (int i = 0; i < 1000; ++i) {
      z.setOffset(3600000);
      ASSERT_NE(ruleOf(z), 0u);
    }
    kivMemGetHeapState(&after);
    EXPECT_EQ(after.live, before.live + 1);
  }
  kivMemGetHeapState(&after);
  EXPECT_EQ(after.live, before.live);
  QdmmClose(__FILE__, __LINE__);
  kivMemSetChecking(0);
}

// ---------------------------------------------------------------------------
// The process list.

class ZoneListTest : public DateZoneTest {
 protected:
  void SetUp() override {
    DateZoneTest::SetUp();
    // Copied at once, since a later setenv may change or free the memory that getenv points to.
    savedTZ = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    hadTZ = std::getenv("TZ") != nullptr;
  }
  void TearDown() override {
    if (hadTZ)
      setenv("TZ", savedTZ.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library keeps tzname, timezone and daylight from its last look at TZ, so they follow
    // the restored value only after this call.
    tzset();
    DateZoneTest::TearDown();
  }
  static void useTZ(char const *tz) {
    setenv("TZ", tz, 1);
    tzset();
    // With the list empty, the next getDefault has to make a new default from the TZ just set.
    KivProcess::getTimezones().clear();
  }
  std::string savedTZ;
  // Tells an unset TZ from an empty one: the C library uses the system's zone for the first and
  // UTC for the second.
  bool hadTZ = false;
};

TEST_F(ZoneListTest, DefaultIsMadeOnceAndListed) {
  useTZ("CET-1CEST,M3.5.0,M10.5.0/3");
  KivTimeZone d = KivTimeZone::getDefault();
  ASSERT_NE(d.getRealObj(), nullptr);
  EXPECT_EQ(KivTimeZone::getDefault(), d);
  EXPECT_EQ(listed(), "CET");
  EXPECT_EQ(KivTimeZone::getTimeZone(KivString("CET")), d);
  // IDs are compared with their case, so this finds nothing.
  EXPECT_EQ(KivTimeZone::getTimeZone(KivString("cet")).getRealObj(), nullptr);
  EXPECT_EQ(KivTimeZone::getTimeZone(KivString()).getRealObj(), nullptr);
}

TEST_F(ZoneListTest, SetDefaultReorders) {
  useTZ("UTC0");
  KivTimeZone::setDefault(KivTimeZone());  // an empty handle is never listed
  EXPECT_EQ(listed(), "");
  KivTimeZone a = zoneOf(0, "A"), b = zoneOf(3600000, "B"), c = zoneOf(3600000, "C");
  KivTimeZone::setDefault(a);
  EXPECT_EQ(listed(), "A");
  // This handle refers to the process's own list, so elements added through it show up in listed.
  KivArray list = KivProcess::getTimezones();
  list.addElement(b);
  list.addElement(c);
  // From A,B,C the new C takes the first place, the listed C is removed, and the old default A
  // goes to the end: C,B,A.
  KivTimeZone::setDefault(zoneOf(7200000, "C"));
  EXPECT_EQ(listed(), "C,B,A");
  EXPECT_EQ(KivTimeZone::getDefault().getOffset(), 7200000);
  // The old default C is listed again only when no later entry has its ID.
  KivTimeZone::setDefault(zoneOf(0, "B"));
  EXPECT_EQ(listed(), "B,A,C");
  // Again: the old default B is no other entry's ID, so it is appended.
  KivTimeZone::setDefault(zoneOf(0, "B"));
  EXPECT_EQ(listed(), "B,A,C,B");

  // The list now holds B and A at 0, C at 7200000 and the older B at 0. The zones b and c at
  // 3600000 were removed when new ones with their IDs became the default, so nothing matches until
  // b is added again.
  KivArray east = KivTimeZone::getAvailableIDs(3600000);
  ASSERT_EQ(east.size(), 0);
  list.addElement(b);
  east = KivTimeZone::getAvailableIDs(3600000);
  ASSERT_EQ(east.size(), 1);
  EXPECT_EQ(text(KivString(east.at(0))), "B");
}

TEST_F(ZoneListTest, DefaultFromTheConfiguration) {
  // TZ names another zone on purpose: the ID Test below shows that the configuration goes before
  // the system's zone.
  useTZ("CET-1CEST,M3.5.0,M10.5.0/3");
  KivDOMElement c(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
  c.setNodeName(KivString("Configuration"));
  KivDOMElement zone(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
  zone.setNodeName(KivString("Timezone"));
  c.appendChild(zone);
  kivElementSetChildText(zone, KivString("Id"), KivString("Test"));
  kivElementSetChildText(zone, KivString("Offset"), KivString("+01:00"));
  KivProcess::setConfiguration(KivConfiguration(c));
  KivTimeZone d = KivTimeZone::getDefault();
  EXPECT_EQ(text(d.getID()), "Test");
  EXPECT_EQ(d.getOffset(), 3600000);
  EXPECT_EQ(d.getDSTSavings(), 0);
  EXPECT_EQ(bytesOf(ruleOf(d)).kind, KIV_ZONE_RULE_FIXED_DAYS);

  // With rules: missing children are 0.
  KivProcess::getTimezones().clear();
  // Read like an offset, so 1 means one hour and comes back as 3600000. The element is still part
  // of the configuration in use, so these children count at the next getDefault.
  kivElementSetChildText(zone, KivString("DstSavings"), KivString("1"));
  kivElementSetChildText(zone, KivString("DaylightAbbreviation"), KivString("TST"));
  kivElementSetChildText(zone, KivString("StartMonth"), KivString("2"));
  kivElementSetChildText(zone, KivString("StartWeekOfMonth"), KivString("-1"));
  kivElementSetChildText(zone, KivString("StartDay"), KivString("1"));
  kivElementSetChildText(zone, KivString("EndMonth"), KivString("9"));
  kivElementSetChildText(zone, KivString("EndTime"), KivString("03:00"));
  d = KivTimeZone::getDefault();
  EXPECT_EQ(text(d.getDSTName()), "TST");
  EXPECT_EQ(d.getDSTSavings(), 3600000);
  _KivZoneRule const r = bytesOf(ruleOf(d));
  EXPECT_EQ(r.kind, KIV_ZONE_RULE_NTH_WEEKDAY);
  EXPECT_EQ(r.startMonth, 2);
  EXPECT_EQ(r.startWeek, 5);
  EXPECT_EQ(r.endMonth, 9);
  // The configuration belongs to the process and not to the fixture, so the test takes it off
  // again.
  KivProcess::setConfiguration(KivConfiguration());
}

// ---------------------------------------------------------------------------
// The system's zone against the C library.

struct SystemCase {
  char const *tz;
  bool exact;     // the native rule matches the C library at every instant
  int firstYear;  // samples from this year on
};

// Gives the local time as the pattern used below writes it: the offset follows as sign, hours and
// minutes, and is left out when it is 0. An offset of -18000 s becomes -05:00. The caller's tm is
// filled as well, and check relies on that.
std::string oracleText(time_t t, struct tm *tm) {
  localtime_r(&t, tm);
  char buffer[64];
  size_t n = strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", tm);
  std::string s(buffer, n);
  long const off = tm->tm_gmtoff;
  if (off != 0) {
    int const a = static_cast<int>(off < 0 ? -off : off);
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", off < 0 ? '-' : '+', a / 3600 % 100,
                  a / 60 % 60);
    s += zone;
  }
  return s;
}

// The day count is widened before the multiplication: the first second of 2106 is 4291747200,
// which no longer fits a signed 32-bit number.
long long firstSecondOf(int year) {
  return static_cast<long long>(kivDateDaysFromCivil(year, 1, 1)) * 86400;
}

class SystemZone : public ZoneListTest, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(SystemZone, MatchesTheCLibrary) {
  SystemCase const p = GetParam();
  useTZ(p.tz);
  KivTimeZone z = KivTimeZone::getDefault();
  ASSERT_NE(z.getRealObj(), nullptr);
  EXPECT_EQ(text(z.getID()), tzname[0]);
  EXPECT_EQ(text(z.getDSTName()), daylight ? tzname[1] : "");
  // The C library counts seconds west of UTC, the zone milliseconds east of it: CET has timezone
  // -3600 and offset 3600000.
  EXPECT_EQ(z.getOffset(), -timezone * 1000);
  KivMemHandle const rule = ruleOf(z);
  ASSERT_NE(rule, 0u);

  KivDateFormat format = made<KivDateFormat>(kivClassDateFormat);
  format.applyPattern(KivString("yyyy-MM-dd HH:mm:ssZ"));
  format.setTimeZone(z);
  KivDateFields fields = made<KivDateFields>(kivClassDateFields);
  fields.setTimeZone(z);

  // Stopping 40 days early keeps the samples, with the day added around each change, inside the
  // range of an unsigned 32-bit count of seconds, which ends in February 2106.
  long long const from = firstSecondOf(p.firstYear), to = firstSecondOf(2106) - 86400 * 40;
  // The changes: where the offset differs from six hours before.
  std::vector<long long> changes;
  struct tm tm;
  long previous = 0;
  for (long long t = from; t < to; t += 6 * 3600) {
    time_t tt = static_cast<time_t>(t);
    localtime_r(&tt, &tm);
    if (t != from && tm.tm_gmtoff != previous) changes.push_back(t);
    previous = tm.tm_gmtoff;
  }
  // A recorded change is the first sample with the new offset, so the true moment lies up to six
  // hours before it. The window therefore reaches six hours further back than forward.
  auto nearChange = [&](long long t, long long within) {
    for (long long c : changes)
      if (t > c - 6 * 3600 - within && t < c + within) return true;
    return false;
  };

  int failures = 0;
  // Each mismatch is counted, but just the first five are reported, so a wrong rule does not flood
  // the log.
  auto check = [&](long long t, bool dayAway) {
    std::string const expected = oracleText(static_cast<time_t>(t), &tm);
    bool const loose = !p.exact && nearChange(t, 2 * 3600);
    KivDate d = dateAt(t);
    std::string const written = text(format.format(d));
    if (!loose && written != expected && failures++ < 5)
      ADD_FAILURE() << p.tz << " at " << t << ": " << written << " != " << expected;
    // The local time goes back through the same zone and should give t again, except in an hour
    // that occurs twice.
    fields.set(tm.tm_year + 1900, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    long long const back = static_cast<unsigned long>(fields.getTime().getSeconds());
    if (!loose && back != t) {
      // A repeated hour reads as the native rule reads it: the same local time.
      struct tm again;
      std::string const other = oracleText(static_cast<time_t>(back), &again);
      if (other.substr(0, 19) != expected.substr(0, 19) && failures++ < 5)
        ADD_FAILURE() << p.tz << " round trip at " << t << " gave " << back;
    }
    // The date's universal day counts whole: a southern zone's end change
    // falls on the previous universal day, so those two zones keep two days.
    if (dayAway && !nearChange(t, p.exact ? 86400 : 2 * 86400) &&
        z.inDaylightTime(d) != (tm.tm_isdst > 0 ? 1 : 0) && failures++ < 5)
      ADD_FAILURE() << p.tz << " daylight time at " << t;
  };
  for (long long t = from; t < to; t += 863999) check(t, true);  // about ten days, drifting
  // Samples every ten minutes around each change. Daylight time is not compared here because
  // inDaylightTime goes by whole days.
  for (long long c : changes)
    for (long long t = c - 6 * 3600 - 86400; t < c + 86400; t += 600) check(t, false);
  EXPECT_EQ(failures, 0);
}

// TZ strings count offsets westward, so CET-1 is one hour ahead of UTC. J80 and J300 are 21 March
// and 27 October in every year, as 29 February is not counted. Berlin starts in 1997 because its
// summer time ended in September until 1995, which a single yearly rule cannot express along with
// October.
INSTANTIATE_TEST_SUITE_P(Zones, SystemZone,
                         ::testing::Values(SystemCase{"UTC0", true, 1970},
                                           SystemCase{"CET-1CEST,M3.5.0,M10.5.0/3", true, 1970},
                                           SystemCase{"<+0530>-5:30", true, 1970},
                                           SystemCase{"FIX-1FIXS,J80,J300/3", true, 1970},
                                           SystemCase{"EST5EDT,M3.2.0,M11.1.0", false, 1970},
                                           SystemCase{"AEST-10AEDT,M10.1.0,M4.1.0/3", false, 1970},
                                           SystemCase{"Europe/Berlin", true, 1997}));

// M3.5.0 counts months from 1 and Sunday as 0, the fields count months from 0 and Sunday as 1;
// both ways must end in the same bytes.
TEST_F(ZoneListTest, CentralEuropeanRuleEqualsTheFieldsRule) {
  useTZ("CET-1CEST,M3.5.0,M10.5.0/3");
  KivTimeZone system = KivTimeZone::getDefault();
  KivTimeZone fields = europeanSummer(zoneOf(3600000), false);
  _KivZoneRule const a = bytesOf(ruleOf(system)), b = bytesOf(ruleOf(fields));
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(system.getDSTSavings(), 3600000);
  EXPECT_EQ(text(system.getDSTName()), "CEST");
}

}  // namespace
