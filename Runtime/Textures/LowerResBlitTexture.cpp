#include "Runtime/Textures/LowerResBlitTexture.h"

#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
constexpr uint32_t kLowerResBlitTextureHideFlags = 61;
}

LowerResBlitTexture::LowerResBlitTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
}

LowerResBlitTexture::~LowerResBlitTexture()
{
}

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Erase(m_TexID);
}

void LowerResBlitTexture::SetSurface(int32_t width, int32_t height, RenderSurfaceBase* colorSurface, bool flippedY)
{
    SetSize(width, height);
    const float texelX = width > 0 ? 1.0f / static_cast<float>(width) : 1.0f;
    const float texelY = height > 0 ? 1.0f / static_cast<float>(height) : 1.0f;
    SetTexelSize(texelX, flippedY ? -texelY : texelY);
    if (TextureIdMap* map = GetTextureIdMap())
    {
        if (colorSurface != nullptr)
            map->Insert(m_TexID, colorSurface);
        else
            map->Erase(m_TexID);
    }
}

LowerResBlitTexture* CreateLowerResBlitTexture()
{
    void* memory = LabeledNew(sizeof(LowerResBlitTexture), kMemBaseObject, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    LowerResBlitTexture* texture = new (memory) LowerResBlitTexture(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    texture->SetHideFlags(kLowerResBlitTextureHideFlags);
    return texture;
}
