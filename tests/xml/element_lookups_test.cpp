// Elements: look-ups by tag, name and index, the next namesake, the
// conversion by "dt" (with the factory's marks), the end-of-parse hook and
// the content request, against a recording dispatcher.
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNode.h>
#include <KivDOMText.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivFilter.h>
#include <KivIOStream.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivTagManager.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KivFactoryInternals.h"
#include "core/KivGlobals.h"
#include "core/KivSlots.h"
#include "events/KivRDispatcher.h"
#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivRDOMElement.h"

namespace {

// What the recording dispatcher was asked, one line per call.
std::vector<std::string> gCalls;

// Stands in for the process dispatcher and notes each request without answering it. createAnother
// makes a new instance, so the notes go to the shared gCalls, where a test can read them whichever
// instance was called.
class RecordingDispatcher : public KivRDispatcher {
 public:
  KivObject createAnother() override { return KivObject(new RecordingDispatcher()); }
  void subscribe(KivObject &, KivDOMElement &action, KivFilter &, KivFilter &) override {
    KivDOMNode first = action.getFirstChild();
    // An action without children is noted as "-", so a subscription with an empty action still
    // leaves a line.
    gCalls.push_back("subscribe " + (first.getRealObj() ? text(first.getNodeName()) : "-"));
  }
  void changeSubscriberOrder(KivDOMElement &order) override {
    gCalls.push_back("order " + text(order.getNodeName()));
  }
  void publish(KivDOMElement &action, KivDOMElement &, KivDOMElement &) override {
    gCalls.push_back("publish " + text(action.getFirstChild().getNodeName()));
  }
};

// A class of the test whose prototype is an element, under the tag of the
// name "TestLocalClass" (set by the test).
long kLocalClass = 0;

class TestLocal : public KivRDOMElement {
 public:
  // Read at the time of the call, so kLocalClass must hold its tag before the prototype is
  // registered.
  long getClassID() override { return kLocalClass; }
  KivObject createAnother() override { return KivObject(new TestLocal()); }
};

class ElementLookups : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    // gCalls outlives each test, so lines from an earlier one would otherwise be counted here.
    gCalls.clear();
    // The recorder is registered before the process is initialised; TearDown undoes these steps in
    // reverse order.
    KivFactory::registerInternalClass(kivClassDispatcher, new KivDispatcher(),
                                      new RecordingDispatcher());
    KivProcess::init();
    root = doc.createElement(KivString("R"));
  }
  void TearDown() override {
    // Drops the element while the library is still up, before the process is destroyed.
    root = KivDOMElement();
    KivProcess::notifyKivDestroy();
    KivProcess::destroy();
    KivFactory::unregisterClass(kivClassDispatcher);
    DOMTest::TearDown();
  }
  // Returns the new child, not the parent, so calls can be nested to build a path downwards.
  KivDOMElement add(KivDOMElement const &parent, char const *name) {
    KivDOMElement e = doc.createElement(KivString(name));
    parent.appendChild(e);
    return e;
  }
  KivDOMElement root;
};

TEST_F(ElementLookups, GetByIndexAndNext) {
  // The chain becomes A, X, text, A, A. An index counts namesakes only, so index 1 is b although b
  // is the fourth child.
  KivDOMElement a = add(root, "A");
  KivDOMElement x = add(root, "X");
  root.appendChild(doc.createTextNode(KivString("t")));
  KivDOMElement b = add(root, "A");
  KivDOMElement c = add(root, "A");
  KivString const A("A");
  EXPECT_EQ(root.get(A), a);
  EXPECT_EQ(root.get(A, 0), a);
  EXPECT_EQ(root.get(A, 1), b);
  EXPECT_EQ(root.get(A, 2), c);
  EXPECT_EQ(root.get(A, 3).getRealObj(), nullptr);
  // A negative index means the first namesake, while one past the last gives an empty element.
  EXPECT_EQ(root.get(A, -1), a);
  EXPECT_EQ(root.get(KivString("Missing")).getRealObj(), nullptr);
  // getNext goes to the next sibling with the same name, here past X and the text node. x has
  // siblings after it but no namesake, so it gets an empty result.
  EXPECT_EQ(a.getNext(), b);
  EXPECT_EQ(b.getNext(), c);
  EXPECT_EQ(c.getNext().getRealObj(), nullptr);
  EXPECT_EQ(x.getNext().getRealObj(), nullptr);
  EXPECT_EQ(root.getNext().getRealObj(), nullptr);  // in no chain
  EXPECT_EQ(root.getString(A).getRealObj(), nullptr);
}

TEST_F(ElementLookups, GetOnAnInlineValueLeavesIt) {
  root.setString(KivString("7"));
  // The tag is made from the very text of the value, so a look-up that confused content with a
  // child's name would find something.
  long const tag = KivProcess::nameToTag(KivString("7"));
  EXPECT_EQ(root.get(tag).getRealObj(), nullptr);
  EXPECT_EQ(root.get(tag, 0).getRealObj(), nullptr);
  // Both forms of get must leave the value inline and not turn it into a text child.
  EXPECT_EQ(kivDOMReal<KivRDOMParentNode>(root)->_contentKind(),
            KivRDOMParentNode::kivContentString);
}

// A child L (dt, id, child q) of root, to convert.
class Conversion : public ElementLookups {
 protected:
  void SetUp() override {
    ElementLookups::SetUp();
    // L is placed between B and After so that a test can tell whether the converted object took
    // its exact position.
    before = add(root, "B");
    l = add(root, "L");
    add(root, "After");
    l.setAttribute(KivString("dt"), KivString("Parameters"));
    l.setAttribute(KivString("id"), KivString("7"));
    q = add(l, "q");
    // Gives the "dt" value "Parameters" a class to resolve to; the conversion makes its object
    // from this prototype.
    KivFactory::registerInternalClass(kivClassParameters, new KivDOMElement(),
                                      new ParametersStandIn());
  }
  void TearDown() override {
    KivFactory::unregisterClass(kivClassParameters);
    if (kLocalClass != 0) KivFactory::unregisterClass(kLocalClass);
    // The handles are released before the base TearDown destroys the process.
    before = l = q = KivDOMElement();
    ElementLookups::TearDown();
  }
  // A plain element under the parameters' class ID.
  class ParametersStandIn : public KivRDOMElement {
   public:
    long getClassID() override { return kivClassParameters; }
    // Answers for its own class and for those of the base, so the object counts as parameters and
    // still as an element.
    int isOfType(long id) override {
      return id == kivClassParameters || KivRDOMElement::isOfType(id);
    }
    KivObject createAnother() override { return KivObject(new ParametersStandIn()); }
  };
  KivDOMElement before, l, q;
};

TEST_F(Conversion, MakesTheObjectInPlace) {
  KivDOMElement made(l.toKivObject());
  ASSERT_NE(made.getRealObj(), nullptr);
  // A different object must come back: returning l itself is how a refused conversion looks.
  ASSERT_NE(made, l);
  EXPECT_EQ(made.isOfType(kivClassParameters), 1);
  EXPECT_EQ(text(made.getNodeName()), "L");
  // The child is moved, not copied: it is the same node q. The element's name, its attributes and
  // their order carry over too.
  EXPECT_EQ(made.getFirstChild(), q);
  EXPECT_EQ(text(made.getAttribute(KivString("dt"))), "Parameters");
  EXPECT_EQ(text(made.getAttribute(KivString("id"))), "7");
  EXPECT_EQ(made.getAttributes().item(0).getNodeName().equals(KivString("dt")), 1);
  EXPECT_EQ(before.getNextSibling(), made);
  EXPECT_EQ(made.getParentNode(), root);
  // The replaced element is detached like any removed child.
  EXPECT_EQ(l.getParentNode(), KivFactory::getDefaultDoc());
  // Already of the class: a second conversion leaves it.
  EXPECT_EQ(made.toKivObject(), made);
}

TEST_F(Conversion, RefusedNamesLeaveTheElement) {
  // The tag has to exist first, because both the mark and the registration below are keyed by it.
  kLocalClass = KivProcess::nameToTag(KivString("TestLocalClass"));
  KivFactory::setXmlLocal(kLocalClass);  // before its registration too
  KivFactory::registerInternalClass(kLocalClass, new KivDOMElement(), new TestLocal());
  KivTagManager tags = KivProcess::getTagManager();
  // One name without a class and two built-in ones. Each must return l itself, still under root
  // and still holding q.
  char const *const refused[] = {"NoSuchClass", "String", "Object", nullptr};
  for (char const *const *name = refused; *name != nullptr; ++name) {
    l.setAttribute(KivString("dt"), KivString(*name));
    EXPECT_EQ(l.toKivObject(), l) << *name;
    EXPECT_EQ(l.getParentNode(), root) << *name;
    EXPECT_EQ(l.getFirstChild(), q) << *name;
  }
  // 0 means that the tag manager does not know the name. Names arriving in "dt" must not add to
  // the tag table when they match no class.
  EXPECT_EQ(tags.nameToTag(KivString("NoSuchClass")), 0);  // never interned
  l.removeAttribute(KivString("dt"));
  EXPECT_EQ(l.toKivObject(), l);
  // A local class is refused here, built only by a trusted parse.
  KivString const localName("TestLocalClass");
  l.setAttribute(KivString("dt"), localName);
  EXPECT_EQ(l.toKivObject(), l);
  EXPECT_EQ(l.getParentNode(), root);
  EXPECT_EQ(kivFactoryObjectForXmlType(localName, 0, 0).getRealObj(), nullptr);
  // The last argument admits local classes when it is 1 and refuses them when it is 0, as in the
  // call above. The middle one is the service given to the new object, here 9.
  KivObject trusted = kivFactoryObjectForXmlType(localName, 9, 1);
  EXPECT_EQ(trusted.getClassID(), kLocalClass);
  EXPECT_EQ(trusted.getService(), 9);
  EXPECT_EQ(kivFactoryXmlPrototype(kLocalClass, 0).getRealObj(), nullptr);
  EXPECT_NE(kivFactoryXmlPrototype(kLocalClass, 1).getRealObj(), nullptr);
  // A class that is not marked local is available with 0 as well.
  EXPECT_NE(kivFactoryXmlPrototype(kivClassParameters, 0).getRealObj(), nullptr);
  // Built-in classes that reach process-wide state are local.
  EXPECT_EQ(kivFactoryXmlPrototype(kivClassDispatcher, 0).getRealObj(), nullptr);
  EXPECT_EQ(kivFactoryObjectForXmlType(KivString("Dispatcher"), 0, 0).getRealObj(), nullptr);
}

TEST_F(Conversion, ADetachedElementGivesTheObjectUnplaced) {
  // Without a parent chain there is no position to take over. The object still receives the child
  // and the attributes, but is not put under root.
  root.removeChild(l);
  KivDOMElement made(l.toKivObject());
  ASSERT_NE(made, l);
  EXPECT_EQ(made.isOfType(kivClassParameters), 1);
  EXPECT_EQ(made.getFirstChild(), q);
  EXPECT_EQ(text(made.getAttribute(KivString("id"))), "7");
  EXPECT_NE(made.getParentNode(), root);
}

TEST_F(ElementLookups, EndFromXMLSubscribesAndOrders) {
  // Neither 0 nor 4 does anything for an element named R: 4 counts only for a "SubscriberOrder",
  // and 2 is the value that looks for "Subscribe" children.
  root.endFromXML(0);
  root.endFromXML(4);  // not a "SubscriberOrder"
  EXPECT_TRUE(gCalls.empty());
  // Without "Subscribe" children the dispatcher is not even fetched.
  root.endFromXML(2);
  EXPECT_TRUE(gCalls.empty());
  // The slot is still 0, so the dispatcher is fetched on first need. This must be checked before
  // the first subscription below fills it.
  EXPECT_EQ(KivGlobalGet(KIV_SCOPE_PROCESS, kivSlotDispatcher), 0u);

  KivDOMElement o = doc.createElement(KivString("O"));
  KivDOMElement subscribe = add(o, "Subscribe");
  KivDOMElement action = add(subscribe, "Action");
  add(action, "Foo");
  o.endFromXML(2);
  EXPECT_EQ(gCalls, std::vector<std::string>({"subscribe Foo"}));

  KivDOMElement order = doc.createElement(KivString("SubscriberOrder"));
  // Of the three calls only the one with 4 adds a line. With 2 there are no "Subscribe" children
  // to find, and 1 does nothing. The list is not cleared in between, so the earlier subscription
  // stays in front.
  order.endFromXML(2);
  order.endFromXML(4);
  order.endFromXML(1);
  EXPECT_EQ(gCalls, std::vector<std::string>({"subscribe Foo", "order SubscriberOrder"}));
}

TEST_F(ElementLookups, EverySubscribeChildSubscribes) {
  KivDOMElement s1 = add(root, "Subscribe");
  // An unrelated element between the two must not end the search for further "Subscribe" children.
  add(root, "X");
  KivDOMElement s2 = add(root, "Subscribe");
  add(add(s1, "Action"), "One");
  add(add(s2, "Action"), "Two");
  // An optional filter beside the action; the recorder notes only the action, so the line for
  // "Two" looks the same with it.
  add(s2, "ObjectFilter");
  root.registerKnownInterest();
  EXPECT_EQ(gCalls, std::vector<std::string>({"subscribe One", "subscribe Two"}));
}

TEST_F(ElementLookups, ContentUnansweredIsEmpty) {
  KivFactory::registerInternalClass(kivClassParameters, new KivDOMElement(),
                                    new KivRDOMElement(kivClassParameters));
  // The request is published as "GetContent", but the recorder supplies no answer, so the result
  // is empty.
  EXPECT_EQ(root.getContent().getRealObj(), nullptr);
  EXPECT_EQ(gCalls, std::vector<std::string>({"publish GetContent"}));
  gCalls.clear();
  // With publishing off the result is just as empty, but the request no longer reaches the
  // dispatcher; only the cleared call list shows the difference.
  root.disablePublish();
  EXPECT_EQ(root.getContent().getRealObj(), nullptr);
  EXPECT_TRUE(gCalls.empty());
  // Undone here because this fixture's TearDown unregisters only the dispatcher class.
  KivFactory::unregisterClass(kivClassParameters);
}

}  // namespace
