// Loading libraries and looking up their functions.
#include <gtest/gtest.h>

#include "native/_KivThread.h"
#include "support/LogCapture.h"

namespace {

TEST(Library, LoadLookUpAndFree) {
  KivModule m = nullptr;
  ASSERT_EQ(kivLibraryLoad("libm.so.6", &m), 0);
  ASSERT_NE(m, nullptr);
  KivProcAddress f = nullptr;
  ASSERT_EQ(kivLibraryGetProc(m, "cos", &f), 0);
  EXPECT_DOUBLE_EQ(reinterpret_cast<double (*)(double)>(f)(0.0), 1.0);
  LogCapture log;
  EXPECT_EQ(kivLibraryGetProc(m, "no_such_function_kiv", &f), KIV_ERR_LIBRARY);
  EXPECT_EQ(f, nullptr);
  EXPECT_TRUE(log.contains("no_such_function_kiv"));
  EXPECT_EQ(kivLibraryFree(m), 0);
}

TEST(Library, Failures) {
  LogCapture log;
  KivModule m = reinterpret_cast<KivModule>(1);
  EXPECT_EQ(kivLibraryLoad("libkiv-no-such-library.so", &m), KIV_ERR_LIBRARY);
  EXPECT_EQ(m, nullptr);
  EXPECT_TRUE(log.contains("libkiv-no-such-library.so"));
  EXPECT_EQ(kivLibraryLoad(nullptr, &m), KIV_ERR_LIBRARY);
  EXPECT_EQ(kivLibraryLoad("libm.so.6", nullptr), KIV_ERR_LIBRARY);
  EXPECT_EQ(kivLibraryFree(nullptr), KIV_ERR_LIBRARY);
  KivProcAddress f;
  EXPECT_EQ(kivLibraryGetProc(nullptr, "cos", &f), KIV_ERR_LIBRARY);
}

}  // namespace
