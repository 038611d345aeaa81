// The pool commands, shared by the worker pool and the reader pool.
#include "threads/KivPoolCommands.h"

#include <KivArray.h>
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivList.h>

#include "core/KivObjectToken.h"
#include "native/_KivThread.h"
#include "threads/KivRWorkerThread.h"

namespace {

// The number that stands for a member in "NumID" (0: none).
uint32_t numberOf(KivObject const &member) { return member.getRealObj() ? kivTokenOf(member) : 0; }

}  // namespace

// Runs each child of holder as one command, in order, with parameters shared between them. An add
// writes the new member's number into "NumID", so a suspend after it in the same holder acts on
// that member.
void kivPoolDispatch(KivRObject &self, KivPoolCommands const &pool, KivDOMElement &holder,
                     KivDOMElement &eventObject, KivDOMElement &parameters) {
  for (KivDOMNode child = holder.getFirstChild(); child.getRealObj();
       child = child.getNextSibling()) {
    long id = child.getNodeID();
    if (id == pool.add) {
      KivObject added = pool.addMember();
      if (uint32_t number = numberOf(added))
        parameters.set(static_cast<long>(kivTagNumID),
                       static_cast<long>(static_cast<int32_t>(number)));
    } else if (id == pool.suspend || id == pool.resume || id == pool.remove) {
      KivDOMElement numID = parameters.get(static_cast<long>(kivTagNumID));
      if (!numID.getRealObj()) continue;
      // Undoes the signed cast made on writing: 0x80000001 is stored as -2147483647 and comes back
      // unchanged.
      uint32_t number = static_cast<uint32_t>(numID.getInteger());
      long command = id == pool.suspend  ? KIV_THREAD_CMD_SUSPEND
                     : id == pool.resume ? KIV_THREAD_CMD_RUN
                                         : KIV_THREAD_CMD_STOP;
      // The last argument is true only for a remove, which sends a stop.
      pool.send(number, command, id == pool.remove);
    } else if (id == kivTagGetThreadList) {
      KivArray members = pool.snapshot();
      // Anything but a list (an empty handle included) takes nothing.
      if (!eventObject.isOfType(kivClassList)) continue;
      KivList list(eventObject);
      // Backwards, because each entry goes in at 0: for members A, B, C the list gets C, B, A in
      // turn and ends up as A, B, C, ahead of what it already held.
      for (long i = members.size() - 1; i >= 0; --i) {
        uint32_t number = numberOf(members.at(i));
        if (!number) continue;
        KivDOMElement entry(self.getObject(kivClassDomElement));
        // Entries already added stay in the list.
        if (!entry.getRealObj()) break;
        entry.set(static_cast<long>(kivTagNumID), static_cast<long>(static_cast<int32_t>(number)));
        list.add(0L, entry);
      }
    }
  }
}

void kivPoolDispatchEvent(KivRObject &self, KivPoolCommands const &pool, KivEvent &event) {
  KivDOMElement action = event.getAction();
  KivDOMElement object = event.getEventObject();
  KivDOMElement parameters = event.getParameters();
  // The event's action is the holder, so its children name the commands.
  kivPoolDispatch(self, pool, action, object, parameters);
}
