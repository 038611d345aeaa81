// Listeners and views: the view child, node names and IDs, and add calling
// the factory's listener class.
#include <Kiv.h>
#include <KivDOMDocument.h>
#include <KivFactory.h>
#include <KivListener.h>
#include <KivView.h>
#include <gtest/gtest.h>

#include "events/KivRListener.h"
#include "support/StringText.h"

namespace {

class Listeners : public ::testing::Test {
 protected:
  void SetUp() override { Kiv::init(0, 0); }
  void TearDown() override { Kiv::destroy(); }
  static KivListener newListener() {
    return KivListener(KivFactory::getObjectStatic(kivClassListener, 0, 0L));
  }
  static KivView newView() { return KivView(KivFactory::getObjectStatic(kivClassView, 0, 0L)); }
};

int countViews(KivListener &listener) {
  int n = 0;
  for (KivDOMNode c = listener.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
    if (c.getNodeID() == kivClassView) ++n;
  return n;
}

TEST_F(Listeners, NewObjects) {
  KivListener listener = newListener();
  ASSERT_NE(listener.getRealObj(), nullptr);
  EXPECT_EQ(listener.getClassID(), kivClassListener);
  EXPECT_EQ(listener.getNodeID(), 0);
  EXPECT_EQ(listener.isOfType(kivClassListener), 1);
  EXPECT_EQ(listener.isOfType(kivClassView), 0);
  EXPECT_EQ(listener.getView().getRealObj(), nullptr);

  KivView view = newView();
  ASSERT_NE(view.getRealObj(), nullptr);
  EXPECT_EQ(view.getNodeID(), kivClassView);
  EXPECT_EQ(text(view.getNodeName()), "View");
  EXPECT_EQ(view.isOfType(kivClassView), 1);
  EXPECT_EQ(view.isOfType(kivClassDomElement), 1);
  EXPECT_EQ(view.isOfType(kivClassListener), 0);
}

TEST_F(Listeners, SetViewReplacesTheViewChild) {
  KivListener listener = newListener();
  KivView first = newView();
  KivView second = newView();
  first.setAttribute(KivString("n"), KivString("1"));
  second.setAttribute(KivString("n"), KivString("2"));
  listener.setView(first);
  EXPECT_EQ(text(listener.getView().getAttribute(KivString("n"))), "1");
  listener.setView(second);
  EXPECT_EQ(countViews(listener), 1);
  KivView got = listener.getView();
  ASSERT_NE(got.getRealObj(), nullptr);
  EXPECT_EQ(text(got.getAttribute(KivString("n"))), "2");
}

TEST_F(Listeners, GetViewAnswersOnlyAView) {
  // A plain element named "View" (put there without setView) is no view.
  KivListener listener = newListener();
  KivDOMDocument doc = KivFactory::getDefaultDoc();
  KivDOMElement plain = doc.createElement(KivString("View"));
  ASSERT_EQ(plain.getNodeID(), kivClassView);
  listener.appendChild(plain);
  EXPECT_EQ(listener.getView().getRealObj(), nullptr);
}

TEST_F(Listeners, BuiltInAddChangesNothing) {
  KivListener listener = newListener();
  KivDOMDocument doc = KivFactory::getDefaultDoc();
  KivDOMNode node = doc.createElement(KivString("Node"));
  KivDOMNode parent = node.getParentNode();
  listener.add(node);
  listener.remove(node);
  listener.modify(node);
  EXPECT_EQ(listener.getFirstChild().getRealObj(), nullptr);
  EXPECT_EQ(node.getParentNode(), parent);
  EXPECT_EQ(node.getFirstChild().getRealObj(), nullptr);
}

// A service's listener class: counts the calls it receives.
int gRemoves = 0;
int gModifies = 0;
bool gEmptyNodes = true;

class CountingListener : public KivRListener {
 public:
  KivObject createAnother() override { return KivObject(new CountingListener()); }
  void remove(KivDOMNode &node) override {
    ++gRemoves;
    if (node.getRealObj() != nullptr) gEmptyNodes = false;
  }
  void modify(KivDOMNode &node) override {
    // Called after remove.
    if (gRemoves == gModifies + 1) ++gModifies;
    if (node.getRealObj() != nullptr) gEmptyNodes = false;
  }
};

TEST_F(Listeners, AddCallsTheFactoryListener) {
  KivListener builtIn = newListener();
  // A service's class takes the listener's ID in place of the built-in one.
  KivFactory::unregisterClass(kivClassListener);
  KivFactory::registerInternalClass(kivClassListener, new KivListener(), new CountingListener());
  gRemoves = gModifies = 0;
  gEmptyNodes = true;
  KivDOMDocument doc = KivFactory::getDefaultDoc();
  KivDOMNode node = doc.createElement(KivString("Node"));
  builtIn.add(node);
  EXPECT_EQ(gRemoves, 1);
  EXPECT_EQ(gModifies, 1);
  EXPECT_TRUE(gEmptyNodes);
}

}  // namespace
