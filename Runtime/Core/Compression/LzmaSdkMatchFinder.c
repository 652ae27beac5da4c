/* The LZMA SDK's match finder, which the encoder (LzmaSdkEncoder.c) needs. */
#define _7ZIP_ST
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <lzma/LzFind.c>
