// KivTimeZone: the handle of a time zone. The class is declared here so that
// dates can name it; its operations come with the time-zone class.
#ifndef KIV_KIVTIMEZONE_H
#define KIV_KIVTIMEZONE_H

#include <KivObject.h>

// (handle, handle base, real class, real base, class ID, shape)
#define KivTimeZone_CLASS \
  (KivTimeZone, KivObject, KivRTimeZone, KivRObject, kivClassTimeZone, PLAIN)
#define KivTimeZone_BRIDGES(X, C)

class KIV_API KivTimeZone : public KivObject {
  KIV_HANDLE_CLASS(KivTimeZone)
};

KIV_BRIDGE_DECLARE(KivTimeZone)

#endif
