// The filter class: the builder, and the evaluation of an expression tree
// against a target.
#include <KivDOMDocument.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivInteger.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivXPointer.h>

#include <atomic>
#include <cstdint>

#include "collections/elements/KivListUpper.h"
#include "core/KivLogSink.h"
#include "events/KivRFilter.h"
#include "xml/KivDOMInternals.h"

// Builds filter expressions as DOM trees and evaluates them against a target element. The
// appendExpression forms turn names, tags and numbers into nodes step by step until one form
// assembles the comparison, and appendOperator wraps what the filter holds so far. Evaluation
// starts at the filter's first element child and recurses through Or, And and Not down to
// comparisons, whose operands are literal texts or paths read below the target. Results are 1 for
// holds and 0 for not. An empty filter passes.
KIV_BRIDGE_DEFINE(KivFilter)

namespace {

enum : long {
  kivNodeElement = 7,
  kivTagOr = 0x4003b,
  kivTagAnd = 0x4003c,
  kivTagGt = 0x4003d,
  kivTagGte = 0x4003e,
  kivTagLt = 0x4003f,
  kivTagLte = 0x40040,
  kivTagEqual = 0x40041,
  kivTagEquivalence = 0x40066,
  kivTagNotEqual = 0x40068,
  kivTagBeginsWith = 0x40069,
  kivTagEndsWith = 0x4006a,
  kivTagContains = 0x4006b,
  kivTagNot = 0x4011e,
  kivTagExists = 0x400e3,
  kivTagBitAnd = 0x400fe,
  kivTagBitOr = 0x400ff,
  kivTagCaseSensitive = 0x40121,
};

// The operators that appendExpression builds.
bool kivFilterIsComparison(long op) {
  // A gate for building only: Or, And, Not and Exists are refused here, and the first three can
  // come from appendOperator, which does not ask this function.
  switch (op) {
    case kivTagGt:
    case kivTagGte:
    case kivTagLt:
    case kivTagLte:
    case kivTagEqual:
    case kivTagEquivalence:
    case kivTagNotEqual:
    case kivTagBeginsWith:
    case kivTagEndsWith:
    case kivTagContains:
    case kivTagBitAnd:
    case kivTagBitOr:
      return true;
    default:
      return false;
  }
}

// The first whitespace-only operand or Not child met logs one debug line:
// an indented filter compares its indentation.
std::atomic<bool> gWhitespaceNoted{false};

void kivFilterNoteWhitespace(KivString const &text) {
  // The relaxed load spares the scan once the line has been logged. The exchange further down
  // decides between threads that get there together, so one of them logs. An empty text counts as
  // white space too, since the loop finds nothing against it.
  if (gWhitespaceNoted.load(std::memory_order_relaxed)) return;
  long const n = text.length();
  for (long i = 0; i < n; ++i) {
    unsigned short const c = text.charAt(i);
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
  }
  if (!gWhitespaceNoted.exchange(true))
    kivLogLine(KIV_LOG_DEBUG,
               "Filter: a white-space text is an operand (or a true Not child); write filters "
               "without white space between elements");
}

// An operand's value: a literal's text, or the getString of the element at
// its path below target. has is false when the path reaches nothing.
struct KivOperand {
  // Keeps a path that reaches nothing apart from an element whose string is empty: the first fails
  // a comparison, the second takes part in it.
  bool has;
  KivString value;
};

KivOperand kivFilterOperand(KivDOMNode const &operand, KivDOMElement const &base) {
  // Any node that is not an element is a literal, white space included, and always has a value.
  if (operand.getNodeType() != kivNodeElement) {
    KivString text = operand.getNodeValue();
    kivFilterNoteWhitespace(text);
    return KivOperand{true, text};
  }
  // An element without element children names a single step, looked up by its ID. This spares
  // building a path.
  KivDOMNode next = operand.getFirstChild(kivNodeElement);
  if (next.getRealObj() == nullptr) {
    KivDOMElement found = base.get(operand.getNodeID());
    if (found.getRealObj() == nullptr) return KivOperand{false, KivString()};
    return KivOperand{true, found.getString()};
  }
  KivString path = operand.getNodeName();
  // Each nested first element child adds a step: an operand a holding b holding c becomes the path
  // a.b.c. Further siblings at a level are not read.
  for (; next.getRealObj() != nullptr; next = next.getFirstChild(kivNodeElement))
    path = path.concat(KivString(".")).concat(next.getNodeName());
  KivDOMElement found(base.find(KivXPointer(path), 0));
  if (found.getRealObj() == nullptr) return KivOperand{false, KivString()};
  return KivOperand{true, found.getString()};
}

int32_t kivFilterNumber(KivString const &text) {
  return static_cast<int32_t>(KivInteger::valueOf(text).intValue());
}

// -1, 0 or 1 as left is below, equal to or above right.
int kivFilterCompare(KivOperand const &left, KivOperand const &right, bool numeric, bool caseless) {
  // Numeric comparison reads both texts as 32-bit signed integers, so 10 is above 9 whatever their
  // order as text.
  if (numeric) {
    int32_t const a = kivFilterNumber(left.value), b = kivFilterNumber(right.value);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  int const c = caseless ? left.value.toLowerCase().compareTo(right.value.toLowerCase())
                         : left.value.compareTo(right.value);
  // Only the sign of compareTo is used, so its size does not matter to callers.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool kivFilterPairHolds(long op, KivOperand const &left, KivOperand const &right, bool numeric,
                        bool caseless) {
  // Ordering and equality return from this first switch; the text searches below lower both sides
  // themselves when caseless. The numeric flag affects the four ordering operators only: Equal
  // compares texts, so 07 and 7 are not equal.
  switch (op) {
    case kivTagGt:
      return kivFilterCompare(left, right, numeric, caseless) > 0;
    case kivTagGte:
      return kivFilterCompare(left, right, numeric, caseless) >= 0;
    case kivTagLt:
      return kivFilterCompare(left, right, numeric, caseless) < 0;
    case kivTagLte:
      return kivFilterCompare(left, right, numeric, caseless) <= 0;
    case kivTagEqual:
      return (caseless ? left.value.equalsIgnoreCase(right.value)
                       : left.value.equals(right.value)) != 0;
    default:
      break;
  }
  KivString const a = caseless ? left.value.toLowerCase() : left.value;
  KivString const b = caseless ? right.value.toLowerCase() : right.value;
  switch (op) {
    case kivTagBeginsWith:
      return a.startsWith(b) != 0;
    case kivTagEndsWith:
      return a.endsWith(b) != 0;
    default:
      return a.indexOf(b) != -1;  // Contains
  }
}

// A chained comparison: each operand against the next, read lazily.
int kivFilterChain(KivDOMNode const &expression, long op, KivDOMElement const &target,
                   bool caseless) {
  bool numeric = false;
  // Ordering operators turn numeric through the expression's data type or its dt attribute being
  // int, the one that appendExpression sets for a long value.
  if (op == kivTagGt || op == kivTagGte || op == kivTagLt || op == kivTagLte) {
    KivDOMElement const e(expression);
    numeric =
        e.getDataType() == 1 ||
        (e.hasAttributes() != 0 && e.getAttribute(KivString("dt")).equals(KivString("int")) != 0);
  }
  KivDOMNode node = expression.getFirstChild();
  // With fewer than two operands there is no pair to fail, so the chain holds.
  if (node.getRealObj() == nullptr) return 1;
  KivDOMNode next = node.getNextSibling();
  if (next.getRealObj() == nullptr) return 1;
  KivOperand left = kivFilterOperand(node, target);
  // Gt over 5, 3, 1 tests 5 > 3, then 3 > 1, and holds. Over 5, 1, 3 it fails at the second pair.
  // The first failing pair ends the loop, so later operands are not looked up.
  for (; next.getRealObj() != nullptr; next = next.getNextSibling()) {
    KivOperand right = kivFilterOperand(next, target);
    // A path that reaches nothing fails the chain, whatever the operator. NotEqual inverts this
    // result and so holds for a missing operand.
    if (!left.has || !right.has) return 0;
    if (!kivFilterPairHolds(op, left, right, numeric, caseless)) return 0;
    // The right operand becomes the next left one, so each is read once.
    left = right;
  }
  return 1;
}

// Comparison is case-sensitive unless the attribute says false, in any letter case; an absent
// attribute or another value leaves it so.
bool kivFilterCaseless(KivDOMNode const &expression) {
  // Most expressions carry no attribute: no name to look up then.
  if (expression.hasAttributes() == 0 || expression.isOfType(kivClassDomElement) == 0) return false;
  KivString const value =
      KivDOMElement(expression).getAttribute(KivProcess::tagToName(kivTagCaseSensitive));
  return value.getRealObj() != nullptr && value.equalsIgnoreCase(KivString("false")) != 0;
}

// One expression; the target is taken as an element once, by the caller.
int kivFilterEval(KivDOMNode const &expression, KivDOMElement const &target) {
  // A null expression sets no condition and holds.
  if (expression.getRealObj() == nullptr) return 1;
  long const op = expression.getNodeID();
  switch (op) {
    case kivTagOr:
      // Stops at the first child that holds. Text between the children is skipped, and an Or
      // without element children does not hold, while an And without any does.
      for (KivDOMNode c = expression.getFirstChild(kivNodeElement); c.getRealObj() != nullptr;
           c = c.getNextSibling(kivNodeElement))
        if (kivFilterEval(c, target) != 0) return 1;
      return 0;
    case kivTagAnd:
      for (KivDOMNode c = expression.getFirstChild(kivNodeElement); c.getRealObj() != nullptr;
           c = c.getNextSibling(kivNodeElement))
        if (kivFilterEval(c, target) == 0) return 0;
      return 1;
    case kivTagNot:
      // Holds only if none of its children holds, so Not over two children means neither. Unlike
      // Or and And it visits text children as well; a text evaluates as true and makes the Not
      // fail.
      for (KivDOMNode c = expression.getFirstChild(); c.getRealObj() != nullptr;
           c = c.getNextSibling()) {
        if (c.getNodeType() != kivNodeElement) kivFilterNoteWhitespace(c.getNodeValue());
        if (kivFilterEval(c, target) != 0) return 0;
      }
      return 1;
    case kivTagGt:
    case kivTagGte:
    case kivTagLt:
    case kivTagLte:
    case kivTagEqual:
    case kivTagBeginsWith:
    case kivTagEndsWith:
    case kivTagContains:
      return kivFilterChain(expression, op, target, kivFilterCaseless(expression));
    case kivTagNotEqual:
      // The whole Equal chain is negated, not each pair: over a, a, b the second pair differs, so
      // NotEqual holds. With a single operand Equal holds and NotEqual does not.
      return kivFilterChain(expression, kivTagEqual, target, kivFilterCaseless(expression)) != 0
                 ? 0
                 : 1;
    // Looks only at the first child's ID directly below the target; elements nested in that child
    // are not followed as a path.
    case kivTagExists: {
      KivDOMNode first = expression.getFirstChild();
      long const tag = first.getRealObj() != nullptr ? first.getNodeID() : 0;
      return target.get(tag).getRealObj() != nullptr ? 1 : 0;
    }
    // Any ID without a case holds, which is also how a text child of Not comes out true.
    default:
      return 1;
  }
}

}  // namespace

int kivFilterEvaluate(KivDOMNode const &expression, KivDOMNode const &target) {
  // The target is converted to an element once here; the recursion then passes it by reference.
  return kivFilterEval(expression, KivDOMElement(target));
}

int kivFilterPasses(KivDOMNode const &filter, KivDOMNode const &target) {
  // A null filter rejects every target, while a filter without an element child accepts every
  // target. Only the first element child is evaluated.
  if (filter.getRealObj() == nullptr) return 0;
  KivDOMNode root = filter.getFirstChild(kivNodeElement);
  if (root.getRealObj() == nullptr) return 1;
  return kivFilterEvaluate(root, target);
}

int kivListFilterPasses(KivFilter const &filter, KivDOMNode const &target) {
  // A filter object answers through its bridge (a derived class's own
  // evaluation included); any other element filters by its content.
  if (kivDOMReal<KivRFilter>(filter) != nullptr) return filter.passes(target);
  return kivFilterPasses(filter, target);
}

// ---------------------------------------------------------------------------
// Operand values without a filter.

void KivFilter::getOperandValue(KivString &result, long tag, KivDOMNode const &target) {
  KivDOMElement found = KivDOMElement(target).get(tag);
  // An element not found gives an empty string, or 0 in the long form, so callers cannot tell it
  // from one that holds that value.
  result = found.getRealObj() != nullptr ? found.getString() : KivString();
}

void KivFilter::getOperandValue(long &result, long tag, KivDOMNode const &target) {
  KivDOMElement found = KivDOMElement(target).get(tag);
  result = found.getRealObj() != nullptr ? found.getInteger() : 0;
}

void KivFilter::getOperandValue(KivString &result, KivXPointer const &path,
                                KivDOMNode const &target) {
  KivDOMElement found(KivDOMElement(target).find(path, 0));
  result = found.getRealObj() != nullptr ? found.getString() : KivString();
}

void KivFilter::getOperandValue(KivString &result, KivDOMNode const &operand,
                                KivDOMNode const &target) {
  // Uses the same operand reading as the comparisons, so nested elements work as a path and a text
  // stands for itself.
  KivOperand const value = kivFilterOperand(operand, KivDOMElement(target));
  result = value.has ? value.value : KivString();
}

void KivFilter::getOperandValue(long &result, KivDOMNode const &operand, KivDOMNode const &target) {
  // An element operand is looked up by its own ID, and a literal is parsed as an integer.
  if (operand.getNodeType() == kivNodeElement)
    getOperandValue(result, operand.getNodeID(), target);
  else
    result = KivInteger::valueOf(operand.getNodeValue()).intValue();
}

// ---------------------------------------------------------------------------
// The real object.

KivRFilter::KivRFilter() : KivRDOMElement(static_cast<long>(kivClassFilter)) {}

KivObject KivRFilter::createAnother() { return KivObject(new KivRFilter()); }

int KivRFilter::isOfType(long classID) {
  // Answers for its own class and for whatever the element base class answers.
  return classID == kivClassFilter ? 1 : KivRDOMElement::isOfType(classID);
}

int KivRFilter::evaluate(KivDOMNode const &expression, KivDOMNode const &target) const {
  return kivFilterEvaluate(expression, target);
}

int KivRFilter::passes(KivDOMNode const &target) {
  KivDOMNode root = getFirstChild(kivNodeElement);
  // Same rule as kivFilterPasses: no expression, no condition.
  if (root.getRealObj() == nullptr) return 1;
  return evaluate(root, target);
}

KivDOMElement KivRFilter::_newElement(long tag) {
  // Prefers the document that owns the filter, then the factory's default one. Without either, the
  // element comes from getObject and gets its tag set by hand.
  KivDOMDocument doc = getOwnerDocument();
  if (doc.getRealObj() == nullptr) doc = KivFactory::getDefaultDoc();
  if (doc.getRealObj() != nullptr) return doc.createElement(tag);
  KivDOMElement made(getObject(kivClassDomElement));
  made.setNodeID(tag);
  return made;
}

KivDOMNode KivRFilter::_newText(KivString const &text) {
  KivDOMDocument doc = getOwnerDocument();
  if (doc.getRealObj() == nullptr) doc = KivFactory::getDefaultDoc();
  return doc.createTextNode(text);
}

KivFilter const *KivRFilter::_outerFilter() {
  // Null when there is no outer object or it is not a KivFilter; callers then use the form in this
  // class directly.
  return dynamic_cast<KivFilter const *>(getRealOuterObj());
}

// Form 1: the only one that builds.
KivDOMNode KivRFilter::appendExpression(KivDOMElement const &field, long op,
                                        KivDOMNode const &value) {
  // An operator outside the list gives an empty node and leaves the filter unchanged.
  if (!kivFilterIsComparison(op)) return KivDOMNode();
  KivDOMElement expression = _newElement(op);
  if (expression.getRealObj() == nullptr) return KivDOMNode();
  // The field goes in before the value because evaluation takes operands in child order: field 7,
  // Gt, value 5 must read as 7 > 5. A null field or value is left out.
  if (field.getRealObj() != nullptr) expression.set(field);
  if (value.getRealObj() != nullptr) expression.appendChild(value);
  // Evaluation reads only the filter's first element child, so a second expression counts only
  // after appendOperator puts both under one operator.
  appendChild(expression);
  return expression;
}

// The preparing forms reach the next form through an aggregating handle,
// so that a class derived from the handle can take it over.
KivDOMNode KivRFilter::appendExpression(long field, long op, KivDOMNode const &value) {
  // Turns the tag into an empty element, which evaluation later reads as a one-step path below the
  // target.
  KivDOMElement element = _newElement(field);
  if (KivFilter const *outer = _outerFilter()) return outer->appendExpression(element, op, value);
  return appendExpression(element, op, value);
}

KivDOMNode KivRFilter::appendExpression(KivString const &field, long op, KivDOMNode const &value) {
  long const tag = KivProcess::nameToTag(field);
  if (KivFilter const *outer = _outerFilter()) return outer->appendExpression(tag, op, value);
  return appendExpression(tag, op, value);
}

KivDOMNode KivRFilter::appendExpression(long field, long op, KivString const &value) {
  // A string value becomes a text node, that is, a literal operand; the field is still a tag for
  // the next form to convert.
  KivDOMNode text = _newText(value);
  if (KivFilter const *outer = _outerFilter()) return outer->appendExpression(field, op, text);
  return appendExpression(field, op, text);
}

KivDOMNode KivRFilter::appendExpression(KivString const &field, long op, KivString const &value) {
  long const tag = KivProcess::nameToTag(field);
  if (KivFilter const *outer = _outerFilter()) return outer->appendExpression(tag, op, value);
  return appendExpression(tag, op, value);
}

KivDOMNode KivRFilter::appendExpression(long field, long op, long value) {
  // The text is the low 32 bits as signed decimal, as comparison reads it.
  KivDOMNode text = _newText(KivString::valueOf(value));
  KivFilter const *outer = _outerFilter();
  KivDOMNode made = outer != nullptr ? outer->appendExpression(field, op, text)
                                     : appendExpression(field, op, text);
  KivDOMElement expression(made);
  // The next form may have refused the operator and returned an empty node. Otherwise dt marks the
  // finished expression as int, so that the ordering operators compare numbers instead of text.
  if (expression.getRealObj() != nullptr)
    expression.setAttribute(KivString("dt"), KivString("int"));
  return made;
}

KivDOMNode KivRFilter::appendExpression(KivString const &field, long op, long value) {
  long const tag = KivProcess::nameToTag(field);
  if (KivFilter const *outer = _outerFilter()) return outer->appendExpression(tag, op, value);
  return appendExpression(tag, op, value);
}

KivDOMNode KivRFilter::appendOperator(long op) {
  KivDOMElement wrapper = _newElement(op);
  if (wrapper.getRealObj() == nullptr) return KivDOMNode();
  KivDOMNode target = wrapper;
  // The children move out before the wrapper goes in, so the wrapper does not end up among the
  // nodes moved into it. A filter holding A and B becomes one And holding A and B, and the wrapper
  // is the new root.
  transferChildren(target);
  appendChild(wrapper);
  return wrapper;
}

KivDOMNode KivRFilter::appendOperator(KivString const &op) {
  return appendOperator(KivProcess::nameToTag(op));
}

namespace {
// The filter whose bitCare is forwarding on this thread: a handle that
// lacks its own form would send the call back here without end.
thread_local KivRFilter const *tBitCareActive = nullptr;
}  // namespace

KivDOMNode KivRFilter::bitCare(long field, long op, long value) {
  // This class builds nothing for bitCare itself: without an aggregating filter the answer is an
  // empty node.
  KivFilter const *outer = _outerFilter();
  if (outer == nullptr) return KivDOMNode();
  // Being active already means the outer handle's call came back to this same filter, so
  // forwarding again would recurse without end.
  if (tBitCareActive == this) {
    kivLogLine(KIV_LOG_DEBUG,
               "Filter: bitCare reached the filter again through its aggregating handle, which "
               "does not override it; answered empty");
    return KivDOMNode();
  }
  // The earlier value is restored after the call, since another filter's bitCare may be forwarding
  // further up on this thread.
  KivRFilter const *previous = tBitCareActive;
  tBitCareActive = this;
  KivDOMNode made = outer->bitCare(field, op, value);
  tBitCareActive = previous;
  return made;
}

KivDOMNode KivRFilter::bitCare(KivString const &field, long op, long value) {
  long const tag = KivProcess::nameToTag(field);
  // Only the name is resolved here; the tag form, reached through the outer handle when there is
  // one, does the rest.
  if (KivFilter const *outer = _outerFilter()) return outer->bitCare(tag, op, value);
  return bitCare(tag, op, value);
}
