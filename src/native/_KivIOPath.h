// Native paths: 8-bit POSIX paths of at most 240 bytes with the terminator,
// '/' the only separator ("/" the root; '\\' and ':' are ordinary bytes).
// Beside them: files created under generated unique names, and folders made
// together with their missing parents.
//
// Every operation answers 0 or a file code (native/_KivIO.h). Inputs and
// outputs are checked against KIV_IO_PATH_MAX; a path that would not fit
// gives KIV_IO_NAME_TOO_LONG and leaves the output empty, so a cut path never names another
// file. Outputs that take no size are buffers of KIV_IO_PATH_MAX bytes.
// Outputs may be the same buffer as an input.
//
// The double-byte character functions follow the language of the locale
// variables (LC_ALL, LC_CTYPE, LANG): in a Chinese, Japanese or Korean
// double-byte code page a lead byte and the byte after it are one character.
#ifndef KIV_NATIVE_KIVIOPATH_H
#define KIV_NATIVE_KIVIOPATH_H

#include <KivAPI.h>

#include <cstdint>

#include "memory/_KivMM.h"
#include "native/_KivIO.h"

#define KIV_IO_PATH_MAX 240  // bytes, terminator included

// Joins the non-null parts in order, a '/' between a part and the text before
// it unless that text is empty or already ends with '/'. No output: KIV_IO_NOT_FOUND.
KIV_INTERNAL long _KivIOMakePath(char const *part1, char const *part2, char const *part3,
                                 char const *part4, char *output);
// The folder copied unchanged, then sub-path and name appended as parts.
KIV_INTERNAL long _KivIOPathJoin(char const *folder, char const *subPath, char const *name,
                                 char *output);
KIV_INTERNAL long _KivIOPathCopy(char const *source, char *destination);
// Splits at the last '/': the folder is what lies before it ("/" when that is
// the root), the name what follows. Without a '/', an empty folder and the
// whole path. Null path or folder: KIV_IO_ERROR; empty path: KIV_IO_CANNOT_SPLIT, outputs
// untouched.
KIV_INTERNAL long _KivIOPathSplitLast(char const *path, char *folder, char *name);
// The parent folder and the last component, after one trailing '/' is
// dropped. A path made only of '/' is returned whole as the name, with an
// empty folder (all 240 bytes cleared). Empty path: KIV_IO_CANNOT_SPLIT.
KIV_INTERNAL long _KivIOPathSplit(char const *path, char *folder, char *name);
// Stores the path in the memory handle, allocating or enlarging it as needed;
// 0 or the memory-handle code.
KIV_INTERNAL long _KivIOPathStore(char const *path, KivMemHandle *handle);
// Copies path into output; then without a flag pointer checks a share path
// (_KivIOConnectShare without user or password), with one sets it to 1 for a
// folder, 0 otherwise, when the path's attributes can be read.
KIV_INTERNAL void _KivIOPathProbe(char *output, char const *path, int *isFolder);

// The open function of _KivIOCreateUnique: (full path, mode, capacity, file,
// extra word). _KivIOOpenCreate has this shape.
typedef long (*KivIOOpenFunction)(char const *path, unsigned int mode, unsigned long capacity,
                                  _KivIOBuffer *file, uintptr_t extra);

// Creates a new file under a generated 8.3 name in folder (a 240-byte buffer;
// a non-empty folder gets a trailing '/'), opening it with the open function
// and mode | 0x10; on success the full path is written back into folder.
// extension: its first three characters (null: "00" and a counter digit).
// firstCharacter, when not 0, replaces the first name character.
// KIV_IO_DISK_FULL deletes the file; KIV_IO_NOT_FOUND and KIV_IO_STOP_ATTEMPTS end the attempts;
// after 351 failed attempts KIV_IO_CANNOT_MAKE.
KIV_INTERNAL long _KivIOCreateUnique(char *folder, char const *extension, unsigned int mode,
                                     _KivIOBuffer *file, int firstCharacter, uintptr_t extra,
                                     unsigned long capacity, KivIOOpenFunction open);
// Creates the folder and every missing parent; 0 when it exists already. A
// missing folder without a parent part gives KIV_IO_NOT_FOUND.
KIV_INTERNAL long _KivIOMakeDirs(char const *path);

// --- Double-byte characters -----------------------------------------------------------

#define KIV_IO_LANGUAGE_OTHER 0
#define KIV_IO_LANGUAGE_CHINESE 1
#define KIV_IO_LANGUAGE_JAPANESE 2
#define KIV_IO_LANGUAGE_KOREAN 3

// The language of the codeset named by the first of LC_ALL, LC_CTYPE and LANG
// that is set, read at every call.
KIV_INTERNAL int kivIOLanguage();
KIV_INTERNAL bool kivIOIsLeadByte(unsigned char byte, int language);
// The next character: 2 bytes on for a lead byte (never past the terminator).
KIV_INTERNAL char const *kivIONextChar(char const *position);
// The start of the character before position, walking from start.
KIV_INTERNAL char const *kivIOPrevChar(char const *start, char const *position);
// Just after the last '/', or path when there is none.
KIV_INTERNAL char const *kivIOLastComponent(char const *path);
// Upper-cases single-byte letters in place, leaving double-byte characters alone.
KIV_INTERNAL void kivIOUpperCase(char *text);

#endif
