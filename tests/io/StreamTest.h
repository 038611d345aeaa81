// Shared by the stream tests: a fixture with the process context, the node
// classes and the stream classes registered; a caller's stream class on the
// aggregation constructor that serves bytes and records what reaches it;
// and small helpers for blobs.
#ifndef KIV_TEST_IO_STREAM_TEST_H
#define KIV_TEST_IO_STREAM_TEST_H

#include <KivBinary.h>
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivString.h>
#include <KivStringBufferIOStream.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "io/KivIOInternals.h"
#include "support/ErrorsTest.h"

class StreamTest : public ErrorsTest {
 protected:
  void SetUp() override {
    ErrorsTest::SetUp();
    kivStreamClassesRegister();
  }
  void TearDown() override {
    KivFactory::unregisterClass(kivClassStringBufferIOStream);
    KivFactory::unregisterClass(kivClassBinary);
    KivFactory::unregisterClass(kivClassIOStream);
    ErrorsTest::TearDown();
  }

  static KivBinary newBlob() { return KivBinary(KivFactory::getObjectStatic(kivClassBinary, 0L)); }
  // A closed blob holding bytes.
  static KivBinary blobOf(std::string const &bytes) {
    KivBinary b = newBlob();
    std::vector<signed char> copy(bytes.begin(), bytes.end());
    b.write(copy.data(), 0, static_cast<long>(copy.size()));
    b.close();
    return b;
  }
  // Every byte a stream delivers from its position on.
  static std::string drain(KivIOStream const &s) {
    std::string out;
    signed char chunk[97];
    for (;;) {
      long n = s.read(chunk, 0, sizeof chunk);
      if (n <= 0) break;
      out.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
    }
    return out;
  }
  // A blob's bytes from the start (it is closed before and after).
  static std::string bytesOf(KivIOStream const &s) {
    s.close();
    std::string out = drain(s);
    s.close();
    return out;
  }
};

// A caller's stream: the outer handle of a base stream (it must live on the
// heap; the last other handle on its object frees it). It serves source,
// at most perRead bytes per read (0: answers 0 for ever), and records every
// count asked and every write.
class Recording : public KivIOStream {
 public:
  explicit Recording(std::string const &bytes = std::string(), long perRead = -1)
      : KivIOStream((KivDummy *)0, (KivDummy *)kivClassIOStream), source(bytes), per(perRead) {}
  using KivIOStream::write;

  void close() const override { ++closes; }
  long read(signed char *buffer, long offset, long count) const override {
    asked.push_back(count);
    if (per == 0) return 0;
    if (at >= source.size()) return -1;
    size_t n = std::min(source.size() - at, static_cast<size_t>(count));
    if (per > 0) n = std::min(n, static_cast<size_t>(per));
    std::memcpy(buffer + offset, source.data() + at, n);
    at += n;
    return static_cast<long>(n);
  }
  void write(signed char *buffer, long offset, long count) const override {
    writes.push_back(count);
    written.append(reinterpret_cast<char const *>(buffer + offset), static_cast<size_t>(count));
  }
  long flush() const override { return 7; }
  long length() const override { return static_cast<long>(source.size()); }

  std::string source;
  long per;
  mutable size_t at = 0;
  mutable std::vector<long> asked;
  mutable std::vector<long> writes;
  mutable std::string written;
  mutable int closes = 0;
};

#endif
