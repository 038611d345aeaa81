// The string-buffer stream: units in, low bytes out, toString whole, the
// read position and its resets.
#include <KivString.h>
#include <KivStringBufferIOStream.h>
#include <gtest/gtest.h>

#include <string>

#include "io/StreamTest.h"
#include "support/StringText.h"

namespace {

class StringBufferStream : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    s = KivFactory::getObjectStatic(kivClassStringBufferIOStream, 0L);
    ASSERT_NE(s.getRealObj(), nullptr);
  }
  void TearDown() override {
    s = KivStringBufferIOStream();
    StreamTest::TearDown();
  }
  void put(std::string const &bytes) {
    std::string copy = bytes;
    s.write(reinterpret_cast<signed char *>(&copy[0]), 0, static_cast<long>(copy.size()));
  }
  KivStringBufferIOStream s;
};

TEST_F(StringBufferStream, NewStream) {
  EXPECT_EQ(s.getClassID(), kivClassStringBufferIOStream);
  EXPECT_EQ(s.isOfType(kivClassIOStream), 1);
  EXPECT_EQ(text(s.getNodeName()), "StringBufferIOStream");
  EXPECT_TRUE(isNullString(s.toString()));
  EXPECT_EQ(s.available(), 0);
  signed char b;
  EXPECT_EQ(s.read(&b, 0, 1), -1);
  EXPECT_EQ(s.readByte(), -1);
  EXPECT_EQ(s.length(), -1);
  EXPECT_EQ(s.flush(), 0);
  EXPECT_TRUE(isNullString(s.readLine()));
}

TEST_F(StringBufferStream, UnitsInLowBytesOut) {
  unsigned short u[] = {0x100, 0};
  s.write(KivString(u));
  EXPECT_EQ(units(s.toString()), u"\u0100");
  EXPECT_EQ(s.available(), 1);
  EXPECT_EQ(s.readByte(), 0);
  EXPECT_EQ(s.length(), -1);
  EXPECT_EQ(s.available(), 0);

  // Bytes are zero-extended; a 0 unit stays in the text.
  put(std::string("\xE9\0z", 3));
  EXPECT_EQ(units(s.toString()), std::u16string(u"\u0100\u00E9\0z", 4));
  s.write(258L);
  EXPECT_EQ(units(s.toString()).substr(4), std::u16string(u"\u0002\u0001\0\0", 4));
  s.write((unsigned short)0x0304);
  EXPECT_EQ(units(s.toString()).substr(8), u"\u0004\u0003");
}

TEST_F(StringBufferStream, ReadAtOffset) {
  put("abc");
  signed char buf[8] = {};
  EXPECT_EQ(s.read(buf, 5, 2), 2);
  EXPECT_EQ(buf[5], 'a');
  EXPECT_EQ(buf[6], 'b');
  EXPECT_EQ(buf[4], 0);
  EXPECT_EQ(s.available(), 1);
  EXPECT_EQ(s.read(buf, 0, 8), 1);
  EXPECT_EQ(buf[0], 'c');
  EXPECT_EQ(s.read(buf, 0, 8), -1);
  EXPECT_EQ(text(s.toString()), "abc");  // toString moves nothing
}

TEST_F(StringBufferStream, ResetCloseAndAppend) {
  put("abc");
  EXPECT_EQ(s.readByte(), 'a');
  EXPECT_EQ(s.readByte(), 'b');
  put("de");  // appends, whatever the position
  EXPECT_EQ(text(s.toString()), "abcde");
  EXPECT_EQ(s.readByte(), 'c');
  s.reset();
  EXPECT_EQ(text(s.toString()), "abcde");
  EXPECT_EQ(s.readByte(), 'a');
  s.close();
  EXPECT_EQ(s.available(), 5);
  EXPECT_EQ(units(s.readString()), u"abcde");

  // Counts and offsets out of range change nothing.
  signed char x = 'x';
  s.write(&x, 0, -1);
  s.write(&x, -1, 1);
  s.write(&x, 0, 0);
  s.write(static_cast<signed char *>(nullptr), 0, 1);
  s.write(KivString());
  s.write(KivString(""));
  EXPECT_EQ(text(s.toString()), "abcde");
}

TEST_F(StringBufferStream, GrowsAcrossManyWrites) {
  std::u16string expected;
  for (int i = 0; i < 1000; ++i) {
    std::string piece = std::to_string(i) + ",";
    put(piece);
    expected += std::u16string(piece.begin(), piece.end());
  }
  EXPECT_EQ(units(s.toString()), expected);
  EXPECT_EQ(s.available(), static_cast<long>(expected.size()));
}

}  // namespace
