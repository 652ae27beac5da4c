#include "Runtime/Textures/GlobalTextureSettings.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Textures/Texture.h"

namespace
{
void (*s_ReloadListener)() = nullptr;
void (*s_GeneratedReload)(bool, bool) = nullptr;

void NotifyReload()
{
    if (s_ReloadListener != nullptr)
        s_ReloadListener();
}
} // namespace

void SetGeneratedTextureReloadFunction(void (*reload)(bool unload, bool upload))
{
    s_GeneratedReload = reload;
}

void SetTextureReloadListener(void (*listener)())
{
    s_ReloadListener = listener;
}

void SetAnisotropicFilteringMode(int32_t mode, bool force)
{
    if (mode == Texture::GetAnisoFilteringMode() && !force)
        return;
    Texture::SetAnisoFilteringMode(mode);
    if (mode == 0)
        Texture::SetGlobalAnisoLimits(1, 1);
    else if (mode == 2)
        Texture::SetGlobalAnisoLimits(9, 16);
    else
        Texture::SetGlobalAnisoLimits(1, 16);
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Texture>(), textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

void SetMasterTextureLimit(int32_t limit, bool reloadTextures)
{
    if (limit == Texture::GetMasterTextureLimit())
        return;
    Texture::SetMasterTextureLimitValue(limit);
    if (!reloadTextures)
        return;
    // There are no procedural textures in this engine: every texture class answers for itself.
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Texture>(), textures, false);
    for (Object* object : textures)
    {
        Texture& texture = *static_cast<Texture*>(object);
        if (!texture.CanReload())
            continue;
        texture.UnloadFromGfxDevice(false);
        texture.UploadToGfxDevice();
    }
    NotifyReload();
}

void ReloadAllTextures(bool unload, bool upload, bool forceUnload)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindObjectsOfTypeIDs(TypeOf<Texture>(), ids, true);
    for (int32_t id : ids)
    {
        // Resolved again: an earlier texture's reload may have loaded or replaced objects.
        Texture* texture = PPtr<Texture>(id).Resolve();
        if (texture == nullptr || (s_GeneratedReload != nullptr && !texture->GetClassQueryFlag()))
            continue;
        if (unload)
            texture->UnloadFromGfxDevice(forceUnload);
        if (upload)
            texture->UploadToGfxDevice();
    }
    if (s_GeneratedReload != nullptr)
        s_GeneratedReload(unload, upload);
    NotifyReload();
}
