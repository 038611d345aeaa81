// In-process message queues through the channel interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "native/_KivIPC.h"
#include "native/_KivIPCMessageQueue.h"

namespace {

// Drives message queues of channel kind 1 through create, open, send, receive and close, and
// checks both the returned codes and the raw bytes of the shared block. Queue owns the handles of
// one channel, send and receive wrap the calls, and drainIds shows what is left and in which
// order. blockOf and poke32 go beneath the interface by locking the channel record, then its queue
// object, then the block. The expected values rest on one layout: header, channel records, rings,
// then an 8-byte prefix with the user data.
uint32_t le32(std::vector<uint8_t> const &b, size_t at) {
  // The top byte is cast first because a value of 0x80 or more shifted by 24 would not fit in an
  // int. Bytes 00 04 00 00 give 1024.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(std::vector<uint8_t> const &b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Goes from channel handle to queue object in two locks: the record is held only long enough to
// copy its transport handle, then that handle is locked. The object is still locked on return, so
// the caller must unlock *q when done with the pointer.
KivMQObject *lockQueue(KivIPCHandle h, KivMQHandle *q) {
  void *p = nullptr;
  _KivMMLock(h, &p, __FILE__, __LINE__);
  *q = static_cast<KivIPCRecord *>(p)->transport;
  _KivMMUnlock(h, __FILE__, __LINE__);
  _KivMMLock(*q, &p, __FILE__, __LINE__);
  return static_cast<KivMQObject *>(p);
}

// Runs f on the queue block of a kind-1 channel (the test is its only user).
template <class F>
void withBlock(KivIPCHandle h, F f) {
  KivMQHandle q = 0;
  KivMQObject *o = lockQueue(h, &q);
  void *p = nullptr;
  _KivMMLock(o->blockHandle, &p, __FILE__, __LINE__);
  f(static_cast<uint8_t *>(p), o->blockSize);
  // The block is unlocked before the queue object because its handle is read from that object,
  // which must still be locked here.
  _KivMMUnlock(o->blockHandle, __FILE__, __LINE__);
  _KivMMUnlock(q, __FILE__, __LINE__);
}

// Returns a copy, so a test can inspect it after the locks are gone. Later sends do not show in
// it; call again for fresh bytes.
std::vector<uint8_t> blockOf(KivIPCHandle h) {
  std::vector<uint8_t> out;
  withBlock(h, [&](uint8_t *b, uint32_t n) { out.assign(b, b + n); });
  return out;
}

// Writes the low byte first, matching le32, at an offset counted from the start of the block. It
// bypasses the queue's own checks, which is how tests set up damaged or extreme states.
void poke32(KivIPCHandle h, uint32_t at, uint32_t v) {
  withBlock(h, [&](uint8_t *b, uint32_t) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  });
}

// Owns one channel for the length of a test. The opener stays 0 until open() is called, and the -1
// start values show whether the open call filled in the mode, connections and duplex.
struct Queue {
  KivIPCHandle creator = 0;
  KivIPCHandle opener = 0;
  uintptr_t descriptor = 0;
  long openedMode = -1, openedConnections = -1, openedDuplex = -1;
  uint32_t openedSize = 0;

  Queue(long mode, long duplex, long connections, uint32_t size, std::string const &userData = "") {
    // EXPECT is used here because the ASSERT macros return from the function, which a constructor
    // does not allow.
    EXPECT_EQ(_KivIPCCreate(1, mode, duplex, connections, size, 15, userData.data(),
                            static_cast<unsigned short>(userData.size()), &descriptor, &creator),
              0);
    EXPECT_NE(creator, 0u);
  }
  void open() {
    // A failed ASSERT leaves only open(); the calling test carries on with opener still unset.
    ASSERT_EQ(_KivIPCOpen(descriptor, 1, -1, nullptr, nullptr, &opener, &openedMode,
                          &openedConnections, &openedSize, &openedDuplex),
              0);
  }
  ~Queue() {
    // A zero handle is skipped, since closing one reports a bad argument.
    if (opener) {
      EXPECT_EQ(_KivIPCClose(&opener, -1), 0);
    }
    if (creator) {
      EXPECT_EQ(_KivIPCClose(&creator, -1), 0);
    }
  }
};

// The ID is taken by value, so a number assigned by the queue is not handed back; tests that need
// it call _KivIPCSend directly. An ID of 0 asks the queue to number the message.
long send(KivIPCHandle &h, std::string const &data, uint32_t id = 0, long flags = 0,
          uint32_t sender = 0, long connection = 0) {
  return _KivIPCSend(&h, connection, flags, data.data(), static_cast<uint32_t>(data.size()),
                     &sender, &id, 15);
}

struct Got {
  long code;
  std::string data;
  uint32_t sender, id;
};

// Sender and ID work both ways: they go in as the filter for a selective receive and come back as
// those of the message found.
Got receive(KivIPCHandle &h, uint32_t size = 2048, long flags = 0, uint32_t sender = 0,
            uint32_t id = 0, long connection = 0) {
  // The extra byte keeps the pointer non-null when size is 0, so that case tests a buffer without
  // room rather than a missing buffer.
  std::vector<char> buffer(size + 1);
  // Starts at 99 so that empty data in the result proves the call itself set the count to 0.
  uint32_t count = 99;
  long code = _KivIPCReceive(&h, connection, flags, buffer.data(), size, &count, &sender, &id, -1);
  return Got{code, std::string(buffer.data(), count), sender, id};
}

// The IDs of every queued message, draining the channel.
std::vector<uint32_t> drainIds(KivIPCHandle &h) {
  std::vector<uint32_t> ids;
  // Stops at the first code other than 0, whether the queue is empty or a receive failed, so a
  // list that is too short can also mean an error.
  for (Got g = receive(h); g.code == 0; g = receive(h)) ids.push_back(g.id);
  return ids;
}

TEST(MessageQueue, StreamQueueBlockIsByteExact) {
  Queue q(0, 1, 1, 1024);
  std::vector<uint8_t> b = blockOf(q.creator);
  // 26 bytes of header, one 20-byte channel record, a 1024-byte ring and the 8-byte prefix make
  // 1078.
  ASSERT_EQ(b.size(), 1078u);
  std::vector<uint8_t> head = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
                               0x01, 0x00, 0x00, 0x04, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 12), head);
  EXPECT_EQ(le32(b, 12), static_cast<uint32_t>(q.descriptor)) << "the descriptor token";
  EXPECT_NE(q.descriptor, 0u);
  EXPECT_EQ(le32(b, 16), 0u);
  // Length of the prefix plus user data; with no user data it is the bare 8 bytes.
  EXPECT_EQ(le16(b, 20), 8u);
  EXPECT_EQ(le32(b, 22), 0u);
  // The record starts at 26, so the ring starts at 26 + 20 = 46. In an empty ring the offsets
  // still stand at that start.
  uint32_t const record[5] = {46, 1024, 46, 46, 1024};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(le32(b, 26 + 4 * i), record[i]) << i;
  std::vector<uint8_t> prefix = {0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00};
  // The prefix follows the ring: 46 + 1024 = 1070.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1070, b.end()), prefix);
  EXPECT_EQ(kivMQBlockSize(1024, 1, 8), 1078u);
  // Two rings of this size overflow a 32-bit total, and 0 reports that instead of a wrapped, far
  // too small size.
  EXPECT_EQ(kivMQBlockSize(0xFFFFFFF0u, 2, 8), 0u) << "past 32 bits";
}

TEST(MessageQueue, ByteModeRoomAndCounts) {
  Queue q(0, 1, 1, 1024);
  q.open();
  EXPECT_EQ(q.openedMode, 0);
  EXPECT_EQ(q.openedSize, 1024u);
  EXPECT_EQ(receive(q.opener).code, KIV_IPC_EMPTY);
  // Too large means the data could not fit even in an empty ring, so waiting is pointless. Full,
  // two lines on, means it would fit once something is received.
  EXPECT_EQ(send(q.creator, std::string(1025, 'x')), KIV_IPC_TOO_LARGE);
  EXPECT_EQ(send(q.creator, std::string(1024, 'x')), 0);
  EXPECT_EQ(send(q.creator, "y"), KIV_IPC_FULL);
  // Byte mode returns what is there: a request for 2000 bytes succeeds with 1024.
  Got all = receive(q.opener, 2000);
  EXPECT_EQ(all.code, 0);
  EXPECT_EQ(all.data, std::string(1024, 'x'));

  EXPECT_EQ(send(q.creator, "abcd"), 0);
  uint32_t count = 7;
  // With no buffer the call still tells a queue holding bytes (0) from an empty one, which the
  // same call shows once "abcd" has been read.
  EXPECT_EQ(_KivIPCReceive(&q.opener, 0, 0, nullptr, 0, &count, nullptr, nullptr, -1), 0)
      << "no buffer, no room: nothing taken";
  EXPECT_EQ(count, 0u);
  Got part = receive(q.opener, 10);
  EXPECT_EQ(part.code, 0);
  EXPECT_EQ(part.data, "abcd");
  EXPECT_EQ(_KivIPCReceive(&q.opener, 0, 0, nullptr, 0, &count, nullptr, nullptr, -1),
            KIV_IPC_EMPTY);
}

TEST(MessageQueue, BytesSurviveTheRingsEnd) {
  Queue q(0, 1, 1, 1024);
  // 700 bytes a round in a 1024-byte ring soon cross its end: round 1 starts at 700, so 324 bytes
  // go before the end and 376 after it. The shifted alphabet makes stale bytes from the previous
  // round visible.
  for (int round = 0; round < 5; ++round) {
    std::string data(700, 'a');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i + round) % 26);
    ASSERT_EQ(send(q.creator, data), 0);
    // Reading 300 and then the remaining 400 makes the read side resume in mid-data as well.
    Got g = receive(q.creator, 300);
    Got rest = receive(q.creator, 1000);
    ASSERT_EQ(g.data + rest.data, data) << round;
  }
}

TEST(MessageQueue, PeekCopiesWithoutTaking) {
  Queue q(0, 1, 1, 16);
  void *p = nullptr;
  _KivMMLock(q.creator, &p, __FILE__, __LINE__);
  // Peek takes the queue's own handle, not the channel handle, so it is copied out of the record
  // first.
  KivMQHandle mq = static_cast<KivIPCRecord *>(p)->transport;
  _KivMMUnlock(q.creator, __FILE__, __LINE__);
  char buffer[32] = {};
  uint32_t count = 9;
  EXPECT_EQ(_KivMQPeek(mq, 0, buffer, sizeof buffer, &count, 15), KIV_IPC_EMPTY);
  EXPECT_EQ(count, 0u);
  // Sending and taking 12 of 16 bytes leaves the offsets at 12, so the next 8 bytes split into 4
  // at the end and 4 at the start.
  ASSERT_EQ(send(q.creator, std::string(12, '-')), 0);
  ASSERT_EQ(receive(q.creator).code, 0);
  ASSERT_EQ(send(q.creator, "abcdefgh"), 0);  // wraps at the ring's end
  EXPECT_EQ(_KivMQPeek(mq, 0, buffer, 5, &count, 15), 0);
  EXPECT_EQ(std::string(buffer, count), "abcde");
  EXPECT_EQ(_KivMQPeek(mq, 0, buffer, sizeof buffer, &count, 15), 0);
  EXPECT_EQ(std::string(buffer, count), "abcdefgh");
  // The queue has a single channel, number 0, so 1 is out of range.
  EXPECT_EQ(_KivMQPeek(mq, 1, buffer, sizeof buffer, &count, 15), KIV_IPC_BAD_ARGUMENT);
  EXPECT_EQ(receive(q.creator).data, "abcdefgh");
}

TEST(MessageQueue, MessageModeRingHoldsTheHeader) {
  Queue q(1, 1, 1, 1024);
  // In message mode the ring gains 16 bytes for a message header, so one body of the full stated
  // size fits: 1024 + 16 = 1040. The size reported to the opener stays 1024.
  EXPECT_EQ(le32(blockOf(q.creator), 8), 1040u);
  q.open();
  EXPECT_EQ(q.openedMode, 1);
  EXPECT_EQ(q.openedSize, 1024u);
  EXPECT_EQ(send(q.creator, std::string(1025, 'm')), KIV_IPC_TOO_LARGE);
  EXPECT_EQ(send(q.creator, std::string(1024, 'm')), 0);
  // Even an empty body needs its 16-byte header, and the ring has no byte left.
  EXPECT_EQ(send(q.creator, ""), KIV_IPC_FULL);
  Got g = receive(q.opener, 1024);
  EXPECT_EQ(g.code, 0);
  EXPECT_EQ(g.data.size(), 1024u);
  EXPECT_EQ(send(q.creator, ""), 0) << "an empty body is a message";
  g = receive(q.opener, 0);
  EXPECT_EQ(g.code, 0);
  EXPECT_EQ(g.data, "");
}

// Runs one receive per case against the same three messages, 7, 8 and 9 from senders 11, 22 and
// 33, then drains the queue to check what remains. A filter value of 0 matches anything.
TEST(MessageQueue, SelectiveReceive) {
  struct Case {
    char const *name;
    long flags;
    uint32_t sender, id;
    long code;
    uint32_t gotId;
    std::vector<uint32_t> left;
  };
  // A search moves skipped messages to the back and afterwards turns the queue until the order is
  // restored. With KIV_IPC_NO_RESTORE that last step is left out: 7 8 9 becomes 8 9 7, 8 is taken,
  // and 9 7 remains. Without KIV_IPC_SELECT the ID passed in is ignored.
  Case cases[] = {
      {"by id", KIV_IPC_SELECT, 0, 8, 0, 8, {7, 9}},
      {"by sender", KIV_IPC_SELECT, 33, 0, 0, 9, {7, 8}},
      {"first only", KIV_IPC_SELECT | KIV_IPC_FIRST_ONLY, 0, 8, KIV_IPC_NO_MATCH, 0, {7, 8, 9}},
      {"first only, first matches", KIV_IPC_SELECT | KIV_IPC_FIRST_ONLY, 0, 7, 0, 7, {8, 9}},
      {"none", KIV_IPC_SELECT, 0, 5, KIV_IPC_NO_MATCH, 0, {7, 8, 9}},
      {"left rotated", KIV_IPC_SELECT | KIV_IPC_NO_RESTORE, 0, 8, 0, 8, {9, 7}},
      {"plain", 0, 0, 8, 0, 7, {8, 9}},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    Queue q(1, 1, 1, 1024);
    ASSERT_EQ(send(q.creator, "seven", 7, 0, 11), 0);
    ASSERT_EQ(send(q.creator, std::string(300, '8'), 8, 0, 22), 0);
    ASSERT_EQ(send(q.creator, "nine", 9, 0, 33), 0);
    Got g = receive(q.creator, 1024, c.flags, c.sender, c.id);
    EXPECT_EQ(g.code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(g.id, c.gotId);
      EXPECT_EQ(g.data, c.gotId == 7 ? "seven" : c.gotId == 8 ? std::string(300, '8') : "nine");
      EXPECT_EQ(g.sender, c.gotId == 7 ? 11u : c.gotId == 8 ? 22u : 33u);
    } else {
      EXPECT_EQ(g.data, "");
      EXPECT_EQ(g.sender, 0u);
    }
    EXPECT_EQ(drainIds(q.creator), c.left);
  }
}

TEST(MessageQueue, SelectiveReceiveInAFullWrappedRing) {
  // Messages of 16 + 40 bytes; the ring holds exactly four after an offset.
  Queue q(1, 1, 1, 4 * 56 - 16);
  ASSERT_EQ(send(q.creator, std::string(40, 'z'), 1), 0);
  ASSERT_EQ(receive(q.creator).code, 0);  // moves the read offset into the ring
  // The read offset is now 56, so these four messages fill the ring and the last one lies at its
  // start. The search must then work without any free space.
  for (uint32_t id = 2; id <= 5; ++id) ASSERT_EQ(send(q.creator, std::string(40, 'a' + id), id), 0);
  EXPECT_EQ(send(q.creator, ""), KIV_IPC_FULL);
  Got g = receive(q.creator, 100, KIV_IPC_SELECT, 0, 4);
  EXPECT_EQ(g.code, 0);
  EXPECT_EQ(g.data, std::string(40, 'e'));
  // A search that finds nothing goes past every message and must still leave 2, 3, 5 in order.
  EXPECT_EQ(receive(q.creator, 100, KIV_IPC_SELECT, 0, 6).code, KIV_IPC_NO_MATCH);
  EXPECT_EQ(drainIds(q.creator), (std::vector<uint32_t>{2, 3, 5}));
}

TEST(MessageQueue, BufferTooSmallLeavesTheMessageFirst) {
  Queue q(1, 1, 1, 1024);
  ASSERT_EQ(send(q.creator, std::string(100, 'h'), 41), 0);
  ASSERT_EQ(send(q.creator, "next", 42), 0);
  Got g = receive(q.creator, 50);
  // The message is not cut to fit. It stays first in the queue, so the caller can retry with a
  // larger buffer.
  EXPECT_EQ(g.code, KIV_IPC_BUFFER_SMALL);
  EXPECT_EQ(g.id, 41u) << "names the waiting message";
  EXPECT_EQ(g.data, "");
  g = receive(q.creator, 100);
  EXPECT_EQ(g.code, 0);
  EXPECT_EQ(g.data, std::string(100, 'h'));
  EXPECT_EQ(receive(q.creator).data, "next");

  // Found by a selective receive after others were rotated: order kept.
  ASSERT_EQ(send(q.creator, "a", 1), 0);
  ASSERT_EQ(send(q.creator, std::string(100, 'b'), 2), 0);
  ASSERT_EQ(send(q.creator, "c", 3), 0);
  EXPECT_EQ(receive(q.creator, 50, KIV_IPC_SELECT, 0, 2).code, KIV_IPC_BUFFER_SMALL);
  EXPECT_EQ(drainIds(q.creator), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(MessageQueue, FrontPlacementIsReceivedNext) {
  // The front message takes 16 + 600 = 616 bytes. The space ahead of the read offset is 0 bytes in
  // one run and 516 in the other, so neither has room for it without wrapping.
  for (bool readMidRing : {false, true}) {
    SCOPED_TRACE(readMidRing ? "read offset inside the ring" : "read offset at the ring start");
    Queue q(1, 1, 1, 1024);
    if (readMidRing) {
      ASSERT_EQ(send(q.creator, std::string(500, 'w')), 0);
      ASSERT_EQ(receive(q.creator).code, 0);
    }
    ASSERT_EQ(send(q.creator, "first", 100), 0);
    ASSERT_EQ(send(q.creator, "second", 200), 0);
    ASSERT_EQ(send(q.creator, std::string(600, 'u'), 300, KIV_IPC_FRONT), 0);
    Got g = receive(q.creator);
    EXPECT_EQ(g.id, 300u);
    EXPECT_EQ(g.data, std::string(600, 'u'));
    EXPECT_EQ(drainIds(q.creator), (std::vector<uint32_t>{100, 200}));
  }
  Queue bytes(0, 1, 1, 16);
  ASSERT_EQ(send(bytes.creator, "cdef"), 0);
  ASSERT_EQ(send(bytes.creator, "ab", 0, KIV_IPC_FRONT), 0);
  // Byte mode has no message borders, so the front data simply joins what was queued: "ab" before
  // "cdef".
  EXPECT_EQ(receive(bytes.creator).data, "abcdef");
}

TEST(MessageQueue, MessageIdsCountAndSkipZero) {
  Queue q(1, 1, 1, 1024);
  for (uint32_t want = 1; want <= 3; ++want) {
    uint32_t id = 0;
    ASSERT_EQ(_KivIPCSend(&q.creator, 0, 0, "x", 1, nullptr, &id, 15), 0);
    EXPECT_EQ(id, want);
  }
  uint32_t given = 77;
  ASSERT_EQ(_KivIPCSend(&q.creator, 0, 0, "x", 1, nullptr, &given, 15), 0);
  EXPECT_EQ(given, 77u);
  EXPECT_EQ(le32(blockOf(q.creator), 22), 3u) << "a caller's ID is not counted";
  // Sets the stored counter just below its limit: the next ID is 0xFFFFFFFF, then the count wraps
  // past 0 to 1. Zero cannot be handed out because it is the request for a number.
  poke32(q.creator, 22, 0xFFFFFFFEu);
  for (uint32_t want : {0xFFFFFFFFu, 1u}) {
    uint32_t id = 0;
    ASSERT_EQ(_KivIPCSend(&q.creator, 0, 0, "x", 1, nullptr, &id, 15), 0);
    EXPECT_EQ(id, want);
  }
  EXPECT_EQ(drainIds(q.creator), (std::vector<uint32_t>{1, 2, 3, 77, 0xFFFFFFFFu, 1}));
}

// With duplex 2 each direction has its own ring, so a sender does not receive its own message
// unless KIV_IPC_SWAP is given. With duplex 1, as in the tests above, both ends share one ring.
TEST(MessageQueue, DuplexTwoWays) {
  Queue q(1, 2, 1, 256);
  q.open();
  EXPECT_EQ(q.openedDuplex, 2);
  EXPECT_EQ(q.openedConnections, 1);
  ASSERT_EQ(send(q.creator, "to opener"), 0);
  ASSERT_EQ(send(q.opener, "to creator"), 0);
  EXPECT_EQ(receive(q.opener).data, "to opener");
  EXPECT_EQ(receive(q.creator).data, "to creator");
  ASSERT_EQ(send(q.creator, "mine"), 0);
  EXPECT_EQ(receive(q.creator).code, KIV_IPC_EMPTY);
  EXPECT_EQ(receive(q.creator, 64, KIV_IPC_SWAP).data, "mine") << "its own outgoing channel";
  EXPECT_EQ(send(q.creator, "x", 0, 0, 0, 1), KIV_IPC_BAD_ARGUMENT) << "no connection 1";

  Queue three(0, 2, 3, 64);
  three.open();
  EXPECT_EQ(three.openedConnections, 3);
  // Three connections of two directions each need 6 channels.
  EXPECT_EQ(le16(blockOf(three.creator), 6), 6u);
  ASSERT_EQ(send(three.opener, "c2", 0, 0, 0, 2), 0);
  EXPECT_EQ(receive(three.creator, 64, 0, 0, 0, 2).data, "c2");
  EXPECT_EQ(receive(three.creator, 64, 0, 0, 0, 1).code, KIV_IPC_EMPTY);
}

TEST(MessageQueue, UserDataBehindItsPrefix) {
  Queue q(0, 0, 1, 64, "hello");
  std::vector<uint8_t> b = blockOf(q.creator);
  // 8 bytes of prefix plus the 5 of "hello". The prefix therefore starts 13 bytes before the
  // block's end.
  EXPECT_EQ(le16(b, 20), 13u);
  EXPECT_EQ(std::string(b.end() - 5, b.end()), "hello");
  EXPECT_EQ(le16(b, b.size() - 13 + 6), 0u) << "duplex 0 in the prefix";
  // The length goes in as the buffer's room and comes back as the bytes copied. Room for 3 yields
  // "hel", and a short buffer does not make the open fail.
  for (unsigned short room : {16, 3, 0}) {
    char buffer[16] = {};
    unsigned short length = room;
    KivIPCHandle h = 0;
    long duplex = -1;
    ASSERT_EQ(
        _KivIPCOpen(q.descriptor, 1, -1, buffer, &length, &h, nullptr, nullptr, nullptr, &duplex),
        0);
    EXPECT_EQ(std::string(buffer, length), std::string("hello").substr(0, room));
    EXPECT_EQ(duplex, 0);
    EXPECT_EQ(_KivIPCClose(&h, -1), 0);
    EXPECT_EQ(h, 0u);
  }
  EXPECT_EQ(le16(blockOf(q.creator), 4), 1u) << "open count back to 1";

  // Overwrites the first two 16-bit fields of the prefix, keeping the length of 8 and changing
  // only the version.
  poke32(q.creator, static_cast<uint32_t>(b.size() - 13), 0x00020008u);  // version 2
  KivIPCHandle h = 0;
  EXPECT_EQ(
      _KivIPCOpen(q.descriptor, 1, -1, nullptr, nullptr, &h, nullptr, nullptr, nullptr, nullptr),
      KIV_IPC_BAD_PREFIX);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(le16(blockOf(q.creator), 4), 1u) << "a refused open leaves no count";

  std::string big(KIV_MQ_MAX_USER_DATA + 1, 'u');
  uintptr_t d = 0;
  EXPECT_EQ(_KivIPCCreate(1, 0, 1, 1, 64, 15, big.data(), static_cast<unsigned short>(big.size()),
                          &d, &h),
            KIV_IPC_BAD_ARGUMENT);
  EXPECT_EQ(h, 0u);
}

TEST(MessageQueue, DescriptorIsAToken) {
  KivIPCHandle creator = 0, opener = 0, h = 0;
  uintptr_t d = 0;
  ASSERT_EQ(_KivIPCCreate(1, 0, 1, 1, 64, 15, nullptr, 0, &d, &creator), 0);
  EXPECT_LE(d, 0xFFFFFFFFu);
  EXPECT_EQ(
      _KivIPCOpen(d ^ 0x5A5A5A5Au, 1, -1, nullptr, nullptr, &h, nullptr, nullptr, nullptr, nullptr),
      KIV_IPC_LOCK_FAILED)
      << "made-up token";
  EXPECT_EQ(_KivIPCOpen(0, 1, -1, nullptr, nullptr, &h, nullptr, nullptr, nullptr, nullptr),
            KIV_IPC_LOCK_FAILED);
  ASSERT_EQ(_KivIPCOpen(d, 1, -1, nullptr, nullptr, &opener, nullptr, nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(send(creator, "kept"), 0);
  // Closing the creator ends new opens but not the queue: the existing opener can still read what
  // was sent before the close.
  ASSERT_EQ(_KivIPCClose(&creator, -1), 0);
  EXPECT_EQ(_KivIPCOpen(d, 1, -1, nullptr, nullptr, &h, nullptr, nullptr, nullptr, nullptr),
            KIV_IPC_LOCK_FAILED)
      << "the token went with its queue object";
  EXPECT_EQ(receive(opener).data, "kept") << "the queue lives while opened";
  EXPECT_EQ(_KivIPCClose(&opener, -1), 0);
}

TEST(MessageQueue, DamagedBlockIsRefused) {
  Queue q(1, 1, 1, 256);
  // This message has a 16-byte header at block offset 46, with its body length 12 bytes in, and a
  // 3-byte body.
  ASSERT_EQ(send(q.creator, "abc"), 0);
  poke32(q.creator, 26 + 12, 46 + 256);  // read offset past the ring
  EXPECT_EQ(receive(q.creator).code, KIV_IPC_DAMAGED);
  EXPECT_EQ(send(q.creator, "x"), KIV_IPC_DAMAGED);
  // Undoes the damage before the next kind is tried, so each refusal has a single cause. The last
  // receive returns "abc", which shows that the refused calls took nothing.
  poke32(q.creator, 26 + 12, 46);
  poke32(q.creator, 46 + 12, 5000);  // body length beyond what is queued
  Got g = receive(q.creator);
  EXPECT_EQ(g.code, KIV_IPC_DAMAGED);
  poke32(q.creator, 46 + 12, 3);
  poke32(q.creator, 46, 0x11223344);  // magic
  EXPECT_EQ(receive(q.creator).code, KIV_IPC_DAMAGED);
  poke32(q.creator, 46, 0x434451FFu);
  EXPECT_EQ(receive(q.creator).data, "abc");
}

TEST(MessageQueue, ArgumentsOutOfRange) {
  // Starts non-zero to show that a failed create resets the handle.
  KivIPCHandle h = 5;
  uintptr_t d = 0;
  for (long type : {0L, 4L}) {
    EXPECT_EQ(_KivIPCCreate(type, 0, 1, 1, 64, 15, nullptr, 0, &d, &h), KIV_IPC_BAD_ARGUMENT);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(_KivIPCOpen(d, type, 15, nullptr, nullptr, &h, nullptr, nullptr, nullptr, nullptr),
              KIV_IPC_BAD_ARGUMENT);
  }
  // Two directions for 0x8000 connections make 65536 channels, one more than the 16-bit count in
  // the header can hold.
  EXPECT_EQ(_KivIPCCreate(1, 0, 2, 0x8000, 64, 15, nullptr, 0, &d, &h), KIV_IPC_BAD_ARGUMENT);
  // Message mode adds 16 to 0xFFFFFFF8, which passes 32 bits.
  EXPECT_EQ(_KivIPCCreate(1, 1, 1, 1, 0xFFFFFFF8u, 15, nullptr, 0, &d, &h), KIV_IPC_BAD_ARGUMENT)
      << "ring past 32 bits";
  EXPECT_EQ(_KivIPCClose(&h, 15), KIV_IPC_BAD_ARGUMENT);
  EXPECT_EQ(_KivIPCClose(nullptr, 15), KIV_IPC_BAD_ARGUMENT);
  EXPECT_EQ(_KivIPCSend(&h, 0, 0, "x", 1, nullptr, nullptr, 15), KIV_IPC_BAD_ARGUMENT);

  Queue q(0, 1, 1, 64);
  KivMemHandle text = 0;
  // Describing and attaching are not available for channels of kind 1.
  EXPECT_EQ(_KivIPCDescribe(q.creator, &text), KIV_IPC_NOT_SUPPORTED);
  EXPECT_EQ(_KivIPCAttach(q.creator, text), KIV_IPC_NOT_SUPPORTED);
  EXPECT_EQ(send(q.creator, "x", 0, 0, 0, 1), KIV_IPC_BAD_ARGUMENT);
  EXPECT_EQ(send(q.creator, "x", 0, 0, 0, -1), KIV_IPC_BAD_ARGUMENT);
}

}  // namespace
