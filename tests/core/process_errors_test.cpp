// Registered errors of the process context.
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include <string>

#include "support/ErrorsTest.h"
#include "support/StringText.h"
#include "xml/KivProcessValues.h"

namespace {

// "(none)" means that the element has no text at all, which keeps it apart from an element with
// empty text.
std::string valueOf(KivDOMElement e) {
  KivString s;
  return kivElementText(e, &s) ? text(s) : std::string("(none)");
}

class ProcessErrors : public ErrorsTest {
 protected:
  // The factory makes the element and setNodeName gives it its name; errors are later looked up by
  // the tag of that name.
  static KivDOMElement element(char const *name) {
    KivDOMElement e(KivFactory::getObjectStatic(kivClassDomElement, 0, 0L));
    e.setNodeName(KivString(name));
    return e;
  }
};

TEST_F(ProcessErrors, RegisterErrorKeepsTheFirstRegistration) {
  // The returned tag is the error name's own tag, so callers can get it again through nameToTag
  // without keeping it.
  long const tag = KivProcess::registerError(KivString("MyErr"), KivString("MySvc"),
                                             KivString("MyText"), KivString("My message"));
  EXPECT_NE(tag, 0);
  EXPECT_EQ(tag, KivProcess::nameToTag(KivString("MyErr")));
  // A repeat returns the same tag but replaces nothing: the checks below still find MySvc, MyText
  // and My message.
  EXPECT_EQ(KivProcess::registerError(KivString("MyErr"), KivString("Other"), KivString("Other"),
                                      KivString("Other")),
            tag);
  KivDOMElement e = KivProcess::getRegisteredError(tag);
  // A fatal check, since the lines after it call methods on the element.
  ASSERT_NE(e.getRealObj(), nullptr);
  EXPECT_EQ(e.getNodeID(), tag);
  EXPECT_EQ(e.getService(), KivProcess::nameToTag(KivString("MySvc")));
  EXPECT_EQ(valueOf(e), "MyText");
  // The error's text is the element's own text, while the message sits in a child element named
  // "Message".
  EXPECT_EQ(valueOf(kivElementChild(e, KivString("Message"))), "My message");
}

TEST_F(ProcessErrors, UnknownTagAnswersEmpty) {
  // Asking for the tag of a name does not register an error under it, so a valid tag can still
  // find nothing.
  EXPECT_EQ(KivProcess::getRegisteredError(KivProcess::nameToTag(KivString("Never"))).getRealObj(),
            nullptr);
  EXPECT_EQ(KivProcess::getRegisteredError(0).getRealObj(), nullptr);
}

TEST_F(ProcessErrors, RegisterErrorsTakesElementChildrenOnly) {
  KivDOMElement empty;
  KivProcess::registerErrors(empty);  // nothing

  KivDOMElement table = element("KivErrors");
  KivDOMDocument doc = table.getOwnerDocument();
  KivDOMElement first = element("TableErr");
  table.appendChild(first);
  // The text and the comment stand between the elements to show that the walk skips them and goes
  // on to the children behind them.
  table.appendChild(doc.createTextNode(KivString("between")));
  table.appendChild(doc.createComment(KivString("a comment")));
  KivDOMElement again = element("TableErr");  // the same tag: the first stays
  table.appendChild(again);
  table.appendChild(element("OtherErr"));
  KivProcess::registerErrors(table);

  // Both TableErr elements have one tag; comparing with the first shows that the second did not
  // replace it.
  EXPECT_EQ(KivProcess::getRegisteredError(KivProcess::nameToTag(KivString("TableErr"))), first);
  EXPECT_NE(
      KivProcess::getRegisteredError(KivProcess::nameToTag(KivString("OtherErr"))).getRealObj(),
      nullptr);
  // registerError leaves a tag from the table alone.
  KivProcess::registerError(KivString("OtherErr"), KivString(""), KivString("x"), KivString("y"));
  // The table's OtherErr has no text. Had the call above replaced it, this would read "x".
  EXPECT_EQ(valueOf(KivProcess::getRegisteredError(KivProcess::nameToTag(KivString("OtherErr")))),
            "(none)");
}

TEST_F(ProcessErrors, ErrorsStayUntilTheLastDestroy) {
  long const tag = KivProcess::registerError(KivString("Lasting"), KivString(""), KivString("t"),
                                             KivString("m"));
  KivDOMElement e = KivProcess::getRegisteredError(tag);
  // The announcement leaves the registered errors in place, so code that runs during shut-down can
  // still look them up.
  KivProcess::notifyKivDestroy();
  EXPECT_EQ(KivProcess::getRegisteredError(tag), e);
  KivProcess::destroy();
  // The restart does not bring the old errors back: the tag kept from before finds nothing.
  KivProcess::init();
  EXPECT_EQ(KivProcess::getRegisteredError(tag).getRealObj(), nullptr);
}

}  // namespace
