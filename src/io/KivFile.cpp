// The file: a stream over a buffered native file, the operations on the
// entry it names, the folder listing and "GetStream".
#include <KivArray.h>
#include <KivDOMWriter.h>
#include <KivDate.h>
#include <KivDispatcher.h>
#include <KivFactory.h>
#include <KivFile.h>
#include <KivFilenameFilter.h>
#include <KivPath.h>
#include <KivProcess.h>
#include <KivString.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/KivLogSink.h"
#include "core/KivProcessUpper.h"
#include "io/KivRFile.h"
#include "io/KivRPath.h"
#include "xml/KivDOMInternals.h"
#include "xml/KivRDOMWriter.h"

KIV_BRIDGE_DEFINE(KivFile)

namespace {

constexpr unsigned long kBufferSize = 4096;
// The most bytes one native read or write moves here.
constexpr long kPiece = 32000;
// New unique files: readable and writable by their owner only.
constexpr unsigned int kPrivatePermission = 0600;

char const *errorName(long code) {
  switch (code) {
    case KIV_IO_ACCESS_DENIED:
      return "IOAccessDenied";
    case KIV_IO_NOT_FOUND:
      return "IOPathNotFound";
    case KIV_IO_TOO_MANY_FILES:
      return "IOTooManyOpenFiles";
    case KIV_IO_NO_MEMORY:
      return "IOMemoryError";
    default:
      return "IOUnknownError";
  }
}

// The pair a failed open pushes: the code's name, then "FailedToOpenFile"
// with the name that could not be opened.
void pushOpenFailure(long code, char const *name) {
  kivThreadSetError(errorName(code), "KivRFile", __LINE__);
  kivThreadSetErrorText("FailedToOpenFile", "Filename", name, "KivRFile", __LINE__);
}

// The open function of createUnique: private files.
long openPrivate(char const *path, unsigned int mode, unsigned long capacity, _KivIOBuffer *file,
                 uintptr_t) {
  return _KivIOOpen(path, mode | KIV_IO_MODE_CREATE, capacity, file, kPrivatePermission);
}

}  // namespace

KivRFile::KivRFile()
    : KivRIOStream(kivClassFile),
      _path(KivObject(new KivRPath())),
      _file{},
      _open(0),
      _writable(0),
      _publishing(0) {}

KivRFile::~KivRFile() { _closeNative(); }

KivObject KivRFile::createAnother() { return KivObject(new KivRFile()); }

int KivRFile::isOfType(long classID) {
  return classID == kivClassFile ? 1 : KivRIOStream::isOfType(classID);
}

// ---------------------------------------------------------------------------
// The native file.

void KivRFile::_nativePath(char *out) {
  KivRPath *path = kivDOMReal<KivRPath>(_path);
  if (path == nullptr) {
    out[0] = '\0';
    return;
  }
  path->threadSafeMethodBegin();
  std::memcpy(out, path->getIOPath(), KIV_IO_PATH_MAX);
  path->threadSafeMethodEnd();
  out[KIV_IO_PATH_MAX - 1] = '\0';
}

void KivRFile::_setNativePath(char const *native) {
  KivRPath *path = kivDOMReal<KivRPath>(_path);
  if (path == nullptr) return;
  path->threadSafeMethodBegin();
  path->setIOPath(native);
  path->threadSafeMethodEnd();
}

void KivRFile::_closeNative() {
  if (_open != 0) _KivIOClose(&_file);
  _open = 0;
  _writable = 0;
}

int KivRFile::ensureFileIsOpen() {
  if (_open != 0) return 1;
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  long const code = _KivIOOpen(native, KIV_IO_MODE_READ_ONLY, kBufferSize, &_file);
  if (code == KIV_IO_OK) {
    _open = 1;
    _writable = 0;
    return 1;
  }
  pushOpenFailure(code, native);
  return 0;
}

bool KivRFile::_openForWrite() {
  if (_open != 0 && _writable != 0) return true;
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  uint32_t position = 0;
  bool const reopen = _open != 0;
  if (reopen) {
    // Read-only until now: the same position in a writable open.
    _KivIOSeek(&_file, 0, KIV_IO_SEEK_CUR, &position);
    _closeNative();
  }
  long const code = _KivIOOpen(native, KIV_IO_MODE_WRITE | KIV_IO_MODE_CREATE, kBufferSize, &_file);
  if (code == KIV_IO_OK) {
    _open = 1;
    _writable = 1;
    if (reopen && position != 0 &&
        _KivIOSeek(&_file, static_cast<long>(position), KIV_IO_SEEK_SET, nullptr) != KIV_IO_OK) {
      kivLogf(KIV_LOG_WARNING, "KivRFile::write: cannot return to byte %" PRIu32 " of %s", position,
              native);
      _closeNative();
      return false;
    }
    return true;
  }
  if (code == KIV_IO_NOT_FOUND) {
    _publishGetStream();
    if (getWriteStream().getRealObj() != nullptr) return false;
  }
  kivLogf(KIV_LOG_WARNING, "Error %ld, creating file: %s", code, native);
  return false;
}

void KivRFile::_publishGetStream() {
  KivDOMElement action(getObject(kivClassParameters));
  KivDOMElement parameters(getObject(kivClassParameters));
  if (action.getRealObj() == nullptr || parameters.getRealObj() == nullptr) return;
  action.set(KivString("GetStream"));
  KivDOMElement self = kivDOMHandle<KivDOMElement>(this);
  // The dispatcher builds the event from the action, the file and the
  // parameters, and delivers it on this thread.
  _publishing = 1;
  KivProcess::getDispatcher().publish(action, self, parameters);
  _publishing = 0;
  KivDOMElement answer = parameters.get(static_cast<long>(kivClassIOStream));
  if (answer.getRealObj() == nullptr || answer.isOfType(kivClassIOStream) == 0) return;
  KivIOStream stream(answer);
  setWriteStream(stream);
}

// ---------------------------------------------------------------------------
// Reading.

long KivRFile::read(signed char *buffer, long offset, long count) {
  KivIOStream source = getReadStream();
  if (source.getRealObj() != nullptr) return source.read(buffer, offset, count);
  if (count <= 0 || buffer == nullptr || offset < 0) return 0;
  if (ensureFileIsOpen() == 0) return -1;
  long total = 0;
  while (total < count) {
    unsigned short const piece = static_cast<unsigned short>(std::min(kPiece, count - total));
    unsigned short got = 0;
    long const code = _KivIORead(&_file, piece, buffer + offset + total, &got);
    total += got;
    if (code != KIV_IO_OK || got == 0) break;
  }
  return total == 0 ? -1 : total;
}

signed char KivRFile::readByte() {
  KivIOStream source = getReadStream();
  if (source.getRealObj() != nullptr) return source.readByte();
  if (ensureFileIsOpen() == 0) return -1;
  int const b = _lineFetch();
  return static_cast<signed char>(b);
}

KivString KivRFile::readLine() {
  KivIOStream source = getReadStream();
  if (source.getRealObj() != nullptr) return source.readLine();
  if (ensureFileIsOpen() == 0) return KivString();
  return _readLineBytes();
}

int KivRFile::_lineFetch() {
  if (_open == 0) return -1;
  unsigned char byte = 0;
  unsigned short got = 0;
  _KivIORead(&_file, 1, &byte, &got);
  return got == 1 ? byte : -1;
}

void KivRFile::_lineStepBack() {
  if (_open != 0) _KivIOSeek(&_file, -1, KIV_IO_SEEK_CUR, nullptr);
}

long KivRFile::length() {
  KivIOStream source = getReadStream();
  if (source.getRealObj() != nullptr) return source.length();
  if (ensureFileIsOpen() == 0) return 0;
  uint32_t size = 0;
  if (_KivIOGetSize(&_file, &size) != KIV_IO_OK) return 0;
  return static_cast<long>(std::min<uint32_t>(size, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Writing.

void KivRFile::write(signed char *buffer, long offset, long count) {
  KivIOStream target = getWriteStream();
  if (target.getRealObj() != nullptr) return target.write(buffer, offset, count);
  if (buffer == nullptr || count < 0 || offset < 0) return;
  if (_publishing != 0) {
    kivLogLine(KIV_LOG_WARNING,
               "KivRFile::write: a write reached the file during its \"GetStream\"; dropped");
    return;
  }
  if (!_openForWrite()) {
    target = getWriteStream();
    if (target.getRealObj() != nullptr) target.write(buffer, offset, count);
    return;
  }
  long done = 0;
  while (done < count) {
    unsigned short const piece = static_cast<unsigned short>(std::min(kPiece, count - done));
    unsigned short put = 0;
    long const code = _KivIOWrite(&_file, piece, buffer + offset + done, &put);
    done += put;
    if (code != KIV_IO_OK || put == 0) break;
  }
}

void KivRFile::write(signed char byte) { KivRIOStream::write(byte); }
void KivRFile::write(unsigned short value) { KivRIOStream::write(value); }
void KivRFile::write(long value) { KivRIOStream::write(value); }
void KivRFile::write(KivString const &text) { KivRIOStream::write(text); }

long KivRFile::flush() {
  KivIOStream target = getWriteStream();
  if (target.getRealObj() != nullptr) target.flush();
  if (_open != 0) _KivIOFlush(&_file, 0);
  return 0;
}

void KivRFile::close() {
  KivIOStream target = getWriteStream();
  if (target.getRealObj() != nullptr) target.close();
  _closeNative();
}

void KivRFile::reset() {
  KivIOStream source = getReadStream();
  if (source.getRealObj() != nullptr) return source.reset();
  close();
}

// ---------------------------------------------------------------------------
// The path and the entry it names.

void KivRFile::setPath(KivString const &text) {
  close();
  _path.setPath(text);
}

void KivRFile::setPath(KivPath &path) { setPath(path.toString()); }

KivPath KivRFile::getPath() { return _path; }

KivString KivRFile::getName() {
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  return kivPathToText(kivIOLastComponent(native));
}

int KivRFile::exists() {
  KivIOStream target = getWriteStream();
  if (target.getRealObj() != nullptr)
    return target.isOfType(kivClassFile) != 0 ? KivFile(target).exists() : 1;
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  return _KivIOExists(native) == KIV_IO_OK ? 1 : 0;
}

long KivRFile::getFileAttributes() {
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  unsigned char attributes = 0;
  if (_KivIOGetAttributes(native, &attributes) != KIV_IO_OK) return 0;
  return attributes & 0x37;
}

int KivRFile::isDirectory() { return (getFileAttributes() & KivFile::aDirectory) != 0 ? 1 : 0; }

int KivRFile::isFile() { return (getFileAttributes() & KivFile::aDirectory) == 0 ? 1 : 0; }

int KivRFile::deleteFile() {
  _closeNative();
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  return _KivIODeleteFile(native) == KIV_IO_OK ? 1 : 0;
}

int KivRFile::removeDir() {
  _closeNative();
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  return _KivIORemoveDir(native) == KIV_IO_OK ? 1 : 0;
}

int KivRFile::makeDirs() {
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  if (native[0] == '\0') return 0;
  // A relative path's first folder has the current folder as its parent.
  char full[KIV_IO_PATH_MAX];
  if (native[0] == '/') {
    std::memcpy(full, native, sizeof full);
  } else if (_KivIOMakePath(".", native, nullptr, nullptr, full) != KIV_IO_OK) {
    return 0;
  }
  return _KivIOMakeDirs(full) == KIV_IO_OK ? 1 : 0;
}

int KivRFile::makeDir() { return makeDirs(); }

bool KivRFile::_destination(KivFile &destination, char *out, KivString *text) {
  out[0] = '\0';
  if (destination.getRealObj() == nullptr) return false;
  KivPath path = destination.getPath();
  if (path.getRealObj() == nullptr) return false;
  *text = path.toString();
  char native[KIV_IO_PATH_MAX];
  if (!kivPathToNative(*text, native) || native[0] == '\0') return false;
  _KivIOPathProbe(out, native, nullptr);
  return out[0] != '\0';
}

int KivRFile::copy(KivFile &destination) {
  char target[KIV_IO_PATH_MAX];
  KivString text;
  if (!_destination(destination, target, &text)) return 0;
  if (_open != 0) _KivIOFlush(&_file, 0);
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  return _KivIOCopyFile(native, target) == KIV_IO_OK ? 1 : 0;
}

int KivRFile::move(KivFile &destination) {
  char target[KIV_IO_PATH_MAX];
  KivString text;
  if (!_destination(destination, target, &text)) return 0;
  if (_open != 0) _KivIOFlush(&_file, 0);
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  if (_KivIORename(native, target) != KIV_IO_OK) return 0;
  setPath(text);
  return 1;
}

int KivRFile::rename(KivFile &destination) { return move(destination); }

KivDate KivRFile::lastModified() {
  KivIOStream source = getReadStream();
  if (source.getRealObj() != nullptr && source.isOfType(kivClassFile) != 0)
    return KivFile(source).lastModified();
  KivDate date(getObject(static_cast<long>(kivClassDate)));
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  uint32_t seconds = 0;
  if (date.getRealObj() != nullptr && kivIOGetModified(native, &seconds) == KIV_IO_OK)
    date.setSeconds(static_cast<long>(seconds));
  return date;
}

int KivRFile::createUnique(KivString const &directory, KivString const &extension) {
  _closeNative();
  char folder[KIV_IO_PATH_MAX];
  if (!kivPathToNative(directory, folder)) {
    kivThreadSetError("IOUnknownError", "KivRFile", __LINE__);
    // The text as given, each unit's low byte (it could not become a path).
    long const n = directory.getRealObj() != nullptr ? directory.length() : 0;
    std::vector<signed char> shown(static_cast<size_t>(n > 0 ? n : 0) + 1, 0);
    if (n > 0) directory.getBytes(0, n, shown.data(), 0);
    kivThreadSetErrorText("FailedToOpenFile", "Filename", reinterpret_cast<char *>(shown.data()),
                          "KivRFile", __LINE__);
    return 0;
  }
  char made[KIV_IO_PATH_MAX];
  _KivIOPathProbe(made, folder, nullptr);
  char suffix[KIV_IO_PATH_MAX];
  bool const haveSuffix = extension.getRealObj() != nullptr && kivPathToNative(extension, suffix);
  long const code = _KivIOCreateUnique(made, haveSuffix ? suffix : nullptr,
                                       KIV_IO_MODE_WRITE | KIV_IO_MODE_CREATE | KIV_IO_MODE_REPLACE,
                                       &_file, 0, 0, kBufferSize, &openPrivate);
  if (code != KIV_IO_OK) {
    pushOpenFailure(code, folder);
    return 0;
  }
  _setNativePath(made);
  _open = 1;
  _writable = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Listing.

KivArray KivRFile::list(KivFilenameFilter &filter) { return _list(&filter); }

KivArray KivRFile::list() { return _list(nullptr); }

KivArray KivRFile::_list(KivFilenameFilter *filter) {
  KivArray entries(getObject(static_cast<long>(kivClassArray)));
  if (entries.getRealObj() == nullptr) return entries;
  char folder[KIV_IO_PATH_MAX];
  _nativePath(folder);
  if (folder[0] == '\0') std::strcpy(folder, "/");
  KivIODir *dir = nullptr;
  if (kivIODirOpen(folder, &dir) != KIV_IO_OK) return entries;
  KivString const folderText = kivPathToText(folder);
  KivString const nameTag("Name"), sizeTag("Size"), pathTag("Path"), attributesTag("Attributes");
  KivIODirEntry found;
  while (kivIODirNext(dir, &found) == KIV_IO_OK) {
    KivString name = kivPathToText(found.name);
    if (filter != nullptr) {
      KivFile directory(createAnother());
      directory.setPath(folderText);
      if (filter->accept(directory, name) == 0) continue;
    }
    KivPath entry(getObject(static_cast<long>(kivClassPath)));
    KivRPath *real = kivDOMReal<KivRPath>(entry);
    if (real == nullptr) continue;
    entry.set(nameTag, name);
    entry.set(sizeTag, static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(found.size))));
    entry.set(pathTag, folderText);
    entry.set(attributesTag, static_cast<long>(found.attributes & 0x37));
    char full[KIV_IO_PATH_MAX];
    if (_KivIOMakePath(folder, found.name, nullptr, nullptr, full) != KIV_IO_OK) full[0] = '\0';
    real->setIOPath(full);
    entries.addElement(entry);
  }
  kivIODirClose(dir);
  return entries;
}

void KivRFile::_handleFoundFile(KivFilenameFilter *filter, KivArray &entries, char *found,
                                char *folder, signed char *name, KivPath &folderPath,
                                KivPath &entry) {
  char *last = reinterpret_cast<char *>(name);
  if (found == nullptr || folder == nullptr || last == nullptr) return;
  if (_KivIOPathSplitLast(found, folder, last) != KIV_IO_OK) return;
  if (filter != nullptr) {
    KivFile directory(createAnother());
    folderPath = directory.getPath();
    kivDOMReal<KivRPath>(folderPath)->setIOPath(folder);
    KivString text = kivPathToText(last);
    if (filter->accept(directory, text) == 0) return;
  }
  entry = KivPath(getObject(static_cast<long>(kivClassPath)));
  KivRPath *real = kivDOMReal<KivRPath>(entry);
  if (real == nullptr) return;
  char full[KIV_IO_PATH_MAX];
  if (_KivIOMakePath(folder, last, nullptr, nullptr, full) != KIV_IO_OK) full[0] = '\0';
  real->setIOPath(full);
  entries.addElement(entry);
}

// ---------------------------------------------------------------------------
// Elements.

KivDOMNode KivRFile::cloneNode(int deep) {
  KivDOMNode made = KivRIOStream::cloneNode(deep);
  KivRFile *file = kivDOMReal<KivRFile>(made);
  if (file == nullptr) return made;
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  file->_setNativePath(native);
  KivIOStream target = getWriteStream();
  if (target.getRealObj() != nullptr) file->setWriteStream(target);
  return made;
}

// The file prints itself at the writer's probe and content steps: "<Name>"
// and "<LastModified>" with their text escaped (the writer's write is raw,
// so a name such as "a</Name><X>" would otherwise add elements), then its
// bytes as Base64 through the writer's into from the current position, after
// which it is closed; the writer writes the rest of the element.
int KivRFile::serializeAsXML(KivDOMWriter &writer) {
  long const phase = writer.getState();
  if (phase == kivPhaseElementProbe) return 1;
  if (phase != kivPhaseElementContent) return 0;
  writer.notifyElementBegin(1);
  writer.write(KivString("<Name>"));
  writer.normalizedWrite(getName());
  writer.write(KivString("</Name><LastModified>"));
  KivDate const date = lastModified();
  if (date.getRealObj() != nullptr) writer.normalizedWrite(date.toString());
  writer.write(KivString("</LastModified>"));
  char native[KIV_IO_PATH_MAX];
  _nativePath(native);
  KivIOStream self = _self();
  if (native[0] != '\0') writer.into(self, -1, 1);
  close();
  writer.notifyElementEnd(1);
  return 1;
}

void kivFileClassesRegister() {
  // The path is a value class; the file is among the factory's built-in
  // local classes, built only under the parser's trusted switch.
  KivFactory::registerInternalClass(new KivPath(), new KivRPath());
  KivFactory::registerInternalClass(new KivFile(), new KivRFile());
}
