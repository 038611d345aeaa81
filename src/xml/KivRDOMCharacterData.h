// KivRDOMCharacterData: the real object of a node holding one string (the
// null string for a node made without text). Every edit stores a new
// string and, while capturing, records "Before" and "After" after the edit.
#ifndef KIV_XML_KIVRDOMCHARACTERDATA_H
#define KIV_XML_KIVRDOMCHARACTERDATA_H

#include <KivDOMCharacterData.h>
#include <KivString.h>

#include "xml/KivRDOMChildNode.h"

class KivRString;

class KivRDOMCharacterData : public KivRDOMChildNode {
  KIV_REAL_CLASS(KivDOMCharacterData)

 public:
  // Takes one counted reference on string.
  explicit KivRDOMCharacterData(KivRString *string);
  explicit KivRDOMCharacterData(KivString const &data);
  // count 8-bit characters of text from offset, each widened; -1 runs to
  // the terminating NUL.
  KivRDOMCharacterData(signed char *text, long offset, long count);
  KivRDOMCharacterData(KivString const &data, KivDOMOwner owner);
  KivRDOMCharacterData(signed char *text, long offset, long count, KivDOMOwner owner);
  ~KivRDOMCharacterData() override;

  KivObject createAnother() override;
  KivString getNodeValue() override;
  void setNodeValue(KivString const &value) override;
  int equals(KivObject const &other) override;

 protected:
  // The data with the units from..to-1 replaced by text: offset clamped to
  // 0..length, to = offset + count, the end for a negative count or one
  // past the end. Only for data that is not the null string.
  KivString _spliced(long offset, long count, KivString const &text);

  KivString _data;
};

#endif
