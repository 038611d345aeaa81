// Base64 against coreutils' base64, which runs as a child process.
#include <KivB64.h>
#include <KivObject.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// A status of -1 stands for a command that was not run or did not exit normally.
struct CommandResult {
  int status;
  std::string output;
};

// Writes data to a file named after this process and runs command on it.
CommandResult runOnFile(std::string const &data, std::string const &command) {
  // The process ID keeps test processes that run side by side off each other's file. Calls within
  // one process reuse the name, so they must not overlap.
  std::string path = "/tmp/kiv-base64-" + std::to_string(getpid()) + ".in";
  FILE *f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!f) return {-1, ""};
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  // The command's error text is dropped, which leaves the exit status as the sign of a refusal.
  std::string line = command + " '" + path + "' 2>/dev/null";
  CommandResult run{-1, ""};
  FILE *p = popen(line.c_str(), "r");
  EXPECT_NE(p, nullptr);
  if (p) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, got);
    int status = pclose(p);
    // pclose answers a wait status, not an exit code. A shell ended by a signal has no exit code
    // and is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  unlink(path.c_str());
  return run;
}

std::string coreutilsEncode(std::string const &data) {
  // The option turns off line wrapping, which would put line breaks into the expected text.
  CommandResult run = runOnFile(data, "base64 -w 0");
  EXPECT_EQ(run.status, 0);
  return run.output;
}

// Answers the count and the bytes of the buffer; frees it.
std::pair<long, std::string> encode(std::string const &data) {
  // The non-null start value proves that the call itself sets the pointer: if it were left alone
  // for a count of 0 or -1, the null check below would fail.
  signed char *out = reinterpret_cast<signed char *>(1);
  long n = KivToB64(reinterpret_cast<signed char *>(const_cast<char *>(data.data())),
                    static_cast<long>(data.size()), out);
  std::string text;
  if (n > 0) {
    EXPECT_NE(out, nullptr);
    text.assign(reinterpret_cast<char *>(out), static_cast<size_t>(n));
  } else {
    EXPECT_EQ(out, nullptr);
  }
  // The buffer comes from the library, so it goes back through the library's own free.
  KivObject::free(out);
  return {n, text};
}

// Mirrors encode. The count is passed on unchanged, so 0 for empty text and -1 for refused text
// stay apart.
std::pair<long, std::string> decode(std::string const &text) {
  signed char *out = reinterpret_cast<signed char *>(1);
  long n = KivFromB64(reinterpret_cast<signed char *>(const_cast<char *>(text.data())),
                      static_cast<long>(text.size()), out);
  std::string bytes;
  if (n > 0) {
    EXPECT_NE(out, nullptr);
    bytes.assign(reinterpret_cast<char *>(out), static_cast<size_t>(n));
  } else {
    EXPECT_EQ(out, nullptr);
  }
  KivObject::free(out);
  return {n, bytes};
}

std::string randomBytes(std::mt19937 &rng, size_t n) {
  std::string s(n, '\0');
  for (char &c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

}  // namespace

TEST(Base64, KnownTexts) {
  struct Case {
    char const *plain, *encoded;
  } const cases[] = {{"abc", "YWJj"}, {"a", "YQ=="}, {"ab", "YWI="}, {"abcd", "YWJjZA=="}};
  for (auto const &c : cases) {
    SCOPED_TRACE(c.plain);
    auto e = encode(c.plain);
    // Each started group of three bytes gives four characters: for "abcd", (4 + 2) / 3 is 2
    // groups, so 8 characters.
    EXPECT_EQ(e.first, 4 * static_cast<long>((std::string(c.plain).size() + 2) / 3));
    EXPECT_EQ(e.second, c.encoded);
    auto d = decode(c.encoded);
    EXPECT_EQ(d.first, static_cast<long>(std::string(c.plain).size()));
    EXPECT_EQ(d.second, c.plain);
  }
}

TEST(Base64, EncodingMatchesCoreutils) {
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(20261226);
  std::vector<std::string> inputs;
  // Lengths 1 to 6 meet each remainder modulo 3 twice, and so each form of padding.
  for (size_t n = 1; n <= 6; ++n) inputs.push_back(randomBytes(rng, n));
  // The explicit length keeps the leading zero bytes, at which a plain C string would end.
  inputs.push_back(std::string("\0\0\0\xff\xfe\xfd", 6));
  for (size_t n : {255u, 256u, 257u, 4096u, 100001u}) inputs.push_back(randomBytes(rng, n));
  for (auto const &in : inputs) {
    SCOPED_TRACE(in.size());
    std::string expected = coreutilsEncode(in);
    auto e = encode(in);
    EXPECT_EQ(e.first, static_cast<long>(expected.size()));
    EXPECT_EQ(e.second, expected);
    // And back again, through both decoders.
    auto d = decode(expected);
    EXPECT_EQ(d.first, static_cast<long>(in.size()));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 100001 raw bytes.
    EXPECT_TRUE(d.second == in);
    CommandResult back = runOnFile(e.second, "base64 -d");
    EXPECT_EQ(back.status, 0);
    EXPECT_TRUE(back.output == in);
  }
}

TEST(Base64, EmptyOrNullInputGivesNothing) {
  EXPECT_EQ(coreutilsEncode(""), "");
  EXPECT_EQ(encode("").first, 0);
  EXPECT_EQ(decode("").first, 0);
  signed char *out = reinterpret_cast<signed char *>(1);
  EXPECT_EQ(KivToB64(nullptr, 5, out), 0);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<signed char *>(1);
  EXPECT_EQ(KivFromB64(nullptr, 4, out), 0);
  EXPECT_EQ(out, nullptr);
  // Valid text with a negative count shows that the count alone decides the result.
  signed char text[] = "YWJj";
  out = reinterpret_cast<signed char *>(1);
  EXPECT_EQ(KivToB64(text, -3, out), 0);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<signed char *>(1);
  EXPECT_EQ(KivFromB64(text, -4, out), 0);
  EXPECT_EQ(out, nullptr);
}

// 1610612736 bytes are 536870912 groups of three, which would need 2147483648 characters, one more
// than a signed 32-bit count can hold.
TEST(Base64, EncodingTooLargeForThirtyTwoBitsIsRefused) {
  signed char byte = 0;
  signed char *out = reinterpret_cast<signed char *>(1);
  // Never read: the count is refused before anything is touched.
  EXPECT_EQ(KivToB64(&byte, 1610612736L, out), -1);
  EXPECT_EQ(out, nullptr);
}

// Padding closes its group, not the whole text: "YQ==" gives "a" and "YWI=" gives "ab", together
// "aab".
TEST(Base64, PaddedGroupsInsideTheTextKeepTheirBytes) {
  struct Case {
    char const *encoded, *plain;
  } const cases[] = {{"YQ==YWI=", "aab"}, {"YWI=YWJj", "ababc"}, {"YQ==YQ==YQ==", "aaa"}};
  for (auto const &c : cases) {
    SCOPED_TRACE(c.encoded);
    CommandResult ref = runOnFile(c.encoded, "base64 -d");
    EXPECT_EQ(ref.status, 0);
    EXPECT_EQ(ref.output, c.plain);
    auto d = decode(c.encoded);
    EXPECT_EQ(d.first, static_cast<long>(std::string(c.plain).size()));
    EXPECT_EQ(d.second, c.plain);
  }
}

// The cases cover incomplete groups, characters outside the alphabet, '=' in the first or second
// place of a group, and data after a pad within the same group.
TEST(Base64, MalformedTextIsRefusedLikeCoreutils) {
  char const *cases[] = {"YWJ",  "YW*j",      "Y===", "=QID", "YWJjY",
                         "YW=j", "YWJj YWJj", "YQ=a", "====", "YWJj=QID"};
  for (char const *text : cases) {
    SCOPED_TRACE(text);
    EXPECT_NE(runOnFile(text, "base64 -d").status, 0);
    auto d = decode(text);
    EXPECT_EQ(d.first, -1);
  }
}

TEST(Base64, AForeignCharacterAnywhereIsRefused) {
  std::mt19937 rng(7);
  std::string good = encode(randomBytes(rng, 300)).second;
  // 300 bytes are 100 full groups, so the text has no padding and an index modulo 4 is the place
  // within a group.
  ASSERT_EQ(good.size(), 400u);
  // These are all four places of the first group, two inner places of group 50, and the last place
  // of the final two groups.
  for (size_t at : {0u, 1u, 2u, 3u, 201u, 202u, 395u, 399u}) {
    // The zero byte must not end a counted text, and '-' and '_' belong to the URL-safe alphabet,
    // not to this one.
    for (char bad : {'*', ' ', '\0', '\x80', '-', '_'}) {
      std::string text = good;
      text[at] = bad;
      SCOPED_TRACE(testing::Message() << "at " << at << " char " << int(bad));
      EXPECT_EQ(decode(text).first, -1);
    }
  }
  // A '=' refused where it cannot end a group, kept as an end inside the text.
  for (size_t at : {4u, 5u, 6u, 204u, 205u, 206u}) {
    std::string text = good;
    // The indexes are places 0, 1 and 2 of groups 1 and 51. In place 2 a pad would need a second
    // '=' after it, but a data character follows.
    text[at] = '=';
    SCOPED_TRACE(at);
    EXPECT_EQ(decode(text).first, -1);
    EXPECT_NE(runOnFile(text, "base64 -d").status, 0);
  }
  std::string text = good;
  // Index 207 is the last place of group 51, so that group gives two bytes instead of three and
  // the total is 299.
  text[207] = '=';
  CommandResult ref = runOnFile(text, "base64 -d");
  EXPECT_EQ(ref.status, 0);
  auto d = decode(text);
  EXPECT_EQ(d.first, 299);
  EXPECT_TRUE(d.second == ref.output);
}

TEST(Base64, LineBreaksAreRefused) {
  // coreutils skips line breaks; the text here must be continuous.
  for (char const *text : {"YWJj\nYWJj", "YWJj\r\nYW==", "YWJj\tYWJ"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decode(text).first, -1);
  }
}

TEST(Base64, DecodingReadsOnlyTheGivenCount) {
  // The count ends the text although more characters follow it.
  std::string text = "YWJjYWJj";
  signed char *out = nullptr;
  long n = KivFromB64(reinterpret_cast<signed char *>(text.data()), 4, out);
  // Four characters are one group and give three bytes. The assertion stops the test before the
  // buffer is read with a wrong size.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 3), "abc");
  KivObject::free(out);
}
