// KivRTCPListenerThread: the real object of a KivTCPListenerThread: its
// settings, its channel and thread, and, for the reader pool's wake-up
// listener, the server, the expected peer and the reader it serves.
#ifndef KIV_THREADS_KIVRTCPLISTENERTHREAD_H
#define KIV_THREADS_KIVRTCPLISTENERTHREAD_H

#include <KivIPC.h>
#include <KivReaderThread.h>
#include <KivTCPListenerThread.h>
#include <KivTCPServer.h>
#include <KivThread.h>

#include <atomic>
#include <cstdint>

class KivRTCPListenerThread : public KivRRunnable {
  KIV_REAL_CLASS(KivTCPListenerThread)

 public:
  // The accept wait of each pass, and the connections' time-out (seconds);
  // run's pause between handler calls (milliseconds).
  static constexpr long kAcceptWait = 2;
  static constexpr long kTimeout = 20;
  static constexpr long kRunPauseMs = 50;

  KivRTCPListenerThread();
  ~KivRTCPListenerThread() override;
  KivObject createAnother() override;
  int run() override;

  // Makes this the wake-up listener of reader: it accepts on server (bound
  // already) only the connection from peerAddress:peerPort (host order),
  // marks it, and hands it with the server to the reader.
  void _setReaderWakeUp(KivTCPServer const &server, uint32_t peerAddress, unsigned short peerPort,
                        KivReaderThread const &reader);

  // The listener behind a handle, or null.
  static KivRTCPListenerThread *of(KivObject const &listener);

 private:
  int _readerHandler(KivThread &self);
  // Sleeps ms in slices, reading the thread's commands: the last command
  // read (bit 4 once a stop came).
  long _pause(KivThread &self, long ms, long command);

  int32_t _streamType;
  int32_t _port;
  uint32_t _loops;
  KivIPC _ipc;
  std::atomic<KivIOStreamSniffer *> _sniffer;
  KivThread _thread;
  int32_t _readerMode;
  int32_t _publisher;
  int32_t _ssl;
  // The wake-up listener's.
  KivTCPServer _wakeServer;
  KivReaderThread _reader;
  uint32_t _peerAddress;
  unsigned short _peerPort;
  bool _wakeUp;
};

// Registers the listener's prototype with the factory.
KIV_INTERNAL void kivListenerClassRegister();

#endif
