// Lists: ordering the entries by the keys of a sort order.
//
// The keys are read from the sort order once; then every entry's value
// of every key is read once, through the element getters, into a table,
// and the order is computed on that table alone: no element code runs while
// entries move, and a getter that changes the list stops the sort before
// anything moves.
#include <KivDOMElement.h>
#include <KivDOMNode.h>
#include <KivDate.h>
#include <KivList.h>
#include <KivSort.h>
#include <KivString.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "collections/elements/KivRList.h"
#include "text/KivRString.h"
#include "xml/KivDOMInternals.h"

namespace {

// Data types of keys that take part in the comparison.
enum : long {
  kivKeyInteger = 1,
  kivKeyString = 2,
  kivKeyDate = 3,
  kivKeyBool = 5,
  kivKeyLong = 6,
  kivKeyFloat = 7,
  kivKeyDouble = 8
};

bool usableKeyType(long type) {
  switch (type) {
    case kivKeyInteger:
    case kivKeyString:
    case kivKeyDate:
    case kivKeyBool:
    case kivKeyLong:
    case kivKeyFloat:
    case kivKeyDouble:
      return true;
    default:
      return false;
  }
}

struct SortKey {
  long tag;
  long type;
};

// One entry's value of one key. state: no key child, a value, or a key child
// without a value of its kind (a NaN, a child holding no date). A string's
// units are copied into the sort's units buffer: a missing child, a null
// string and "" are all the empty string.
enum : uint32_t { kivValueMissing = 0, kivValuePresent = 1, kivValueNone = 2 };

struct SortValue {
  union {
    int64_t number;   // integer, boolean, 64-bit integer, date (getTime)
    double real;      // float, double
    uint64_t prefix;  // string: its first four units, the first highest, 0 after the end
  };
  union {
    uint32_t state;  // the other types
    uint32_t at;     // string: its first unit in the units buffer
  };
  uint32_t length;  // string: its units
};

// An entry with its value of the first key (read most often, kept in the
// row itself) and the place of its other values in the table.
struct SortRow {
  SortValue first;
  KivRListEntry *entry;
  uint32_t at;
};

// -1, 0 or 1.
template <class T>
int sign3(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The units of every string value of one sort, one after the other.
class SortUnits {
 public:
  SortUnits() : _units(nullptr), _size(0), _capacity(0) {}
  ~SortUnits() { delete[] _units; }
  SortUnits(SortUnits const &) = delete;
  SortUnits &operator=(SortUnits const &) = delete;

  // Room for count more units at the end; null when it cannot be made.
  unsigned short *reserve(size_t count) {
    if (count > UINT32_MAX - _size) return nullptr;
    if (_size + count > _capacity) {
      size_t capacity = _capacity < 1024 ? 1024 : _capacity * 2;
      while (capacity < _size + count) capacity *= 2;
      auto *grown = new (std::nothrow) unsigned short[capacity];
      if (grown == nullptr) return nullptr;
      if (_size > 0) std::copy(_units, _units + _size, grown);
      delete[] _units;
      _units = grown;
      _capacity = capacity;
    }
    return _units + _size;
  }
  // The count units written at reserve's answer now belong to the buffer;
  // answers where they start.
  uint32_t commit(size_t count) {
    uint32_t const at = static_cast<uint32_t>(_size);
    _size += count;
    return at;
  }
  unsigned short const *at(uint32_t i) const { return _units + i; }

 private:
  unsigned short *_units;
  size_t _size;
  size_t _capacity;
};

// Units compared one by one, a prefix first.
int compareText(SortValue const &a, SortValue const &b, SortUnits const &units) {
  // Different prefixes differ at a unit that both strings hold, or where
  // the shorter one ends: they order the strings as their units do.
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  uint32_t const n = a.length < b.length ? a.length : b.length;
  if (n > 4) {
    unsigned short const *ua = units.at(a.at);
    unsigned short const *ub = units.at(b.at);
    for (uint32_t i = 4; i < n; ++i)
      if (ua[i] != ub[i]) return ua[i] < ub[i] ? -1 : 1;
  }
  return sign3(a.length, b.length);
}

// The comparison of one key: a strict weak order on every pair of values.
int compareValue(long type, SortValue const &a, SortValue const &b, SortUnits const &units) {
  if (type == kivKeyString) return compareText(a, b, units);
  if (a.state != b.state) {
    // A missing child first; a child without a value (NaN, no date) last.
    if (a.state == kivValueMissing || b.state == kivValueMissing)
      return a.state == kivValueMissing ? -1 : 1;
    return a.state == kivValueNone ? 1 : -1;
  }
  if (a.state != kivValuePresent) return 0;
  switch (type) {
    case kivKeyDate:
      return sign3(b.number, a.number);  // the latest first
    case kivKeyFloat:
    case kivKeyDouble:
      return sign3(a.real, b.real);
    default:
      return sign3(a.number, b.number);
  }
}

// A string value: its units copied into units. False when there is no room.
bool readText(KivString const &s, SortValue &v, SortUnits &units) {
  v.prefix = 0;
  v.at = 0;
  v.length = 0;
  if (s.getRealObj() == nullptr) return true;  // null: the empty string
  KivRString const *real = kivDOMReal<KivRString>(s);
  long const n = real != nullptr ? real->size() : s.length();
  if (n <= 0) return true;
  unsigned short *to = units.reserve(static_cast<size_t>(n));
  if (to == nullptr) return false;
  if (real != nullptr)
    std::copy(real->units(), real->units() + n, to);
  else
    s.getChars(0, n, to, 0);  // a string of another class
  for (long i = 0; i < 4; ++i) v.prefix = (v.prefix << 16) | (i < n ? to[i] : 0u);
  v.at = units.commit(static_cast<size_t>(n));
  v.length = static_cast<uint32_t>(n);
  return true;
}

// The value of key in element: its first child element of the key's tag,
// read through the getter of the key's type. False when a string finds no
// room.
bool readValue(KivDOMElement const &element, SortKey const &key, SortValue &v, SortUnits &units) {
  v.number = 0;
  v.state = kivValueMissing;
  v.length = 0;
  KivDOMElement child = element.get(key.tag);
  if (child.getRealObj() == nullptr) {
    if (key.type == kivKeyString) v.at = 0;
    return true;
  }
  v.state = kivValuePresent;
  switch (key.type) {
    case kivKeyInteger:
      v.number = static_cast<int32_t>(child.getInteger());
      break;
    case kivKeyBool:
      v.number = child.getBool();
      break;
    case kivKeyLong:
      v.number = child.getLong();
      break;
    case kivKeyFloat:
      v.real = child.getFloat();
      if (std::isnan(v.real)) v.state = kivValueNone;
      break;
    case kivKeyDouble:
      v.real = child.getDouble();
      if (std::isnan(v.real)) v.state = kivValueNone;
      break;
    case kivKeyDate: {
      KivDate const date = child.getDate();
      if (date.getRealObj() == nullptr)
        v.state = kivValueNone;
      else
        v.number = date.getTime();
      break;
    }
    default:
      return readText(child.getString(), v, units);
  }
  return true;
}

}  // namespace

void KivRList::sort(KivSort const &sortOrder) {
  // The keys: the sort order's children from the first while they are
  // elements, up to one named by tag 0; keys of other types are left out.
  KivDOMNode const order(sortOrder);
  long childCount = 0;
  for (KivDOMNode c = order.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
    ++childCount;
  if (childCount == 0) return;
  std::unique_ptr<SortKey[]> keys(new (std::nothrow) SortKey[static_cast<size_t>(childCount)]);
  if (keys == nullptr) return;
  size_t keyCount = 0;
  for (KivDOMNode c = order.getFirstChild();
       c.getRealObj() != nullptr && c.getNodeType() == kivNodeTypeElement &&
       keyCount < static_cast<size_t>(childCount);
       c = c.getNextSibling()) {
    long const tag = c.getNodeID();
    if (tag == 0) break;
    long const type = KivDOMElement(c).getDataType();
    if (usableKeyType(type)) keys[keyCount++] = SortKey{tag, type};
  }
  long const n = getSize();
  if (keyCount == 0 || n < 2 || static_cast<uint64_t>(n) * keyCount > UINT32_MAX) return;

  size_t const count = static_cast<size_t>(n);
  std::unique_ptr<SortValue[]> table(new (std::nothrow) SortValue[count * keyCount]);
  std::unique_ptr<SortRow[]> rows(new (std::nothrow) SortRow[count]);
  if (table == nullptr || rows == nullptr) return;
  SortUnits units;
  uint64_t const changes = _changeCount();
  for (long i = 0; i < n; ++i) {
    // The records and elements ahead are fetched while this one is read.
    if (i + 8 < n) __builtin_prefetch(_rawEntry(i + 8));
    if (i + 4 < n) __builtin_prefetch(_rawEntry(i + 4)->getObject());
    KivRListEntry *entry = _rawEntry(i);
    // A plain handle on the entry's element holds it while it is read.
    KivDOMElement const element(static_cast<KivBridgeToObject *>(entry->getObject()));
    uint32_t const at = static_cast<uint32_t>(static_cast<size_t>(i) * keyCount);
    for (size_t k = 0; k < keyCount; ++k)
      if (!readValue(element, keys[k], table[at + k], units)) return;
    // A getter changed this list: its entries are no longer those read.
    if (_changeCount() != changes) return;
    rows[i] = SortRow{table[at], entry, at};
  }

  SortKey const *const keyTable = keys.get();
  SortValue const *const values = table.get();
  long const firstType = keyTable[0].type;
  std::stable_sort(rows.get(), rows.get() + n, [&](SortRow const &a, SortRow const &b) {
    int c = compareValue(firstType, a.first, b.first, units);
    if (c != 0) return c < 0;
    for (size_t k = 1; k < keyCount; ++k) {
      c = compareValue(keyTable[k].type, values[a.at + k], values[b.at + k], units);
      if (c != 0) return c < 0;
    }
    return false;
  });
  for (long i = 0; i < n; ++i) _entries.begin[i] = rows[i].entry;
  _entriesChanged();
}
