// KivDOMCDATASection: the handle of a CDATA section (node type 2, name
// "#cdata-section"), a text node written unescaped. It answers isOfType as
// a text node does (0 for its own class ID); the tail that splitText splits
// off is a plain text node.
#ifndef KIV_KIVDOMCDATASECTION_H
#define KIV_KIVDOMCDATASECTION_H

#include <KivDOMText.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDOMCDATASection_CLASS \
  (KivDOMCDATASection, KivDOMText, KivRDOMCDATASection, KivRDOMText, kivClassDomCDataSection, SAFE)
#define KivDOMCDATASection_BRIDGES(X, C)

class KIV_API KivDOMCDATASection : public KivDOMText {
  KIV_HANDLE_CLASS(KivDOMCDATASection)
};

KIV_BRIDGE_DECLARE(KivDOMCDATASection)

#endif
