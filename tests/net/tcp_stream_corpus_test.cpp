// The TCP stream fuzz target's seeds and findings (tests/fuzz/tcp_corpus),
// and inputs made from them (bytes changed, cut, packets added), replayed
// through tcpFuzzOne against its model of the streams.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/TcpFuzzOne.h"

namespace {

// Feeds the corpus files, as they are and altered, to tcpFuzzOne and expects an empty string, the
// sign that the streams matched its model. readCorpus returns pairs of name and content in
// directory order, and an empty list when the directory cannot be opened, which both tests refuse
// before their loops could pass on nothing. The fuzz state is started and stopped around each
// test.
std::vector<std::pair<std::string, std::string>> readCorpus() {
  std::vector<std::pair<std::string, std::string>> files;
  std::string const dir = std::string(KIV_SOURCE_DIR) + "/tests/fuzz/tcp_corpus";
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      files.emplace_back(e->d_name, s.str());
    }
    closedir(d);
  }
  return files;
}

class TcpStreamCorpus : public ::testing::Test {
 protected:
  void SetUp() override { tcpFuzzStart(); }
  void TearDown() override { tcpFuzzStop(); }
  static std::string run(std::string const &input) {
    return tcpFuzzOne(reinterpret_cast<uint8_t const *>(input.data()), input.size());
  }
};

TEST_F(TcpStreamCorpus, SeedsAndFindingsMatchTheModel) {
  auto const files = readCorpus();
  ASSERT_GE(files.size(), 8u);
  for (auto const &f : files) {
    SCOPED_TRACE(f.first);
    // Each seed under every choice of stream and read sizes.
    for (unsigned pick = 0; pick < 256; pick += 17) {
      std::string input = f.second;
      if (input.empty()) continue;
      // The picks 0, 17, 34 up to 255 are 0x00, 0x11, 0x22 up to 0xFF: 16 values in which both
      // halves of the byte run from 0 to 15.
      input[0] = static_cast<char>(pick);
      EXPECT_EQ(run(input), "") << "first byte " << pick;
    }
    EXPECT_EQ(run(f.second), "");
  }
}

TEST_F(TcpStreamCorpus, MutatedSeedsMatchTheModel) {
  auto const files = readCorpus();
  ASSERT_FALSE(files.empty());
  // A fixed seed repeats the same draws; the files they fall on also depend on the directory
  // order.
  std::mt19937 random(24);
  for (int i = 0; i < 300; ++i) {
    std::string input = files[random() % files.size()].second;
    if (input.size() > 4096 && random() % 2) input.resize(random() % 4096 + 1);
    int const edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !input.empty(); ++e) {
      size_t const at = random() % input.size();
      switch (random() % 3) {
        case 0:
          input[at] = static_cast<char>(random());
          break;
        case 1:
          input.resize(at + 1);
          break;
        default:
          // The length 12 is needed because the text contains zero bytes: a packet of type 1 with
          // the 2 bytes ab, then a line end.
          input.insert(at, std::string("\x01\0\0\0\x02\0\0\0ab\r\n", 12));
          break;
      }
    }
    EXPECT_EQ(run(input), "") << "input " << i;
  }
}

}  // namespace
