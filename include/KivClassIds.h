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

#define KIV_CLASS_ID_TABLE(X)    \
  /* object model and text */    \
  X(ByteArray, 0x400DD)          \
  X(Integer, 0x40043)            \
  X(Long, 0x4004E)               \
  X(Object, 0x40024)             \
  X(String, 0x4002C)             \
  X(StringBuffer, 0x4002D)       \
  X(StringTokenizer, 0x4002E)    \
  /* collections */              \
  X(Array, 0x40000)              \
  X(OrderedSet, 0x40049)         \
  /* tag dictionary */           \
  X(TagEntry, 0x4002F)           \
  X(TagManager, 0x40030)         \
  X(TagNameSpace, 0x40031)       \
  /* element model */            \
  X(DomElement, 0x40010)         \
  /* streams */                  \
  X(IOStream, 0x40039)           \
  /* events */                   \
  X(Event, 0x400E4)

#define KIV_CLASS_ID_ENUM_(name, id) kivClass##name = id,
enum KivClassId : long { KIV_CLASS_ID_TABLE(KIV_CLASS_ID_ENUM_) };
#undef KIV_CLASS_ID_ENUM_

namespace kiv {
namespace detail {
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
}  // namespace detail
}  // namespace kiv

// The numbers other code relies on, pinned once.
static_assert(kivClassObject == 0x40024 && kivClassString == 0x4002C && kivClassArray == 0x40000,
              "class IDs are the framework's tag numbers");

#endif
