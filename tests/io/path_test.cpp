// Paths: the native form from text, joins, reduce, the rebuild from the
// children "Path" and "Name", and clone.
#include <KivFactory.h>
#include <KivPath.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>

#include "io/KivRPath.h"
#include "support/ErrorsTest.h"
#include "support/LogCapture.h"
#include "support/StringText.h"

namespace {

class PathTest : public ErrorsTest {
 protected:
  void SetUp() override {
    ErrorsTest::SetUp();
    KivFactory::registerInternalClass(new KivPath(), new KivRPath());
  }
  void TearDown() override {
    KivFactory::unregisterClass(kivClassPath);
    ErrorsTest::TearDown();
  }
  static KivPath newPath() { return KivPath(KivFactory::getObjectStatic(kivClassPath, 0L)); }
  static KivPath pathOf(char const *text) {
    KivPath p = newPath();
    p.setPath(KivString(text));
    return p;
  }
  static std::string native(KivPath const &p) { return kivDOMReal<KivRPath>(p)->getIOPath(); }
  static KivString s(char const *t) { return KivString(t); }
};

TEST_F(PathTest, ReduceSplitsAtTheLastSlash) {
  KivPath p = pathOf("/data/file.txt");
  ASSERT_NE(p.getRealObj(), nullptr);
  struct Step {
    char const *given, *left;
  };
  for (Step step : {Step{"file.txt", "/data"}, Step{"data", "/"}, Step{"/", ""}, Step{"", ""}}) {
    EXPECT_EQ(text(p.reduce()), step.given);
    EXPECT_EQ(text(p.toString()), step.left);
  }
  KivPath q = pathOf("a/b");
  EXPECT_EQ(text(q.reduce()), "b");
  EXPECT_EQ(text(q.toString()), "a");
  KivPath d = pathOf("d/");
  EXPECT_EQ(text(d.reduce()), "");
  EXPECT_EQ(text(d.toString()), "d");
}

TEST_F(PathTest, JoinsPutOneSlashBetweenParts) {
  struct Case {
    char const *a, *b, *c, *d, *expected;
  };
  for (Case k :
       {Case{"", "/dir", "", "f.txt", "/dir/f.txt"}, Case{"", "/dir/", "", "f.txt", "/dir/f.txt"},
        Case{"dir", "sub", "", "", "dir/sub/"}}) {
    KivPath p = newPath();
    p.setPath(s(k.a), s(k.b), s(k.c), s(k.d));
    EXPECT_EQ(text(p.toString()), k.expected) << k.a << "|" << k.b << "|" << k.c << "|" << k.d;
  }
  KivPath base = pathOf("/base");
  KivPath p = newPath();
  p.setPath(base, s("sub"), s("f"));
  EXPECT_EQ(text(p.toString()), "/base/sub/f");
  KivPath none;
  p.setPath(none, s("sub"), s("f"));
  EXPECT_EQ(text(p.toString()), "sub/f");
  EXPECT_EQ(p.length(), 5);
}

TEST_F(PathTest, BuiltFromPathAndNameChildren) {
  KivPath p = newPath();
  p.set(s("Path"), s("/dir"));
  EXPECT_EQ(text(p.toString()), "");
  p.set(s("Name"), s("f.txt"));
  EXPECT_EQ(text(p.toString()), "/dir/f.txt");
  KivPath c(p.clone());
  ASSERT_NE(c.getRealObj(), nullptr);
  EXPECT_EQ(text(c.toString()), "/dir/f.txt");
  EXPECT_EQ(c.getFirstChild().getRealObj(), nullptr);
  EXPECT_EQ(text(c.getNodeName()), "");
}

TEST_F(PathTest, LengthLimitAndEmptyHandle) {
  std::string const fits(239, 'a');
  KivPath p = pathOf(fits.c_str());
  EXPECT_EQ(native(p), fits);
  p.setPath(KivString());
  EXPECT_EQ(native(p), fits);
  for (size_t n : {240u, 241u}) {
    KivPath q = pathOf("/old");
    LogCapture log;
    q.setPath(KivString(std::string(n, 'a').c_str()));
    EXPECT_EQ(text(q.toString()), "") << n;
    EXPECT_EQ(log.count("KivRPath::setPath"), 1) << n;
  }
  // A join that runs past the limit leaves nothing behind either.
  KivPath j = pathOf("/old");
  j.setPath(s("/dir"), s(std::string(236, 'b').c_str()), s(""), s(""));
  EXPECT_EQ(native(j), "");
}

TEST_F(PathTest, TextToNativeForm) {
  unsigned short lstroke[] = {0x141, '.', 't', 'x', 't', 0};
  KivPath p = newPath();
  p.setPath(KivString(lstroke));
  EXPECT_EQ(native(p), "\xC5\x81.txt");
  unsigned short bytes[] = {0xC3, 0xA9, 0};
  p.setPath(KivString(bytes));
  EXPECT_EQ(native(p), "\xC3\xA9");
  EXPECT_EQ(units(p.toString()), std::u16string({0xC3, 0xA9}));
  unsigned short pair[] = {0xD83D, 0xDE00, 0};
  p.setPath(KivString(pair));
  EXPECT_EQ(native(p), "\xF0\x9F\x98\x80");
  for (unsigned short lone : {0xD800, 0xDC00}) {
    unsigned short t[] = {'a', lone, 'b', 0};
    KivPath q = pathOf("/old");
    q.setPath(KivString(t));
    EXPECT_EQ(text(q.toString()), "") << lone;
  }
}

}  // namespace
