// String tokenizers: delimiter sets, the return-delimiters flag, counting.
#include <KivString.h>
#include <KivStringTokenizer.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/StringText.h"
#include "text/KivRStringTokenizer.h"

namespace {

KivStringTokenizer make(KivString const &t, KivString const &d, int flag) {
  return KivStringTokenizer(static_cast<KivBridgeToObject *>(new KivRStringTokenizer(t, d, flag)));
}

std::vector<std::string> tokens(KivStringTokenizer const &t) {
  std::vector<std::string> out;
  for (KivString s = t.nextToken(); s.getRealObj() != nullptr; s = t.nextToken())
    out.push_back(text(s));
  return out;
}

using Tokens = std::vector<std::string>;

}  // namespace

TEST(Tokenizer, DefaultDelimiters) {
  KivString t("  a bc\t");
  KivStringTokenizer tok(static_cast<KivBridgeToObject *>(new KivRStringTokenizer(t)));
  EXPECT_EQ(tok.countTokens(), 2);
  EXPECT_EQ(tokens(tok), (Tokens{"a", "bc"}));
  EXPECT_FALSE(tok.hasMoreTokens());
  EXPECT_EQ(tok.nextToken().getRealObj(), nullptr);

  KivStringTokenizer flag = make(t, KivRStringTokenizer::defaultDelimiters(), 1);
  EXPECT_EQ(flag.countTokens(), 6);
  EXPECT_EQ(tokens(flag), (Tokens{" ", " ", "a", " ", "bc", "\t"}));
}

TEST(Tokenizer, SetsAndFlag) {
  struct Case {
    char const *text;
    KivString delimiters;
    int flag;
    Tokens want;
  } const cases[] = {
      {"a,,b", KivString(","), 0, {"a", "b"}},
      {"a,,b", KivString(","), 1, {"a", ",", ",", "b"}},
      {"a b", KivString(""), 0, {"a b"}},  // an empty set has no delimiters
      {"ab", KivString(), 0, {}},          // the null set: every unit is one
      {"ab", KivString(), 1, {"a", "b"}},
      {"", KivString(","), 0, {}},
      {",,", KivString(","), 0, {}},
  };
  for (auto const &c : cases) {
    KivStringTokenizer t = make(KivString(c.text), c.delimiters, c.flag);
    EXPECT_EQ(t.countTokens(), static_cast<long>(c.want.size())) << c.text;
    EXPECT_EQ(tokens(t), c.want) << c.text;
  }
  KivStringTokenizer nullText(KivString(), KivString(","));
  EXPECT_EQ(nullText.countTokens(), 0);
  EXPECT_FALSE(nullText.hasMoreTokens());
}

TEST(Tokenizer, PositionSwitchAndCopies) {
  KivStringTokenizer t(KivString("  a;b,c;d"), KivString(" ,"));
  EXPECT_EQ(t.countTokens(), 2);
  EXPECT_EQ(t.countTokens(), 2);  // does not move
  EXPECT_TRUE(t.hasMoreElements());
  KivStringTokenizer copy(t.createAnother());  // at the position past the spaces
  EXPECT_EQ(text(t.nextToken()), "a;b");
  EXPECT_EQ(text(t.nextToken(KivString(";"))), ",c");
  EXPECT_EQ(text(KivString(t.nextElement())), "d");
  EXPECT_EQ(t.nextElement().getRealObj(), nullptr);

  EXPECT_NE(copy.getRealObj(), t.getRealObj());
  EXPECT_EQ(copy.getClassID(), kivClassStringTokenizer);
  EXPECT_EQ(tokens(copy), (Tokens{"a;b", "c;d"}));

  KivStringTokenizer none;
  EXPECT_EQ(none.countTokens(), 0);
  EXPECT_EQ(none.nextToken().getRealObj(), nullptr);
  EXPECT_EQ(t.getKivClassID(), kivClassObject);
  EXPECT_EQ(t.isOfType(kivClassStringTokenizer), 0);
}
