// libFuzzer target over the XML readers (the `fuzz` preset builds it):
// each input goes through xmlFuzzOne; a broken property stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/XmlFuzzOne.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  xmlFuzzStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  std::string const problem = xmlFuzzOne(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "xml_parser_fuzz: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
