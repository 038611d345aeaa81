// libFuzzer target over the packet and buffered TCP streams (the `fuzz`
// preset builds it): each input goes through tcpFuzzOne; a difference from
// the model stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/TcpFuzzOne.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  tcpFuzzStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  std::string const problem = tcpFuzzOne(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "tcp_stream_fuzz: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
