#pragma once
// The texture cache over the selected rendering API: pixel buffers (32-bit BGRA pictures in
// memory) made into textures. With Metal selected the cache makes BGRA8Unorm textures of the
// shell's Metal device, filled from the buffer when made; otherwise GL textures on the current
// context. A context that has GL_EXT_texture_format_BGRA8888 takes the
// bytes as they are (format GL_BGRA_EXT); any other gets them swizzled to RGBA first. Every texture
// gets linear filters and clamp-to-edge wrapping, and the 2-D binding of the caller is restored.
//
//     void* cache = CreateCVTextureCache();                           // null without a context
//     void* texture = CreateTextureFromCVTextureCache(cache, buffer, 160, 120);
//     glBindTexture(GL_TEXTURE_2D, GetGLTextureFromCVTextureCache(texture));
//     ReleaseCVTextureCacheTexture(texture);                          // the GL texture goes
//     ReleaseCVTextureCache(cache);
//
// Pixel buffers are plat::PixelBuffer (Kits/SystemShell/AVFoundation/Media.h). Main thread (the
// context's thread) only.

#include <cstdint>

void* CreateCVTextureCache();
void ReleaseCVTextureCache(void* cache);
// Deletes the GL textures of released cache textures.
void FlushCVTextureCache(void* cache);
// Null (and a line on the standard error) for a buffer smaller than width x height or a failed upload.
void* CreateTextureFromCVTextureCache(void* cache, void* pixelBuffer, int32_t width, int32_t height);
void ReleaseCVTextureCacheTexture(void* texture);
// The texture's GL name; stops the application with Metal selected.
uint32_t GetGLTextureFromCVTextureCache(void* texture);
// The texture's Metal texture; stops the application unless Metal is selected.
namespace mtl
{
class Texture;
}
mtl::Texture* GetMetalTextureFromCVTextureCache(void* texture);
// The one of the two that fits the selected API, as a pointer-sized value.
void* GetTextureFromCVTextureCache(void* texture);
// A new BGRA pixel buffer (plat::PixelBuffer, zeroed; release with ReleasePixelBuffer).
void* CreatePixelBufferForTextureCache(int32_t width, int32_t height);
void ReleasePixelBuffer(void* pixelBuffer);
// Makes the buffer, stores it in `pixelBufferOut` and answers its texture.
void* CreateTextureCacheBackedTexture(void* cache, int32_t width, int32_t height, void** pixelBufferOut);

// Whether textures of this cache take BGRA as it is (for tests and the benchmark).
bool CVTextureCacheUsesBGRA(void* cache);
