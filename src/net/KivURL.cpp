// URLs: the lenient split of a URL text, and form encoding.
#include <KivFactory.h>
#include <KivString.h>
#include <KivURL.h>

#include <cstdint>
#include <vector>

#include "net/KivRURL.h"

KIV_BRIDGE_DEFINE(KivURL)

namespace {

using Units = std::vector<unsigned short>;

// A piece of the text: [begin, end), or none.
struct Piece {
  bool found = false;
  size_t begin = 0;
  size_t end = 0;
  void set(size_t b, size_t e) {
    found = true;
    begin = b;
    end = e < b ? b : e;
  }
};

KivString stringOf(Units &units, Piece const &piece) {
  if (piece.end == piece.begin) return KivString("");
  return KivString(units.data(), static_cast<long>(piece.begin),
                   static_cast<long>(piece.end - piece.begin));
}

bool isWalkSpace(unsigned short c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAtoiSpace(unsigned short c) { return c == ' ' || isWalkSpace(c); }

size_t findUnit(Units const &t, size_t from, size_t to, unsigned short c) {
  for (size_t i = from; i < to; ++i)
    if (t[i] == c) return i;
  return to;
}

bool isUrlPrefix(Units const &t, size_t begin, size_t end) {
  if (end - begin != 3) return false;
  auto upper = [](unsigned short c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  return upper(t[begin]) == 'U' && upper(t[begin + 1]) == 'R' && upper(t[begin + 2]) == 'L';
}

// The port as atoi reads it, in 64 bits; outside 0 ... 65,535 it is 0.
int32_t portOf(Units const &t, size_t begin, size_t end) {
  size_t i = begin;
  while (i < end && isAtoiSpace(t[i])) ++i;
  bool negative = false;
  if (i < end && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int64_t value = 0;
  for (; i < end && t[i] >= '0' && t[i] <= '9'; ++i) {
    value = value * 10 + (t[i] - '0');
    if (value > 65535) return 0;
  }
  if (negative && value != 0) return 0;
  return static_cast<int32_t>(value);
}

struct Split {
  Piece protocol, host, path, params, query, ref, authority, userInfo;
  int32_t port = 0;
};

void split(Units &t, Split &s) {
  size_t end = t.size();
  size_t const hash = findUnit(t, 0, end, '#');
  if (hash < end) {
    s.ref.set(hash + 1, end);
    end = hash;
  }
  end = findUnit(t, 0, end, ' ');
  // The scheme walk; white space leaves the text here only. The ref lies
  // after end, so taking units out moves it: it is fixed up below.
  size_t rest = 0;
  size_t removed = 0;
  for (size_t p = 0; p < end;) {
    unsigned short const c = t[p];
    if (isWalkSpace(c)) {
      t.erase(t.begin() + static_cast<long>(p));
      --end;
      ++removed;
      continue;
    }
    if (c == '/' || c == '#' || c == '?') break;
    if (c == ':') {
      bool const prefix = isUrlPrefix(t, rest, p);
      if (!prefix) s.protocol.set(rest, p);
      rest = p + 1;
      if (prefix) {
        ++p;
        continue;
      }
      break;
    }
    ++p;
  }
  if (s.ref.found) {
    s.ref.begin -= removed;
    s.ref.end -= removed;
  }
  if (rest >= end || t[rest] != '/') {
    if (rest < end)
      s.ref.set(rest, end);
    else
      s.ref = Piece();
    return;
  }
  size_t pathStart = end;
  if (rest + 1 < end && t[rest + 1] == '/') {
    size_t hostStart = rest + 2;
    size_t const authEnd = findUnit(t, hostStart, end, '/');
    size_t at = authEnd;
    for (size_t i = hostStart; i < authEnd; ++i)
      if (t[i] == '@') at = i;
    if (at < authEnd) {
      s.userInfo.set(hostStart, at);
      s.authority.set(hostStart, authEnd);
      hostStart = at + 1;
    }
    size_t i = hostStart;
    while (i < end && t[i] != ':' && t[i] != '/') ++i;
    s.host.set(hostStart, i);
    if (i < end && t[i] == ':') {
      size_t const slash = findUnit(t, i + 1, end, '/');
      s.port = portOf(t, i + 1, slash);
      pathStart = slash < end ? slash + 1 : end;
    } else if (i < end) {
      pathStart = i + 1;
    }
  } else {
    pathStart = rest + 1;
  }
  s.path.set(pathStart, end);
  size_t const semi = findUnit(t, pathStart, end, ';');
  if (semi < end) {
    s.params.set(semi + 1, end);
    s.path.end = semi;
    size_t const q = findUnit(t, semi + 1, end, '?');
    if (q < end) {
      s.query.set(q + 1, end);
      s.params.end = q;
    }
  } else {
    size_t const q = findUnit(t, pathStart, end, '?');
    if (q < end) {
      s.query.set(q + 1, end);
      s.path.end = q;
    }
  }
}

// The result buffer of encode and decode.
class Out {
 public:
  void put(unsigned short c) { _units.push_back(c); }
  void hex(unsigned value) {
    static char const kDigits[] = "0123456789ABCDEF";
    put('%');
    put(static_cast<unsigned short>(kDigits[(value >> 4) & 0xF]));
    put(static_cast<unsigned short>(kDigits[value & 0xF]));
  }
  KivString done() {
    if (_units.empty()) return KivString("");
    return KivString(_units.data(), 0, static_cast<long>(_units.size()));
  }

 private:
  Units _units;
};

int hexValue(unsigned short c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isPlain(unsigned short c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '*';
}

}  // namespace

KivRURL::KivRURL() : KivRDOMElement(static_cast<long>(kivClassURL)), _parsed(0), _port(0) {}

KivRURL::~KivRURL() {}

KivObject KivRURL::createAnother() { return KivObject(new KivRURL()); }

KivString KivRURL::toString() { return KivRObject::toString(); }

void KivRURL::_clear() {
  _port = 0;
  _host = KivString();
  _authority = KivString();
  _path = KivString();
  _protocol = KivString();
  _query = KivString();
  _params = KivString();
  _ref = KivString();
  _userInfo = KivString();
}

KivString KivRURL::setURL(KivString const &url) {
  _url = url;
  _parsed = 0;
  _clear();
  return _url;
}

int KivRURL::scan() {
  long const length = _url.getRealObj() != nullptr ? _url.length() : 0;
  if (length <= 0) return 0;
  Units t;
  t.reserve(static_cast<size_t>(length));
  for (long i = 0; i < length; ++i) {
    unsigned short const c = _url.charAt(i);
    if (c == 0) break;
    t.push_back(c);
  }
  Split s;
  split(t, s);
  _port = s.port;
  struct {
    Piece const &piece;
    KivString &field;
  } const parts[] = {{s.host, _host},           {s.path, _path},        {s.protocol, _protocol},
                     {s.query, _query},         {s.params, _params},    {s.ref, _ref},
                     {s.authority, _authority}, {s.userInfo, _userInfo}};
  for (auto const &part : parts)
    part.field = part.piece.found ? stringOf(t, part.piece) : KivString();
  _parsed = 1;
  return 1;
}

void KivRURL::_ensureScanned() {
  if (_parsed != 1) scan();
}

KivString KivRURL::getAuthority() {
  _ensureScanned();
  return _authority;
}
KivString KivRURL::getHost() {
  _ensureScanned();
  return _host;
}
long KivRURL::getPort() {
  _ensureScanned();
  return _port;
}
KivString KivRURL::getProtocol() {
  _ensureScanned();
  return _protocol;
}
KivString KivRURL::getPath() {
  _ensureScanned();
  return _path;
}
KivString KivRURL::getQuery() {
  _ensureScanned();
  return _query;
}
KivString KivRURL::getParams() {
  _ensureScanned();
  return _params;
}
KivString KivRURL::getRef() {
  _ensureScanned();
  return _ref;
}
KivString KivRURL::getUserInfo() {
  _ensureScanned();
  return _userInfo;
}

KivString KivURL::encode(KivString const &text) {
  Out out;
  long const n = text.getRealObj() != nullptr ? text.length() : 0;
  for (long i = 0; i < n; ++i) {
    unsigned short const c = text.charAt(i);
    if (isPlain(c)) {
      out.put(c);
    } else if (c == ' ') {
      out.put('+');
    } else if (c <= 0xFF) {
      out.hex(c);
    } else {
      uint32_t code = c;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text.charAt(i + 1) >= 0xDC00 &&
          text.charAt(i + 1) <= 0xDFFF) {
        code = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
               (static_cast<uint32_t>(text.charAt(i + 1)) - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        code = 0xFFFD;
      }
      if (code < 0x800) {
        out.hex(0xC0 | (code >> 6));
      } else if (code < 0x10000) {
        out.hex(0xE0 | (code >> 12));
        out.hex(0x80 | ((code >> 6) & 0x3F));
      } else {
        out.hex(0xF0 | (code >> 18));
        out.hex(0x80 | ((code >> 12) & 0x3F));
        out.hex(0x80 | ((code >> 6) & 0x3F));
      }
      out.hex(0x80 | (code & 0x3F));
    }
  }
  return out.done();
}

KivString KivURL::decode(KivString const &text) {
  Out out;
  long const n = text.getRealObj() != nullptr ? text.length() : 0;
  for (long i = 0; i < n; ++i) {
    unsigned short const c = text.charAt(i);
    if (c == '+') {
      out.put(' ');
      continue;
    }
    if (c == '%' && i + 2 < n) {
      int const high = hexValue(text.charAt(i + 1));
      int const low = hexValue(text.charAt(i + 2));
      if (high >= 0 && low >= 0) {
        out.put(static_cast<unsigned short>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.put(c);
  }
  return out.done();
}

void kivURLClassRegister() {
  KivFactory::registerInternalClass(new KivURL(), new KivRURL());
  KivFactory::setXmlLocal(kivClassURL);
}
