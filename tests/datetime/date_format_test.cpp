// Date formats: writing by pattern (codes, widths, names, the 255-character
// cap, zones) and reading (widths, names, am/pm, offsets, ranges, the end
// of the text), and reading back what was written.
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "datetime/DateZoneTest.h"
#include "support/TempFiles.h"

namespace {

class DateFormatTest : public DateZoneTest {
 protected:
  void SetUp() override {
    DateZoneTest::SetUp();
    format = made<KivDateFormat>(kivClassDateFormat);
    ASSERT_NE(format.getRealObj(), nullptr);
  }
  // The pattern is replaced, but the format object is shared within a test, so a zone set or read
  // earlier still applies.
  std::string write(char const *pattern, KivDate const &d) {
    format.applyPattern(KivString(pattern));
    return text(format.format(d));
  }
  KivDate read(char const *pattern, char const *t) {
    format.applyPattern(KivString(pattern));
    return format.parse(KivString(t));
  }
  // "(none)" stands for no date at all, which differs from the cleared date that an out-of-range
  // text gives.
  std::string readText(char const *pattern, char const *t) {
    KivDate d = read(pattern, t);
    return d.getRealObj() != nullptr ? text(d.toString()) : "(none)";
  }
  KivDateFormat format;
};

char const kDate[] = "2032-09-14T10:05:00Z";
// How the cleared date is written: the month is stored from 0 and so shows as 01, while the day is
// stored as it is and shows as 00.
char const kZero[] = "0000-01-00T00:00:00Z";

TEST_F(DateFormatTest, DefaultPatternAndZones) {
  EXPECT_EQ(text(format.toString()), "yyyy-MM-dd'THH:mm:ssZ");
  KivDate d = dateOf(kDate);
  EXPECT_EQ(text(format.format(d)), kDate);
  format.setTimeZone(zoneOf(7200000));
  EXPECT_EQ(text(format.format(d)), "2032-09-14T12:05:00+02:00");
  // -19800000 milliseconds are -5:30, so 10:05 becomes 04:35.
  format.setTimeZone(zoneOf(-19800000));
  EXPECT_EQ(text(format.format(d)), "2032-09-14T04:35:00-05:30");
  // A zone with offset 0 is not the same as no zone: the Z code then writes nothing, where without
  // a zone it wrote "Z".
  format.setTimeZone(zoneOf(0));
  EXPECT_EQ(text(format.format(d)), "2032-09-14T10:05:00");
  // A single space is the answer whenever nothing gets written: for an empty date, an object that
  // is no date or an empty pattern. Only an empty format handle gives an empty string.
  EXPECT_EQ(text(format.format(KivDate())), " ");
  EXPECT_EQ(text(format.format(KivDate(doc.createElement(KivString("e"))))), " ");
  EXPECT_EQ(write("", d), " ");
  KivDateFormat none;
  EXPECT_EQ(none.format(d).getRealObj(), nullptr);
}

TEST_F(DateFormatTest, WritesCodes) {
  KivDate d = dateOf(kDate);
  struct Case {
    char const *pattern, *written;
  } const cases[] = {
      {"EEE, d MMM yyyy", "Tue, 14 Sep 2032"},
      {"EEEE", "Tuesday"},
      {"MMMM", "September"},
      {"MM", "09"},
      {"M", "9"},
      {"yy", "32"},
      {"y", "2032"},
      {"w", "38"},
      {"D", "258"},
      {"DDDD", "0258"},
      {"F W", "2 0"},
      {"hh:mm a", "10:05 am"},
      {"HH'h'", "10h"},
      {"HH 'o''clock", "10 o'loc11"},  // no closing quote: "''" writes one and skips on
      {"yyyy G", "2032 G"},
      {"x--y", "x-2032"},
      {"'", " "},
      {"z", " "},
  };
  // A longer code pads with zeros: DDDD turns 258 into 0258. A letter that is no code, such as G
  // or x, is copied, and the two dashes come out as one. In the unclosed quote the last k is read
  // as a code again and writes the hour counted from 1, 10 + 1 = 11. A z without a zone writes
  // nothing, which leaves the single space.
  for (Case const &c : cases) EXPECT_EQ(write(c.pattern, d), c.written) << c.pattern;
  EXPECT_EQ(write("hh:mm a", dateOf("2032-09-14T11:05:00Z")), "11:05 am");
  EXPECT_EQ(write("hh:mm a", dateOf("2032-09-14T13:05:00Z")), "01:05 pm");
  EXPECT_EQ(write("hh:mm a", dateOf("2032-09-14T12:05:00Z")), "12:05 pm");
  // K counts from 0 to 11, so noon is 00; k counts from 1 to 24, so 23:00 is 24.
  EXPECT_EQ(write("KK", dateOf("2032-09-14T12:00:00Z")), "00");
  EXPECT_EQ(write("kk", dateOf("2032-09-14T23:00:00Z")), "24");
  EXPECT_EQ(write("S", dateOf("2032-09-14T10:05:00.005Z")), "005");
  // Milliseconds have three digits filled with zeros; width beyond that is filled with spaces.
  EXPECT_EQ(write("SSSS", dateOf("2032-09-14T10:05:00.005Z")), " 005");
  EXPECT_EQ(write("yyyy", dateOf("0099")), "1970");  // before 1970: the first instant
  // The zone's ID, when it has 1 to 31 characters.
  format.setTimeZone(zoneOf(3600000, "CET"));
  EXPECT_EQ(write("HH:mm z", d), "11:05 CET");
  // This ID has 32 characters, one too many, so z writes nothing and the space before it stays.
  format.setTimeZone(zoneOf(3600000, "ABCDEFGHIJKLMNOPQRSTUVWXYZ789012"));
  EXPECT_EQ(write("HH:mm z", d), "11:05 ");
}

TEST_F(DateFormatTest, PiecesThatDoNotFitAreLeftOut) {
  KivDate d = dateOf(kDate);
  // The day, 300 digits wide, cannot fit and is dropped whole, not cut; the pieces after it are
  // still written.
  EXPECT_EQ(write(("yyyy" + std::string(300, 'd') + "MM").c_str(), d), "203209");
  // 252 digits of day, then "2032" does not fit but ":" and "09" do.
  std::string const got = write((std::string(252, 'd') + "yyyy:MM").c_str(), d);
  // 252 + 1 + 2 fill the cap exactly, while the year would have made 256.
  EXPECT_EQ(got.size(), 255u);
  EXPECT_EQ(got.substr(250), "14:09");
}

// The locale is made with localedef into a scratch folder (LOCPATH), so the
// test needs no installed locale.
TEST_F(DateFormatTest, NamesStayEnglish) {
  std::string const dir = makeTempDir("/tmp", "locale");
  ASSERT_FALSE(dir.empty());
  std::string const command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "localedef failed (the locales package is needed)";
  char const *const oldPath = std::getenv("LOCPATH");
  // Copied at once, since the setenv below may make the pointer from getenv invalid. Afterwards
  // oldPath only tells whether the variable was set.
  std::string const savedPath = oldPath != nullptr ? oldPath : "";
  setenv("LOCPATH", dir.c_str(), 1);
  // Also a copy, because the next setlocale call may overwrite the returned text.
  std::string const previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  std::tm tm = {};
  // Weekday 2 is Tuesday, the one field that %A needs.
  tm.tm_wday = 2;
  char day[32];
  std::strftime(day, sizeof day, "%A", &tm);
  EXPECT_STREQ(day, "Dienstag");  // the host's locale is in force
  // Written and read while the German locale is in force. The results are checked only after the
  // locale and LOCPATH, which belong to the whole process, have been put back.
  std::string const written = write("EEEE, d MMMM yyyy", dateOf(kDate));
  std::string const read = readText("EEE, d MMM yyyy", "Tue, 14 Sep 2032");
  std::setlocale(LC_ALL, previous.c_str());
  if (oldPath != nullptr)
    setenv("LOCPATH", savedPath.c_str(), 1);
  else
    unsetenv("LOCPATH");
  std::system(("rm -rf " + dir).c_str());
  EXPECT_EQ(written, "Tuesday, 14 September 2032");
  EXPECT_EQ(read, "2032-09-14T00:00:00Z");
}

TEST_F(DateFormatTest, ReadsTexts) {
  struct Case {
    char const *pattern, *read, *result;
  } const cases[] = {
      {"yyyy-MM-dd'THH:mm:ssZ", kDate, kDate},
      {"yyyyMMdd", "20320914", "2032-09-14T00:00:00Z"},
      {"MMM yyyy", "sep 2032", "2032-09-01T00:00:00Z"},
      {"MMM yyyy", "SEP 2032", "2032-09-01T00:00:00Z"},
      {"MMM yyyy", "Sep 2032", "2032-09-01T00:00:00Z"},
      {"MMMM yyyy", "Xxxx 2032", "2032-01-01T00:00:00Z"},
      {"MMMM d yyyy", "May 5 2032", "2032-05-05T00:00:00Z"},
      {"yyyy hh:mm a", "2032 01:05 PM", "2032-01-01T13:05:00Z"},
      {"yyyy hh:mm a", "2032 12:05 pm", "2032-01-01T12:05:00Z"},
      {"yyyy hh:mm a", "2032 12:30 am", "2032-01-01T00:30:00Z"},
      {"yyyy KK:mm a", "2032 00:30 pm", "2032-01-01T12:30:00Z"},
      {"yyyy kk", "2032 24", "2032-01-01T23:00:00Z"},
      {"yyyy kk", "2032 01", "2032-01-01T00:00:00Z"},
      {"yyyy-MM-dd", "2032-+9-14", "2032-09-14T00:00:00Z"},
      {"yyyy.SSSS", "2032. 005", "2032-01-01T00:00:00.005Z"},
      {"yyyy.S", "2032.005", "2032-01-01T00:00:00.005Z"},
      {"EEE, d MMM yyyy", "Tue, 14 Sep 2032", "2032-09-14T00:00:00Z"},
      {"EEE, d MMM yyyy", "Tue, 4 Sep 2032", "2032-09-04T00:00:00Z"},
      {"d M yyyy", "14 9 2032", "2032-09-14T00:00:00Z"},
      {"d M yyyy", "14 12 2032", "2032-12-14T00:00:00Z"},
      {"yyyy D", "2032 123", "2032-01-01T00:00:00Z"},
      {"yyyy Gx", "2032 ab", "2032-01-01T00:00:00Z"},
      {"HH:mm", "10:05", "0000-01-00T10:05:00Z"},  // a time of day
      {"yy", "04", "1970-01-01T00:00:00Z"},
      {"yyyy-MM-dd'THH:mm:ssZ", "2032-09", "2032-09-01T00:00:00Z"},
      {"yyyy-MM-dd'THH:mm:ssZ", "2", "1970-01-01T00:00:00Z"},
      {"HH:mmZ yyyy", "10:05+02:30 2032", "2032-01-01T10:05:00+02:30"},
      {"HH:mmZ yyyy", "10:05-0230 2032", "2032-01-01T10:05:00-02:30"},
      {"HH:mmZ yyyy", "10:05Z 2032", "2032-01-01T10:05:00Z"},
      // Out of range: the cleared date.
      {"MM", "13", kZero},
      {"yyyy-MM-dd", "2032-02-30", kZero},
      {"yyyy-MM-dd", "2032-09-32", kZero},
      {"yyyy-MM-dd", "2032-09--1", kZero},
      {"yyyy HH", "2032 24", kZero},
      {"yyyy mm", "2032 60", kZero},
      {"yyyy ss", "2032 60", kZero},
      {"yyyyy", "99999", kZero},
      {"yyyy kk", "2032 00", kZero},
      {"yyyy-MM-dd'THH:mm:ssZ", "2032-09-14T10:05:00+25:00", kZero},
      {"yyyy-MM-dd'THH:mm:ssZ", "2032-09-14T10:05:00+02:60", kZero},
      // Empty text or pattern: no date.
      {"yyyy", "", "(none)"},
      {"", "2032", "(none)"},
  };
  // Parts the text does not give keep their start: "2032-09" reads as the first of the month, and
  // a text without a year keeps only its time of day. A year before 1970, such as the 4 from "04",
  // gives the first instant. An unknown month name counts as January. A sign takes up one place of
  // the width, so "+9" is 9 and "-1" is a day out of range. D is read past without effect: day 123
  // still gives 1 January.
  for (Case const &c : cases) {
    // A new format for each case, because an offset read from one text stays on the format and
    // would shift the next.
    KivDateFormat fresh = made<KivDateFormat>(kivClassDateFormat);
    format = fresh;
    EXPECT_EQ(readText(c.pattern, c.read), c.result) << c.pattern << " reading " << c.read;
  }
}

TEST_F(DateFormatTest, ReadingAnOffsetKeepsItsZone) {
  KivDate d = read("yyyy-MM-dd'THH:mm:ssZ", "2032-09-14T12:05:00+02:00");
  EXPECT_EQ(text(d.toString()), "2032-09-14T12:05:00+02:00");
  // 12:05 at +02:00 is 10:05 universal; the zone affects only how the date is written.
  EXPECT_EQ(d.getHour(), 10);
  EXPECT_EQ(d.getSeconds(), dateOf(kDate).getSeconds());
  // Reading has put the zone on the format itself, so it now writes other dates in +02:00 too.
  EXPECT_EQ(text(format.format(dateOf(kDate))), "2032-09-14T12:05:00+02:00");
  KivDate z = read("yyyy-MM-dd'THH:mm:ssZ", kDate);  // the zone read before stays
  EXPECT_EQ(text(z.toString()), "2032-09-14T10:05:00+02:00");
  // The "Z" in the text does not reset the zone: 10:05 is taken as +02:00 and gives 08:05
  // universal.
  EXPECT_EQ(z.getHour(), 8);
  KivRDate *real = kivDOMReal<KivRDate>(d);
  ASSERT_NE(real, nullptr);
  EXPECT_NE(real->getTimezone(), 0u);
  KivDateFormat fresh = made<KivDateFormat>(kivClassDateFormat);
  KivDate plain = fresh.parse(KivString(kDate));
  KivRDate *utc = kivDOMReal<KivRDate>(plain);
  ASSERT_NE(utc, nullptr);
  // Without an offset read before, the date carries no zone, unlike d above.
  EXPECT_EQ(utc->getTimezone(), 0u);
}

TEST_F(DateFormatTest, ReadingAZoneID) {
  // The list belongs to the whole process; it is emptied so that no zone listed earlier can answer
  // for the ID.
  KivProcess::getTimezones().clear();
  KivTimeZone cet = zoneOf(3600000, "CET");
  KivTimeZone::setDefault(cet);
  EXPECT_EQ(readText("yyyy-MM-dd HH:mm z", "2032-09-14 11:05 CET"), "2032-09-14T11:05:00+01:00");
  EXPECT_EQ(text(format.format(dateOf(kDate))), "2032-09-14 11:05 CET");
  // An ID that is not found means universal time, even though the format held CET from the reading
  // before.
  EXPECT_EQ(readText("yyyy-MM-dd HH:mm z", "2032-09-14 11:05 XYZ"), "2032-09-14T11:05:00Z");
}

TEST_F(DateFormatTest, WeekdayIsTheDatesOwn) {
  // The name is read past but not believed: 14 September 2032 is a Tuesday, 2.
  KivDate d = read("EEE, d MMM yyyy", "Sun, 14 Sep 2032");
  EXPECT_EQ(d.getDayOfWeek(), 2);
}

TEST_F(DateFormatTest, ReadsBackWhatItWrites) {
  char const *const patterns[] = {
      "yyyy-MM-dd'THH:mm:ss.SZ", "EEE, d MMM yyyy HH:mm:ss", "EEEE d MMMM yyyy kk:mm:ss.SSSS",
      "yyyyMMdd hh:mm:ss a",     "yyyy-M-d H:m:s Z",         "yyyy D MM dd KK:mm:ss a"};
  // Includes the first instant, the last second of a day, of 1999 and of 2099; the last one no
  // longer fits a signed 32-bit number.
  long long const instants[] = {0, 1, 86399, 946684799, 1988957100, 2000000000, 4102444799LL};
  for (char const *pattern : patterns) {
    for (long zone : {0L, 7200000L, -34200000L}) {
      for (long long t : instants) {
        KivDateFormat f = made<KivDateFormat>(kivClassDateFormat);
        f.applyPattern(KivString(pattern));
        // The same format writes and reads, so its zone applies both ways even where the pattern
        // writes no offset.
        if (zone != 0) f.setTimeZone(zoneOf(zone));
        KivDate d = dateAt(t);
        // Replaces the whole seconds with the same instant plus 5 milliseconds.
        d.setTime(static_cast<long long>(t) * 1000 + 5);
        KivString const written = f.format(d);
        KivDate back = f.parse(written);
        // A pattern without S loses the 5 milliseconds when writing, so only the whole second can
        // come back.
        long long const expected =
            std::string(pattern).find('S') != std::string::npos ? t * 1000 + 5 : t * 1000;
        EXPECT_EQ(back.getTime(), expected) << pattern << " " << text(written);
      }
    }
  }
}

TEST_F(DateFormatTest, NeverReadsPastTheText) {
  // Each prefix of a full text: AddressSanitizer sees any read past it.
  std::string const full = "Tuesday, 14 September 2032 10:05:00.005 pm +02:30 CET";
  // Starts at 1 because an empty text gives no date; every longer prefix must give one, wherever
  // it breaks off.
  for (size_t n = 1; n <= full.size(); ++n) {
    std::string const prefix = full.substr(0, n);
    KivDateFormat f = made<KivDateFormat>(kivClassDateFormat);
    // The pattern ends in a lone quote, so its own end is tried as well as the end of the text.
    f.applyPattern(KivString("EEEE, d MMMM yyyy hh:mm:ss.SSS a Z z'"));
    KivString const t(prefix.c_str());
    EXPECT_NE(f.parse(t).getRealObj(), nullptr) << prefix;
  }
}

}  // namespace
