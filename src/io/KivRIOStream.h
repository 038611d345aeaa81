// KivRIOStream: the real object of a KivIOStream, the base of every stream
// class's real object.
//
// The five primitives (close, the byte read and write, flush, length) call
// the object's outer handle; while one does, the object is marked for that
// primitive (under the object's lock), so that a call reaching the same
// primitive again on the same thread answers the inert result instead of
// recursing without end. Every other operation is built on the object's own
// primitives. The read and write streams change only under one process-wide
// lock, which the cycle test holds while it walks their chains.
#ifndef KIV_IO_KIVRIOSTREAM_H
#define KIV_IO_KIVRIOSTREAM_H

#include <KivIOStream.h>

#include <cstdint>

#include "xml/KivRDOMElement.h"

class KivRIOStream : public KivRDOMElement {
  KIV_REAL_CLASS(KivIOStream)

 public:
  KivRIOStream();
  // A stream element named by tag (the derived classes' names).
  explicit KivRIOStream(long tag);

  KivObject createAnother() override;
  int isOfType(long classID) override;
  int hasChildNodes() override;
  int serializeAsXML(KivDOMWriter &writer) override;
  void endFromXML(long flags) override;

 protected:
  // The line reader's byte source: the next byte as 0 ... 255, or -1 at the
  // end of the data; the step back un-reads the byte fetched last. The base
  // has no bytes of its own (-1; the step back does nothing).
  virtual int _lineFetch();
  virtual void _lineStepBack();
  // One line through _lineFetch: the line without its end (LF, CR LF or a
  // lone CR), a zero-length string for an empty line, an empty handle at the
  // end of the data.
  KivString _readLineBytes();
  // The handle that stands for this object: a copy of its outer handle, else
  // a new handle on it.
  KivIOStream _self();

 private:
  enum : uint32_t {
    kivPrimClose = 1,
    kivPrimRead = 2,
    kivPrimWrite = 4,
    kivPrimFlush = 8,
    kivPrimLength = 16
  };
  class Delegation;
  // Whether stream is this stream, or leads back to it through read and
  // write streams. The caller holds the chain lock.
  bool _leadsHere(KivIOStream const &stream);
  // Sets a stream field (cleared by an empty handle) unless stream leads back here.
  void _setChained(KivIOStream &field, KivIOStream &stream, char const *what);

  KivIOStream _readStream;
  KivIOStream _writeStream;
  // The primitives now delegating to the outer handle (kivPrim... bits).
  uint32_t _delegating;
};

#endif
