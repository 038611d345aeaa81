// KivRTCPClient: the real object of a KivTCPClient: the context reference
// it holds from its first openStream on, and the port, host, stream type
// and SSL mark of its connections.
#ifndef KIV_NET_KIVRTCPCLIENT_H
#define KIV_NET_KIVRTCPCLIENT_H

#include <KivString.h>
#include <KivTCPClient.h>

#include <cstdint>

#include "memory/_KivMM.h"

class KivRTCPClient : public KivRObject {
  KIV_REAL_CLASS(KivTCPClient)

 public:
  KivRTCPClient();
  ~KivRTCPClient() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;

 protected:
  // Takes the client's reference on the TCP/IP context unless it holds one;
  // a failure is logged and tried again by the next openStream.
  void ensureKernelIsLoaded();
  void unloadKernel();

 private:
  KivMemHandle _kernel;
  int32_t _port;
  KivString _address;
  int32_t _streamType;
  int32_t _ssl;
};

#endif
