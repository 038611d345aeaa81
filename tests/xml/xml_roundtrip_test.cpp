// The parser and the writer against xmllint's canonical form: for each
// file, the canonical form of what the library writes equals the file's own
// (comments and processing instructions aside, which the parser drops), the
// writer's output is stable from its second round on, and a file that
// xmllint rejects gives "XMLParserError". No external DTD is loaded on
// either side.
#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "io/StreamTest.h"
#include "support/TempFiles.h"

namespace {

// stdout of a shell command and whether it exited 0.
bool runCommand(std::string const &command, std::string *out) {
  out->clear();
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return false;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;) out->append(chunk, n);
  return pclose(p) == 0;
}

std::vector<std::string> filesIn(std::string const &dir, std::string const &suffix) {
  std::vector<std::string> files;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string const name = e->d_name;
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  return files;
}

class RoundTrip : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    dir = makeTempDir("/tmp", "kiv-roundtrip");
    catalog = dir + "/catalog.xml";
    writeWholeFile(catalog,
                   "<?xml version=\"1.0\"?>\n<catalog "
                   "xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\"/>\n");
  }
  void TearDown() override {
    std::string ignored;
    runCommand("rm -rf '" + dir + "'", &ignored);
    StreamTest::TearDown();
  }

  // Whether xmllint finds the file well-formed.
  bool wellFormed(std::string const &file) {
    std::string ignored;
    return runCommand(
        "XML_CATALOG_FILES='" + catalog + "' xmllint --nonet --noout '" + file + "' 2>/dev/null",
        &ignored);
  }
  bool canonical(std::string const &file, std::string *out) {
    return runCommand(
        "XML_CATALOG_FILES='" + catalog + "' xmllint --nonet --c14n '" + file + "' 2>/dev/null",
        out);
  }
  // The writer's text of the document parsed from bytes; false when the
  // parse failed (the error then stays on the stack).
  bool rewrite(std::string const &bytes, std::string *out) {
    KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    parser.setStandardDOM();
    KivBinary in = blobOf(bytes);
    KivDOMDocument doc = parser.buildObjects(in);
    if (doc.getRealObj() == nullptr) return false;
    KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    KivBinary written = newBlob();
    writer.serializeAsXML(doc, written);
    written.close();
    *out = drain(written);
    return true;
  }

  void check(std::string const &file) {
    SCOPED_TRACE(file);
    std::string const bytes = readWholeFile(file);
    std::string w;
    bool const parsed = rewrite(bytes, &w);
    KivThread &thread = KivProcess::getCurrThread();
    if (bytes.empty()) {  // no byte at all: a childless document, no error
      EXPECT_TRUE(parsed);
      EXPECT_EQ(w, "");
      return;
    }
    if (!wellFormed(file)) {
      EXPECT_FALSE(parsed);
      EXPECT_EQ(text(thread.getErrorObject().getNodeName()), "XMLParserError");
      thread.clearErrors();
      return;
    }
    ASSERT_TRUE(parsed) << text(thread.getErrorObject().getString(KivString("String")));
    std::string expected;
    ASSERT_TRUE(canonical(file, &expected));
    std::string w2, w3;
    ASSERT_TRUE(rewrite(w, &w2));
    ASSERT_TRUE(rewrite(w2, &w3));
    EXPECT_EQ(w3, w2);
    // Comments and processing instructions go; so do the line breaks between
    // the document's top-level nodes.
    expected = std::regex_replace(expected, std::regex("<!--[\\s\\S]*?-->|<\\?[\\s\\S]*?\\?>"), "");
    expected = std::regex_replace(expected, std::regex("^\\n+|\\n+$"), "");
    std::string const written = dir + "/written.xml";
    writeWholeFile(written, w);
    std::string actual;
    ASSERT_TRUE(canonical(written, &actual)) << w;
    actual = std::regex_replace(actual, std::regex("^\\n+|\\n+$"), "");
    EXPECT_EQ(actual, expected);
  }

  std::string dir;
  std::string catalog;
};

}  // namespace

TEST_F(RoundTrip, Seeds) {
  std::vector<std::string> const files =
      filesIn(std::string(KIV_SOURCE_DIR) + "/tests/fuzz/corpus", ".xml");
  ASSERT_GE(files.size(), 5u);
  for (std::string const &file : files) {
    // The parser drops references to the document's own entities, which
    // the canonical form expands: such seeds are for the fuzzer only.
    if (readWholeFile(file).find("<!ENTITY") != std::string::npos) continue;
    check(file);
  }
}

TEST_F(RoundTrip, SystemFiles) {
  std::vector<std::string> files = {"/etc/fonts/fonts.conf"};
  for (std::string const &f : filesIn("/usr/share/fontconfig/conf.avail", ".conf"))
    files.push_back(f);
  for (std::string const &f : filesIn("/usr/share/xml/iso-codes", ".xml")) files.push_back(f);
  ASSERT_GT(files.size(), 10u) << "fontconfig-config and iso-codes are needed (scripts/setup)";
  for (std::string const &file : files) check(file);
}
