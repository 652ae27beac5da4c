#include "Classes/CVTextureCache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/Metal/Metal.h"
#include "Kits/SystemShell/AVFoundation/Media.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"

namespace
{
constexpr uint32_t kTexture2D = 0x0DE1, kTextureBinding2D = 0x8069;
constexpr uint32_t kRGBA = 0x1908, kBGRA = 0x80E1, kUnsignedByte = 0x1401, kExtensions = 0x1F03;
constexpr uint32_t kMinFilter = 0x2801, kMagFilter = 0x2800, kWrapS = 0x2802, kWrapT = 0x2803;
constexpr int32_t kLinear = 0x2601, kClampToEdge = 0x812F;
constexpr uint32_t kUnpackAlignment = 0x0CF5, kNoError = 0;

struct GLFunctions
{
    void (*GenTextures)(int32_t, uint32_t*) = nullptr;
    void (*DeleteTextures)(int32_t, const uint32_t*) = nullptr;
    void (*BindTexture)(uint32_t, uint32_t) = nullptr;
    void (*TexImage2D)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                       const void*) = nullptr;
    void (*TexParameteri)(uint32_t, uint32_t, int32_t) = nullptr;
    void (*GetIntegerv)(uint32_t, int32_t*) = nullptr;
    void (*PixelStorei)(uint32_t, int32_t) = nullptr;
    const unsigned char* (*GetString)(uint32_t) = nullptr;
    uint32_t (*GetError)() = nullptr;
};

template<class T>
bool Load(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(plat::GLContext::getProcAddress(name));
    return slot != nullptr;
}

struct Cache
{
    GLFunctions gl;
    bool bgra = false;
    std::vector<uint32_t> released; // GL names waiting for the flush
    int live = 0;
    bool releasedCache = false;
};

struct CacheTexture
{
    Cache* cache = nullptr;
    uint32_t name = 0;
};

void DeleteNames(Cache& cache)
{
    if (!cache.released.empty())
        cache.gl.DeleteTextures(int32_t(cache.released.size()), cache.released.data());
    cache.released.clear();
}

// The Metal form: textures of the shell's Metal device, filled from the pixel buffer when made.
struct MetalCache
{
    mtl::Device* device = nullptr;
    int live = 0;
    bool releasedCache = false;
};

struct MetalCacheTexture
{
    MetalCache* cache = nullptr;
    mtl::Texture* texture = nullptr;
};

bool MetalSelected()
{
    return QuellinSelectedRenderingAPI() == 4;
}

// The two accessors are only for their own API: the wrong one stops the application.
void AssertAPI(bool holds, int line, const char* condition)
{
    if (holds)
        return;
    std::fflush(stdout);
    std::fprintf(stderr, "*** Assertion failure in Classes/Quellin/CVTextureCache:%d, %s\n", line, condition);
    std::fflush(stderr);
    std::abort();
}

bool PixelBufferHolds(const plat::PixelBuffer* buffer, int32_t width, int32_t height)
{
    return buffer != nullptr && width > 0 && height > 0 && buffer->width >= uint32_t(width) &&
           buffer->height >= uint32_t(height) && buffer->bgra.size() >= size_t(buffer->width) * buffer->height * 4;
}

void* CreateMetalTextureFromCache(MetalCache* cache, plat::PixelBuffer* buffer, int32_t width, int32_t height)
{
    if (cache == nullptr || cache->device == nullptr || !PixelBufferHolds(buffer, width, height))
    {
        std::fprintf(stderr, "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", -6661);
        return nullptr;
    }
    mtl::TextureDescriptor descriptor;
    descriptor.pixelFormat = mtl::PixelFormatBGRA8Unorm;
    descriptor.width = uint32_t(width);
    descriptor.height = uint32_t(height);
    mtl::Texture* texture = cache->device->newTextureWithDescriptor(&descriptor);
    if (texture == nullptr)
    {
        std::fprintf(stderr, "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", -6661);
        return nullptr;
    }
    // The buffer's first image, top row first, rows of the buffer's width.
    texture->replaceRegion({{0, 0, 0}, {uint32_t(width), uint32_t(height), 1}}, 0, buffer->bgra.data(),
                           size_t(buffer->width) * 4);
    auto* handle = new MetalCacheTexture();
    handle->cache = cache;
    handle->texture = texture;
    ++cache->live;
    return handle;
}
} // namespace

void* CreateCVTextureCache()
{
    if (MetalSelected())
    {
        mtl::Device* device = GetRenderingSurfaceObject();
        if (device == nullptr)
        {
            std::fprintf(stderr, "Error at CVOpenGLESTextureCacheCreate: %d\n", -6660);
            return nullptr;
        }
        auto* cache = new MetalCache();
        cache->device = device;
        return cache;
    }
    if (plat::GLContext::currentContext() == nullptr)
    {
        std::fprintf(stderr, "Error at CVOpenGLESTextureCacheCreate: %d\n", -6660);
        return nullptr;
    }
    auto* cache = new Cache();
    GLFunctions& gl = cache->gl;
    const bool loaded = Load(gl.GenTextures, "glGenTextures") && Load(gl.DeleteTextures, "glDeleteTextures") &&
                        Load(gl.BindTexture, "glBindTexture") && Load(gl.TexImage2D, "glTexImage2D") &&
                        Load(gl.TexParameteri, "glTexParameteri") && Load(gl.GetIntegerv, "glGetIntegerv") &&
                        Load(gl.PixelStorei, "glPixelStorei") && Load(gl.GetString, "glGetString") &&
                        Load(gl.GetError, "glGetError");
    if (!loaded)
    {
        std::fprintf(stderr, "Error at CVOpenGLESTextureCacheCreate: %d\n", -6660);
        delete cache;
        return nullptr;
    }
    const unsigned char* extensions = gl.GetString(kExtensions);
    cache->bgra = extensions != nullptr &&
                  std::strstr(reinterpret_cast<const char*>(extensions), "GL_EXT_texture_format_BGRA8888") != nullptr;
    return cache;
}

void ReleaseCVTextureCache(void* handle)
{
    if (MetalSelected())
    {
        auto* metal = static_cast<MetalCache*>(handle);
        if (metal == nullptr)
            return;
        if (metal->live == 0)
            delete metal;
        else
            metal->releasedCache = true;
        return;
    }
    auto* cache = static_cast<Cache*>(handle);
    if (!cache)
        return;
    DeleteNames(*cache);
    // Textures still held keep the cache's functions; the last one deletes it.
    if (cache->live == 0)
        delete cache;
    else
        cache->releasedCache = true;
}

void FlushCVTextureCache(void* handle)
{
    // Metal textures go when their cache texture is released: nothing waits for a flush.
    if (MetalSelected())
        return;
    if (auto* cache = static_cast<Cache*>(handle))
        DeleteNames(*cache);
}

void* CreateTextureFromCVTextureCache(void* handle, void* pixelBuffer, int32_t width, int32_t height)
{
    if (MetalSelected())
        return CreateMetalTextureFromCache(static_cast<MetalCache*>(handle),
                                           static_cast<plat::PixelBuffer*>(pixelBuffer), width, height);
    auto* cache = static_cast<Cache*>(handle);
    auto* buffer = static_cast<plat::PixelBuffer*>(pixelBuffer);
    if (!cache || !buffer || width <= 0 || height <= 0 || buffer->width < uint32_t(width) ||
        buffer->height < uint32_t(height) || buffer->bgra.size() < size_t(buffer->width) * buffer->height * 4)
    {
        std::fprintf(stderr, "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", -6661);
        return nullptr;
    }
    GLFunctions& gl = cache->gl;
    int32_t previous = 0;
    gl.GetIntegerv(kTextureBinding2D, &previous);
    uint32_t name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(kTexture2D, name);
    gl.PixelStorei(kUnpackAlignment, 4);
    // Rows of the buffer's width; a smaller texture takes the top-left part.
    std::vector<uint8_t> rows;
    const uint8_t* pixels = buffer->bgra.data();
    if (uint32_t(width) != buffer->width || !cache->bgra)
    {
        rows.resize(size_t(width) * height * 4);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&rows[size_t(y) * width * 4], &buffer->bgra[size_t(y) * buffer->width * 4], size_t(width) * 4);
        if (!cache->bgra)
            for (size_t i = 0; i < rows.size(); i += 4)
                std::swap(rows[i], rows[i + 2]);
        pixels = rows.data();
    }
    gl.TexImage2D(kTexture2D, 0, int32_t(cache->bgra ? kBGRA : kRGBA), width, height, 0, cache->bgra ? kBGRA : kRGBA,
                  kUnsignedByte, pixels);
    gl.TexParameteri(kTexture2D, kMinFilter, kLinear);
    gl.TexParameteri(kTexture2D, kMagFilter, kLinear);
    gl.TexParameteri(kTexture2D, kWrapS, kClampToEdge);
    gl.TexParameteri(kTexture2D, kWrapT, kClampToEdge);
    gl.BindTexture(kTexture2D, uint32_t(previous));
    if (gl.GetError() != kNoError)
    {
        gl.DeleteTextures(1, &name);
        std::fprintf(stderr, "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", -6661);
        return nullptr;
    }
    auto* texture = new CacheTexture();
    texture->cache = cache;
    texture->name = name;
    ++cache->live;
    return texture;
}

void ReleaseCVTextureCacheTexture(void* handle)
{
    if (MetalSelected())
    {
        auto* metal = static_cast<MetalCacheTexture*>(handle);
        if (metal == nullptr)
            return;
        MetalCache* cache = metal->cache;
        mtl::ReleaseAndClear(metal->texture);
        delete metal;
        if (--cache->live == 0 && cache->releasedCache)
            delete cache;
        return;
    }
    auto* texture = static_cast<CacheTexture*>(handle);
    if (!texture)
        return;
    Cache* cache = texture->cache;
    cache->released.push_back(texture->name);
    --cache->live;
    delete texture;
    if (cache->releasedCache && cache->live == 0)
    {
        DeleteNames(*cache);
        delete cache;
    }
}

uint32_t GetGLTextureFromCVTextureCache(void* handle)
{
    AssertAPI(!MetalSelected(), 1, "QuellinSelectedRenderingAPI() != apiMetal");
    auto* texture = static_cast<CacheTexture*>(handle);
    return texture ? texture->name : 0;
}

mtl::Texture* GetMetalTextureFromCVTextureCache(void* handle)
{
    AssertAPI(MetalSelected(), 2, "QuellinSelectedRenderingAPI() == apiMetal");
    auto* texture = static_cast<MetalCacheTexture*>(handle);
    return texture != nullptr ? texture->texture : nullptr;
}

void* GetTextureFromCVTextureCache(void* handle)
{
    if (MetalSelected())
        return GetMetalTextureFromCVTextureCache(handle);
    return reinterpret_cast<void*>(uintptr_t(GetGLTextureFromCVTextureCache(handle)));
}

void* CreatePixelBufferForTextureCache(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    auto* buffer = new plat::PixelBuffer();
    buffer->width = uint32_t(width);
    buffer->height = uint32_t(height);
    buffer->bgra.assign(size_t(width) * height * 4, 0);
    return buffer;
}

void ReleasePixelBuffer(void* pixelBuffer)
{
    delete static_cast<plat::PixelBuffer*>(pixelBuffer);
}

void* CreateTextureCacheBackedTexture(void* cache, int32_t width, int32_t height, void** pixelBufferOut)
{
    void* buffer = CreatePixelBufferForTextureCache(width, height);
    if (pixelBufferOut)
        *pixelBufferOut = buffer;
    if (!buffer)
        return nullptr;
    return CreateTextureFromCVTextureCache(cache, buffer, width, height);
}

bool CVTextureCacheUsesBGRA(void* handle)
{
    auto* cache = static_cast<Cache*>(handle);
    return cache && cache->bgra;
}
