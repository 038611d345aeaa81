/*
 * Makes scratch folders and moves whole files to and from strings, in binary mode so that bytes
 * pass unchanged.
 */
#include "support/TempFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string makeTempDir(char const *base, char const *tag) {
  std::string pattern =
      std::string(base) + "/kiv-" + tag + "-" + std::to_string(getpid()) + "-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, so on success pattern holds the real name.
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

void writeWholeFile(std::string const &name, std::string const &content) {
  std::ofstream out(name, std::ios::binary);
  out << content;
}

std::string readWholeFile(std::string const &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
