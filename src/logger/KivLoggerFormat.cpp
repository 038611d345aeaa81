// KivLogger::log: a logged text or stream, formatted when the user asked
// for it ("Enable Formatting"): XML one tag a line, indented by nesting;
// form-encoded text decoded. Otherwise the bytes go out in 54-byte lines.
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivLogger.h>
#include <KivString.h>
#include <KivURL.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/KivLogSink.h"
#include "logger/KivLoggerWindow.h"

namespace {

constexpr long kFormatXml = 11;
constexpr long kFormatForm = 100;
constexpr long kXmlBlock = 65534;
constexpr long kChunk = 54;

// The 16-bit units of text as UTF-8 (a unit that is half of a pair stands
// for itself).
std::string utf8(KivString const &text) {
  std::string out;
  if (text.getRealObj() == nullptr) return out;
  long const n = text.length();
  if (n <= 0) return out;
  std::vector<unsigned short> units(static_cast<size_t>(n));
  text.getChars(0, n, units.data(), 0);
  for (size_t i = 0; i < units.size(); ++i) {
    unsigned c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool blank(std::string const &s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

bool endsWith(std::string const &s, char const *tail, size_t n) {
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// The XML formatter over the blocks of a stream: every '<' starts a line
// indented two blanks per open element; text after a start tag stays on
// its line. The state (nesting, the line begun, the markup being read)
// carries from block to block, so a block boundary changes nothing. A
// comment, CDATA section, processing instruction or declaration is one
// line that opens nothing; a '>' inside a quoted attribute value ends no
// tag. White space at the end of a line is
// left out, and so are lines of white space only.
class KivXmlLineFormatter {
 public:
  void feed(char const *data, size_t n) {
    for (size_t i = 0; i < n; ++i) step(data[i]);
  }
  void finish() { flush(); }

 private:
  enum State { kText, kTagStart, kBang, kTag, kQuote, kComment, kCData, kPI, kDeclaration };

  void step(char c) {
    switch (state_) {
      case kText:
        if (c == '<') {
          flush();
          line_.push_back(c);
          state_ = kTagStart;
          return;
        }
        line_.push_back(c);
        // A very long text run goes out in pieces of its own.
        if (line_.size() >= static_cast<size_t>(kXmlBlock)) flush();
        return;
      case kTagStart:
        line_.push_back(c);
        if (c == '/') {
          if (depth_ > 0) --depth_;
          indent_ = depth_;
          closing_ = true;
          state_ = kTag;
        } else if (c == '?') {
          indent_ = depth_;
          state_ = kPI;
        } else if (c == '!') {
          indent_ = depth_;
          state_ = kBang;
        } else {
          indent_ = depth_;
          closing_ = false;
          state_ = kTag;
          if (c == '>') endTag();
        }
        return;
      case kBang:
        line_.push_back(c);
        if (line_ == "<!-") return;
        if (line_ == "<!--") {
          state_ = kComment;
        } else if (line_.size() <= 9 &&
                   std::string("<![CDATA[").compare(0, line_.size(), line_) == 0) {
          if (line_.size() == 9) state_ = kCData;
        } else {
          state_ = kDeclaration;
          brackets_ = 0;
          if (c == '>') state_ = kText;
        }
        return;
      case kTag:
        line_.push_back(c);
        if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = kQuote;
        } else if (c == '>') {
          endTag();
        }
        return;
      case kQuote:
        line_.push_back(c);
        if (c == quote_) state_ = kTag;
        return;
      case kComment:
        line_.push_back(c);
        if (c == '>' && endsWith(line_, "-->", 3) && line_.size() >= 7) state_ = kText;
        return;
      case kCData:
        line_.push_back(c);
        if (c == '>' && endsWith(line_, "]]>", 3) && line_.size() >= 12) state_ = kText;
        return;
      case kPI:
        line_.push_back(c);
        if (c == '>' && endsWith(line_, "?>", 2) && line_.size() >= 4) state_ = kText;
        return;
      case kDeclaration:
        line_.push_back(c);
        if (c == '[') ++brackets_;
        if (c == ']' && brackets_ > 0) --brackets_;
        if (c == '>' && brackets_ == 0) state_ = kText;
        return;
    }
  }

  void endTag() {
    state_ = kText;
    if (closing_) return;
    if (line_.size() >= 2 && line_[line_.size() - 2] == '/') return;  // "/>" opens nothing
    ++depth_;
  }

  void flush() {
    // White space between tags (the line breaks of an indented document)
    // is left out.
    while (!line_.empty() && (line_.back() == ' ' || line_.back() == '\t' || line_.back() == '\n' ||
                              line_.back() == '\r'))
      line_.pop_back();
    if (!blank(line_)) {
      std::string out(static_cast<size_t>(indent_) * 2, ' ');
      out += line_;
      kivLogLinePieces(KIV_LOG_INFO, out.c_str(), false);
    }
    line_.clear();
  }

  State state_ = kText;
  std::string line_;
  long depth_ = 0;
  long indent_ = 0;
  long brackets_ = 0;
  bool closing_ = false;
  char quote_ = '"';
};

namespace {

// Reads the whole rest of stream.
std::string readAll(KivIOStream &stream) {
  std::string all;
  signed char buffer[4096];
  for (;;) {
    long n = stream.read(buffer, 0, sizeof buffer);
    if (n <= 0) break;
    all.append(reinterpret_cast<char const *>(buffer), static_cast<size_t>(n));
  }
  return all;
}

void logXml(KivIOStream &stream) {
  KivXmlLineFormatter formatter;
  std::vector<signed char> block(static_cast<size_t>(kXmlBlock));
  for (;;) {
    long n = stream.read(block.data(), 0, kXmlBlock);
    if (n <= 0) break;
    formatter.feed(reinterpret_cast<char const *>(block.data()), static_cast<size_t>(n));
  }
  formatter.finish();
}

void logChunks(KivIOStream &stream) {
  signed char buffer[kChunk + 1];
  for (;;) {
    long n = stream.read(buffer, 0, kChunk);
    if (n <= 0) break;
    buffer[n] = 0;
    KivLogger::logMessage(reinterpret_cast<char const *>(buffer), nullptr, 0, nullptr);
  }
}

}  // namespace

void kivLogXmlBlocks(std::vector<std::string> const &blocks) {
  KivXmlLineFormatter formatter;
  for (std::string const &b : blocks) formatter.feed(b.data(), b.size());
  formatter.finish();
}

void KivLogger::log(long a, long b, KivString const &text, long format,
                    KivString const &contentType) {
  KivIOStream stream(KivFactory::getObjectStatic(kivClassStringBufferIOStream, 0));
  if (stream.getRealObj() == nullptr) {
    // Without the stream class (before start-up) the text is logged as it is.
    std::string plain = utf8(text);
    logMessage(plain.c_str(), nullptr, 0, nullptr);
    return;
  }
  std::string bytes = utf8(text);
  if (!bytes.empty())
    stream.write(reinterpret_cast<signed char *>(&bytes[0]), 0, static_cast<long>(bytes.size()));
  stream.close();
  log(a, b, stream, format, contentType);
}

namespace {

// Form text decoded: each byte is one unit through the decoder, and each
// decoded unit one byte again, so the bytes of UTF-8 text stay as they were.
std::string decodeForm(std::string const &form) {
  std::vector<unsigned short> units(form.size() + 1, 0);
  for (size_t i = 0; i < form.size(); ++i) units[i] = static_cast<unsigned char>(form[i]);
  KivString decoded = KivURL::decode(KivString(units.data(), 0, static_cast<long>(form.size())));
  std::string bytes;
  long const n = decoded.getRealObj() != nullptr ? decoded.length() : 0;
  if (n > 0) {
    std::vector<unsigned short> out(static_cast<size_t>(n));
    decoded.getChars(0, n, out.data(), 0);
    for (unsigned short u : out) bytes.push_back(static_cast<char>(u & 0xFF));
  }
  return bytes;
}

// Whether a form field's (decoded) name names a secret: its value is never
// written to the log.
bool namesASecret(std::string name) {
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char const *word : {"pass", "pwd", "secret", "token", "credential", "auth"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

// The form with the values of its secret fields replaced by "********".
std::string withoutSecrets(std::string const &form) {
  std::string shown;
  size_t start = 0;
  for (;;) {
    size_t const end = form.find('&', start);
    std::string field = form.substr(start, end == std::string::npos ? end : end - start);
    size_t const equals = field.find('=');
    if (equals != std::string::npos && namesASecret(decodeForm(field.substr(0, equals))))
      field = field.substr(0, equals + 1) + "********";
    shown += field;
    if (end == std::string::npos) return shown;
    shown += '&';
    start = end + 1;
  }
}

}  // namespace

void KivLogger::log(long, long, KivIOStream &stream, long format, KivString const &contentType) {
  if (stream.getRealObj() == nullptr) return;
  bool const formatting = kivLoggerFormatting() != 0;
  if (formatting && format == kFormatForm && contentType.getRealObj() != nullptr &&
      contentType.equalsIgnoreCase(KivString("application/x-www-form-urlencoded")) != 0) {
    // Form text is logged decoded, as format 9: 54-byte lines, with the
    // values of fields that name a secret (a password, a token) masked.
    std::string const bytes = decodeForm(withoutSecrets(readAll(stream)));
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
      std::string chunk = bytes.substr(at, kChunk);
      logMessage(chunk.c_str(), nullptr, 0, nullptr);
    }
    stream.close();
    return;
  }
  if (formatting && format == kFormatXml)
    logXml(stream);
  else
    logChunks(stream);
  stream.close();
}
