/* The LZMA SDK's encoder (single-threaded), compiled from the lzma-dev package for the tests:
   they produce their LZMA blocks at run time. */
#define _7ZIP_ST
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <lzma/LzmaEnc.c>
