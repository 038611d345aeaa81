#include "xml/KivProcessValues.h"

#include <KivByteArray.h>
#include <KivDOMDocument.h>
#include <KivDOMNode.h>
#include <KivProcess.h>
#include <KivString.h>

#include <charconv>
#include <cstring>

namespace {

constexpr long kNodeElement = 7;
constexpr long kNodeText = 12;
constexpr long kTypeString = 2;

}  // namespace

bool kivNodeIsElement(KivDOMNode &node) { return node.getNodeType() == kNodeElement; }

KivDOMElement kivElementChild(KivDOMElement &element, KivString const &name) {
  if (element.getRealObj() == nullptr) return KivDOMElement();
  return kivElementChild(element, KivProcess::nameToTag(name));
}

KivDOMElement kivElementChild(KivDOMElement &element, long tag) {
  // LATER(element look-ups): get (tag) and get (name) answer this child;
  // until then the children are walked here.
  if (element.getRealObj() == nullptr || tag == 0) return KivDOMElement();
  for (KivDOMNode child = element.getFirstChild(); child.getRealObj() != nullptr;
       child = child.getNextSibling()) {
    if (kivNodeIsElement(child) && child.getNodeID() == tag) return KivDOMElement(child);
  }
  return KivDOMElement();
}

bool kivElementText(KivDOMElement &element, KivString *out) {
  // LATER(element typed values): getString () reads the value; until then
  // the first child is read, which walking turns an inline value into.
  KivDOMNode first = element.getFirstChild();
  if (first.getRealObj() == nullptr || first.getNodeType() != kNodeText) return false;
  *out = first.getNodeValue();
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
  if (r.ec != std::errc() || r.ptr != end || p == end) return false;
  *out = value;
  return true;
}

void kivElementSetText(KivDOMElement &element, KivString const &value) {
  // LATER(element typed values): setString (value) does this; until then the
  // string replaces the content as a value object, which walking the
  // children turns into the text child that kivElementText reads.
  KivString copy = value;
  element.setChild(copy);
}

void kivElementSetChildText(KivDOMElement &element, KivString const &name, KivString const &value) {
  // LATER(element typed values): set (name, value) does this; until then the
  // child is made and its text set here.
  if (element.getRealObj() == nullptr) return;
  KivDOMElement child = kivElementChild(element, name);
  if (child.getRealObj() == nullptr) {
    KivDOMDocument doc = element.getOwnerDocument();
    child = doc.createElement(name);
    if (child.getRealObj() == nullptr) return;
    child.setDataType(kTypeString);
    element.appendChild(child);
  }
  kivElementSetText(child, value);
}
