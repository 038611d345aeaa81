// URLs: the split table, user info and ports, units above 0xFF, stale
// parts, and form encoding.
#include <Kiv.h>
#include <KivFactory.h>
#include <KivString.h>
#include <KivURL.h>
#include <gtest/gtest.h>

#include <string>

#include "support/StringText.h"

namespace {

class Url : public ::testing::Test {
 protected:
  void SetUp() override { Kiv::init(0, 0); }
  void TearDown() override { Kiv::destroy(); }

  static KivString u16(std::u16string const &s) {
    std::u16string copy = s;
    return KivString(reinterpret_cast<unsigned short *>(&copy[0]), 0,
                     static_cast<long>(copy.size()));
  }
  KivURL made(KivString const &text) {
    KivURL url(KivFactory::getObjectStatic(kivClassURL, 0L));
    url.setURL(text);
    return url;
  }
};

// "-" names an empty handle; every other text the part's string.
std::string part(KivString const &s) { return isNullString(s) ? "-" : "'" + text(s) + "'"; }

TEST_F(Url, SplitTable) {
  struct Row {
    char const *url, *protocol, *host;
    long port;
    char const *path, *params, *query, *ref;
  } const rows[] = {
      {"xyz://h:81/a/b;p?q#r", "'xyz'", "'h'", 81, "'a/b'", "'p'", "'q'", "'r'"},
      {"xyz://h/a", "'xyz'", "'h'", 0, "'a'", "-", "-", "-"},
      {"xyz://h:81", "'xyz'", "'h'", 81, "''", "-", "-", "-"},
      {"/a/b?q", "-", "-", 0, "'a/b'", "-", "'q'", "-"},
      {"a/b", "-", "-", 0, "-", "-", "-", "'a/b'"},
      {"mailto:someone#x", "'mailto'", "-", 0, "-", "-", "-", "'someone'"},
      {"URL:xyz://h/p", "'xyz'", "'h'", 0, "'p'", "-", "-", "-"},
      {"x\tyz://h/a", "'xyz'", "'h'", 0, "'a'", "-", "-", "-"},
      {"xyz://h/a b?c", "'xyz'", "'h'", 0, "'a'", "-", "-", "-"},
  };
  for (Row const &r : rows) {
    SCOPED_TRACE(r.url);
    KivURL url = made(KivString(r.url));
    EXPECT_EQ(part(url.getProtocol()), r.protocol);
    EXPECT_EQ(part(url.getHost()), r.host);
    EXPECT_EQ(url.getPort(), r.port);
    EXPECT_EQ(part(url.getPath()), r.path);
    EXPECT_EQ(part(url.getParams()), r.params);
    EXPECT_EQ(part(url.getQuery()), r.query);
    EXPECT_EQ(part(url.getRef()), r.ref);
    EXPECT_EQ(part(url.getUserInfo()), "-");
    EXPECT_EQ(part(url.getAuthority()), "-");
  }
}

TEST_F(Url, NewAndEmptyUrlsAnswerNothing) {
  KivURL url(KivFactory::getObjectStatic(kivClassURL, 0L));
  ASSERT_NE(url.getRealObj(), nullptr);
  EXPECT_EQ(url.getPort(), 0);
  for (KivString s : {url.getHost(), url.getPath(), url.getProtocol(), url.getQuery(),
                      url.getParams(), url.getRef(), url.getAuthority(), url.getUserInfo()})
    EXPECT_TRUE(isNullString(s));
  // An empty text splits nothing, and the next getter tries again.
  url.setURL(KivString(""));
  EXPECT_TRUE(isNullString(url.getHost()));
  EXPECT_EQ(text(url.setURL(KivString("x://h"))), "x://h");
  EXPECT_EQ(text(url.getHost()), "h");
  EXPECT_NE(text(url.toString()), "x://h") << "the object's own text";
}

TEST_F(Url, UserInfoEndsAtTheLastAt) {
  KivURL url = made(KivString("xyz://u:pw@h:81/a"));
  EXPECT_EQ(part(url.getUserInfo()), "'u:pw'");
  EXPECT_EQ(part(url.getAuthority()), "'u:pw@h:81'");
  EXPECT_EQ(part(url.getHost()), "'h'");
  EXPECT_EQ(url.getPort(), 81);
  EXPECT_EQ(part(url.getPath()), "'a'");
  url = made(KivString("xyz://good:80@other/a"));
  EXPECT_EQ(text(url.getHost()), "other");
  EXPECT_EQ(url.getPort(), 0);
  EXPECT_EQ(text(url.getUserInfo()), "good:80");
  url = made(KivString("xyz://a@b@h/p@q"));
  EXPECT_EQ(text(url.getUserInfo()), "a@b");
  EXPECT_EQ(text(url.getHost()), "h");
  EXPECT_EQ(text(url.getPath()), "p@q");
}

TEST_F(Url, PortsOutsideTheRangeAreZero) {
  struct Row {
    char const *url;
    long port;
  } const rows[] = {{"x://h:70000/a", 0},     {"x://h:-1/a", 0},
                    {"x://h:65535/a", 65535}, {"x://h:0/a", 0},
                    {"x://h:12ab/a", 12},     {"x://h:/a", 0},
                    {"x://h:+8", 8},          {"x://h:99999999999999999999", 0}};
  for (Row const &r : rows) EXPECT_EQ(made(KivString(r.url)).getPort(), r.port) << r.url;
}

TEST_F(Url, OnlyADelimiterDelimits) {
  // U+012F ends in 0x2F ('/'), U+012E in 0x2E ('.'), U+0123 in 0x23 ('#').
  KivURL url = made(u16(u"xyz://h/a\u012Fb"));
  EXPECT_EQ(text(url.getHost()), "h");
  EXPECT_EQ(units(url.getPath()), u"a\u012Fb");
  url = made(u16(u"xyz://h\u013Ax/a\u0123r"));
  EXPECT_EQ(units(url.getHost()), u"h\u013Ax");
  EXPECT_EQ(units(url.getPath()), u"a\u0123r");
  EXPECT_TRUE(isNullString(url.getRef()));
  // The text ends at its first U+0000.
  url = made(u16(std::u16string(u"x://h/a") + u'\0' + u"#r"));
  EXPECT_EQ(text(url.getPath()), "a");
  EXPECT_TRUE(isNullString(url.getRef()));
}

TEST_F(Url, SetUrlClearsEveryPart) {
  KivURL url = made(KivString("x://u@h:81/a;p?q#r"));
  EXPECT_EQ(text(url.getQuery()), "q");
  url.setURL(KivString("x://h"));
  EXPECT_EQ(url.getPort(), 0);
  for (KivString s :
       {url.getQuery(), url.getParams(), url.getRef(), url.getUserInfo(), url.getAuthority()})
    EXPECT_TRUE(isNullString(s));
  EXPECT_EQ(part(url.getPath()), "''");
}

TEST_F(Url, Encode) {
  struct Row {
    std::u16string in;
    char const *out;
  } const rows[] = {
      {u" &\u00E9-_.*aZ9", "+%26%E9-_.*aZ9"},
      {u"\u0141", "%C5%81"},
      {u"\u012E\u012E\u012F", "%C4%AE%C4%AE%C4%AF"},
      {u"\u20AC", "%E2%82%AC"},
      {u"\U0001F600", "%F0%9F%98%80"},
      {u"\xD800x", "%EF%BF%BDx"},
      {u"\x01/~", "%01%2F%7E"},
  };
  for (Row const &r : rows) EXPECT_EQ(text(KivURL::encode(u16(r.in))), r.out) << r.out;
  KivString empty = KivURL::encode(KivString());
  EXPECT_FALSE(isNullString(empty));
  EXPECT_EQ(empty.length(), 0);
}

TEST_F(Url, Decode) {
  struct Row {
    char const *in;
    std::u16string out;
  } const rows[] = {
      {"a+b%26c", u"a b&c"}, {"%41%e9", u"A\u00E9"}, {"100%", u"100%"},           {"%4", u"%4"},
      {"%zz", u"%zz"},       {"%%41", u"%A"},        {"%C5%81", u"\u00C5\u0081"},
  };
  for (Row const &r : rows) EXPECT_EQ(units(KivURL::decode(KivString(r.in))), r.out) << r.in;
  KivString empty = KivURL::decode(KivString());
  EXPECT_FALSE(isNullString(empty));
  EXPECT_EQ(empty.length(), 0);
}

}  // namespace
