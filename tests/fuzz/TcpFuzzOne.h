// One input through a TCP stream, shared by the libFuzzer target
// (tcp_stream_fuzz.cpp) and the corpus replay (tests/net).
//
// The input after its first byte is what a peer sends before it stops
// sending: it goes into one end of a stream socket pair, the other end
// enters a fresh stream through kivTcpStreamAttachSocket. The first byte
// picks the stream (bit 0: 0 the packet stream, 1 the buffered stream) and
// the sizes of its reads (bits 1 to 7). The packet stream reads to -1, and
// while it is open writes one byte and reads again; the buffered stream
// mixes readLine and read. A model of the streams' rules gives every answer
// expected; the first difference is reported.
#ifndef KIV_TEST_FUZZ_TCP_FUZZ_ONE_H
#define KIV_TEST_FUZZ_TCP_FUZZ_ONE_H

#include <KivFactory.h>
#include <KivOrderedSet.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivStringBuffer.h>
#include <KivTCPBufferStream.h>
#include <KivTCPPacketStream.h>
#include <KivTagManager.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "collections/KivROrderedSet.h"
#include "core/KivGlobals.h"
#include "core/KivLogSink.h"
#include "io/KivIOInternals.h"
#include "native/_KivTCPIP.h"
#include "net/KivTCPStreamInternals.h"
#include "text/KivRStringBuffer.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessTags.h"
#include "xml/KivTagBuiltin.h"

// The library as start-up leaves it for the TCP streams; log lines dropped.
inline void tcpFuzzStart() {
  KivGlobalsInit();
  KivFactory::init();
  kivTagClassesRegister();
  kivTagTablesLoad();
  kivDOMClassesRegister();
  KivFactory::registerInternalClass(kivClassOrderedSet, new KivOrderedSet(), new KivROrderedSet());
  KivProcess::init();
  kivStreamClassesRegister();
  kivTcpClassesRegister();
  KivFactory::registerInternalClass(new KivStringBuffer(), new KivRStringBuffer());
  kivLogSetSink([](int, char const *, void *) {}, nullptr, nullptr);
}

inline void tcpFuzzStop() {
  kivLogSetSink(nullptr, nullptr, nullptr);
  KivProcess::notifyKivDestroy();
  KivProcess::destroy();
  for (long id : {kivClassStringBuffer, kivClassTCPBufferStream, kivClassTCPPacketStream,
                  kivClassTCPStream, kivClassTCPClient, kivClassStringBufferIOStream,
                  kivClassBinary, kivClassIOStream, kivClassOrderedSet})
    KivFactory::unregisterClass(id);
  kivProcessTagsSet(KivTagManager());
  KivFactory::destroy();
  KivGlobalsDestroy();
}

namespace tcpfuzz {

constexpr long kSizes[8] = {1, 3, 7, 100, 4096, 32767, 40000, 65536};

// The size of read number i.
inline long readSize(uint8_t pick, size_t i) {
  unsigned const step = ((pick >> 4) & 7u) | 1u;
  return kSizes[((pick >> 1) + i * step) % 8];
}

inline uint32_t le32(std::string const &d, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(d[at + i]);
  return v;
}

// The model of the packet reader: the messages the peer's bytes hold, the
// last one either cut or bad (fault), or followed by the end of the data.
struct Message {
  std::string bytes;  // of its whole packets
  bool fault = false;
};
inline std::vector<Message> packetMessages(std::string const &d) {
  std::vector<Message> out;
  size_t p = 0;
  for (;;) {
    Message m;
    bool inMessage = false;
    for (;;) {
      size_t const rest = d.size() - p;
      if (rest == 0 && !inMessage) return out;  // the peer finished between messages
      if (rest < 8) {
        m.fault = true;
        out.push_back(m);
        return out;
      }
      uint32_t const size = le32(d, p + 4);
      if (size > 32767 || rest - 8 < size) {
        m.fault = true;
        out.push_back(m);
        return out;
      }
      m.bytes.append(d, p + 8, size);
      p += 8 + size;
      if (size < 32767) break;
      inMessage = true;
    }
    out.push_back(m);
  }
}

inline bool isOpen(KivTCPStream const &s) {
  auto *record = static_cast<_KIV_TCP_CONNBLK *>(s.getClient());
  return record != nullptr && record->socket >= 0;
}

inline void drainPeer(int fd) {
  char sink[4096];
  while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
}

inline std::string show(long n) { return std::to_string(n); }

inline std::string runPacket(KivTCPPacketStream &s, uint8_t pick, std::string const &d, int peer) {
  std::vector<Message> const messages = packetMessages(d);
  std::vector<signed char> buffer(65536);
  size_t call = 0;
  for (size_t k = 0;; ++k) {
    bool const last = k == messages.size();
    Message const m = last ? Message() : messages[k];
    size_t consumed = 0;
    for (;;) {
      long const n = readSize(pick, call++);
      long const got = s.read(buffer.data(), 0, n);
      drainPeer(peer);
      if (got < -1 || got > n) return "count " + show(got) + " outside -1 ... " + show(n);
      long expected;
      size_t const rest = m.bytes.size() - consumed;
      if (last) {
        expected = -1;
      } else if (m.fault) {
        expected = rest >= static_cast<size_t>(n) ? n : -1;
      } else {
        expected = rest == 0 ? -1 : static_cast<long>(std::min<size_t>(rest, n));
      }
      if (got != expected)
        return "message " + show(static_cast<long>(k)) + ": read " + show(n) + " gave " +
               show(got) + ", expected " + show(expected);
      if (got > 0) {
        if (std::string(reinterpret_cast<char *>(buffer.data()), static_cast<size_t>(got)) !=
            m.bytes.substr(consumed, static_cast<size_t>(got)))
          return "message " + show(static_cast<long>(k)) + ": wrong bytes";
        consumed += static_cast<size_t>(got);
        continue;
      }
      break;
    }
    bool const shouldBeOpen = !last && !m.fault;
    if (isOpen(s) != shouldBeOpen)
      return "message " + show(static_cast<long>(k)) + ": open " + show(isOpen(s)) + ", expected " +
             show(shouldBeOpen);
    if (!shouldBeOpen) return std::string();
    signed char one = 'w';
    s.write(&one, 0, 1);
  }
}

// The model of the buffered reader over the whole data.
struct LineModel {
  std::string const &d;
  size_t pos = 0;
  bool afterCR = false;
  void skip() {
    if (afterCR && pos < d.size()) {
      if (d[pos] == '\n') ++pos;
      afterCR = false;
    }
  }
  // A line, or false at the end.
  bool line(std::string *out) {
    skip();
    size_t i = pos;
    while (i < d.size() && d[i] != '\n' && d[i] != '\r') ++i;
    if (i == d.size()) {
      if (pos == d.size()) return false;
      *out = d.substr(pos);
      pos = d.size();
      return true;
    }
    *out = d.substr(pos, i - pos);
    afterCR = d[i] == '\r';
    pos = i + 1;
    return true;
  }
  std::string read(long n) {
    skip();
    size_t const k = std::min<size_t>(static_cast<size_t>(n), d.size() - pos);
    std::string out = d.substr(pos, k);
    pos += k;
    return out;
  }
};

inline std::string runBuffered(KivTCPBufferStream &s, uint8_t pick, std::string const &d) {
  LineModel model{d};
  std::vector<signed char> buffer(65536);
  for (size_t i = 0; i < d.size() + 4; ++i) {
    bool const byLine = ((pick >> 1) >> (i % 7)) & 1u;
    if (byLine) {
      KivString const got = s.readLine();
      std::string expected;
      bool const have = model.line(&expected);
      if ((got.getRealObj() != nullptr) != have)
        return "line " + show(static_cast<long>(i)) + ": handle " +
               show(got.getRealObj() != nullptr) + ", expected " + show(have);
      if (!have) continue;
      std::string text;
      for (long k = 0; k < got.length(); ++k) text.push_back(static_cast<char>(got.charAt(k)));
      // A string cannot begin with a NUL unit: such a line reads as empty.
      if (!expected.empty() && expected[0] == '\0') expected.clear();
      if (text != expected) return "line " + show(static_cast<long>(i)) + ": wrong text";
    } else {
      long const n = readSize(pick, i);
      long const got = s.read(buffer.data(), 0, n);
      if (got < -1 || got == 0 || got > n)
        return "count " + show(got) + " outside -1, 1 ... " + show(n);
      std::string const expected = model.read(n);
      long const want = expected.empty() ? -1 : static_cast<long>(expected.size());
      if (got != want) return "read " + show(n) + " gave " + show(got) + ", expected " + show(want);
      if (got > 0 && std::string(reinterpret_cast<char *>(buffer.data()),
                                 static_cast<size_t>(got)) != expected)
        return "read " + show(n) + ": wrong bytes";
    }
  }
  return isOpen(s) ? "open after the end of the data" : std::string();
}

}  // namespace tcpfuzz

// Runs one input; answers an empty text, or what went wrong.
inline std::string tcpFuzzOne(uint8_t const *data, size_t size) {
  if (size == 0) return std::string();
  uint8_t const pick = data[0];
  std::string const wire(reinterpret_cast<char const *>(data) + 1, size - 1);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return "no socket pair";
  int const peer = pair[0];
  int big = 1 << 18;
  setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  // The peer's bytes, then its end of sending (it keeps reading).
  std::thread sender([peer, &wire] {
    size_t sent = 0;
    while (sent < wire.size()) {
      ssize_t n = send(peer, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    shutdown(peer, SHUT_WR);
  });
  std::string problem;
  {
    long const type = (pick & 1) != 0 ? kivClassTCPBufferStream : kivClassTCPPacketStream;
    KivTCPStream s(KivFactory::getObjectStatic(type, 0L));
    if (kivTcpStreamAttachSocket(s, pair[1], 5) != 0) {
      close(pair[1]);
      problem = "the stream did not take the socket";
    } else if ((pick & 1) != 0) {
      KivTCPBufferStream b(s);
      problem = tcpfuzz::runBuffered(b, pick, wire);
    } else {
      KivTCPPacketStream p(s);
      problem = tcpfuzz::runPacket(p, pick, wire, peer);
    }
    s.close();
  }
  tcpfuzz::drainPeer(peer);
  sender.join();
  close(peer);
  return problem;
}

#endif
