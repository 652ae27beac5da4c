#include "ScriptAPI/Texture2D.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void Texture2D::ctor(int32_t width, int32_t height)
{
    Internal_Create(Ref<Texture2D>(this), width, height, TextureFormat::RGBA32, true, false, 0);
}

void Texture2D::ctor(int32_t width, int32_t height, int32_t format, bool mipmap)
{
    Internal_Create(Ref<Texture2D>(this), width, height, format, mipmap, false, 0);
}

void Texture2D::ctor(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear)
{
    Internal_Create(Ref<Texture2D>(this), width, height, format, mipmap, linear, 0);
}

void Texture2D::ctor(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear, intptr_t nativeTexture)
{
    Internal_Create(Ref<Texture2D>(this), width, height, format, mipmap, linear, nativeTexture);
}

Ref<Texture2D> Texture2D::CreateExternalTexture(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                                                intptr_t nativeTexture)
{
    return New(width, height, format, mipmap, linear, nativeTexture);
}

void Texture2D::UpdateExternalTexture(intptr_t nativeTexture)
{
    SCRIPT_ICALL("QuellinEngine.Texture2D::UpdateExternalTexture(System.IntPtr)", void(Texture2D*, intptr_t))
    (this, nativeTexture);
}

void Texture2D::Internal_Create(Ref<Texture2D> self, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, intptr_t nativeTexture)
{
    SCRIPT_ICALL("QuellinEngine.Texture2D::Internal_Create(QuellinEngine.Texture2D,System.Int32,System.Int32,"
                 "QuellinEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
                 void(Texture2D*, int32_t, int32_t, int32_t, bool, bool, intptr_t))
    (self.get(), width, height, format, mipmap, linear, nativeTexture);
}

Ref<Texture2D> Texture2D::get_whiteTexture()
{
    return Ref<Texture2D>(SCRIPT_ICALL("QuellinEngine.Texture2D::get_whiteTexture()", Texture2D * ())());
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    SCRIPT_ICALL("QuellinEngine.Texture2D::INTERNAL_CALL_SetPixel(QuellinEngine.Texture2D,System.Int32,System.Int32,"
                 "QuellinEngine.Color&)",
                 void(Texture2D*, int32_t, int32_t, Color*))
    (this, x, y, &color);
}

Color Texture2D::GetPixel(int32_t x, int32_t y)
{
    Color color;
    SCRIPT_ICALL("QuellinEngine.Texture2D::INTERNAL_CALL_GetPixel(QuellinEngine.Texture2D,System.Int32,System.Int32,"
                 "QuellinEngine.Color&)",
                 void(Texture2D*, int32_t, int32_t, Color*))
    (this, x, y, &color);
    return color;
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    Color color;
    SCRIPT_ICALL("QuellinEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(QuellinEngine.Texture2D,System.Single,"
                 "System.Single,QuellinEngine.Color&)",
                 void(Texture2D*, float, float, Color*))
    (this, u, v, &color);
    return color;
}

Ref<scriptrt::Array<Color>> Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                                 int32_t miplevel)
{
    return Ref<scriptrt::Array<Color>>(
        SCRIPT_ICALL("QuellinEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                     "System.Int32)",
                     scriptrt::Array<Color> * (Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t))(
            this, x, y, blockWidth, blockHeight, miplevel));
}

Ref<scriptrt::Array<Color>> Texture2D::GetPixels(int32_t miplevel)
{
    const int32_t width = std::max(get_width() >> miplevel, 1);
    const int32_t height = std::max(get_height() >> miplevel, 1);
    return GetPixels(0, 0, width, height, miplevel);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                          Ref<scriptrt::Array<Color>> colors, int32_t miplevel)
{
    SCRIPT_ICALL("QuellinEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                 "QuellinEngine.Color[],System.Int32)",
                 void(Texture2D*, int32_t, int32_t, int32_t, int32_t, scriptrt::Array<Color>*, int32_t))
    (this, x, y, blockWidth, blockHeight, colors.get(), miplevel);
}

void Texture2D::SetPixels(Ref<scriptrt::Array<Color>> colors, int32_t miplevel)
{
    const int32_t width = std::max(get_width() >> miplevel, 1);
    const int32_t height = std::max(get_height() >> miplevel, 1);
    SetPixels(0, 0, width, height, colors, miplevel);
}

Ref<scriptrt::Array<Color32>> Texture2D::GetPixels32(int32_t miplevel)
{
    return Ref<scriptrt::Array<Color32>>(
        SCRIPT_ICALL("QuellinEngine.Texture2D::GetPixels32(System.Int32)",
                     scriptrt::Array<Color32> * (Texture2D*, int32_t))(this, miplevel));
}

void Texture2D::SetPixels32(Ref<scriptrt::Array<Color32>> colors, int32_t miplevel)
{
    SCRIPT_ICALL("QuellinEngine.Texture2D::SetAllPixels32(QuellinEngine.Color32[],System.Int32)",
                 void(Texture2D*, scriptrt::Array<Color32>*, int32_t))
    (this, colors.get(), miplevel);
}

bool Texture2D::LoadImage(Ref<scriptrt::Array<uint8_t>> data, bool markNonReadable)
{
    return SCRIPT_ICALL("QuellinEngine.Texture2D::LoadImage(System.Byte[],System.Boolean)",
                        bool(Texture2D*, scriptrt::Array<uint8_t>*, bool))(this, data.get(), markNonReadable);
}

Ref<scriptrt::Array<uint8_t>> Texture2D::EncodeToPNG()
{
    return Ref<scriptrt::Array<uint8_t>>(
        SCRIPT_ICALL("QuellinEngine.Texture2D::EncodeToPNG()", scriptrt::Array<uint8_t> * (Texture2D*))(this));
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    SCRIPT_ICALL("QuellinEngine.Texture2D::Apply(System.Boolean,System.Boolean)", void(Texture2D*, bool, bool))
    (this, updateMipmaps, makeNoLongerReadable);
}

bool Texture2D::Resize(int32_t width, int32_t height)
{
    return SCRIPT_ICALL("QuellinEngine.Texture2D::Internal_ResizeWH(System.Int32,System.Int32)",
                        bool(Texture2D*, int32_t, int32_t))(this, width, height);
}

void Texture2D::Compress(bool highQuality)
{
    SCRIPT_ICALL("QuellinEngine.Texture2D::INTERNAL_CALL_Compress(QuellinEngine.Texture2D,System.Boolean)",
                 void(Texture2D*, bool))
    (this, highQuality);
}
void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    SCRIPT_ICALL("QuellinEngine.Texture2D::INTERNAL_CALL_ReadPixels(QuellinEngine.Texture2D,QuellinEngine.Rect&,"
                 "System.Int32,System.Int32,System.Boolean)",
                 void(Texture2D*, Rect*, int32_t, int32_t, bool))
    (this, &source, destX, destY, recalculateMipMaps);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Texture2D, "QuellinEngine", SCRIPT_METHOD(CreateExternalTexture),
               SCRIPT_METHOD(UpdateExternalTexture), SCRIPT_METHOD(SetPixel), SCRIPT_METHOD(GetPixel),
               SCRIPT_METHOD(GetPixelBilinear), SCRIPT_METHOD(EncodeToPNG), SCRIPT_METHOD(Apply), SCRIPT_METHOD(Resize),
               SCRIPT_METHOD(ReadPixels));
