// The error table tools/khost/KivErr.xml against the library's sources: it
// lists every error that src/ pushes under an XML name, each with a
// "Message" and a "Level" text, and nothing else.
//
// A name counts as pushed when src/ (comments left out) holds
//   - a call of a function whose name holds "Error" (kivThreadSetError,
//     kivThreadSetErrorText, setError, a file's own reportIndexError ...)
//     whose first argument is a string literal, or KivString of one;
//   - such a call whose first argument calls a function of the same file:
//     every literal that function returns;
//   - such a call whose first argument is a parameter of the function
//     around it: every literal first argument of that function's calls in
//     the file.
// Literals that are not XML names ("Index<0") are not error names a table
// can hold; log calls ("logError", "logErrors") take no names.
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
std::string const kSource = KIV_SOURCE_DIR;

std::string fileText(fs::path const &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text without comments; string and character literals kept.
std::string withoutComments(std::string const &s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '"' || s[i] == '\'') {
      char const q = s[i];
      size_t j = i + 1;
      while (j < s.size() && s[j] != q) j += s[j] == '\\' ? 2 : 1;
      out.append(s, i, j + 1 - i);
      i = j + 1;
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t const end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 2;
      out += ' ';
    } else {
      out += s[i++];
    }
  }
  return out;
}

bool xmlName(std::string const &s) {
  static std::regex const name("[A-Za-z_][A-Za-z0-9_.-]*");
  return std::regex_match(s, name);
}

// The name of the function whose body holds position at, and its
// parameter list; empty when at is outside any.
std::pair<std::string, std::string> enclosingFunction(std::string const &text, size_t at) {
  static std::regex const head(R"((\w+)\s*\(([^;{}()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?\{)");
  std::pair<std::string, std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.begin() + static_cast<long>(at), head);
       it != std::sregex_iterator(); ++it) {
    std::string const fn = (*it)[1];
    if (fn == "if" || fn == "for" || fn == "while" || fn == "switch" || fn == "catch") continue;
    found = {fn, (*it)[2]};
  }
  return found;
}

std::set<std::string> pushedNames(std::vector<std::string> *where) {
  static std::regex const call(
      R"re(\b(\w*Error\w*)\s*\(\s*(?:KivString\s*\(\s*)?("([^"\\]*)"|(\w+)\s*(\()?))re");
  std::set<std::string> names;
  for (auto const &entry : fs::recursive_directory_iterator(kSource + "/src")) {
    std::string const ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h" && ext != ".c") continue;
    std::string const text = withoutComments(fileText(entry.path()));
    auto note = [&](std::string const &n) {
      if (!xmlName(n)) return;
      if (names.insert(n).second)
        where->push_back(n + " (" + entry.path().lexically_relative(kSource).string() + ")");
    };
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
         it != std::sregex_iterator(); ++it) {
      std::smatch const &m = *it;
      std::string const fn = m[1];
      if (fn.rfind("log", 0) == 0 || fn.rfind("kivLog", 0) == 0) continue;
      // A declaration or definition of such a function is no call.
      size_t const before = static_cast<size_t>(m.position(0));
      if (before > 0) {
        size_t b = text.find_last_not_of(" \t\n", before - 1);
        if (b != std::string::npos && (std::isalnum(static_cast<unsigned char>(text[b])) ||
                                       text[b] == '*' || text[b] == '&' || text[b] == ':'))
          if (text.compare(b > 5 ? b - 5 : 0, 6, "return") != 0) continue;
      }
      if (m[3].matched) {
        note(m[3]);
      } else if (m[5].matched) {
        // A function of this file answering the name.
        std::regex body("\\b" + m[4].str() + R"(\s*\([^;{}()]*\)\s*\{)");
        std::smatch d;
        if (!std::regex_search(text, d, body)) continue;
        size_t i = static_cast<size_t>(d.position(0) + d.length(0)), depth = 1, start = i;
        while (i < text.size() && depth > 0)
          depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0, ++i;
        std::string const inside = text.substr(start, i - start);
        static std::regex const ret(R"re(return\s+"([^"\\]*)")re");
        for (auto r = std::sregex_iterator(inside.begin(), inside.end(), ret);
             r != std::sregex_iterator(); ++r)
          note((*r)[1]);
      } else {
        // A parameter of the enclosing function: that function's callers.
        auto const fnAround = enclosingFunction(text, before);
        if (fnAround.first.empty() ||
            !std::regex_search(fnAround.second, std::regex("\\b" + m[4].str() + "\\b")))
          continue;
        std::regex callers("\\b" + fnAround.first + R"re(\s*\(\s*"([^"\\]*)")re");
        for (auto c = std::sregex_iterator(text.begin(), text.end(), callers);
             c != std::sregex_iterator(); ++c)
          note((*c)[1]);
      }
    }
  }
  return names;
}

struct Table {
  int depth = 0;
  std::string current, child, text;
  std::map<std::string, std::map<std::string, std::string>> errors;
};

void XMLCALL start(void *data, XML_Char const *name, XML_Char const **) {
  Table &t = *static_cast<Table *>(data);
  if (++t.depth == 2) {
    t.current = name;
    t.errors[t.current];
  } else if (t.depth == 3) {
    t.child = name;
    t.text.clear();
  }
}

void XMLCALL end(void *data, XML_Char const *) {
  Table &t = *static_cast<Table *>(data);
  if (t.depth == 3) t.errors[t.current][t.child] = t.text;
  --t.depth;
}

void XMLCALL chars(void *data, XML_Char const *s, int n) {
  Table &t = *static_cast<Table *>(data);
  if (t.depth == 3) t.text.append(s, static_cast<size_t>(n));
}

TEST(ErrorTable, ListsEveryPushedErrorWithMessageAndLevel) {
  std::string const xml = fileText(kSource + "/tools/khost/KivErr.xml");
  Table table;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &table);
  XML_SetElementHandler(p, start, end);
  XML_SetCharacterDataHandler(p, chars);
  ASSERT_EQ(XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1), XML_STATUS_OK)
      << XML_ErrorString(XML_GetErrorCode(p)) << " at line " << XML_GetCurrentLineNumber(p);
  XML_ParserFree(p);

  for (auto const &[name, fields] : table.errors) {
    SCOPED_TRACE(name);
    auto message = fields.find("Message");
    auto level = fields.find("Level");
    ASSERT_NE(message, fields.end());
    ASSERT_NE(level, fields.end());
    EXPECT_FALSE(message->second.empty());
    EXPECT_EQ(message->second.find('\n'), std::string::npos);
    EXPECT_TRUE(level->second == "Error" || level->second == "Warning" || level->second == "Fatal")
        << level->second;
  }

  std::vector<std::string> where;
  std::set<std::string> const pushed = pushedNames(&where);
  // The scan finds the pushes of the parser, the file class and the C
  // interface (each through another form of call).
  for (char const *known : {"XMLParserError", "FailedToOpenFile", "IOAccessDenied",
                            "RPCRequestBadBody", "DateToolkitError"})
    EXPECT_EQ(pushed.count(known), 1u) << known << " not found by the scan";
  std::string missing, stale;
  for (std::string const &w : where)
    if (table.errors.count(w.substr(0, w.find(' '))) == 0) missing += "\n  " + w;
  for (auto const &e : table.errors)
    if (pushed.count(e.first) == 0) stale += "\n  " + e.first;
  EXPECT_TRUE(missing.empty()) << "pushed in src/ but not in KivErr.xml:" << missing;
  EXPECT_TRUE(stale.empty()) << "in KivErr.xml but pushed nowhere in src/:" << stale;
}

}  // namespace
