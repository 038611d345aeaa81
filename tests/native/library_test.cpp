// Loading libraries and looking up their functions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "native/_KivThread.h"
#include "support/LogCapture.h"

namespace {

// Loads the C math library, looks up functions in it and frees it, and checks that failures return
// KIV_ERR_LIBRARY and clear the output. Plain calls write the failing name to the log, whereas
// quiet calls hand the loader's message to the caller's buffer and log nothing. The last test
// compares the reported folder with the path of the running program.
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
  // Starts as a non-null value so that the null check proves the failed load cleared it.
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

TEST(Library, QuietLoadsAndLookUpsGiveTheLoadersMessage) {
  LogCapture log;
  KivModule m = reinterpret_cast<KivModule>(1);
  char message[64] = "x";
  EXPECT_EQ(
      kivLibraryLoadEx("libkiv-no-such-library.so", KIV_LIBRARY_QUIET, &m, message, sizeof message),
      KIV_ERR_LIBRARY);
  EXPECT_EQ(m, nullptr);
  EXPECT_NE(std::string(message).find("libkiv-no-such-library.so"), std::string::npos);
  // The 64-byte buffer may be too small for the loader's text, which must still end with a null
  // inside it.
  EXPECT_LT(std::strlen(message), sizeof message);  // cut to fit
  ASSERT_EQ(kivLibraryLoadEx("libm.so.6", KIV_LIBRARY_QUIET | KIV_LIBRARY_NODELETE, &m, message,
                             sizeof message),
            0);
  // Success has to empty the buffer, which still holds the message of the failed load.
  EXPECT_STREQ(message, "");
  KivProcAddress f = nullptr;
  char wide[512];
  EXPECT_EQ(
      kivLibraryGetProcEx(m, "no_such_function_kiv", KIV_LIBRARY_QUIET, &f, wide, sizeof wide),
      KIV_ERR_LIBRARY);
  EXPECT_NE(std::string(wide).find("no_such_function_kiv"), std::string::npos);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(kivLibraryFree(m), 0);
}

TEST(Library, OwnFolderIsTheFolderOfThisCode) {
  char folder[4096];
  ASSERT_EQ(kivLibraryOwnFolder(folder, sizeof folder), 0);
  // The test program holds the library's code (linked statically).
  char exe[4096];
  // readlink adds no terminating null, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  std::string path(exe);
  EXPECT_EQ(std::string(folder), path.substr(0, path.rfind('/')));
  char tiny[2];
  // Two bytes hold one character and the null. A path that does not fit is an error and is not
  // cut, as a message would be.
  EXPECT_EQ(kivLibraryOwnFolder(tiny, sizeof tiny), KIV_ERR_LIBRARY);
}

}  // namespace
