/*
 * Checks the C-text helpers: lengths count units up to the first 0, a null pointer has length 0,
 * and yet null equals only null, not the empty text.
 */
#include <KivCText.h>
#include <gtest/gtest.h>

namespace {
// Drops const only to fit the signed char parameters. Literals pass through here, so the result
// must not be written to.
signed char *t(char const *s) { return reinterpret_cast<signed char *>(const_cast<char *>(s)); }
}  // namespace

TEST(CText, StrLen) {
  EXPECT_EQ(KivStrLen(nullptr), 0);
  EXPECT_EQ(KivStrLen(t("")), 0);
  EXPECT_EQ(KivStrLen(t("abc")), 3);
  EXPECT_EQ(KivStrLen(t("\xff\x80x")), 3);
}

TEST(CText, WStrLen) {
  unsigned short ab[] = {'a', 'b', 0};
  unsigned short empty[] = {0};
  unsigned short wide[] = {0xFFFF, 0x100, 0, 'x'};
  EXPECT_EQ(KivWStrLen(ab), 2);
  EXPECT_EQ(KivWStrLen(empty), 0);
  EXPECT_EQ(KivWStrLen(wide), 2);
  EXPECT_EQ(KivWStrLen(nullptr), 0);
}

TEST(CText, StrEquals) {
  struct Case {
    char const *a, *b;
    int equal;
  } const cases[] = {
      {"ab", "ab", 1},   {"ab", "abc", 0},    {"abc", "ab", 0},      {"", "", 1},
      {"", "a", 0},      {"\xff", "\x7f", 0}, {nullptr, nullptr, 1}, {nullptr, "a", 0},
      {"a", nullptr, 0}, {nullptr, "", 0},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)"));
    EXPECT_EQ(KivStrEquals(t(c.a), t(c.b)), c.equal);
  }
}
