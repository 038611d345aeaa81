// KivRDOMComment: the real object of a comment.
#ifndef KIV_XML_KIVRDOMCOMMENT_H
#define KIV_XML_KIVRDOMCOMMENT_H

#include <KivDOMComment.h>

#include "xml/KivRDOMCharacterData.h"

// Adds no fields: the text and its edits stay in the character data base, while the overrides here
// supply what differs by node kind, such as type, name and cloning.
class KivRDOMComment : public KivRDOMCharacterData {
  KIV_REAL_CLASS(KivDOMComment)

 public:
  explicit KivRDOMComment(KivString const &data);
  KivRDOMComment(KivString const &data, KivDOMOwner owner);
  ~KivRDOMComment() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  long getNodeType() override;
  KivString getNodeName() override;
  KivDOMNode cloneNode(int deep) override;
};

#endif
