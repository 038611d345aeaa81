// Pipe channels inside one process: descriptor text, parsing, framing and
// the failures of a pipe without its other side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "native/PipeTestSupport.h"

namespace {

struct Pipe {
  KivPipeHandle h = 0;
  uint32_t size;
  Pipe(uint32_t flags, long channels, uint32_t bufferSize) : size(bufferSize) {
    EXPECT_EQ(_KivPipeCreate(flags, channels, &size, -1, nullptr, 0, &h), 0);
  }
  ~Pipe() {
    if (h) {
      EXPECT_EQ(_KivPipeClose(&h, -1), 0);
    }
  }
};

TEST(PipeChannel, DescriptorOfATwoWayMessageChannel) {
  KivIPCHandle h = 0;
  uintptr_t d = 99;
  ASSERT_EQ(_KivIPCCreate(3, 1, 2, 1, 1024, -1, nullptr, 0, &d, &h), 0);
  EXPECT_EQ(d, 0u) << "pipes are described, not given a descriptor";
  KivMemHandle text = 0;
  ASSERT_EQ(_KivIPCDescribe(h, &text), 0);
  void *p = nullptr;
  _KivMMLock(text, &p, __FILE__, __LINE__);
  std::string s(static_cast<char const *>(p));
  _KivMMUnlock(text, __FILE__, __LINE__);
  _KivMMFree(text, __FILE__, __LINE__);
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(^\{00000014,00000410,0002(,[0-9A-F]{8}){4}\}$)")))
      << s;
  EXPECT_EQ(s.size(), 60u);
  EXPECT_EQ(kivPipeDescriptorLength(0x14, 2), 60u);
  EXPECT_EQ(_KivIPCClose(&h, -1), 0);
  EXPECT_EQ(h, 0u);
}

TEST(PipeChannel, AttachReproducesTheObject) {
  Pipe p(KIV_PIPE_VALUE1 | KIV_PIPE_VALUE2 | KIV_PIPE_TWO_WAY | 0x40, 2, 100);
  withObject(p.h, [](KivPipeObject *o, KivPipeChannel *) {
    o->value1 = 0xAABBCCDDu;
    o->value2 = 0x00000001u;
  });
  withObject(p.h, [](KivPipeObject *, KivPipeChannel *t) { kivPipeCloseEnd(&t[1].writeEnd); });
  std::string s = describe(p.h);
  EXPECT_EQ(s.size(), kivPipeDescriptorLength(3, 2));
  EXPECT_EQ(s.substr(0, 37), "{00000007,00000064,AABBCCDD,00000001,");
  EXPECT_EQ(s.substr(s.size() - 10), ",FFFFFFFF}");

  KivMemHandle text = textHandle(s);
  KivPipeHandle q = 0;
  uint32_t flags = 0, size = 0;
  long channels = 0;
  ASSERT_EQ(_KivPipeOpen(text, -1, nullptr, nullptr, &q, &flags, &size, &channels), 0);
  EXPECT_EQ(flags, 7u) << "six low bits only";
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(channels, 2);
  withObject(p.h, [&](KivPipeObject *, KivPipeChannel *mine) {
    withObject(q, [&](KivPipeObject *o, KivPipeChannel *t) {
      EXPECT_EQ(o->value1, 0xAABBCCDDu);
      EXPECT_EQ(o->value2, 1u);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t[i].readEnd, mine[i].readEnd) << i;
        EXPECT_EQ(t[i].writeEnd, mine[i].writeEnd) << i;
        EXPECT_NE(t[i].direction, mine[i].direction) << "the other side's direction";
      }
    });
  });
  forgetEnds(q);
  EXPECT_EQ(_KivPipeClose(&q, -1), 0);
  _KivMMFree(text, __FILE__, __LINE__);
}

TEST(PipeChannel, MalformedTextsLeaveTheObjectUnchanged) {
  Pipe p(KIV_PIPE_TO_OPENER, 1, 64);
  std::string good = describe(p.h);  // {00000008,00000040,0001,RRRRRRRR,WWWWWWWW}
  int file = open("/dev/null", O_RDONLY);
  ASSERT_GE(file, 0);
  char fileEnd[16];
  std::snprintf(fileEnd, sizeof fileEnd, "%08X", file);
  std::string noBrace = good.substr(0, good.size() - 1);
  struct Case {
    char const *name;
    std::string text;
  } cases[] = {
      {"no opening brace", good.substr(1)},
      {"missing comma", good.substr(0, 9) + good.substr(10)},
      {"missing brace", noBrace},
      {"text after the brace", good + " "},
      {"short field", "{8,00000040,0001" + good.substr(23)},
      {"lower-case digits", "{00000008,0000004a" + good.substr(18)},
      {"more channels than pairs", "{00000008,00000040,0002" + good.substr(23)},
      {"an end that is a file", noBrace.substr(0, 24) + fileEnd + noBrace.substr(32) + "}"},
      {"an end that is not open", noBrace.substr(0, 24) + "7FFFFF00" + noBrace.substr(32) + "}"},
      {"an end past int", noBrace.substr(0, 24) + "80000000" + noBrace.substr(32) + "}"},
  };
  KivPipeHandle q = 0;
  KivMemHandle text = textHandle(good);
  ASSERT_EQ(_KivPipeOpen(text, -1, nullptr, nullptr, &q, nullptr, nullptr, nullptr), 0);
  _KivMMFree(text, __FILE__, __LINE__);
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    text = textHandle(c.text);
    EXPECT_EQ(_KivPipeAttach(q, text), KIV_IPC_BAD_DESCRIPTOR) << c.text;
    KivPipeHandle none = 5;
    EXPECT_EQ(_KivPipeOpen(text, -1, nullptr, nullptr, &none, nullptr, nullptr, nullptr),
              KIV_IPC_BAD_DESCRIPTOR);
    EXPECT_EQ(none, 0u);
    _KivMMFree(text, __FILE__, __LINE__);
    EXPECT_EQ(describe(q), good);
  }
  close(file);
  forgetEnds(q);
  EXPECT_EQ(_KivPipeClose(&q, -1), 0);
}

TEST(PipeChannel, AttachAgainClosesOnlyTheEndsItDrops) {
  Pipe one(0, 1, 64), two(0, 1, 64);
  KivMemHandle text = textHandle(describe(one.h));
  KivPipeHandle q = 0;
  ASSERT_EQ(_KivPipeOpen(text, -1, nullptr, nullptr, &q, nullptr, nullptr, nullptr), 0);
  _KivMMFree(text, __FILE__, __LINE__);
  int oneRead = -1, oneWrite = -1;
  withObject(one.h, [&](KivPipeObject *, KivPipeChannel *t) {
    oneRead = t[0].readEnd;
    oneWrite = t[0].writeEnd;
    t[0].writeEnd = -1;  // kept open below, dropped here
  });
  std::string mixed = describe(two.h);
  mixed.replace(33, 8, [&] {
    char d[16];
    std::snprintf(d, sizeof d, "%08X", oneWrite);
    return std::string(d);
  }());
  text = textHandle(mixed);
  ASSERT_EQ(_KivPipeAttach(q, text), 0);
  _KivMMFree(text, __FILE__, __LINE__);
  EXPECT_EQ(fcntl(oneRead, F_GETFD), -1) << "dropped by the new text: closed";
  EXPECT_NE(fcntl(oneWrite, F_GETFD), -1) << "named again: still open";
  withObject(one.h, [](KivPipeObject *, KivPipeChannel *t) { t[0].readEnd = -1; });
  withObject(two.h, [](KivPipeObject *, KivPipeChannel *t) {
    kivPipeCloseEnd(&t[0].writeEnd);
    t[0].readEnd = -1;
  });
  EXPECT_EQ(_KivPipeClose(&q, -1), 0) << "closes two's read end and one's write end";
}

TEST(PipeChannel, OpenAskedForUserDataLeavesNoObject) {
  Pipe p(0, 1, 64);
  KivMemHandle text = textHandle(describe(p.h));
  char buffer[8];
  unsigned short length = sizeof buffer;
  KivPipeHandle q = 3;
  EXPECT_EQ(_KivPipeOpen(text, -1, buffer, &length, &q, nullptr, nullptr, nullptr),
            KIV_IPC_NO_USER_DATA);
  EXPECT_EQ(q, 0u);
  KivIPCHandle h = 3;
  EXPECT_EQ(_KivIPCOpen(text, 3, -1, buffer, &length, &h, nullptr, nullptr, nullptr, nullptr),
            KIV_IPC_NO_USER_DATA);
  EXPECT_EQ(h, 0u);
  _KivMMFree(text, __FILE__, __LINE__);
}

TEST(PipeChannel, MessagesAreFramedAndKeptInStep) {
  Pipe p(KIV_PIPE_MESSAGES, 1, 128);
  EXPECT_EQ(p.size, 144u);
  EXPECT_EQ(_KivPipeSend(p.h, 0, 0, std::string(129, 'x').data(), 129, nullptr, nullptr, -1),
            KIV_IPC_TOO_LARGE);
  uint32_t sender = 9, id = 0;
  ASSERT_EQ(_KivPipeSend(p.h, 0, 0, std::string(100, 'b').data(), 100, &sender, &id, -1), 0);
  EXPECT_EQ(id, 1u);
  id = 0;
  ASSERT_EQ(_KivPipeSend(p.h, 0, 0, "next", 4, nullptr, &id, -1), 0);
  EXPECT_EQ(id, 2u);
  char buffer[128];
  uint32_t count = 5, gotSender = 0, gotId = 0;
  EXPECT_EQ(_KivPipeReceive(p.h, 0, 0, buffer, 50, &count, &gotSender, &gotId, -1),
            KIV_IPC_BUFFER_SMALL);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(gotSender, 9u);
  EXPECT_EQ(gotId, 1u);
  EXPECT_EQ(_KivPipeReceive(p.h, 0, 0, buffer, sizeof buffer, &count, &gotSender, &gotId, -1), 0);
  EXPECT_EQ(std::string(buffer, count), "next");
  EXPECT_EQ(gotId, 2u);
  EXPECT_EQ(_KivPipeSend(p.h, 1, 0, "x", 1, nullptr, nullptr, -1), KIV_IPC_BAD_ARGUMENT);

  // A header that announces more than any sender could write.
  int fds[2];
  withObject(p.h, [&](KivPipeObject *, KivPipeChannel *t) { fds[1] = t[0].writeEnd; });
  unsigned char forged[16] = {0xFF, 0x51, 0x44, 0x43, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  ASSERT_EQ(write(fds[1], forged, sizeof forged), 16);
  EXPECT_EQ(_KivPipeReceive(p.h, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, -1),
            KIV_IPC_DAMAGED);
  forged[0] = 0;
  ASSERT_EQ(write(fds[1], forged, sizeof forged), 16);
  EXPECT_EQ(_KivPipeReceive(p.h, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, -1),
            KIV_IPC_DAMAGED)
      << "no magic";
}

TEST(PipeChannel, ByteModeSizes) {
  Pipe p(0, 1, 64);
  EXPECT_EQ(p.size, 64u);
  char buffer[128];
  uint32_t count = 0;
  EXPECT_EQ(_KivPipeReceive(p.h, 0, 0, buffer, 65, &count, nullptr, nullptr, -1),
            KIV_IPC_TOO_LARGE);
  EXPECT_EQ(_KivPipeSend(p.h, 0, 0, std::string(65, 'x').data(), 65, nullptr, nullptr, -1),
            KIV_IPC_TOO_LARGE);
  ASSERT_EQ(_KivPipeSend(p.h, 0, 0, "abc", 3, nullptr, nullptr, -1), 0);
  EXPECT_EQ(_KivPipeReceive(p.h, 0, 0, buffer, 64, &count, nullptr, nullptr, -1), 0);
  EXPECT_EQ(std::string(buffer, count), "abc");
}

TEST(PipeChannel, WithoutTheOtherSide) {
  // One way to the opener: this side writes; without a reader the write fails
  // with a code, and no SIGPIPE is left for the process.
  Pipe out(KIV_PIPE_TO_OPENER, 1, 64);
  ASSERT_EQ(_KivPipeCloseChildEnds(out.h), 0);
  withObject(out.h, [](KivPipeObject *, KivPipeChannel *t) {
    EXPECT_EQ(t[0].readEnd, -1);
    EXPECT_GE(t[0].writeEnd, 0);
  });
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  EXPECT_EQ(_KivPipeSend(out.h, 0, 0, "x", 1, nullptr, nullptr, -1), KIV_IPC_BROKEN_PIPE);
  sigset_t after, pending;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE)) << "mask restored";
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);

  // One way to the creator: this side reads; without a writer, end of data.
  Pipe in(0, 1, 64);
  ASSERT_EQ(_KivPipeCloseChildEnds(in.h), 0);
  char buffer[8];
  uint32_t count = 0;
  EXPECT_EQ(_KivPipeReceive(in.h, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, -1),
            KIV_IPC_EMPTY);

  // Only the creating side has child ends to close.
  KivMemHandle text = textHandle(describe(in.h));
  KivPipeHandle q = 0;
  ASSERT_EQ(_KivPipeOpen(text, -1, nullptr, nullptr, &q, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(_KivPipeCloseChildEnds(q), KIV_IPC_BAD_ARGUMENT);
  forgetEnds(q);
  EXPECT_EQ(_KivPipeClose(&q, -1), 0);
  _KivMMFree(text, __FILE__, __LINE__);
}

TEST(PipeChannel, ChannelInterfaceOverPipes) {
  KivIPCHandle creator = 0, opener = 0;
  uintptr_t d = 0;
  ASSERT_EQ(_KivIPCCreate(3, 1, 2, 1, 256, -1, nullptr, 0, &d, &creator), 0);
  KivMemHandle text = 0;
  ASSERT_EQ(_KivIPCDescribe(creator, &text), 0);
  long mode = -1, connections = -1, duplex = -1;
  uint32_t size = 0;
  ASSERT_EQ(
      _KivIPCOpen(text, 3, -1, nullptr, nullptr, &opener, &mode, &connections, &size, &duplex), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(connections, 1);
  EXPECT_EQ(duplex, 2);
  EXPECT_EQ(size, 272u);
  uint32_t sender = 4;
  ASSERT_EQ(_KivIPCSend(&creator, 0, 0, "down", 4, &sender, nullptr, -1), 0);
  ASSERT_EQ(_KivIPCSend(&opener, 0, 0, "up", 2, &sender, nullptr, -1), 0);
  char buffer[64];
  uint32_t count = 0;
  ASSERT_EQ(_KivIPCReceive(&opener, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, -1), 0);
  EXPECT_EQ(std::string(buffer, count), "down");
  ASSERT_EQ(_KivIPCReceive(&creator, 0, 0, buffer, sizeof buffer, &count, nullptr, nullptr, -1), 0);
  EXPECT_EQ(std::string(buffer, count), "up");
  forgetEnds(pipeOf(opener));
  EXPECT_EQ(_KivIPCClose(&opener, -1), 0);
  EXPECT_EQ(_KivIPCClose(&creator, -1), 0);
  _KivMMFree(text, __FILE__, __LINE__);
}

}  // namespace
