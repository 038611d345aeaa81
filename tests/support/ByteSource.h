// A byte source for the XML readers' tests: delivers a text in pieces of
// chosen sizes (each read at most what was asked), then 0 or -1 bytes, and
// counts the reads.
#ifndef KIV_TEST_BYTE_SOURCE_H
#define KIV_TEST_BYTE_SOURCE_H

#include <cstring>
#include <string>
#include <vector>

struct ByteSource {
  std::string data;
  std::vector<long> pieces;  // sizes of the first reads; then as asked
  long atEnd = -1;           // the answer once the text is out (0 or -1)
  size_t position = 0;
  int reads = 0;

  explicit ByteSource(std::string text, std::vector<long> sizes = {}, long end = -1)
      : data(std::move(text)), pieces(std::move(sizes)), atEnd(end) {}

  static long read(void *context, signed char *buffer, long offset, long count) {
    ByteSource *s = static_cast<ByteSource *>(context);
    long want = count;
    if (static_cast<size_t>(s->reads) < s->pieces.size() && s->pieces[s->reads] < want)
      want = s->pieces[s->reads];
    ++s->reads;
    long const left = static_cast<long>(s->data.size() - s->position);
    if (left == 0) return s->atEnd;
    long const n = want < left ? want : left;
    std::memcpy(buffer + offset, s->data.data() + s->position, static_cast<size_t>(n));
    s->position += static_cast<size_t>(n);
    return n;
  }
};

#endif
