// Files: lazy opens and their errors, reads and writes over existing and
// new files, "GetStream" against a recording dispatcher, the operations on
// names, listing, unique files and the modification time.
#include <KivArray.h>
#include <KivDOMWriter.h>
#include <KivDate.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivFile.h>
#include <KivFilenameFilter.h>
#include <KivPath.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "collections/KivRArray.h"
#include "datetime/KivDateInternals.h"
#include "events/KivRDispatcher.h"
#include "io/KivRFile.h"
#include "io/StreamTest.h"
#include "support/ByteSource.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "support/TempFiles.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRXMLParser.h"

namespace {

// What the dispatcher does with a publish: the test's handler, and a count.
std::function<void(KivDOMElement &, KivDOMElement &)> gHandler;
std::vector<std::string> gPublished;

class RecordingDispatcher : public KivRDispatcher {
 public:
  KivObject createAnother() override { return KivObject(new RecordingDispatcher()); }
  void publish(KivDOMElement &action, KivDOMElement &object, KivDOMElement &parameters) override {
    gPublished.push_back(text(action.getFirstChild().getNodeName()));
    if (gHandler) gHandler(object, parameters);
  }
};

class FileTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    gHandler = nullptr;
    gPublished.clear();
    kivFileClassesRegister();
    kivDateClassesRegister();
    KivFactory::registerInternalClass(kivClassArray, new KivArray(), new KivRArray());
    KivFactory::registerInternalClass(kivClassParameters, new KivDOMElement(),
                                      new KivRDOMElement(kivClassParameters));
    KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(),
                                      new RecordingDispatcher());
    dir = makeTempDir("/tmp", "file");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    gHandler = nullptr;
    std::filesystem::remove_all(dir);
    for (long id :
         {kivClassDispatcher, kivClassParameters, kivClassArray, kivClassFile, kivClassPath})
      KivFactory::unregisterClass(id);
    StreamTest::TearDown();
  }
  static KivFile fileAt(std::string const &name) {
    KivFile f(KivFactory::getObjectStatic(kivClassFile, 0L));
    f.setPath(KivString(name.c_str()));
    return f;
  }
  static std::vector<std::string> errors() {
    std::vector<std::string> out;
    KivDOMElement stack = KivProcess::getCurrThread().getErrors();
    if (stack.getRealObj() == nullptr) return out;
    for (KivDOMNode e = stack.getFirstChild(); e.getRealObj() != nullptr; e = e.getNextSibling())
      out.push_back(text(e.getNodeName()));
    return out;
  }
  static std::string newestFilename() {
    return text(KivProcess::getCurrThread().getErrorObject().getString(KivString("Filename")));
  }
  static void clearErrors() { KivProcess::getCurrThread().clearErrors(); }
  static void put(KivFile const &f, std::string const &bytes) {
    std::vector<signed char> b(bytes.begin(), bytes.end());
    f.write(b.data(), 0, static_cast<long>(b.size()));
  }
  static mode_t modeOf(std::string const &name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }
  std::string dir;
};

TEST_F(FileTest, AMissingFileFailsToOpenForReading) {
  std::string const name = dir + "/missing";
  KivFile f = fileAt(name);
  signed char buf[8];
  EXPECT_EQ(f.read(buf, 0, 8), -1);
  std::vector<std::string> e = errors();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0], "FailedToOpenFile");
  EXPECT_EQ(e[1], "IOPathNotFound");
  EXPECT_EQ(newestFilename(), name);
  clearErrors();
  EXPECT_EQ(f.length(), 0);
  e = errors();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0], "FailedToOpenFile");
  EXPECT_EQ(e[1], "IOPathNotFound");
  EXPECT_EQ(f.isFile(), 1);
  EXPECT_EQ(f.isDirectory(), 0);
  EXPECT_EQ(f.exists(), 0);
}

TEST_F(FileTest, ReadsPlaceBytesAtTheOffsetAndEndWithMinusOne) {
  std::string const content = "0123456789abcdefghijklmnopqrst";
  writeWholeFile(dir + "/f", content);
  KivFile f = fileAt(dir + "/f");
  EXPECT_EQ(f.length(), 30);
  std::vector<signed char> buf(200, 'X');
  EXPECT_EQ(f.read(buf.data(), 10, 100), 30);
  EXPECT_EQ(std::string(buf.begin() + 10, buf.begin() + 40), content);
  EXPECT_EQ(buf[9], 'X');
  EXPECT_EQ(f.read(buf.data(), 0, 100), -1);
  EXPECT_EQ(f.read(buf.data(), 0, 0), 0);
  f.close();
  EXPECT_EQ(f.readByte(), '0');
  f.reset();
  EXPECT_EQ(f.readByte(), '0');
  EXPECT_TRUE(errors().empty());
}

TEST_F(FileTest, ReadLinesAndBytes) {
  writeWholeFile(dir + "/lines", "one\r\ntwo\nthree");
  KivFile f = fileAt(dir + "/lines");
  EXPECT_EQ(text(f.readLine()), "one");
  EXPECT_EQ(text(f.readLine()), "two");
  EXPECT_EQ(f.readByte(), 't');
  EXPECT_EQ(text(f.readLine()), "hree");
  EXPECT_TRUE(isNullString(f.readLine()));
  EXPECT_EQ(f.readByte(), -1);
}

TEST_F(FileTest, WritesOverwriteFromTheStartAndCreateMissingFiles) {
  writeWholeFile(dir + "/f", "ABCDE");
  KivFile f = fileAt(dir + "/f");
  f.write(KivString("XY"));
  f.close();
  EXPECT_EQ(readWholeFile(dir + "/f"), "XYCDE");

  writeWholeFile(dir + "/g", "ABCDE");
  KivFile g = fileAt(dir + "/g");
  signed char two[2];
  EXPECT_EQ(g.read(two, 0, 2), 2);
  g.write(KivString("x"));
  g.close();
  EXPECT_EQ(readWholeFile(dir + "/g"), "ABxDE");

  mode_t const old = ::umask(022);
  KivFile n = fileAt(dir + "/new");
  put(n, "hello");
  n.write(static_cast<long>(0x64636261));
  n.close();
  ::umask(old);
  EXPECT_EQ(readWholeFile(dir + "/new"), "helloabcd");
  EXPECT_EQ(modeOf(dir + "/new"), 0644u);
  EXPECT_TRUE(gPublished.empty());
}

TEST_F(FileTest, AnUnanswerableWriteLogsOnce) {
  std::string const name = dir + "/missing/f";
  KivFile f = fileAt(name);
  LogCapture log;
  put(f, "data");
  EXPECT_EQ(log.count("Error 33289, creating file: " + name), 1);
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(gPublished, std::vector<std::string>({"GetStream"}));
}

TEST_F(FileTest, GetStreamAnswersWithASubstitute) {
  KivBinary blob = newBlob();
  gHandler = [&](KivDOMElement &object, KivDOMElement &parameters) {
    EXPECT_TRUE(object.isOfType(kivClassFile));
    blob.setNodeName(KivString("IOStream"));
    parameters.appendChild(blob);
  };
  KivFile f = fileAt("");
  put(f, "abc");
  gHandler = nullptr;
  put(f, "de");
  EXPECT_EQ(gPublished.size(), 1u);
  f.close();
  EXPECT_EQ(f.length(), 5);
  signed char buf[8];
  EXPECT_EQ(f.read(buf, 0, 8), 5);
  EXPECT_EQ(std::string(buf, buf + 5), "abcde");
  EXPECT_EQ(f.exists(), 1);
}

TEST_F(FileTest, GetStreamIgnoresWrongAnswersAndDoesNotRecurse) {
  std::string const name = dir + "/missing/f";
  struct Case {
    char const *what;
    std::function<void(KivDOMElement &, KivDOMElement &)> handler;
  };
  std::vector<Case> cases = {
      {"the file itself",
       [](KivDOMElement &object, KivDOMElement &parameters) {
         object.setNodeName(KivString("IOStream"));
         parameters.appendChild(object);
       }},
      {"a plain element",
       [](KivDOMElement &, KivDOMElement &parameters) {
         parameters.set(KivString("IOStream"), KivString("text"));
       }},
      {"a write to the file",
       [](KivDOMElement &object, KivDOMElement &) { KivFile(object).write(KivString("again")); }},
  };
  for (Case &c : cases) {
    gPublished.clear();
    gHandler = c.handler;
    KivFile f = fileAt(name);
    LogCapture log;
    put(f, "data");
    EXPECT_EQ(gPublished.size(), 1u) << c.what;
    EXPECT_EQ(f.getWriteStream().getRealObj(), nullptr) << c.what;
    EXPECT_EQ(log.count("Error 33289, creating file: " + name), 1) << c.what;
  }
}

TEST_F(FileTest, ListingGivesEntriesWithTheirChildren) {
  writeWholeFile(dir + "/a.txt", "12345");
  std::filesystem::create_directory(dir + "/sub");
  KivFile folder = fileAt(dir);
  KivArray entries = folder.list();
  ASSERT_EQ(entries.size(), 4);
  std::map<std::string, KivPath> byName;
  for (long i = 0; i < entries.size(); ++i) {
    KivPath p(entries.at(i));
    byName[text(p.getString(KivString("Name")))] = p;
  }
  ASSERT_EQ(byName.size(), 4u);
  for (char const *name : {".", "..", "sub"}) {
    ASSERT_EQ(byName.count(name), 1u) << name;
    EXPECT_EQ(byName[name].get(KivString("Attributes")).getInteger(), 0x10) << name;
  }
  KivPath a = byName["a.txt"];
  ASSERT_NE(a.getRealObj(), nullptr);
  EXPECT_EQ(a.get(KivString("Size")).getInteger(), 5);
  EXPECT_EQ(text(a.getString(KivString("Path"))), dir);
  EXPECT_EQ(a.get(KivString("Attributes")).getInteger(), 0);
  EXPECT_EQ(text(a.toString()), dir + "/a.txt");

  struct NoA : KivFilenameFilter {
    std::string seenFolder;
    int accept(KivFile &directory, KivString &name) override {
      seenFolder = text(directory.getPath().toString());
      return text(name) != "a.txt";
    }
  } filter;
  EXPECT_EQ(folder.list(filter).size(), 3);
  EXPECT_EQ(filter.seenFolder, dir);
  // An empty path lists the root.
  KivArray root = fileAt("").list();
  ASSERT_GT(root.size(), 2);
  EXPECT_EQ(text(KivPath(root.at(0)).getString(KivString("Path"))), "/");
  KivArray none = fileAt(dir + "/missing").list();
  ASSERT_NE(none.getRealObj(), nullptr);
  EXPECT_EQ(none.size(), 0);
}

TEST_F(FileTest, RenameCopyAndDelete) {
  std::filesystem::create_directory(dir + "/other");
  writeWholeFile(dir + "/f", "content");
  KivFile f = fileAt(dir + "/f");
  KivFile to = fileAt(dir + "/other/g");
  EXPECT_EQ(f.rename(to), 1);
  EXPECT_EQ(text(f.getName()), "g");
  EXPECT_EQ(text(f.getPath().toString()), dir + "/other/g");
  EXPECT_EQ(readWholeFile(dir + "/other/g"), "content");
  EXPECT_FALSE(std::filesystem::exists(dir + "/f"));

  writeWholeFile(dir + "/taken", "taken");
  KivFile taken = fileAt(dir + "/taken");
  EXPECT_EQ(f.rename(taken), 0);
  EXPECT_EQ(readWholeFile(dir + "/taken"), "taken");
  EXPECT_EQ(readWholeFile(dir + "/other/g"), "content");
  KivFile missing = fileAt(dir + "/nothing");
  EXPECT_EQ(missing.rename(to), 0);
  EXPECT_EQ(text(missing.getPath().toString()), dir + "/nothing");
  KivFile nobody;
  EXPECT_EQ(f.rename(nobody), 0);

  KivFile w = fileAt(dir + "/w");
  put(w, "0123456789");
  KivFile copyTo = fileAt(dir + "/copy");
  EXPECT_EQ(w.copy(copyTo), 1);
  EXPECT_EQ(readWholeFile(dir + "/copy"), "0123456789");
  EXPECT_EQ(w.copy(w), 0);
  EXPECT_EQ(w.deleteFile(), 1);
  EXPECT_EQ(w.exists(), 0);
}

TEST_F(FileTest, PathObjectIsTheFilesOwn) {
  writeWholeFile(dir + "/one", "1");
  writeWholeFile(dir + "/two", "2");
  KivFile f = fileAt(dir + "/one");
  KivPath p = f.getPath();
  p.setPath(KivString((dir + "/two").c_str()));
  EXPECT_EQ(f.readByte(), '2');
  f = KivFile();
  EXPECT_EQ(text(p.toString()), dir + "/two");  // outlives its file
}

TEST_F(FileTest, CreateUniqueMakesAPrivateOpenFile) {
  KivProcess::getCurrThread().setError(KivString("Unrelated"), "test", __LINE__);
  KivFile f(KivFactory::getObjectStatic(kivClassFile, 0L));
  EXPECT_EQ(f.createUnique(KivString(dir.c_str()), KivString("abc")), 1);
  std::string const name = text(f.getName());
  EXPECT_TRUE(std::regex_match(name, std::regex("^[0-9a-f]{8}\\.abc$"))) << name;
  EXPECT_EQ(modeOf(dir + "/" + name), 0600u);
  put(f, "x");
  f.close();
  EXPECT_EQ(readWholeFile(dir + "/" + name), "x");
  clearErrors();

  std::string const missing = dir + "/missing";
  EXPECT_EQ(f.createUnique(KivString(missing.c_str()), KivString("abc")), 0);
  std::vector<std::string> e = errors();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0], "FailedToOpenFile");
  EXPECT_EQ(e[1], "IOPathNotFound");
  EXPECT_EQ(newestFilename(), missing);
  clearErrors();
  std::string const tooLong(300, 'd');
  EXPECT_EQ(f.createUnique(KivString(tooLong.c_str()), KivString("abc")), 0);
  e = errors();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[1], "IOUnknownError");
  EXPECT_EQ(newestFilename(), tooLong);
}

TEST_F(FileTest, LastModifiedIsTheUtcInstant) {
  writeWholeFile(dir + "/t", "t");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/t").c_str(), times, 0), 0);
  char const *old = std::getenv("TZ");
  std::string const saved = old != nullptr ? old : "";
  for (char const *zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    EXPECT_EQ(fileAt(dir + "/t").lastModified().getSeconds(), 1000000000L) << zone;
  }
  if (old != nullptr)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
  KivDate none = fileAt(dir + "/missing").lastModified();
  ASSERT_NE(none.getRealObj(), nullptr);
  EXPECT_EQ(none.getSeconds(), 0);
  EXPECT_TRUE(errors().empty());
}

TEST_F(FileTest, FoldersAndAttributes) {
  char const *old = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  KivFile sub = fileAt("sub");
  EXPECT_EQ(sub.makeDir(), 1);
  EXPECT_EQ(sub.isDirectory(), 1);
  EXPECT_EQ(sub.getFileAttributes(), KivFile::aDirectory);
  EXPECT_EQ(fileAt("x/y/z").makeDirs(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/x/y/z"));
  EXPECT_EQ(fileAt("x/y/z").makeDirs(), 1);
  EXPECT_EQ(fileAt("x/y/z").removeDir(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir + "/x/y/z"));
  ASSERT_EQ(::chdir(old), 0);
  std::free(const_cast<char *>(old));
}

TEST_F(FileTest, CloneTakesThePathUnopened) {
  writeWholeFile(dir + "/c", "cc");
  KivFile f = fileAt(dir + "/c");
  EXPECT_EQ(f.readByte(), 'c');
  KivFile c(f.cloneNode(1));
  ASSERT_NE(c.getRealObj(), nullptr);
  EXPECT_NE(c, f);
  EXPECT_EQ(text(c.getPath().toString()), dir + "/c");
  EXPECT_EQ(c.length(), 2);
  EXPECT_EQ(c.readByte(), 'c');
}

// The XML form: the name and date escaped, the bytes as Base64 from the
// current position, and the file closed; a trusted parse writes the bytes
// back through the write path (here to a substitute stream).
TEST_F(FileTest, XmlFormRoundTripsThroughTheParser) {
  std::string const name = "a&b<c>.bin";
  std::string bytes = "head|";
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i));
  writeWholeFile(dir + "/" + name, bytes);
  KivFile f = fileAt(dir + "/" + name);
  EXPECT_EQ(f.readByte(), 'h');  // printing starts at the current position
  KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  KivBinary out = newBlob();
  EXPECT_EQ(writer.serializeAsXML(f, out), 1);
  out.close();
  std::string const xml = drain(out);
  EXPECT_NE(xml.find("<Name>a&amp;b&lt;c&gt;.bin</Name><LastModified>" +
                     text(f.lastModified().toString()) + "</LastModified>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("<X>"), std::string::npos) << xml;
  EXPECT_EQ(f.readByte(), 'h');  // closed: the next read starts again

  KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
  KivRXMLParser *real = kivDOMReal<KivRXMLParser>(parser);
  ASSERT_NE(real, nullptr);
  KivBinary blob = newBlob();
  gHandler = [&](KivDOMElement &, KivDOMElement &parameters) {
    blob.setNodeName(KivString("IOStream"));
    parameters.appendChild(blob);
  };
  struct Case {
    int trusted;
    long classID;
  } const cases[] = {{0, kivClassDomElement}, {1, kivClassFile}};
  for (Case const &c : cases) {
    real->_setTrusted(c.trusted);
    ByteSource source(xml);
    KivDOMDocument doc = real->_build(ByteSource::read, &source, KivString());
    ASSERT_NE(doc.getRealObj(), nullptr) << c.trusted;
    KivDOMElement root(doc.getFirstChild());
    EXPECT_EQ(root.getClassID(), c.classID) << c.trusted;
    EXPECT_EQ(text(root.getString(KivString("Name"))), name) << c.trusted;
  }
  real->_setTrusted(0);
  EXPECT_EQ(bytesOf(blob), bytes.substr(1));
  // An empty path prints its name and date but no content.
  KivFile none(KivFactory::getObjectStatic(kivClassFile, 0L));
  KivBinary empty = newBlob();
  EXPECT_EQ(writer.serializeAsXML(none, empty), 1);
  empty.close();
  std::string const bare = drain(empty);
  EXPECT_NE(bare.find("<Name></Name><LastModified>"), std::string::npos) << bare;
  EXPECT_EQ(bare.find("</LastModified></"), bare.find("</LastModified>")) << bare;
}

}  // namespace
