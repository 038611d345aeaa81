// KivIOStreamSniffer: an observer of a stream's traffic. A stream that keeps
// one (the raw TCP stream) calls onRead with every buffer it receives and
// onWrite with every buffer it sends. The caller owns the sniffer and keeps
// it alive while it is installed; the library never deletes it. Both
// operations do nothing unless a derived class overrides them.
#ifndef KIV_KIVIOSTREAMSNIFFER_H
#define KIV_KIVIOSTREAMSNIFFER_H

#include <KivAPI.h>

class KIV_API KivIOStreamSniffer {
 public:
  virtual void onRead(signed char *bytes, long count);
  virtual void onWrite(signed char *bytes, long count);

 protected:
  ~KivIOStreamSniffer() = default;
};

#endif
