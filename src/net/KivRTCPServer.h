// KivRTCPServer: the real object of a KivTCPServer: the port, the bound
// flag, its reference on the process's TCP/IP context, the listening
// record, the stream type and the SSL mark.
#ifndef KIV_NET_KIVRTCPSERVER_H
#define KIV_NET_KIVRTCPSERVER_H

#include <KivTCPServer.h>

#include <cstdint>

#include "memory/_KivMM.h"
#include "native/_KivTCPIP.h"

class KivRTCPServer : public KivRObject {
  KIV_REAL_CLASS(KivTCPServer)

 public:
  // The longest wait of one peek, and the pause of a peek with nothing to
  // watch.
  static constexpr long kPeekWaitMs = 1000;
  static constexpr long kIdleMs = 50;

  KivRTCPServer();
  ~KivRTCPServer() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;

  // The port the listening socket is bound to (the system's pick for port
  // 0); 0 while unbound.
  long boundPort();
  // Binds on 127.0.0.1 whatever the configuration names (the reader pool's
  // wake-up server); until the next setPort.
  void _setLoopbackOnly() { _loopbackOnly = 1; }
  // Binds now unless bound: whether the server is bound.
  bool _bindNow() { return ensureServerIsBound(); }
  // The listening record (bound or not).
  _KIV_TCP_CONNBLK *_listeningRecord() { return &_listening; }

  // The server behind a handle, or null.
  static KivRTCPServer *of(KivObject const &server);

 protected:
  void ensureKernelIsLoaded();
  // Whether the server is bound (binding it now when it is not).
  bool ensureServerIsBound();
  void unbind();
  void unloadKernel();

 private:
  int32_t _port;
  int32_t _bound;
  KivMemHandle _kernel;
  _KIV_TCP_CONNBLK _listening;
  int32_t _streamType;
  int32_t _ssl;
  int32_t _loopbackOnly;
  bool _bindWarned;
  bool _sslLogged;
};

// Registers the prototypes of the TCP server (local for "dt": built from
// XML only by a trusted parse) with the factory.
KIV_INTERNAL void kivTcpServerClassRegister();

#endif
