// How a failing check prints a handle: its class, the class of its target
// when that differs, and the target's toString text, e.g.
//   KivString "abc"      KivObject on KivString "abc"      KivArray (null)
// GoogleTest takes the stream operator for every class derived from
// KivObject (a PrintTo overload would lose to GoogleTest's own template for
// derived classes). Classes are named from the class-ID table; printing has
// no side effect on the process (no tag look-up).
#ifndef KIV_TEST_HANDLE_PRINTER_H
#define KIV_TEST_HANDLE_PRINTER_H

#include <ostream>

class KivObject;

std::ostream &operator<<(std::ostream &os, KivObject const &handle);

#endif
