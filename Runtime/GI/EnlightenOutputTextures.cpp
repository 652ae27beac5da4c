// GI output textures: the atlas textures the kit writes each system's output into, their upload
// and release, and their publication to the lightmap settings.
#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr uint32_t kGITextureHideFlags = 61; // hidden, never saved

Texture2D* TextureOf(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

uint8_t* PixelsOf(Texture2D& texture)
{
    ImageReference image;
    return texture.GetWriteImageReference(&image, 0, 0) ? image.GetImageData() : nullptr;
}

const EnlightenSceneMapping* GetMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}
} // namespace

Texture2D* CreateGITexture(int32_t width, int32_t height, int32_t type, const char* name)
{
    Texture2D* texture = CreateTexture2DObject(kAwakeFromLoadCreatedOrCloned, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0))
    {
        Object::Destroy(texture);
        return nullptr;
    }
    texture->SetName(name);
    texture->SetUsageMode(type == kGITextureTypeIrradiance ? 2 : 0);
    texture->SetStoredColorSpace(type == kGITextureTypeIrradiance ? 0 : 1);
    texture->UnshareTextureData();
    if (uint8_t* pixels = PixelsOf(*texture))
        std::memset(pixels, 0, size_t(width) * size_t(height) * 4);
    texture->Apply(false, false);
    return texture;
}

uint8_t* EnlightenRuntimeManager::GetSystemOutputRegion(const Hash128& systemGuid, AtlasedSystem& system, int32_t index)
{
    const EnlightenSceneMapping* mapping = GetMapping();
    const EnlightenSystemInformation* info = mapping != nullptr ? mapping->FindSystemByInputHash(systemGuid) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping->GetSystemAtlas(info) : nullptr;
    if (atlas == nullptr || atlas->atlasSize <= 0)
    {
        system.atlas = nullptr;
        return nullptr;
    }
    AtlasTextureRecord* record = nullptr;
    auto found = m_AtlasTextures.find(atlas->atlasHash);
    if (found != m_AtlasTextures.end())
    {
        record = found->second;
        record->systemRefCount.fetch_add(1);
    }
    else
    {
        void* memory = LabeledMalloc(sizeof(AtlasTextureRecord), 16, kMemGI, 0, __FILE__, __LINE__);
        record = new (memory) AtlasTextureRecord();
        record->systemRefCount.store(1);
        m_AtlasTextures[atlas->atlasHash] = record;
    }

    const int32_t size = atlas->atlasSize;
    const int32_t slot = index == 1 ? 1 : 0;
    if (TextureOf(record->textures[slot]) == nullptr)
    {
        Texture2D* texture = CreateGITexture(size, size, kGITextureTypeIrradiance, "Quellin GI SystemTex RGBM");
        record->textures[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
        record->dirty[slot].store(1);
    }
    if (index == 1)
    {
        if (TextureOf(record->textures[2]) == nullptr)
        {
            Texture2D* texture =
                CreateGITexture(size, size, kGITextureTypePrecomputedRGB, "Quellin GI SystemTex Directionality");
            record->textures[2] = texture != nullptr ? texture->GetInstanceID() : 0;
        }
        const RadiosityData* data = m_DataStore.FindSystem(info->radiositySystemHash);
        Texture2D* rgb = TextureOf(record->textures[2]);
        uint8_t* pixels = rgb != nullptr ? PixelsOf(*rgb) : nullptr;
        if (pixels != nullptr && data != nullptr && data->rgbTexture != nullptr &&
            data->rgbTexture->GetData() != nullptr)
        {
            // Clipped to the atlas: a region that reaches past it is outside data gone wrong.
            const Geo::GeoRGBXTexture& source = *data->rgbTexture;
            const int32_t x0 = std::max(0, info->atlasOffsetX), y0 = std::max(0, info->atlasOffsetY);
            const int32_t w = std::min(source.GetWidth(), size - x0);
            const int32_t h = std::min(source.GetHeight(), size - y0);
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(pixels + (size_t(y0 + y) * size_t(size) + size_t(x0)) * 4,
                            source.GetData() + size_t(y) * size_t(source.GetWidth()) * 4, size_t(std::max(0, w)) * 4);
            record->dirty[2].store(1);
        }
    }
    Texture2D* target = TextureOf(record->textures[slot]);
    system.atlas = record;
    if (target == nullptr)
        return nullptr;
    target->UnshareTextureData();
    uint8_t* base = PixelsOf(*target);
    if (base == nullptr || info->atlasOffsetX < 0 || info->atlasOffsetY < 0 || info->atlasOffsetX >= size ||
        info->atlasOffsetY >= size)
        return nullptr;
    return base + size_t(info->atlasOffsetY) * size_t(size) * 4 + size_t(info->atlasOffsetX) * 4;
}

int32_t EnlightenRuntimeManager::GetAtlasRowPitch(const Hash128& systemGuid) const
{
    const EnlightenSceneMapping* mapping = GetMapping();
    const EnlightenSystemAtlasInformation* atlas =
        mapping != nullptr ? mapping->GetSystemAtlasByInputHash(systemGuid) : nullptr;
    return atlas != nullptr ? atlas->atlasSize * 4 : 0;
}

void EnlightenRuntimeManager::ReleaseAtlasTextures(AtlasTextureRecord& record)
{
    if (record.systemRefCount.load() >= 1)
    {
        LogErrorMessage("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (int32_t& id : record.textures)
    {
        if (Texture2D* texture = TextureOf(id))
            Object::Destroy(texture);
        id = 0;
    }
}

void EnlightenRuntimeManager::UploadAndReleaseAtlasTextures()
{
    for (auto& entry : m_AtlasTextures)
        for (int i = 0; i < 3; ++i)
            if (entry.second->dirty[i].exchange(0) != 0)
                if (Texture2D* texture = TextureOf(entry.second->textures[i]))
                    texture->Apply(false, false);
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        AtlasTextureRecord* record = it->second;
        if (record->systemRefCount.load() != 0)
        {
            ++it;
            continue;
        }
        ReleaseAtlasTextures(*record);
        record->~AtlasTextureRecord();
        LabeledFree(record, kMemGI);
        it = m_AtlasTextures.erase(it);
    }
}

void EnlightenRuntimeManager::ReleaseAllAtlasTextures()
{
    for (auto& entry : m_AtlasTextures)
    {
        // A record still referenced keeps its textures (and says so).
        ReleaseAtlasTextures(*entry.second);
        entry.second->~AtlasTextureRecord();
        LabeledFree(entry.second, kMemGI);
    }
    m_AtlasTextures.clear();
}

Texture2D* EnlightenRuntimeManager::GetLiveSystemTexture(const Hash128& radiosityHash, int32_t index) const
{
    const Hash128* guid = m_AddedSystems.FindValue(radiosityHash);
    if (guid == nullptr || index < 0 || index > 2)
        return nullptr;
    auto system = m_Systems.find(*guid);
    if (system == m_Systems.end() || system->second == nullptr || system->second->atlas == nullptr)
        return nullptr;
    return TextureOf(system->second->atlas->textures[index]);
}

void EnlightenRuntimeManager::PublishOutputTextures()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    dynamic_array<SharedLightmapSettingsData::RealtimeTriple> triples(kMemTempAlloc);
    const TextureID black = builtintex::GetBlackTextureID();
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        SharedLightmapSettingsData::RealtimeTriple triple = {{black, black, black}};
        if (atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.m_Systems.size())
        {
            const EnlightenSystemInformation& system = mapping.m_Systems[size_t(atlas.firstSystemId)];
            Texture2D* textures[3];
            for (int i = 0; i < 3; ++i)
                textures[i] = GetLiveSystemTexture(system.radiositySystemHash, i);
            if (textures[0] == nullptr)
                LogWarningMessage(FormatString("GI output for inputsystem: %s (%s) is missing.",
                                               GIHashToString(system.inputSystemHash).c_str(),
                                               GIHashToString(system.radiositySystemHash).c_str()));
            for (int i = 0; i < 3; ++i)
                if (textures[i] != nullptr)
                    triple.ids[i] = textures[i]->GetTextureID();
        }
        triples.push_back(triple);
    }
    settings->SetLightmaps(triples.data(), int32_t(triples.size()));
}
