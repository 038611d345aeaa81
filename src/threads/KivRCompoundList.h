// The real compound list (see <KivCompoundList.h>), the registry of the
// threads that compound lists start, and the waits they use.
//
// Every thread that a compound list starts stays in one process-wide
// registry until it is joined (its body returned, its native block freed).
// Stopping one sends command 4 and waits at most kivCompoundStopWait ms for
// its end; one still running then is logged and stays registered, and a
// sweep (at each start, stop and release) joins those ended since.
#ifndef KIV_THREADS_KIVRCOMPOUNDLIST_H
#define KIV_THREADS_KIVRCOMPOUNDLIST_H

#include <KivArray.h>
#include <KivCollectorThread.h>
#include <KivCompoundList.h>
#include <KivIPC.h>
#include <KivSublistThread.h>
#include <KivThread.h>

#include <atomic>

#include "collections/elements/KivRList.h"

// The longest wait for a stopped thread (milliseconds, 5,000), and the
// longest time a sub-list may spend in one readNext before the collector
// gives it up (seconds, 60). Tests shorten them.
extern KIV_INTERNAL std::atomic<long> kivCompoundStopWait;
extern KIV_INTERNAL std::atomic<long> kivSublistReadTimeout;

class KivRCompoundList : public KivRList {
  KIV_REAL_CLASS(KivCompoundList)

 public:
  KivRCompoundList();
  ~KivRCompoundList() override;
  KivRCompoundList(KivRCompoundList const &) = delete;
  KivRCompoundList &operator=(KivRCompoundList const &) = delete;

  KivObject createAnother() override;
  int isOfType(long classID) override;

  // The list operations over the flat view.
  int add(long index, KivDOMElement const &element) override;
  int add(KivDOMElement const &element) override;
  int addAll(long index, KivList const &other) override;
  int addAll(KivList const &other) override;
  long capacity() override;
  void clear() override;
  int contains(KivDOMElement const &element) override;
  KivDOMElement elementAt(long index) override;
  void ensureCapacity(long capacity) override;
  long indexOf(KivDOMElement const &element, long start) override;
  void insertElementAt(KivDOMElement const &element, long index) override;
  KivDOMElement lastElement() override;
  long lastIndexOf(KivDOMElement const &element, long start) override;
  int remove(long index) override;
  int removeAll(KivList const &other) override;
  void removeRange(long from, long to) override;
  void retainAll(KivList const &other) override;
  void setElementAt(KivDOMElement const &element, long index) override;
  void setSize(long size) override;
  long size() override;
  void trimToSize() override;
  KivList readNext(long count) override;
  KivList readPrevious(long count) override;
  void collapseElementAt(long index) override;
  void expandElementAt(long index) override;
  void hideElementAt(long index) override;
  void unhideElementAt(long index) override;
  void viewHidden(int on) override;
  int isHidden(long index) override;
  int isFiltered(long index) override;
  int hasChildren(long index) override;
  int isRootMost(long index) override;
  void sort(KivSort const &order) override;
  void filter(KivFilter const &filter) override;

  static KivRCompoundList *of(KivObject const &list);

  // For tests: the thread array and the collector's thread (handles).
  KivArray _threadArray() {
    KivBridgeCore::Guard<KivRObject> guard(this);
    return _threads;
  }
  KivThread _collectorThreadObject() {
    KivBridgeCore::Guard<KivRObject> guard(this);
    return _collectorThread;
  }

 private:
  // The mapping of a flat position (creating a sub-list when there is none)
  // to a sub-list and the visible position in it.
  KivList _map(long index, long *position);
  // Stops the threads at positions from .. to of the array (to included),
  // taking the lock only around the array's change.
  void _stopRange(long from, long to);

  KivSublistThread _sublistPrototype;
  KivCollectorThread _collector;
  // The collector that runs (made from a given one, or the collector).
  KivCollectorThread _running;
  KivIPC _channel;
  KivThread _collectorThread;
  KivArray _threads;
};

// Stops every registered thread, waits kivCompoundStopWait ms in all, joins
// the ended ones and logs an error for each still running (the last
// shut-down, before the dispatcher goes).
KIV_INTERNAL void kivCompoundThreadsShutdown();
// Joins the registered threads that have ended; the number still registered.
KIV_INTERNAL long kivCompoundThreadsSweep();

// Registers the prototypes of the compound list, the collector and the
// sub-list runnable (each local for "dt").
KIV_INTERNAL void kivCompoundClassesRegister();

#endif
