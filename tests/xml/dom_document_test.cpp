// Documents and fragments, and the factory's default document.
#include <KivArray.h>
#include <KivDOMAttribute.h>
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMDocumentFragment.h>
#include <KivDOMDocumentType.h>
#include <KivDOMElement.h>
#include <KivDOMExternalID.h>
#include <KivDOMImplementation.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDOMNotation.h>
#include <KivDOMText.h>
#include <KivFactory.h>
#include <KivProcess.h>
#include <KivString.h>
#include <KivVisitor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections/KivRArray.h"
#include "core/KivObjectInternals.h"
#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivDOMInternals.h"

namespace {

typedef DOMTest DocumentTest;

// Records the calls; answers begin and end as told.
class RecordingVisitor : public KivVisitor {
 public:
  RecordingVisitor(int begin, int end) : begin_(begin), end_(end) {}
  int visitDocumentBegin(KivDOMDocument &) override {
    calls.push_back("begin");
    return begin_;
  }
  int visitDocumentEnd(KivDOMDocument &) override {
    calls.push_back("end");
    return end_;
  }
  int visitElementBegin(KivDOMElement &) override {
    calls.push_back("element");
    return 1;
  }
  int visitElementEnd(KivDOMElement &) override { return 1; }
  int visitText(KivDOMText &) override { return 1; }
  int visitAttribute(KivDOMAttribute &) override { return 1; }
  std::vector<std::string> calls;

 private:
  int begin_;
  int end_;
};

typedef std::vector<std::string> Calls;

TEST_F(DocumentTest, KindsAndTypes) {
  EXPECT_EQ(doc.getNodeType(), 5);
  EXPECT_EQ(text(doc.getNodeName()), "#document");
  EXPECT_TRUE(isNullString(doc.getNodeValue()));
  for (long id : {kivClassDomDocument, kivClassDomDocumentFragment, kivClassDomParentNode,
                  kivClassDomChildNode, kivClassDomNode, kivClassObject})
    EXPECT_EQ(doc.isOfType(id), 1) << std::hex << id;
  EXPECT_EQ(doc.isOfType(kivClassDomElement), 0);
  KivDOMDocumentFragment f = doc.createDocumentFragment();
  EXPECT_EQ(f.getNodeType(), 4);
  EXPECT_EQ(text(f.getNodeName()), "#document-fragment");
  EXPECT_EQ(f.isOfType(kivClassDomDocumentFragment), 1);
  EXPECT_EQ(f.isOfType(kivClassDomDocument), 0);
  EXPECT_EQ(doc.getOwnerDocument(), doc);
  EXPECT_EQ(f.getOwnerDocument(), doc);
}

TEST_F(DocumentTest, CreatedNodesAreOwnedButNotChildren) {
  KivDOMElement e = doc.createElement(KivString("BrandNewName"));
  EXPECT_EQ(text(KivProcess::tagToName(e.getNodeID())), "BrandNewName");
  KivDOMElement byTag = doc.createElement(e.getNodeID());
  EXPECT_EQ(byTag.getNodeID(), e.getNodeID());
  KivDOMComment c = doc.createComment(KivString("note"));
  KivDOMText t =
      doc.createTextNode(reinterpret_cast<signed char *>(const_cast<char *>("xabcx")), 1, 3);
  for (KivDOMNode n : {KivDOMNode(e), KivDOMNode(c), KivDOMNode(t)}) {
    EXPECT_EQ(n.getParentNode(), doc);
    EXPECT_EQ(n.getOwnerDocument(), doc);
  }
  EXPECT_EQ(text(t.getData()), "abc");
  EXPECT_EQ(doc.hasChildNodes(), 0);
  EXPECT_EQ(doc.getDocumentElement().getRealObj(), nullptr);
  EXPECT_EQ(doc.createElementNS(KivString("urn:x"), KivString("x:e")).getRealObj(), nullptr);
  EXPECT_EQ(doc.createAttributeNS(KivString("urn:x"), KivString("x:a")).getRealObj(), nullptr);
  EXPECT_EQ(e.hasAttributes(), 0);
  EXPECT_EQ(e.getDataType(), 0);
}

TEST_F(DocumentTest, TheDocumentElementIsTheFirstChildElement) {
  doc.appendChild(doc.createTextNode(KivString("lead")));
  KivDOMElement root = doc.createElement(KivString("root"));
  doc.appendChild(root);
  EXPECT_EQ(doc.getDocumentElement(), root);
  // The search runs below it (the node lists bring its results).
  KivDOMDocument empty = KivFactory::getObjectStatic(kivClassDomDocument, 0L);
  EXPECT_EQ(empty.getElementsByTagName(KivString("root")).getRealObj(), nullptr);
}

TEST_F(DocumentTest, ClonesAreFragments) {
  KivDOMElement root = doc.createElement(KivString("root"));
  root.appendChild(doc.createElement(KivString("leaf")));
  doc.appendChild(root);
  KivDOMNode shallow = doc.cloneNode(0);
  EXPECT_EQ(shallow.getNodeType(), 4);
  EXPECT_EQ(shallow.hasChildNodes(), 0);
  KivDOMNode deep = doc.cloneNode(1);
  EXPECT_EQ(deep.getNodeType(), 4);
  EXPECT_EQ(deep.getOwnerDocument(), doc);
  KivDOMNode copy = deep.getFirstChild();
  EXPECT_NE(copy, root);
  EXPECT_EQ(text(copy.getNodeName()), "root");
  EXPECT_EQ(text(copy.getFirstChild().getNodeName()), "leaf");
  EXPECT_EQ(root.getParentNode(), doc);
  // A fragment's deep clone keeps the children's order.
  KivDOMDocumentFragment f = doc.createDocumentFragment();
  for (char const *n : {"a", "b"}) f.appendChild(doc.createElement(KivString(n)));
  KivDOMNode fc = f.cloneNode(1);
  EXPECT_EQ(text(fc.getFirstChild().getNodeName()), "a");
  EXPECT_EQ(text(fc.getLastChild().getNodeName()), "b");
  EXPECT_EQ(f.cloneNode(0).hasChildNodes(), 0);
}

TEST_F(DocumentTest, TraverseBracketsTheDocumentElementsWalk) {
  struct Case {
    int begin, end, answer;
    Calls calls;
  };
  for (Case const &c : {Case{1, 1, 1, {"begin", "end"}}, Case{1, 7, 7, {"begin", "end"}},
                        Case{0, 1, 0, {"begin"}}, Case{3, 1, 3, {"begin"}}}) {
    RecordingVisitor v(c.begin, c.end);
    EXPECT_EQ(doc.traverse(v), c.answer);
    EXPECT_EQ(v.calls, c.calls);
  }
}

TEST_F(DocumentTest, TypeImplementationAndVersionStayUnused) {
  KivDOMExternalID id;
  KivDOMDocumentType type = doc.createDocumentType(KivString("t"), id);
  EXPECT_NE(type.getRealObj(), nullptr);
  EXPECT_EQ(type.getParentNode(), doc);
  EXPECT_EQ(doc.getDocType().getRealObj(), nullptr);
  EXPECT_EQ(doc.getImplementation().getRealObj(), nullptr);
  doc.setVersion(KivString("1.0"));
  EXPECT_EQ(doc.createNotation(KivString("n"), id).getParentNode(), doc);
}

TEST_F(DocumentTest, AnElementKeepsItsDocumentAlive) {
  KivRObject *d = doc.getRealKivObj();
  KivDOMElement e = doc.createElement(KivString("e"));
  doc = KivDOMDocument();
  EXPECT_EQ(KivObjectInternals::count(d), 1);
  EXPECT_EQ(text(e.getOwnerDocument().getNodeName()), "#document");
  // Appended into the document, it no longer holds it (the chain holds it).
  KivDOMDocument back = e.getOwnerDocument();
  back.appendChild(e);
  EXPECT_EQ(KivObjectInternals::count(d), 1);
  EXPECT_EQ(back.getDocumentElement(), e);
}

TEST_F(DocumentTest, AStoredAttributeLeaksNothing) {
  KivDOMElement e = doc.createElement(KivString("e"));
  KivDOMAttribute a = doc.createAttribute(KivString("a"));
  KivRObject *d = doc.getRealKivObj();
  EXPECT_EQ(KivObjectInternals::count(d), 3);
  e.setAttributeNode(a);
  EXPECT_EQ(KivObjectInternals::count(d), 2);
}

TEST_F(DocumentTest, TheFactoryMakesObjectsByNodeName) {
  KivFactory::registerInternalClass(kivClassArray, new KivArray(), new KivRArray());
  KivDOMElement e = doc.createElement(KivString("Array"));
  KivObject made = KivFactory::getObjectStatic(e);
  EXPECT_EQ(made.getClassID(), kivClassArray);
  EXPECT_EQ(KivFactory::getObjectStatic(e, 5).getClassID(), kivClassArray);
  EXPECT_NE(made.getRealObj(), KivFactory::getObjectStatic(e).getRealObj());
}

TEST_F(DocumentTest, TheDefaultDocumentIsSwappedAndGoesWithTheLastDestroy) {
  KivDOMDocument first = KivFactory::getDefaultDoc();
  ASSERT_NE(first.getRealObj(), nullptr);
  EXPECT_EQ(first.getParentNode().getRealObj(), nullptr);
  KivDOMElement loose(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  EXPECT_EQ(loose.getParentNode(), first);
  KivFactory::setDefaultDoc(doc);
  EXPECT_EQ(KivFactory::getDefaultDoc(), doc);
  KivDOMElement second(KivFactory::getObjectStatic(kivClassDomElement, 0L));
  EXPECT_EQ(second.getParentNode(), doc);
  EXPECT_EQ(loose.getParentNode(), first);
  KivFactory::setDefaultDoc(KivDOMDocument());
  EXPECT_EQ(KivFactory::haveDefaultDoc(), 0);
  EXPECT_EQ(KivFactory::getDefaultDoc().getRealObj(), nullptr);
  KivFactory::setDefaultDoc(first);

  // A second start leaves it; the last destroy lets it go, with its
  // children and its records.
  KivFactory::init();
  KivFactory::destroy();
  EXPECT_EQ(KivFactory::haveDefaultDoc(), 1);
  first.captureChangesON();
  first.appendChild(loose);
  KivFactory::destroy();
  EXPECT_EQ(KivFactory::haveDefaultDoc(), 0);
  EXPECT_EQ(loose.getParentNode().getRealObj(), nullptr);
  EXPECT_EQ(first.hasChildNodes(), 0);
  EXPECT_EQ(first.capturingChanges(), 0);
  KivFactory::init();  // the fixture's destroy balances this one
}

}  // namespace
