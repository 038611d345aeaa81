// Lists: ordering the entries by the keys of a sort specification.
//
// The keys are read from the specification once; then every entry's value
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
// without a value of its kind (a NaN, a child holding no date).
enum : uint8_t { kivValueMissing = 0, kivValuePresent = 1, kivValueNone = 2 };

struct SortValue {
  union {
    int64_t number;  // integer, boolean, 64-bit integer, date (getTime)
    double real;     // float, double
  };
  KivRString *text;  // strings: one reference, null for none
  uint8_t state;
};

struct SortRow {
  KivRListEntry *entry;
  uint32_t at;  // the row's first value in the table
};

// -1, 0 or 1.
template <class T>
int sign3(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Units compared one by one, a prefix first; a missing or null string is "".
int compareText(KivRString const *a, KivRString const *b) {
  int32_t const na = a != nullptr ? a->size() : 0;
  int32_t const nb = b != nullptr ? b->size() : 0;
  int32_t const n = na < nb ? na : nb;
  if (n > 0) {
    unsigned short const *ua = a->units();
    unsigned short const *ub = b->units();
    for (int32_t i = 0; i < n; ++i)
      if (ua[i] != ub[i]) return ua[i] < ub[i] ? -1 : 1;
  }
  return sign3(na, nb);
}

// The comparison of one key: a strict weak order on every pair of values.
int compareValue(long type, SortValue const &a, SortValue const &b) {
  if (type == kivKeyString) return compareText(a.text, b.text);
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

// A string value held by one reference on its real string.
KivRString *heldText(KivString const &s) {
  KivRObject *r = s.getRealKivObj();
  if (r == nullptr) return nullptr;
  KivRString *real = KivBridgeCore::asReal<KivRString>(r);
  if (real == nullptr) {
    // A string of another class: its units copied.
    long const n = s.length();
    std::unique_ptr<unsigned short[]> units(new (std::nothrow) unsigned short[n > 0 ? n : 1]);
    if (units == nullptr) return nullptr;
    if (n > 0) s.getChars(0, n, units.get(), 0);
    real = KivRString::fromUnits(units.get(), n);
    if (real == nullptr) return nullptr;
  }
  real->addRef();
  return real;
}

// The value of key in element: its first child element of the key's tag,
// read through the getter of the key's type.
SortValue readValue(KivDOMElement const &element, SortKey const &key) {
  SortValue v;
  v.number = 0;
  v.text = nullptr;
  v.state = kivValueMissing;
  KivDOMElement child = element.get(key.tag);
  if (child.getRealObj() == nullptr) return v;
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
    default:  // string
      v.text = heldText(child.getString());
      break;
  }
  return v;
}

// The value table of one sort: entries x keys, its strings released at the
// end.
class SortTable {
 public:
  SortTable(size_t entries, size_t keys)
      : _count(entries * keys), _values(new (std::nothrow) SortValue[entries * keys]), _filled(0) {}
  ~SortTable() {
    for (size_t i = 0; i < _filled; ++i)
      if (_values[i].text != nullptr) _values[i].text->release();
  }
  SortTable(SortTable const &) = delete;
  SortTable &operator=(SortTable const &) = delete;

  bool ok() const { return _values != nullptr || _count == 0; }
  SortValue const *at(size_t i) const { return &_values[i]; }
  void put(SortValue const &v) { _values[_filled++] = v; }

 private:
  size_t _count;
  std::unique_ptr<SortValue[]> _values;
  size_t _filled;
};

}  // namespace

void KivRList::sort(KivSort const &specification) {
  // The keys: the specification's children from the first while they are
  // elements, up to one named by tag 0; keys of other types are left out.
  KivDOMNode const spec(specification);
  long childCount = 0;
  for (KivDOMNode c = spec.getFirstChild(); c.getRealObj() != nullptr; c = c.getNextSibling())
    ++childCount;
  if (childCount == 0) return;
  std::unique_ptr<SortKey[]> keys(new (std::nothrow) SortKey[static_cast<size_t>(childCount)]);
  if (keys == nullptr) return;
  size_t keyCount = 0;
  for (KivDOMNode c = spec.getFirstChild();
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

  SortTable table(static_cast<size_t>(n), keyCount);
  std::unique_ptr<SortRow[]> rows(new (std::nothrow) SortRow[static_cast<size_t>(n)]);
  if (!table.ok() || rows == nullptr) return;
  uint64_t const changes = _changeCount();
  for (long i = 0; i < n; ++i) {
    KivRListEntry *entry = _rawEntry(i);
    // A plain handle on the entry's element holds it while it is read.
    KivDOMElement const element(static_cast<KivBridgeToObject *>(entry->getObject()));
    for (size_t k = 0; k < keyCount; ++k) table.put(readValue(element, keys[k]));
    // A getter changed this list: its entries are no longer those read.
    if (_changeCount() != changes) return;
    rows[i] = SortRow{entry, static_cast<uint32_t>(static_cast<size_t>(i) * keyCount)};
  }

  SortKey const *const keyTable = keys.get();
  std::stable_sort(rows.get(), rows.get() + n, [&](SortRow const &a, SortRow const &b) {
    SortValue const *va = table.at(a.at);
    SortValue const *vb = table.at(b.at);
    for (size_t k = 0; k < keyCount; ++k) {
      int const c = compareValue(keyTable[k].type, va[k], vb[k]);
      if (c != 0) return c < 0;
    }
    return false;
  });
  for (long i = 0; i < n; ++i) _entries.begin[i] = rows[i].entry;
  _entriesChanged();
}
