// Dates: reading and writing the ISO 8601 text, seconds and milliseconds,
// the current time, comparisons, the period boundaries, dates made from
// native records, clones and the XML content.
#include <KivDOMCDATASection.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDOMText.h>
#include <KivDate.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivTimeZone.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "datetime/KivDateInternals.h"
#include "datetime/KivRDate.h"
#include "memory/_KivMM.h"
#include "native/_KivDate.h"
#include "support/ErrorsTest.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMWriter.h"

namespace {

// Exercises a date object through its public handle and, where the handle hides something, through
// the object behind it. Most tests go the same way: the factory makes a cleared date, a text,
// number, native record or XML child fills it, and the written text is compared, since that text
// shows instant, milliseconds, offset and form together. Two pieces of state outlive a single
// date: the class registration, needed before the factory is asked for a date, and the boundary
// failure switch, which is put back to 0 after each test. The thread's error entry is read by the
// failure tests, which clear it themselves.
class DateTest : public ErrorsTest {
 protected:
  // The base goes first, then the date classes are registered, because newDate asks the factory
  // for them by class ID.
  void SetUp() override {
    ErrorsTest::SetUp();
    kivDateClassesRegister();
  }
  void TearDown() override {
    // The switch is not tied to a date object, so a value left by one test would reach the next
    // one. Resetting it here also covers a test that an ASSERT ended early.
    kivDateSetBoundaryFailure(0);
    ErrorsTest::TearDown();
  }
  // A new date from the factory.
  static KivDate newDate() { return KivDate(KivFactory::getObjectStatic(kivClassDate, 0L)); }
  // A text that cannot be read raises nothing here; the result is then the cleared date, so
  // callers compare with kZero to see a rejected text.
  static KivDate date(char const *text) {
    KivDate d = newDate();
    d.setTime(KivString(text));
    return d;
  }
  static std::string textOf(KivDate const &d) { return ::text(d.toString()); }
  // Gives the object behind the handle for what the handle does not offer, such as _setDate,
  // _endFromXML and getTimezone, and for telling two objects apart by address.
  static KivRDate *real(KivDate const &d) { return kivDOMReal<KivRDate>(d); }
  // A fixed-offset zone rule (the caller frees it).
  static KivMemHandle fixedRule(int32_t offset) {
    // The offset is in seconds east of universal time: 3600 is written as +01:00. A failed build
    // is reported by the EXPECT but does not stop the test, so the handle stays 0 unless the call
    // set it.
    KivMemHandle rule = 0;
    EXPECT_EQ(_KivDateMakeZoneRule(0, 0, 0, 0, 0, offset, 0, &rule), 0);
    return rule;
  }
  // Default-made and passed to the boundary methods. The +02:00 rows of the Boundaries test use
  // this same zone and still get midnights at 22:00Z, so the date's own offset decides there.
  KivTimeZone zone;
};

// The text of a cleared record: year 0, month index 0 written as 01, and day 0. No real date has
// day 0, so it cannot be confused with a text that was read successfully.
char const kZero[] = "0000-01-00T00:00:00Z";

TEST_F(DateTest, ClassAndPrototype) {
  KivDate d = newDate();
  ASSERT_NE(real(d), nullptr);
  EXPECT_EQ(d.getActualClassID(), kivClassDate);
  EXPECT_EQ(d.isOfType(kivClassDate), 1);
  EXPECT_EQ(d.isOfType(kivClassDomElement), 1);
  EXPECT_EQ(d.isOfType(kivClassDomNode), 1);
  EXPECT_EQ(d.isOfType(kivClassString), 0);
  EXPECT_EQ(textOf(d), kZero);
  KivDate other(d.createAnother());
  ASSERT_NE(real(other), nullptr);
  // createAnother must give a separate object, not a second handle on the same one.
  EXPECT_NE(real(other), real(d));

  KivDate named(static_cast<KivBridgeToObject *>(new KivRDate(KivString("Start"))));
  EXPECT_EQ(::text(named.getNodeName()), "Start");
  // Giving a node name does not set an instant; the date starts cleared as one from the factory
  // does.
  EXPECT_EQ(textOf(named), kZero);
}

TEST_F(DateTest, EmptyHandleAnswersEmpty) {
  KivDate none;
  EXPECT_EQ(none.getSeconds(), 0);
  EXPECT_EQ(none.getTime(), 0);
  // With an empty receiver the answer is 0, the same number as for equal dates. An empty argument
  // is different and gives -1, as the Comparisons test shows.
  EXPECT_EQ(none.compareTo(date("2032-09-14")), 0);
  EXPECT_EQ(none.getBeginToday(zone).getRealObj(), nullptr);
  none.setTime(KivString("2032-09-14"));  // nothing to change
  // A handle on another element answers the date methods empty.
  KivDate element(doc.createElement(KivString("e")));
  // The handle does hold an object here, but not a date, so the date methods must check the kind
  // of object and not just whether there is one.
  EXPECT_EQ(element.getYear(), 0);
  EXPECT_EQ(element.getEndYear(zone).getRealObj(), nullptr);
}

// ---------------------------------------------------------------------------
// Text.

struct TextCase {
  char const *read;
  // Must itself be a text that reads back unchanged, because the test feeds it in again.
  char const *written;
};

// The date remembers how it was written: with or without separators, and with Z, an offset or no
// zone at all. Instants are held to 0 through 4294967295 seconds, so 1969-12-31T23:59:59Z becomes
// the epoch and anything past 2106-02-07T06:28:15Z becomes that second, losing its milliseconds.
// An impossible field clears the whole date instead of rolling over; the accepted edges are
// 24:00:00, which is midnight of the next day, and second 60, which becomes 59.
TEST_F(DateTest, TextReadAndWritten) {
  TextCase const cases[] = {
      {"2032-09-14T10:05:00Z", "2032-09-14T10:05:00Z"},
      {"20320914T100500Z", "20320914T100500Z"},
      {"2032-09-14T12:05:00+02:00", "2032-09-14T12:05:00+02:00"},
      {"20320914T100500-0500", "20320914T100500-0500"},
      {"2032-09-14T10:05:00", "2032-09-14T10:05:00"},
      {"2032-09-14T00:30:00+01:00", "2032-09-14T00:30:00+01:00"},
      {"2032-09-14T10:05:00-0500", "2032-09-14T10:05:00-05:00"},
      {"20320914T100500+05:30", "20320914T100500+0530"},
      {"2032-09-14", "2032-09-14T00:00:00Z"},
      {"2032", "20320101T000000Z"},
      {"2032-09", "2032-09-01T00:00:00Z"},
      {"1969-12-31T23:59:59Z", "1970-01-01T00:00:00Z"},
      {"1970-01-01T00:30:00+01:00", "1970-01-01T01:00:00+01:00"},
      {"0000", "19700101T000000Z"},
      {"197", kZero},
      {"", kZero},
      {"2032-02-29", "2032-02-29T00:00:00Z"},
      // Milliseconds: written with three digits; read as written up to
      // three digits, else the first three.
      {"2032-09-14T10:05:00.250Z", "2032-09-14T10:05:00.250Z"},
      {"2032-09-14T10:05:00.5Z", "2032-09-14T10:05:00.005Z"},
      {"2032-09-14T10:05:00.005Z", "2032-09-14T10:05:00.005Z"},
      {"2032-09-14T10:05:00.123456Z", "2032-09-14T10:05:00.123Z"},
      {"20320914T100500.250Z", "20320914T10:05:00.250Z"},
      // Fields at their edges.
      {"2032-09-14T24:00:00Z", "2032-09-15T00:00:00Z"},
      {"2032-12-31T24:00:00Z", "2033-01-01T00:00:00Z"},
      {"2032-09-14T10:05:60Z", "2032-09-14T10:05:59Z"},
      {"2106-02-07T06:28:15Z", "2106-02-07T06:28:15Z"},
      {"2106-02-07T06:28:16Z", "2106-02-07T06:28:15Z"},
      {"2200-01-01T00:00:00.500Z", "2106-02-07T06:28:15Z"},
      // Out of range: the cleared date.
      {"2032-13-01T00:00:00Z", kZero},
      {"2032-00-01", kZero},
      {"2032-02-30", kZero},
      {"2031-02-29", kZero},
      {"2032-09-00", kZero},
      {"2032-09-14T25:00:00Z", kZero},
      {"2032-09-14T24:00:01Z", kZero},
      {"2032-09-14T10:60:00Z", kZero},
      {"2032-09-14T10:05:61Z", kZero},
      {"2032-09-14T10:05:00+24:00", kZero},
      {"2032-09-14T10:05:00+05:60", kZero},
      {"2032-09-14T10:05:00+-1:00", kZero},
      // scanf's field rules: blanks skipped, a sign taken.
      {"2032-09-14T10:05:00++1:00", "2032-09-14T10:05:00+01:00"},
      {"2032- 9- 4", "2032-09-04T00:00:00Z"},
  };
  for (TextCase const &c : cases) {
    KivDate d = date(c.read);
    EXPECT_EQ(textOf(d), c.written) << "read " << c.read;
    // What is written reads back as the same instant and text.
    KivDate again = date(c.written);
    // Catches a writer and reader that disagree. For example 2032-09-14T10:05:00.5Z is written
    // with .005, and that must again mean 5 milliseconds.
    EXPECT_EQ(textOf(again), c.written) << "read " << c.written;
    EXPECT_EQ(again.getTime(), d.getTime()) << "read " << c.written;
  }
}

TEST_F(DateTest, TextFieldsAreUniversalTime) {
  KivDate d = date("2032-09-14T10:05:00Z");
  // 22902 days from 1970-01-01 to 2032-09-14 give 1978732800 seconds, and 10:05 adds 36300.
  EXPECT_EQ(d.getSeconds(), 1978769100);
  // Weekdays count from Sunday as 0, so 2 is Tuesday.
  EXPECT_EQ(d.getDayOfWeek(), 2);
  EXPECT_EQ(d.getYear(), 2032);
  EXPECT_EQ(d.getMonth(), 9);
  EXPECT_EQ(d.getDayOfMonth(), 14);
  EXPECT_EQ(d.getMinute(), 5);

  EXPECT_EQ(date("2032-09-14T12:05:00+02:00").getHour(), 10);
  // Half past midnight at +01:00 is 23:30 universal time on the day before, so day, hour and
  // weekday all move back: the 13th, 23 and Monday.
  KivDate early = date("2032-09-14T00:30:00+01:00");
  EXPECT_EQ(early.getDayOfMonth(), 13);
  EXPECT_EQ(early.getHour(), 23);
  EXPECT_EQ(early.getDayOfWeek(), 1);
  // The offset is subtracted to reach universal time: 10:05 at -05:00 is 15:05.
  EXPECT_EQ(date("2032-09-14T10:05:00-0500").getHour(), 15);
  // The digits after the point are read as a whole number of milliseconds, not as a fraction, so
  // .5 is 5 and not 500.
  EXPECT_EQ(date("2032-09-14T10:05:00.5Z").getTime() % 1000, 5);
  EXPECT_EQ(date("2032-09-14T10:05:00.123456Z").getTime() % 1000, 123);
}

TEST_F(DateTest, NullTextAndAnotherReadClearTheDate) {
  KivDate d = date("2032-09-14T12:05:00+02:00");
  // The second text has no zone, so an offset left over from the first read would show up as
  // +02:00 in the output.
  d.setTime(KivString("2032-09-14T10:05:00"));
  EXPECT_EQ(textOf(d), "2032-09-14T10:05:00");  // the old offset is gone
  d.setTime(KivString());
  EXPECT_EQ(textOf(d), kZero);
  d.setTime(KivString("2032-09-14T12:05:00+02:00"));
  d.setTime(KivString("2032-02-30"));
  EXPECT_EQ(textOf(d), kZero);
  // A failed read must drop the zone rule as well as the fields; 0 is the handle value for no
  // rule.
  EXPECT_EQ(real(d)->getTimezone(), 0u);
}

TEST_F(DateTest, LongTextIsReadWhole) {
  // The offset starts after 120 characters. If the text were cut at a shorter length, the +02:00
  // would be missing from the result.
  std::string longText = "2032-09-14T10:05:00." + std::string(100, '9') + "+02:00";
  EXPECT_EQ(textOf(date(longText.c_str())), "2032-09-14T10:05:00.999+02:00");
}

// ---------------------------------------------------------------------------
// Seconds and milliseconds.

TEST_F(DateTest, SecondsAndMilliseconds) {
  KivDate d = newDate();
  // The LL suffix selects the setTime that takes milliseconds, not the one that takes text.
  d.setTime(0LL);
  EXPECT_EQ(textOf(d), "1970-01-01T00:00:00Z");
  d.setTime(1500LL);
  EXPECT_EQ(textOf(d), "1970-01-01T00:00:01.500Z");
  EXPECT_EQ(d.getTime(), 1500);
  d.setTime(5LL);
  EXPECT_EQ(textOf(d), "1970-01-01T00:00:00.005Z");
  d.setSeconds(86400);
  EXPECT_EQ(d.getTime(), 86400000);
  EXPECT_EQ(textOf(d), "1970-01-02T00:00:00Z");

  // Minus one gives the largest second with no milliseconds, whereas minus five below gives the
  // epoch, so negative values do not share one result.
  d.setTime(-1LL);
  EXPECT_EQ(textOf(d), "2106-02-07T06:28:15Z");
  EXPECT_EQ(d.getSeconds(), 4294967295L);
  EXPECT_EQ(d.getTime(), 4294967295000LL);
  d.setTime(-5LL);
  EXPECT_EQ(textOf(d), "1970-01-01T00:00:00Z");
  // One millisecond past the last value that fits. The seconds stay at 4294967295 and the
  // milliseconds at 999, so the value stops at the top instead of wrapping to 1970.
  d.setTime(4294967295999LL + 1);
  EXPECT_EQ(textOf(d), "2106-02-07T06:28:15.999Z");

  d.setSeconds(-1);  // taken as unsigned
  EXPECT_EQ(d.getSeconds(), 4294967295L);
  // This is 2 to the power 31, one more than a signed 32-bit count can hold, so it shows that the
  // seconds are not narrowed to a signed type on the way in or out.
  d.setSeconds(2147483648L);
  EXPECT_EQ(textOf(d), "2038-01-19T03:14:08Z");
  EXPECT_EQ(d.getSeconds(), 2147483648L);

  // A cleared date has no place on the seconds scale and answers 0, the same as the epoch. Only
  // the text tells the two apart.
  EXPECT_EQ(newDate().getSeconds(), 0);  // year 0
}

TEST_F(DateTest, SettersClearTheOffset) {
  KivDate d = date("2032-09-14T12:05:00+02:00");
  // 100 seconds is one minute and forty seconds; with the +02:00 kept, the text would show
  // 02:01:40.
  d.setSeconds(100);
  EXPECT_EQ(textOf(d), "1970-01-01T00:01:40Z");
  // Starts from the form without separators or zone, to show that setting a number also returns
  // the date to the separated form with Z.
  d = date("20320914T100500");
  d.setTime(0LL);
  EXPECT_EQ(textOf(d), "1970-01-01T00:00:00Z");
}

TEST_F(DateTest, NowIsUniversalTimeAndKeepsTheOffset) {
  char const *old = std::getenv("TZ");
  // Copied before setenv, since changing the environment may invalidate the text that getenv
  // returned. After that, old is only compared with null.
  std::string saved = old != nullptr ? old : "";
  // Puts the process in a zone one or two hours from universal time, so a setNow that used local
  // time would miss by far more than the second allowed below.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  KivDate d = newDate();
  d.setNow();
  long long const now = static_cast<long long>(time(nullptr));
  // One second of slack, because the clock may tick between setNow and time.
  EXPECT_LE(std::llabs(d.getSeconds() - now), 1);

  KivDate zoned = date("2032-09-14T12:05:00+02:00");
  zoned.setNow();
  EXPECT_LE(std::llabs(zoned.getSeconds() - now), 1);
  std::string const shown = textOf(zoned);
  // An offset is written as six characters, so the tail of the text is exactly the zone part. The
  // offset survives setNow, unlike setSeconds and setTime.
  EXPECT_EQ(shown.substr(shown.size() - 6), "+02:00");
  KivDate basic = date("20320914T100500");
  basic.setNow();
  std::string const basicText = textOf(basic);  // basic form, no zone part
  EXPECT_NE(basicText[4], '-');
  EXPECT_EQ(basicText.find_first_of("Z+"), std::string::npos);
  // No hyphen at all rules out both date separators and a negative offset, which the search for Z
  // and + would not find.
  EXPECT_EQ(basicText.find('-'), std::string::npos);
  if (old != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // The zone is process-wide, so it has to be restored for later tests. The checks above are
  // EXPECTs, which carry on after a failure, so a failed check still gets here.
  tzset();
}

// ---------------------------------------------------------------------------
// Comparisons.

TEST_F(DateTest, Comparisons) {
  // The same instant as b written with another offset: 12:05 at +02:00 is 10:05Z. The form must
  // not count in a comparison.
  KivDate a = date("2032-09-14T12:05:00+02:00");
  KivDate b = date("2032-09-14T10:05:00Z");
  KivDate later = date("2032-09-15T00:00:00Z");
  EXPECT_EQ(a.equals(b), 1);
  EXPECT_EQ(a.compareTo(b), 0);
  // The sign is the reverse of strcmp's: 1 means this date is the earlier one, and -1 that it is
  // the later one.
  EXPECT_EQ(a.compareTo(later), 1);
  EXPECT_EQ(later.compareTo(a), -1);
  EXPECT_EQ(a.before(later), 1);
  EXPECT_EQ(a.after(later), 0);
  EXPECT_EQ(later.after(a), 1);
  EXPECT_EQ(a.equals(later), 0);
  EXPECT_EQ(a.compareTo(a), 0);
  // Milliseconds count.
  EXPECT_EQ(date("2032-09-14T10:05:00.001Z").compareTo(b), -1);

  // An empty handle or another element: -1, so after is 1.
  for (KivDate const &other : {KivDate(), KivDate(doc.createElement(KivString("e")))}) {
    // By the sign rule above, -1 reads as this date being later, which is why after answers 1 and
    // before answers 0.
    EXPECT_EQ(a.compareTo(other), -1);
    EXPECT_EQ(a.after(other), 1);
    EXPECT_EQ(a.before(other), 0);
    EXPECT_EQ(a.equals(other), 0);
  }
  // equals with any other object is 0, also with an equal date.
  EXPECT_EQ(a.equals(static_cast<KivObject const &>(b)), 0);
}

// ---------------------------------------------------------------------------
// Boundaries.

struct BoundaryCase {
  char const *date;
  // A pointer to the member, so one loop can call all the boundary methods; they share this
  // signature.
  KivDate (KivDate::*boundary)(KivTimeZone const &) const;
  char const *name;
  char const *expected;
};

// A period begins one second after midnight and ends exactly on the midnight that closes it, so
// the end of yesterday, 2032-09-14T00:00:00Z, lies one second before the beginning of today. Weeks
// run from Sunday: the 14th is a Tuesday, so its week begins on the 12th and ends at midnight of
// the 19th.
TEST_F(DateTest, Boundaries) {
  char const kDay[] = "2032-09-14T10:05:00Z";
  BoundaryCase const cases[] = {
      {kDay, &KivDate::getBeginYesterday, "BeginYesterday", "2032-09-13T00:00:01Z"},
      {kDay, &KivDate::getEndYesterday, "EndYesterday", "2032-09-14T00:00:00Z"},
      {kDay, &KivDate::getBeginToday, "BeginToday", "2032-09-14T00:00:01Z"},
      {kDay, &KivDate::getEndToday, "EndToday", "2032-09-15T00:00:00Z"},
      {kDay, &KivDate::getBeginTomorrow, "BeginTomorrow", "2032-09-15T00:00:01Z"},
      {kDay, &KivDate::getEndTomorrow, "EndTomorrow", "2032-09-16T00:00:00Z"},
      {kDay, &KivDate::getBeginWeek, "BeginWeek", "2032-09-12T00:00:01Z"},
      {kDay, &KivDate::getEndWeek, "EndWeek", "2032-09-19T00:00:00Z"},
      {kDay, &KivDate::getBeginMonth, "BeginMonth", "2032-09-01T00:00:01Z"},
      {kDay, &KivDate::getEndMonth, "EndMonth", "2032-10-01T00:00:00Z"},
      {kDay, &KivDate::getBeginYear, "BeginYear", "2032-01-01T00:00:01Z"},
      {kDay, &KivDate::getEndYear, "EndYear", "2033-01-01T00:00:00Z"},
      {"2032-02-10T08:00:00Z", &KivDate::getEndMonth, "EndMonth", "2032-03-01T00:00:00Z"},
      // In the date's own offset: local midnights, written in universal time.
      {"2032-09-14T01:00:00+02:00", &KivDate::getBeginToday, "BeginToday", "2032-09-13T22:00:01Z"},
      {"2032-09-14T01:00:00+02:00", &KivDate::getEndToday, "EndToday", "2032-09-14T22:00:00Z"},
  };
  for (BoundaryCase const &c : cases) {
    KivDate d = date(c.date);
    KivDate b = (d.*c.boundary)(zone);
    ASSERT_NE(real(b), nullptr) << c.name;
    // The result has to be a new object, since the boundary methods are called on a date the
    // caller goes on using.
    EXPECT_NE(real(b), real(d)) << c.name;
    EXPECT_EQ(textOf(b), c.expected) << c.name << " of " << c.date;
    // Comparing with the input works because the dates in the table are already in the form the
    // writer produces.
    EXPECT_EQ(textOf(d), c.date) << c.name;  // this date is unchanged
  }
}

TEST_F(DateTest, BoundaryOfAnUnreadableRuleReportsAndKeepsTheSeconds) {
  KivThread &thread = KivProcess::getCurrThread();
  KivDOMElement parent = doc.createElement(KivString("p"));
  KivDate d = date("2032-09-14T12:05:00+02:00");
  // Gives the date a parent, so that the check further down can tell whether error reporting moved
  // it out of its tree.
  parent.appendChild(d);
  KivDate b = d.getBeginToday(zone);
  EXPECT_EQ(thread.errorOK(), 1);  // a readable rule reports nothing

  // From here the boundary calculation fails as if the zone rule could not be read.
  kivDateSetBoundaryFailure(KIV_MM_ERROR);
  b = d.getBeginToday(zone);
  ASSERT_NE(real(b), nullptr);
  // The result falls back to the instant of d itself, 12:05 at +02:00, and is written in universal
  // time as other boundary results are.
  EXPECT_EQ(textOf(b), "2032-09-14T10:05:00Z");
  EXPECT_EQ(text(thread.getErrorName()), "DateToolkitError");
  // The error entry records the date too, and a node has one parent, so appending d itself to the
  // entry would have taken it away from here.
  EXPECT_EQ(d.getParentNode().getRealObj(), parent.getRealObj());
  EXPECT_EQ(textOf(d), "2032-09-14T12:05:00+02:00");
  thread.clearErrors();
}

// The children of the error entry are the element's typed values.
TEST_F(DateTest, BoundaryFailureNamesTheMethodAndACloneOfTheDate) {
  KivThread &thread = KivProcess::getCurrThread();
  KivDOMElement parent = doc.createElement(KivString("p"));
  KivDate d = date("2032-09-14T12:05:00+02:00");
  parent.appendChild(d);
  kivDateSetBoundaryFailure(KIV_MM_ERROR);
  // Called for its error entry alone; the returned date is dropped.
  d.getEndWeek(zone);
  KivDOMElement error = thread.getErrorObject();
  ASSERT_EQ(text(error.getNodeName()), "DateToolkitError");
  EXPECT_EQ(text(error.getString(KivString("Method"))), "KivRDate::getEndWeek");
  // "Object" holds a deep clone of the date as its only child.
  KivDOMElement object = error.get(KivString("Object"));
  ASSERT_NE(object.getRealObj(), nullptr);
  EXPECT_EQ(object.getLength(), 1);
  // The handle made here ends with the statement, leaving a bare pointer. It is used only while
  // object still holds the tree, and before the errors are cleared.
  KivRDate *clone = real(KivDate(object.getFirstChild()));
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, real(d));
  EXPECT_EQ(text(clone->toString()), "2032-09-14T12:05:00+02:00");
  EXPECT_EQ(object.getFirstChild().getParentNode(), object);
  EXPECT_EQ(d.getParentNode().getRealObj(), parent.getRealObj());
  thread.clearErrors();
}

// ---------------------------------------------------------------------------
// Native records.

struct SetDateCase {
  // The month counts from 0, so 8 is September and 12 is out of range. Day, hour, minute, second
  // and millisecond sit in the third and the fifth to eighth places.
  _KivDateRec record;
  int32_t offset;  // of the rule; -1 for none
  char const *written;
};

// The record holds local time and the rule turns it into an instant: 00:30 with 3600 is 23:30Z of
// the day before, yet it is written back as 00:30+01:00. The limit at the epoch applies after that
// conversion, so 1970-01-01 00:30 at +01:00 is raised by half an hour and written as 01:00.
TEST_F(DateTest, SetDateChecksFieldsAndConvertsThroughTheRule) {
  SetDateCase const cases[] = {
      {{2032, 8, 14, 0, 0, 30, 0, 0}, 3600, "2032-09-14T00:30:00+01:00"},
      {{2032, 8, 14, 0, 10, 5, 0, 250}, -1, "2032-09-14T10:05:00.250Z"},
      {{2032, 8, 0, 0, 10, 5, 0, 0}, -1, "2032-09-01T10:05:00Z"},    // day 0 is 1
      {{2032, 8, 14, 0, 24, 0, 0, 0}, -1, "2032-09-15T00:00:00Z"},   // 24:00
      {{2032, 8, 14, 0, 10, 5, 60, 0}, -1, "2032-09-14T10:05:59Z"},  // second 60
      {{2032, 12, 14, 0, 10, 5, 0, 0}, 3600, kZero},                 // month 12
      {{2032, 8, 31, 0, 10, 5, 0, 0}, -1, kZero},
      {{2032, 8, 14, 0, 25, 0, 0, 0}, -1, kZero},
      {{2032, 8, 14, 0, 10, 5, 0, 1000}, -1, kZero},
      {{1969, 11, 31, 0, 23, 0, 0, 0}, -1, "1970-01-01T00:00:00Z"},
      {{1970, 0, 1, 0, 0, 30, 0, 0}, 3600, "1970-01-01T01:00:00+01:00"},
      // A time of day keeps its fields and takes no rule.
      {{0, 0, 0, 0, 10, 5, 0, 0}, 3600, "0000-01-00T10:05:00Z"},
  };
  for (SetDateCase const &c : cases) {
    KivDate d = date("2032-01-01T00:00:00+05:00");  // replaced by the record
    KivMemHandle rule = c.offset >= 0 ? fixedRule(c.offset) : 0;
    // The rule is passed by address, and null means that the record is already in universal time.
    real(d)->_setDate(&c.record, c.offset >= 0 ? &rule : nullptr);
    EXPECT_EQ(textOf(d), c.written) << c.written;
    if (rule != 0) {
      EXPECT_NE(real(d)->getTimezone(), rule);  // its own copy
    }
    // Freed while the date is still in use; the check after it would fail if the date had kept the
    // caller's handle instead of a copy.
    if (rule != 0) _KivMMFreeLocked(&rule, __FILE__, __LINE__);
    EXPECT_EQ(textOf(d), c.written) << "after the caller's rule is freed";
  }
  KivDate d = newDate();
  _KivDateRec const early = {2032, 8, 14, 0, 0, 30, 0, 0};
  KivMemHandle rule = fixedRule(3600);
  real(d)->_setDate(&early, &rule);
  // Field getters answer in universal time for records too: 23:30 on Monday the 13th.
  EXPECT_EQ(d.getDayOfMonth(), 13);
  EXPECT_EQ(d.getDayOfWeek(), 1);
  _KivDateRec const timeOfDay = {0, 0, 0, 0, 10, 5, 0, 0};
  real(d)->_setDate(&timeOfDay, &rule);
  // With year, month and day all 0 there is no instant to convert, so the hour stays 10 instead of
  // becoming 9, and no rule is stored.
  EXPECT_EQ(d.getHour(), 10);
  EXPECT_EQ(real(d)->getTimezone(), 0u);
  _KivMMFreeLocked(&rule, __FILE__, __LINE__);
  // A null record clears the date, as a null text does.
  real(d)->_setDate(nullptr, nullptr);
  EXPECT_EQ(textOf(d), kZero);
}

TEST_F(DateTest, SetDateThroughADaylightRule) {
  // Central Europe: +01:00, +02:00 from the last Sunday of March to the
  // last Sunday of October.
  KivMemHandle rule = 0;
  ASSERT_EQ(_KivDateMakeZoneRuleEx(0, 5, 2, 0, 5, 9, 3600, 3600, 0, &rule), 0);
  KivDate d = newDate();
  _KivDateRec const summer = {2032, 6, 14, 0, 12, 0, 0, 0};
  real(d)->_setDate(&summer, &rule);
  // Noon in July is two hours ahead of universal time under this rule, so the hour is 10. The text
  // below then adds back only the standard hour and shows 11:00.
  EXPECT_EQ(d.getHour(), 10);
  EXPECT_EQ(textOf(d), "2032-07-14T11:00:00+01:00");  // written in the standard offset
  _KivDateRec const winter = {2032, 0, 14, 0, 12, 0, 0, 0};
  real(d)->_setDate(&winter, &rule);
  // In January just the standard hour applies: 12 less 1.
  EXPECT_EQ(d.getHour(), 11);
  _KivMMFreeLocked(&rule, __FILE__, __LINE__);
}

// ---------------------------------------------------------------------------
// Clones and the XML content.

TEST_F(DateTest, CloneKeepsInstantOffsetAndForm) {
  // One text with milliseconds and an offset, one without separators or zone, and one that cannot
  // be read, so a cleared date is cloned as well.
  for (char const *t : {"2032-09-14T12:05:00.250+02:00", "20320914T100500", "197"}) {
    KivDate d = date(t);
    d.setAttribute(KivString("id"), KivString("7"));
    KivDate copy(d.cloneNode(1));
    ASSERT_NE(real(copy), nullptr) << t;
    EXPECT_NE(real(copy), real(d));
    EXPECT_EQ(textOf(copy), textOf(d)) << t;
    EXPECT_EQ(::text(copy.getAttribute(KivString("id"))), "7");
    // Only a date with an offset owns a rule; without this test, two dates having 0 would fail the
    // comparison.
    if (real(d)->getTimezone() != 0) {
      EXPECT_NE(real(copy)->getTimezone(), real(d)->getTimezone());
    }
    // Setting the seconds drops the rule of d. The copy is then compared with a fresh read of the
    // same text, because d no longer shows it.
    d.setSeconds(0);  // the copy's rule is its own
    EXPECT_EQ(textOf(copy), textOf(date(t))) << t;
  }
}

TEST_F(DateTest, EndFromXmlReadsTheTextContent) {
  // The parser is not consulted by the date.
  alignas(8) unsigned char storage[8] = {};
  KivXMLParser &parser = *reinterpret_cast<KivXMLParser *>(storage);

  KivDate d = newDate();
  d.appendChild(doc.createTextNode(KivString("2032-09-14T12:05:00+02:00")));
  // Stands for the moment when the element's end is reached: the text child is read into the date
  // and then removed.
  real(d)->_endFromXML(0, parser);
  EXPECT_EQ(textOf(d), "2032-09-14T12:05:00+02:00");
  EXPECT_EQ(d.hasChildNodes(), 0);  // the instant is held once

  // A CDATA section after an element child; the element stays.
  KivDate c = newDate();
  c.appendChild(doc.createElement(KivString("x")));
  c.appendChild(doc.createCDATASection(KivString("20320914T100500Z")));
  real(c)->_endFromXML(0, parser);
  EXPECT_EQ(textOf(c), "20320914T100500Z");
  EXPECT_EQ(::text(c.getFirstChild().getNodeName()), "x");
  // Only the CDATA node that held the text is taken out, leaving x as the single child.
  EXPECT_EQ(c.getFirstChild().getNextSibling().getRealObj(), nullptr);

  // Without a text (what older writers wrote) the date stays as made.
  KivDate empty = newDate();
  // A missing text is not treated as a bad one; nothing is read and the date keeps its cleared
  // state.
  real(empty)->_endFromXML(0, parser);
  EXPECT_EQ(textOf(empty), kZero);
}

TEST_F(DateTest, WriterPrintsTheText) {
  struct Case {
    char const *time;
    char const *name;
    char const *expected;
  } const cases[] = {
      {"2032-09-14T10:05:00Z", "Start", "<Start dt=\"Date\">2032-09-14T10:05:00Z</Start>"},
      {"2032-09-14T12:05:00.250+02:00", "Start",
       "<Start dt=\"Date\">2032-09-14T12:05:00.250+02:00</Start>"},
      {"20320914T100500", nullptr, "<Date dt=\"Date\">20320914T100500</Date>"},
      {nullptr, nullptr, "<Date dt=\"Date\">0000-01-00T00:00:00Z</Date>"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.expected);
    KivDate d = c.time != nullptr ? date(c.time) : newDate();
    // Without a name set, the element is written under Date, the name a date has from the factory.
    if (c.name != nullptr) d.setNodeName(KivString(c.name));
    KivDOMNode node(d);
    EXPECT_EQ(::text(kivDOMWriterText(node)), c.expected);
  }
  // Attributes are written as for any element; a text child is not written
  // again beside the instant.
  KivDate d = date("2032-09-14T10:05:00Z");
  d.setNodeName(KivString("Start"));
  d.setAttribute(KivString("id"), KivString("7"));
  // A child with a different instant, so that if it were written the output would visibly differ.
  d.appendChild(doc.createTextNode(KivString("1999-01-01T00:00:00Z")));
  KivDOMNode node(d);
  EXPECT_EQ(::text(kivDOMWriterText(node)),
            "<Start id=\"7\" dt=\"Date\">2032-09-14T10:05:00Z</Start>");
}

}  // namespace
