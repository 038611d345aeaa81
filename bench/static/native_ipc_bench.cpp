// Messages from this process to a child process: through a cross-process
// queue (both sides retry when the channel is full or empty), through the
// pipe channel, and through a plain pipe(2) for comparison.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "native/_KivIPC.h"
#include "native/_KivIPCPipes.h"

namespace {

constexpr uint32_t kStop = 0xFFFFu;  // sender ID of the last message
constexpr uint32_t kRing = 64 * 1024;

void waitChild(pid_t pid) {
  int status = 0;
  // A signal can interrupt the wait, which is then repeated; any other failure ends it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void finish(benchmark::State &state, size_t size) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void SharedQueue(benchmark::State &state) {
  size_t size = static_cast<size_t>(state.range(0));
  // Parent and child must agree on this number, so it is computed before the fork. The size keeps
  // the two runs of one process apart: process 1000 gets 0x4203E840 for 64 bytes and 0x4203EC00
  // for 1,024.
  uint32_t id = (static_cast<uint32_t>(getpid()) << 8) ^ 0x42000000u ^ static_cast<uint32_t>(size);
  uintptr_t d = id;
  KivIPCHandle h = 0;
  // The queue is created before the fork, so it exists by the time the child opens it.
  if (_KivIPCCreate(2, 1, 1, 1, kRing, -1, nullptr, 0, &d, &h) != 0) {
    state.SkipWithError("create failed");
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    KivIPCHandle c = 0;
    if (_KivIPCOpen(id, 2, -1, nullptr, nullptr, &c, nullptr, nullptr, nullptr, nullptr) != 0)
      _exit(1);
    std::vector<char> buffer(size);
    for (;;) {
      uint32_t count = 0, sender = 0, msg = 0;
      long code = _KivIPCReceive(&c, 0, 0, buffer.data(), static_cast<uint32_t>(size), &count,
                                 &sender, &msg, -1);
      // Empty isn't an end: the child gives up the processor and asks again. It leaves on another
      // non-zero code or on the stop sender.
      if (code == KIV_IPC_EMPTY) {
        sched_yield();
        continue;
      }
      if (code != 0 || sender == kStop) break;
    }
    _KivIPCClose(&c, -1);
    // _exit skips the exit handlers and the flushing of output buffers that the child copied from
    // the parent.
    _exit(0);
  }
  std::vector<char> data(size, 'q');
  uint32_t sender = 1;
  for (auto _ : state) {
    uint32_t msg = 0;
    // Full is the only result that is retried, after yielding so that the child can drain the
    // queue.
    while (_KivIPCSend(&h, 0, 0, data.data(), static_cast<uint32_t>(size), &sender, &msg, -1) ==
           KIV_IPC_FULL)
      sched_yield();
  }
  // The benchmark's own messages carry sender 1, so kStop can't be mistaken for one. Without this
  // message the child would keep polling and waitChild would not return.
  uint32_t stop = kStop;
  while (_KivIPCSend(&h, 0, 0, nullptr, 0, &stop, nullptr, -1) == KIV_IPC_FULL) sched_yield();
  waitChild(pid);
  _KivIPCClose(&h, -1);
  finish(state, size);
}

void PipeChannel(benchmark::State &state) {
  size_t size = static_cast<size_t>(state.range(0));
  KivPipeHandle h = 0;
  uint32_t buffer = kRing;
  if (_KivPipeCreate(KIV_PIPE_TO_OPENER | KIV_PIPE_MESSAGES, 1, &buffer, -1, nullptr, 0, &h) != 0) {
    state.SkipWithError("create failed");
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The child's side: the text names the same ends, which fork kept.
    KivMemHandle text = 0;
    KivPipeHandle c = 0;
    if (_KivPipeDescribe(h, &text) != 0 ||
        _KivPipeOpen(text, -1, nullptr, nullptr, &c, nullptr, nullptr, nullptr) != 0)
      _exit(1);
    std::vector<char> in(size);
    for (;;) {
      uint32_t count = 0, sender = 0;
      if (_KivPipeReceive(c, 0, 0, in.data(), static_cast<uint32_t>(size), &count, &sender, nullptr,
                          -1) != 0 ||
          sender == kStop)
        break;
    }
    _exit(0);
  }
  // This has to follow the fork, since the child works with the ends it inherited.
  _KivPipeCloseChildEnds(h);
  std::vector<char> data(size, 'p');
  uint32_t sender = 1;
  for (auto _ : state) {
    uint32_t msg = 0;
    // One call per message, with no retry loop as the shared queue has.
    _KivPipeSend(h, 0, 0, data.data(), static_cast<uint32_t>(size), &sender, &msg, -1);
  }
  uint32_t stop = kStop;
  _KivPipeSend(h, 0, 0, nullptr, 0, &stop, nullptr, -1);
  waitChild(pid);
  _KivPipeClose(&h, -1);
  finish(state, size);
}

void PlainPipe(benchmark::State &state) {
  size_t size = static_cast<size_t>(state.range(0));
  int fds[2];
  if (pipe(fds) != 0) {
    state.SkipWithError("pipe failed");
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // While the child held a write end itself, its read would never report the end of the data.
    close(fds[1]);
    std::vector<char> in(size);
    for (;;) {
      size_t done = 0;
      // A pipe carries bytes without message borders, so a message is put together from as many
      // reads as it takes: 1,024 bytes may come as 600 and 424.
      while (done < size) {
        ssize_t r = read(fds[0], in.data() + done, size - done);
        if (r <= 0) {
          if (r < 0 && errno == EINTR) continue;
          _exit(0);
        }
        done += static_cast<size_t>(r);
      }
    }
  }
  close(fds[0]);
  std::vector<char> data(size, 'r');
  for (auto _ : state) {
    size_t done = 0;
    // A write may take only part of the message; the next one continues at done.
    while (done < size) {
      ssize_t w = write(fds[1], data.data() + done, size - done);
      if (w > 0) done += static_cast<size_t>(w);
    }
  }
  // Closing the last write end is the stop signal here: the child's read returns 0 and it exits.
  // It must come before waitChild, or both processes would wait for each other.
  close(fds[1]);
  waitChild(pid);
  finish(state, size);
}

// Wall-clock time is used because the parent's processor time leaves out the child's work.
BENCHMARK(SharedQueue)->Arg(64)->Arg(1024)->UseRealTime();
BENCHMARK(PipeChannel)->Arg(64)->Arg(1024)->UseRealTime();
BENCHMARK(PlainPipe)->Arg(64)->Arg(1024)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
