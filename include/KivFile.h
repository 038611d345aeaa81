// KivFile: a file of the file system seen as a stream and as an element.
//
// A file holds a path (getPath answers the path object itself: changing it
// changes the file's path without closing the file) and opens the native
// file lazily through a 4,096-byte buffer: the first read, readByte,
// readLine or length opens it read-only; the first write opens it for
// reading and writing, creating it (mode 0666 under the umask) when it is
// missing, never truncating it: a write over an existing file starts at its
// first byte and keeps the bytes beyond. Rewriters delete first or write a
// new file. A write after a read-only open reopens the file at the same
// position. close flushes and closes; the next access opens it again.
//
// A read-only open that fails pushes the error name of the native code
// ("IOAccessDenied", "IOPathNotFound", "IOTooManyOpenFiles", "IOMemoryError"
// or "IOUnknownError"), then "FailedToOpenFile" with the child "Filename"
// (the path text); reads then answer -1 and length 0. read meets the read
// contract (KivIOStream.h); length is clamped to 2^31 - 1.
//
// "GetStream". A write whose file cannot be created because its folder is
// missing, or whose path is empty, publishes the action "GetStream" with the
// file as the event object and a new parameter set, on the writing thread
// and under the file's lock: a handler that waits for another thread's use
// of this file deadlocks. A handler answers by placing a stream as the
// parameters' child "IOStream"; it becomes the file's substitute stream for
// the file's life (set through setWriteStream: the file itself, or a stream
// leading back to it, is refused) and takes every later read, write, length,
// flush, reset and close. A write reaching the file during its own publish
// is dropped with a warning. A write that finds no stream writes nothing,
// pushes nothing and logs one warning.
//
// The file-system operations answer 1 or 0: copy flushes first and replaces
// its target; move and rename flush first, never replace a target and on
// success make this file name the target; deleteFile and removeDir close
// the native file first; makeDir and makeDirs make the folder with its
// missing parents (1 also when it exists). getFileAttributes answers
// aDirectory and aReadOnly (the others are 0 here); isFile is 1 for a
// missing path. lastModified is the UTC instant of the last change (the
// zero date for a missing entry). list answers the folder's entries as
// paths ("." and ".." included, in the system's order) with the children
// "Name", "Size" (its low 32 bits), "Path" (the folder text, "/" for an
// empty path) and "Attributes"; an empty path lists "/"; a folder that
// cannot be read gives an empty array. createUnique (folder, extension)
// makes and opens a new file of mode 0600 named by eight hexadecimal digits,
// a dot and the extension, and answers 1 exactly when it did; a failure
// pushes the error pair (its "Filename": the folder text).
//
// A "File" element is built from XML only under the parser's trusted
// switch: its Base64 content is written to the file it names.
//
// The null object answers 0, an empty string or an empty handle. Every
// operation takes the object's lock once it is shared between threads.
#ifndef KIV_KIVFILE_H
#define KIV_KIVFILE_H

#include <KivIOStream.h>

class KivArray;
class KivDate;
class KivFilenameFilter;
class KivPath;
class KivString;

// (handle, handle base, real class, real base, class ID, shape)
#define KivFile_CLASS (KivFile, KivIOStream, KivRFile, KivRIOStream, kivClassFile, SAFE)
// The stream operations it implements come first, routed to its own
// bridges; write (unsigned short) is the stream's, re-listed last.
#define KivFile_BRIDGES(X, C)                                                                     \
  X(C, void, close, (), ())                                                                       \
  X(C, signed char, readByte, (), ())                                                             \
  X(C, long, read, (signed char *buffer, long offset, long count), (buffer, offset, count))       \
  X(C, KivString, readLine, (), ())                                                               \
  X(C, void, write, (signed char *buffer, long offset, long count), (buffer, offset, count))      \
  X(C, void, write, (signed char byte), (byte))                                                   \
  X(C, void, write, (long value), (value))                                                        \
  X(C, void, write, (KivString const &text), (text))                                              \
  X(C, long, flush, (), ())                                                                       \
  X(C, long, length, (), ())                                                                      \
  X(C, void, reset, (), ())                                                                       \
  X(C, int, copy, (KivFile & destination), (destination))                                         \
  X(C, void, setPath, (KivString const &text), (text))                                            \
  X(C, void, setPath, (KivPath & path), (path))                                                   \
  X(C, int, deleteFile, (), ())                                                                   \
  X(C, int, exists, (), ())                                                                       \
  X(C, long, getFileAttributes, (), ())                                                           \
  X(C, KivString, getName, (), ())                                                                \
  X(C, KivPath, getPath, (), ())                                                                  \
  X(C, int, isDirectory, (), ())                                                                  \
  X(C, int, isFile, (), ())                                                                       \
  X(C, KivDate, lastModified, (), ())                                                             \
  X(C, KivArray, list, (KivFilenameFilter & filter), (filter))                                    \
  X(C, KivArray, list, (), ())                                                                    \
  X(C, int, makeDir, (), ())                                                                      \
  X(C, int, makeDirs, (), ())                                                                     \
  X(C, int, move, (KivFile & destination), (destination))                                         \
  X(C, int, removeDir, (), ())                                                                    \
  X(C, int, rename, (KivFile & destination), (destination))                                       \
  X(C, int, createUnique, (KivString const &directory, KivString const &extension),               \
    (directory, extension))                                                                       \
  KIV_REAL_ONLY_LINE(X, virtual int ensureFileIsOpen();)                                          \
  KIV_REAL_ONLY_LINE(X, virtual KivArray _list(KivFilenameFilter *filter);)                       \
  KIV_REAL_ONLY_LINE(                                                                             \
      X, virtual void _handleFoundFile(KivFilenameFilter *filter, KivArray &entries, char *found, \
                                       char *folder, signed char *name, KivPath &folderPath,      \
                                       KivPath &entry);)                                          \
  X(C, void, write, (unsigned short value), (value))

class KIV_API KivFile : public KivIOStream {
  KIV_HANDLE_CLASS(KivFile)

 public:
  // Attribute bits of getFileAttributes.
  static constexpr long aNormal = 0;
  static constexpr long aReadOnly = 1;
  static constexpr long aHidden = 2;
  static constexpr long aSystem = 4;
  static constexpr long aVolume = 8;
  static constexpr long aDirectory = 0x10;
  static constexpr long aArchive = 0x20;
};

KIV_BRIDGE_DECLARE(KivFile)

#endif
