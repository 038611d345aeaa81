// The XML parser: content, bytes, names and namespaces, the filter, the
// hooks, failures and limits.
#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivIOStream.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <KivXMLParserEventHandler.h>
#include <KivXPointer.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/StreamTest.h"
#include "support/ByteSource.h"
#include "support/StringText.h"
#include "text/KivRString.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivProcessValues.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRXMLParser.h"
#include "xml/KivXMLParserRun.h"

namespace {

// Feeds XML text to the parser and checks the tree, the errors or the written form that comes out.
// Most tests go through parse or root, which call the implementation's _build with a ByteSource as
// the read callback; later ones use the public buildObjects with blobs. Failures are left as an
// error element on the current thread, where errorName and errorDetail read them. Such an error
// stops later parses, so it has to be cleared before the next one, and TearDown clears what a test
// leaves behind. Settings stay with the parser from one run to the next.
class ParserTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    parser = KivXMLParser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    // A borrowed pointer that is valid only while parser holds the object, which is why TearDown
    // drops it first.
    real = kivDOMReal<KivRXMLParser>(parser);
    ASSERT_NE(real, nullptr);
  }
  void TearDown() override {
    // Errors belong to the thread and not to the parser, so one left here would make the next
    // test's parses return nothing.
    KivProcess::getCurrThread().clearErrors();
    real = nullptr;
    parser = KivXMLParser();
    StreamTest::TearDown();
  }

  KivDOMDocument parse(ByteSource &source, char const *filter = nullptr) {
    return real->_build(ByteSource::read, &source,
                        filter != nullptr ? KivString(filter) : KivString());
  }
  KivDOMDocument parse(std::string const &xml, char const *filter = nullptr) {
    // The source lives only for this call, so the parse must have read all it needs before it
    // returns.
    ByteSource source(xml);
    return parse(source, filter);
  }
  // The document element of a parse that must succeed.
  KivDOMElement root(std::string const &xml) {
    KivDOMDocument d = parse(xml);
    EXPECT_NE(d.getRealObj(), nullptr) << xml;
    EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1) << xml;
    // The first child is the document element even behind a DOCTYPE, which leaves no node before
    // it.
    return KivDOMElement(d.getFirstChild());
  }

  static KivDOMElement child(KivDOMNode const &parent, long index) {
    return KivDOMElement(KivDOMParentNode(parent).item(index));
  }
  static std::string textOf(KivDOMElement element) {
    KivString t;
    // The marker keeps an element without text apart from one whose text is empty.
    return kivElementText(element, &t) ? text(t) : std::string("(none)");
  }
  // The newest error's detail as text.
  static std::string errorDetail(char const *name) {
    KivDOMElement error = KivProcess::getCurrThread().getErrorObject();
    return textOf(kivElementChild(error, KivString(name)));
  }
  static std::string errorName() {
    return text(KivProcess::getCurrThread().getErrorObject().getNodeName());
  }
  // "name prefix local uri" of an element's tags ("-" for none).
  static std::string naming(KivDOMElement const &element) {
    KivRDOMElement *e = kivDOMReal<KivRDOMElement>(element);
    if (e == nullptr) return "(no element)";
    auto name = [](long tag) {
      // Tag 0 means that the element has no such part, so it is shown as a dash and not looked up.
      return tag == 0 ? std::string("-") : text(KivProcess::tagToName(tag));
    };
    return name(e->getNodeID()) + " " + name(e->getPrefixID()) + " " + name(e->getLocalNameID()) +
           " " + name(e->getNamespaceURIID());
  }

  // What the writer writes of node into a blob.
  static std::string written(KivDOMNode node) {
    KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    KivBinary out = newBlob();
    writer.serializeAsXML(node, out);
    out.close();
    return drain(out);
  }

  KivXMLParser parser;
  KivRXMLParser *real = nullptr;
};

}  // namespace

TEST_F(ParserTest, FactoryMakesParsers) {
  EXPECT_EQ(parser.getClassID(), kivClassXMLParser);
  EXPECT_EQ(parser.isOfType(kivClassXMLParser), 1);
  EXPECT_EQ(parser.isOfType(kivClassObject), 0);
  KivXMLParser other(parser.createAnother());
  EXPECT_NE(other.getRealObj(), nullptr);
  // createAnother has to give a parser of its own, not a second handle to the same one.
  EXPECT_NE(other.getRealObj(), parser.getRealObj());
}

TEST_F(ParserTest, TextBecomesInlineValueOrChildren) {
  KivDOMElement a = root("<a>hi</a>");
  EXPECT_EQ(a.getNodeID(), KivProcess::nameToTag(KivString("a")));
  // Text that is an element's only content stays inside the element as a string, with no child
  // node until one is asked for.
  EXPECT_EQ(kivDOMReal<KivRDOMElement>(a)->_contentKind(), KivRDOMParentNode::kivContentString);
  EXPECT_EQ(textOf(a), "hi");

  // In the expected lists 12 is a text, 7 an element and 2 a CDATA section. A comment or
  // processing instruction makes no node but still ends the text before it, hence two texts around
  // it. A CDATA section directly behind text joins it in one node of type 2, and an empty one adds
  // nothing.
  struct Case {
    char const *xml;
    std::vector<long> types;  // node types of the children
  } const cases[] = {
      {"<a>x<b/>y</a>", {12, 7, 12}},        {"<a>x<!--c-->y</a>", {12, 12}},
      {"<a>x<?p d?>y</a>", {12, 12}},        {"<a>x<![CDATA[y]]></a>", {2}},
      {"<a>t<b/><![CDATA[]]></a>", {12, 7}}, {"<a><![CDATA[<&>]]><b/></a>", {2, 7}},
  };
  for (Case const &c : cases) {
    KivDOMElement e = root(c.xml);
    std::vector<long> types;
    // item turns an inline value into a node, so a lone text shows up in this list too.
    for (long i = 0; i < e.getLength(); ++i) types.push_back(e.item(i).getNodeType());
    EXPECT_EQ(types, c.types) << c.xml;
  }
  EXPECT_EQ(text(root("<a>x<![CDATA[y]]></a>").getFirstChild().getNodeValue()), "xy");
  EXPECT_EQ(text(root("<a><![CDATA[<&>]]><b/></a>").getFirstChild().getNodeValue()), "<&>");
}

TEST_F(ParserTest, LoneLineFeedAndTabAreSharedPerRun) {
  KivDOMElement r = root("<r><a>\n</a><b>\n</b><c>\t</c><d>\t</d></r>");
  // Takes the string pointers themselves, as equal text would not prove sharing. They are borrowed
  // from elements that r keeps alive.
  KivRString *a = kivDOMReal<KivRDOMElement>(child(r, 0))->_content().string;
  KivRString *b = kivDOMReal<KivRDOMElement>(child(r, 1))->_content().string;
  KivRString *c = kivDOMReal<KivRDOMElement>(child(r, 2))->_content().string;
  KivRString *d = kivDOMReal<KivRDOMElement>(child(r, 3))->_content().string;
  // A lone line feed is stored as carriage return and line feed, while a tab is kept as it is.
  EXPECT_EQ(textOf(child(r, 0)), "\r\n");
  EXPECT_EQ(textOf(child(r, 2)), "\t");
  EXPECT_EQ(a, b);
  EXPECT_EQ(c, d);
}

TEST_F(ParserTest, LongTextIsOneText) {
  std::string const x1500(1500, 'x');
  struct Case {
    std::string body;
    std::string expected;
  } const cases[] = {
      {x1500, x1500},                                             // one piece
      {std::string(1000, 'x') + "&amp;" + std::string(500, 'y'),  // 1000, 1 and 500
       std::string(1000, 'x') + "&" + std::string(500, 'y')},
      {std::string(3000, 'z'), std::string(3000, 'z')},                 // above the buffer at once
      {std::string(1024, 'a') + "&lt;", std::string(1024, 'a') + "<"},  // full, then one
  };
  for (Case const &c : cases) {
    // However many pieces the text arrives in, it must end up as one child. The second case joins
    // 1000, 1 and 500 units into 1501.
    KivDOMElement a = root("<a>" + c.body + "</a>");
    EXPECT_EQ(a.getLength(), 1);
    EXPECT_EQ(textOf(a), c.expected);
  }
  // A text that straddles two chunks: 1,000 bytes in the first, 500 after.
  std::string const doc =
      "<r><t>" + std::string(31754, 'q') + "</t><u>" + std::string(1500, 'v') + "</u></r>";
  // Proves the arithmetic: 6 bytes of tags, 31754 of q and 7 more tag bytes put the first v at
  // 31767, so 1000 bytes of it fit into a first read of 32767.
  ASSERT_EQ(doc.find('v'), 32767u - 1000u);
  KivDOMElement r = root(doc);
  KivDOMElement u = child(r, 1);
  EXPECT_EQ(textOf(u), std::string(1500, 'v'));
  // The end of a read must not split a text in two.
  EXPECT_EQ(u.getLength(), 1);
}

TEST_F(ParserTest, BytesAreKeptUnitForByte) {
  KivDOMElement a = root("<a>\xC3\xA9</a>");
  // The two bytes are one letter in UTF-8 but are stored as two units, U+00C3 and U+00A9. The
  // writer tests below rely on this to get the same bytes back.
  EXPECT_EQ(units(KivString(kivStringWrap(kivDOMReal<KivRDOMElement>(a)->_content().string))),
            u"\u00C3\u00A9");
  KivDOMElement r = root("<!DOCTYPE r [<!ENTITY e \"EXP\">]><r>x&e;y&amp;&#65;</r>");
  // The declared entity e adds nothing to the text, while the built-in amp and the character
  // reference 65 give their characters.
  EXPECT_EQ(textOf(r), "xy&A");
  KivDOMElement at = root("<a v='\xC3\xA9&amp;'/>");
  EXPECT_EQ(units(at.getAttribute(KivString("v"))), u"\u00C3\u00A9&");
}

TEST_F(ParserTest, TypedAttributesAndService) {
  // "dt" naming no class (or not an element class) gives a plain element
  // that keeps the attribute; "xs" sets the service and is not kept.
  for (char const *xml : {"<P dt=\"NoSuchClass\">QUJD</P>", "<P dt=\"XMLParser\"/>",
                          "<P ElementId=\"String\" dt=\"\"/>"}) {
    KivDOMElement p = root(xml);
    EXPECT_EQ(p.getClassID(), kivClassDomElement) << xml;
    EXPECT_EQ(p.getNodeID(), KivProcess::nameToTag(KivString("P")));
    EXPECT_EQ(p.hasAttribute(KivString(p.hasAttribute(KivString("dt")) ? "dt" : "ElementId")), 1);
  }
  // A value class named by "dt" makes the object, named by the element.
  KivDOMElement made = root("<P dt=\"Binary\">QUJD</P>");
  // The handle is still used as an element, but the object behind it is a Binary that took the
  // element's text as base64 and holds the decoded bytes.
  EXPECT_EQ(made.getClassID(), kivClassBinary);
  EXPECT_EQ(made.getNodeID(), KivProcess::nameToTag(KivString("P")));
  EXPECT_EQ(drain(KivBinary(made)), "ABC");
  // The last such attribute decides.
  EXPECT_EQ(root("<P dt=\"Binary\" ElementId=\"NoSuchClass\"/>").getClassID(), kivClassDomElement);
  EXPECT_EQ(root("<P ElementId=\"NoSuchClass\" dt=\"Binary\"/>").getClassID(), kivClassBinary);
  // A local class only in a trusted run.
  EXPECT_EQ(root("<S dt=\"IOStream\"/>").getClassID(), kivClassDomElement);
  // The same input gives a plain element before this call and a stream after it. The setting
  // outlasts the run, so it is taken back below.
  real->_setTrusted(1);
  EXPECT_EQ(root("<S dt=\"IOStream\"/>").getClassID(), kivClassIOStream);
  real->_setTrusted(0);
  // In standard mode dt is an ordinary attribute: it picks no class and stays readable on a plain
  // element.
  real->setStandardDOM();
  KivDOMElement plain = root("<P dt=\"Binary\">QUJD</P>");
  EXPECT_EQ(plain.getClassID(), kivClassDomElement);
  EXPECT_EQ(text(plain.getAttribute(KivString("dt"))), "Binary");
  real->setKivDOM();

  KivDOMElement a = root("<a xs=\"Mail\" b=\"1\"/>");
  // The value of xs is turned into a tag and kept as the service, so it is no longer found among
  // the attributes. An empty value leaves the service at 0.
  EXPECT_EQ(a.getService(), KivProcess::nameToTag(KivString("Mail")));
  EXPECT_EQ(a.hasAttribute(KivString("xs")), 0);
  EXPECT_EQ(text(a.getAttribute(KivString("b"))), "1");
  EXPECT_EQ(root("<a xs=\"\"/>").getService(), 0);
}

TEST_F(ParserTest, NamesAndNamespaces) {
  // An element's prefix is looked up by its URI, and the outermost declaration in scope wins. With
  // x and, further in, y both bound to u, y:c is named x:c. If the outer one is the default
  // namespace, p:c becomes plain c with no prefix, local name or URI.
  struct Case {
    char const *xml;
    std::vector<long> path;  // child indexes from the document element
    char const *naming;      // node, prefix, local name, URI
  } const cases[] = {
      {"<p:a xmlns:p=\"u\"/>", {}, "p:a p a u"},
      {"<a xmlns=\"u\"><b/></a>", {}, "a - - -"},
      {"<a xmlns=\"u\"><b/></a>", {0}, "b - - -"},
      {"<a xmlns=\"urn:x\"/>", {}, "a - - -"},
      {"<a:x xmlns:a=\"urn\"/>", {}, "a:x a x urn"},
      {"<r xmlns:x=\"u\"><a xmlns:y=\"u\"><y:c/></a></r>", {0, 0}, "x:c x c u"},
      {"<r><a xmlns:x=\"u\"/><b xmlns:y=\"u\"><y:c/></b></r>", {1, 0}, "y:c y c u"},
      {"<r xmlns=\"u\"><x xmlns=\"\"><p:c xmlns:p=\"u\"/></x></r>", {0, 0}, "p:c p c u"},
      {"<a xmlns=\"urn:a\"><p:b xmlns:p=\"urn:ab\"/></a>", {0}, "p:b p b urn:ab"},
      {"<r xmlns=\"u\"><p:c xmlns:p=\"u\"/></r>", {0}, "c - - -"},
      {"<plain/>", {}, "plain - - -"},
  };
  // Other rows guard the scope: a declaration on an earlier sibling no longer counts, an empty
  // xmlns switches the default off so that p is used again, and urn:ab must not match urn:a, which
  // is only its beginning.
  for (Case const &c : cases) {
    KivDOMElement e = root(c.xml);
    for (long i : c.path) e = child(e, i);
    EXPECT_EQ(naming(e), c.naming) << c.xml;
  }
}

TEST_F(ParserTest, DeclarationsBecomeAttributesNewestFirst) {
  // The prefix q is used before its declaration in the same tag, so names can be resolved only
  // once the whole tag is known.
  KivDOMElement a = root("<p:a xmlns:p=\"u\" xmlns=\"d\" q:n=\"v\" m=\"w\" xmlns:q=\"x\"/>");
  EXPECT_EQ(text(a.getAttribute(KivString("xmlns:p"))), "u");
  EXPECT_EQ(text(a.getAttribute(KivString("xmlns"))), "d");
  EXPECT_EQ(text(a.getAttribute(KivString("xmlns:q"))), "x");
  EXPECT_EQ(text(a.getAttribute(KivString("q:n"))), "v");
  EXPECT_EQ(text(a.getAttribute(KivString("m"))), "w");
  KivDOMNamedNodeMap attributes = a.getAttributes();
  // Two real attributes and three declarations.
  ASSERT_EQ(attributes.getLength(), 5);
  // Attributes in document order, then the declarations, newest first.
  std::vector<std::string> names;
  for (long i = 0; i < attributes.getLength(); ++i)
    names.push_back(text(attributes.item(i).getNodeName()));
  EXPECT_EQ(names, (std::vector<std::string>{"q:n", "m", "xmlns:q", "xmlns", "xmlns:p"}));
  EXPECT_EQ(text(attributes.item(0).getNamespaceURI()), "x");
  EXPECT_EQ(text(attributes.item(2).getNamespaceURI()), "http://www.w3.org/2000/xmlns/");
  // A child has only its own declarations.
  KivDOMElement r = root("<r xmlns:p=\"u\"><p:c/></r>");
  // p:c uses the prefix declared on r, but nothing is copied down to it.
  EXPECT_EQ(child(r, 0).hasAttributes(), 0);
}

TEST_F(ParserTest, FilterBuildsOneSubtree) {
  // The filter is a path of names from the document element, joined by dots. Only the first b that
  // fits is built, with all its content, and it becomes the document's only child; the second b is
  // left out.
  KivDOMDocument d = parse("<r><a/><b><c/></b><b/></r>", "r.b");
  ASSERT_NE(d.getRealObj(), nullptr);
  ASSERT_EQ(d.getLength(), 1);
  KivDOMElement b(d.getFirstChild());
  EXPECT_EQ(text(b.getNodeName()), "b");
  ASSERT_EQ(b.getLength(), 1);
  EXPECT_EQ(text(b.getFirstChild().getNodeName()), "c");

  // A path that fits nothing is no failure: the result is a document without children.
  KivDOMDocument none = parse("<r><a/></r>", "zz");
  ASSERT_NE(none.getRealObj(), nullptr);
  EXPECT_EQ(none.getLength(), 0);
  EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1);

  // The name a.b contains the separator. At its end the path must lose the whole name; cut back to
  // the last dot it would read r.a, and x would no longer fit r.x.
  KivDOMDocument dotted = parse("<r><a.b/><x>t</x></r>", "r.x");
  ASSERT_EQ(dotted.getLength(), 1);
  EXPECT_EQ(text(dotted.getFirstChild().getNodeName()), "x");
  EXPECT_EQ(textOf(KivDOMElement(dotted.getFirstChild())), "t");

  // A skipped element's declaration leaves the scope at its end.
  KivDOMDocument scoped = parse("<r><s xmlns:z=\"u\"/><b><w:c xmlns:w=\"u\"/></b></r>", "r.b");
  ASSERT_EQ(scoped.getLength(), 1);
  // z was bound to the same URI on the skipped s. Had it stayed in scope, the element would be
  // named z:c.
  EXPECT_EQ(naming(child(scoped.getFirstChild(), 0)), "w:c w c u");

  // A namespaced name is "URI:local" in the path.
  KivDOMDocument ns = parse("<r xmlns:p=\"urn:q\"><p:a><i/></p:a></r>", "r.urn:q:a");
  ASSERT_EQ(ns.getLength(), 1);
  // The path is matched by URI, but the node keeps the prefix from the text.
  EXPECT_EQ(text(ns.getFirstChild().getNodeName()), "p:a");
}

namespace {

// Takes the elements named "take" into its own list, and optionally parses
// again from inside the run.
struct TakingHandler : KivXMLParserEventHandler {
  std::vector<KivDOMElement> taken;
  std::vector<std::string> offeredTo;
  KivRXMLParser *reenter = nullptr;
  KivDOMDocument inner;
  // Answering 1 takes the element and keeps it out of the tree, 0 leaves it to the builder.
  // current is the parent the element would go to.
  int handleElement(KivDOMElement *element, KivRDOMParentNode *current) override {
    offeredTo.push_back(text(kivDOMHandle<KivDOMNode>(current).getNodeName()));
    if (reenter != nullptr) {
      ByteSource source("<x/>");
      inner = reenter->_build(ByteSource::read, &source, KivString());
      // Cleared after one try, so the elements that follow do not start another parse.
      reenter = nullptr;
    }
    if (text(element->getNodeName()) != "take") return 0;
    // Copies the handle, which keeps the element alive after the run.
    taken.push_back(*element);
    return 1;
  }
};

}  // namespace

TEST_F(ParserTest, HandlerTakesElements) {
  TakingHandler handler;
  // The parser keeps only a pointer to this local object, so it is reset right after the parse,
  // before handler goes out of scope.
  real->setEventHandler(&handler);
  EXPECT_EQ(real->getEventHandler(), &handler);
  KivDOMElement r = root("<r><a/><take><in/>t</take><b/></r>");
  real->setEventHandler(nullptr);
  // Each element is offered before its content is built, and texts are not offered. The element in
  // is offered with take as its parent, although take is not part of the tree.
  EXPECT_EQ(handler.offeredTo, (std::vector<std::string>{"#document", "r", "r", "take", "r"}));
  ASSERT_EQ(handler.taken.size(), 1u);
  EXPECT_EQ(handler.taken[0].getLength(), 2);  // its content was built into it
  // The builder went back to r after the taken element.
  ASSERT_EQ(r.getLength(), 2);
  EXPECT_EQ(text(r.item(1).getNodeName()), "b");
}

TEST_F(ParserTest, ParseInsideItsOwnRunIsRefused) {
  TakingHandler handler;
  handler.reenter = real;
  real->setEventHandler(&handler);
  // Offering r calls _build on the same parser while this run is still active.
  KivDOMDocument d = parse("<r/>");
  real->setEventHandler(nullptr);
  EXPECT_EQ(handler.inner.getRealObj(), nullptr);
  EXPECT_EQ(d.getRealObj(), nullptr);  // the pushed error empties the outer result too
  EXPECT_EQ(errorName(), "XMLParserError");
  EXPECT_EQ(errorDetail("String"), "parser busy");
}

TEST_F(ParserTest, MalformedOrTruncatedInputFails) {
  struct Case {
    char const *xml;
    char const *message;
    char const *code, *line, *column, *byte;
  } const cases[] = {
      {"<a>\n<b></a>", "mismatched tag", "7", "2", "5", "9"},
      {"<a><b>", "no element found", "3", nullptr, nullptr, nullptr},
      {"<a x='1' x='2'/>", "duplicate attribute", "8", nullptr, nullptr, nullptr},
      {"<a/><b/>", "junk after document element", "9", nullptr, nullptr, nullptr},
      {"<p:a/>", "unbound prefix", "27", nullptr, nullptr, nullptr},
  };
  for (Case const &c : cases) {
    // In the first case the error lies at the name in the end tag. Lines count from 1, columns and
    // bytes from 0: the second line starts at byte 4 and the name is at byte 9, so the column is
    // 5.
    KivDOMDocument d = parse(c.xml);
    EXPECT_EQ(d.getRealObj(), nullptr) << c.xml;
    EXPECT_EQ(errorName(), "XMLParserError") << c.xml;
    EXPECT_EQ(errorDetail("String"), c.message) << c.xml;
    EXPECT_EQ(errorDetail("Code"), c.code) << c.xml;
    KivDOMElement error = KivProcess::getCurrThread().getErrorObject();
    // Code must be readable as a number as well as text.
    EXPECT_EQ(error.get(KivString("Code")).getInteger(), std::stol(c.code));
    if (c.line != nullptr) {
      EXPECT_EQ(errorDetail("Line"), c.line);
      EXPECT_EQ(errorDetail("Column"), c.column);
      EXPECT_EQ(errorDetail("Byte"), c.byte);
    }
    // Needed inside the loop, because a pending error would make the next case return null for the
    // wrong reason.
    KivProcess::getCurrThread().clearErrors();
  }
}

TEST_F(ParserTest, EmptyInputGivesChildlessDocument) {
  // Both 0 and -1 from the reader end the input. No bytes at all is not an error, unlike text that
  // stops before its end tags.
  for (long end : {0L, -1L}) {
    ByteSource source("", {}, end);
    KivDOMDocument d = parse(source);
    ASSERT_NE(d.getRealObj(), nullptr);
    EXPECT_EQ(d.getLength(), 0);
    EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1);
  }
}

TEST_F(ParserTest, ReadLoop) {
  // Exactly 32,767 bytes take a second read; its 0 or -1 ends the input.
  std::string const head = "<r>", tail = "</r>";
  // Fills one read to the last byte, so the parser cannot tell that the input is over and has to
  // ask again.
  std::string const xml = head + std::string(32767 - head.size() - tail.size(), 'x') + tail;
  for (long end : {0L, -1L}) {
    ByteSource source(xml, {}, end);
    KivDOMDocument d = parse(source);
    ASSERT_NE(d.getRealObj(), nullptr);
    EXPECT_EQ(source.reads, 2);
    // The 7 bytes taken off are the start and end tags of r.
    EXPECT_EQ(textOf(KivDOMElement(d.getFirstChild())).size(), xml.size() - 7);
  }
  // A short read ends the input: what it cut off fails as truncated.
  ByteSource cut("<r>abc</r>", {4});
  EXPECT_EQ(parse(cut).getRealObj(), nullptr);
  // After a short read the source is not asked again, and the open element gives the same code as
  // any truncated text.
  EXPECT_EQ(cut.reads, 1);
  EXPECT_EQ(errorDetail("Code"), "3");
  KivProcess::getCurrThread().clearErrors();
  // Longer input goes on in full reads.
  std::string big = "<r>";
  while (big.size() < 100000) big += "<i>v</i>";
  big += "</r>";
  KivDOMElement r = root(big);
  // Each item takes 8 bytes and the tags of r take 7. The text grows to 100007 bytes, which makes
  // 12500 children over several reads.
  EXPECT_EQ(r.getLength(), static_cast<long>((big.size() - 7) / 8));
}

TEST_F(ParserTest, PendingErrorParsesNothing) {
  // Puts an unrelated error on the thread before the parse begins.
  KivProcess::getCurrThread().setError(KivString("Earlier"), __FILE__, __LINE__);
  ByteSource source("<r/>");
  EXPECT_EQ(parse(source).getRealObj(), nullptr);
  // The source is read once even so, but nothing is built from it, and the earlier error stays the
  // newest.
  EXPECT_EQ(source.reads, 1);
  EXPECT_EQ(errorName(), "Earlier");
}

TEST_F(ParserTest, NestingLimit) {
  auto nested = [](int levels) {
    std::string xml;
    for (int i = 0; i < levels; ++i) xml += "<e>";
    for (int i = 0; i < levels; ++i) xml += "</e>";
    return xml;
  };
  KivDOMElement e = root(nested(256));
  int depth = 0;
  // Follows the first children down and counts the document element as level 1, so 256 levels are
  // still accepted.
  for (KivDOMNode n = e; n.getRealObj() != nullptr; n = n.getFirstChild()) ++depth;
  EXPECT_EQ(depth, 256);

  EXPECT_EQ(parse(nested(257)).getRealObj(), nullptr);
  EXPECT_EQ(errorDetail("String"), "element nesting too deep");
  EXPECT_EQ(errorDetail("Code"), "35");
  EXPECT_EQ(errorDetail("Line"), "1");
  KivProcess::getCurrThread().clearErrors();

  // Skipped elements count too.
  EXPECT_EQ(parse(nested(257), "zz").getRealObj(), nullptr);
  // With a filter that fits nothing no element is built, so the level is counted while parsing and
  // not from the tree.
  EXPECT_EQ(errorDetail("Code"), "35");
}

TEST_F(ParserTest, SizeLimit) {
  // Returns the limits in force before, which are put back right after the two parses. The values
  // are the nesting depth and the size in bytes.
  KivXMLLimits const old = kivXMLSetLimits(KivXMLLimits{256, 1000});
  // The tags take 3 and 4 bytes, so 993 letters make exactly 1000 and are accepted, while one more
  // is refused.
  std::string const fits = "<o>" + std::string(993, 'x') + "</o>";
  std::string const over = "<o>" + std::string(994, 'x') + "</o>";
  KivDOMDocument ok = parse(fits);
  KivDOMDocument bad = parse(over);
  kivXMLSetLimits(old);
  EXPECT_NE(ok.getRealObj(), nullptr);
  EXPECT_EQ(bad.getRealObj(), nullptr);
  EXPECT_EQ(errorDetail("String"), "document too large");
  // Shares its code with the nesting limit, so only the message tells the two apart.
  EXPECT_EQ(errorDetail("Code"), "35");
}

TEST_F(ParserTest, EntitiesAreNotAmplifiedOrLoaded) {
  std::string bomb = "<!DOCTYPE r [<!ENTITY e0 \"0123456789\">";
  for (int i = 1; i <= 9; ++i) {
    bomb += "<!ENTITY e" + std::to_string(i) + " \"";
    // Each entity names the one before it ten times: e1 stands for 100 characters and e9 for ten
    // thousand million. It is used in an attribute because a declared entity in text adds nothing
    // anyway.
    for (int j = 0; j < 10; ++j) bomb += "&e" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><r a=\"&e9;\"/>";
  EXPECT_EQ(parse(bomb).getRealObj(), nullptr);
  EXPECT_EQ(errorDetail("Code"), "43");
  KivProcess::getCurrThread().clearErrors();

  KivDOMElement r = root("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r>a&x;b</r>");
  // An external entity adds nothing and is no error; the text before and after it is joined.
  EXPECT_EQ(textOf(r), "ab");
}

TEST_F(ParserTest, FlagsAndRuns) {
  real->setSubscribe();
  real->setKivActions();
  real->setStandardDOM();
  real->setKivDOM();
  KivDOMDocument first = parse("<a/>");
  // A second run on the same parser makes a document of its own and leaves the first one intact.
  KivDOMDocument second = parse("<b/>");
  EXPECT_NE(first.getRealObj(), second.getRealObj());
  EXPECT_EQ(text(first.getFirstChild().getNodeName()), "a");
  EXPECT_EQ(text(second.getFirstChild().getNodeName()), "b");
  // The handle's bridges reach the parser; the null object answers empty.
  KivIOStream stream;
  parser.setStandardDOM();
  // A null parser gives a null document, while a real parser given a null stream gives a document
  // without children.
  EXPECT_EQ(KivXMLParser().buildObjects(stream).getRealObj(), nullptr);
  KivDOMDocument fromStream = parser.buildObjects(stream);
  ASSERT_NE(fromStream.getRealObj(), nullptr);
  EXPECT_EQ(fromStream.getLength(), 0);
}

TEST_F(ParserTest, BuildsFromStreams) {
  KivBinary blob = blobOf("<r><a/><b><c/></b><b/></r>");
  KivDOMDocument whole = parser.buildObjects(blob);
  ASSERT_NE(whole.getRealObj(), nullptr);
  EXPECT_EQ(written(whole), "<?xml version=\"1.0\"?><r><a/><b><c/></b><b/></r>");

  KivBinary again = blobOf("<r><a/><b><c/></b><b/></r>");
  // The pointer carries the same kind of path as the filter string in the tests above.
  KivDOMDocument part = parser.buildObjects(again, KivXPointer(KivString("r.b")));
  EXPECT_EQ(written(part), "<?xml version=\"1.0\"?><b><c/></b>");

  KivBinary empty = newBlob();
  KivDOMDocument nothing = parser.buildObjects(empty);
  ASSERT_NE(nothing.getRealObj(), nullptr);
  EXPECT_EQ(nothing.getLength(), 0);
  EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1);

  // A blob longer than one read.
  std::string big = "<r>";
  while (big.size() < 80000) big += "<i>\xC3\xA9</i>";
  big += "</r>";
  KivBinary large = blobOf(big);
  KivDOMDocument built = parser.buildObjects(large);
  ASSERT_NE(built.getRealObj(), nullptr);
  // Byte for byte the same text, behind the declaration the writer puts before a document.
  EXPECT_EQ(written(built), "<?xml version=\"1.0\"?>" + big);
}

TEST_F(ParserTest, WritesBackAlike) {
  struct Case {
    char const *xml;
    char const *written;  // the document element as the writer writes it
  } const cases[] = {
      {"<a>hi</a>", "<a>hi</a>"},
      {"<a>\xC3\xA9</a>", "<a>\xC3\xA9</a>"},
      {"<!DOCTYPE r [<!ENTITY e \"EXP\">]><r>x&e;y&amp;&#65;</r>", "<r>xy&amp;A</r>"},
      {"<p:a xmlns:p=\"u\"/>", "<p:a xmlns:p=\"u\"/>"},
      {"<a xmlns=\"u\"><b/></a>", "<a xmlns=\"u\"><b/></a>"},
      {"<a xs=\"Mail\"/>", "<a xs=\"Mail\"/>"},
      {"<P dt=\"Binary\">QUJD</P>", "<P dt=\"Binary\">QUJD</P>"},
      {"<a>x<![CDATA[y]]></a>", "<a><![CDATA[xy]]></a>"},
      {"<a>x<!--c-->y<?p d?></a>", "<a>xy</a>"},
      {"<a v=\"a&#9;b&#10;c&#13;d\"/>", "<a v=\"a&#9;b&#10;c&#13;d\"/>"},
  };
  // Some things do not come back: comments, processing instructions and the reference to e are
  // gone, and text joined to a CDATA section is written inside it. The service is written as xs
  // again, and the Binary content as base64. Tab, line feed and carriage return in an attribute
  // are written as references, since a reader would turn the bare characters into spaces.
  for (Case const &c : cases) {
    KivDOMElement e = root(c.xml);
    // An element is written without the XML declaration that a document gets.
    EXPECT_EQ(written(e), c.written) << c.xml;
  }
}
