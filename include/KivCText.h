// Small C text functions.
#ifndef KIV_KIVCTEXT_H
#define KIV_KIVCTEXT_H

#include <KivAPI.h>

#ifdef __cplusplus
extern "C" {
#endif

// Bytes before the terminating 0; 0 for a null text.
KIV_API long KivStrLen(signed char *s);
// 16-bit units before the terminating 0; 0 for a null text.
KIV_API long KivWStrLen(unsigned short *s);
// 1 when both texts hold the same bytes up to their terminating 0, else 0.
// Two null texts are equal; a null text differs from any other.
KIV_API int KivStrEquals(signed char *a, signed char *b);

#ifdef __cplusplus
}
#endif

#endif
