// KivRTCPStream: the real object of a KivTCPStream: its own connection
// record, the record in use (its own, or one lent by setClient), the
// sniffer and the flags. While it is open on its own record it holds a
// reference on the process's TCP/IP context.
#ifndef KIV_NET_KIVRTCPSTREAM_H
#define KIV_NET_KIVRTCPSTREAM_H

#include <KivTCPStream.h>

#include <cstdint>

#include "io/KivRIOStream.h"
#include "native/_KivTCPIP.h"

class KivRTCPStream : public KivRIOStream {
  KIV_REAL_CLASS(KivTCPStream)

 public:
  KivRTCPStream();
  // A TCP stream element named by tag (the derived classes' names).
  explicit KivRTCPStream(long tag);
  ~KivRTCPStream() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  void setSniffer(KivIOStreamSniffer *sniffer) override;
  // Tags only: the connection is never read for printing.
  int serializeAsXML(KivDOMWriter &writer) override;

  // Opens the stream on a connected socket (the fuzz and test seam): the
  // stream owns it from here on. 0, or a native code.
  long _attachSocket(int socket, long timeout);
  // Bytes already received into the stream's own buffer and not delivered
  // yet (a buffered or packet stream's); a raw stream keeps none.
  virtual long _bufferedInput() { return 0; }

 protected:
  // One receive on block into buffer (length at least 1): the count, or -1
  // after a failure, with *code the native code. The failure is logged
  // ("Error reading TCP stream: %x"); the peer's close also logs "Closing
  // TCP stream" and closes the connection (no flush). The sniffer sees the
  // bytes received.
  long _receiveOnce(_KIV_TCP_CONNBLK *block, signed char *buffer, long length, long *code);
  // Sends the whole range on block (the caller told the sniffer). A failure
  // logs "<what>: <code>" (decimal, or hexadecimal when hex), then "Closing
  // TCP stream", and closes the connection: answers 0 or the native code;
  // *sent gets the bytes that went out.
  long _sendAll(_KIV_TCP_CONNBLK *block, signed char const *data, long length, long *sent,
                char const *what, bool hex);
  // Closes the connection without a derived stream's flush.
  void _closeConnection();
  bool _isOpen() const { return _open != 0; }
  void _sniffRead(signed char *bytes, long count);
  void _sniffWrite(signed char *bytes, long count);

  _KIV_TCP_CONNBLK _connection;
  _KIV_TCP_CONNBLK *_client;

 private:
  // After a connect or accept on the own record: no Nagle wait, the open
  // flag, the context reference.
  void _opened();
  bool _refuseSSL(char const *host, long port);

  KivIOStreamSniffer *_sniffer;
  int32_t _open;
  int32_t _ownsBlock;
  int32_t _readerInterrupt;
  int32_t _ssl;
  bool _holdsContext;
};

#endif
