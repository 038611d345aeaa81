// What the date classes share inside the library: the start-up
// registration and a test seam of the boundaries.
#ifndef KIV_DATETIME_KIVDATEINTERNALS_H
#define KIV_DATETIME_KIVDATEINTERNALS_H

#include <KivAPI.h>

// Registers the prototype of the date class with the factory. Start-up
// calls it once, after the node classes.
KIV_INTERNAL void kivDateClassesRegister();

// Test seam: while code is not 0, every boundary of every date fails with
// that code, as when the date's zone rule cannot be locked. 0 restores the
// native steps.
KIV_INTERNAL void kivDateSetBoundaryFailure(long code);

#endif
