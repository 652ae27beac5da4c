#include "ScriptAPI/Texture.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
int32_t Texture::Internal_GetWidth(Ref<Texture> texture)
{
    return SCRIPT_ICALL("QuellinEngine.Texture::Internal_GetWidth(QuellinEngine.Texture)",
                        int32_t(Texture*))(texture.get());
}

int32_t Texture::Internal_GetHeight(Ref<Texture> texture)
{
    return SCRIPT_ICALL("QuellinEngine.Texture::Internal_GetHeight(QuellinEngine.Texture)",
                        int32_t(Texture*))(texture.get());
}

void Texture::set_filterMode(int32_t mode)
{
    SCRIPT_ICALL("QuellinEngine.Texture::set_filterMode(QuellinEngine.FilterMode)", void(Texture*, int32_t))
    (this, mode);
}

int32_t Texture::get_wrapMode()
{
    return SCRIPT_ICALL("QuellinEngine.Texture::get_wrapMode()", int32_t(Texture*))(this);
}

void Texture::set_wrapMode(int32_t mode)
{
    SCRIPT_ICALL("QuellinEngine.Texture::set_wrapMode(QuellinEngine.TextureWrapMode)", void(Texture*, int32_t))
    (this, mode);
}

Vector2 Texture::get_texelSize()
{
    Vector2 size;
    SCRIPT_ICALL("QuellinEngine.Texture::INTERNAL_get_texelSize(QuellinEngine.Vector2&)", void(Texture*, Vector2*))
    (this, &size);
    return size;
}

intptr_t Texture::GetNativeTexturePtr()
{
    intptr_t pointer = 0;
    SCRIPT_ICALL("QuellinEngine.Texture::INTERNAL_CALL_GetNativeTexturePtr(QuellinEngine.Texture,System.IntPtr&)",
                 void(Texture*, intptr_t*))
    (this, &pointer);
    return pointer;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Texture, "QuellinEngine", SCRIPT_PROPERTY(width), SCRIPT_PROPERTY(height),
               SCRIPT_PROPERTY(wrapMode), SCRIPT_PROPERTY(texelSize));
