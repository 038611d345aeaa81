// The per-thread stack of containers being walked.
#include "xml/KivWalkGuard.h"

namespace {

thread_local KivWalkGuard *tWalkTop = nullptr;

}  // namespace

KivWalkGuard::KivWalkGuard(void const *object) : _object(object), _outer(tWalkTop), _entered(true) {
  for (KivWalkGuard *g = _outer; g != nullptr; g = g->_outer)
    if (g->_object == object) {
      _entered = false;
      return;
    }
  tWalkTop = this;
}

KivWalkGuard::~KivWalkGuard() {
  // Guards must end in the reverse order of their construction; one that did not enter was never
  // pushed, so it leaves the top alone.
  if (_entered) tWalkTop = _outer;
}
