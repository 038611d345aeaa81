// The memory blob: writes and growth, reads at and past the end, the
// in-use flag, lines, readBytes, cloning and the read stream.
#include <KivBinary.h>
#include <KivDOMNode.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/KivRBinary.h"
#include "io/StreamTest.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"

namespace {

using Blob = StreamTest;

void put(KivIOStream const &s, std::string const &bytes) {
  std::vector<signed char> copy(bytes.begin(), bytes.end());
  s.write(copy.data(), 0, static_cast<long>(copy.size()));
}

TEST_F(Blob, NewBlob) {
  KivBinary b = newBlob();
  ASSERT_NE(b.getRealObj(), nullptr);
  EXPECT_EQ(b.getClassID(), kivClassBinary);
  EXPECT_EQ(b.isOfType(kivClassBinary), 1);
  EXPECT_EQ(b.isOfType(kivClassIOStream), 1);
  EXPECT_EQ(text(b.getNodeName()), "Binary");
  EXPECT_EQ(b.length(), 0);
  signed char buf[4];
  EXPECT_EQ(b.read(buf, 0, 4), -1);
  EXPECT_TRUE(isNullString(b.readLine()));
  EXPECT_EQ(b.flush(), 0);
  KivBinary other(b.createAnother());
  EXPECT_TRUE(other != b);
  EXPECT_EQ(other.getClassID(), kivClassBinary);
}

TEST_F(Blob, WritesCloseAndTheFirstWriteEmpties) {
  KivBinary b = newBlob();
  put(b, "ab");
  put(b, "cd");
  EXPECT_EQ(b.length(), 4);
  signed char buf[10] = {};
  EXPECT_EQ(b.read(buf, 0, 10), -1);  // positioned at the end
  b.close();
  EXPECT_EQ(b.read(buf, 0, 10), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 4), "abcd");
  EXPECT_EQ(b.read(buf, 0, 0), -1);
  b.close();
  put(b, "x");
  EXPECT_EQ(b.length(), 1);
  EXPECT_EQ(bytesOf(b), "x");

  // A zero-length string empties a closed blob; the null string does not.
  b.write(KivString());
  EXPECT_EQ(b.length(), 1);
  b.write(KivString(""));
  EXPECT_EQ(b.length(), 0);

  // Negative counts and offsets write nothing, not even the emptying.
  KivBinary c = blobOf("keep");
  signed char one = 'z';
  c.write(&one, 0, -1);
  c.write(&one, -1, 1);
  EXPECT_EQ(bytesOf(c), "keep");
}

TEST_F(Blob, GrowthSizes) {
  KivBinary b = newBlob();
  KivRBinary *r = kivDOMReal<KivRBinary>(b);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->_capacityForTest(), 0);
  put(b, "abc");
  EXPECT_EQ(r->_capacityForTest(), 6);
  put(b, "defg");
  EXPECT_EQ(r->_capacityForTest(), 20);
  // A large write grows past the doubling when it must.
  put(b, std::string(100, 'h'));
  EXPECT_EQ(r->_capacityForTest(), 240);
  EXPECT_EQ(bytesOf(b), "abcdefg" + std::string(100, 'h'));
}

TEST_F(Blob, ReadByteAtTheEnd) {
  KivBinary one = blobOf("\x7F");
  EXPECT_EQ(one.readByte(), 0x7F);
  EXPECT_EQ(one.readByte(), -1);
  signed char buf[2];
  EXPECT_EQ(one.read(buf, 0, 2), -1);
  EXPECT_EQ(one.readByte(), -1);

  // Reads past the end never move the position past the length: the next
  // write appends inside the buffer.
  KivBinary b = newBlob();
  put(b, "abc");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(b.readByte(), -1);
  put(b, "d");
  EXPECT_EQ(b.length(), 4);
  EXPECT_EQ(bytesOf(b), "abcd");
}

TEST_F(Blob, ReadByteMarksInUseAndWritesOverwrite) {
  KivBinary b = blobOf("abc");
  EXPECT_EQ(b.readByte(), 'a');
  b.write((signed char)'X');
  EXPECT_EQ(b.length(), 3);
  EXPECT_EQ(bytesOf(b), "aXc");

  // read leaves the flag alone: the write after it still empties the blob.
  KivBinary c = blobOf("abc");
  signed char buf[1];
  EXPECT_EQ(c.read(buf, 0, 1), 1);
  c.write((signed char)'Y');
  EXPECT_EQ(bytesOf(c), "Y");

  // Writing past the old end grows the length to what was written.
  KivBinary d = blobOf("abc");
  EXPECT_EQ(d.readByte(), 'a');
  EXPECT_EQ(d.readByte(), 'b');
  put(d, "XYZ");
  EXPECT_EQ(d.length(), 5);
  EXPECT_EQ(bytesOf(d), "abXYZ");
}

TEST_F(Blob, TypedValuesRoundTrip) {
  KivBinary b = newBlob();
  b.write(258L);
  b.write((unsigned short)0xBEEF);
  b.write((signed char)-3);
  b.write(-2L);
  b.close();
  EXPECT_EQ(b.readInt(), 258);
  EXPECT_EQ(b.readChar(), 0xBEEF);
  EXPECT_EQ(b.readByte(), -3);
  EXPECT_EQ(b.readInt(), -2);
  EXPECT_EQ(b.readInt(), 0);  // at the end
}

TEST_F(Blob, Lines) {
  struct Case {
    std::string bytes;
    std::vector<std::u16string> lines;  // then an empty handle
  };
  Case const cases[] = {
      {"ab\r\ncd\r\r\nx", {u"ab", u"cd", u"", u"x"}},
      {"ab", {u"ab"}},
      {"\r", {}},
      {"", {}},
      {"\n\n", {u"", u""}},
      {"a\rb", {u"a", u"b"}},
      {"a\r", {u"a"}},
      {"\xE9", {u"\u00E9"}},
      {std::string("a\0b\n", 4), {std::u16string(u"a\0b", 3)}},
      {"\x61\xFF\x62\n", {u"\u0061\u00FF\u0062"}},
      {"\xFF\nz", {u"\u00FF", u"z"}},
      {std::string(700, 'L') + "\n", {std::u16string(700, u'L')}},
  };
  for (Case const &c : cases) {
    KivBinary b = blobOf(c.bytes);
    for (std::u16string const &line : c.lines) {
      KivString got = b.readLine();
      EXPECT_FALSE(isNullString(got)) << c.bytes;
      EXPECT_EQ(units(got), line) << c.bytes;
    }
    EXPECT_TRUE(isNullString(b.readLine())) << c.bytes;
  }
  EXPECT_EQ(units(blobOf("\xE9").readString()), u"\u00E9");
}

TEST_F(Blob, LinesAfterClose) {
  KivBinary ab = blobOf("ab");
  EXPECT_EQ(text(ab.readLine()), "ab");
  ab.close();
  EXPECT_EQ(text(ab.readLine()), "ab");
  EXPECT_TRUE(isNullString(ab.readLine()));

  KivBinary xy = blobOf("x\ny\n");
  EXPECT_EQ(text(xy.readLine()), "x");
  xy.close();
  EXPECT_EQ(text(xy.readLine()), "x");
  EXPECT_EQ(text(xy.readLine()), "y");
  EXPECT_TRUE(isNullString(xy.readLine()));
}

TEST_F(Blob, ReadBytesAndResetStream) {
  KivBinary b = blobOf("abcdef");
  KivRBinary *r = kivDOMReal<KivRBinary>(b);
  ASSERT_NE(r, nullptr);
  signed char *start = r->readBytes(2);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(start), 6), "abcdef");
  EXPECT_EQ(b.readByte(), 'c');
  r->readBytes(100);  // kept at the length
  EXPECT_EQ(b.readByte(), -1);
  r->readBytes(-100);  // kept at 0
  EXPECT_EQ(b.readByte(), 'a');
  r->resetStream(-1);
  EXPECT_EQ(b.length(), 6);
  r->resetStream(0);
  EXPECT_EQ(b.length(), 0);

  KivBinary none = newBlob();
  EXPECT_EQ(kivDOMReal<KivRBinary>(none)->readBytes(1), nullptr);
}

TEST_F(Blob, CloneKeepsEverything) {
  KivBinary b = blobOf("abc");
  EXPECT_EQ(b.readByte(), 'a');
  for (int deep = 0; deep < 2; ++deep) {
    KivBinary copy(b.cloneNode(deep));
    ASSERT_NE(copy.getRealObj(), nullptr);
    EXPECT_TRUE(copy != b);
    EXPECT_EQ(copy.getClassID(), kivClassBinary);
    EXPECT_EQ(drain(copy), "abc") << deep;  // closed: reads from the start
  }
  // The original is untouched: its position and its in-use flag.
  EXPECT_EQ(drain(b), "bc");
  b.write((signed char)'d');
  EXPECT_EQ(bytesOf(b), "abcd");

  // A blob written and not closed clones whole.
  KivBinary open = newBlob();
  put(open, "xyz");
  KivBinary copy(open.cloneNode(1));
  EXPECT_EQ(drain(copy), "xyz");
  put(open, "!");
  EXPECT_EQ(bytesOf(open), "xyz!");
}

TEST_F(Blob, ReadStreamTakesReads) {
  KivBinary b = blobOf("own");
  KivBinary other = blobOf("other\nline");
  b.setReadStream(other);
  EXPECT_EQ(b.length(), 10);
  EXPECT_EQ(text(b.readLine()), "other");
  EXPECT_EQ(b.readByte(), 'l');
  b.close();  // closes the read stream too
  EXPECT_EQ(drain(b), "other\nline");
  // The byte write stays with the blob itself.
  b.close();
  put(b, "new");
  KivIOStream none;
  b.setReadStream(none);
  EXPECT_EQ(bytesOf(b), "new");
  EXPECT_EQ(bytesOf(other), "other\nline");
}

}  // namespace
