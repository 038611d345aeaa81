// KivList: an ordered list of references to elements, each entry carrying
// view flags (1 hidden, 2 collapsed, 4 filtered, 8 root-most, 16 has
// children). The list is itself an element named "List": its attributes and
// child nodes are its own, its entries live apart from them.
//
// Positions are of two kinds. A raw position counts every entry from 0; a
// visible position counts only the visible ones: an entry is visible when it
// is not filtered and either not hidden or viewHidden (1) is on. Each
// operation's kind is given below. Positions are compared at full width: a
// position outside its range finds no entry (2^32 + 1 is never 1).
//
//   add (i, e), insertElementAt (e, i)   raw; i at or past the end appends,
//                                        i below 0 inserts first
//   remove (i), removeElementAt, hideElementAt, unhideElementAt, isHidden,
//   isFiltered, hasChildren, isRootMost  raw; 0 / nothing out of range
//   elementAt, indexOf, lastIndexOf, contains, setElementAt, subList,
//   collapseElementAt, expandElementAt   visible
//   remove (e), removeElement (e)        the entry at the visible position
//                                        indexOf (e) finds
//   clear, removeAll ()                  every entry, hidden ones included
//   retainAll (other)                    every entry whose element other
//                                        does not hold (an empty handle as
//                                        other holds everything)
//   removeAll (other)                    other's visible elements in order;
//                                        stops (and answers 0) at the first
//                                        one this list does not hold
//   addAll (other), addAll (i, other)    other's visible elements, at the raw
//                                        end or from raw position i
//   removeRange (from, to)               raw positions from + 1 to to
//   applyResults (results)               from the visible position that the
//                                        list's "Start" child gives: replaces
//                                        while below size, appends beyond
//
// Elements are compared by identity (the same real object). An entry always
// holds an element: add, insertElementAt, setElementAt and applyResults
// refuse an empty handle and the list itself (0 or nothing). addAll, and
// removeAll of this list itself, work on a snapshot of its visible elements.
// elementAt answers the element's outer handle when it has one. isFiltered,
// hasChildren and isRootMost answer the flag's own value (4, 16, 8).
// capacity is size; ensureCapacity, setSize and trimToSize do nothing;
// readNext and readPrevious answer an empty list. hasChildNodes is always 1.
// readNext and readPrevious never take the list's lock: a derived class
// that reads chunks in them must allow every other list call (an append by
// another thread) while one of them runs, and lock what it touches itself.
// cloneNode (1) copies the node name and a deep clone of each visible
// element, with flags 0 (a list met again inside its own clone gets no
// entries); any other argument copies the name only. getParentCollection
// never answers an empty handle. No operation reports an error.
//
// filter (f) sets or clears the filtered flag of every entry, hidden and
// filtered ones included, by f's verdict on the entry's element: a filter
// object answers by its passes, any other element by the evaluation of its
// content, an empty handle passes nothing. sort (s) orders every entry
// (each keeps its flags) by the keys of the sort order s
// (<KivSort.h>), stably: a missing key child first (for a string key it is
// "", as a null string is), a NaN or a key child holding no date last,
// dates latest first, every other value ascending. A key getter that
// changes the list, or a failed allocation, leaves the order as it is.
//
// The XML form, one line: the start tag as the writer writes any element,
// "<Entries>", each visible entry, "</Entries>", the list's children but
// elements named "Entries", the end tag; flags and viewHidden are not
// written, and a list met again inside its own entries on one write writes
// none there. Read back, the elements inside "Entries" become entries in
// order, with flags 0, through add; a list standing directly inside them
// becomes an entry too; text inside "Entries" is dropped, other children
// stay children. A list read from XML runs no element end-of-reading work
// (its "Subscribe" children subscribe nothing).
//
// The null object answers every method with the empty result. Every
// operation takes the list's lock for its whole run once the list is shared
// between threads; the elements themselves are not locked by the list.
#ifndef KIV_KIVLIST_H
#define KIV_KIVLIST_H

#include <KivDOMElement.h>

class KivCollection;
class KivFilter;
class KivList;
class KivSort;

// (handle, handle base, real class, real base, class ID, shape)
#define KivList_CLASS (KivList, KivDOMElement, KivRList, KivRDOMElement, kivClassList, SAFE)
#define KivList_BRIDGES(X, C)                                                               \
  X(C, KivDOMNode, cloneNode, (int deep), (deep))                                           \
  X(C, int, add, (long index, KivDOMElement const &element), (index, element))              \
  X(C, int, add, (KivDOMElement const &element), (element))                                 \
  X(C, int, addAll, (long index, KivList const &other), (index, other))                     \
  X(C, int, addAll, (KivList const &other), (other))                                        \
  X(C, int, addElement, (KivDOMElement const &element), (element))                          \
  X(C, long, capacity, (), ())                                                              \
  X(C, void, clear, (), ())                                                                 \
  X(C, int, contains, (KivDOMElement const &element), (element))                            \
  X(C, int, containsAll, (KivList const &other), (other))                                   \
  X(C, KivDOMElement, elementAt, (long index), (index))                                     \
  X(C, void, ensureCapacity, (long capacity), (capacity))                                   \
  X(C, KivDOMElement, firstElement, (), ())                                                 \
  X(C, long, indexOf, (KivDOMElement const &element, long start), (element, start))         \
  X(C, long, indexOf, (KivDOMElement const &element), (element))                            \
  X(C, void, insertElementAt, (KivDOMElement const &element, long index), (element, index)) \
  X(C, int, isEmpty, (), ())                                                                \
  X(C, KivDOMElement, lastElement, (), ())                                                  \
  X(C, long, lastIndexOf, (KivDOMElement const &element, long start), (element, start))     \
  X(C, long, lastIndexOf, (KivDOMElement const &element), (element))                        \
  X(C, int, remove, (KivDOMElement const &element), (element))                              \
  X(C, int, remove, (long index), (index))                                                  \
  X(C, void, removeAll, (), ())                                                             \
  X(C, int, removeAll, (KivList const &other), (other))                                     \
  X(C, int, removeElementAt, (long index), (index))                                         \
  X(C, int, removeElement, (KivDOMElement const &element), (element))                       \
  X(C, void, removeRange, (long from, long to), (from, to))                                 \
  X(C, void, retainAll, (KivList const &other), (other))                                    \
  X(C, void, setElementAt, (KivDOMElement const &element, long index), (element, index))    \
  X(C, void, setSize, (long size), (size))                                                  \
  X(C, long, size, (), ())                                                                  \
  X(C, KivList, subList, (long from, long to), (from, to))                                  \
  X(C, void, trimToSize, (), ())                                                            \
  KIV_PLAIN_LINE(X, C, KivList, readNext, (long count), (count))                            \
  KIV_PLAIN_LINE(X, C, KivList, readPrevious, (long count), (count))                        \
  X(C, void, applyResults, (KivList & results), (results))                                  \
  X(C, void, collapseElementAt, (long index), (index))                                      \
  X(C, void, expandElementAt, (long index), (index))                                        \
  X(C, void, hideElementAt, (long index), (index))                                          \
  X(C, void, unhideElementAt, (long index), (index))                                        \
  X(C, void, viewHidden, (int on), (on))                                                    \
  X(C, int, isHidden, (long index), (index))                                                \
  X(C, int, isFiltered, (long index), (index))                                              \
  X(C, int, hasChildren, (long index), (index))                                             \
  X(C, int, isRootMost, (long index), (index))                                              \
  X(C, void, sort, (KivSort const &order), (order))                                         \
  X(C, void, filter, (KivFilter const &filter), (filter))                                   \
  X(C, KivCollection, getParentCollection, (), ())

class KIV_API KivList : public KivDOMElement {
  KIV_HANDLE_CLASS(KivList)
};

KIV_BRIDGE_DECLARE(KivList)

#endif
