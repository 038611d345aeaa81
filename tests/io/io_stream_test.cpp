// The stream base: the inert base, a caller's stream on the aggregation
// constructor, typed values, into (chunks, Base64, stops), the read and
// write streams, and the XML content hook.
#include <KivB64.h>
#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMText.h>
#include <KivDOMWriter.h>
#include <KivIOStream.h>
#include <KivObject.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "io/KivRIOStream.h"
#include "io/StreamTest.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "xml/KivProcessValues.h"

namespace {

using IOStreamBase = StreamTest;

std::string hex(std::string const &bytes) {
  static char const digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A caller's stream that implements none of the primitives.
struct Bare : KivIOStream {
  Bare() : KivIOStream((KivDummy *)0, (KivDummy *)kivClassIOStream) {}
};

TEST_F(IOStreamBase, FactoryStreamIsInert) {
  KivIOStream base(KivFactory::getObjectStatic(kivClassIOStream, 0L));
  ASSERT_NE(base.getRealObj(), nullptr);
  EXPECT_EQ(base.getClassID(), kivClassIOStream);
  EXPECT_EQ(base.isOfType(kivClassIOStream), 1);
  EXPECT_EQ(base.isOfType(kivClassDomElement), 1);
  EXPECT_EQ(text(base.getNodeName()), "IOStream");
  EXPECT_EQ(base.hasChildNodes(), 1);

  signed char buf[4] = {1, 2, 3, 4};
  EXPECT_EQ(base.read(buf, 0, 4), -1);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(base.length(), -1);
  EXPECT_EQ(base.flush(), 0);
  EXPECT_EQ(base.readByte(), 0);
  EXPECT_EQ(base.readChar(), 0);
  EXPECT_EQ(base.readInt(), 0);
  EXPECT_TRUE(isNullString(base.readString()));
  EXPECT_TRUE(isNullString(base.readLine()));
  base.write(KivString("x"));
  base.close();

  KivBinary source = blobOf("0123456789");
  EXPECT_EQ(base.into(source), 10);
  EXPECT_EQ(source.read(buf, 0, 1), -1);  // consumed, written nowhere
  EXPECT_TRUE(base.getReadStream() == 0);

  KivIOStream other(base.createAnother());
  EXPECT_TRUE(other != base);
  EXPECT_EQ(other.getClassID(), kivClassIOStream);
}

TEST_F(IOStreamBase, EmptyHandleAnswersEmpty) {
  KivIOStream none;
  signed char b = 5;
  EXPECT_EQ(none.read(&b, 0, 1), 0);
  EXPECT_EQ(none.length(), 0);
  EXPECT_EQ(none.readInt(), 0);
  EXPECT_TRUE(isNullString(none.readString()));
  KivBinary source = blobOf("abc");
  EXPECT_EQ(none.into(source), 0);
  EXPECT_EQ(bytesOf(source), "abc");
}

TEST_F(IOStreamBase, TypedWritesAreLittleEndian) {
  struct Case {
    char const *what;
    void (*write)(KivIOStream &);
    char const *bytes;
  };
  Case const cases[] = {
      {"long 258", [](KivIOStream &s) { s.write(258L); }, "02 01 00 00"},
      {"long -2", [](KivIOStream &s) { s.write(-2L); }, "FE FF FF FF"},
      {"unsigned short 0x0102", [](KivIOStream &s) { s.write((unsigned short)0x0102); }, "02 01"},
      {"signed char", [](KivIOStream &s) { s.write((signed char)-1); }, "FF"},
      {"U+0141",
       [](KivIOStream &s) {
         unsigned short u[] = {0x141, 0};
         s.write(KivString(u));
       },
       "41"},
      {"string", [](KivIOStream &s) { s.write(KivString("ab")); }, "61 62"},
      {"null string", [](KivIOStream &s) { s.write(KivString()); }, ""},
      {"writeLine null", [](KivIOStream &s) { s.writeLine(KivString()); }, ""},
      {"writeLine empty", [](KivIOStream &s) { s.writeLine(KivString("")); }, "0D 0A"},
      {"writeLine x", [](KivIOStream &s) { s.writeLine(KivString("x")); }, "78 0D 0A"},
  };
  for (Case const &c : cases) {
    Recording *rec = new Recording();
    KivIOStream s(*rec);
    c.write(s);
    EXPECT_EQ(hex(rec->written), c.bytes) << c.what;
  }
  // A zero-length string makes one write of 0 bytes; the null object none.
  Recording *rec = new Recording();
  KivIOStream s(*rec);
  s.write(KivString(""));
  EXPECT_EQ(rec->writes, std::vector<long>({0}));
  s.writeLine(KivString());
  EXPECT_EQ(rec->writes.size(), 1u);
}

TEST_F(IOStreamBase, TypedReadsThroughTheOuterHandle) {
  struct Case {
    std::string bytes;
    long readInt;
    unsigned short readChar;
    signed char readByte;
  };
  Case const cases[] = {
      {std::string("\x02\x01\x00\x00", 4), 258, 0x0102, 2},
      {std::string("\xFE\xFF\xFF\xFF", 4), -2, 0xFFFE, -2},
      {std::string("\x7F", 1), 0x7F, 0x7F, 0x7F},  // missing bytes stay 0
      {std::string(), 0, 0, 0},
  };
  for (Case const &c : cases) {
    for (int which = 0; which < 3; ++which) {
      Recording *rec = new Recording(c.bytes);
      KivIOStream s(*rec);
      if (which == 0) {
        EXPECT_EQ(s.readInt(), c.readInt) << hex(c.bytes);
      }
      if (which == 1) {
        EXPECT_EQ(s.readChar(), c.readChar) << hex(c.bytes);
      }
      if (which == 2) {
        EXPECT_EQ(s.readByte(), c.readByte) << hex(c.bytes);
      }
    }
  }
  Recording *rec = new Recording("xyz");
  KivIOStream s(*rec);
  EXPECT_EQ(s.length(), 3);
  EXPECT_EQ(s.flush(), 7);
  s.close();
  EXPECT_EQ(rec->closes, 1);
  EXPECT_EQ(units(s.readString()), u"xyz");
}

TEST_F(IOStreamBase, OuterHandleWithoutPrimitivesDoesNotRecurse) {
  LogCapture capture;
  Bare *bare = new Bare();
  KivIOStream s(*bare);
  signed char b[2];
  EXPECT_EQ(s.read(b, 0, 2), -1);
  EXPECT_EQ(s.length(), -1);
  EXPECT_EQ(s.flush(), 0);
  s.write(b, 0, 2);
  s.close();
  EXPECT_EQ(s.readInt(), 0);
  EXPECT_TRUE(isNullString(s.readString()));
  EXPECT_TRUE(capture.contains("KivRIOStream::read: the outer handle does not implement it"));
  EXPECT_TRUE(capture.contains("KivRIOStream::close: the outer handle does not implement it"));
}

TEST_F(IOStreamBase, IntoReadsChunks) {
  // A count of 0 reads nothing.
  {
    Recording *src = new Recording(std::string(20000, 'a'));
    KivIOStream source(*src);
    KivBinary dest = newBlob();
    EXPECT_EQ(dest.into(source, 0L), 0);
    EXPECT_TRUE(src->asked.empty());
  }
  // 10,000 over a longer source.
  {
    Recording *src = new Recording(std::string(20000, 'a'));
    KivIOStream source(*src);
    KivBinary dest = newBlob();
    EXPECT_EQ(dest.into(source, 10000L), 10000);
    EXPECT_EQ(src->asked, std::vector<long>({4095, 4095, 1810}));
    EXPECT_EQ(dest.length(), 10000);
  }
  // Only the low 31 bits of the count: -1 is everything.
  {
    Recording *src = new Recording(std::string(5000, 'b'));
    KivIOStream source(*src);
    Recording *dst = new Recording();
    KivIOStream dest(*dst);
    EXPECT_EQ(dest.into(source, -1L), 5000);
    EXPECT_EQ(dst->writes, std::vector<long>({4095, 905}));
    EXPECT_EQ(dst->written, src->source);
  }
}

TEST_F(IOStreamBase, IntoBase64) {
  // Full chunks join; the padding comes only at the end.
  {
    std::string bytes(4096, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    KivBinary source = blobOf(bytes);
    Recording *dst = new Recording();
    KivIOStream dest(*dst);
    EXPECT_EQ(dest.into(source, -1L, 1), 4096);
    EXPECT_EQ(dst->writes, std::vector<long>({5460, 4}));
    EXPECT_EQ(dst->written.substr(5462), "==");
  }
  // Only 1 selects Base64.
  {
    KivBinary source = blobOf("abc");
    KivBinary dest = newBlob();
    EXPECT_EQ(dest.into(source, -1L, 1), 3);
    EXPECT_EQ(bytesOf(dest), "YWJj");
    KivBinary again = blobOf("abc");
    KivBinary plain = newBlob();
    EXPECT_EQ(plain.into(again, -1L, 2), 3);
    EXPECT_EQ(bytesOf(plain), "abc");
  }
  // Short reads carry their leftover bytes into the next chunk.
  {
    std::string bytes(3000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 1);
    Recording *src = new Recording(bytes, 1000);
    KivIOStream source(*src);
    Recording *dst = new Recording();
    KivIOStream dest(*dst);
    EXPECT_EQ(dest.into(source, -1L, 1), 3000);
    ASSERT_EQ(dst->written.size(), 4000u);
    EXPECT_EQ(dst->written.find('='), std::string::npos);
    signed char *decoded = nullptr;
    std::vector<signed char> b64(dst->written.begin(), dst->written.end());
    ASSERT_EQ(KivFromB64(b64.data(), 4000, decoded), 3000);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(decoded), 3000), bytes);
    KivObject::free(decoded);
  }
  // A count that ends inside a group pads what it read.
  {
    KivBinary source = blobOf("abcdef");
    KivBinary dest = newBlob();
    EXPECT_EQ(dest.into(source, 4L, 1), 4);
    EXPECT_EQ(bytesOf(dest), "YWJjZA==");
  }
}

TEST_F(IOStreamBase, ZeroReadsEndIntoAndReadString) {
  Recording *src = new Recording("never", 0);
  KivIOStream source(*src);
  KivBinary dest = newBlob();
  auto copy = std::async(std::launch::async, [&] { return dest.into(source); });
  if (copy.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "into kept reading a source that answers 0";
    std::_Exit(1);
  }
  EXPECT_EQ(copy.get(), 0);
  auto all = std::async(std::launch::async, [&] { return source.readString(); });
  if (all.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "readString kept reading a source that answers 0";
    std::_Exit(1);
  }
  EXPECT_TRUE(isNullString(all.get()));
}

TEST_F(IOStreamBase, IntoStopsOnPendingErrors) {
  KivThread &me = KivProcess::getCurrThread();
  me.setError(KivString("Pending"), __FILE__, __LINE__);
  Recording *src = new Recording("abc");
  KivIOStream source(*src);
  KivBinary dest = newBlob();
  EXPECT_EQ(dest.into(source), 0);
  EXPECT_TRUE(src->asked.empty());
  me.clearErrors();

  // An error raised by a write ends the copy after that chunk, and drops the
  // Base64 leftover.
  struct Failing : Recording {
    using KivIOStream::write;
    using Recording::Recording;
    void write(signed char *b, long o, long n) const override {
      Recording::write(b, o, n);
      KivProcess::getCurrThread().setError(KivString("WriteFailed"), __FILE__, __LINE__);
    }
  };
  Recording *big = new Recording(std::string(9000, 'q'));
  KivIOStream bigSource(*big);
  Failing *failing = new Failing();
  KivIOStream failingDest(*failing);
  EXPECT_EQ(failingDest.into(bigSource, -1L, 1), 4095);
  EXPECT_EQ(failing->writes, std::vector<long>({5460}));
  me.clearErrors();
  Recording *odd = new Recording(std::string(4, 'q'));
  KivIOStream oddSource(*odd);
  Failing *failing2 = new Failing();
  KivIOStream failingDest2(*failing2);
  EXPECT_EQ(failingDest2.into(oddSource, -1L, 1), 4);
  EXPECT_EQ(failing2->writes, std::vector<long>({4}));  // "cXFx", the last byte dropped
  me.clearErrors();
}

TEST_F(IOStreamBase, ReadAndWriteStreamsTakeTheCopy) {
  KivIOStream self(KivFactory::getObjectStatic(kivClassIOStream, 0L));
  KivBinary readTo = newBlob();
  KivBinary writeTo = newBlob();

  self.setWriteStream(writeTo);
  EXPECT_TRUE(self.getReadStream() == writeTo);  // the write stream stands in
  KivBinary one = blobOf("one");
  EXPECT_EQ(self.into(one), 3);
  EXPECT_EQ(bytesOf(writeTo), "one");

  self.setReadStream(readTo);
  EXPECT_TRUE(self.getReadStream() == readTo);
  EXPECT_TRUE(self.getWriteStream() == writeTo);
  KivBinary two = blobOf("two");
  EXPECT_EQ(self.into(two, 2L), 2);
  EXPECT_EQ(bytesOf(readTo), "tw");
  EXPECT_EQ(bytesOf(writeTo), "one");

  KivIOStream none;
  self.setReadStream(none);
  self.setWriteStream(none);
  EXPECT_TRUE(self.getReadStream() == 0);
  EXPECT_TRUE(self.getWriteStream() == 0);
}

TEST_F(IOStreamBase, StreamCyclesAreIgnored) {
  KivBinary a = newBlob();
  KivBinary b = newBlob();
  KivBinary c = newBlob();
  a.setReadStream(a);
  EXPECT_TRUE(a.getReadStream() == 0);
  a.setReadStream(b);
  b.setWriteStream(c);
  c.setReadStream(a);  // c -> a -> b -> c
  EXPECT_TRUE(c.getReadStream() == 0);
  c.setWriteStream(b);  // c -> b -> c
  EXPECT_TRUE(c.getWriteStream() == 0);
  KivBinary d = newBlob();
  c.setReadStream(d);  // no cycle
  EXPECT_TRUE(c.getReadStream() == d);
  // The outer handle of a caller's stream is the same stream.
  Recording *rec = new Recording();
  KivIOStream r(*rec);
  KivIOStream viaOuter(*rec);
  r.setWriteStream(viaOuter);
  EXPECT_TRUE(r.getWriteStream() == 0);
}

TEST_F(IOStreamBase, Base64Content) {
  struct Case {
    char const *text;
    std::string bytes;
    bool error;
  };
  Case const cases[] = {
      {"QUJD", "ABC", false},
      {"QU JD\r\n", "ABC", false},
      {"\tQUI=\nQUJD", "ABABC", false},  // a padded group inside the text
      {"QUJ", "", true},
      {"QU?D", "", true},
      {" \r\n", "", false},
  };
  KivThread &me = KivProcess::getCurrThread();
  for (Case const &c : cases) {
    KivBinary blob = newBlob();
    blob.appendChild(doc.createTextNode(KivString(c.text)));
    blob.endFromXML(0);
    EXPECT_EQ(bytesOf(blob), c.bytes) << c.text;
    EXPECT_EQ(blob.length(), static_cast<long>(c.bytes.size())) << c.text;
    if (!c.error) {
      EXPECT_EQ(me.errorOK(), 1) << c.text;
      continue;
    }
    ASSERT_EQ(text(me.getErrorName()), "XMLParserError") << c.text;
    KivDOMElement entry = me.getErrorObject();
    KivDOMElement detail = kivElementChild(entry, KivString("String"));
    KivString message;
    ASSERT_TRUE(kivElementText(detail, &message)) << c.text;
    EXPECT_EQ(text(message), "invalid Base64 content");
    me.clearErrors();
  }
  // No text at all: nothing happens.
  KivBinary empty = newBlob();
  empty.endFromXML(0);
  EXPECT_EQ(empty.length(), 0);
  EXPECT_EQ(me.errorOK(), 1);
  // A caller's stream gets the bytes through its outer handle, then a close.
  Recording *rec = new Recording();
  KivIOStream s(*rec);
  s.appendChild(doc.createTextNode(KivString("YWJj")));
  s.endFromXML(0);
  EXPECT_EQ(rec->written, "abc");
  EXPECT_EQ(rec->closes, 1);
}

TEST_F(IOStreamBase, PrintingWaitsForTheWriter) {
  KivBinary blob = blobOf("ABC");
  KivDOMWriter writer;
  EXPECT_EQ(blob.serializeAsXML(writer), 0);
  EXPECT_EQ(bytesOf(blob), "ABC");
}

// getContent answers a content element of the stream class as a stream.
struct Holder : KivRObject {
  explicit Holder(KivDOMElement const &e) : content(e) {}
  KivDOMElement getContent(KivDOMElement &) override { return content; }
  KivDOMElement content;
};

TEST_F(IOStreamBase, ContentOfStreamClass) {
  KivBinary blob = blobOf("x");
  KivObject withStream(new Holder(blob));
  KivIOStream got = withStream.getContent();
  EXPECT_TRUE(got == blob);
  EXPECT_EQ(bytesOf(got), "x");

  KivDOMElement plain(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
  KivObject withElement(new Holder(plain));
  EXPECT_TRUE(withElement.getContent() == 0);
}

}  // namespace
