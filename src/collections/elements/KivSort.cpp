// Sort orders: the element whose children are a list's sort keys.
#include <KivArray.h>
#include <KivDOMNode.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivSort.h>
#include <KivString.h>

#include "collections/elements/KivRSort.h"

KIV_BRIDGE_DEFINE(KivSort)

// Node ID 0: a new sort order has no name until one is set.
KivRSort::KivRSort() {}

KivObject KivRSort::createAnother() { return KivObject(new KivRSort()); }

// The key operations take their arguments and change nothing: the empty node
// says that no key was added. The name forms intern the name all the same.
KivDOMNode KivRSort::setAscending(long, long) { return KivDOMNode(); }
KivDOMNode KivRSort::setAscending(KivString const &name, long dataType) {
  return setAscending(KivProcess::nameToTag(name), dataType);
}
KivDOMNode KivRSort::setAscending(long tag) { return setAscending(tag, 2L); }
KivDOMNode KivRSort::setAscending(KivString const &name) {
  return setAscending(KivProcess::nameToTag(name), 2L);
}

KivDOMNode KivRSort::setDescending(long, long) { return KivDOMNode(); }
KivDOMNode KivRSort::setDescending(KivString const &name, long dataType) {
  return setDescending(KivProcess::nameToTag(name), dataType);
}
KivDOMNode KivRSort::setDescending(long tag) { return setDescending(tag, 2L); }
KivDOMNode KivRSort::setDescending(KivString const &name) {
  return setDescending(KivProcess::nameToTag(name), 2L);
}

// An array is not sorted: 0 says so, and the array keeps its order.
long KivRSort::sort(KivArray &) { return 0; }
long KivRSort::compare(KivArray &, long, long, long) { return -1; }
long KivRSort::compare(KivArray &array, long first, long second) {
  return compare(array, first, second, 2L);
}

void kivSortClassRegister() { KivFactory::registerInternalClass(new KivSort(), new KivRSort()); }
