// Scratch folders and whole-file reads and writes for tests.
#ifndef KIV_TEST_TEMP_FILES_H
#define KIV_TEST_TEMP_FILES_H

#include <string>

// A new folder "<base>/kiv-<tag>-<pid>-XXXXXX"; empty when it can't be made.
std::string makeTempDir(char const *base, char const *tag);
// Replaces the file's content.
void writeWholeFile(std::string const &name, std::string const &content);
// The file's content; empty when it can't be read.
std::string readWholeFile(std::string const &name);

#endif
