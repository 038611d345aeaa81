// Date fields: reading and setting by field number, additions with their
// carries (checked against the native addition), dates through the field
// set's zone and back, and comparisons.
#include "datetime/DateZoneTest.h"

namespace {

class DateFieldsTest : public DateZoneTest {
 protected:
  // Making one field set here shows that the class is registered, so a missing registration stops
  // the test at once and not in the middle of its checks.
  void SetUp() override {
    DateZoneTest::SetUp();
    fields = made<KivDateFields>(kivClassDateFields);
    ASSERT_NE(fields.getRealObj(), nullptr);
  }
  // 2032-09-14T13:05:00 (month 8 is September).
  KivDateFields at(long hour = 13, long minute = 5) {
    // Set by date and time only. The weekday, field 7, is not worked out by this and stays 0,
    // which the tests below rely on.
    KivDateFields f = made<KivDateFields>(kivClassDateFields);
    f.set(2032, 8, 14, hour, minute, 0);
    return f;
  }
  static std::string textOf(KivDateFields const &f) { return text(f.toString()); }
  KivDateFields fields;
};

TEST_F(DateFieldsTest, FieldsByNumber) {
  KivDateFields f = at();
  struct Case {
    long field, value;
  } const cases[] = {{1, 2032}, {2, 8},  {3, 0},  {4, 0},   {5, 14}, {6, 258}, {7, 0},
                     {8, 0},    {9, 1},  {10, 1}, {11, 13}, {12, 5}, {13, 0},  {14, 0},
                     {15, 0},   {16, 0}, {0, 0},  {17, 0},  {-1, 0}};
  // Some values are worked out from others. Field 6 is the day of the year: January to August of
  // the leap year 2032 have 244 days, and 14 more give 258. Fields 9 and 10 split the hour: 13
  // gives 1 for the afternoon and 13 - 12 = 1. The numbers 0, 17 and -1 name no field and read as
  // 0.
  for (Case const &c : cases) EXPECT_EQ(f.get(c.field), c.value) << "field " << c.field;
  EXPECT_EQ(textOf(f), "2032-09-14T13:05:00Z");
  // Fields 9 and 10 follow the hour, so 11 turns them into 0 and 11.
  f.set(11, 11);
  EXPECT_EQ(f.get(9), 0);
  EXPECT_EQ(f.get(10), 11);
  // Cut to the field's width; unknown numbers ignored.
  f.set(2, 256 + 3);
  EXPECT_EQ(f.get(2), 3);
  // The year keeps 16 bits, so 65536 + 2033 leaves 2033; the month above keeps 8 bits, so 259
  // leaves 3.
  f.set(1, 65536 + 2033);
  EXPECT_EQ(f.get(1), 2033);
  f.set(6, 5);
  f.set(9, 0);
  // Field 6 is still worked out from the date, so the 5 set above is not read back.
  EXPECT_EQ(f.get(6), _KivDateDayOfYear(kivDOMReal<KivRDateFields>(f)->getDatim()));
  f.set(14, 1005);
  // Setting does not check ranges: 1005 milliseconds are stored and read back as they are. Only
  // writing the text finds the record invalid.
  EXPECT_EQ(f.get(14), 1005);
  EXPECT_EQ(textOf(f), "0000-01-00T00:00:00Z");  // out of range: the cleared date

  f.clear(2);
  EXPECT_EQ(f.get(2), 0);
  f.set(7, 3);
  f.clear();
  for (long field = 1; field <= 16; ++field) EXPECT_EQ(f.get(field), 0) << field;

  // An empty handle can be asked too: it answers 0 or an empty date.
  KivDateFields none;
  EXPECT_EQ(none.get(1), 0);
  EXPECT_EQ(none.getTime().getRealObj(), nullptr);
}

TEST_F(DateFieldsTest, AddCarries) {
  struct Case {
    long field, amount;
    char const *result;
  } const cases[] = {
      {5, 20, "2032-10-04T13:05:00Z"},      {11, 12, "2032-09-15T01:05:00Z"},
      {2, 4, "2033-01-14T13:05:00Z"},       {7, 1, "2032-09-14T13:05:00Z"},
      {5, -1, "2032-09-13T13:05:00Z"},      {11, 300, "2032-09-27T01:05:00Z"},
      {2, -9, "2031-12-14T13:05:00Z"},      {1, -2, "2030-09-14T13:05:00Z"},
      {12, -786, "2032-09-13T23:59:00Z"},   {13, 3600, "2032-09-14T14:05:00Z"},
      {14, -1, "2032-09-14T13:04:59.999Z"}, {5, 365, "2033-09-14T13:05:00Z"},
      {1, 70000, "2032-09-14T13:05:00Z"},   {1, -2033, "2032-09-14T13:05:00Z"},
      {6, 1, "2032-09-14T13:05:00Z"},       {15, 1, "2032-09-14T13:05:00Z"},
  };
  // Carries run both ways. 13 + 300 hours are 313, or 13 days and 1 hour, which gives 27 September
  // 01:05. Month 8 - 9 is -1, which is December of the year before. 13:05 is minute 785, and 785 -
  // 786 = -1 gives 23:59 on the day before. An amount that takes the year out of range, such as
  // 70000 or -2033, leaves the whole set as it was, and so do the fields that cannot be added to,
  // such as 6, 7 and 15.
  for (Case const &c : cases) {
    KivDateFields f = at();
    f.add(c.field, c.amount);
    EXPECT_EQ(textOf(f), c.result) << "add (" << c.field << ", " << c.amount << ")";
    // An add that takes effect also fills in the weekday. Cases that change nothing are left out,
    // since their field 7 is still 0.
    if (textOf(f) != "2032-09-14T13:05:00Z") {
      EXPECT_EQ(f.get(7), _KivDateWeekday(kivDOMReal<KivRDateFields>(f)->getDatim()));
    }
  }
  // A day past the new month's end carries on.
  KivDateFields f = made<KivDateFields>(kivClassDateFields);
  // One month on would be 31 February; 2032 has 29 days there, so the two extra days lead to 2
  // March, month 2 counted from 0.
  f.set(2032, 0, 31);
  f.add(2, 1);
  EXPECT_EQ(f.get(2), 2);
  EXPECT_EQ(f.get(5), 2);
  // A cleared set takes a time of day, its date untouched.
  f.clear();
  f.add(11, 5);
  EXPECT_EQ(f.get(11), 5);
  EXPECT_EQ(f.get(1), 0);
  EXPECT_EQ(f.get(5), 0);
}

TEST_F(DateFieldsTest, PositiveAmountsAddAsTheNativeAddition) {
  long const fieldsOf[] = {1, 2, 5, 11, 12, 13, 14};
  // The amounts stop at 255 because the native record's month, day, hour, minute and second
  // amounts are cast to 8 bits.
  long const amounts[] = {1, 7, 30, 59, 200, 255};
  for (long field : fieldsOf) {
    for (long n : amounts) {
      KivDateFields f = made<KivDateFields>(kivClassDateFields);
      // The last millisecond of 2031: adding 1 to the milliseconds, seconds, minutes, hours, days
      // or months carries all the way into the year.
      f.set(2031, 11, 31, 23, 59, 59);
      f.set(14, 999);
      // A copy, because getDatim gives the set's own record and add changes it in place.
      _KivDateRec const start = *kivDOMReal<KivRDateFields>(f)->getDatim();
      _KivDateRec amount = {};
      // Year, month and day amounts are added to the date part alone; the time amounts need all
      // parts, since their carry runs on into the date.
      int part = KIV_DATE_PART_ALL;
      switch (field) {
        case 1:
          amount.year = static_cast<uint16_t>(n), part = KIV_DATE_PART_DATE;
          break;
        case 2:
          amount.month = static_cast<uint8_t>(n), part = KIV_DATE_PART_DATE;
          break;
        case 5:
          amount.day = static_cast<uint8_t>(n), part = KIV_DATE_PART_DATE;
          break;
        case 11:
          amount.hour = static_cast<uint8_t>(n);
          break;
        case 12:
          amount.minute = static_cast<uint8_t>(n);
          break;
        case 13:
          amount.second = static_cast<uint8_t>(n);
          break;
        default:
          amount.milliseconds = static_cast<uint16_t>(n);
          break;
      }
      _KivDateRec expected;
      _KivDateAdd(&start, &amount, &expected, part);
      f.add(field, n);
      _KivDateRec const got = *kivDOMReal<KivRDateFields>(f)->getDatim();
      // Compares whole records byte by byte, so a difference outside the field that was added to
      // fails as well.
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
          << "add (" << field << ", " << n << ")";
    }
  }
}

TEST_F(DateFieldsTest, ZonesAndDates) {
  KivDateFields f = made<KivDateFields>(kivClassDateFields);
  EXPECT_EQ(f.get(15), 0);
  EXPECT_EQ(f.get(16), 0);
  // Offsets are in milliseconds: 3600000 is one hour east.
  KivTimeZone plusOne = zoneOf(3600000);
  f.setTimeZone(plusOne);
  EXPECT_EQ(f.getTimeZone(), plusOne);
  EXPECT_EQ(f.get(15), 3600000);
  EXPECT_EQ(f.get(16), 0);
  // These fields are local time in the set's zone, so 10:00 here becomes 09:00 in the date.
  f.set(2032, 8, 14, 10, 0, 0);
  KivDate d = f.getTime();
  EXPECT_EQ(text(d.toString()), "2032-09-14T10:00:00+01:00");
  EXPECT_EQ(d.getHour(), 9);  // universal time

  KivDateFields g = made<KivDateFields>(kivClassDateFields);
  g.setTimeZone(plusOne);
  g.setTime(d);
  EXPECT_EQ(g.get(11), 10);
  EXPECT_EQ(g.getTime().getTime(), d.getTime());
  // Without a zone the universal record, milliseconds included.
  KivDateFields u = made<KivDateFields>(kivClassDateFields);
  u.setTime(dateOf("2032-09-14T10:05:00.250+02:00"));
  EXPECT_EQ(u.get(11), 8);
  EXPECT_EQ(u.get(14), 250);
  // An empty date is ignored: the hour stays at the 8 that 10:05 at +02:00 gave.
  u.setTime(KivDate());
  EXPECT_EQ(u.get(11), 8);
  // A foreign object as the zone means universal time.
  u.setTimeZone(KivTimeZone(KivObject(dateOf("2032-01-01"))));
  EXPECT_EQ(text(u.toString()), "2032-09-14T08:05:00.250Z");
}

TEST_F(DateFieldsTest, SetTimeRoundTripsThroughASummerZone) {
  KivTimeZone z = zoneOf(3600000);
  // Months count from 0 and times are local: summer time starts at 02:00 standard time in March
  // and ends at 03:00 summer time in October. In 2032 both changes fall at 01:00 universal time,
  // on 28 March and 31 October.
  z.setStartRule(2, -1, 1, 7200000);
  z.setEndRule(9, -1, 1, 10800000);
  z.setDSTSavings(3600000);
  KivDateFields f = made<KivDateFields>(kivClassDateFields);
  f.setTimeZone(z);
  // The instants lie in summer, in winter and close to both changes; 01:30 on 31 October is
  // already the second, standard 02:30 and so comes back unchanged.
  for (char const *t : {"2032-07-01T12:00:00.005Z", "2032-01-15T12:00:00Z", "2032-03-28T01:30:00Z",
                        "2032-10-30T23:30:00Z", "2032-10-31T01:30:00Z", "1970-01-01T00:00:00Z"}) {
    KivDate d = dateOf(t);
    f.setTime(d);
    EXPECT_EQ(f.getTime().getTime(), d.getTime()) << t;
  }
  // The repeated hour (02:30 local, twice) reads as standard time.
  KivDate d = dateOf("2032-10-31T00:30:00Z");
  f.setTime(d);
  EXPECT_EQ(f.get(11), 2);
  // The fields cannot tell which 02:30 is meant. 00:30 universal is the summer one, but 02:30
  // taken as standard time is 01:30 universal, one hour later.
  EXPECT_EQ(f.getTime().getTime(), d.getTime() + 3600000);
  f.setTime(dateOf("2032-07-01T12:00:00Z"));
  // 12 plus one hour of offset and one of summer time.
  EXPECT_EQ(f.get(11), 14);
}

TEST_F(DateFieldsTest, Comparisons) {
  KivTimeZone plusOne = zoneOf(3600000);
  KivDateFields a = at(10, 0), b = at(10, 0);
  a.setTimeZone(plusOne);
  b.setTimeZone(plusOne);
  EXPECT_EQ(a.equals(b), 1);
  EXPECT_EQ(kivDOMReal<KivRDateFields>(a)->compareTo(b), 0);
  KivDateFields utc = at(10, 0);
  EXPECT_EQ(a.before(utc), 1);  // 09:00 universal before 10:00
  EXPECT_EQ(a.after(utc), 0);
  EXPECT_EQ(utc.after(a), 1);
  EXPECT_EQ(a.equals(utc), 0);
  KivDateFields later = at(11, 0);
  EXPECT_EQ(utc.before(later), 1);
  // No field set: -1, so not equal.
  EXPECT_EQ(a.equals(KivDateFields()), 0);
  // A date in a field-set handle: the real object is not a field set, so the comparison gives -1
  // without looking at its time.
  KivDateFields date(KivObject(dateOf("2032-09-14")));
  EXPECT_EQ(kivDOMReal<KivRDateFields>(a)->compareTo(date), -1);
  EXPECT_EQ(a.equals(date), 0);
  EXPECT_EQ(a.after(KivDateFields()), 1);
  EXPECT_EQ(a.equals(KivObject(b)), 0);
}

}  // namespace
