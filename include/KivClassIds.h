// Class IDs of the library's classes: one table, each ID named once.
//
// A class ID is the tag number of the class's name in the framework's tag
// table (0x40024 "Object", 0x4002C "String", 0x40000 "Array"); a few classes
// take numbers from the base tables (the date class 78, the thread class
// 418). Class lines, getClassID/isOfType answers and factory calls name these
// constants, never the number. Each row: X(name, ID), giving kivClass<name>.
// Keep rows sorted by name inside each group.
#ifndef KIV_KIVCLASSIDS_H
#define KIV_KIVCLASSIDS_H

#define KIV_CLASS_ID_TABLE(X)                                              \
  /* object model and text */                                              \
  X(ByteArray, 0x400DD)                                                    \
  X(Integer, 0x40043)                                                      \
  X(Long, 0x4004E)                                                         \
  X(Object, 0x40024)                                                       \
  X(String, 0x4002C)                                                       \
  X(StringBuffer, 0x4002D)                                                 \
  X(StringTokenizer, 0x4002E)                                              \
  /* collections */                                                        \
  X(Array, 0x40000)                                                        \
  X(OrderedSet, 0x40049)                                                   \
  X(OrderedSetIterator, 0x4004A)                                           \
  /* tag dictionary */                                                     \
  X(TagEntry, 0x4002F)                                                     \
  X(TagManager, 0x40030)                                                   \
  X(TagNameSpace, 0x40031)                                                 \
  /* element model: nodes, attributes, documents, writer, parser, paths */ \
  X(DomAttribute, 0x40007)                                                 \
  X(DomAttributeList, 0x40008)                                             \
  X(DomCDataSection, 0x40009)                                              \
  X(DomCharacterData, 0x4000A)                                             \
  X(DomChildNode, 0x4000B)                                                 \
  X(DomComment, 0x4000C)                                                   \
  X(DomDocument, 0x4000D)                                                  \
  X(DomDocumentFragment, 0x4000E)                                          \
  X(DomDocumentType, 0x4000F)                                              \
  X(DomElement, 0x40010)                                                   \
  X(DomEntity, 0x40011)                                                    \
  X(DomEntityReference, 0x40012)                                           \
  X(DomExternalID, 0x40013)                                                \
  X(DomImplementation, 0x40015)                                            \
  X(DomNamedNodeMap, 0x40016)                                              \
  X(DomNameSpace, 0x40017)                                                 \
  X(DomNode, 0x40018)                                                      \
  X(DomNodeList, 0x40019)                                                  \
  X(DomNotation, 0x4001B)                                                  \
  X(DomParentNode, 0x4001C)                                                \
  X(DomProcessingInstruction, 0x4001E)                                     \
  X(DomText, 0x4001F)                                                      \
  X(DomWriter, 0x4011F)                                                    \
  X(XMLParser, 0x40035)                                                    \
  X(XPointer, 0x400DC)                                                     \
  /* element classes of collections */                                     \
  X(Collection, 0x40002)                                                   \
  X(CompoundList, 0x40003)                                                 \
  X(List, 0x40023)                                                         \
  X(RepeatingList, 0x400D4)                                                \
  X(Sort, 0x4002A)                                                         \
  /* dates */                                                              \
  X(Date, 78)                                                              \
  X(DateFields, 0x4005B)                                                   \
  X(DateFormat, 0x4005A)                                                   \
  X(TimeZone, 0x4005C)                                                     \
  /* streams */                                                            \
  X(Binary, 0x40001)                                                       \
  X(File, 0x40036)                                                         \
  X(IOStream, 0x40039)                                                     \
  X(Path, 0x40037)                                                         \
  X(StringBufferIOStream, 0x4006C)                                         \
  X(TCPBufferStream, 0x4005E)                                              \
  X(TCPClient, 0x40044)                                                    \
  X(TCPPacketStream, 0x4005D)                                              \
  X(TCPServer, 0x40046)                                                    \
  X(TCPStream, 0x40045)                                                    \
  X(URL, 0x40005)                                                          \
  /* events (the subscriber carriers are also their record-token kinds) */ \
  X(ConnectionEntry, 0x4006D)                                              \
  X(DeliveryStack, 0x40126)                                                \
  X(Event, 0x400E4)                                                        \
  X(Filter, 0x40021)                                                       \
  X(Listener, 0x40048)                                                     \
  X(SubscriberCursor, 0x40125)                                             \
  X(SubscriberIterator, 0x40124)                                           \
  X(View, 0x40034)                                                         \
  /* element classes of collections */                                     \
  X(Parameters, 0x40025)                                                   \
  /* threads, pools and process services */                                \
  X(CollectorThread, 0x4004B)                                              \
  X(Configuration, 0x400D6)                                                \
  X(Credential, 0x40004)                                                   \
  X(Dispatcher, 0x40006)                                                   \
  X(IPC, 0x4004D)                                                          \
  X(ReaderThread, 0x4006E)                                                 \
  X(Runnable, 0x40038)                                                     \
  X(Service, 0x40028)                                                      \
  X(Services, 0x40029)                                                     \
  X(SublistThread, 0x4004C)                                                \
  X(TCPListenerThread, 0x40054)                                            \
  X(Thread, 418)                                                           \
  X(WorkerThread, 0x40055)

#define KIV_CLASS_ID_ENUM_(name, id) kivClass##name = id,
enum KivClassId : long { KIV_CLASS_ID_TABLE(KIV_CLASS_ID_ENUM_) };
#undef KIV_CLASS_ID_ENUM_

namespace kiv {
#define KIV_CLASS_ID_VALUE_(name, id) id,
constexpr long kClassIdValues[] = {KIV_CLASS_ID_TABLE(KIV_CLASS_ID_VALUE_)};
#undef KIV_CLASS_ID_VALUE_
constexpr bool classIdsDistinct() {
  constexpr unsigned long n = sizeof kClassIdValues / sizeof kClassIdValues[0];
  for (unsigned long i = 0; i < n; ++i)
    for (unsigned long j = i + 1; j < n; ++j)
      if (kClassIdValues[i] == kClassIdValues[j]) return false;
  return true;
}
static_assert(classIdsDistinct(), "two classes share a class ID");
}  // namespace kiv

// The numbers other code relies on, pinned once.
static_assert(kivClassObject == 0x40024 && kivClassString == 0x4002C && kivClassArray == 0x40000,
              "class IDs are the framework's tag numbers");

#endif
