// KivWalkGuard: marks a container as being walked on the calling thread, so
// that a recursive walk over entries (the search by name, a deep clone, the
// writer) meets a container that holds itself, directly or through other
// elements, only once: met again, it counts as a container without entries.
//
//   KivWalkGuard guard(list);
//   if (guard.entered()) { ... walk list's entries ... }
//
// The guards of one thread form a stack on that thread's own frames (no
// allocation); a check costs one step per container being walked.
#ifndef KIV_XML_KIVWALKGUARD_H
#define KIV_XML_KIVWALKGUARD_H

#include <KivAPI.h>

class KIV_INTERNAL KivWalkGuard {
 public:
  // Enters object unless this thread is walking it already.
  explicit KivWalkGuard(void const *object);
  ~KivWalkGuard();
  KivWalkGuard(KivWalkGuard const &) = delete;
  KivWalkGuard &operator=(KivWalkGuard const &) = delete;

  // Whether this guard entered its object (false: met again on the walk).
  bool entered() const { return _entered; }

 private:
  void const *_object;
  KivWalkGuard *_outer;
  bool _entered;
};

#endif
