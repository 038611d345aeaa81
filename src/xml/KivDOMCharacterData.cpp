// Character data: one string per node, its edits with their exact index
// rules, and the "Before"/"After" records of the edits.
#include <KivDOMCharacterData.h>
#include <KivString.h>

#include <cstdint>

#include "text/KivRString.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMCharacterData.h"

KIV_BRIDGE_DEFINE(KivDOMCharacterData)

namespace {

inline bool isNull(KivString const &s) { return s.getRealObj() == nullptr; }

// offset raised to 0 and lowered to length.
inline int64_t clampOffset(long offset, int64_t length) {
  if (offset < 0) return 0;
  return offset > length ? length : offset;
}

}  // namespace

KivRDOMCharacterData::KivRDOMCharacterData(KivRString *string)
    : KivRDOMChildNode(), _data(kivStringWrap(string)) {}

KivRDOMCharacterData::KivRDOMCharacterData(KivString const &data)
    : KivRDOMChildNode(), _data(data) {}

KivRDOMCharacterData::KivRDOMCharacterData(signed char *text, long offset, long count)
    : KivRDOMChildNode(), _data(text, offset, count) {}

KivRDOMCharacterData::KivRDOMCharacterData(KivString const &data, KivDOMOwner owner)
    : KivRDOMChildNode(owner), _data(data) {}

KivRDOMCharacterData::KivRDOMCharacterData(signed char *text, long offset, long count,
                                           KivDOMOwner owner)
    : KivRDOMChildNode(owner), _data(text, offset, count) {}

KivRDOMCharacterData::~KivRDOMCharacterData() {}

KivObject KivRDOMCharacterData::createAnother() {
  return KivObject(new KivRDOMCharacterData(KivString()));
}

int KivRDOMCharacterData::isOfType(long classID) {
  return classID == kivClassDomCharacterData ? 1 : KivRDOMChildNode::isOfType(classID);
}

KivString KivRDOMCharacterData::getNodeValue() { return _data; }

void KivRDOMCharacterData::setNodeValue(KivString const &value) { _data = value; }

// equals comes through the object model's unlocked bridge: each side's data
// is read under that side's lock alone, never both at once.
int KivRDOMCharacterData::equals(KivObject const &other) {
  KivString mine;
  {
    KivBridgeCore::Guard<KivRObject> guard(this);
    mine = _data;
  }
  if (isNull(mine)) return 0;
  // A handle of this class on an object of another kind reads as the null
  // string, which equals nothing.
  KivString theirs = KivDOMCharacterData(other).getData();
  return mine.equals(theirs);
}

KivString KivRDOMCharacterData::getData() { return _data; }

void KivRDOMCharacterData::setData(KivString const &text) { _data = text; }

long KivRDOMCharacterData::getLength() { return isNull(_data) ? 0 : _data.length(); }

KivString KivRDOMCharacterData::substringData(long offset, long count) {
  if (isNull(_data)) return _data;
  int64_t const length = _data.length();
  int64_t const start = offset < 0 ? 0 : offset;
  if (count < 0) return start == 0 && count == -1 ? _data : KivString();
  if (start > length) return KivString();
  int64_t const end = count > length - start ? length : start + count;
  return _data.substring(static_cast<long>(start), static_cast<long>(end));
}

KivString KivRDOMCharacterData::_spliced(long offset, long count, KivString const &text) {
  int64_t const length = _data.length();
  int64_t const from = clampOffset(offset, length);
  KivString result = _data.substring(0, static_cast<long>(from)).concat(text);
  // The units behind the cut: none when the cut runs to the end or past it.
  if (count >= 0 && count < length - from)
    result = result.concat(_data.substring(static_cast<long>(from + count)));
  return result;
}

void KivRDOMCharacterData::appendData(KivString const &text) {
  KivString before = _data;
  _data = isNull(_data) ? text : _data.concat(text);
  if (capturingChanges()) _recordEdit(kivTagAppendData, before, _data);
}

void KivRDOMCharacterData::insertData(long offset, KivString const &text) {
  if (isNull(_data)) {
    _data = text;
    return;
  }
  KivString before = _data;
  _data = _spliced(offset, 0, text);
  if (capturingChanges()) _recordEdit(kivTagInsertData, before, _data);
}

void KivRDOMCharacterData::deleteData(long offset, long count) {
  if (isNull(_data)) return;
  KivString before = _data;
  _data = _spliced(offset, count, KivString());
  if (capturingChanges()) _recordEdit(kivTagDeleteData, before, _data);
}

void KivRDOMCharacterData::replaceData(long offset, long count, KivString const &text) {
  if (isNull(_data)) {
    _data = text;
    return;
  }
  KivString before = _data;
  _data = _spliced(offset, count, text);
  if (capturingChanges()) _recordEdit(kivTagReplaceData, before, _data);
}
