// The Base64 encoder's loop, for callers that encode into a buffer of their
// own (a stream's copy encodes chunk after chunk into one buffer).
#ifndef KIV_TEXT_KIVB64INTERNALS_H
#define KIV_TEXT_KIVB64INTERNALS_H

#include <KivAPI.h>

#include <cstddef>

// The characters of n bytes of Base64 text: 4 * ceil(n / 3).
constexpr size_t kivB64EncodedSize(size_t n) { return (n + 2) / 3 * 4; }

// Encodes n bytes of in into out, which holds kivB64EncodedSize (n)
// characters (padded with '=' when n is not a multiple of 3, no
// terminator), and answers that count.
KIV_INTERNAL size_t kivB64Encode(unsigned char const *in, size_t n, unsigned char *out);

#endif
