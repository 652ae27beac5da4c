// Internal calls of QuellinEngine.Texture and QuellinEngine.Texture2D: sizes and sampler
// settings, creation, pixel access, reading the render target back, image loading and PNG
// encoding. Calls that touch the CPU
// images refuse a texture that is not readable with a QuellinException.
#include <vector>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
Texture2D& ReadableOrRaise(ScriptingObjectPtr self)
{
    Texture2D& texture = GetNativeOrRaise<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseQuellinException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                              "can make the texture readable in the Texture Import Settings.",
                              texture.GetName());
    return texture;
}

ScriptingClassPtr ByteClass()
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr && manager->GetCoreClasses().byte != nullptr
               ? manager->GetCoreClasses().byte
               : ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "Byte");
}

// ---- QuellinEngine.Texture ----

int32_t Texture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return GetNativeOrRaise<Texture>(texture).GetDataWidth();
}

int32_t Texture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return GetNativeOrRaise<Texture>(texture).GetDataHeight();
}

void Texture_set_filterMode(ScriptingObjectPtr self, int32_t mode)
{
    GetNativeOrRaise<Texture>(self).SetFilterMode(mode);
}

int32_t Texture_get_wrapMode(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Texture>(self).GetSettings().m_WrapMode;
}

void Texture_set_wrapMode(ScriptingObjectPtr self, int32_t mode)
{
    GetNativeOrRaise<Texture>(self).SetWrapMode(mode);
}

void Texture_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* out)
{
    float x, y;
    GetNativeOrRaise<Texture>(self).GetUnscaledTexelSize(x, y);
    *out = Vector2f(x, y);
}

void Texture_INTERNAL_CALL_GetNativeTexturePtr(ScriptingObjectPtr self, intptr_t* out)
{
    *out = GetNativeOrRaise<Texture>(self).GetNativeTexturePtr();
}

// ---- QuellinEngine.Texture2D ----

void Texture2D_Internal_Create(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t format, bool mipmap,
                               bool linear, intptr_t nativeTexture)
{
    Texture2D* texture = CreateTexture2D(width, height, format, mipmap, linear, nativeTexture);
    if (texture == nullptr)
        RaiseQuellinException("%s", "Failed to create texture because of invalid parameters.");
    BindScriptingObject(self, texture);
}

// The built-in white texture, made on first use once a device exists.
ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    if (IsGfxDevice())
        CreateBuiltinTextures();
    return GetOrCreateScriptingWrapper(builtintex::GetWhiteTexture());
}

void Texture2D_UpdateExternalTexture(ScriptingObjectPtr self, intptr_t nativeTexture)
{
    Texture2D& texture = GetNativeOrRaise<Texture2D>(self);
    if (IsGfxDevice())
        GetGfxDevice().RegisterNativeTexture(texture.GetTextureID(), nativeTexture, kTexDim2D);
}

void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const ColorRGBAf* color)
{
    ReadableOrRaise(self).SetPixel(0, x, y, *color);
}

void Texture2D_INTERNAL_CALL_GetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, ColorRGBAf* out)
{
    *out = ReadableOrRaise(self).GetPixel(0, x, y);
}

void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* out)
{
    *out = ReadableOrRaise(self).GetPixelBilinear(0, u, v);
}

ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height,
                                      int32_t mip)
{
    Texture2D& texture = ReadableOrRaise(self);
    const int64_t count = (width > 0 && height > 0) ? int64_t(width) * height : 0;
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().color, sizeof(ColorRGBAf), count);
    if (count > 0)
        texture.GetPixels(x, y, width, height, mip,
                          static_cast<ColorRGBAf*>(ScriptingArrayElementPtr(array, 0, sizeof(ColorRGBAf))), 0);
    else
        texture.GetPixels(x, y, width, height, mip, nullptr, 0);
    return array;
}

void Texture2D_SetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height,
                         ScriptingArrayPtr colors, int32_t mip)
{
    Texture2D& texture = ReadableOrRaise(self);
    const int64_t length = ScriptingArrayLengthSafe(colors);
    const ColorRGBAf* values =
        length > 0 ? static_cast<const ColorRGBAf*>(ScriptingArrayElementPtr(colors, 0, sizeof(ColorRGBAf))) : nullptr;
    texture.SetPixels(x, y, width, height, static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)), values, mip, 0);
}

ScriptingArrayPtr Texture2D_GetPixels32(ScriptingObjectPtr self, int32_t mip)
{
    Texture2D& texture = ReadableOrRaise(self);
    const int32_t levels = texture.CountDataMipmaps();
    if (mip < 0 || mip >= levels)
    {
        LogErrorMessage(FormatString("GetPixels32 failed: invalid miplevel, must be between 0 and %d", levels));
        return nullptr;
    }
    const int32_t minimum = std::max(GetTextureFormatMinimumSize(texture.GetTextureFormat()), 1);
    const int64_t count =
        int64_t(std::max(texture.GetDataWidth() >> mip, minimum)) * std::max(texture.GetDataHeight() >> mip, minimum);
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().color32, sizeof(ColorRGBA32), count);
    texture.GetPixels32(mip, static_cast<ColorRGBA32*>(ScriptingArrayElementPtr(array, 0, sizeof(ColorRGBA32))),
                        static_cast<int32_t>(count));
    return array;
}

void Texture2D_SetAllPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mip)
{
    Texture2D& texture = ReadableOrRaise(self);
    const int32_t levels = texture.CountDataMipmaps();
    if (mip < 0 || mip >= levels)
    {
        LogErrorMessage(FormatString("SetPixels32 failed: invalid miplevel, must be between 0 and %d", levels));
        return;
    }
    const int64_t length = ScriptingArrayLengthSafe(colors);
    if (length == 0)
        return;
    texture.SetAllPixels32(mip,
                           static_cast<const ColorRGBA32*>(ScriptingArrayElementPtr(colors, 0, sizeof(ColorRGBA32))),
                           static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
}

bool Texture2D_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr bytes, bool markNonReadable)
{
    Texture2D& texture = GetNativeOrRaise<Texture2D>(self);
    const int64_t length = ScriptingArrayLengthSafe(bytes);
    const uint8_t* data = length > 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(bytes, 0, 1)) : nullptr;
    const int32_t format = texture.GetTextureFormat();
    const bool compress = format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
    return texture.LoadImage(data, static_cast<size_t>(length), compress, markNonReadable);
}

ScriptingArrayPtr Texture2D_EncodeToPNG(ScriptingObjectPtr self)
{
    Texture2D& texture = ReadableOrRaise(self);
    std::vector<uint8_t> png;
    if (!texture.EncodeToPNG(png))
        return nullptr;
    return ScriptingArrayFromValues(ByteClass(), png.data(), png.size(), 1);
}

void Texture2D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ReadableOrRaise(self).Apply(updateMipmaps, makeNoLongerReadable);
}

bool Texture2D_Internal_ResizeWH(ScriptingObjectPtr self, int32_t width, int32_t height)
{
    Texture2D& texture = ReadableOrRaise(self);
    return texture.Resize(width, height, texture.GetTextureFormat(),
                          (texture.GetCreationFlags() & kTextureCreateMipMaps) != 0);
}

void Texture2D_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf* source, int32_t destX, int32_t destY,
                                        bool recalculateMipMaps)
{
    Texture2D& texture = ReadableOrRaise(self);
    if (source == nullptr)
        return;
    // A device that renders upside down (inverted projection) leaves the rows to be flipped.
    const GfxDevice* device = GetGfxDevicePointer();
    const uint32_t flags = (device != nullptr && device->IsInverted() ? kReadPixelsFlipY : 0u) |
                           (recalculateMipMaps ? kReadPixelsRebuildMips : 0u);
    texture.ReadPixels(0, int32_t(source->x), int32_t(source->y), int32_t(source->width), int32_t(source->height),
                       destX, destY, flags);
}

void Texture2D_INTERNAL_CALL_Compress(ScriptingObjectPtr self, bool highQuality)
{
    GetNativeOrRaise<Texture2D>(self).Compress(highQuality);
}
} // namespace

void RegisterTextureInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Texture::Internal_GetWidth", &Texture_Internal_GetWidth);
    RegisterInternalCall("QuellinEngine.Texture::Internal_GetHeight", &Texture_Internal_GetHeight);
    RegisterInternalCall("QuellinEngine.Texture::set_filterMode", &Texture_set_filterMode);
    RegisterInternalCall("QuellinEngine.Texture::get_wrapMode", &Texture_get_wrapMode);
    RegisterInternalCall("QuellinEngine.Texture::set_wrapMode", &Texture_set_wrapMode);
    RegisterInternalCall("QuellinEngine.Texture::INTERNAL_get_texelSize", &Texture_INTERNAL_get_texelSize);
    RegisterInternalCall("QuellinEngine.Texture::INTERNAL_CALL_GetNativeTexturePtr",
                         &Texture_INTERNAL_CALL_GetNativeTexturePtr);
    RegisterInternalCall("QuellinEngine.Texture2D::Internal_Create", &Texture2D_Internal_Create);
    RegisterInternalCall("QuellinEngine.Texture2D::get_whiteTexture", &Texture2D_get_whiteTexture);
    RegisterInternalCall("QuellinEngine.Texture2D::UpdateExternalTexture", &Texture2D_UpdateExternalTexture);
    RegisterInternalCall("QuellinEngine.Texture2D::INTERNAL_CALL_SetPixel", &Texture2D_INTERNAL_CALL_SetPixel);
    RegisterInternalCall("QuellinEngine.Texture2D::INTERNAL_CALL_GetPixel", &Texture2D_INTERNAL_CALL_GetPixel);
    RegisterInternalCall("QuellinEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear",
                         &Texture2D_INTERNAL_CALL_GetPixelBilinear);
    RegisterInternalCall("QuellinEngine.Texture2D::GetPixels", &Texture2D_GetPixels);
    RegisterInternalCall("QuellinEngine.Texture2D::SetPixels", &Texture2D_SetPixels);
    RegisterInternalCall("QuellinEngine.Texture2D::GetPixels32", &Texture2D_GetPixels32);
    RegisterInternalCall("QuellinEngine.Texture2D::SetAllPixels32", &Texture2D_SetAllPixels32);
    RegisterInternalCall("QuellinEngine.Texture2D::LoadImage", &Texture2D_LoadImage);
    RegisterInternalCall("QuellinEngine.Texture2D::EncodeToPNG", &Texture2D_EncodeToPNG);
    RegisterInternalCall("QuellinEngine.Texture2D::Apply", &Texture2D_Apply);
    RegisterInternalCall("QuellinEngine.Texture2D::Internal_ResizeWH", &Texture2D_Internal_ResizeWH);
    RegisterInternalCall("QuellinEngine.Texture2D::INTERNAL_CALL_Compress", &Texture2D_INTERNAL_CALL_Compress);
    RegisterInternalCall("QuellinEngine.Texture2D::INTERNAL_CALL_ReadPixels", &Texture2D_INTERNAL_CALL_ReadPixels);
}
