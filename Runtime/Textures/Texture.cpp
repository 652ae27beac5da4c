#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <map>

#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
typedef std::map<TextureID, Texture*> TextureIdMapping;
TextureIdMapping* s_Registry = nullptr;

int32_t s_MasterTextureLimit = 0;
int32_t s_AnisoFilteringMode = 1;
int32_t s_UserMinAniso = 1;
int32_t s_UserMaxAniso = 16;
constexpr int32_t kForcedMinAniso = 9;
constexpr int32_t kForcedMaxAniso = 16;

void CreateTextureIdRegistry()
{
    if (s_Registry == nullptr)
        s_Registry = new (LabeledNew(sizeof(TextureIdMapping), kMemTexture, 16, __FILE__, __LINE__)) TextureIdMapping();
}

void DestroyTextureIdRegistry()
{
    if (s_Registry == nullptr)
        return;
    s_Registry->~TextureIdMapping();
    LabeledDelete(s_Registry, kMemTexture);
    s_Registry = nullptr;
}

bool IsPowerOfTwo(int32_t value)
{
    return (value & (value - 1)) == 0;
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(Texture, 27, "", true, &CreateTextureIdRegistry, nullptr, &DestroyTextureIdRegistry)

// ---- GLTextureSettings ---------------------------------------------------------------------------

void GLTextureSettings::Reset()
{
    *this = GLTextureSettings();
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp<int32_t>(m_FilterMode, kTexFilterNearest, kTexFilterTrilinear);
    m_WrapMode = std::clamp<int32_t>(m_WrapMode, kTexWrapRepeat, kTexWrapClamp);
}

int32_t GLTextureSettings::GetEffectiveAniso() const
{
    if (m_FilterMode == kTexFilterNearest || m_Aniso == 0 || s_AnisoFilteringMode == 0)
        return 1;
    const bool forced = s_AnisoFilteringMode == 2;
    const int32_t minimum = forced ? kForcedMinAniso : s_UserMinAniso;
    const int32_t maximum = forced ? kForcedMaxAniso : s_UserMaxAniso;
    if (m_Aniso < minimum)
        return minimum;
    return std::min(m_Aniso, maximum);
}

void GLTextureSettings::Apply(TextureID texture, int32_t dimension, bool hasMipMap, int32_t colorSpace,
                              int32_t depthCompareMode, bool notPowerOfTwo) const
{
    if (!IsGfxDevice())
        return;
    int32_t wrap = m_WrapMode;
    // A device that cannot repeat such a texture samples it clamped; the stored mode stays.
    if (notPowerOfTwo && dimension == kTexDim2D && GetGraphicsCaps().npotSupport < 2)
        wrap = kTexWrapClamp;
    GetGfxDevice().SetTextureParams(texture, dimension, m_FilterMode, wrap, GetEffectiveAniso(), m_MipBias, hasMipMap,
                                    colorSpace, depthCompareMode);
}

// ---- Texture -------------------------------------------------------------------------------------

Texture::Texture(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_TextureSettings.Reset();
    // Textures made before a device exists (tools, a run without graphics) have no identifier.
    if (GfxDevice* device = GetRealGfxDevicePointer())
        m_TexID = device->CreateTextureID();
}

Texture::~Texture()
{
}

void Texture::CleanupBeforeDestroy()
{
    if (m_TexID != 0)
    {
        TextureIdRegistry::Remove(m_TexID);
        if (GfxDevice* device = GetRealGfxDevicePointer())
            device->FreeTextureID(m_TexID);
        m_TexID = 0;
    }
    Super::CleanupBeforeDestroy();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

int32_t Texture::GetActiveTextureColorSpace() const
{
    return IsActiveColorSpaceLinear() ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    const bool notPowerOfTwo = !IsPowerOfTwo(GetDeviceWidth()) || !IsPowerOfTwo(GetDeviceHeight());
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetDepthCompareMode(),
                            notPowerOfTwo);
}

void Texture::GetShaderTextureInfo(ShaderTextureInfo& info) const
{
    info.textureID = m_TexID;
    info.alternativeID = m_TexID;
    info.dimension = GetDimension();
    info.samplingValue = 0;
    info.dataWidth = GetDataWidth();
    info.dataHeight = GetDataHeight();
    info.surfaceWidth = GetDeviceWidth();
    info.surfaceHeight = GetDeviceHeight();
    info.texelSizeX = m_TexelSizeX;
    info.texelSizeY = m_TexelSizeY;
    info.usageMode = m_UsageMode;
    info.colorSpace = m_ColorSpace;
}

void Texture::SetFilterMode(int32_t mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetUsageMode(int32_t mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetColorSpace(int32_t colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

MemLabelIdentifier Texture::GetTextureDataMemoryLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

intptr_t Texture::GetNativeTexturePtr() const
{
    return IsGfxDevice() ? GetGfxDevice().GetNativeTexturePointer(m_TexID) : 0;
}

bool Texture::IsStoredOnDisk() const
{
    if (!IsPersistent())
        return false;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->InstanceIDExistsOnDisk(GetInstanceID());
}

bool Texture::ReloadFromDiskIfNeeded(bool hasTextureData, bool isReadable)
{
    if (hasTextureData || isReadable)
        return false;
    const GLTextureSettings settings = m_TextureSettings;
    if (IsPersistent())
        if (auto* manager = dynamic_cast<PathNamePersistentManager*>(GetPersistentManagerPtr()))
            manager->ReloadFromDisk(*this);
    m_TextureSettings = settings;
    ApplySettings();
    return true;
}

int32_t Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimitValue(int32_t limit)
{
    s_MasterTextureLimit = limit;
}

int32_t Texture::GetAnisoFilteringMode()
{
    return s_AnisoFilteringMode;
}

void Texture::SetAnisoFilteringMode(int32_t mode)
{
    s_AnisoFilteringMode = mode;
}

void Texture::SetGlobalAnisoLimits(int32_t minimum, int32_t maximum)
{
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
    if (minimum <= 0)
        LogErrorMessage("gUserMinAniso < 1");
    if (maximum > 16)
        LogErrorMessage("gUserMaxAniso > 16");
}

void Texture::GetGlobalAnisoLimits(int32_t& minimum, int32_t& maximum)
{
    minimum = s_UserMinAniso;
    maximum = s_UserMaxAniso;
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Texture)

// ---- Registry and upload -------------------------------------------------------------------------

namespace TextureIdRegistry
{
void Insert(TextureID texture, Texture* owner)
{
    if (s_Registry != nullptr)
        s_Registry->emplace(texture, owner);
}

void Remove(TextureID texture)
{
    if (s_Registry != nullptr)
        s_Registry->erase(texture);
}

Texture* Find(TextureID texture)
{
    if (s_Registry == nullptr)
        return nullptr;
    auto found = s_Registry->find(texture);
    return found != s_Registry->end() ? found->second : nullptr;
}
} // namespace TextureIdRegistry

bool UploadTexture2DData(const Texture2DUploadRecord& record)
{
    GfxDevice* device = record.device != nullptr ? record.device : GetRealGfxDevicePointer();
    if (device == nullptr)
        return true;
    int32_t width = record.width;
    int32_t height = record.height;
    uint64_t offset = 0;
    int32_t skip = std::max(0, std::min(record.masterTextureLimit, record.mipCount - 1));
    // The limit never makes the uploaded base level smaller than 8 pixels a side.
    while (skip >= 1 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    int32_t skipped = 0;
    auto stepOneLevel = [&] {
        offset += CalculateImageSize(width, height, record.format);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++skipped;
    };
    while (skipped < skip)
        stepOneLevel();
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    while (skipped < record.mipCount - 1 && (width > maxSize || height > maxSize))
        stepOneLevel();

    // Data shorter than the levels it claims uploads the placeholder rather than reading past it.
    if (width > maxSize || height > maxSize || offset > record.dataSize)
    {
        static const uint8_t kPlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
        device->UploadTexture2D(record.texture, kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1, kTexFormatARGB32,
                                1, record.uploadFlags, record.colorSpace);
        return true;
    }
    device->UploadTexture2D(record.texture, kTexDim2D, record.data + offset,
                            static_cast<uint32_t>(record.dataSize - offset), width, height, record.format,
                            record.mipCount - skipped, record.uploadFlags, record.colorSpace);
    return true;
}
