// KivCompoundList: several lists (its sub-lists) seen as one flat list, and
// filled in the background by one thread per started sub-list and one
// collector thread ("Collector", see <KivCollectorThread.h>).
//
// The compound list is a list named "List" (node ID 0x40023) whose own
// visible entries are its sub-lists: sub-list k is the element at visible
// position k of those entries. The list operations work on the flat view:
// a flat position counts the visible entries of the sub-lists, sub-list 0
// first, and size is the sum of their sizes. The mapping of a flat position
// p (childList) walks the sub-lists while p is at or past the current one's
// size and a later one exists; the last sub-list so takes every position
// past the end. With no sub-list, the mapping first appends a new "List".
// Operations that take a raw position in a list (add, remove,
// hideElementAt, unhideElementAt, isHidden, isFiltered, hasChildren,
// isRootMost) reach the entry that the caller sees at the flat position:
// the sub-list gets that visible entry's raw position (its raw end at or
// past its visible end). elementAt and remove at or past size answer empty
// and 0; clear clears each sub-list; sort, filter and viewHidden reach each
// sub-list, last first, never merged. add of the compound list itself
// answers 0; addAll and removeAll work on a snapshot of the other list.
// readNext (n) and readPrevious (n) start sub-list n when nothing was
// started yet, and answer an empty handle.
//
// start (i) starts sub-list i's reading thread (named after the sub-list
// element, else its child "Name", else "Sub-list"), sets the sub-list's
// child "Idx" to i and announces it to the collector, which it starts (or
// starts again after it ended). Position i of the thread array always
// belongs to sub-list i; a second start (i) while i's thread runs starts
// nothing. stop (i) stops that thread and empties position i; it waits at
// most kivCompoundStopWait ms for the thread's end (a thread still running
// then is logged and joined later). isDone is 0 before the first start and
// 1 once every announced sub-list has finished. The last release stops the
// list's threads.
//
// The null object answers the empty results. The list operations and the
// compound list's own ones take its lock once it is shared, but stop and
// readNext, which wait outside it; the lock is taken before a sub-list's.
#ifndef KIV_KIVCOMPOUNDLIST_H
#define KIV_KIVCOMPOUNDLIST_H

#include <KivList.h>

class KivCollectorThread;
class KivSublistThread;

// (handle, handle base, real class, real base, class ID, shape)
#define KivCompoundList_CLASS \
  (KivCompoundList, KivList, KivRCompoundList, KivRList, kivClassCompoundList, SAFE)
#define KivCompoundList_BRIDGES(X, C)                                       \
  X(C, int, addList, (long index, KivList const &list), (index, list))      \
  X(C, int, addList, (KivList const &list), (list))                         \
  X(C, KivList, childList, (long index, long *position), (index, position)) \
  X(C, void, removeListAt, (long index), (index))                           \
  X(C, KivList, getListAt, (long index), (index))                           \
  X(C, long, getListCount, (), ())                                          \
  X(C, void, collapseListAt, (long index), (index))                         \
  X(C, void, expandListAt, (long index), (index))                           \
  X(C, void, hideListAt, (long index), (index))                             \
  X(C, int, isDone, (), ())                                                 \
  X(C, void, unhideListAt, (long index), (index))                           \
  X(C, void, start, (), ())                                                 \
  X(C, void, start, (long index), (index))                                  \
  KIV_PLAIN_LINE(X, C, void, stop, (), ())                                  \
  KIV_PLAIN_LINE(X, C, void, stop, (long index), (index))                   \
  X(C, void, setSublistThread, (KivSublistThread & runnable), (runnable))   \
  X(C, void, setCollectorThread, (KivCollectorThread & collector), (collector))

class KIV_API KivCompoundList : public KivList {
  KIV_HANDLE_CLASS(KivCompoundList)
};

KIV_BRIDGE_DECLARE(KivCompoundList)

#endif
