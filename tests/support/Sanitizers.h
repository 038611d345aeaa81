// Which sanitizer a test binary is built with: KIV_TEST_ASAN is defined
// under AddressSanitizer (g++ and clang++).
#ifndef KIV_TEST_SANITIZERS_H
#define KIV_TEST_SANITIZERS_H

#if defined(__SANITIZE_ADDRESS__)
#define KIV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_TEST_ASAN 1
#endif
#endif

#endif
