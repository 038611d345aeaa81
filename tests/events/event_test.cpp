// Events: a new event, the action, the parts, the owner, the flags,
// publishing through the dispatcher, clones and the read-back.
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivEvent.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include "events/EventTest.h"
#include "support/StringText.h"

namespace {

// Checks what an event keeps (action, object, parameters, owner and flags) and how its setters and
// getters depend on each other. Some of them have side effects: hasResponse makes the parameters,
// and setOwner may write to the object instead of the event. For publishing, the fixture's log
// records action, object and thread of each call and can hand back parameters through its answer
// function. The last tests copy an event with cloneNode and fill one from an element tree with
// kivEventReadBack.
enum : long { kTagGetList = 0x40073, kTagResponse = 0x40120 };

class Events : public EventTest {};

TEST_F(Events, NewEventIsEmptyInCallingSubscriberState) {
  KivEvent e(0L);
  ASSERT_NE(e.getRealObj(), nullptr);
  EXPECT_EQ(e.getActionID(), 0);
  EXPECT_EQ(e.hasObject(), 0);
  EXPECT_EQ(e.hasParameters(), 0);
  EXPECT_EQ(e.callingSubscriber(), 1);
  EXPECT_EQ(e.getAction().getRealObj(), nullptr);
  EXPECT_EQ(e.isOfType(kivClassEvent), 1);
  EXPECT_EQ(e.isOfType(kivClassDomElement), 1);
  EXPECT_EQ(KivEvent().getActionID(), 0) << "empty handle";
}

TEST_F(Events, ActionByElementTagAndName) {
  KivEvent e(0L);
  KivDOMElement byChild = element("Action");
  // Adds a child element with this tag, and the child's tag becomes the action ID.
  byChild.set(kTagGetList);
  e.setAction(byChild);
  EXPECT_EQ(e.getActionID(), kTagGetList);

  KivDOMElement byText = element("Action");
  byText.appendChild(doc.createTextNode(KivString("GetList")));
  // Starting with 12 shows that setAction with a text child leaves the ID alone instead of
  // clearing it.
  KivEvent f(12L);
  f.setAction(byText);
  EXPECT_EQ(f.getActionID(), 12) << "text names no action";
  // While the ID is not 0, getAction builds an element from it. At 0 it returns the stored one,
  // which shows that byText was taken over earlier.
  f.setAction(0L);
  EXPECT_EQ(f.getAction(), byText) << "but the element is replaced";

  // 4294967301 is 2^32 + 5, so 5 is what remains in the low 32 bits.
  e.setAction(4294967301L);
  EXPECT_EQ(e.getActionID(), 5) << "low 32 bits";
  e.setAction(0xFFFFFFFFL);
  EXPECT_EQ(e.getActionID(), -1) << "sign-extended";
  e.setAction(KivString("GetList"));
  EXPECT_EQ(e.getActionID(), kTagGetList);
  EXPECT_EQ(text(e.getActionName()), "GetList");
  e.setAction(0L);
  EXPECT_EQ(text(e.getActionName()), "");
}

TEST_F(Events, EachGetActionBuildsANewActionElement) {
  KivEvent e(kTagGetList);
  KivDOMElement a = e.getAction();
  KivDOMElement b = e.getAction();
  ASSERT_NE(a.getRealObj(), nullptr);
  // The two results are separate objects, so actions have to be compared by ID or content, not by
  // handle.
  EXPECT_NE(a, b);
  for (KivDOMElement const &x : {a, b}) {
    EXPECT_EQ(text(x.getNodeName()), "Action");
    KivDOMNode child = x.getFirstChild();
    EXPECT_EQ(text(child.getNodeName()), "GetList");
    EXPECT_EQ(child.getFirstChild().getRealObj(), nullptr);
    EXPECT_EQ(child.getNextSibling().getRealObj(), nullptr);
  }
}

TEST_F(Events, PartsFillEmptySlotsOnly) {
  KivDOMElement a = element("A"), b = element("B"), p = element("P"), q = element("Q");
  KivEvent e(0L);
  e.setEventObject(a);
  // A filled slot is kept and the second object is ignored without an error. To change a part, the
  // event has to be reset first.
  e.setEventObject(b);
  e.setParameters(p);
  e.setParameters(q);
  EXPECT_EQ(e.getEventObject(), a);
  EXPECT_EQ(e.getParameters(), p);
  e.setAction(12L);
  e.terminatedBy(3);
  e.setValid();
  // Empties both slots and clears the flags but leaves the action, so the event can be filled
  // again for the same action.
  e.reset();
  EXPECT_EQ(e.getActionID(), 12);
  EXPECT_EQ(e.hasObject() + e.hasParameters() + e.terminated() + e.isValid(), 0);
  // The slot is empty again, so b, which was ignored above, is now accepted.
  e.setEventObject(b);
  EXPECT_EQ(e.getEventObject(), b);
}

TEST_F(Events, ResponseLivesInTheParameters) {
  KivEvent e(0L);
  EXPECT_EQ(e.hasResponse(), 0);
  KivDOMElement made = e.getParameters();
  ASSERT_NE(made.getRealObj(), nullptr) << "hasResponse makes the parameters";
  EXPECT_EQ(text(made.getNodeName()), "Parameters");
  EXPECT_EQ(made.isOfType(kivClassParameters), 1);
  KivDOMElement r1 = element("R1"), r2 = element("R2");
  e.setResponse(r1);
  // Unlike object and parameters, a response that is already there is replaced.
  e.setResponse(r2);
  EXPECT_EQ(e.getResponse(), r2);
  // The index counts from 0, so 1 asks for a second response.
  EXPECT_EQ(e.getParameters().get(kTagResponse, 1L).getRealObj(), nullptr) << "one response";
}

TEST_F(Events, OwnerIsTheObjectsServiceElseTheEvents) {
  KivEvent e(0L);
  e.setService(7);
  KivDOMElement o = element("O");
  o.setService(5);
  e.setEventObject(o);
  EXPECT_EQ(e.getOwner(), 5);
  // Service 0 counts as no service, so the owner falls back to the event's own 7.
  o.setService(0);
  EXPECT_EQ(e.getOwner(), 7);
  // With an object present the owner is written to the object, and the event keeps its 7. The bare
  // event below has no object and takes the 4 itself.
  e.setOwner(9);
  EXPECT_EQ(o.getService(), 9);
  EXPECT_EQ(e.getService(), 7);
  KivEvent bare(0L);
  bare.setOwner(4);
  EXPECT_EQ(bare.getOwner(), 4);
}

TEST_F(Events, CallingStatesAndFlags) {
  KivEvent e(0L);
  e.setCallingOwner();
  EXPECT_EQ(e.callingOwner(), 1);
  // The three calling states exclude each other: setting one ends the one before, so there is no
  // call to clear them.
  e.setCallingWildcards();
  EXPECT_EQ(e.callingOwner(), 0);
  EXPECT_EQ(e.callingWildcards(), 1);
  EXPECT_EQ(e.callingSubscriber(), 0);
  e.setCallingSubscriber();
  EXPECT_EQ(e.callingOwner() + e.callingWildcards(), 0);
  EXPECT_EQ(e.callingSubscriber(), 1);
  e.terminatedBy(3);
  e.handledBy(4);
  EXPECT_EQ(e.terminated(), 1);
  EXPECT_EQ(e.handled(), 1);
  e.setValidate();
  e.setValid();
  EXPECT_EQ(e.isValidate() + e.isValid(), 2);
  e.clearValidate();
  e.clearValid();
  EXPECT_EQ(e.isValidate() + e.isValid(), 0);
}

TEST_F(Events, PublishAndValidateReachTheDispatcherOnTheCallersThread) {
  KivDOMElement o = element("O");
  KivDOMElement answer = element("Answer");
  // Puts a new element into the reference it is given, so the event has to take over the handle
  // afterwards and not just keep its old one.
  log.answer = [&](KivDOMElement &parameters) {
    parameters = KivDOMElement(KivFactory::getObjectStatic(kivClassParameters, 0, 0L));
    parameters.set(KivString("Answer"), answer);
  };
  KivEvent e(kTagGetList, o);
  e.publish();
  e.validate();
  // Both calls are already recorded when they return, on this same thread, so the test needs no
  // waiting.
  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_EQ(log.records[0].action, kTagGetList);
  EXPECT_EQ(log.records[0].object, o);
  EXPECT_EQ(log.records[0].thread, std::this_thread::get_id());
  EXPECT_EQ(e.isValidate(), 1) << "validate leaves the flag";
  // Setting an element under a name puts it below a child of that name, hence the step to the
  // first child.
  EXPECT_EQ(e.getParameters().get(KivString("Answer")).getFirstChild(), answer)
      << "the parameters as the handlers left them";
  KivEvent().publish();
  EXPECT_EQ(log.records.size(), 2u);
}

TEST_F(Events, ObjectValidateCallsValidateOnTheEventGiven) {
  KivEvent e(kTagGetList);
  KivEvent other(3L);
  // The event given as the argument is the one that is validated; the one the method is called on
  // stays as it was.
  other.validate(e);
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].action, kTagGetList);
  EXPECT_EQ(e.isValidate(), 1);
  EXPECT_EQ(other.isValidate(), 0);
}

TEST_F(Events, DeepCloneKeepsActionPartsAndValidation) {
  KivDOMElement o = element("O"), p = element("P");
  // The value serves as a mark: it shows below that the cloned object brought its content along.
  o.set(KivString("X"), 1L);
  KivEvent e(kTagGetList, o, p);
  e.setValidate();
  e.terminatedBy(1);
  e.setCallingOwner();
  for (int deep : {0, 1}) {
    KivEvent c(e.cloneNode(deep));
    ASSERT_NE(c.getRealObj(), nullptr);
    EXPECT_NE(c, e);
    EXPECT_EQ(c.getActionID(), kTagGetList);
    EXPECT_EQ(c.isValidate(), 1);
    // The state of a running delivery is not copied, while the action and the validate flag are,
    // in a shallow clone as well.
    EXPECT_EQ(c.terminated() + c.callingOwner(), 0);
    EXPECT_EQ(c.hasObject(), deep);
    if (deep == 1) {
      EXPECT_NE(c.getEventObject(), o) << "a clone";
      EXPECT_EQ(c.getEventObject().get(KivString("X")).getInteger(), 1);
      EXPECT_NE(c.getParameters(), p);
      EXPECT_EQ(text(c.getParameters().getNodeName()), "P");
    }
  }
}

TEST_F(Events, ReadBackTakesTheRootsElementChildrenInOrder) {
  KivDOMElement r = element("R");
  KivDOMElement action = element("Action");
  action.set(kTagGetList);
  r.appendChild(action);
  // The second child stands for the object. That slot already holds o, so <X> is ignored, but it
  // still uses up its position and <Y> becomes the parameters.
  r.appendChild(element("X"));
  KivDOMElement y = element("Y");
  r.appendChild(y);
  KivDOMElement o = element("O");
  KivEvent e(0L, o);
  kivEventReadBack(e, r);
  EXPECT_EQ(e.getActionID(), kTagGetList);
  EXPECT_EQ(e.getEventObject(), o);
  EXPECT_EQ(e.getParameters(), y);

  KivDOMElement n = element("N");
  // An <Action> without a child names no action, so the event keeps its 3.
  n.appendChild(element("Action"));
  KivDOMElement null = element("KivNull");
  n.appendChild(null);
  KivEvent f(3L);
  kivEventReadBack(f, n);
  // <KivNull> is taken as an ordinary object element; it does not leave the slot empty.
  EXPECT_EQ(f.getEventObject(), null);
  EXPECT_EQ(f.getActionID(), 3);
}

}  // namespace
