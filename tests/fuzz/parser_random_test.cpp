// A bounded random run over the XML readers: the seeds of tests/fuzz/corpus
// and mutations of them (bytes changed, inserted from the dictionary's
// tokens, cut, spliced), from a fixed seed, through xmlFuzzOne.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/XmlFuzzOne.h"

namespace {

// Gives an empty list when the folder cannot be opened, which both tests assert against. The order
// is the one readdir yields, and Mutations picks seeds by index, so equal random numbers reach
// equal seeds only while that order holds.
std::vector<std::string> readCorpus() {
  std::vector<std::string> files;
  std::string const dir = std::string(KIV_SOURCE_DIR) + "/tests/fuzz/corpus";
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      // Skips "." and ".." along with hidden files.
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      files.push_back(s.str());
    }
    closedir(d);
  }
  return files;
}

// The quoted tokens of the dictionary file.
std::vector<std::string> readTokens() {
  std::vector<std::string> tokens;
  std::ifstream in(std::string(KIV_SOURCE_DIR) + "/tests/fuzz/xml.dict");
  for (std::string line; std::getline(in, line);) {
    // The token lies between the first and the last quote, so a name before it is ignored and
    // escaped quotes inside it are kept. A line with no quote, or just one (a equals b), is passed
    // over.
    size_t const a = line.find('"'), b = line.rfind('"');
    if (a == std::string::npos || b <= a) continue;
    std::string t;
    for (size_t i = a + 1; i < b; ++i) {
      // Both hex digits must lie before the closing quote. For \x41 the byte 'A' is added, i moves
      // from the backslash to the last digit, and the loop's own step goes past it.
      if (line[i] == '\\' && i + 3 < b && line[i + 1] == 'x') {
        t += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else if (line[i] == '\\' && i + 1 < b) {
        // Any other escape stands for the character after the backslash, so \" gives a quote. A
        // backslash right before the closing quote is kept as it is.
        t += line[++i];
      } else {
        t += line[i];
      }
    }
    tokens.push_back(t);
  }
  return tokens;
}

class ParserRandom : public ::testing::Test {
 protected:
  void SetUp() override { xmlFuzzStart(); }
  void TearDown() override { xmlFuzzStop(); }

  // Whether the parser accepted the input.
  bool run(std::string const &input) {
    // Starts as false because xmlFuzzOne returns without setting it when the input is empty.
    bool parsed = false;
    std::string const problem =
        xmlFuzzOne(reinterpret_cast<uint8_t const *>(input.data()), input.size(), &parsed);
    // Does not end the test, so later inputs still run after a broken property.
    EXPECT_EQ(problem, "") << "input: " << input;
    return parsed;
  }
};

}  // namespace

TEST_F(ParserRandom, SeedsInEveryMode) {
  std::vector<std::string> const seeds = readCorpus();
  // Without this floor a missing or emptied corpus would let the loop pass without testing
  // anything.
  ASSERT_GE(seeds.size(), 5u);
  for (std::string const &seed : seeds)
    for (char mode : {'\0', '\1', '\2'}) EXPECT_TRUE(run(mode + seed)) << seed;
}

TEST_F(ParserRandom, Mutations) {
  std::vector<std::string> const seeds = readCorpus();
  std::vector<std::string> const tokens = readTokens();
  ASSERT_FALSE(seeds.empty());
  ASSERT_FALSE(tokens.empty());
  std::mt19937 random(20261229);
  // A size of 0 yields 0 instead of dividing by zero, which lets an empty seed be picked from.
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % (n == 0 ? 1 : n)); };
  // Counts accepted inputs. More than 20000 / 50 = 400 are required at the end, since a parser
  // that refused nearly everything would otherwise pass.
  int parsed = 0;
  int const runs = 20000;
  for (int i = 0; i < runs; ++i) {
    std::string s = seeds[pick(seeds.size())];
    // One to four edits build on each other in the same string, which may become empty on the way.
    int const edits = 1 + static_cast<int>(pick(4));
    for (int e = 0; e < edits; ++e) {
      switch (pick(5)) {
        case 0:
          if (!s.empty()) s[pick(s.size())] = static_cast<char>(random());
          break;
        case 1:
          // The extra position allows an insert at the very end, or into an empty string.
          s.insert(pick(s.size() + 1), tokens[pick(tokens.size())]);
          break;
        case 2:
          // Removes one to eight bytes; erase stops at the end of the string, so "abc" cut at 2
          // loses only the "c".
          if (!s.empty()) s.erase(pick(s.size()), 1 + pick(8));
          break;
        case 3:
          s.resize(pick(s.size() + 1));
          break;
        default: {
          std::string const &other = seeds[pick(seeds.size())];
          size_t const from = pick(other.size());
          // Copies at most 63 bytes, fewer when the other seed ends sooner.
          s.insert(pick(s.size() + 1), other.substr(from, pick(64)));
        }
      }
    }
    // The mode byte is put in front after the edits, so they cannot alter it and the three modes
    // stay about equally frequent.
    parsed += run(static_cast<char>(pick(3)) + s) ? 1 : 0;
  }
  // Enough mutations stay well-formed for the write-and-parse-again check.
  EXPECT_GT(parsed, runs / 50);
}
