// The file record and the buffered file: open rules, codes, the buffer's
// state machine (checked from outside with stat and plain reads), large files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "native/_KivIO.h"
#include "support/TempFiles.h"

namespace {

// Drives the buffered file calls, and the file record on its own, against real files and compares
// result codes, bytes and positions. The fixture gives a test its own folder and one zeroed
// `file_`, which the write, read and seek helpers share, so the order of calls in a test decides
// position and buffer content. put, get and sizeOnDisk go around `file_` and so show what has
// reached the file rather than what is still buffered. Two tests compare long random runs with
// in-memory models, and the two tables at the end check how error numbers become file codes.
class IoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir("/tmp", "io");
    // A fatal failure here keeps the test body from running, so no test builds a path such as
    // "/ten" from an empty folder name.
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // A non-null cursor marks an open file: a successful open sets it and close clears it. This
    // catches tests that stop at a failed ASSERT or end with the file still open.
    if (file_.cursor) _KivIOClose(&file_);
    std::filesystem::remove_all(dir_);
  }
  std::string path(std::string const &name) const { return dir_ + "/" + name; }
  static void put(std::string const &name, std::string const &content) {
    writeWholeFile(name, content);
  }
  static std::string get(std::string const &name) { return readWholeFile(name); }
  // A missing file gives -1, which keeps it apart from an empty one, which gives 0.
  static long long sizeOnDisk(std::string const &name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? (long long)st.st_size : -1;
  }
  // The count is passed as 16 bits, so text may hold at most 65535 bytes. The helper expects every
  // byte to be accepted whatever the code, so writes that are meant to fail call _KivIOWrite
  // directly.
  long write(std::string const &text) {
    unsigned short done = 0;
    long code = _KivIOWrite(&file_, (unsigned short)text.size(), text.data(), &done);
    EXPECT_EQ(done, text.size());
    return code;
  }
  // The string is made count bytes long to serve as the target and then cut to the reported
  // number, so comparing the result checks both the bytes and the count.
  std::string read(unsigned short count, long *code) {
    std::string out(count, '\0');
    unsigned short done = 0;
    *code = _KivIORead(&file_, count, out.data(), &done);
    out.resize(done);
    return out;
  }
  uint32_t seek(long offset, int origin, long expected = 0) {
    // The odd start value makes a seek that stores no position stand out; a start of 0 could pass
    // for a real answer. `expected` is the result code, not the position.
    uint32_t at = 0xDEADBEEF;
    EXPECT_EQ(_KivIOSeek(&file_, offset, origin, &at), expected);
    return at;
  }

  std::string dir_;
  // Zeroed, so the cursor is null and TearDown does not close a file that was never opened.
  _KivIOBuffer file_{};
};

TEST_F(IoTest, ReadingASmallFileReportsTheEndOnTheNextRead) {
  std::string name = path("ten");
  put(name, "0123456789");
  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x01, 4096, &file_), 0);
  long code = -1;
  // Twenty bytes fit in the 4096-byte buffer, so the read hands over the ten that exist and
  // answers 0; only the next read, which starts at the end, reports it.
  EXPECT_EQ(read(20, &code), "0123456789");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read(20, &code), "");
  EXPECT_EQ(code, KIV_IO_END_OF_FILE);

  EXPECT_EQ(seek(0, 2), 10u);
  // The position is 10, at the end. The refused targets are 11, -1, 11 again and 10 - 11 = -1, and
  // origin 7 is none of the three that count from the start, the position and the end.
  seek(1, 2, KIV_IO_ERROR);
  seek(-1, 0, KIV_IO_ERROR);
  seek(11, 0, KIV_IO_ERROR);  // seeking never extends a file
  seek(-11, 1, KIV_IO_ERROR);
  seek(0, 7, KIV_IO_ERROR);
  // 10 - 4 = 6, so the four bytes "6789" remain.
  EXPECT_EQ(seek(-4, 2), 6u);
  EXPECT_EQ(read(10, &code), "6789");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(_KivIOClose(&file_), 0);
}

TEST_F(IoTest, ReadsAcrossBufferBoundariesAndReportsTheEnd) {
  std::string name = path("long");
  std::string content;
  for (int i = 0; i < 1000; ++i) content += (char)('a' + i % 26);
  put(name, content);
  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x01, 256, &file_), 0);
  long code = -1;
  // 300 bytes are more than one 256-byte buffer, so this read has to join bytes from two fills:
  // 256 and 44.
  EXPECT_EQ(read(300, &code), content.substr(0, 300));
  EXPECT_EQ(code, 0);
  // A request larger than the rest of the file meets the end: the bytes
  // that exist come with KIV_IO_END_OF_FILE.
  EXPECT_EQ(read(800, &code), content.substr(300));
  // The 700 bytes left come as 212, 256 and 232. The last fill is short while 100 bytes are still
  // wanted, so the end is reported together with the data, unlike in the ten-byte file, where the
  // request fitted in the buffer.
  EXPECT_EQ(code, KIV_IO_END_OF_FILE);
  EXPECT_EQ(read(1, &code), "");
  EXPECT_EQ(code, KIV_IO_END_OF_FILE);
}

TEST_F(IoTest, AFullBufferGoesOutAtOnceAndTheRestOnFlushOrClose) {
  for (bool byClose : {false, true}) {
    SCOPED_TRACE(byClose ? "close" : "flush");
    std::string name = path(byClose ? "by-close" : "by-flush");
    ASSERT_EQ(_KivIOOpen(name.c_str(), 0x0E, 4096, &file_), 0);
    EXPECT_EQ(write(std::string(5000, 'x')), 0);
    // 5000 = 4096 + 904: the full buffer is in the file and 904 bytes still wait for the flush or
    // close.
    EXPECT_EQ(sizeOnDisk(name), 4096);
    EXPECT_EQ(byClose ? _KivIOClose(&file_) : _KivIOFlush(&file_, 0), 0);
    EXPECT_EQ(sizeOnDisk(name), 5000);
    // The flush round leaves the file open, and `file_` is used again for the next round, so it
    // has to be closed here. In the other round it is closed already.
    if (!byClose) {
      EXPECT_EQ(_KivIOClose(&file_), 0);
    }
  }
}

// Whole buffers of a large write into an empty buffer reach the file at
// once; the rest, and any write into a buffer holding bytes, is buffered.
TEST_F(IoTest, LargeWritesIntoAnEmptyBufferGoStraightToTheFile) {
  struct Case {
    char const *what;
    size_t before;  // bytes written first
    size_t size;
    // The number of leading bytes that must be in the file before any flush, while `fill` is what
    // must still sit in the buffer.
    long long onDisk;  // before the flush
    uint16_t fill;
  } const cases[] = {
      {"one buffer", 0, 4096, 4096, 0},
      {"two buffers", 0, 8192, 8192, 0},
      {"two buffers and a rest", 0, 8292, 8192, 100},
      {"into a buffer holding bytes", 10, 8192, 8192, 10},
      {"less than a buffer", 0, 4095, 0, 4095},
  };
  // In the row that starts with 10 bytes, 10 + 8192 = 8202 bytes are written in all. Two full
  // buffers, 8192 bytes, go out and 10 stay behind, so the fill is 10 again although these are
  // other bytes.
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    std::string const name = path("straight");
    // The dots are longer than any row's writes, so bytes past the written part can be read back
    // and checked for damage.
    put(name, std::string(20000, '.'));
    ASSERT_EQ(_KivIOOpen(name.c_str(), 0x02, 4096, &file_), 0);
    std::string bytes;
    // 4096 is not a multiple of 26, so two whole buffers written in the wrong order would not
    // match.
    for (size_t i = 0; i < c.before + c.size; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    if (c.before != 0) {
      EXPECT_EQ(write(bytes.substr(0, c.before)), 0);
    }
    EXPECT_EQ(write(bytes.substr(c.before)), 0);
    // For the row with 4095 bytes both sides are empty here, and the check of `fill` below carries
    // the proof that nothing went out.
    EXPECT_EQ(get(name).substr(0, static_cast<size_t>(c.onDisk)), bytes.substr(0, c.onDisk));
    EXPECT_EQ(file_.fill, c.fill);
    // The position counts buffered bytes too: 8192 in the file and 100 pending give 8292.
    EXPECT_EQ(seek(0, 1), c.before + c.size);
    long code = 0;
    EXPECT_EQ(read(3, &code), "...");  // the bytes beyond stay
    EXPECT_EQ(_KivIOClose(&file_), 0);
    EXPECT_EQ(get(name), bytes + std::string(20000 - bytes.size(), '.'));
  }
  // A failed straight write claims no bytes and leaves nothing pending.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // /dev/full is a Linux device that refuses every write with "no space left", which gives a
  // disk-full failure without filling a disk.
  ASSERT_EQ(_KivIOOpen("/dev/full", 0x02, 4096, &file_), 0);
  std::string const big(8192, 'x');
  // Starts at 1 so that the check for 0 proves the failed call stored a count.
  unsigned short done = 1;
  EXPECT_EQ(_KivIOWrite(&file_, 8192, big.data(), &done), KIV_IO_DISK_FULL);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(file_.state & KIV_IO_STATE_PENDING);
  // Nothing is pending, so close has nothing to write and succeeds, whereas a failed flush of
  // buffered bytes makes close fail too.
  EXPECT_EQ(_KivIOClose(&file_), 0);
}

TEST_F(IoTest, SeekingInsideTheBufferMovesOnlyTheCursor) {
  std::string name = path("seek");
  std::string content(300, '.');
  put(name, content);
  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x02, 256, &file_), 0);
  long code = -1;
  // Fills the buffer from offset 0 and leaves the position at 10, which is where the "X" then
  // goes.
  read(10, &code);
  EXPECT_EQ(write("X"), 0);
  EXPECT_EQ(seek(2, 0), 2u);  // inside the buffer: nothing goes out
  EXPECT_EQ(get(name), content);
  EXPECT_EQ(seek(280, 0), 280u);  // outside: the pending byte goes out first
  content[10] = 'X';
  EXPECT_EQ(get(name), content);
  // Offset 280 lies inside the 300-byte file, so this replaces a byte and does not lengthen the
  // file. The byte goes out with the close.
  EXPECT_EQ(write("Y"), 0);
  EXPECT_EQ(_KivIOClose(&file_), 0);
  content[280] = 'Y';
  EXPECT_EQ(get(name), content);
}

TEST_F(IoTest, WritesIntoTheMiddleOfAFileAcrossBuffers) {
  std::string name = path("middle");
  std::string content(1000, '-');
  put(name, content);
  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x02, 256, &file_), 0);
  EXPECT_EQ(seek(200, 0), 200u);
  // The patch covers offsets 200 to 599. At 400 bytes it is larger than the 256-byte buffer, so it
  // crosses a buffer boundary wherever the buffer begins.
  std::string patch(400, '#');
  EXPECT_EQ(write(patch), 0);
  long code = -1;
  // The read starts at offset 600, straight after the patch, and must find the old bytes there.
  EXPECT_EQ(read(5, &code), "-----");
  EXPECT_EQ(seek(0, 2), 1000u);
  EXPECT_EQ(_KivIOClose(&file_), 0);
  content.replace(200, 400, patch);
  EXPECT_EQ(get(name), content);
}

// A read right after writes into an empty buffer: the rest of the file is
// read, and the end is where the file ends, not where the writes ended.
TEST_F(IoTest, ReadAfterWritesSeesTheRestOfTheFile) {
  std::string name = path("digits");
  put(name, "0123456789");
  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x02, 4096, &file_), 0);
  EXPECT_EQ(write("abc"), 0);
  long code = -1;
  // The buffer holds only the three bytes just written and the position is 3, so offsets 3 to 7
  // have to come from the file.
  EXPECT_EQ(read(5, &code), "34567");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seek(0, 2), 10u);
  EXPECT_EQ(_KivIOClose(&file_), 0);
  EXPECT_EQ(get(name), "abc3456789");

  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x02, 4096, &file_), 0);
  EXPECT_EQ(write("abcdef"), 0);
  EXPECT_EQ(seek(2, 0), 2u);
  // "cde" exists only among the pending bytes. The file still holds "abc3456789", so an answer of
  // "c34" would mean that the read went past the buffer to old data.
  EXPECT_EQ(read(3, &code), "cde");
  EXPECT_EQ(code, 0);
}

// Overwriting bytes does not grow the file: the end stays where it is, and
// a write there leaves no hole.
TEST_F(IoTest, OverwritingKeepsTheEndOfTheFile) {
  std::string name = path("overwrite");
  put(name, "0123456789");
  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x02, 4096, &file_), 0);
  EXPECT_EQ(write("abc"), 0);
  EXPECT_EQ(_KivIOFlush(&file_, 0), 0);
  EXPECT_EQ(seek(0, 2), 10u);
  // The end is 10 although the buffer held only three bytes, so the "!" becomes the eleventh byte.
  // Taking 3 for the end would overwrite the digit there.
  EXPECT_EQ(write("!"), 0);
  EXPECT_EQ(_KivIOClose(&file_), 0);
  EXPECT_EQ(get(name), "abc3456789!");
}

// A flush writes what is pending and keeps the position.
TEST_F(IoTest, FlushKeepsThePosition) {
  std::string name = path("flush");
  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x0E, 4096, &file_), 0);
  EXPECT_EQ(write("abcdef"), 0);
  EXPECT_EQ(seek(2, 0), 2u);
  // The cursor stands at 2 with six bytes pending. The flush has to write all six, not just those
  // before the cursor, and then leave the position at 2.
  EXPECT_EQ(_KivIOFlush(&file_, 1), 0);
  EXPECT_EQ(get(name), "abcdef");
  EXPECT_EQ(seek(0, 1), 2u);
  EXPECT_EQ(write("X"), 0);
  uint32_t size = 0;
  EXPECT_EQ(_KivIOGetSize(&file_, &size), 0);
  // The pending "X" replaces a byte within the file and must not be counted on top of the six.
  EXPECT_EQ(size, 6u);
  long code = -1;
  EXPECT_EQ(read(2, &code), "de");
  EXPECT_EQ(_KivIOClose(&file_), 0);
  EXPECT_EQ(get(name), "abXdef");

  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x01, 4096, &file_), 0);
  EXPECT_EQ(read(3, &code), "abX");
  // On a file opened to read there is nothing to write, and the next read must still go on at
  // offset 3.
  EXPECT_EQ(_KivIOFlush(&file_, 0), 0);
  EXPECT_EQ(read(3, &code), "def");
}

// Random reads, writes, seeks and flushes through a tiny buffer against a
// plain string model of the file.
TEST_F(IoTest, MatchesAPlainModelUnderRandomOperations) {
  std::string name = path("model");
  // The fixed seed makes a run of the same build repeat its steps, so a failure reported by round
  // and step can be reproduced.
  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string model(random() % 200, 'm');
    put(name, model);
    // The buffer holds 16 to 47 bytes while reads and writes go up to 69, so many operations cross
    // its edge.
    ASSERT_EQ(_KivIOOpen(name.c_str(), 0x02, 16 + random() % 32, &file_), 0);
    size_t at = 0;
    for (int step = 0; step < 300; ++step) {
      int op = random() % 5;
      if (op == 0) {
        unsigned short count = random() % 70;
        long code = -1;
        std::string got = read(count, &code);
        std::string expected = at < model.size() ? model.substr(at, count) : "";
        ASSERT_EQ(got, expected) << "step " << step;
        // Whether a short read already reports the end depends on how the request fits the buffer,
        // so both codes pass. If the end is reported, though, the bytes must reach exactly to the
        // end of the model.
        ASSERT_TRUE(code == 0 || code == KIV_IO_END_OF_FILE) << code;
        if (code == KIV_IO_END_OF_FILE) {
          ASSERT_EQ(at + got.size(), model.size());
        }
        at += got.size();
      } else if (op == 1) {
        std::string text(random() % 70, (char)('A' + random() % 26));
        ASSERT_EQ(write(text), 0);
        if (model.size() < at + text.size()) model.resize(at + text.size());
        model.replace(at, text.size(), text);
        at += text.size();
      } else if (op == 2) {
        // Adding 1 makes the end itself a possible target and keeps the divisor above zero when
        // the model is empty.
        size_t target = random() % (model.size() + 1);
        ASSERT_EQ(seek((long)target, 0), target);
        at = target;
      } else if (op == 3) {
        ASSERT_EQ(seek(0, 2), model.size());
        at = model.size();
      } else {
        ASSERT_EQ(_KivIOFlush(&file_, 0), 0);
        // Moving by 0 from the current position asks for the position without changing it, which
        // shows that the flush kept it.
        ASSERT_EQ(seek(0, 1), at);
      }
    }
    uint32_t size = 0;
    // No flush comes first, so the size has to include bytes that are still in the buffer.
    ASSERT_EQ(_KivIOGetSize(&file_, &size), 0);
    ASSERT_EQ(size, model.size());
    ASSERT_EQ(_KivIOClose(&file_), 0);
    ASSERT_EQ(get(name), model);
  }
}

// The buffer rules for a file opened to read, followed step by step over a
// string: a fill reads up to a buffer's worth at the file position, a read
// copies from the buffer and fills while the request does not fit, a seek
// inside the buffer only moves the cursor. Reads of whole buffers that skip
// the buffer must give the same bytes, counts and codes.
struct StepwiseReader {
  // A reference, so the string must outlive the reader and stay unchanged while it is used.
  std::string const &file;
  size_t capacity;
  // bufferPosition is the file offset of the buffer's first byte; filePosition is where the next
  // fill starts. After a fill they differ by `fill`.
  long long bufferPosition = 0, filePosition = 0;
  size_t fill = 0, cursor = 0;
  bool filled = false, atEnd = false;

  // Callers ignore the returned code and go by `atEnd`. Only a short fill sets it: a 64-byte file
  // exactly fills a 64-byte buffer, so its end is not noticed until a later fill brings nothing.
  long fillBuffer() {
    bufferPosition = filePosition;
    size_t rest = (size_t)filePosition < file.size() ? file.size() - (size_t)filePosition : 0;
    fill = std::min(capacity, rest);
    filePosition += (long long)fill;
    cursor = 0;
    if (fill) filled = true;
    atEnd = fill < capacity;
    return atEnd ? KIV_IO_END_OF_FILE : 0;
  }
  long read(size_t count, std::string *out) {
    out->clear();
    if (filled)
      atEnd = fill < capacity;
    else
      fillBuffer();
    // A short last buffer with unread bytes is not yet the end. Once they are used up, even a
    // request for 0 bytes reports the end.
    if (atEnd && cursor == fill) return KIV_IO_END_OF_FILE;
    size_t remaining = count;
    // The request is compared with the buffer's room, not with the bytes in it. With 10 bytes in a
    // 64-byte buffer, a request for 20 gives 10 bytes and code 0, while one for 100 gives the same
    // bytes and KIV_IO_END_OF_FILE.
    while (remaining > capacity - cursor) {
      size_t available = fill - cursor;
      *out += file.substr((size_t)bufferPosition + cursor, available);
      remaining -= available;
      cursor += available;
      if (atEnd) return KIV_IO_END_OF_FILE;
      // This fill may bring nothing. After a 64-byte file was read whole through a 64-byte buffer,
      // a one-byte read returns no bytes with code 0, and the read after it reports the end.
      fillBuffer();
    }
    size_t available = std::min(remaining, fill - cursor);
    *out += file.substr((size_t)bufferPosition + cursor, available);
    cursor += available;
    return 0;
  }
  long seek(long long target) {
    // The place just behind the last buffered byte counts as inside, so a seek there does not
    // fill; the next read does.
    if (target >= bufferPosition && target <= bufferPosition + (long long)fill) {
      cursor = (size_t)(target - bufferPosition);
    } else {
      // Cleared before the fill because an empty fill does not touch `filled`; a seek to the end
      // of the file must leave it false.
      filled = false;
      fill = cursor = 0;
      filePosition = target;
      fillBuffer();
    }
    return 0;
  }
};

TEST_F(IoTest, WholeBufferReadsAnswerAsBufferedReadsDo) {
  std::string name = path("stepwise");
  std::mt19937 random(777);
  // The sizes lie on, just below and just above multiples of the 64-byte buffer, where a full fill
  // and the end of the file meet.
  for (size_t size : {0u, 1u, 63u, 64u, 65u, 128u, 200u, 256u, 1000u}) {
    std::string content;
    for (size_t i = 0; i < size; ++i) content += (char)('a' + random() % 26);
    put(name, content);
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(::testing::Message() << "size " << size << " round " << round);
      // The capacity must equal the one given to the open call, since the result codes depend on
      // it.
      StepwiseReader model{content, 64};
      ASSERT_EQ(_KivIOOpen(name.c_str(), 0x01, 64, &file_), 0);
      for (int step = 0; step < 60; ++step) {
        if (random() % 4 == 0) {
          long long target = (long long)(random() % (size + 1));
          model.seek(target);
          ASSERT_EQ(seek((long)target, 0), (uint32_t)target);
          continue;
        }
        // About a third of the reads ask for 0, 64, 128 or 192 bytes, whole buffers that may skip
        // the buffer; the others ask for up to 199.
        size_t count = random() % 3 == 0 ? 64 * (random() % 4) : random() % 200;
        std::string expected;
        long expectedCode = model.read(count, &expected);
        long code = -1;
        std::string got = read((unsigned short)count, &code);
        ASSERT_EQ(got, expected) << "step " << step << " count " << count;
        // Here the code must match exactly, unlike in the random test above, because the model
        // follows the buffer's own rules.
        ASSERT_EQ(code, expectedCode) << "step " << step << " count " << count;
      }
      ASSERT_EQ(_KivIOClose(&file_), 0);
    }
  }
}

TEST_F(IoTest, OpenModesFollowTheCreationRules) {
  struct Case {
    unsigned mode;
    bool exists;
    long code;
    char const *after;  // content afterwards, or null for no file
  } const cases[] = {
      {0x01, true, 0, "old"},
      {0x01, false, KIV_IO_NOT_FOUND, nullptr},
      {0x02, true, 0, "old"},
      {0x02, false, KIV_IO_NOT_FOUND, nullptr},
      {0x05, false, KIV_IO_ACCESS_DENIED, nullptr},
      {0x05, true, KIV_IO_ACCESS_DENIED, "old"},
      {0x09, true, KIV_IO_ACCESS_DENIED, "old"},
      {0x0A, true, 0, ""},
      {0x0A, false, KIV_IO_NOT_FOUND, nullptr},
      {0x06, true, 0, "old"},
      {0x06, false, 0, ""},
      {0x0E, true, 0, ""},
      {0x0E, false, 0, ""},
      {0x16, true, KIV_IO_ACCESS_DENIED, "old"},
      {0x1E, false, 0, ""},
      {0x2E, true, 0, ""},
  };
  // Read the rows against each other: 0x06 makes a missing file where 0x02 fails, 0x0A empties an
  // existing one, and 0x16 refuses it. With 0x01 in the mode, 0x05 and 0x09 are refused. The trace
  // prints the mode in decimal, so 0x0E shows as 14.
  for (Case const &c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.exists ? " existing" : ""));
    std::string name = path("mode");
    // An earlier row may have left the file behind, and rows for a missing file depend on its
    // absence.
    std::filesystem::remove(name);
    if (c.exists) put(name, "old");
    _KivIOBuffer file{};
    EXPECT_EQ(_KivIOOpen(name.c_str(), c.mode, 4096, &file), c.code);
    // A refused open must leave the cursor null, since that is how the record shows it is closed.
    EXPECT_EQ(file.cursor != nullptr, c.code == 0);
    if (c.code == 0) {
      EXPECT_EQ(_KivIOClose(&file), 0);
    }
    if (c.after)
      EXPECT_EQ(get(name), c.after);
    else
      EXPECT_FALSE(std::filesystem::exists(name));
  }
}

TEST_F(IoTest, ErrorCodesOfTheBufferedFile) {
  std::string name = path("codes");
  put(name, "data");
  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x01, 4096, &file_), 0);
  // Starts at 9 so that the 0 checked below must come from the refused call.
  unsigned short written = 9;
  EXPECT_EQ(_KivIOWrite(&file_, 1, "x", &written), KIV_IO_ACCESS_DENIED);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(_KivIOClose(&file_), 0);
  EXPECT_EQ(get(name), "data");

  // Everything on a closed file.
  unsigned short count = 7;
  char byte;
  uint32_t value = 0;
  EXPECT_EQ(_KivIOClose(&file_), KIV_IO_NOT_OPEN);
  EXPECT_EQ(_KivIORead(&file_, 1, &byte, &count), KIV_IO_NOT_OPEN);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(_KivIOWrite(&file_, 1, &byte, &count), KIV_IO_NOT_OPEN);
  EXPECT_EQ(_KivIOSeek(&file_, 0, 0, &value), KIV_IO_NOT_OPEN);
  EXPECT_EQ(_KivIOFlush(&file_, 0), KIV_IO_NOT_OPEN);
  EXPECT_EQ(_KivIOGetSize(&file_, &value), KIV_IO_NOT_OPEN);

  // A folder is not a file, whatever the mode.
  EXPECT_EQ(_KivIOOpen(dir_.c_str(), 0x01, 4096, &file_), KIV_IO_ACCESS_DENIED);
  EXPECT_EQ(_KivIOOpen(dir_.c_str(), 0x02, 4096, &file_), KIV_IO_ACCESS_DENIED);
  // A capacity whose low 16 bits are 0.
  EXPECT_EQ(_KivIOOpen(name.c_str(), 0x01, 0x10000, &file_), KIV_IO_ERROR);
  EXPECT_EQ(_KivIOOpen(name.c_str(), 0x01, 0x10100, &file_), 0);
  // The capacity keeps its low 16 bits: 0x10100 becomes 0x100, a buffer of 256 bytes.
  EXPECT_EQ(file_.capacity, 0x100);
  EXPECT_EQ(_KivIOClose(&file_), 0);
}

// A device that is always full: the flush fails, the bytes stay pending,
// and close reports the flush's failure first.
TEST_F(IoTest, AFailedFlushKeepsTheDataAndCloseReportsIt) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(_KivIOOpen("/dev/full", 0x02, 4096, &file_), 0);
  // Four bytes fit in the buffer, so the write succeeds; the full device is not noticed before the
  // flush.
  EXPECT_EQ(write("lost"), 0);
  EXPECT_EQ(_KivIOFlush(&file_, 0), KIV_IO_DISK_FULL);
  EXPECT_TRUE(file_.state & KIV_IO_STATE_PENDING);
  EXPECT_EQ(file_.fill, 4);
  EXPECT_EQ(_KivIOFlush(&file_, 0), KIV_IO_DISK_FULL);
  EXPECT_EQ(_KivIOClose(&file_), KIV_IO_DISK_FULL);
  // The file is released even though close failed, so the lost bytes cannot be retried and a
  // second close finds nothing open.
  EXPECT_EQ(file_.cursor, nullptr);
  EXPECT_EQ(_KivIOClose(&file_), KIV_IO_NOT_OPEN);
}

TEST_F(IoTest, PermissionAndCreateForms) {
  // The mask belongs to the whole process, so it is set to a known value for the permission checks
  // and put back afterwards. 022 removes write access for group and others, which leaves 0600 as
  // it is.
  mode_t old = umask(022);
  std::string secret = path("secret");
  ASSERT_EQ(_KivIOOpen(secret.c_str(), 0x1E, 4096, &file_, 0600), 0);
  EXPECT_EQ(_KivIOClose(&file_), 0);
  struct stat st;
  ASSERT_EQ(stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string plain = path("plain");
  // Mode 0x0A alone does not make a missing file, as the table of open modes shows; this call
  // does.
  ASSERT_EQ(_KivIOOpenCreate(plain.c_str(), 0x0A, 4096, &file_), 0);
  EXPECT_EQ(_KivIOClose(&file_), 0);
  ASSERT_EQ(stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  umask(old);

  // The descriptor does not survive exec.
  ASSERT_EQ(_KivIOOpen(plain.c_str(), 0x01, 4096, &file_), 0);
  EXPECT_TRUE(fcntl(file_.file.descriptor, F_GETFD) & FD_CLOEXEC);
}

TEST_F(IoTest, FileRecordOperations) {
  std::string name = path("record");
  _KivIOFile record{};
  ASSERT_EQ(_KivIOFileOpen(name.c_str(), 0x0E, &record, 1), 0);
  // The stored length includes the terminating null.
  EXPECT_EQ(record.nameLength, name.size() + 1);
  unsigned short done = 0;
  EXPECT_EQ(_KivIOFileWrite(&record, 1, 0, 6, "abcdef", &done), 0);
  EXPECT_EQ(done, 6);
  // The third argument is the file offset: "XY" replaces offsets 1 and 2, which leaves the
  // position at 3.
  EXPECT_EQ(_KivIOFileWrite(&record, 0, 1, 2, "XY", &done), 0);
  uint32_t at = 0;
  EXPECT_EQ(_KivIOFileTell(&record, &at), 0);
  EXPECT_EQ(at, 3u);
  EXPECT_EQ(_KivIOFileSeek(&record, -1, 2, &at), 0);
  EXPECT_EQ(at, 5u);
  // The record answers a target before the start with its seek error, where the buffered file
  // answers KIV_IO_ERROR.
  EXPECT_EQ(_KivIOFileSeek(&record, -1, 0, &at), KIV_IO_SEEK_ERROR);
  EXPECT_EQ(_KivIOFileSeek(&record, 0, 3, &at), KIV_IO_ERROR);
  char text[10] = {};
  EXPECT_EQ(_KivIOFileRead(&record, 0, 4, text, &done), 0);
  EXPECT_EQ(std::string(text, done), "aXYd");
  // Offset -1 reads on from the current position, here 4. Two of the four bytes exist, and the
  // short read reports the end at once.
  EXPECT_EQ(_KivIOFileRead(&record, -1, 4, text, &done), KIV_IO_END_OF_FILE);
  EXPECT_EQ(std::string(text, done), "ef");
  EXPECT_EQ(_KivIOFileSize(&record, &at), 0);
  EXPECT_EQ(at, 6u);
  EXPECT_EQ(_KivIOFileFlush(&record), 0);
  EXPECT_EQ(_KivIOFileClose(&record), 0);
  EXPECT_EQ(record.descriptor, -1);
  // A second close of a record succeeds, unlike that of a buffered file.
  EXPECT_EQ(_KivIOFileClose(&record), 0);
  EXPECT_EQ(_KivIOFileRead(&record, -1, 4, text, &done), KIV_IO_NOT_OPEN);
  EXPECT_EQ(_KivIOFileFlush(&record), KIV_IO_NOT_OPEN);

  // A zeroed record is closed: closing it leaves descriptor 0 alone.
  int probe = open("/dev/null", O_RDONLY);
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  // Makes sure descriptor 0 is open, so the fcntl check below fails if the zeroed record was taken
  // to own it. The saved copy is put back afterwards.
  ASSERT_EQ(dup2(probe, 0), 0);
  _KivIOFile zeroed;
  std::memset(&zeroed, 0, sizeof zeroed);
  EXPECT_EQ(_KivIOFileClose(&zeroed), 0);
  EXPECT_NE(fcntl(0, F_GETFD), -1);
  dup2(saved, 0);
  close(saved);
  close(probe);
}

// Files past 4 GiB work; outputs that do not fit 32 bits answer KIV_IO_SEEK_ERROR.
TEST_F(IoTest, LargeFilesKeepWorkingPastFourGigabytes) {
  std::string name = path("large");
  long long const base = 4LL << 30;
  {
    int fd = open(name.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Lengthening with ftruncate leaves a hole, so the file takes almost no disk space where
    // sparse files are supported.
    if (ftruncate(fd, base + 10) != 0) {
      close(fd);
      GTEST_SKIP() << "no sparse files here";
    }
    ASSERT_EQ(pwrite(fd, "0123456789", 10, base), 10);
    close(fd);
  }
  ASSERT_EQ(_KivIOOpen(name.c_str(), 0x02, 4096, &file_), 0);
  uint32_t value = 77;
  EXPECT_EQ(_KivIOGetSize(&file_, &value), KIV_IO_SEEK_ERROR);
  // The position 2^32 + 10 does not fit the output, so `value` stays 77, yet the move takes
  // effect: the next seek goes back 10 from there, and the read then starts at the first digit.
  EXPECT_EQ(_KivIOSeek(&file_, 0, 2, &value), KIV_IO_SEEK_ERROR);
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(_KivIOSeek(&file_, -10, 1, &value), KIV_IO_SEEK_ERROR);
  long code = -1;
  EXPECT_EQ(read(4, &code), "0123");
  EXPECT_EQ(write("ab"), 0);
  EXPECT_EQ(read(10, &code), "6789");
  EXPECT_EQ(code, 0);
  // The read of "6789" ended at the end of the file, so this byte adds one and the tail is 11
  // bytes long.
  EXPECT_EQ(write("!"), 0);
  EXPECT_EQ(_KivIOClose(&file_), 0);

  int fd = open(name.c_str(), O_RDONLY);
  char tail[12] = {};
  // Asks for one byte more than should exist, so a count of 11 also proves that the file ends
  // there.
  EXPECT_EQ(pread(fd, tail, sizeof tail, base), 11);
  EXPECT_EQ(std::string(tail, 11), "0123ab6789!");
  _KivIOFile record{};
  ASSERT_EQ(_KivIOFileOpen(name.c_str(), 0x01, &record, 1), 0);
  EXPECT_EQ(_KivIOFileSize(&record, &value), KIV_IO_SEEK_ERROR);
  long long whole = 0;
  EXPECT_EQ(kivIOFileSize64(&record, &whole), 0);
  EXPECT_EQ(whole, base + 11);
  EXPECT_EQ(_KivIOFileClose(&record), 0);
  close(fd);
}

// Several numbers share a code. Numbers without a code of their own, such as -1, 1 and 999 here,
// become KIV_IO_ERROR, and 0 stays 0.
TEST(IoErrorMap, PlatformNumbersMapToFileCodes) {
  struct Case {
    long number;
    long code;
  } const cases[] = {
      {0, 0},
      {5, KIV_IO_ACCESS_DENIED},
      {32, KIV_IO_ACCESS_DENIED},
      {80, KIV_IO_ACCESS_DENIED},
      {183, KIV_IO_ACCESS_DENIED},
      {6, KIV_IO_NOT_OPEN},
      {130, KIV_IO_NOT_OPEN},
      {39, KIV_IO_DISK_FULL},
      {112, KIV_IO_DISK_FULL},
      {38, KIV_IO_END_OF_FILE},
      {110, KIV_IO_OPEN_FAILED},
      {25, KIV_IO_SEEK_ERROR},
      {132, KIV_IO_SEEK_ERROR},
      {16, KIV_IO_FOLDER_BUSY},
      {145, KIV_IO_FOLDER_BUSY},
      {2, KIV_IO_NOT_FOUND},
      {3, KIV_IO_NOT_FOUND},
      {267, KIV_IO_NOT_FOUND},
      {1203, KIV_IO_NOT_FOUND},
      {4, KIV_IO_TOO_MANY_FILES},
      {111, KIV_IO_NAME_TOO_LONG},
      {206, KIV_IO_NAME_TOO_LONG},
      {18, KIV_IO_NO_MORE_FILES},
      {113, KIV_IO_NO_MORE_FILES},
      {33, KIV_IO_LOCK_FAILED},
      {167, KIV_IO_LOCK_FAILED},
      {82, KIV_IO_CANNOT_MAKE},
      {-1, KIV_IO_ERROR},
      {1, KIV_IO_ERROR},
      {999, KIV_IO_ERROR},
  };
  for (Case const &c : cases) EXPECT_EQ(_KivIOMapError(c.number), c.code) << c.number;
}

TEST(IoErrorMap, ErrnoValuesMapToFileCodes) {
  struct Case {
    int error;
    long code;
  } const cases[] = {
      {0, 0},
      {EACCES, KIV_IO_ACCESS_DENIED},
      {EPERM, KIV_IO_ACCESS_DENIED},
      {EROFS, KIV_IO_ACCESS_DENIED},
      {EEXIST, KIV_IO_ACCESS_DENIED},
      {ETXTBSY, KIV_IO_ACCESS_DENIED},
      {EISDIR, KIV_IO_ACCESS_DENIED},
      {EBADF, KIV_IO_NOT_OPEN},
      {ENOSPC, KIV_IO_DISK_FULL},
      {EDQUOT, KIV_IO_DISK_FULL},
      {EFBIG, KIV_IO_DISK_FULL},
      {ESPIPE, KIV_IO_SEEK_ERROR},
      {EOVERFLOW, KIV_IO_SEEK_ERROR},
      {EINVAL, KIV_IO_ERROR},
      {ENOTEMPTY, KIV_IO_FOLDER_BUSY},
      {EBUSY, KIV_IO_FOLDER_BUSY},
      {ENOENT, KIV_IO_NOT_FOUND},
      {ENOTDIR, KIV_IO_NOT_FOUND},
      {ELOOP, KIV_IO_NOT_FOUND},
      {EMFILE, KIV_IO_TOO_MANY_FILES},
      {ENFILE, KIV_IO_TOO_MANY_FILES},
      {ENAMETOOLONG, KIV_IO_NAME_TOO_LONG},
      {ENOLCK, KIV_IO_LOCK_FAILED},
      {EIO, KIV_IO_ERROR},
  };
  for (Case const &c : cases) EXPECT_EQ(kivIOMapErrno(c.error), c.code) << c.error;
  // EINVAL has two answers: the general error by default and the seek error when the second
  // argument is true.
  EXPECT_EQ(kivIOMapErrno(EINVAL, true), KIV_IO_SEEK_ERROR);
}

}  // namespace
