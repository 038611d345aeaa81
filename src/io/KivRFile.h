// KivRFile: the real object of a KivFile: its own path object (one counted
// reference), the buffered native file and whether it is open, and for
// writing.
#ifndef KIV_IO_KIVRFILE_H
#define KIV_IO_KIVRFILE_H

#include <KivFile.h>
#include <KivPath.h>

#include <cstdint>

#include "io/KivRIOStream.h"
#include "native/_KivIO.h"
#include "native/_KivIOPath.h"

class KivRFile : public KivRIOStream {
  KIV_REAL_CLASS(KivFile)

 public:
  KivRFile();
  ~KivRFile() override;

  KivObject createAnother() override;
  int isOfType(long classID) override;
  KivDOMNode cloneNode(int deep) override;
  int serializeAsXML(KivDOMWriter &writer) override;

 protected:
  int _lineFetch() override;
  void _lineStepBack() override;

 private:
  // The path's native form, copied under the path's lock.
  void _nativePath(char *out);
  void _setNativePath(char const *native);
  // Opens for writing (reopening a read-only file at its position); false
  // when the write must go elsewhere or nowhere.
  bool _openForWrite();
  void _publishGetStream();
  void _closeNative();
  // The destination's path resolved into out; false for none.
  static bool _destination(KivFile &destination, char *out, KivString *text);

  KivPath _path;
  _KivIOBuffer _file;
  int32_t _open;
  int32_t _writable;
  int32_t _publishing;
};

// Registers the prototypes of the path and the file with the factory.
KIV_INTERNAL void kivFileClassesRegister();

#endif
