#pragma once
// QUELLIN_ADDRESS_SANITIZER is defined when the build runs under AddressSanitizer (GCC's and
// Clang's ways of saying so): allocators that keep freed blocks for reuse give them back to the
// checked heap instead, so uses after free are caught and the leak check sees what is really held.
#if defined(__SANITIZE_ADDRESS__)
#define QUELLIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELLIN_ADDRESS_SANITIZER 1
#endif
#endif
