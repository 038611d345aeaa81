/*
 * Reads report a missing result as an empty handle or false, and they build on each other: the
 * integer read goes through the text read, and the child look-up by name through the one by tag.
 * Nothing is kept between calls.
 */
#include "xml/KivProcessValues.h"

#include <KivByteArray.h>
#include <KivDOMDocument.h>
#include <KivDOMNode.h>
#include <KivProcess.h>
#include <KivString.h>

#include <charconv>
#include <cstring>

#include "xml/KivDOMInternals.h"

namespace {}  // namespace

bool kivNodeIsElement(KivDOMNode &node) { return node.getNodeType() == kivNodeTypeElement; }

KivDOMElement kivElementChild(KivDOMElement &element, KivString const &name) {
  // An empty element handle is answered here, before name is turned into a tag.
  if (element.getRealObj() == nullptr) return KivDOMElement();
  return kivElementChild(element, KivProcess::nameToTag(name));
}

KivDOMElement kivElementChild(KivDOMElement &element, long tag) {
  // An unnamed tag names no child here.
  if (tag == 0) return KivDOMElement();
  return element.get(tag);
}

bool kivElementText(KivDOMElement &element, KivString *out) {
  KivString text = element.getString();
  if (text.getRealObj() == nullptr) return false;
  *out = text;
  return true;
}

bool kivElementInteger(KivDOMElement &element, long *out) {
  KivString text;
  if (!kivElementText(element, &text)) return false;
  KivByteArray bytes = text.trim().getBytes();
  char const *p = static_cast<char *>(bytes);
  if (p == nullptr) return false;
  char const *end = p + std::strlen(p);
  long value = 0;
  std::from_chars_result r = std::from_chars(p, end, value);
  // The whole trimmed text must be consumed: " 42 " gives 42, but "42x" stops at x and fails, as
  // do "+42" and a number too large for long; *out then stays unchanged.
  if (r.ec != std::errc() || r.ptr != end || p == end) return false;
  *out = value;
  return true;
}

void kivElementSetText(KivDOMElement &element, KivString const &value) { element.setString(value); }

void kivElementSetChildText(KivDOMElement &element, KivString const &name, KivString const &value) {
  element.set(name, value);
}
