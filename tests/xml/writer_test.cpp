// The serialiser: compact output, escaping, namespaces, the automatic "dt"
// and "xs", self-printing nodes, and well-formed output for any tree (each
// output is checked with Expat).
#include <KivBinary.h>
#include <KivDOMAttribute.h>
#include <KivDOMCDATASection.h>
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMDocumentFragment.h>
#include <KivDOMDocumentType.h>
#include <KivDOMElement.h>
#include <KivDOMEntity.h>
#include <KivDOMEntityReference.h>
#include <KivDOMExternalID.h>
#include <KivDOMNodeList.h>
#include <KivDOMNotation.h>
#include <KivDOMProcessingInstruction.h>
#include <KivDOMText.h>
#include <KivDOMWriter.h>
#include <KivDate.h>
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KivProcessUpper.h"
#include "datetime/KivDateInternals.h"
#include "io/StreamTest.h"
#include "support/ByteSource.h"
#include "support/DOMTest.h"
#include "support/ErrorsTest.h"
#include "support/LogCapture.h"
#include "support/StringText.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMWriter.h"
#include "xml/KivRXMLParser.h"

namespace {

// Appends each chunk the writer hands over, so several nodes written into one sink come out
// concatenated. The length comes from count, not from a terminating zero. The test owns the sink;
// the writer is given just its address.
struct StringSink : KivDOMWriterSink {
  void put(unsigned char const *bytes, size_t count) override {
    out.append(reinterpret_cast<char const *>(bytes), count);
  }
  std::string out;
};

// Whether Expat (with namespaces) takes text as a whole document.
bool wellFormed(std::string const &text) {
  // Namespace mode is what makes Expat reject an unbound prefix. The separator would join URI and
  // local name in handler arguments; no handler is set here, so it never shows.
  XML_Parser p = XML_ParserCreateNS(nullptr, '\x01');
  // The last argument marks the text as complete, so an empty string or an element left open
  // counts as an error too.
  bool ok = XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

// An element that prints itself: it records the phases it is asked and
// answers non-zero for those in `answers`; at the content step (11) it
// writes `body` between notifyElementBegin (1) and notifyElementEnd (1).
class SelfPrinting : public KivRDOMElement {
 public:
  explicit SelfPrinting(long tag) : KivRDOMElement(tag) {}
  int serializeAsXML(KivDOMWriter &writer) override {
    // The step is not a parameter: the element learns it from the writer's state, which must
    // therefore be set before each call.
    long phase = writer.getState();
    asked.push_back(phase);
    // The error is set at the probe step (22) even if that step then answers 0. This lets a test
    // separate "an error was raised" from "the element printed itself".
    if (raise && phase == 22) kivThreadSetError("WriterTestError", __FILE__, __LINE__);
    for (long a : answers) {
      if (a != phase) continue;
      // With an empty body the content step is still claimed, but the start tag is never closed
      // with ">"; the element then comes out as "<s/>".
      if (phase == 11 && !body.empty()) {
        writer.notifyElementBegin(1);
        writer.write(KivString(body.c_str()));
        writer.notifyElementEnd(1);
      }
      return 1;
    }
    return 0;
  }
  std::vector<long> answers;
  // Grows over all calls and is never cleared, so a test that compares it needs a fresh element
  // for each run.
  std::vector<long> asked;
  std::string body;
  bool raise = false;
};

// An element of another class (the date's number), optionally nameless.
class OtherClass : public KivRDOMElement {
 public:
  explicit OtherClass(long tag) : KivRDOMElement(tag) {}
  // The differing class number is what makes the writer add dt="Date", and supplies the name
  // "Date" when the tag is 0.
  long getClassID() override { return kivClassDate; }
};

class Writer : public DOMTest {
 protected:
  void SetUp() override {
    DOMTest::SetUp();
    writer = KivDOMWriter(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    ASSERT_NE(writer.getRealObj(), nullptr);
  }
  void TearDown() override {
    // Lets go of the writer before the base fixture is torn down, the reverse of the order in
    // SetUp.
    writer = KivDOMWriter();
    DOMTest::TearDown();
  }

  // The text of node through the fixture's writer; answer gets the result.
  std::string written(KivDOMNode node) {
    StringSink sink;
    KivRDOMWriter *real = kivDOMReal<KivRDOMWriter>(writer);
    // The sink lives on this function's stack, so it is detached again below before returning; the
    // writer would otherwise keep a dangling pointer to it.
    real->_setSink(&sink);
    answer = writer.serializeAsXML(node);
    real->_setSink(nullptr);
    return sink.out;
  }

  // The element belongs to no parent yet. Tests that need it in a tree append it themselves.
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  KivDOMElement withText(char const *name, KivString const &value) {
    KivDOMElement e = element(name);
    e.appendChild(doc.createTextNode(value));
    return e;
  }
  // An element named qualified, in uri under prefix (its IDs set).
  KivDOMElement inNamespace(char const *qualified, char const *prefix, char const *uri) {
    KivDOMElement e = element(qualified);
    // The qualified name does not set the prefix or the URI, so both are set here as IDs. No xmlns
    // attribute is added, which leaves the declaration to the writer.
    e.setNodePrefix(KivProcess::nameToTag(KivString(prefix)));
    e.setNodeNamespaceURI(KivProcess::nameToTag(KivString(uri)));
    return e;
  }
  static KivString units(std::vector<unsigned short> u) {
    // Only a pointer reaches the string, no length, so the units need a zero at the end. The
    // vector is taken by value so that the caller's list stays as it was.
    u.push_back(0);
    return KivString(u.data());
  }

  KivDOMWriter writer;
  // Starts at a value that is neither 0 nor 1, so a check made before the first written() fails.
  // Each written() overwrites it.
  int answer = -1;
};

// Has no writer member, unlike the fixture above, so its test creates one and attaches a sink by
// hand.
class WriterErrors : public ErrorsTest {};

}  // namespace

TEST_F(Writer, ElementsTextAndDocument) {
  KivDOMElement config = element("Config");
  config.setAttribute(KivString("name"), KivString("a&b"));
  config.appendChild(element("Flag"));
  config.appendChild(withText("Name", KivString("x<y")));
  std::string const text = "<Config name=\"a&amp;b\"><Flag/><Name>x&lt;y</Name></Config>";
  EXPECT_EQ(written(config), text);
  EXPECT_EQ(answer, 1);

  doc.appendChild(config);
  // The XML declaration is written for a document node; the same element written on its own,
  // above, gets none.
  EXPECT_EQ(written(doc), "<?xml version=\"1.0\"?>" + text);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(wellFormed(written(doc)));

  EXPECT_EQ(written(doc.createTextNode(KivString("a&b<c>d\"e"))), "a&amp;b&lt;c&gt;d\"e");
  EXPECT_EQ(written(element("Name")), "<Name/>");
  // An empty text node still counts as a child, so the start tag is closed and an end tag follows,
  // unlike the childless element in the line above.
  EXPECT_EQ(written(withText("Name", KivString(""))), "<Name></Name>");
  // An inline value is written as its text.
  KivDOMElement holder = element("r");
  holder.set(KivProcess::nameToTag(KivString("V")), KivString("7 & 8"));
  EXPECT_EQ(written(holder), "<r><V>7 &amp; 8</V></r>");
}

TEST_F(Writer, SeveralNodesConcatenate) {
  StringSink sink;
  kivDOMReal<KivRDOMWriter>(writer)->_setSink(&sink);
  // The handles are copied into the base type, yet each node prints as its own kind: the writer
  // goes by the object behind the handle.
  KivDOMNode nodes[] = {element("a"), doc.createComment(KivString("c")), element("b")};
  for (KivDOMNode &node : nodes) writer.serializeAsXML(node);
  EXPECT_EQ(sink.out, "<a/><!--c--><b/>");
  EXPECT_EQ(writer.getState(), 12);  // the last step taken: after the content
}

// Text that would end its own markup is changed. CDATA is split between "]]" and ">", so "a]]>b"
// becomes sections holding "a]]" and ">b". In a comment, a space follows a hyphen that stands
// before another hyphen or at the end: "a--b-" gives "a- -b- ". In an instruction "?>" becomes "?
// >", and empty data leaves out the space after the target.
TEST_F(Writer, MarkupKinds) {
  struct Case {
    KivDOMNode node;
    std::string want;
  } const cases[] = {
      {doc.createCDATASection(KivString("a<&b")), "<![CDATA[a<&b]]>"},
      {doc.createCDATASection(KivString("a]]>b")), "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {doc.createCDATASection(KivString("]]]>>")), "<![CDATA[]]]]]><![CDATA[>>]]>"},
      {doc.createComment(KivString("a<&")), "<!--a<&-->"},
      {doc.createComment(KivString("a--b-")), "<!--a- -b- -->"},
      {doc.createComment(KivString("---")), "<!--- - - -->"},
      {doc.createProcessingInstruction(KivString("t"), KivString("")), "<?t?>"},
      {doc.createProcessingInstruction(KivString("t"), KivString("x")), "<?t x?>"},
      {doc.createProcessingInstruction(KivString("t"), KivString("x?>y")), "<?t x? >y?>"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.want);
    std::string out = written(c.node);
    EXPECT_EQ(out, c.want);
    EXPECT_EQ(answer, 1);
    // Expat wants a whole document with one root element, so the fragment is wrapped in one.
    // Without it, CDATA on its own would be rejected.
    EXPECT_TRUE(wellFormed("<r>" + out + "</r>"));
  }
}

// Having nothing to write is a success: the answer stays 1 for these kinds and for a null node,
// whereas a node left out for a bad name answers 0.
TEST_F(Writer, KindsThatWriteNothing) {
  KivDOMExternalID none;
  KivDOMElement owner = element("o");
  owner.setAttribute(KivString("a"), KivString("1"));
  KivDOMNode nodes[] = {
      doc.createDocumentFragment(),
      doc.createDocumentType(KivString("r"), none),
      KivDOMNode(KivFactory::getObjectStatic(kivClassDomEntity, 0L)),
      doc.createEntityReference(KivString("e")),
      doc.createNotation(KivString("n"), none),
      owner.getAttributeNode(KivString("a")),
      KivDOMNode(),
  };
  for (KivDOMNode &node : nodes) {
    SCOPED_TRACE(node.getNodeType());
    EXPECT_EQ(written(node), "");
    EXPECT_EQ(answer, 1);
  }
  KivDOMWriter empty;
  // A writer handle with no object behind it answers 0, even for an element that could be written.
  EXPECT_EQ(empty.serializeAsXML(owner), 0);
}

TEST_F(Writer, AttributeValuesAreEscaped) {
  KivDOMElement e = element("e");
  e.setAttribute(KivString("q"), KivString("q\"x"));
  // TAB, LF and CR must become character references in an attribute, because an XML parser turns
  // the literal characters into spaces when it normalises the value.
  e.setAttribute(KivString("w"), KivString("a\tb\nc\rd<&>"));
  std::string out = written(e);
  EXPECT_EQ(out, "<e q=\"q&quot;x\" w=\"a&#9;b&#10;c&#13;d&lt;&amp;&gt;\"/>");
  EXPECT_TRUE(wellFormed(out));
  // Text keeps TAB, LF, CR and quotes raw.
  EXPECT_EQ(written(doc.createTextNode(KivString("\"\t\n\r"))), "\"\t\n\r");
}

// Valid UTF-8 sequences among the units pass through, and other units are encoded one by one. In
// {0xC3, 0x41} the second unit is no continuation byte, so 0xC3 becomes U+00C3, written C3 83. The
// pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A lone surrogate, or a character
// XML forbids, becomes U+FFFD.
TEST_F(Writer, CharactersBecomeUtf8) {
  struct Case {
    std::vector<unsigned short> units;
    std::string want;
  } const cases[] = {
      {{0x20AC}, "\xE2\x82\xAC"},  // a unit above 0xFF
      {{0xE9}, "\xC3\xA9"},        // a lone Latin-1 unit
      {{0xC3, 0xA9}, "\xC3\xA9"},  // UTF-8 bytes stay
      {{0xE2, 0x82, 0xAC, 0x41},
       "\xE2\x82\xAC"
       "A"},  // and longer ones
      {{0xC3, 0x41},
       "\xC3\x83"
       "A"},                                   // a broken sequence
      {{0xC0, 0x80}, "\xC3\x80\xC2\x80"},      // an overlong one
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {{0xD83D, 0x41},
       "\xEF\xBF\xBD"
       "A"},  // lone surrogates
      {{0xDE00}, "\xEF\xBF\xBD"},
      {{0x01}, "\xEF\xBF\xBD"},  // forbidden characters
      {{0x0B, 0x1F}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {{0xFFFE}, "\xEF\xBF\xBD"},
      {{0xEF, 0xBF, 0xBF}, "\xEF\xBF\xBD"},  // U+FFFF as bytes
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.want);
    // The exact bytes are compared for text alone. The same units as an attribute value and as a
    // comment are only checked for well-formedness, below.
    EXPECT_EQ(written(doc.createTextNode(units(c.units))), c.want);
    KivDOMElement e = element("e");
    e.setAttribute(KivString("a"), units(c.units));
    e.appendChild(doc.createComment(units(c.units)));
    EXPECT_TRUE(wellFormed(written(e)));
  }
  // Names from parsed UTF-8 bytes are written as they came.
  KivDOMElement named = doc.createElement(units({0xC3, 0xA9, 't', 0xE9}));
  // The first two units are already a UTF-8 sequence and stay; the lone 0xE9 after "t" is widened
  // to C3 A9.
  EXPECT_EQ(written(named), "<\xC3\xA9t\xC3\xA9/>");
}

TEST_F(Writer, NamespaceDeclarations) {
  // p:e in U declares p once; its child in U writes none; a later sibling
  // declares p again.
  KivDOMElement r = element("r");
  KivDOMElement e = inNamespace("p:e", "p", "U");
  e.appendChild(inNamespace("p:c", "p", "U"));
  r.appendChild(e);
  r.appendChild(inNamespace("p:s", "p", "U"));
  std::string out = written(r);
  // The binding made on p:e ends with its end tag, and r itself binds nothing, so p:s has to
  // declare the prefix anew.
  EXPECT_EQ(out, "<r><p:e xmlns:p=\"U\"><p:c/></p:e><p:s xmlns:p=\"U\"/></r>");
  EXPECT_TRUE(wellFormed(out));

  // Two attributes of one prefix: one declaration; a prefix the element
  // declares itself: none.
  KivDOMElement a = element("a");
  a.setAttributeNS(KivString("V"), KivString("q:x"), KivString("1"));
  a.setAttributeNS(KivString("V"), KivString("q:y"), KivString("2"));
  out = written(a);
  // The declaration comes right after the first attribute that needs it. That position is valid,
  // since a declaration covers its whole start tag, and q:y then finds the prefix bound.
  EXPECT_EQ(out, "<a q:x=\"1\" xmlns:q=\"V\" q:y=\"2\"/>");
  EXPECT_TRUE(wellFormed(out));
  KivDOMElement own = inNamespace("p:o", "p", "U");
  // This attribute binds p for the element's own name as well. A second, automatic xmlns:p would
  // be a duplicate attribute, which is not well-formed.
  own.setAttribute(KivString("xmlns:p"), KivString("U"));
  own.setAttributeNS(KivString("U"), KivString("p:x"), KivString("1"));
  out = written(own);
  EXPECT_EQ(out, "<p:o xmlns:p=\"U\" p:x=\"1\"/>");
  EXPECT_TRUE(wellFormed(out));

  // A URI without a prefix gets no declaration; a default declaration is an
  // ordinary attribute.
  KivDOMElement d = element("d");
  d.setNodeNamespaceURI(KivProcess::nameToTag(KivString("U")));
  d.setAttribute(KivString("xmlns"), KivString("U"));
  EXPECT_EQ(written(d), "<d xmlns=\"U\"/>");

  // An inner binding of the same prefix hides the outer one until it ends.
  KivDOMElement outer = inNamespace("p:a", "p", "U");
  KivDOMElement inner = inNamespace("p:b", "p", "W");
  inner.appendChild(inNamespace("p:c", "p", "W"));
  outer.appendChild(inner);
  outer.appendChild(inNamespace("p:d", "p", "U"));
  out = written(outer);
  // p:b needs p bound to W and so redeclares it, and p:c inherits that. Once p:b has ended, p
  // means U again, so p:d needs no declaration.
  EXPECT_EQ(out, "<p:a xmlns:p=\"U\"><p:b xmlns:p=\"W\"><p:c/></p:b><p:d/></p:a>");
  EXPECT_TRUE(wellFormed(out));
}

TEST_F(Writer, ManyBindingsInScope) {
  // Far more than 1,024 bindings at once: no limit, each declared once.
  KivDOMElement root = element("r");
  KivDOMElement at = root;
  int const depth = 1500;
  for (int i = 0; i < depth; ++i) {
    std::string p = "p" + std::to_string(i);
    KivDOMElement child =
        inNamespace((p + ":e").c_str(), p.c_str(), ("u" + std::to_string(i)).c_str());
    // Each element goes inside the previous one, not beside it, so at the deepest point all 1,500
    // prefixes are in scope together.
    at.appendChild(child);
    at = child;
  }
  // Uses the outermost binding from the deepest place: p0 must still be found beneath the 1,499
  // bindings made after it.
  at.appendChild(inNamespace("p0:last", "p0", "u0"));
  std::string out = written(root);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(wellFormed(out));
  // The name directly followed by "/>" shows that p0 was not declared a second time.
  EXPECT_NE(out.find("<p0:last/>"), std::string::npos);
}

TEST_F(Writer, AutomaticTypeAndService) {
  KivDOMElement plain = element("Name");
  // The service is not an attribute of the element. The writer adds it as "xs" after the real
  // attributes, unless the element has an "xs" of its own.
  plain.setService(KivProcess::nameToTag(KivString("Mail")));
  plain.setAttribute(KivString("a"), KivString("1"));
  EXPECT_EQ(written(plain), "<Name a=\"1\" xs=\"Mail\"/>");
  plain.setAttribute(KivString("xs"), KivString("Own"));
  EXPECT_EQ(written(plain), "<Name a=\"1\" xs=\"Own\"/>");

  // The handle is built straight on a new object, because the class number comes from the C++ type
  // and createElement would not give this one.
  KivDOMElement start(
      static_cast<KivBridgeToObject *>(new OtherClass(KivProcess::nameToTag(KivString("Start")))));
  start.appendChild(doc.createTextNode(KivString("2032-09-14T10:05:00Z")));
  EXPECT_EQ(written(start), "<Start dt=\"Date\">2032-09-14T10:05:00Z</Start>");
  // An explicit "dt" takes the place of the automatic one, so the attribute is never written
  // twice.
  start.setAttribute(KivString("dt"), KivString("Mine"));
  EXPECT_EQ(written(start), "<Start dt=\"Mine\">2032-09-14T10:05:00Z</Start>");

  // Without a name, the class's tag name.
  KivDOMElement r = element("r");
  r.appendChild(KivDOMElement(static_cast<KivBridgeToObject *>(new OtherClass(0))));
  // Tag 0 means no name, so the class's tag name serves both as the element name and as the value
  // of "dt".
  EXPECT_EQ(written(r), "<r><Date dt=\"Date\"/></r>");
}

TEST_F(Writer, BadNamesAreLeftOut) {
  LogCapture log;
  KivDOMElement r = element("r");
  r.appendChild(element("x"));
  KivDOMElement bad = element("a b");
  // The child has a valid name but goes with its parent: a bad name drops the whole subtree, and
  // logs once for it.
  bad.appendChild(element("inner"));
  r.appendChild(bad);
  r.appendChild(element("y"));
  EXPECT_EQ(written(r), "<r><x/><y/></r>");
  // The siblings are still written in full; the 0 is the sign that the output lacks something.
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(log.count("left out"), 1);

  struct Case {
    char const *name;
    bool kept;
  } const elements[] = {
      {"ok", true},     {"_a.b-c9", true}, {"9a", false},   {":a", false},      {"a:", false},
      {"a:b:c", false}, {"p:x", false},    {"xml:x", true}, {"xmlns:x", false}, {"", false},
  };
  for (Case const &c : elements) {
    SCOPED_TRACE(c.name);
    // Each element is written alone with no declaration around it, so "p:x" is refused for its
    // unbound prefix while "xml:x" passes, that prefix being bound by definition. "xmlns" may not
    // be an element's prefix at all.
    std::string out = written(element(c.name));
    EXPECT_EQ(out.empty(), !c.kept);
    EXPECT_EQ(answer, c.kept ? 1 : 0);
  }

  // An unbound prefixed attribute is left out; a bound one stays.
  KivDOMElement e = element("e");
  e.setAttribute(KivString("p:x"), KivString("1"));
  e.setAttribute(KivString("b"), KivString("2"));
  // Only the attribute is dropped. The element and its other attribute remain, and the answer
  // reports the loss.
  EXPECT_EQ(written(e), "<e b=\"2\"/>");
  EXPECT_EQ(answer, 0);
  KivDOMElement bound = element("e");
  bound.setAttribute(KivString("xmlns:p"), KivString("U"));
  bound.setAttribute(KivString("p:x"), KivString("1"));
  // This child has no namespace IDs set. It is kept because the parent's plain xmlns:p attribute
  // counts as a binding for everything inside the parent.
  bound.appendChild(element("p:child"));
  std::string out = written(bound);
  EXPECT_EQ(out, "<e xmlns:p=\"U\" p:x=\"1\"><p:child/></e>");
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(wellFormed(out));

  // Declarations that XML namespaces forbid.
  struct Decl {
    char const *name;
    char const *value;
  } const decls[] = {
      {"xmlns:p", ""},
      {"xmlns:xmlns", "U"},
      {"xmlns:xml", "U"},
      {"xmlns:p", "http://www.w3.org/XML/1998/namespace"},
      {"xmlns:p", "http://www.w3.org/2000/xmlns/"},
  };
  for (Decl const &c : decls) {
    SCOPED_TRACE(c.name);
    KivDOMElement d = element("d");
    d.setAttribute(KivString(c.name), KivString(c.value));
    // The forbidden declaration is dropped like any other bad attribute, and the element stays.
    EXPECT_EQ(written(d), "<d/>");
    EXPECT_EQ(answer, 0);
  }

  // Instruction targets: no colon, not "xml" in any case.
  for (char const *target : {"xml", "XmL", "a:b", "1x", ""}) {
    SCOPED_TRACE(target);
    // The data is harmless, so the target alone decides; with a bad one the whole instruction
    // goes.
    EXPECT_EQ(written(doc.createProcessingInstruction(KivString(target), KivString("d"))), "");
    EXPECT_EQ(answer, 0);
  }
}

TEST_F(Writer, DocumentsStayDocuments) {
  doc.appendChild(doc.createComment(KivString("c")));
  EXPECT_EQ(written(doc), "");  // no root element: no document to write
  EXPECT_EQ(answer, 0);
  doc.appendChild(element("a"));
  doc.appendChild(doc.createTextNode(KivString("t")));
  doc.appendChild(element("b"));
  doc.appendChild(doc.createProcessingInstruction(KivString("pi"), KivString("")));
  std::string out = written(doc);
  // Text and a second element may not stand at the top level, so "t" and <b> are dropped and the
  // answer is 0. The comment before the root and the instruction after it are allowed and keep
  // their places.
  EXPECT_EQ(out, "<?xml version=\"1.0\"?><!--c--><a/><?pi?>");
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(wellFormed(out));

  // A childless document writes nothing and answers 1, unlike the one above that had a comment but
  // no root and answered 0.
  KivDOMDocument empty(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  EXPECT_EQ(written(empty), "");
  EXPECT_EQ(answer, 1);
}

TEST_F(Writer, PlainElementIsAskedOnlyAboutAttributes) {
  // The raw pointer is kept beside the handle to read the recorded steps after writing; it is used
  // just while the handle is in scope.
  auto *real = new SelfPrinting(KivProcess::nameToTag(KivString("s")));
  KivDOMElement s(static_cast<KivBridgeToObject *>(real));
  s.setAttribute(KivString("a"), KivString("1"));
  s.setAttribute(KivString("b"), KivString("2"));
  EXPECT_EQ(written(s), "<s a=\"1\" b=\"2\"/>");
  // Answering 0 to the probe (22) skips the other element steps. What remains is the pair 9 and
  // 10, asked once for each of the two attributes.
  EXPECT_EQ(real->asked, (std::vector<long>{22, 9, 10, 9, 10}));
}

// A non-zero answer to the probe (22) opens the further steps. Claiming 8 takes over the
// attributes, so 9 and 10 are not asked and "xs" is not added. Claiming 5 suppresses the element,
// though 6, 8, 11 and 12 are still asked. Step 21 follows only in the first case, where content
// was written. The automatic "xs" there causes no extra 9 and 10.
TEST_F(Writer, HookedElementsPrintThemselves) {
  struct Case {
    std::vector<long> answers;
    std::string body;
    std::string want;
    std::vector<long> asked;
  } const cases[] = {
      // A stream: the probe and the content.
      {{22, 11}, "QUJD", "<s a=\"1\" xs=\"Mail\">QUJD</s>", {22, 5, 6, 8, 9, 10, 11, 12, 21}},
      // Its own attributes, and no automatic ones.
      {{22, 8}, "", "<s/>", {22, 5, 6, 8, 11, 12}},
      // An event: all of it at the opening step.
      {{22, 5, 6, 7, 8, 9, 10, 11, 12, 21}, "", "", {22, 5, 6, 8, 11, 12}},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.want);
    auto *real = new SelfPrinting(KivProcess::nameToTag(KivString("s")));
    KivDOMElement s(static_cast<KivBridgeToObject *>(real));
    s.setAttribute(KivString("a"), KivString("1"));
    s.setService(KivProcess::nameToTag(KivString("Mail")));
    real->answers = c.answers;
    real->body = c.body;
    // The parent makes an empty result visible: an element that writes nothing leaves "<r></r>",
    // as r still has a child.
    KivDOMElement r = element("r");
    r.appendChild(s);
    EXPECT_EQ(written(r), "<r>" + c.want + "</r>");
    EXPECT_EQ(real->asked, c.asked);
  }
}

TEST_F(Writer, LiveViewWritesItsParentsContent) {
  // An element that hands its probe and content steps to its live view.
  class ThroughView : public KivRDOMElement {
   public:
    explicit ThroughView(long tag) : KivRDOMElement(tag) {}
    int serializeAsXML(KivDOMWriter &writer) override {
      KivDOMNodeList view = getChildNodes();
      long phase = writer.getState();
      // The view's answer to the probe becomes the element's. It has to be non-zero, or the
      // content step would not be asked.
      if (phase == 22) return view.serializeAsXML(writer);
      if (phase != 11) return 0;
      // Closes the start tag first; the children would otherwise be written inside it.
      writer.notifyElementBegin(1);
      // This holds in the second run below too: the view answers 1 even when one of its children
      // is left out, and the loss shows in the writer's own answer.
      EXPECT_EQ(view.serializeAsXML(writer), 1);
      writer.notifyElementEnd(1);
      return 1;
    }
  };
  KivDOMElement r(
      static_cast<KivBridgeToObject *>(new ThroughView(KivProcess::nameToTag(KivString("r")))));
  r.appendChild(withText("a", KivString("x<&>")));
  r.appendChild(doc.createTextNode(KivString("t&")));
  r.appendChild(element("b"));
  EXPECT_EQ(written(r), "<r><a>x&lt;&amp;&gt;</a>t&amp;<b/></r>");
  EXPECT_EQ(answer, 1);
  // A child left out inside the view still fails the writer's run.
  r.appendChild(element("9bad"));
  EXPECT_EQ(written(r), "<r><a>x&lt;&amp;&gt;</a>t&amp;<b/></r>");
  EXPECT_EQ(answer, 0);

  // Called on its own: an inline value as escaped text, not converted; an
  // empty parent and a result list write nothing.
  KivDOMElement v = element("v");
  // Gives the element a value without creating a text node. The checks at the end of the test see
  // that printing through the view left that value in place.
  v.setString(KivString("1<2"));
  struct Case {
    KivDOMNodeList list;
    char const *expected;
  } const cases[] = {
      {v.getChildNodes(), "1&lt;2"},
      {element("e").getChildNodes(), ""},
      {r.getElementsByTagName(KivString("a")), ""},
  };
  KivRDOMWriter *real = kivDOMReal<KivRDOMWriter>(writer);
  for (Case const &c : cases) {
    SCOPED_TRACE(c.expected);
    StringSink sink;
    // The list is printed directly and not through written(), so the sink has to be attached and
    // detached here.
    real->_setSink(&sink);
    KivDOMNodeList list = c.list;
    EXPECT_EQ(list.serializeAsXML(writer), 1);
    real->_setSink(nullptr);
    EXPECT_EQ(sink.out, c.expected);
  }
  EXPECT_EQ(v.hasChildNodes(), 1);
  EXPECT_EQ(text(v.getString()), "1<2");
}

// Strings that an element passes to write() get the same character treatment as text nodes: 0x01
// becomes U+FFFD, and the lone 0xE9 becomes C3 A9.
TEST_F(Writer, SelfPrintingWritesAreMadeWellFormed) {
  auto *real = new SelfPrinting(KivProcess::nameToTag(KivString("s")));
  KivDOMElement s(static_cast<KivBridgeToObject *>(real));
  real->answers = {22, 11};
  real->body = std::string("\x01") + "\xE9";
  EXPECT_EQ(written(s), "<s>\xEF\xBF\xBD\xC3\xA9</s>");
}

TEST_F(Writer, WriterOperations) {
  StringSink sink;
  kivDOMReal<KivRDOMWriter>(writer)->_setSink(&sink);
  signed char bytes[] = {'x', 'a', 'b', 'y'};
  // Offset 1 and count 2 pick "ab" out of the four bytes. The null buffer and the negative count
  // in the next two calls add nothing.
  writer.write(bytes, 1, 2);
  writer.write(nullptr, 0, 3);
  writer.write(bytes, 0, -1);
  writer.normalizedWrite(KivString("<&>"));
  writer.normalizedWrite(KivString());
  // Argument 0 writes "/>" and argument 1 writes ">", even with no element open; together they
  // give the "/>>" at the end of the expected text.
  writer.notifyElementBegin(0);
  writer.notifyElementBegin(1);
  KivDOMNode none;
  writer.serializeAsXML(none);  // hands the gathered bytes on
  EXPECT_EQ(sink.out, "ab&lt;&amp;&gt;/>>");
  writer.setView(nullptr);
  writer.setView(KivString("a"), KivString("b"), 1);

  void *view = KivDOMWriter::compileView(doc);
  ASSERT_NE(view, nullptr);
  // The compiled view is a heap object behind a void pointer, here a KivObject handle equal to the
  // document. It is given back through freeView, which also takes null.
  EXPECT_TRUE(*static_cast<KivObject *>(view) == doc);
  KivDOMWriter::freeView(view);
  KivDOMWriter::freeView(nullptr);

  KivObject another = writer.createAnother();
  EXPECT_EQ(another.getClassID(), kivClassDomWriter);
  EXPECT_FALSE(another == writer);
  // The new writer starts at state 0 and shares no progress with the one it was made from.
  EXPECT_EQ(KivDOMWriter(another).getState(), 0);
}

TEST_F(WriterErrors, AnErrorRaisedDuringTheCallAnswersZero) {
  auto *real = new SelfPrinting(KivProcess::nameToTag(KivString("s")));
  KivDOMElement s(static_cast<KivBridgeToObject *>(real));
  KivDOMWriter w(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  StringSink sink;
  kivDOMReal<KivRDOMWriter>(w)->_setSink(&sink);
  ASSERT_EQ(KivProcess::getCurrThread().errorOK(), 1);
  EXPECT_EQ(w.serializeAsXML(s), 1);
  // Stays on for both remaining runs. The first of them starts with the thread free of errors and
  // answers 0; the second starts with that error still set and answers 1.
  real->raise = true;
  EXPECT_EQ(w.serializeAsXML(s), 0);
  // An error that was there before the call changes nothing.
  EXPECT_EQ(w.serializeAsXML(s), 1);
  // The answer does not affect the output: the run that answered 0 wrote its element in full as
  // well.
  EXPECT_EQ(sink.out, "<s/><s/><s/>");
  // The error belongs to the thread, not to the writer, so it would outlive the test if it stayed.
  KivProcess::getCurrThread().clearErrors();
}

TEST_F(Writer, TextHelper) {
  // The lone unit 0xE9 shows that the helper's string holds the encoded UTF-8 bytes, not the
  // original unit.
  KivDOMElement e = withText("a", units({0xE9}));
  KivString t = kivDOMWriterText(e);
  EXPECT_EQ(text(t), "<a>\xC3\xA9</a>");
}

namespace {

class WriterStreams : public StreamTest {
 protected:
  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  KivDOMWriter newWriter() {
    return KivDOMWriter(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
  }
};

}  // namespace

TEST_F(WriterStreams, WritesIntoTheStream) {
  KivDOMWriter writer = newWriter();
  KivBinary out = newBlob();
  KivDOMElement a = element("a");
  a.appendChild(doc.createTextNode(KivString("x&y")));
  KivDOMElement b = element("b");
  // Naming a stream also makes it the writer's current one, and the one-argument call that follows
  // continues in it.
  EXPECT_EQ(writer.serializeAsXML(a, out), 1);
  EXPECT_EQ(writer.serializeAsXML(b), 1);  // the same stream, concatenated
  EXPECT_EQ(bytesOf(out), "<a>x&amp;y</a><b/>");

  KivBinary second = newBlob();
  EXPECT_EQ(writer.serializeAsXML(b, second), 1);
  EXPECT_EQ(bytesOf(second), "<b/>");

  // An empty stream swallows the output.
  KivIOStream none;
  // The writing itself counts as done, so the answer is 1 although no byte arrives anywhere.
  EXPECT_EQ(writer.serializeAsXML(a, none), 1);

  KivBinary escaped = newBlob();
  // The static form needs no writer: it escapes and converts straight into the stream it is given.
  KivDOMWriter::normalizedWrite(escaped, KivString("<&>\xE9"));
  KivDOMWriter::normalizedWrite(none, KivString("x"));
  EXPECT_EQ(bytesOf(escaped), "&lt;&amp;&gt;\xC3\xA9");
}

TEST_F(WriterStreams, AStreamPrintsItsBytesAsBase64) {
  KivDOMWriter writer = newWriter();
  KivDOMElement r = element("r");
  KivBinary blob = blobOf("abc");
  r.appendChild(blob);
  KivBinary out = newBlob();
  EXPECT_EQ(writer.serializeAsXML(r, out), 1);
  // The blob has no name, so its class supplies one. Its three bytes encode to exactly four Base64
  // characters, without padding.
  EXPECT_EQ(bytesOf(out), "<r><Binary dt=\"Binary\">YWJj</Binary></r>");
  // Printing read the blob and closed it (rewound): it prints alike again.
  KivBinary again = newBlob();
  writer.serializeAsXML(r, again);
  EXPECT_EQ(bytesOf(again), "<r><Binary dt=\"Binary\">YWJj</Binary></r>");
  // A blob not closed after writing stands at its end: it prints empty.
  KivBinary open = newBlob();
  signed char bytes[] = {'a', 'b', 'c'};
  open.write(bytes, 0, 3);
  KivBinary fromOpen = newBlob();
  writer.serializeAsXML(open, fromOpen);
  EXPECT_EQ(bytesOf(fromOpen), "<Binary dt=\"Binary\"></Binary>");

  // A named blob with more than one copy chunk of bytes.
  std::string big(10000, '\x01');
  KivBinary named = blobOf(big);
  named.setNodeName(KivString("P"));
  KivBinary text = newBlob();
  EXPECT_EQ(writer.serializeAsXML(named, text), 1);
  std::string written = bytesOf(text);
  EXPECT_EQ(written.substr(0, 16), "<P dt=\"Binary\">A");
  // The start tag takes 15 characters and "</P>" takes 4. Base64 turns each started group of 3
  // bytes into 4 characters: (10000 + 2) / 3 = 3334 groups, 13336 characters, 13355 in all. Extra
  // line breaks, or padding between copy chunks, would change the sum.
  EXPECT_EQ(written.size(), 15 + (big.size() + 2) / 3 * 4 + 4);
  EXPECT_TRUE(wellFormed(written));

  // Into a sink (the writer's own text users) a stream's content is left out.
  KivBinary blob2 = blobOf("abc");
  StringSink sink;
  // With a sink there is no stream to copy the blob into. The tags and "dt" are written all the
  // same, and the 0 reports the lost content.
  EXPECT_EQ(kivDOMWriterWrite(blob2, sink), 0);
  EXPECT_EQ(sink.out, "<Binary dt=\"Binary\"></Binary>");
}

// ---------------------------------------------------------------------------
// Round trips through the parser.

namespace {

class WriterRoundTrip : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    parser = KivXMLParser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    ASSERT_NE(parser.getRealObj(), nullptr);
  }
  void TearDown() override {
    // A failed parse leaves its error on the thread, so it is cleared here before the base fixture
    // ends.
    KivProcess::getCurrThread().clearErrors();
    parser = KivXMLParser();
    StreamTest::TearDown();
  }
  KivDOMDocument parse(std::string const &xml, char const *filter = nullptr) {
    // The source exists for this call alone, so _build must have finished reading when it returns.
    // Without a filter it gets a null string.
    ByteSource source(xml);
    return kivDOMReal<KivRXMLParser>(parser)->_build(
        ByteSource::read, &source, filter != nullptr ? KivString(filter) : KivString());
  }
  std::string write(KivDOMNode node) {
    KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    KivBinary out = newBlob();
    answer = writer.serializeAsXML(node, out);
    return bytesOf(out);
  }
  // The document element of xml, written.
  std::string again(std::string const &xml) {
    KivDOMDocument d = parse(xml);
    EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1) << xml;
    // Writing the element and not the document keeps the XML declaration out, so the result can be
    // compared with the input directly.
    return write(d.getFirstChild());
  }
  KivXMLParser parser;
  int answer = -1;
};

}  // namespace

TEST_F(WriterRoundTrip, WrittenAsRead) {
  char const *const same[] = {
      "<a>hi</a>",
      "<a>x<b/>y</a>",
      "<a>\xC3\xA9</a>",
      "<p:a xmlns:p=\"u\"/>",
      "<a xmlns=\"u\"><b/></a>",
      "<a q=\"q&quot;x\" w=\"a&#9;b&#10;c&#13;d\"/>",
      "<a xs=\"Mail\"/>",
      "<a><![CDATA[a]]]]><![CDATA[>b]]></a>",
      "<a>x<!--c-->y<?t d?></a>",
  };
  for (char const *xml : same) {
    SCOPED_TRACE(xml);
    std::string out = again(xml);
    EXPECT_TRUE(wellFormed(out));
    // Comments, instructions and CDATA boundaries are not kept by the parser.
    std::string const in(xml);
    if (in.find("<!--") == std::string::npos && in.find("CDATA") == std::string::npos) {
      EXPECT_EQ(out, xml);
    }
    EXPECT_EQ(answer, 1);
  }
  EXPECT_EQ(again("<a>x<!--c-->y</a>"), "<a>xy</a>");
  // The reference to the document's own entity disappears, while "&amp;" and "&#65;" are resolved
  // to "&" and "A"; the writer then escapes the "&" again.
  EXPECT_EQ(again("<!DOCTYPE r [<!ENTITY e \"EXP\">]><r>x&e;y&amp;&#65;</r>"), "<r>xy&amp;A</r>");
  EXPECT_EQ(again("<P dt=\"Binary\">QUJD</P>"), "<P dt=\"Binary\">QUJD</P>");
  // The element takes the prefix of the oldest declaration of its URI.
  EXPECT_EQ(again("<r xmlns:x=\"u\"><a xmlns:y=\"u\"><y:c/></a></r>"),
            "<r xmlns:x=\"u\"><a xmlns:y=\"u\"><x:c/></a></r>");
  // With one declaration an element reads and writes the same in every
  // round (two of them change places in each round).
  std::string const first = again("<p:a xmlns:p=\"u\" p:b=\"1\"><p:c/></p:a>");
  // Compares the second round with the first, not with the input, so a change made in the first
  // round alone would pass.
  EXPECT_EQ(again(first), first);
}

TEST_F(WriterRoundTrip, ValuesReadBackUnchanged) {
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  KivDOMElement a = doc.createElement(KivString("a"));
  a.setAttribute(KivString("v"), KivString("q\"x a\tb\nc\rd <&>"));
  a.appendChild(doc.createTextNode(KivString("t\"<&>\t")));
  // The attribute's TAB, LF and CR survive the parser because they are written as character
  // references; the text's TAB needs none.
  std::string out = write(a);
  KivDOMElement back(parse(out).getFirstChild());
  EXPECT_EQ(text(back.getAttribute(KivString("v"))), "q\"x a\tb\nc\rd <&>");
  EXPECT_EQ(text(back.getFirstChild().getNodeValue()), "t\"<&>\t");
}

TEST_F(WriterRoundTrip, FilteredDocument) {
  KivDOMDocument d = parse("<r><a/><b><c/></b><b/></r>", "r.b");
  // Both <b> elements match the filter, but a document has one root, so the first match alone
  // appears in the output.
  EXPECT_EQ(write(d), "<?xml version=\"1.0\"?><b><c/></b>");
}

TEST_F(WriterRoundTrip, DateReadsBackItsInstant) {
  // Comes before any date is created or parsed; the parse below has to turn dt="Date" into a date
  // object and not a plain element.
  kivDateClassesRegister();
  KivDOMDocument doc(KivFactory::getObjectStatic(kivClassDomDocument, 0L));
  KivDOMElement r = doc.createElement(KivString("r"));
  for (char const *t : {"2032-09-14T10:05:00Z", "2032-09-14T12:05:00.250+02:00"}) {
    SCOPED_TRACE(t);
    KivDate d(KivFactory::getObjectStatic(kivClassDate, 0L));
    d.setTime(KivString(t));
    d.setNodeName(KivString("Start"));
    r.appendChild(d);
    std::string out = write(r);
    EXPECT_EQ(answer, 1);
    KivDOMElement back(parse(out).getFirstChild());
    KivDate read(back.getFirstChild());
    ASSERT_EQ(read.getClassID(), kivClassDate) << out;
    EXPECT_EQ(read.compareTo(d), 0) << out;
    // Beyond the same instant, the spelling must return: the second value keeps its ".250" and
    // "+02:00" and is not rewritten as 10:05:00.250Z.
    EXPECT_EQ(text(read.toString()), t);
    // The text was taken in as the date's value and is not left behind as a child node.
    EXPECT_EQ(read.hasChildNodes(), 0);
    // Without this the next round would find the first date again, as it reads back the first
    // child of r.
    r.removeChild(d);
  }
}
