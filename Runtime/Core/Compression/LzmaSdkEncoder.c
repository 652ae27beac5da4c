/* The LZMA SDK's encoder (single-threaded), compiled from the source that the lzma-dev
   package installs. */
#define _7ZIP_ST
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <lzma/LzmaEnc.c>
