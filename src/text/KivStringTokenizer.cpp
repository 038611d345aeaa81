// String tokenizers.
#include <KivString.h>

#include "text/KivRStringTokenizer.h"

KivString KivRStringTokenizer::defaultDelimiters() { return KivString(" \t\n\r"); }

KivRStringTokenizer::KivRStringTokenizer()
    : KivRStringTokenizer(KivString(), defaultDelimiters(), 0) {}
KivRStringTokenizer::KivRStringTokenizer(KivString const &text)
    : KivRStringTokenizer(text, defaultDelimiters(), 0) {}
KivRStringTokenizer::KivRStringTokenizer(KivString const &text, KivString const &delimiters)
    : KivRStringTokenizer(text, delimiters, 0) {}
KivRStringTokenizer::KivRStringTokenizer(KivString const &text, KivString const &delimiters,
                                         int returnDelimiters)
    : _text(text),
      _delimiters(delimiters),
      _position(0),
      _end(static_cast<int32_t>(text.length())),
      _returnDelimiters(returnDelimiters) {}

KivObject KivRStringTokenizer::createAnother() {
  KivRStringTokenizer *copy = new KivRStringTokenizer(_text, _delimiters, _returnDelimiters);
  if (copy == nullptr) return KivObject();
  // The constructor starts at 0, so the position has to be carried over separately.
  copy->_position = _position;
  copy->_end = _end;
  return KivObject(copy);
}

// The null object's indexOf answers 0, so then every unit is a delimiter.
bool KivRStringTokenizer::isDelimiter(unsigned short c) const {
  return _delimiters.indexOf(c) >= 0;
}

void KivRStringTokenizer::skipDelimiters() {
  // Delimiters are tokens in this mode, so none may be skipped.
  if (_returnDelimiters) return;
  while (_position < _end && isDelimiter(_text.charAt(_position))) ++_position;
}

int32_t KivRStringTokenizer::tokenEnd(int32_t p) const {
  int32_t start = p;
  while (p < _end && !isDelimiter(_text.charAt(p))) ++p;
  // p still at start means that the token is itself a delimiter, taken as one unit. "a=b" with "="
  // and the flag set gives "a", "=", "b".
  if (_returnDelimiters && p == start && p < _end && isDelimiter(_text.charAt(p))) ++p;
  return p;
}

int KivRStringTokenizer::hasMoreTokens() {
  // Moves _position past delimiters, so a following nextToken(delimiters) starts after those of
  // the old set.
  skipDelimiters();
  return _position < _end ? 1 : 0;
}

int KivRStringTokenizer::hasMoreElements() { return hasMoreTokens(); }

KivString KivRStringTokenizer::nextToken() {
  skipDelimiters();
  // No token left: the answer is the null object, not an empty string.
  if (_position >= _end) return KivString();
  int32_t start = _position;
  _position = tokenEnd(start);
  return _text.substring(start, _position);
}

KivString KivRStringTokenizer::nextToken(KivString const &delimiters) {
  // The new set stays in force for later calls.
  _delimiters = delimiters;
  return nextToken();
}

KivObject KivRStringTokenizer::nextElement() { return KivObject(nextToken()); }

long KivRStringTokenizer::countTokens() {
  long count = 0;
  // Walks a local position by the same rules as nextToken, so counting consumes nothing.
  int32_t p = _position;
  while (p < _end) {
    if (!_returnDelimiters)
      while (p < _end && isDelimiter(_text.charAt(p))) ++p;
    // Trailing delimiters are no token: "a b " counts 2 with the default set.
    if (p >= _end) break;
    // tokenEnd advances by at least one unit here, so the loop ends.
    p = tokenEnd(p);
    ++count;
  }
  return count;
}

KivStringTokenizer::KivStringTokenizer(KivString const &text, KivString const &delimiters)
    : KivStringTokenizer(
          static_cast<KivBridgeToObject *>(new KivRStringTokenizer(text, delimiters))) {}

KIV_BRIDGE_DEFINE(KivStringTokenizer)
