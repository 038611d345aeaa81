// KivFilter: the handle of an event filter, itself an element whose first
// element child (the root expression) is a predicate over a target node.
// Made from an element as a handle sharing that element's object.
//
// Expressions are elements named by tag: Or and And over their element
// children, Not over every child node; Gt, Gte, Lt, Lte, Equal, NotEqual,
// BeginsWith, EndsWith and Contains over their operands, chained pair by
// pair (Gt (a, b, c) is a > b and b > c), read lazily; Exists tests whether
// the target has a direct child of the first child's tag. Every other tag
// is true. An operand is a literal (a text child: its text) or a path (an
// element child: its name and those of its chain of first element children
// joined by ".", looked up below the target without creating anything; the
// value is that element's getString). A missing value makes a comparison
// false; fewer than two operands make it true (NotEqual: false). A
// comparison is numeric (32-bit, text through KivInteger::valueOf) when its
// data type is 1 or its "dt" attribute is "int", else text; the attribute
// caseSensitive="false" (any case) on the expression itself makes its
// string tests ignore case.
//
// White space is an operand like any other text, and a text child of Not
// is true: write filters without white space between elements (the writer
// adds none).
//
// The builder: appendExpression (field, op, value) appends op (field,
// value) for the twelve comparison tags (Gt ... Contains, Equivalence,
// BitAnd, BitOr), and answers empty otherwise; the numeric forms mark the
// expression dt="int". appendOperator (op) wraps the whole current content
// in one op element. bitCare has no behaviour: it answers empty (an
// aggregating handle's own form is called when there is one).
//
// passes answers nonzero when the target is accepted; a filter without an
// element child accepts everything. An empty handle, and a handle on an
// element that is not a filter, answer 0 (the evaluation itself works on
// any element, for callers inside the library). The null object answers
// empty nodes and 0.
#ifndef KIV_KIVFILTER_H
#define KIV_KIVFILTER_H

#include <KivDOMElement.h>

class KivString;
class KivXPointer;

// (handle, handle base, real class, real base, class ID, shape)
#define KivFilter_CLASS (KivFilter, KivDOMElement, KivRFilter, KivRDOMElement, kivClassFilter, SAFE)
#define KivFilter_BRIDGES(X, C)                                                                  \
  X(C, KivDOMNode, appendExpression,                                                             \
    (KivDOMElement const &field, long op, KivDOMNode const &value), (field, op, value))          \
  X(C, KivDOMNode, appendExpression, (long field, long op, KivDOMNode const &value),             \
    (field, op, value))                                                                          \
  X(C, KivDOMNode, appendExpression, (KivString const &field, long op, KivDOMNode const &value), \
    (field, op, value))                                                                          \
  X(C, KivDOMNode, appendExpression, (long field, long op, KivString const &value),              \
    (field, op, value))                                                                          \
  X(C, KivDOMNode, appendExpression, (KivString const &field, long op, KivString const &value),  \
    (field, op, value))                                                                          \
  X(C, KivDOMNode, appendExpression, (long field, long op, long value), (field, op, value))      \
  X(C, KivDOMNode, appendExpression, (KivString const &field, long op, long value),              \
    (field, op, value))                                                                          \
  X(C, KivDOMNode, appendOperator, (long op), (op))                                              \
  X(C, KivDOMNode, appendOperator, (KivString const &op), (op))                                  \
  X(C, KivDOMNode, bitCare, (long field, long op, long value), (field, op, value))               \
  X(C, KivDOMNode, bitCare, (KivString const &field, long op, long value), (field, op, value))   \
  X(C, int, passes, (KivDOMNode const &target), (target))

class KIV_API KivFilter : public KivDOMElement {
  KIV_HANDLE_CLASS(KivFilter)

 public:
  // Operand values, without a filter object. By tag: the getString (or
  // getInteger, 0 when missing) of target's first child of that tag. By
  // path: the getString of what target's find reaches without creating.
  // By operand node: the operand's value as evaluation reads it (long: an
  // element operand reads target's child of its own tag, no path walk; a
  // text its number). A missing string value is an empty handle.
  static void getOperandValue(KivString &result, long tag, KivDOMNode const &target);
  static void getOperandValue(long &result, long tag, KivDOMNode const &target);
  static void getOperandValue(KivString &result, KivXPointer const &path, KivDOMNode const &target);
  static void getOperandValue(KivString &result, KivDOMNode const &operand,
                              KivDOMNode const &target);
  static void getOperandValue(long &result, KivDOMNode const &operand, KivDOMNode const &target);
};

KIV_BRIDGE_DECLARE(KivFilter)

#endif
