/* The LZMA SDK's decoder, compiled from the source that the lzma-dev package installs. */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <lzma/LzmaDec.c>
