// The process's tag manager singleton (process slot kivSlotTagManager, set
// under the dictionary's lock kivLockTags).
#ifndef KIV_XML_KIVPROCESSTAGS_H
#define KIV_XML_KIVPROCESSTAGS_H

#include <KivTagManager.h>

// Replaces the stored manager with a copy of manager (an empty handle clears
// the slot); the old one is released. Start-up and shut-down clear it.
KIV_INTERNAL void kivProcessTagsSet(KivTagManager const &manager);

#endif
