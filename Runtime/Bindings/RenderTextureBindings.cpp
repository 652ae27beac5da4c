// Internal calls of QuellinEngine.RenderTexture: creation and the description setters (refusals
// reach the log), surfaces, the temporary pool and the active render target.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
RenderTexture* NativeOrNull(ScriptingObjectPtr texture)
{
    return dynamic_cast<RenderTexture*>(ScriptingObjectGetCachedPtr(texture));
}

void RenderTexture_Internal_CreateRenderTexture(ScriptingObjectPtr self)
{
    auto* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetCreatedFromScript(true);
    texture->ResetToDefaults();
    BindScriptingObject(self, texture);
    texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
}

ScriptingObjectPtr RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                              int32_t readWrite, int32_t antiAliasing)
{
    RenderTexturePool& pool = GetRenderTextureTempManager();
    RenderTexture* texture = pool.GetTemporary(width, height, DepthFormatFromBits(depthBuffer), format,
                                               kRTPoolFromScript, readWrite, pool.GetScriptVRUsage(), antiAliasing);
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}

void RenderTexture_ReleaseTemporary(ScriptingObjectPtr texture)
{
    GetRenderTextureTempManager().ReleaseTemporary(NativeOrNull(texture));
}

int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<RenderTexture>(self).GetWidth();
}

void RenderTexture_Internal_SetWidth(ScriptingObjectPtr self, int32_t width)
{
    GetNativeOrRaise<RenderTexture>(self).SetWidth(width);
}

int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<RenderTexture>(self).GetHeight();
}

void RenderTexture_Internal_SetHeight(ScriptingObjectPtr self, int32_t height)
{
    GetNativeOrRaise<RenderTexture>(self).SetHeight(height);
}

void RenderTexture_Internal_SetSRGBReadWrite(ScriptingObjectPtr self, bool enable)
{
    GetNativeOrRaise<RenderTexture>(self).SetSRGBReadWrite(enable);
}

void RenderTexture_set_depth(ScriptingObjectPtr self, int32_t bits)
{
    GetNativeOrRaise<RenderTexture>(self).SetDepthFormat(DepthFormatFromBits(bits));
}

void RenderTexture_set_isPowerOfTwo(ScriptingObjectPtr self, bool)
{
    GetNativeOrRaise<RenderTexture>(self);
}

void RenderTexture_set_format(ScriptingObjectPtr self, int32_t format)
{
    GetNativeOrRaise<RenderTexture>(self).SetColorFormat(format);
}

void RenderTexture_set_antiAliasing(ScriptingObjectPtr self, int32_t samples)
{
    GetNativeOrRaise<RenderTexture>(self).SetAntiAliasing(samples);
}

bool RenderTexture_INTERNAL_CALL_Create(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<RenderTexture>(self).Create();
}

void RenderTexture_INTERNAL_CALL_Release(ScriptingObjectPtr self)
{
    GetNativeOrRaise<RenderTexture>(self).Release();
}

bool RenderTexture_INTERNAL_CALL_IsCreated(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<RenderTexture>(self).IsCreated();
}

void RenderTexture_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self)
{
    GetNativeOrRaise<RenderTexture>(self).DiscardContents();
}

ScriptingObjectPtr RenderTexture_get_active()
{
    RenderTexture* active = RenderTexture::GetActive(0);
    return active != nullptr ? GetOrCreateScriptingWrapper(active) : nullptr;
}

void RenderTexture_set_active(ScriptingObjectPtr texture)
{
    RenderTexture::SetActive(NativeOrNull(texture), 0, -1, 0, 0);
}

} // namespace

void RegisterRenderTextureInternalCalls()
{
    RegisterInternalCall("QuellinEngine.RenderTexture::Internal_CreateRenderTexture",
                         &RenderTexture_Internal_CreateRenderTexture);
    RegisterInternalCall("QuellinEngine.RenderTexture::GetTemporary", &RenderTexture_GetTemporary);
    RegisterInternalCall("QuellinEngine.RenderTexture::ReleaseTemporary", &RenderTexture_ReleaseTemporary);
    RegisterInternalCall("QuellinEngine.RenderTexture::Internal_GetWidth", &RenderTexture_Internal_GetWidth);
    RegisterInternalCall("QuellinEngine.RenderTexture::Internal_SetWidth", &RenderTexture_Internal_SetWidth);
    RegisterInternalCall("QuellinEngine.RenderTexture::Internal_GetHeight", &RenderTexture_Internal_GetHeight);
    RegisterInternalCall("QuellinEngine.RenderTexture::Internal_SetHeight", &RenderTexture_Internal_SetHeight);
    RegisterInternalCall("QuellinEngine.RenderTexture::Internal_SetSRGBReadWrite",
                         &RenderTexture_Internal_SetSRGBReadWrite);
    RegisterInternalCall("QuellinEngine.RenderTexture::set_depth", &RenderTexture_set_depth);
    RegisterInternalCall("QuellinEngine.RenderTexture::set_isPowerOfTwo", &RenderTexture_set_isPowerOfTwo);
    RegisterInternalCall("QuellinEngine.RenderTexture::set_format", &RenderTexture_set_format);
    RegisterInternalCall("QuellinEngine.RenderTexture::set_antiAliasing", &RenderTexture_set_antiAliasing);
    RegisterInternalCall("QuellinEngine.RenderTexture::INTERNAL_CALL_Create", &RenderTexture_INTERNAL_CALL_Create);
    RegisterInternalCall("QuellinEngine.RenderTexture::INTERNAL_CALL_Release", &RenderTexture_INTERNAL_CALL_Release);
    RegisterInternalCall("QuellinEngine.RenderTexture::INTERNAL_CALL_IsCreated",
                         &RenderTexture_INTERNAL_CALL_IsCreated);
    RegisterInternalCall("QuellinEngine.RenderTexture::INTERNAL_CALL_DiscardContents",
                         &RenderTexture_INTERNAL_CALL_DiscardContents);
    RegisterInternalCall("QuellinEngine.RenderTexture::get_active", &RenderTexture_get_active);
    RegisterInternalCall("QuellinEngine.RenderTexture::set_active", &RenderTexture_set_active);
}
