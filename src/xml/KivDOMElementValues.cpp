// Elements: typed values. A setter makes one child element holding the
// value inline and places it by tag and index; a getter reads the element's
// own content, inline or its text child, without changing it.
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDate.h>
#include <KivInteger.h>
#include <KivProcess.h>
#include <KivString.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/KivRString.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivDOMNumbers.h"
#include "xml/KivRDOMElement.h"

namespace {

// Data types that the setters give their child.
enum KivDOMDataType : long {
  kivTypeInt = 1,
  kivTypeString = 2,
  kivTypeDate = 3,
  kivTypeBoolean = 5,
  kivTypeI8 = 6,
  kivTypeR4 = 7,
  kivTypeFloat = 8
};

// Index setters beyond this many namesakes change nothing.
constexpr long kMaxIndex = 1000000;

// The units of a string (a caller's string class by its toString) as
// bytes, up to its first NUL or first unit beyond 7 bits: no number text
// holds one, and its low byte alone could read as a digit, sign or blank.
std::string bytesOf(KivString const &text) {
  KivRString *real = kivStringUnwrap(text);
  KivString own;
  if (real == nullptr && text.getRealObj() != nullptr) {
    own = text.toString();
    real = kivStringUnwrap(own);
  }
  std::string out;
  if (real == nullptr) return out;
  unsigned short const *u = real->units();
  int32_t const n = real->size();
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n && u[i] != 0 && u[i] < 0x80; ++i)
    out.push_back(static_cast<char>(u[i]));
  return out;
}

long low32(long long v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// A floating value toward zero; NaN, infinities and values outside the
// signed 64-bit range give INT64_MIN.
long long truncated(double x) {
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<long long>(x);
}

int nonZero(double x) { return x < 0 || x > 0 ? 1 : 0; }

long integerOf(KivString const &text) { return KivInteger::valueOf(text).intValue(); }

// A signed 64-bit decimal: leading C white space, one sign, digits (modulo
// 2^64), up to the first other character; 0 without digits.
long long longOf(KivString const &text) {
  std::string const s = bytesOf(text);
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    v = v * 10u + static_cast<uint64_t>(s[i] - '0');
  if (negative) v = 0u - v;
  return static_cast<long long>(v);
}

double doubleOf(KivString const &text) { return kivDOMTextToDouble(bytesOf(text).c_str()); }
float floatOf(KivString const &text) { return kivDOMTextToFloat(bytesOf(text).c_str()); }

// The text of the element's first text child (CDATA too when asked); the
// null object when there is none. The element holds a chain.
KivString childText(KivRDOMParentNode *element, bool cdata) {
  for (KivRDOMChildNode *c = element->_content().first; c != nullptr; c = c->_nextLink()) {
    long const type = c->getNodeType();
    if (type == kivNodeTypeText || (cdata && type == kivNodeTypeCDATASection))
      return c->getNodeValue();
  }
  return KivString();
}

// The value as a text, for the readers of text: an inline string, an
// object's toString, the text child. The null object for a number kind.
KivString textValue(KivRDOMParentNode *element) {
  switch (element->_contentKind()) {
    case KivRDOMParentNode::kivContentString:
      return kivStringWrap(element->_content().string);
    case KivRDOMParentNode::kivContentObject:
      return element->_content().object->toString();
    case KivRDOMParentNode::kivContentChain:
      return childText(element, false);
    default:
      return KivString();
  }
}

// The inline number of a number kind as a double (0 for the others).
double numberValue(KivRDOMParentNode *element) {
  KivRDOMParentNode::ChildValue const &v = element->_content();
  switch (element->_contentKind()) {
    case KivRDOMParentNode::kivContentLong:
      return v.integer;
    case KivRDOMParentNode::kivContentBool:
      return v.boolean != 0 ? 1.0 : 0.0;
    case KivRDOMParentNode::kivContentLongLong:
      return static_cast<double>(v.longValue);
    case KivRDOMParentNode::kivContentFloat:
      return v.floatValue;
    case KivRDOMParentNode::kivContentDouble:
      return v.doubleValue;
    default:
      return 0.0;
  }
}

// The seconds since 1970 of an inline date (kind 3), as the unsigned count
// its getSeconds answers.
long long dateSeconds(KivRDOMParentNode *element) {
  KivDate const date = kivDOMHandle<KivDate>(element->_content().object);
  return static_cast<uint32_t>(date.getSeconds());
}

bool isTextKind(int8_t kind) {
  return kind == KivRDOMParentNode::kivContentString ||
         kind == KivRDOMParentNode::kivContentObject || kind == KivRDOMParentNode::kivContentChain;
}

}  // namespace

// ---------------------------------------------------------------------------
// Setters.

KivDOMNode KivRDOMElement::_set(long tag, KivDOMElement &child, long index) {
  if (child.getRealObj() == nullptr) return KivDOMNode();
  KivDOMNode none;
  if (index <= 0) {
    KivRDOMElement *old = getNamedItem(tag, none);
    if (old != nullptr)
      replaceChild(child, kivDOMHandle<KivDOMNode>(old));
    else
      appendChild(child);
    return child;
  }
  if (index > kMaxIndex) return KivDOMNode();
  // The namesakes by tag among the direct child elements.
  std::vector<KivRDOMElement *> namesakes;
  if (_contentKind() == kivContentChain) {
    for (KivRDOMChildNode *c = _content().first; c != nullptr; c = c->_nextLink()) {
      if (c->getNodeType() != kivNodeTypeElement) continue;
      KivRDOMElement *e = KivBridgeCore::asReal<KivRDOMElement>(c);
      if (e != nullptr && e->getNodeID() == tag) namesakes.push_back(e);
    }
  }
  long const n = static_cast<long>(namesakes.size());
  if (index < n) {
    replaceChild(child, kivDOMHandle<KivDOMNode>(namesakes[static_cast<size_t>(index)]));
    return child;
  }
  // Every filler is made before anything is placed.
  std::vector<KivDOMElement> fillers;
  for (long i = n; i < index; ++i) {
    KivDOMElement filler = _newRecord(tag);
    if (filler.getRealObj() == nullptr) return KivDOMNode();
    fillers.push_back(filler);
  }
  for (KivDOMElement &filler : fillers) appendChild(filler);
  appendChild(child);
  return child;
}

namespace {

// A new child named by tag, made by element's maker document, filled by
// fill (the new child's real object), placed by the element's common step
// and given its data type (0: none) through its bridge.
template <class Fill>
KivDOMNode setValue(KivRDOMElement *element, long tag, long index, long dataType, Fill fill) {
  // Refused before the child is filled: filling takes a node from its tree.
  if (index > kMaxIndex) return KivDOMNode();
  KivDOMElement child = element->_newRecord(tag);
  KivRDOMElement *c = kivDOMReal<KivRDOMElement>(child);
  if (c == nullptr) return KivDOMNode();
  fill(c);
  KivDOMNode placed = element->_set(tag, child, index);
  if (placed.getRealObj() != nullptr && dataType != 0) child.setDataType(dataType);
  return placed;
}

}  // namespace

#define KIV_DOM_SET_FORMS_(TYPE, KIND)                                                 \
  KivDOMNode KivRDOMElement::set(long tag, TYPE value, long index) {                   \
    return setValue(this, tag, index, KIND,                                            \
                    [&](KivRDOMElement *c) { c->appendChild(value, nullptr); });       \
  }                                                                                    \
  KivDOMNode KivRDOMElement::set(KivString const &name, TYPE value, long index) {      \
    return set(KivProcess::nameToTag(name), value, index);                             \
  }                                                                                    \
  KivDOMNode KivRDOMElement::set(long tag, TYPE value) { return set(tag, value, 0L); } \
  KivDOMNode KivRDOMElement::set(KivString const &name, TYPE value) {                  \
    return set(KivProcess::nameToTag(name), value, 0L);                                \
  }

KIV_DOM_SET_FORMS_(long, kivTypeInt)
KIV_DOM_SET_FORMS_(long long, kivTypeI8)
KIV_DOM_SET_FORMS_(float, kivTypeR4)
KIV_DOM_SET_FORMS_(double, kivTypeFloat)
KIV_DOM_SET_FORMS_(KivString const &, kivTypeString)
#undef KIV_DOM_SET_FORMS_

KivDOMNode KivRDOMElement::set(long tag, KivDate const &date, long index) {
  return setValue(this, tag, index, kivTypeDate, [&](KivRDOMElement *c) {
    // A date that is this element or an ancestor would hold its own holder:
    // a cycle of counted references that nothing frees.
    KivRDOMNode *d = kivDOMReal<KivRDOMNode>(date);
    if (d != nullptr && !_isSelfOrAncestor(d)) c->appendChild(const_cast<KivDate &>(date), nullptr);
  });
}
KivDOMNode KivRDOMElement::set(KivString const &name, KivDate const &date, long index) {
  return set(KivProcess::nameToTag(name), date, index);
}
KivDOMNode KivRDOMElement::set(long tag, KivDate const &date) { return set(tag, date, 0L); }
KivDOMNode KivRDOMElement::set(KivString const &name, KivDate const &date) {
  return set(KivProcess::nameToTag(name), date, 0L);
}

KivDOMNode KivRDOMElement::set(long tag, KivDOMNode const &node, long index) {
  return setValue(this, tag, index, 0, [&](KivRDOMElement *c) {
    // Taking this element or an ancestor would unlink this element.
    KivRDOMNode *n = kivDOMReal<KivRDOMNode>(node);
    if (n != nullptr && !_isSelfOrAncestor(n)) c->appendChild(node);
  });
}
KivDOMNode KivRDOMElement::set(KivString const &name, KivDOMNode const &node, long index) {
  return set(KivProcess::nameToTag(name), node, index);
}
KivDOMNode KivRDOMElement::set(long tag, KivDOMNode const &node) { return set(tag, node, 0L); }
KivDOMNode KivRDOMElement::set(KivString const &name, KivDOMNode const &node) {
  return set(KivProcess::nameToTag(name), node, 0L);
}
KivDOMNode KivRDOMElement::set(long tag) { return set(tag, KivDOMNode(), 0L); }
KivDOMNode KivRDOMElement::set(KivString const &name) {
  return set(KivProcess::nameToTag(name), KivDOMNode(), 0L);
}

KivDOMNode KivRDOMElement::set(KivDOMElement const &element) {
  if (element.getRealObj() == nullptr) return KivDOMNode();
  KivDOMElement e = element;
  _set(element.getNodeID(), e, 0L);
  return e;
}

KivDOMNode KivRDOMElement::setBool(long tag, int value, long index) {
  return setValue(this, tag, index, kivTypeBoolean,
                  [&](KivRDOMElement *c) { c->appendChild(value, nullptr); });
}
KivDOMNode KivRDOMElement::setBool(KivString const &name, int value, long index) {
  return setBool(KivProcess::nameToTag(name), value, index);
}
KivDOMNode KivRDOMElement::setBool(long tag, int value) { return setBool(tag, value, 0L); }
KivDOMNode KivRDOMElement::setBool(KivString const &name, int value) {
  return setBool(KivProcess::nameToTag(name), value, 0L);
}

void KivRDOMElement::setString(KivString const &value) {
  KivRDOMChildNode *first = _firstChild();
  if (first != nullptr) {
    KivDOMNode old = kivDOMHandle<KivDOMNode>(first);
    removeChild(old);
  }
  appendChild(value, nullptr);
}

// ---------------------------------------------------------------------------
// Getters.

KivString KivRDOMElement::getString(long tag) {
  KivDOMElement child = get(tag);
  return child.getRealObj() != nullptr ? child.getString() : KivString();
}

KivString KivRDOMElement::getString(KivString const &name) {
  return getString(KivProcess::nameToTag(name));
}

KivString KivRDOMElement::getString() {
  ChildValue const &v = _content();
  switch (_contentKind()) {
    case kivContentString:
      return kivStringWrap(v.string);
    case kivContentLong:
      return KivString::valueOf(static_cast<long>(v.integer));
    case kivContentBool:
      return KivString(v.boolean != 0 ? "1" : "0");
    case kivContentLongLong:
      return KivString::valueOf(v.longValue);
    case kivContentFloat:
      return KivString::valueOf(v.floatValue);
    case kivContentDouble:
      return KivString::valueOf(v.doubleValue);
    case kivContentDate:
    case kivContentObject:
      return v.object->toString();
    default:
      return childText(this, true);
  }
}

long KivRDOMElement::getInteger() {
  ChildValue const &v = _content();
  switch (_contentKind()) {
    case kivContentLong:
      return v.integer;
    case kivContentBool:
      return v.boolean;
    case kivContentLongLong:
      return low32(v.longValue);
    case kivContentFloat:
      return low32(truncated(v.floatValue));
    case kivContentDouble:
      return low32(truncated(v.doubleValue));
    case kivContentDate:
      return low32(dateSeconds(this));
    default: {
      KivString const text = textValue(this);
      return text.getRealObj() != nullptr ? integerOf(text) : 0;
    }
  }
}

int KivRDOMElement::getBool() {
  ChildValue const &v = _content();
  switch (_contentKind()) {
    case kivContentBool:
      return v.boolean;
    case kivContentLong:
      return v.integer != 0 ? 1 : 0;
    case kivContentLongLong:
      return v.longValue != 0 ? 1 : 0;
    case kivContentFloat:
      return nonZero(v.floatValue);
    case kivContentDouble:
      return nonZero(v.doubleValue);
    case kivContentDate:
      return getLong() != 0 ? 1 : 0;
    default:
      return getInteger() != 0 ? 1 : 0;
  }
}

long long KivRDOMElement::getLong() {
  ChildValue const &v = _content();
  switch (_contentKind()) {
    case kivContentLong:
      return v.integer;
    case kivContentBool:
      return v.boolean != 0 ? 1 : 0;
    case kivContentLongLong:
      return v.longValue;
    case kivContentFloat:
      return truncated(v.floatValue);
    case kivContentDouble:
      return truncated(v.doubleValue);
    case kivContentDate:
      return dateSeconds(this);
    default: {
      KivString const text = textValue(this);
      return text.getRealObj() != nullptr ? longOf(text) : 0;
    }
  }
}

float KivRDOMElement::getFloat() {
  int8_t const kind = _contentKind();
  if (kind == kivContentFloat) return _content().floatValue;
  if (kind == kivContentDate) return static_cast<float>(getLong());
  if (!isTextKind(kind)) return static_cast<float>(numberValue(this));
  KivString const text = textValue(this);
  return text.getRealObj() != nullptr ? floatOf(text) : 0.0f;
}

double KivRDOMElement::getDouble() {
  int8_t const kind = _contentKind();
  if (kind == kivContentDate) return static_cast<double>(getLong());
  if (!isTextKind(kind)) return numberValue(this);
  KivString const text = textValue(this);
  return text.getRealObj() != nullptr ? doubleOf(text) : 0.0;
}

KivDate KivRDOMElement::getDate() {
  int8_t const kind = _contentKind();
  if (kind == kivContentDate) return kivDOMHandle<KivDate>(_content().object);
  // An object's value is a new date with nothing set.
  if (kind == kivContentObject) return KivDate(getObject(kivClassDate));
  if (isTextKind(kind)) {
    // An inline string or the text child, read as date text; no text child
    // gives an empty handle.
    KivString const text = textValue(this);
    if (text.getRealObj() == nullptr) return KivDate();
    KivDate date(getObject(kivClassDate));
    date.setTime(text);
    return date;
  }
  // A number: seconds since 1970, the 32 bits getInteger reads.
  KivDate date(getObject(kivClassDate));
  date.setSeconds(getInteger());
  return date;
}

KivObject KivRDOMElement::getKivObject() {
  int8_t const kind = _contentKind();
  if (kind == kivContentObject) return kivDOMHandle<KivObject>(_content().object);
  if (kind == kivContentChain) return KivObject();
  return getObject(kivClassObject);
}
