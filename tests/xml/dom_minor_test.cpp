// The minor node kinds: processing instructions, document types, entities,
// entity references, notations, and the external ID, implementation and
// namespace objects.
#include <KivDOMDocument.h>
#include <KivDOMDocumentType.h>
#include <KivDOMEntity.h>
#include <KivDOMEntityReference.h>
#include <KivDOMExternalID.h>
#include <KivDOMImplementation.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNamespace.h>
#include <KivDOMNotation.h>
#include <KivDOMProcessingInstruction.h>
#include <KivFactory.h>
#include <KivString.h>
#include <gtest/gtest.h>

#include "support/DOMTest.h"
#include "support/StringText.h"
#include "xml/KivRDOMDocumentType.h"
#include "xml/KivRDOMExternalID.h"

namespace {

// Makes each kind either through the document or by its class ID, since the two ways leave an
// object with different owners and names.
class MinorKinds : public DOMTest {
 protected:
  // Creates a bare object by class ID; no document method is involved, so name and other fields
  // have their initial values.
  static KivObject make(long classID) { return KivFactory::getObjectStatic(classID, 0, 0L); }

  // An empty external ID handle for the create methods that require one.
  KivDOMExternalID noID;
};

}  // namespace

TEST_F(MinorKinds, ClassesTypesAndOwnTypeTest) {
  // One row for each class. The node type also decides whether the node checks run, and childNode
  // is separate because the entity is a node but no child node.
  struct Case {
    long classID;
    long nodeType;  // -1: not a node
    bool childNode;
  } const cases[] = {
      {kivClassDomProcessingInstruction, 11, true},
      {kivClassDomDocumentType, 6, true},
      {kivClassDomEntity, 8, false},
      {kivClassDomEntityReference, 9, true},
      {kivClassDomNotation, 10, true},
      {kivClassDomExternalID, -1, false},
      {kivClassDomImplementation, -1, false},
      {kivClassDomNameSpace, -1, false},
  };
  for (Case const &c : cases) {
    // Puts the class ID into each failure message, as the checks below are the same for all rows.
    SCOPED_TRACE(testing::Message() << std::hex << c.classID);
    KivObject object = make(c.classID);
    ASSERT_NE(object.getRealObj(), nullptr);
    EXPECT_EQ(object.getClassID(), c.classID);
    // The object's own class ID answers 0 while its bases answer 1. To recognise these kinds
    // compare getClassID, not isOfType.
    EXPECT_EQ(object.isOfType(c.classID), 0);  // no type test of their own
    EXPECT_EQ(object.isOfType(kivClassObject), 1);
    EXPECT_EQ(object.isOfType(kivClassDomNode), c.nodeType >= 0 ? 1 : 0);
    EXPECT_EQ(object.isOfType(kivClassDomChildNode), c.childNode ? 1 : 0);
    KivObject another = object.createAnother();
    EXPECT_EQ(another.getClassID(), c.classID);
    // Handles compare equal when they stand for the same object, so this shows that createAnother
    // made a new one.
    EXPECT_FALSE(another == object);
    if (c.nodeType < 0) continue;
    KivDOMNode node(object);
    EXPECT_EQ(node.getNodeType(), c.nodeType);
    // These nodes have no name tag, so the node ID is the class ID. For an element it is the tag
    // of its name.
    EXPECT_EQ(node.getNodeID(), c.classID);
  }
  KivDOMDocumentType type(make(kivClassDomDocumentType));
  // The document type is a parent node as well as a child node, which the table has no column for.
  EXPECT_EQ(type.isOfType(kivClassDomParentNode), 1);
}

// Target and node name are one field, and so are data and node value: a change made through either
// setter must show in the other getter.
TEST_F(MinorKinds, ProcessingInstruction) {
  KivDOMProcessingInstruction pi = doc.createProcessingInstruction(KivString("t"), KivString("x"));
  EXPECT_EQ(text(pi.getTarget()), "t");
  EXPECT_EQ(text(pi.getNodeName()), "t");
  EXPECT_EQ(text(pi.getData()), "x");
  EXPECT_EQ(text(pi.getNodeValue()), "x");
  // The instruction was never appended; a node made by a document has that document as its parent
  // until it is put into a tree.
  EXPECT_TRUE(pi.getParentNode() == doc);
  pi.setNodeValue(KivString("y"));
  EXPECT_EQ(text(pi.getData()), "y");
  pi.setData(KivString("z"));
  EXPECT_EQ(text(pi.getNodeValue()), "z");

  // An instruction has no children to copy, so both depths must give the same result.
  for (int deep : {0, 1}) {
    KivDOMProcessingInstruction clone(pi.cloneNode(deep));
    ASSERT_NE(clone.getRealObj(), nullptr);
    EXPECT_FALSE(clone == pi);
    EXPECT_EQ(text(clone.getTarget()), "t");
    EXPECT_EQ(text(clone.getData()), "z");
    // The clone stays with the document of its source, unlike the object from createAnother below,
    // which goes to the default document.
    EXPECT_TRUE(clone.getParentNode() == doc);
  }
  // createAnother copies target and data into a node of no tree.
  KivDOMProcessingInstruction another(pi.createAnother());
  EXPECT_EQ(text(another.getTarget()), "t");
  EXPECT_EQ(text(another.getData()), "z");
  EXPECT_TRUE(another.getParentNode() == KivFactory::getDefaultDoc());
  EXPECT_EQ(another.getNextSibling().getRealObj(), nullptr);

  // A null handle is accepted and clears the data instead of being ignored.
  pi.setData(KivString());
  EXPECT_TRUE(isNullString(pi.getData()));
}

TEST_F(MinorKinds, DocumentType) {
  // One type comes from the document with a name, the other from the factory without one. Apart
  // from getName both must answer alike, so the loop below runs over the two.
  KivDOMDocumentType named = doc.createDocumentType(KivString("n"), noID);
  KivDOMDocumentType made(make(kivClassDomDocumentType));
  EXPECT_EQ(text(named.getName()), "n");
  EXPECT_TRUE(isNullString(made.getName()));
  EXPECT_TRUE(doc.getDocType() == KivObject());  // not the document's type
  for (KivDOMDocumentType *t : {&named, &made}) {
    EXPECT_EQ(t->getEntities().getRealObj(), nullptr);
    EXPECT_EQ(t->getNotations().getRealObj(), nullptr);
    // The name is available from getName only; the node name stays null even for the type named
    // "n".
    EXPECT_TRUE(isNullString(t->getNodeName()));
    EXPECT_TRUE(isNullString(t->getNodeValue()));
    // Setting a node value is accepted without effect, as the next check shows.
    t->setNodeValue(KivString("v"));
    EXPECT_TRUE(isNullString(t->getNodeValue()));
    // A document type cannot be cloned at either depth; callers get a null handle and must test
    // for it.
    EXPECT_EQ(t->cloneNode(0).getRealObj(), nullptr);
    EXPECT_EQ(t->cloneNode(1).getRealObj(), nullptr);
  }
  KivRDOMDocumentType *real = kivDOMReal<KivRDOMDocumentType>(named);
  ASSERT_NE(real, nullptr);
  // The flag for external parsing starts at 0 and is reached here through the real object.
  EXPECT_EQ(real->parsingExternal(), 0);
  real->setParsingExternal(1);
  EXPECT_EQ(real->parsingExternal(), 1);
}

// Both create methods take a name, yet the node name reads null afterwards. The two kinds differ
// in cloning: a reference gives a new node, a notation a null handle.
TEST_F(MinorKinds, EntityReferenceAndNotationKeepNoName) {
  KivDOMEntityReference ref = doc.createEntityReference(KivString("amp"));
  EXPECT_TRUE(isNullString(ref.getNodeName()));
  EXPECT_TRUE(isNullString(ref.getNodeValue()));
  EXPECT_TRUE(ref.getParentNode() == doc);
  KivDOMNode refClone = ref.cloneNode(1);
  ASSERT_NE(refClone.getRealObj(), nullptr);
  EXPECT_FALSE(refClone == ref);
  EXPECT_EQ(refClone.getNodeType(), 9);
  // The clone of a reference belongs to the same document, though it was never inserted anywhere.
  EXPECT_TRUE(refClone.getParentNode() == doc);

  KivDOMNotation notation = doc.createNotation(KivString("n"), noID);
  EXPECT_TRUE(isNullString(notation.getNodeName()));
  EXPECT_TRUE(notation.getParentNode() == doc);
  EXPECT_TRUE(isNullString(notation.getPublicId()));
  // The public ID can be changed after creation, while the node value set below is dropped.
  notation.setPublicId(KivString("p"));
  EXPECT_EQ(text(notation.getPublicId()), "p");
  notation.setNodeValue(KivString("v"));
  EXPECT_TRUE(isNullString(notation.getNodeValue()));
  EXPECT_EQ(notation.cloneNode(1).getRealObj(), nullptr);
  notation.setPublicId(KivString());  // an empty handle empties the field
  EXPECT_TRUE(isNullString(notation.getPublicId()));
}

// An entity made by the factory has every text field null, and it can neither be cloned nor have a
// parent.
TEST_F(MinorKinds, Entity) {
  KivDOMEntity entity(make(kivClassDomEntity));
  EXPECT_TRUE(isNullString(entity.getNotationName()));
  EXPECT_TRUE(isNullString(entity.getPublicId()));
  EXPECT_TRUE(isNullString(entity.getSystemId()));
  EXPECT_TRUE(isNullString(entity.getNodeName()));
  EXPECT_TRUE(isNullString(entity.getNodeValue()));
  EXPECT_EQ(entity.cloneNode(1).getRealObj(), nullptr);
  EXPECT_EQ(entity.getParentNode().getRealObj(), nullptr);  // no child node
}

TEST_F(MinorKinds, ExternalIDKinds) {
  // A case gives the two literals and the expected kind. Null pointers become null handles below,
  // because that difference decides the kind.
  struct Case {
    char const *publicLiteral, *systemLiteral;  // null: an empty handle
    int isPublic;
  } const cases[] = {
      {nullptr, nullptr, 0}, {nullptr, "s.dtd", 0}, {"", nullptr, 1}, {"-//P", "s.dtd", 1}};
  // The kind follows from the public literal alone: a system literal by itself gives 0, and both
  // together give 1.
  for (Case const &c : cases) {
    KivString pub = c.publicLiteral ? KivString(c.publicLiteral) : KivString();
    KivString sys = c.systemLiteral ? KivString(c.systemLiteral) : KivString();
    KivDOMExternalID id(static_cast<KivBridgeToObject *>(new KivRDOMExternalID(pub, sys)));
    // Runs the same checks on the original and on its copy, so createAnother has to carry over
    // both literals, null ones included.
    for (KivDOMExternalID const &x : {id, KivDOMExternalID(id.createAnother())}) {
      SCOPED_TRACE(testing::Message() << (c.publicLiteral ? c.publicLiteral : "<null>") << " / "
                                      << (c.systemLiteral ? c.systemLiteral : "<null>"));
      EXPECT_EQ(x.isPublic(), c.isPublic);
      // Exactly one of the two kinds holds. With both literals null, isPublic is 0, so the ID
      // counts as a system one.
      EXPECT_EQ(x.isSystem(), 1 - c.isPublic);
      EXPECT_TRUE(x.getPublicLiteral() == pub);
      EXPECT_TRUE(x.getSystemLiteral() == sys);
      EXPECT_TRUE(isNullString(x.toString()));
    }
  }
}

// The implementation object says yes to any feature and version, even to null strings, so the
// answer cannot be used to detect support. Only a handle without an object answers 0.
TEST_F(MinorKinds, ImplementationHasEveryFeature) {
  KivDOMImplementation impl(make(kivClassDomImplementation));
  EXPECT_EQ(impl.hasFeature(KivString("XML"), KivString("1.0")), 1);
  EXPECT_EQ(impl.hasFeature(KivString(""), KivString("")), 1);
  EXPECT_EQ(impl.hasFeature(KivString(), KivString()), 1);
  EXPECT_EQ(KivDOMImplementation().hasFeature(KivString("XML"), KivString()), 0);  // null object
}

// All four fields start out null; only the two with setters are changed here.
TEST_F(MinorKinds, NamespaceFields) {
  KivDOMNamespace ns(make(kivClassDomNameSpace));
  EXPECT_TRUE(isNullString(ns.getName()));
  EXPECT_TRUE(isNullString(ns.getUniversalName()));
  EXPECT_TRUE(isNullString(ns.getNSLocalName()));
  EXPECT_TRUE(isNullString(ns.getNSName()));
  ns.setNSLocalName(KivString("local"));
  ns.setNSName(KivString("urn:n"));
  EXPECT_EQ(text(ns.getNSLocalName()), "local");
  EXPECT_EQ(text(ns.getNSName()), "urn:n");
  ns.setNSName(KivString());
  EXPECT_TRUE(isNullString(ns.getNSName()));
  // The local name is still "local" in the source, so the null in the new object shows that
  // createAnother does not copy fields here, as it does for instructions and external IDs.
  EXPECT_TRUE(isNullString(KivDOMNamespace(ns.createAnother()).getNSLocalName()));
}
