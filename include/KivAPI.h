// Export and calling conventions shared by every public kiv header.
#ifndef KIV_API_H
#define KIV_API_H

#if defined(KIV_BUILDING_LIBRARY)
#define KIV_API __attribute__((visibility("default")))
#else
#define KIV_API
#endif

// Names that stay inside libkiv11.so even when a header is shared.
#define KIV_INTERNAL __attribute__((visibility("hidden")))

#ifdef __cplusplus
#define KIV_EXTERN_C extern "C"
#else
#define KIV_EXTERN_C
#endif

#endif
