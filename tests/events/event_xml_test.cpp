// The XML form of events and filters: what the writer writes for them, and
// what the parser and the event's read-back make of that text.
#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMText.h>
#include <KivDOMWriter.h>
#include <KivEvent.h>
#include <KivFilter.h>
#include <KivString.h>
#include <KivStringBufferIOStream.h>
#include <KivXMLParser.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/EventTest.h"
#include "events/KivRFilter.h"
#include "io/KivIOInternals.h"
#include "support/StringText.h"

namespace {

// Turns events and filters into XML text and back, comparing the exact text in one direction and
// the behaviour of the result in the other. The helpers write and parse use a new writer or parser
// and a new stream for each call, so no state passes between calls. An event is written as
// <Synchronous> with action, object and parameters, and the parser returns it as a plain element,
// from which kivEventReadBack then fills a new event. Filters marked dt="Filter" become filter
// objects while parsing, unless the parser is set to standard DOM.
enum : long { kTagGetList = 0x40073 };

class EventXml : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    // The stream classes must be known to the factory before newBlob can make a KivBinary.
    // TearDown takes them out again before the base fixture ends.
    kivStreamClassesRegister();
  }
  void TearDown() override {
    KivFactory::unregisterClass(kivClassStringBufferIOStream);
    KivFactory::unregisterClass(kivClassBinary);
    KivFactory::unregisterClass(kivClassIOStream);
    EventTest::TearDown();
  }
  static KivBinary newBlob() { return KivBinary(KivFactory::getObjectStatic(kivClassBinary, 0L)); }
  // node written by a new writer into a KivBinary, as bytes.
  std::string write(KivDOMNode node) {
    KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    KivBinary out = newBlob();
    EXPECT_EQ(writer.serializeAsXML(node, out), 1);
    // The stream is closed after writing and before its content is read, here as well as in parse.
    out.close();
    std::string bytes;
    signed char chunk[256];
    // A read returns the number of bytes it got, so the text is gathered in pieces of up to 256
    // until 0 or a negative result ends the loop.
    for (long n; (n = out.read(chunk, 0, sizeof chunk)) > 0;)
      bytes.append(reinterpret_cast<char *>(chunk), static_cast<size_t>(n));
    return bytes;
  }
  // The document element of xml as the parser builds it (empty on error).
  KivDOMElement parse(std::string const &xml, bool standard = false) {
    KivXMLParser parser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    if (standard) parser.setStandardDOM();
    KivBinary in = newBlob();
    std::vector<signed char> bytes(xml.begin(), xml.end());
    in.write(bytes.data(), 0, static_cast<long>(bytes.size()));
    in.close();
    KivDOMDocument d = parser.buildObjects(in);
    // A failed parse shows as an empty document handle and is passed on as an empty element, so
    // callers check getRealObj before they use the result.
    return d.getRealObj() != nullptr ? d.getDocumentElement() : KivDOMElement();
  }
  KivDOMNode txt(char const *s) { return doc.createTextNode(KivString(s)); }
  KivDOMElement with(char const *name, KivDOMNode const &child) {
    KivDOMElement e = element(name);
    e.appendChild(child);
    return e;
  }
  KivFilter newFilter() { return KivFilter(KivFactory::getObjectStatic(kivClassFilter, 0, 0L)); }
};

// Expected just where the event itself is the root of what is written; plain elements and filters
// are written without it.
constexpr char kDecl[] = "<?xml version=\"1.0\"?>";

TEST_F(EventXml, NewEventAndResponseParameters) {
  KivEvent e(0L);
  // An action ID of 0 is written with a name of its own and a missing object as <KivNull/>, so the
  // object keeps its position. Missing parameters are left out.
  EXPECT_EQ(write(e), std::string(kDecl) +
                          "<Synchronous><Action>NullTerminator</Action><KivNull/></Synchronous>");
  // Looks like a plain question but creates the parameters, which is why the second text has an
  // element more.
  EXPECT_EQ(e.hasResponse(), 0);
  EXPECT_EQ(write(e), std::string(kDecl) +
                          "<Synchronous><Action>NullTerminator</Action><KivNull/>"
                          "<Parameters dt=\"Parameters\"/></Synchronous>");
  EXPECT_EQ(text(e.getActionName()), "") << "the name answered stays the dictionary's";
}

TEST_F(EventXml, ActionAsNameThenAsElement) {
  KivEvent e(KivString("GetList"), element("Item"));
  EXPECT_EQ(write(e),
            std::string(kDecl) + "<Synchronous><Action>GetList</Action><Item/></Synchronous>");
  // Replaces the name by the element that getAction builds from the ID. From then on the action is
  // written as a child element instead of text.
  e.setAction(e.getAction());
  EXPECT_EQ(write(e),
            std::string(kDecl) + "<Synchronous><Action><GetList/></Action><Item/></Synchronous>");
}

TEST_F(EventXml, ActionNameIsEscaped) {
  KivEvent e(KivString("a<b&"));
  EXPECT_EQ(write(e), std::string(kDecl) +
                          "<Synchronous><Action>a&lt;b&amp;</Action><KivNull/></Synchronous>");
}

TEST_F(EventXml, NestedEventWritesNoDeclarationAndParses) {
  KivEvent e(KivString("GetList"), with("Item", txt("x")));
  KivDOMElement r = element("r");
  r.appendChild(e);
  std::string const written = write(r);
  EXPECT_EQ(written, "<r><Synchronous><Action>GetList</Action><Item>x</Item></Synchronous></r>");
  KivDOMElement parsed = parse(written);
  ASSERT_NE(parsed.getRealObj(), nullptr) << "well-formed";
  KivDOMElement sync(parsed.getFirstChild());
  EXPECT_EQ(text(sync.getNodeName()), "Synchronous");
  // The text has no dt attribute for the event, so nothing tells the parser to make an event
  // object.
  EXPECT_EQ(sync.isOfType(kivClassEvent), 0) << "read back as a plain element";

  // The same event inside another event's object: still no declaration.
  KivEvent outer(KivString("GetList"), r);
  // The declaration appears once, for the outer event. The inner one sits two levels down, inside
  // the object, and still writes none.
  EXPECT_EQ(write(outer), std::string(kDecl) +
                              "<Synchronous><Action>GetList</Action><r><Synchronous><Action>"
                              "GetList</Action><Item>x</Item></Synchronous></r></Synchronous>");
}

TEST_F(EventXml, WrittenEventReadsBack) {
  KivDOMElement parameters = element("P");
  parameters.set(KivString("Count"), 3L);
  KivEvent e(KivString("GetList"), with("Item", txt("x")), parameters);
  // The action has to be written as an element here, because read-back takes no ID from a name
  // written as text.
  e.setAction(e.getAction());
  e.setValidate();
  // A child of the event itself must not be mistaken for its object or parameters when the text is
  // read back.
  e.appendChild(element("Own"));
  KivDOMElement root = parse(write(e));
  ASSERT_NE(root.getRealObj(), nullptr);
  EXPECT_EQ(text(root.getNodeName()), "Synchronous");

  KivEvent back(0L);
  kivEventReadBack(back, root);
  EXPECT_EQ(back.getActionID(), kTagGetList);
  EXPECT_EQ(text(back.getEventObject().getNodeName()), "Item");
  EXPECT_EQ(text(back.getEventObject().getString()), "x");
  EXPECT_EQ(back.getParameters().get(KivString("Count")).getInteger(), 3);
  EXPECT_EQ(back.isValidate(), 0) << "the form carries no flags";

  // A name written as text leaves the action ID; <KivNull/> becomes the object.
  KivEvent plain(KivString("GetList"));
  // The 12 makes it visible that a textual name neither sets nor clears the ID.
  KivEvent named(12L);
  kivEventReadBack(named, parse(write(plain)));
  EXPECT_EQ(named.getActionID(), 12);
  EXPECT_EQ(text(named.getEventObject().getNodeName()), "KivNull");
}

// ---------------------------------------------------------------------------
// Filters.

constexpr char kAgeFilter[] = "<Filter dt=\"Filter\"><Gt dt=\"int\"><Age/>-5</Gt></Filter>";

TEST_F(EventXml, NumericExpressionWritesAndParsesBack) {
  KivFilter f = newFilter();
  // The tag 0x4003d is the comparison that appears as <Gt> in the text, and the number given as a
  // long leads to dt="int".
  ASSERT_NE(f.appendExpression(KivString("Age"), 0x4003dL, -5L).getRealObj(), nullptr);
  EXPECT_EQ(write(f), kAgeFilter);

  KivFilter back(parse(kAgeFilter));
  ASSERT_NE(back.getRealObj(), nullptr);
  EXPECT_EQ(back.isOfType(kivClassFilter), 1);
  // As numbers -3 is greater than -5 and -7 is not. Compared as text it would be the other way
  // round, since "3" sorts before "5" and "7" after it.
  EXPECT_NE(back.passes(with("T", with("Age", txt("-3")))), 0);
  EXPECT_EQ(back.passes(with("T", with("Age", txt("-7")))), 0) << "compared as numbers";
}

TEST_F(EventXml, NamedFilterParsedWithAndWithoutClasses) {
  // The dt attribute decides the class, so the element may have a name other than Filter and keeps
  // it.
  std::string const xml = "<ObjectFilter dt=\"Filter\"><Equal><Name/>Abc</Equal></ObjectFilter>";
  KivDOMElement target = with("T", with("Name", txt("Abc")));
  KivDOMElement miss = with("T", with("Name", txt("Abd")));

  KivFilter f(parse(xml));
  ASSERT_NE(f.getRealObj(), nullptr);
  EXPECT_EQ(f.isOfType(kivClassFilter), 1);
  EXPECT_EQ(text(f.getNodeName()), "ObjectFilter");
  EXPECT_NE(f.passes(target), 0);
  EXPECT_EQ(f.passes(miss), 0);

  // In standard mode dt stays a mere attribute and the result is a plain element with the same
  // content.
  KivDOMElement plain = parse(xml, true);
  ASSERT_NE(plain.getRealObj(), nullptr);
  EXPECT_EQ(plain.isOfType(kivClassFilter), 0);
  EXPECT_NE(kivFilterPasses(plain, target), 0) << "a plain element filters by its content";
  EXPECT_EQ(kivFilterPasses(plain, miss), 0);
  // The handle's own passes gives 0 for an object that is not a filter, even with a matching
  // target. Code that may hold a plain element gets a real answer from kivFilterPasses.
  EXPECT_EQ(KivFilter(plain).passes(target), 0) << "the handle's bridge rule";
}

}  // namespace
