// QLM_ADDRESS_SANITIZER is defined in a build under AddressSanitizer: GCC names one by
// __SANITIZE_ADDRESS__, clang by __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QLM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QLM_ADDRESS_SANITIZER 1
#endif
#endif
