// Base64 (standard alphabet, '=' padding, no line breaks).
#ifndef KIV_KIVB64_H
#define KIV_KIVB64_H

#include <KivAPI.h>

// Encodes n bytes of in into a new buffer of exactly 4 * ceil(n / 3)
// characters, without a terminator, and answers that count. n <= 0 or a null
// in answers 0 with out null; -1 (out null) when the count would pass 32 bits
// or the buffer cannot be allocated. Free out with KivObject::free.
KIV_API long KivToB64(signed char *in, long n, signed char *&out);

// Decodes n characters of in into a new buffer of n bytes and answers the
// number of bytes decoded. The text is read in groups of four; a group may end
// in one or two '=', which drop the last two or one of its three bytes (such a
// group may also stand inside the text). Malformed text (n not a multiple of
// 4, a character outside the alphabet, white space included, or a misplaced
// '=') answers -1 with out null. n <= 0 or a null in answers 0 with out null.
// Free out with KivObject::free.
KIV_API long KivFromB64(signed char *in, long n, signed char *&out);

#endif
