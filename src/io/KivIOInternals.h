// What the stream classes share inside the library: the Base64 content of a
// stream element, and the start-up registration.
#ifndef KIV_IO_KIVIOINTERNALS_H
#define KIV_IO_KIVIOINTERNALS_H

#include <KivAPI.h>

class KivIOStream;
class KivString;

// Decodes the Base64 text (XML white space dropped) and writes the bytes to
// target with one write, then closes it. Text that is not Base64 writes
// nothing and pushes "XMLParserError" (its "String": "invalid Base64
// content") on the calling thread's error stack; text without characters
// does nothing.
KIV_INTERNAL void kivIOStreamFromB64(KivIOStream &target, KivString const &text);

// Registers the prototypes of the stream base, the blob and the
// string-buffer stream with the factory. Start-up calls it once, after the
// node classes.
KIV_INTERNAL void kivStreamClassesRegister();

#endif
