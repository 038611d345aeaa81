// KivDate: the handle of a date-time element. The class is declared here so
// that elements can name it; its operations come with the date class.
#ifndef KIV_KIVDATE_H
#define KIV_KIVDATE_H

#include <KivDOMElement.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivDate_CLASS (KivDate, KivDOMElement, KivRDate, KivRDOMElement, kivClassDate, SAFE)
#define KivDate_BRIDGES(X, C)

class KIV_API KivDate : public KivDOMElement {
  KIV_HANDLE_CLASS(KivDate)
};

KIV_BRIDGE_DECLARE(KivDate)

#endif
