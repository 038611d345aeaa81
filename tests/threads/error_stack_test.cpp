// The per-thread error stack and its formatter.
#include <KivArray.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "collections/KivRArray.h"
#include "support/EmptyBridges.h"
#include "support/ErrorsTest.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "xml/KivProcessValues.h"

namespace {

class ErrorStack : public ErrorsTest {
 protected:
  static KivThread &me() { return KivProcess::getCurrThread(); }
  // The newest entries' names, newest first.
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    KivDOMElement stack = me().getErrors();
    if (stack.getRealObj() == nullptr) return out;
    for (KivDOMNode e = stack.getFirstChild(); e.getRealObj() != nullptr; e = e.getNextSibling())
      out.push_back(text(e.getNodeName()));
    return out;
  }
  // The formatter's lines for the current stack.
  static std::vector<std::string> logged() {
    LogCapture capture;
    me().logErrors();
    return capture.lines();
  }
  // An element named name in the default document.
  static KivDOMElement element(char const *name) {
    KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
    e.setNodeName(KivString(name));
    return e;
  }
};

TEST_F(ErrorStack, NewThreadHasNoErrors) {
  std::thread t([] {
    KivThread &t = KivProcess::getCurrThread();
    EXPECT_NE(t.getRealObj(), nullptr);
    EXPECT_EQ(t.errorOK(), 1);
    EXPECT_EQ(t.getErrors().getRealObj(), nullptr);
    EXPECT_EQ(t.getErrorID(), 0);
    EXPECT_EQ(t.getErrorName().getRealObj(), nullptr);
    EXPECT_EQ(t.getErrorObject().getRealObj(), nullptr);
    t.popError();
    t.clearErrors();
    EXPECT_EQ(t.errorOK(), 1);
  });
  t.join();
}

TEST_F(ErrorStack, PushAndPop) {
  me().setError(KivString("A"), __FILE__, __LINE__);
  EXPECT_EQ(me().errorOK(), 0);
  EXPECT_EQ(me().getErrorID(), KivProcess::nameToTag(KivString("A")));
  me().popError();
  KivDOMElement stack = me().getErrors();
  ASSERT_NE(stack.getRealObj(), nullptr);
  EXPECT_EQ(text(stack.getNodeName()), "ErrorStack");
  EXPECT_EQ(stack.hasChildNodes(), 0);
  EXPECT_EQ(me().errorOK(), 1);

  me().setError(KivString("A"), __FILE__, __LINE__);
  me().setError(KivString("B"), __FILE__, __LINE__);
  EXPECT_EQ(text(me().getErrorName()), "B");
  EXPECT_EQ(text(me().getErrorObject().getNodeName()), "B");
  me().popError();
  EXPECT_EQ(text(me().getErrorName()), "A");
  me().clearErrors();
  EXPECT_EQ(me().errorOK(), 1);
  EXPECT_TRUE(names().empty());
}

TEST_F(ErrorStack, ByIdAndRepeats) {
  long const tag = KivProcess::nameToTag(KivString("ById"));
  me().setError(tag, __FILE__, __LINE__);
  me().setError(tag, __FILE__, __LINE__);
  EXPECT_EQ(names(), (std::vector<std::string>{"ById", "ById"}));
  me().clearErrors();
}

TEST_F(ErrorStack, AnEntryWithIdZeroEndsTheStack) {
  me().setError(0L, __FILE__, __LINE__);
  EXPECT_EQ(me().errorOK(), 1);
  EXPECT_EQ(me().getErrorID(), 0);
  me().clearErrors();
  EXPECT_EQ(names().size(), 1u);  // kept: clearErrors stops at it

  me().setError(KivString("D"), __FILE__, __LINE__);
  EXPECT_EQ(me().errorOK(), 0);
  me().clearErrors();
  ASSERT_EQ(names().size(), 1u);  // only "D" went
  EXPECT_EQ(me().getErrorID(), 0);
  me().popError();
  EXPECT_TRUE(names().empty());
}

TEST_F(ErrorStack, ErrorsStayOnTheirThread) {
  std::thread t([] {
    KivProcess::getCurrThread().setError(KivString("Elsewhere"), __FILE__, __LINE__);
    EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 0);
  });
  t.join();
  EXPECT_EQ(me().errorOK(), 1);
  std::thread u([] { EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1); });
  u.join();
}

TEST_F(ErrorStack, ArrayInsertOutOfRange) {
  KivArray a(new KivRArray());
  KivObject x(new KivRObject());
  a.addElement(x);
  struct Case {
    long index;
    char const *error;
  };
  for (Case c : {Case{-1, "Index<0"}, Case{2, "Index > size()"}}) {
    a.insert(c.index, x);
    EXPECT_EQ(a.size(), 1) << c.error;
    EXPECT_EQ(text(me().getErrorName()), c.error);
    me().popError();
  }
  a.insert(1, x);  // at the end: no error
  EXPECT_EQ(a.size(), 2);
  EXPECT_EQ(me().errorOK(), 1);
}

TEST_F(ErrorStack, EmptyHandlesLeaveTheStackAlone) {
  ASSERT_NE(me().getRealObj(), nullptr);
  KivBridgeToObject *target = nullptr;
  KivObject_BRIDGES(EMPTY_CHECK, KivObject_CLASS) KivThread_BRIDGES(EMPTY_CHECK, KivThread_CLASS)
      KivArray_BRIDGES(EMPTY_CHECK, KivArray_CLASS) KivArray empty;
  empty.insert(-1, KivObject());
  EXPECT_EQ(me().getErrors().getRealObj(), nullptr);
  EXPECT_EQ(me().errorOK(), 1);
}

TEST_F(ErrorStack, ScratchElementIsKept) {
  KivDOMElement a = me().getXMLData();
  ASSERT_NE(a.getRealObj(), nullptr);
  EXPECT_EQ(me().getXMLData(), a);
}

TEST_F(ErrorStack, NoErrorsLogNothing) {
  EXPECT_TRUE(logged().empty());
  me().setError(KivString("Gone"), __FILE__, __LINE__);
  me().popError();
  EXPECT_TRUE(logged().empty());
}

TEST_F(ErrorStack, UnregisteredError) {
  me().setError(KivString("Foo"), __FILE__, __LINE__);
  std::vector<std::string> lines = logged();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Unexpected Error:");
  EXPECT_EQ(lines[1], "\t-- Foo(unregistered error)");
  EXPECT_EQ(lines[2], "\t\tDetails: <Foo/>");
  EXPECT_EQ(me().errorOK(), 0);  // logging leaves the entries
  me().clearErrors();
}

TEST_F(ErrorStack, RegisteredErrorsNewestFirst) {
  KivDOMElement table = element("Errors");
  table.appendChild(element("Bar"));
  KivDOMElement fatal = element("Baz");
  kivElementSetChildText(fatal, KivString("Level"), KivString("Fatal"));
  kivElementSetChildText(fatal, KivString("LocalName"), KivString("Baz error"));
  table.appendChild(fatal);
  KivDOMElement named = element("Qux");
  KivDOMElement level = element("Level");
  level.appendChild(element("Warning"));
  named.appendChild(level);
  table.appendChild(named);
  KivProcess::registerErrors(table);
  KivProcess::registerError(KivString("MyErr"), KivString("MySvc"), KivString("MyText"),
                            KivString("My message"));

  me().setError(KivString("Bar"), __FILE__, __LINE__);
  me().setError(KivString("Baz"), __FILE__, __LINE__);
  me().setError(KivString("Qux"), __FILE__, __LINE__);
  me().setError(KivString("MyErr"), __FILE__, __LINE__);
  std::vector<std::string> want = {
      "Unexpected Error:",
      "\t-- MyErr (level Default), service owning error=MySvc",
      "\t\tMy message",
      "\t\tDetails: <MyErr/>",
      "\t-- Qux (level Warning), service owning error=(unknown service)",
      "\t\tDetails: <Qux/>",
      "\t-- Baz error (level Fatal), service owning error=(unknown service)",
      "\t\tDetails: <Baz/>",
      "\t-- Bar (level Default), service owning error=(unknown service)",
      "\t\tDetails: <Bar/>",
  };
  EXPECT_EQ(logged(), want);
  me().clearErrors();
}

}  // namespace
