#include "ScriptAPI/RenderTexture.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
bool ActiveColorSpaceIsLinear()
{
    return SCRIPT_ICALL("QuellinEngine.QualitySettings::get_activeColorSpace()", int32_t())() == 1;
}
} // namespace

void RenderTexture::ctor(int32_t width, int32_t height, int32_t depth, int32_t format)
{
    Ref<RenderTexture> self(this);
    Internal_CreateRenderTexture(self);
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_format(format);
    Internal_SetSRGBReadWrite(self, ActiveColorSpaceIsLinear());
}

void RenderTexture::ctor(int32_t width, int32_t height, int32_t depth)
{
    ctor(width, height, depth, int32_t(RenderTextureFormat::Default));
}

void RenderTexture::Internal_CreateRenderTexture(Ref<RenderTexture> self)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::Internal_CreateRenderTexture(QuellinEngine.RenderTexture)",
                 void(RenderTexture*))
    (self.get());
}

void RenderTexture::Internal_SetSRGBReadWrite(Ref<RenderTexture> self, bool sRGB)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::Internal_SetSRGBReadWrite(QuellinEngine.RenderTexture,System.Boolean)",
                 void(RenderTexture*, bool))
    (self.get(), sRGB);
}

Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                               int32_t readWrite, int32_t antiAliasing)
{
    return Ref<RenderTexture>(
        SCRIPT_ICALL("QuellinEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
                     "QuellinEngine.RenderTextureFormat,QuellinEngine.RenderTextureReadWrite,System.Int32)",
                     RenderTexture * (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t))(
            width, height, depthBuffer, format, readWrite, antiAliasing));
}

Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format)
{
    return GetTemporary(width, height, depthBuffer, format, RenderTextureReadWrite::Default, 1);
}

void RenderTexture::ReleaseTemporary(Ref<RenderTexture> temp)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::ReleaseTemporary(QuellinEngine.RenderTexture)", void(RenderTexture*))
    (temp.get());
}

int32_t RenderTexture::get_width()
{
    return SCRIPT_ICALL("QuellinEngine.RenderTexture::Internal_GetWidth(QuellinEngine.RenderTexture)",
                        int32_t(RenderTexture*))(this);
}

void RenderTexture::set_width(int32_t width)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::Internal_SetWidth(QuellinEngine.RenderTexture,System.Int32)",
                 void(RenderTexture*, int32_t))
    (this, width);
}

int32_t RenderTexture::get_height()
{
    return SCRIPT_ICALL("QuellinEngine.RenderTexture::Internal_GetHeight(QuellinEngine.RenderTexture)",
                        int32_t(RenderTexture*))(this);
}

void RenderTexture::set_height(int32_t height)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::Internal_SetHeight(QuellinEngine.RenderTexture,System.Int32)",
                 void(RenderTexture*, int32_t))
    (this, height);
}

void RenderTexture::set_depth(int32_t bits)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::set_depth(System.Int32)", void(RenderTexture*, int32_t))(this, bits);
}

void RenderTexture::set_format(int32_t format)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::set_format(QuellinEngine.RenderTextureFormat)",
                 void(RenderTexture*, int32_t))
    (this, format);
}

void RenderTexture::set_isPowerOfTwo(bool value)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::set_isPowerOfTwo(System.Boolean)", void(RenderTexture*, bool))
    (this, value);
}

void RenderTexture::set_antiAliasing(int32_t samples)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::set_antiAliasing(System.Int32)", void(RenderTexture*, int32_t))
    (this, samples);
}

bool RenderTexture::Create()
{
    return SCRIPT_ICALL("QuellinEngine.RenderTexture::INTERNAL_CALL_Create(QuellinEngine.RenderTexture)",
                        bool(RenderTexture*))(this);
}

void RenderTexture::Release()
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::INTERNAL_CALL_Release(QuellinEngine.RenderTexture)",
                 void(RenderTexture*))
    (this);
}

bool RenderTexture::IsCreated()
{
    return SCRIPT_ICALL("QuellinEngine.RenderTexture::INTERNAL_CALL_IsCreated(QuellinEngine.RenderTexture)",
                        bool(RenderTexture*))(this);
}

void RenderTexture::DiscardContents()
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::INTERNAL_CALL_DiscardContents(QuellinEngine.RenderTexture)",
                 void(RenderTexture*))
    (this);
}

Ref<RenderTexture> RenderTexture::get_active()
{
    return Ref<RenderTexture>(SCRIPT_ICALL("QuellinEngine.RenderTexture::get_active()", RenderTexture * ())());
}

void RenderTexture::set_active(Ref<RenderTexture> texture)
{
    SCRIPT_ICALL("QuellinEngine.RenderTexture::set_active(QuellinEngine.RenderTexture)", void(RenderTexture*))
    (texture.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::RenderTexture, "QuellinEngine", SCRIPT_PROPERTY(width), SCRIPT_PROPERTY(height),
               SCRIPT_METHOD(Create), SCRIPT_METHOD(Release), SCRIPT_METHOD(IsCreated), SCRIPT_METHOD(DiscardContents),
               SCRIPT_PROPERTY(active), SCRIPT_METHOD(ReleaseTemporary));
