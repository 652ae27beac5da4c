#pragma once
// QuellinEngine.Texture2D: a two-dimensional texture scripts create, fill pixel by pixel or from
// PNG / JPEG bytes, upload with Apply and encode as PNG. Pixel calls on a texture that is not
// readable raise QuellinException.
//
//     Ref<Texture2D> flag = Texture2D::New(64, 32);                 // RGBA32 with mip maps
//     flag->SetPixel(3, 4, Color::get_red());
//     flag->Apply();
//     Ref<scriptrt::Array<uint8_t>> png = flag->EncodeToPNG();
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Texture.h"

namespace QuellinEngine
{
namespace TextureFormat
{
enum : int32_t
{
    Alpha8 = 1,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    DXT1 = 10,
    DXT5 = 12,
    BGRA32 = 14,
    RGBAHalf = 17,
    RGBAFloat = 20,
};
}

class Texture2D : public Texture
{
    SCRIPT_CLASS(Texture2D, Texture);

public:
    void ctor(int32_t width, int32_t height);
    void ctor(int32_t width, int32_t height, int32_t format, bool mipmap);
    void ctor(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear);
    // Over a texture another library made on the graphics device (its native handle).
    void ctor(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear, intptr_t nativeTexture);
    static Ref<Texture2D> CreateExternalTexture(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                                                intptr_t nativeTexture);
    // Points the texture at another native handle of the device.
    void UpdateExternalTexture(intptr_t nativeTexture);
    static void Internal_Create(Ref<Texture2D> self, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, intptr_t nativeTexture);

    // The engine's built-in 4x4 white texture.
    static Ref<Texture2D> get_whiteTexture();

    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixel(int32_t x, int32_t y);
    Color GetPixelBilinear(float u, float v);
    Ref<scriptrt::Array<Color>> GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                          int32_t miplevel = 0);
    Ref<scriptrt::Array<Color>> GetPixels(int32_t miplevel = 0);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<scriptrt::Array<Color>> colors,
                   int32_t miplevel = 0);
    void SetPixels(Ref<scriptrt::Array<Color>> colors, int32_t miplevel = 0);
    Ref<scriptrt::Array<Color32>> GetPixels32(int32_t miplevel = 0);
    void SetPixels32(Ref<scriptrt::Array<Color32>> colors, int32_t miplevel = 0);
    bool LoadImage(Ref<scriptrt::Array<uint8_t>> data, bool markNonReadable = false);
    Ref<scriptrt::Array<uint8_t>> EncodeToPNG();
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    bool Resize(int32_t width, int32_t height);
    void Compress(bool highQuality);
    // Reads the rectangle of the active render target (pixels from its bottom left) into the
    // texture at (destX, destY); Apply uploads the result.
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps = true);
};
} // namespace QuellinEngine
