// The configuration's files: the search for the configuration file and the per-user merge of
// configuration files.
#include <KivBinary.h>
#include <KivConfiguration.h>
#include <KivDOMDocument.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivFile.h>
#include <KivPath.h>
#include <KivString.h>
#include <KivXMLParser.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/KivLogSink.h"
#include "core/KivProcessUpper.h"
#include "io/KivRPath.h"
#include "native/_KivIO.h"
#include "native/_KivIOPath.h"
#include "services/KivConfigurationServices.h"
#include "services/KivConfigurationSystem.h"
#include "xml/KivProcessValues.h"

namespace {

constexpr long kivNodeElement = 7;
constexpr long kivLineMergeFilesEmpty = 967;
// Longer than any path that fits a result, so that a longer one is seen as such, never cut.
constexpr size_t kWholePath = 4096;

// A native read open with a 4,096-byte buffer, closed again at once.
bool kivFileIsReadable(char const *path) {
  _KivIOBuffer file{};
  if (_KivIOOpen(path, KIV_IO_MODE_READ_ONLY, 4096, &file) != KIV_IO_OK) return false;
  _KivIOClose(&file);
  return true;
}

// The name up to the last "." of its last component (a dot that begins the component does
// not count), followed by ".xml".
std::string kivConfigNameCandidate(char const *name) {
  std::string s(name);
  size_t const slash = s.rfind('/');
  size_t const start = slash == std::string::npos ? 0 : slash + 1;
  size_t const dot = s.rfind('.');
  if (dot != std::string::npos && dot > start) s.resize(dot);
  return s + ".xml";
}

}  // namespace

int KivConfiguration::getStartupConfigPath(char const *name, char *result, long size) {
  if (result == nullptr || size <= 0) return 0;
  result[0] = 0;
  auto take = [&](std::string const &candidate) {
    if (candidate.size() >= static_cast<size_t>(size)) return false;
    if (!kivFileIsReadable(candidate.c_str())) return false;
    std::memcpy(result, candidate.c_str(), candidate.size() + 1);
    return true;
  };
  if (name != nullptr && name[0] != 0 && take(kivConfigNameCandidate(name))) return 1;

  char path[kWholePath];
  bool const haveExecutable = kivConfigExecutablePath(path, sizeof path) == KIV_IO_OK;
  std::string const executable = haveExecutable ? std::string(path) + ".xml" : std::string();
  if (haveExecutable && take(executable)) return 1;
  // Without a module of that name this is the executable again, already tried.
  if (kivConfigModulePath("libkiv10.so", path, sizeof path) == KIV_IO_OK &&
      take(std::string(path) + ".xml"))
    return 1;
  char const *folder = reinterpret_cast<char const *>(KivGetPath());
  if (folder[0] != 0) {
    std::string candidate(folder);
    if (candidate.back() != '/') candidate += '/';
    if (take(candidate + "kiv10.xml")) return 1;
  }
  if (take("config.xml")) return 1;
  return 0;
}

void KivConfiguration::mergeConfigurationFiles(KivPath &target, KivPath &source) {
  char native[KIV_IO_PATH_MAX];
  if (target.getRealObj() == nullptr || source.getRealObj() == nullptr || target.length() == 0 ||
      source.length() == 0 || !kivPathToNative(target.toString(), native) || native[0] == 0) {
    kivThreadSetError("InvalidArgument", "KivRConfiguration", kivLineMergeFilesEmpty);
    return;
  }
  KivErrorScope scope;
  KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
  KivFile targetFile(KivFactory::getObjectStatic(kivClassFile, 0L));
  KivFile sourceFile(KivFactory::getObjectStatic(kivClassFile, 0L));
  if (parser.getRealObj() == nullptr || targetFile.getRealObj() == nullptr ||
      sourceFile.getRealObj() == nullptr)
    return;
  targetFile.setPath(target);
  sourceFile.setPath(source);
  parser.setStandardDOM();
  KivDOMDocument a = parser.buildObjects(targetFile);
  targetFile.close();
  if (a.getRealObj() == nullptr) return;  // the target stays as it was
  KivDOMDocument b = parser.buildObjects(sourceFile);
  sourceFile.close();

  KivDOMElement rootA = a.getDocumentElement();
  if (kivElementChild(rootA, KivString("Users")).getRealObj() == nullptr) return;
  char user[258];
  if (kivConfigUserName(user, sizeof user) != KIV_IO_OK) {
    kivLogLine(KIV_LOG_WARNING, "Merging configuration files: the user's name is not known");
    return;
  }
  KivDOMElement section = kivElementChild(rootA, KivString(user));
  KivDOMElement userServices = kivElementChild(section, static_cast<long>(kivClassServices));
  if (userServices.getRealObj() == nullptr || b.getRealObj() == nullptr) return;
  KivDOMElement rootB = b.getDocumentElement();
  KivDOMElement theirs = kivElementChild(rootB, static_cast<long>(kivClassServices));
  bool merged = false;
  if (theirs.getRealObj() != nullptr) {
    for (KivDOMNode c = theirs.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling()) {
      if (c.getNodeType() != kivNodeElement) continue;
      userServices.set(KivDOMElement(c.cloneNode(1)));
      merged = true;
    }
  }
  // Nothing merged: the file stays byte for byte (a rewrite would drop its comments).
  if (!merged) return;

  KivBinary bytes(KivFactory::getObjectStatic(kivClassBinary, 0L));
  KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  if (bytes.getRealObj() == nullptr || writer.getRealObj() == nullptr) return;
  if (writer.serializeAsXML(a, bytes) == 0) {
    kivLogf(KIV_LOG_WARNING, "Merging configuration files: %s not rewritten (not all written)",
            native);
    return;
  }
  bytes.close();
  std::vector<char> text;
  signed char chunk[4096];
  for (long n; (n = bytes.read(chunk, 0, sizeof chunk)) > 0;)
    text.insert(text.end(), chunk, chunk + n);
  long const code = kivConfigReplaceFile(native, text.data(), text.size());
  if (code != KIV_IO_OK)
    kivLogf(KIV_LOG_WARNING, "Merging configuration files: error %ld, rewriting %s", code, native);
}
