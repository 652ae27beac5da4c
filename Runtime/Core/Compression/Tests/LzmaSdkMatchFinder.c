/* The LZMA SDK's match finder, needed by the test encoder (LzmaSdkEncoder.c). */
#define _7ZIP_ST
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <lzma/LzFind.c>
