// Which sanitizer a test binary is built with (g++ and clang++):
// KIV_TEST_ASAN is defined under AddressSanitizer, KIV_TEST_TSAN under
// ThreadSanitizer.
#ifndef KIV_TEST_SANITIZERS_H
#define KIV_TEST_SANITIZERS_H

#if defined(__SANITIZE_ADDRESS__)
#define KIV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KIV_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KIV_TEST_TSAN 1
#endif
#endif

#endif
