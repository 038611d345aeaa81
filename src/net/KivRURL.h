// KivRURL: the real object of a KivURL: the text, its parsed flag and its
// parts.
#ifndef KIV_NET_KIVRURL_H
#define KIV_NET_KIVRURL_H

#include <KivString.h>
#include <KivURL.h>

#include <cstdint>

#include "xml/KivRDOMElement.h"

class KivRURL : public KivRDOMElement {
  KIV_REAL_CLASS(KivURL)

 public:
  KivRURL();
  ~KivRURL() override;

  KivObject createAnother() override;
  KivString toString() override;

 private:
  void _clear();
  void _ensureScanned();

  int32_t _parsed;
  KivString _url;
  int32_t _port;
  KivString _host;
  KivString _authority;
  KivString _path;
  KivString _protocol;
  KivString _query;
  KivString _params;
  KivString _ref;
  KivString _userInfo;
};

// Registers the URL's prototype (marked local for "dt").
KIV_INTERNAL void kivURLClassRegister();

#endif
