// The registration table of the built-in classes: one prototype per class,
// registered with the factory by the first start-up and unregistered by the
// last shut-down in the order of the released column.
#include <KivArray.h>
#include <KivBinary.h>
#include <KivByteArray.h>
#include <KivCollection.h>
#include <KivConfiguration.h>
#include <KivDOMAttribute.h>
#include <KivDOMAttributeList.h>
#include <KivDOMCDATASection.h>
#include <KivDOMCharacterData.h>
#include <KivDOMChildNode.h>
#include <KivDOMComment.h>
#include <KivDOMDocument.h>
#include <KivDOMDocumentFragment.h>
#include <KivDOMDocumentType.h>
#include <KivDOMElement.h>
#include <KivDOMEntity.h>
#include <KivDOMEntityReference.h>
#include <KivDOMExternalID.h>
#include <KivDOMImplementation.h>
#include <KivDOMNamedNodeMap.h>
#include <KivDOMNamespace.h>
#include <KivDOMNode.h>
#include <KivDOMNodeList.h>
#include <KivDOMNotation.h>
#include <KivDOMParentNode.h>
#include <KivDOMProcessingInstruction.h>
#include <KivDOMText.h>
#include <KivDate.h>
#include <KivDateFields.h>
#include <KivDateFormat.h>
#include <KivDispatcher.h>
#include <KivEvent.h>
#include <KivFactory.h>
#include <KivFile.h>
#include <KivFilter.h>
#include <KivIOStream.h>
#include <KivInteger.h>
#include <KivLong.h>
#include <KivOrderedSet.h>
#include <KivParameters.h>
#include <KivPath.h>
#include <KivProcess.h>
#include <KivRunnable.h>
#include <KivString.h>
#include <KivStringBuffer.h>
#include <KivStringBufferIOStream.h>
#include <KivStringTokenizer.h>
#include <KivTagEntry.h>
#include <KivTagManager.h>
#include <KivTagNameSpace.h>
#include <KivThread.h>
#include <KivTimeZone.h>
#include <KivXPointer.h>

#include <atomic>
#include <string>

#include "collections/KivRArray.h"
#include "collections/KivROrderedSet.h"
#include "collections/KivROrderedSetIterator.h"
#include "collections/elements/KivRCollection.h"
#include "collections/elements/KivRDOMRepeatingNodeList.h"
#include "collections/elements/KivRParameters.h"
#include "core/KivLogSink.h"
#include "datetime/KivRDate.h"
#include "datetime/KivRDateFields.h"
#include "datetime/KivRDateFormat.h"
#include "datetime/KivRTimeZone.h"
#include "events/KivRConnectionEntry.h"
#include "events/KivRDispatcher.h"
#include "events/KivREvent.h"
#include "events/KivRFilter.h"
#include "events/KivRListener.h"
#include "events/KivRView.h"
#include "io/KivRBinary.h"
#include "io/KivRFile.h"
#include "io/KivRIOStream.h"
#include "io/KivRIPC.h"
#include "io/KivRPath.h"
#include "io/KivRStringBufferIOStream.h"
#include "net/KivRTCPServer.h"
#include "net/KivRURL.h"
#include "net/KivTCPStreamInternals.h"
#include "services/KivRConfiguration.h"
#include "services/KivServiceInternals.h"
#include "services/KivStartup.h"
#include "text/KivRByteArray.h"
#include "text/KivRInteger.h"
#include "text/KivRLong.h"
#include "text/KivRString.h"
#include "text/KivRStringBuffer.h"
#include "text/KivRStringTokenizer.h"
#include "threads/KivRCompoundList.h"
#include "threads/KivRReaderThread.h"
#include "threads/KivRTCPListenerThread.h"
#include "threads/KivRThread.h"
#include "threads/KivRWorkerThread.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMAttribute.h"
#include "xml/KivRDOMAttributeList.h"
#include "xml/KivRDOMCDATASection.h"
#include "xml/KivRDOMCharacterData.h"
#include "xml/KivRDOMChildNode.h"
#include "xml/KivRDOMComment.h"
#include "xml/KivRDOMDocument.h"
#include "xml/KivRDOMDocumentFragment.h"
#include "xml/KivRDOMDocumentType.h"
#include "xml/KivRDOMElement.h"
#include "xml/KivRDOMEntity.h"
#include "xml/KivRDOMEntityReference.h"
#include "xml/KivRDOMExternalID.h"
#include "xml/KivRDOMImplementation.h"
#include "xml/KivRDOMNamedNodeMap.h"
#include "xml/KivRDOMNamespace.h"
#include "xml/KivRDOMNode.h"
#include "xml/KivRDOMNodeList.h"
#include "xml/KivRDOMNotation.h"
#include "xml/KivRDOMParentNode.h"
#include "xml/KivRDOMProcessingInstruction.h"
#include "xml/KivRDOMText.h"
#include "xml/KivRDOMWriter.h"
#include "xml/KivRTagEntry.h"
#include "xml/KivRTagManager.h"
#include "xml/KivRTagNameSpace.h"
#include "xml/KivRXMLParser.h"
#include "xml/KivRXPointer.h"
#include "xml/KivTagBuiltin.h"

namespace {

// The document prototype of the current registration (row 8): the node
// list prototype views it. Written and read by the registering thread only.
KivRDOMDocument *gDocumentPrototype = nullptr;
std::atomic<void const *> gDefaultDocumentPrototype{nullptr};

// Rows 1 to 13 name their class ID; the later rows let the factory take it
// from the prototype (the same number).
constexpr int kExplicitRows = 13;
int gCurrentRow = 0;

void registerPair(long classID, KivObject *handle, void *real) {
  if (gCurrentRow <= kExplicitRows)
    KivFactory::registerInternalClass(classID, handle, real);
  else
    KivFactory::registerInternalClass(handle, real);
}

// A prototype built by the default constructors of both classes.
template <class H, class R>
void plain(long classID) {
  registerPair(classID, new H(), new R());
}

// Prototypes whose real constructor takes arguments get empty ones.
template <class H, class R>
void onEmptyString(long classID) {
  registerPair(classID, new H(), new R(KivString()));
}

void makeStringTokenizer(long classID) {
  registerPair(classID, new KivStringTokenizer(),
               new KivRStringTokenizer(KivString(), KivString()));
}

void makeDocument(long classID) {
  // The document prototype is also the factory's default document, the
  // owner of every node made without one.
  KivRDOMDocument *document = new KivRDOMDocument();
  gDocumentPrototype = document;
  gDefaultDocumentPrototype.store(document, std::memory_order_relaxed);
  KivDOMDocument *handle = new KivDOMDocument();
  registerPair(classID, handle, document);
  if (document != nullptr) KivFactory::setDefaultDoc(kivDOMHandle<KivDOMDocument>(document));
}

void makeNodeList(long classID) {
  // A node list made by the factory views the document prototype.
  if (gDocumentPrototype == nullptr) return;
  registerPair(classID, new KivDOMNodeList(), new KivRDOMNodeList(*gDocumentPrototype));
}

// A class with a registration of its own (which may make more classes).
template <void (*Register)()>
void registered(long) {
  Register();
}
// A class that another row's registration makes.
void withAnotherRow(long) {}

// What the classes' own registrations do besides:
// - the parser, the channel stream, the TCP server, the listener and the
//   reader thread: each marks its class local for "dt";
// - the list's registers the repeating node list (row 59) and the sort
//   order (row 36) too, and lets the node tree walk a list's entries;
// - the TCP registration makes all four TCP stream and client classes (rows
//   40 to 42, 45), each marked local for "dt";
// - the compound list's makes its two runnables' classes too (rows 26 to
//   28), each marked local for "dt";
// - the services' registers the service list (row 35) and the credential
//   (row 48) too, and marks the three local for "dt";
// - the URL and the connection entry: each marks its class local for "dt".

// X(row, class ID, handle class, maker, released); a null maker: the class
// is not built into this library yet.
#define KIV_BUILTIN_ROWS(X)                                                                        \
  X(1, 0x40024, KivObject, (plain<KivObject, KivRObject>), 64)                                     \
  X(2, 0x40000, KivArray, (plain<KivArray, KivRArray>), 63)                                        \
  X(3, 0x1a2, KivThread, (plain<KivThread, KivRThread>), 48)                                       \
  X(4, 0x40049, KivOrderedSet, (plain<KivOrderedSet, KivROrderedSet>), 62)                         \
  X(5, 0x4004a, KivOrderedSetIterator, (plain<KivOrderedSetIterator, KivROrderedSetIterator>), 61) \
  X(6, 0x4002c, KivString, (plain<KivString, KivRString>), 60)                                     \
  X(7, 0x4002d, KivStringBuffer, (plain<KivStringBuffer, KivRStringBuffer>), 50)                   \
  X(8, 0x4000d, KivDOMDocument, makeDocument, 55)                                                  \
  X(9, 0x4006c, KivStringBufferIOStream,                                                           \
    (plain<KivStringBufferIOStream, KivRStringBufferIOStream>), 51)                                \
  X(10, 0x4002e, KivStringTokenizer, makeStringTokenizer, 59)                                      \
  X(11, 0x40031, KivTagNameSpace, (plain<KivTagNameSpace, KivRTagNameSpace>), 58)                  \
  X(12, 0x40030, KivTagManager, (plain<KivTagManager, KivRTagManager>), 57)                        \
  X(13, 0x4002f, KivTagEntry, (plain<KivTagEntry, KivRTagEntry>), 56)                              \
  X(14, 0x40018, KivDOMNode, (plain<KivDOMNode, KivRDOMNode>), 54)                                 \
  X(15, 0x40008, KivDOMAttributeList, (plain<KivDOMAttributeList, KivRDOMAttributeList>), 42)      \
  X(16, 0x40036, KivFile, (plain<KivFile, KivRFile>), 53)                                          \
  X(17, 0x40037, KivPath, (plain<KivPath, KivRPath>), 52)                                          \
  X(18, 0x4004d, KivIPC, (registered<kivIpcClassRegister>), 49)                                    \
  X(19, 0x40035, KivXMLParser, (registered<kivXMLParserClassRegister>), 47)                        \
  X(20, 0x4000f, KivDOMDocumentType, (onEmptyString<KivDOMDocumentType, KivRDOMDocumentType>), 46) \
  X(21, 0x40015, KivDOMImplementation, (plain<KivDOMImplementation, KivRDOMImplementation>), 45)   \
  X(22, 0x40010, KivDOMElement, (plain<KivDOMElement, KivRDOMElement>), 44)                        \
  X(23, 0x40007, KivDOMAttribute, (plain<KivDOMAttribute, KivRDOMAttribute>), 43)                  \
  X(24, 0x4001f, KivDOMText, (onEmptyString<KivDOMText, KivRDOMText>), 41)                         \
  X(25, 0x40002, KivCollection, (plain<KivCollection, KivRCollection>), 40)                        \
  X(26, 0x4004b, KivCollectorThread, (registered<kivCompoundClassesRegister>), 39)                 \
  X(27, 0x4004c, KivSublistThread, withAnotherRow, 38)                                             \
  X(28, 0x40003, KivCompoundList, withAnotherRow, 37)                                              \
  X(29, 0x400d6, KivConfiguration, (plain<KivConfiguration, KivRConfiguration>), 36)               \
  X(30, 0x40006, KivDispatcher, (registered<kivDispatcherClassRegister>), 35)                      \
  X(31, 0x400e4, KivEvent, (plain<KivEvent, KivREvent>), 33)                                       \
  X(32, 0x40021, KivFilter, (plain<KivFilter, KivRFilter>), 34)                                    \
  X(33, 0x40023, KivList, (registered<kivListClassesRegister>), 32)                                \
  X(34, 0x40028, KivService, (registered<kivServiceClassesRegister>), 31)                          \
  X(35, 0x40029, KivServices, withAnotherRow, 30)                                                  \
  X(36, 0x4002a, KivSort, withAnotherRow, 29)                                                      \
  X(37, 0x40034, KivView, (plain<KivView, KivRView>), 28)                                          \
  X(38, 0x40025, KivParameters, (plain<KivParameters, KivRParameters>), 27)                        \
  X(39, 0x40038, KivRunnable, (plain<KivRunnable, KivRRunnable>), 26)                              \
  X(40, 0x4005e, KivTCPBufferStream, (registered<kivTcpClassesRegister>), 20)                      \
  X(41, 0x4005d, KivTCPPacketStream, withAnotherRow, 21)                                           \
  X(42, 0x40044, KivTCPClient, withAnotherRow, 25)                                                 \
  X(43, 0x40054, KivTCPListenerThread, (registered<kivListenerClassRegister>), 4)                  \
  X(44, 0x40046, KivTCPServer, (registered<kivTcpServerClassRegister>), 24)                        \
  X(45, 0x40045, KivTCPStream, withAnotherRow, 23)                                                 \
  X(46, 0x40005, KivURL, (registered<kivURLClassRegister>), 22)                                    \
  X(47, 0x40001, KivBinary, (plain<KivBinary, KivRBinary>), 19)                                    \
  X(48, 0x40004, KivCredential, withAnotherRow, 18)                                                \
  X(49, 0x4e, KivDate, (plain<KivDate, KivRDate>), 17)                                             \
  X(50, 0x40039, KivIOStream, (plain<KivIOStream, KivRIOStream>), 16)                              \
  X(51, 0x40043, KivInteger, (plain<KivInteger, KivRInteger>), 15)                                 \
  X(52, 0x40009, KivDOMCDATASection, (plain<KivDOMCDATASection, KivRDOMCDATASection>), 14)         \
  X(53, 0x4000a, KivDOMCharacterData, (onEmptyString<KivDOMCharacterData, KivRDOMCharacterData>),  \
    13)                                                                                            \
  X(54, 0x4000b, KivDOMChildNode, (plain<KivDOMChildNode, KivRDOMChildNode>), 12)                  \
  X(55, 0x4000c, KivDOMComment, (onEmptyString<KivDOMComment, KivRDOMComment>), 11)                \
  X(56, 0x4000e, KivDOMDocumentFragment, (plain<KivDOMDocumentFragment, KivRDOMDocumentFragment>), \
    10)                                                                                            \
  X(57, 0x40016, KivDOMNamedNodeMap, (plain<KivDOMNamedNodeMap, KivRDOMNamedNodeMap>), 9)          \
  X(58, 0x40019, KivDOMNodeList, makeNodeList, 8)                                                  \
  X(59, 0x400d4, KivDOMRepeatingNodeList, withAnotherRow, 7)                                       \
  X(60, 0x4001c, KivDOMParentNode, (plain<KivDOMParentNode, KivRDOMParentNode>), 6)                \
  X(61, 0x40048, KivListener, (plain<KivListener, KivRListener>), 5)                               \
  X(62, 0x4004e, KivLong, (plain<KivLong, KivRLong>), 1)                                           \
  X(63, 0x4006e, KivReaderThread, (registered<kivReaderClassRegister>), 2)                         \
  X(64, 0x40055, KivWorkerThread, (registered<kivWorkerClassRegister>), 3)                         \
  X(65, 0x4005b, KivDateFields, (plain<KivDateFields, KivRDateFields>), 65)                        \
  X(66, 0x4005a, KivDateFormat, (plain<KivDateFormat, KivRDateFormat>), 66)                        \
  X(67, 0x4005c, KivTimeZone, (plain<KivTimeZone, KivRTimeZone>), 67)                              \
  X(68, 0x4006d, KivConnectionEntry, (registered<kivConnectionEntryClassRegister>), 68)            \
  X(69, 0x400dc, KivXPointer, (plain<KivXPointer, KivRXPointer>), 69)                              \
  X(70, 0x400dd, KivByteArray, (plain<KivByteArray, KivRByteArray>), 70)                           \
  X(71, 0x4011f, KivDOMWriter, (registered<kivDOMWriterRegister>), 0)

#define KIV_BUILTIN_ROW_(row, id, handle, maker, released) {row, id, #handle, maker, released},
constexpr KivBuiltinRow kRows[] = {KIV_BUILTIN_ROWS(KIV_BUILTIN_ROW_)};
#undef KIV_BUILTIN_ROW_

constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
static_assert(kRowCount == 71, "the registration table has 71 rows");

constexpr bool releasedPositionsDistinct() {
  for (size_t i = 0; i < kRowCount; ++i) {
    if (kRows[i].row != static_cast<int>(i) + 1) return false;
    if (kRows[i].released < 0 || kRows[i].released > 70) return false;
    for (size_t j = i + 1; j < kRowCount; ++j)
      if (kRows[i].released != 0 && kRows[i].released == kRows[j].released) return false;
  }
  return true;
}
static_assert(releasedPositionsDistinct(), "rows in order, released positions 1 to 70 once each");

// Built-in classes of the node tree that the table does not list: they are
// registered after its last row and released with the factory's end.
void registerOtherClasses() {
  gCurrentRow = kExplicitRows + 1;
  registerPair(0, new KivDOMProcessingInstruction(),
               new KivRDOMProcessingInstruction(KivString(), KivString()));
  registerPair(0, new KivDOMEntity(), new KivRDOMEntity());
  registerPair(0, new KivDOMEntityReference(), new KivRDOMEntityReference(KivString()));
  registerPair(0, new KivDOMNotation(), new KivRDOMNotation(KivString()));
  registerPair(0, new KivDOMExternalID(), new KivRDOMExternalID(KivString(), KivString()));
  registerPair(0, new KivDOMNamespace(), new KivRDOMNamespace());
}

void registerRow(KivBuiltinRow const &r) {
  gCurrentRow = r.row;
  if (r.make != nullptr) r.make(r.classID);
}

char const *const kPreInterned[] = {"GetList", "ActionId", "Init",   "Execute",
                                    "Add",     "Update",   "Delete", "Purge"};

// The skipped rows are named once per process.
std::atomic<bool> gSkipsLogged{false};

void logSkippedRows() {
  if (gSkipsLogged.exchange(true)) return;
  std::string names;
  for (KivBuiltinRow const &r : kRows) {
    if (r.make != nullptr) continue;
    if (!names.empty()) names += ", ";
    names += std::to_string(r.row) + " " + r.handleClass;
  }
  if (!names.empty())
    kivLogf(KIV_LOG_INFO, "Built-in classes not in this library yet (rows skipped): %s",
            names.c_str());
}

}  // namespace

KivBuiltinRow const *kivBuiltinRows(size_t *count) {
  if (count != nullptr) *count = kRowCount;
  return kRows;
}

void kivBuiltinClassesRegister() {
  logSkippedRows();
  gDocumentPrototype = nullptr;
  for (size_t i = 0; i < static_cast<size_t>(kExplicitRows); ++i) registerRow(kRows[i]);
  kivTagTablesLoad();
  // The names interned at start-up come right after the tables: the later
  // rows' prototypes intern names of their own (a path's empty name), and
  // the first numbers handed out at run time are these names'.
  for (char const *name : kPreInterned) KivProcess::nameToTag(KivString(name));
  for (size_t i = kExplicitRows; i < kRowCount; ++i) registerRow(kRows[i]);
  registerOtherClasses();
  gDocumentPrototype = nullptr;
  gCurrentRow = 0;
}

void const *kivBuiltinDocumentPrototype() {
  return gDefaultDocumentPrototype.load(std::memory_order_relaxed);
}

void kivBuiltinClassesUnregister() {
  for (int position = 1; position <= 70; ++position) {
    for (KivBuiltinRow const &r : kRows) {
      if (r.released != position) continue;
      if (r.make != nullptr) KivFactory::unregisterClass(r.classID);
      break;
    }
  }
}
