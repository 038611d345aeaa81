// The commands that a thread pool's members receive (the worker pool's and
// the reader pool's alike): add a member, suspend, resume or delete the
// member that the parameters' "NumID" names, and list the members. Each pool
// names its own action tags and pool calls.
#ifndef KIV_THREADS_KIVPOOLCOMMANDS_H
#define KIV_THREADS_KIVPOOLCOMMANDS_H

#include <KivAPI.h>

#include <cstdint>

class KivArray;
class KivDOMElement;
class KivEvent;
class KivObject;
class KivRObject;

struct KivPoolCommands {
  // The pool's actions' tags ("GetThreadList" is common to the pools).
  long add;
  long suspend;
  long resume;
  long remove;
  // The pool's calls: a new member (empty when none could be made); command
  // bits sent to the member whose number is token, taken out of the pool
  // with remove; a copy of the members, in pool order.
  KivObject (*addMember)();
  bool (*send)(uint32_t token, long command, bool remove);
  KivArray (*snapshot)();
};

// Carries out, for the pool's member self (which makes the list's
// elements), each command that a child of holder names, in order: add
// starts a member and sets parameters' "NumID" to its number; suspend,
// resume and delete send 2, 1 or 4 to the member that parameters' "NumID"
// names (delete also takes it out of the pool, without waiting);
// "GetThreadList" inserts, at the front of eventObject as a list, one
// element per member holding its "NumID", in pool order. Anything else, and
// commands that cannot be carried out, change nothing.
KIV_INTERNAL void kivPoolDispatch(KivRObject &self, KivPoolCommands const &pool,
                                  KivDOMElement &holder, KivDOMElement &eventObject,
                                  KivDOMElement &parameters);
// The same with the delivered event's action element, event object and
// parameters.
KIV_INTERNAL void kivPoolDispatchEvent(KivRObject &self, KivPoolCommands const &pool,
                                       KivEvent &event);

#endif
