#pragma once
// QuellinEngine.RenderTexture: an off-screen render target. Its size and formats can be set until
// its surfaces exist (Create, or the first bind); afterwards the engine refuses changes with a
// logged error. Temporary textures come from the engine's pool.
//
//     Ref<RenderTexture> shot = RenderTexture::New(1024, 768, 24);      // format Default
//     RenderTexture::set_active(shot);                                   // draw into it
//     ...
//     RenderTexture::set_active(nullptr);                                // the screen again
//     Ref<RenderTexture> blur = RenderTexture::GetTemporary(256, 256, 0, RenderTextureFormat::Default);
//     RenderTexture::ReleaseTemporary(blur);
#include <cstdint>

#include "ScriptAPI/RenderTextureFormat.h"
#include "ScriptAPI/Texture.h"

namespace QuellinEngine
{
namespace RenderTextureReadWrite
{
enum : int32_t
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};
}

class RenderTexture : public Texture
{
    SCRIPT_CLASS(RenderTexture, Texture);

public:
    void ctor(int32_t width, int32_t height, int32_t depth, int32_t format);
    void ctor(int32_t width, int32_t height, int32_t depth);

    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                           int32_t readWrite, int32_t antiAliasing);
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer = 0,
                                           int32_t format = int32_t(RenderTextureFormat::Default));
    static void ReleaseTemporary(Ref<RenderTexture> temp);

    // Settable before the texture is created.
    int32_t get_width();
    void set_width(int32_t width);
    int32_t get_height();
    void set_height(int32_t height);
    void set_depth(int32_t bits);
    void set_format(int32_t format);
    void set_isPowerOfTwo(bool value);
    void set_antiAliasing(int32_t samples);

    bool Create();
    void Release();
    bool IsCreated();
    void DiscardContents();

    // The current render target; null for the screen.
    static Ref<RenderTexture> get_active();
    static void set_active(Ref<RenderTexture> texture);

    static void Internal_CreateRenderTexture(Ref<RenderTexture> self);
    static void Internal_SetSRGBReadWrite(Ref<RenderTexture> self, bool sRGB);
};
} // namespace QuellinEngine
