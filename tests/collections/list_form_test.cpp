// The XML form of lists: what the writer writes for a list (entries by the
// visible view, other children, cycles), and what the parser makes of that
// text (entries, nested lists, the handlers it holds, failed runs).
#include <KivBinary.h>
#include <KivDOMDocument.h>
#include <KivDOMElement.h>
#include <KivDOMRepeatingNodeList.h>
#include <KivDOMText.h>
#include <KivDOMWriter.h>
#include <KivFactory.h>
#include <KivList.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivThread.h>
#include <KivXMLParser.h>
#include <KivXMLParserEventHandler.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "collections/elements/KivRList.h"
#include "io/StreamTest.h"
#include "support/ByteSource.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMWriter.h"
#include "xml/KivRXMLParser.h"

namespace {

typedef std::vector<std::string> Names;

// A list whose test code sets the filtered flag, which only filter sets.
class FlagRList : public KivRList {
 public:
  KivObject createAnother() override { return KivObject(new FlagRList()); }
  void markFiltered(long raw) {
    _rawEntry(raw)->filter();
    _entriesChanged();
  }
};

// An element that, asked by the writer whether it prints itself, removes the
// entries of a list after raw position keep, and then lets the writer print
// it as any element.
class ShrinkingRElement : public KivRDOMElement {
 public:
  ShrinkingRElement(KivList list, long keep)
      : KivRDOMElement(KivString("W")), _list(list), _keep(keep) {}
  int serializeAsXML(KivDOMWriter &writer) override {
    if (writer.getState() == kivPhaseElementProbe) {
      KivList list = _list;
      _list = KivList();  // the list holds this element: no cycle of references
      for (long i = list.size() - 1; i > _keep; --i) list.remove(i);
    }
    return 0;
  }

 private:
  KivList _list;
  long _keep;
};

// Records the names of the elements it is offered and takes none.
struct RecordingHandler : KivXMLParserEventHandler {
  Names offered;
  int handleElement(KivDOMElement *element, KivRDOMParentNode *) override {
    offered.push_back(text(element->getNodeName()));
    return 0;
  }
};

class ListForm : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    kivListClassesRegister();
    parser = KivXMLParser(KivFactory::getObjectStatic(kivClassXMLParser, 0L));
    real = kivDOMReal<KivRXMLParser>(parser);
    ASSERT_NE(real, nullptr);
  }
  void TearDown() override {
    KivProcess::getCurrThread().clearErrors();
    real = nullptr;
    parser = KivXMLParser();
    KivFactory::unregisterClass(kivClassSort);
    KivFactory::unregisterClass(kivClassRepeatingList);
    KivFactory::unregisterClass(kivClassList);
    StreamTest::TearDown();
  }

  KivDOMElement element(char const *name) { return doc.createElement(KivString(name)); }
  KivList newList() { return KivList(KivFactory::getObjectStatic(kivClassList, 0L)); }
  KivList listOf(std::vector<char const *> const &names) {
    KivList list = newList();
    for (char const *n : names) list.add(element(n));
    return list;
  }
  // node written by a new writer into a memory stream, as bytes.
  static std::string write(KivDOMNode node) {
    KivDOMWriter writer(KivFactory::getObjectStatic(kivClassDomWriter, 0L));
    KivBinary out = newBlob();
    EXPECT_EQ(writer.serializeAsXML(node, out), 1);
    return bytesOf(out);
  }
  KivDOMDocument parse(std::string const &xml) {
    ByteSource source(xml);
    return real->_build(ByteSource::read, &source, KivString());
  }
  // The document element of a parse that must succeed.
  KivDOMElement root(std::string const &xml) {
    KivDOMDocument d = parse(xml);
    EXPECT_NE(d.getRealObj(), nullptr) << xml;
    EXPECT_EQ(KivProcess::getCurrThread().errorOK(), 1) << xml;
    return d.getRealObj() != nullptr ? d.getDocumentElement() : KivDOMElement();
  }
  static Names visible(KivList const &list) {
    Names out;
    for (long i = 0; i < list.size(); ++i) out.push_back(text(list.elementAt(i).getNodeName()));
    return out;
  }
  static Names children(KivDOMNode const &node) {
    Names out;
    for (KivDOMNode c = node.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
      out.push_back(text(c.getNodeName()));
    return out;
  }
  // Every entry, raw, with its flags.
  static void expectFlagsClear(KivList const &list) {
    KivRList *r = kivDOMReal<KivRList>(list);
    ASSERT_NE(r, nullptr);
    for (long i = 0; i < r->getSize(); ++i) EXPECT_EQ(r->_rawEntry(i)->flags(), 0u) << i;
  }

  KivXMLParser parser;
  KivRXMLParser *real = nullptr;
};

constexpr char kEmpty[] = "<List dt=\"List\"><Entries></Entries></List>";

TEST_F(ListForm, WritesVisibleEntriesThenOtherChildren) {
  EXPECT_EQ(write(newList()), kEmpty);

  KivList list = listOf({"A", "B"});
  KivDOMElement note = element("Note");
  note.setString(KivString("x"));
  list.appendChild(note);
  std::string const both = "<List dt=\"List\"><Entries><A/><B/></Entries><Note>x</Note></List>";
  EXPECT_EQ(write(list), both);

  list.hideElementAt(1);
  EXPECT_EQ(write(list), "<List dt=\"List\"><Entries><A/></Entries><Note>x</Note></List>");
  list.viewHidden(1);
  EXPECT_EQ(write(list), both);

  // A child named "Entries" would read back as entries: it is not written.
  KivDOMElement entries = element("Entries");
  entries.appendChild(element("Stray"));
  list.insertBefore(entries, note);
  EXPECT_EQ(write(list), both);
  // Only element children are told apart by name: text is written.
  list.appendChild(doc.createTextNode(KivString("t<")));
  EXPECT_EQ(write(list), "<List dt=\"List\"><Entries><A/><B/></Entries><Note>x</Note>t&lt;</List>");
}

TEST_F(ListForm, FilteredEntriesAreNeverWritten) {
  auto *r = new FlagRList();
  KivList list = kivDOMHandle<KivList>(r);
  list.add(element("A"));
  list.add(element("B"));
  r->markFiltered(0);
  list.viewHidden(1);
  EXPECT_EQ(write(list), "<List dt=\"List\"><Entries><B/></Entries></List>");
}

TEST_F(ListForm, DerivedListsWriteTheirOwnView) {
  KivDOMRepeatingNodeList list(KivFactory::getObjectStatic(kivClassRepeatingList, 0L));
  ASSERT_NE(list.getRealObj(), nullptr);
  KivString s1("s1");
  EXPECT_EQ(list.add(s1), 1);
  std::string const written = write(list);
  EXPECT_EQ(written, "<List dt=\"RepeatingList\"><Entries><Item>s1</Item></Entries></List>");
  // Read back through its own add: the entries, and no member class yet.
  KivDOMRepeatingNodeList back(root(written));
  auto *r = kivDOMReal<KivRDOMRepeatingNodeList>(back);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(text(back.getStringAt(0)), "s1");
  KivString other("s2");
  EXPECT_EQ(back.add(other), 1);
  EXPECT_EQ(back.size(), 2);
}

TEST_F(ListForm, ListInsideItsOwnEntryIsWrittenWithoutEntries) {
  KivList list = newList();
  KivDOMElement e = element("E");
  list.add(e);
  e.appendChild(list);
  EXPECT_EQ(write(list),
            "<List dt=\"List\"><Entries><E><List dt=\"List\"><Entries></Entries></List></E>"
            "</Entries></List>");
  e.removeChild(list);  // no cycle of references left behind
  // A list written twice on one write, not inside itself, is written whole.
  KivDOMElement r = element("R");
  KivList inner = listOf({"A"});
  r.appendChild(inner);
  r.appendChild(KivDOMNode(inner.cloneNode(1)));
  std::string const one = "<List dt=\"List\"><Entries><A/></Entries></List>";
  EXPECT_EQ(write(r), "<R>" + one + one + "</R>");
}

TEST_F(ListForm, EntryThatShrinksTheListWhileWritten) {
  KivList list = newList();
  KivDOMElement w = kivDOMHandle<KivDOMElement>(new ShrinkingRElement(list, 0));
  list.add(w);
  list.add(element("A"));
  list.add(element("B"));
  EXPECT_EQ(write(list), "<List dt=\"List\"><Entries><W/></Entries></List>");
  EXPECT_EQ(list.size(), 1);
}

TEST_F(ListForm, ReadsEntriesAndOtherChildren) {
  KivList list(root("<List dt=\"List\"><Entries><A/><B/><C/></Entries></List>"));
  ASSERT_EQ(list.isOfType(kivClassList), 1);
  EXPECT_EQ(visible(list), (Names{"A", "B", "C"}));
  expectFlagsClear(list);
  EXPECT_EQ(list.get(KivString("Entries")).getRealObj(), nullptr);
  EXPECT_EQ(children(list), Names{});
  for (long i = 0; i < list.size(); ++i) {
    KivDOMNode parent = list.elementAt(i).getParentNode();
    EXPECT_TRUE(parent.getRealObj() == nullptr || text(parent.getNodeName()) != "Entries") << i;
  }

  KivList named(root("<X dt=\"List\"><Entries/></X>"));
  ASSERT_EQ(named.isOfType(kivClassList), 1);
  EXPECT_EQ(text(named.getNodeName()), "X");
  EXPECT_EQ(named.size(), 0);

  // Text inside Entries is dropped; the children of an entry stay its own.
  KivList mixed(root("<List dt=\"List\"><Entries>t<A><In>v</In></A></Entries><Note/></List>"));
  ASSERT_EQ(mixed.isOfType(kivClassList), 1);
  EXPECT_EQ(visible(mixed), Names{"A"});
  EXPECT_EQ(children(mixed), Names{"Note"});
  EXPECT_EQ(text(mixed.elementAt(0).getString(KivString("In"))), "v");

  // Two Entries elements: both are read, in order.
  KivList twice(root("<List dt=\"List\"><Entries><A/></Entries><Entries><B/></Entries></List>"));
  EXPECT_EQ(visible(twice), (Names{"A", "B"}));
  EXPECT_EQ(children(twice), Names{});
}

TEST_F(ListForm, ReadsBackWhatItWrites) {
  KivList list = listOf({"A", "B", "Hidden"});
  list.hideElementAt(2);
  KivDOMElement note = element("Note");
  note.setString(KivString("x"));
  list.appendChild(note);
  list.elementAt(1).set(KivString("V"), 7L);
  KivList back(root(write(list)));
  ASSERT_EQ(back.isOfType(kivClassList), 1);
  EXPECT_EQ(visible(back), (Names{"A", "B"}));
  expectFlagsClear(back);
  EXPECT_EQ(children(back), Names{"Note"});
  EXPECT_EQ(text(back.get(KivString("Note")).getString()), "x");
  EXPECT_EQ(back.elementAt(1).get(KivString("V")).getInteger(), 7);
  // And it writes the same text again.
  list.unhideElementAt(2);
  list.remove(2L);
  EXPECT_EQ(write(back), write(list));
}

TEST_F(ListForm, NestedListsBecomeEntries) {
  KivList list(
      root("<List dt=\"List\"><Entries><L2 dt=\"List\"><Entries><A/></Entries></L2>"
           "<B/></Entries></List>"));
  ASSERT_EQ(list.isOfType(kivClassList), 1);
  EXPECT_EQ(visible(list), (Names{"L2", "B"}));
  KivList inner(list.elementAt(0));
  ASSERT_EQ(inner.isOfType(kivClassList), 1);
  EXPECT_EQ(visible(inner), Names{"A"});
  EXPECT_EQ(children(inner), Names{});

  // A list among the other children of a list stays a child.
  KivList child(
      root("<List dt=\"List\"><Entries/><Keep><L dt=\"List\"><Entries><A/></Entries>"
           "</L></Keep></List>"));
  EXPECT_EQ(child.size(), 0);
  KivList deep(child.get(KivString("Keep")).get(KivString("L")));
  ASSERT_EQ(deep.isOfType(kivClassList), 1);
  EXPECT_EQ(visible(deep), Names{"A"});

  // A list of lists, written and read back.
  KivList outer = newList();
  outer.add(listOf({"A", "B"}));
  outer.add(element("C"));
  std::string const written = write(outer);
  EXPECT_EQ(written,
            "<List dt=\"List\"><Entries><List dt=\"List\"><Entries><A/><B/></Entries></List><C/>"
            "</Entries></List>");
  KivList back(root(written));
  EXPECT_EQ(write(back), written);
}

TEST_F(ListForm, OtherHandlersSeeWhatTheySawBefore) {
  RecordingHandler handler;
  real->setEventHandler(&handler);
  KivDOMElement r = root("<r><List dt=\"List\"><Entries><A/></Entries></List><z/></r>");
  EXPECT_EQ(handler.offered, (Names{"r", "z"}));
  EXPECT_EQ(real->getEventHandler(), &handler);
  EXPECT_EQ(children(r), (Names{"List", "z"}));
  EXPECT_EQ(visible(KivList(r.get(KivString("List")))), Names{"A"});
  real->setEventHandler(nullptr);
}

TEST_F(ListForm, FailedRunPutsBackTheHandlerAndLeaksNothing) {
  RecordingHandler handler;
  real->setEventHandler(&handler);
  for (char const *xml : {"<List dt=\"List\"><Entries><A/>",
                          "<r><List dt=\"List\"><Entries><L2 dt=\"List\"><Entries><A/>"}) {
    handler.offered.clear();
    EXPECT_EQ(parse(xml).getRealObj(), nullptr) << xml;
    EXPECT_EQ(text(KivProcess::getCurrThread().getErrorObject().getNodeName()), "XMLParserError");
    KivProcess::getCurrThread().clearErrors();
    EXPECT_EQ(real->getEventHandler(), &handler) << xml;
    // The next run on the same parser offers the handler its elements.
    handler.offered.clear();
    root("<r/>");
    EXPECT_EQ(handler.offered, Names{"r"}) << xml;
  }
  real->setEventHandler(nullptr);
  // Without a handler before the run, none after it.
  EXPECT_EQ(parse("<List dt=\"List\"><Entries><A/>").getRealObj(), nullptr);
  KivProcess::getCurrThread().clearErrors();
  EXPECT_EQ(real->getEventHandler(), nullptr);
}

TEST_F(ListForm, ReadingHooksOutsideAReadDoNothing) {
  KivList list = listOf({"A"});
  KivRList *r = kivDOMReal<KivRList>(list);
  RecordingHandler handler;
  real->setEventHandler(&handler);
  r->_endFromXML(0, parser);  // no reading in progress
  EXPECT_EQ(real->getEventHandler(), &handler);
  r->_beginFromXML(parser);
  KivXMLParserEventHandler *own = real->getEventHandler();
  EXPECT_NE(own, &handler);
  r->_beginFromXML(parser);  // a second begin keeps the first reading
  EXPECT_EQ(real->getEventHandler(), own);
  r->_endFromXML(0, parser);
  EXPECT_EQ(real->getEventHandler(), &handler);
  real->setEventHandler(nullptr);
  EXPECT_EQ(visible(list), Names{"A"});
}

}  // namespace
