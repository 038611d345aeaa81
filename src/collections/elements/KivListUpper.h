// Entry points that the list calls in the services layer, defined in that
// layer's own sources. Only handle classes are named here, by declaration.
#ifndef KIV_COLLECTIONS_ELEMENTS_KIVLISTUPPER_H
#define KIV_COLLECTIONS_ELEMENTS_KIVLISTUPPER_H

#include <KivAPI.h>

class KivDOMNode;
class KivFilter;

// --- events layer (src/events/KivFilter.cpp) ---
// The verdict of filter on target, for KivList::filter: a filter object's
// passes (its own class's evaluation), a plain element's evaluation by its
// content, 0 for an empty handle.
KIV_INTERNAL int kivListFilterPasses(KivFilter const &filter, KivDOMNode const &target);

#endif
