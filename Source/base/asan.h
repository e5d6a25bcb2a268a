// HT_ASAN is defined in the AddressSanitizer build (GCC or clang), with the
// sanitizer's interface for poisoning memory a pool holds.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(HT_ASAN)
#define HT_ASAN 1
#endif
#ifdef HT_ASAN
#include <sanitizer/asan_interface.h>
#endif
