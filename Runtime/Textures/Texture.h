#pragma once
// Texture: the abstract base of every texture (class 27). It owns what all textures share: the
// sampler settings ("m_TextureSettings", GLTextureSettings), the device's texture identifier
// (taken at construction, given back in CleanupBeforeDestroy), usage mode, colour space, texel
// size and mip count, and the virtual interface materials, renderers, render loops and scripts
// use any texture through.
//
//     texture->SetFilterMode(kTexFilterTrilinear);     // applied to the device when it changes
//     ShaderTextureInfo info;
//     texture->GetShaderTextureInfo(info);
//     sheet.SetTexture(name, &info);
//
// Also here: the process-wide texture settings (master texture limit, anisotropic filtering mode
// and limits), the registry of uploaded texture identifiers, and UploadTexture2DData, the one road
// of two-dimensional CPU images to the device. Main thread only, except texture-identifier creation.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeUtility.h"

class GfxDevice;
class ImageReference;
class SharedTextureData;
struct ShaderTextureInfo;

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// Sampler settings, stored as "m_TextureSettings" by the texture classes that keep them.
struct GLTextureSettings
{
    DECLARE_SERIALIZE_NO_PPTR(GLTextureSettings)

    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = kTexWrapRepeat;

    // Bilinear, anisotropy 1, bias 0, repeat.
    void Reset();
    // Filter mode into 0..2, wrap mode into 0..1.
    void CheckConsistency();
    // Sets the settings on the main device: clamp instead of repeat for a non-power-of-two 2D
    // texture the device cannot repeat, anisotropy within the process-wide limits.
    void Apply(TextureID texture, int32_t dimension, bool hasMipMap, int32_t colorSpace, int32_t depthCompareMode,
               bool notPowerOfTwo) const;
    // The anisotropy the device receives for these settings.
    int32_t GetEffectiveAniso() const;

    bool operator==(const GLTextureSettings&) const = default;
};

template<class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_FilterMode);
    TRANSFER(m_Aniso);
    TRANSFER(m_MipBias);
    TRANSFER(m_WrapMode);
}

class Texture : public NamedObject
{
    QUELLIN_OBJECT_CLASS(Texture, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Texture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture() override;

    // Object operations.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override {}
    void CheckConsistency() override;
    void ResetToDefaults() override;
    bool GetClassQueryFlag() const override { return true; }

    // Texture operations, in slot order.
    virtual void AwakeAfterLoadThreaded() {}
    virtual void ApplySettings();
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int32_t GetDeviceWidth() const { return GetDataWidth(); }
    virtual int32_t GetDeviceHeight() const { return GetDataHeight(); }
    virtual void GetUnscaledTexelSize(float& x, float& y) const
    {
        x = m_TexelSizeX;
        y = m_TexelSizeY;
    }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int32_t CountMipmaps() const { return m_MipCount; }
    // 2: leave the device's depth comparison as it is.
    virtual int32_t GetDepthCompareMode() const { return 2; }
    virtual bool IsDepthFormat() const { return false; }
    virtual bool SupportsNonPowerOfTwoUpload() const { return false; }
    virtual bool CanReload() const { return true; }
    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    virtual int32_t GetImageCount() const { return 1; }
    virtual int32_t GetDimension() const = 0;
    virtual int32_t GetVRUsage() const { return 0; }
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;
    virtual bool ExtractImage(ImageReference* destination, int32_t blitMode) const = 0;
    // What a shader property sheet stores for this texture.
    virtual void GetShaderTextureInfo(ShaderTextureInfo& info) const;

    // Setters that re-apply the settings when the value changes.
    void SetFilterMode(int32_t mode);
    void SetWrapMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    void SetMipMapBias(float bias);
    void SetUsageMode(int32_t mode);
    void SetColorSpace(int32_t colorSpace);
    void SetStoredColorSpace(int32_t colorSpace) { m_ColorSpace = colorSpace; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    TextureID GetTextureID() const { return m_TexID; }
    int32_t GetUsageMode() const { return m_UsageMode; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    // The colour space the device receives: the stored one in linear projects, else 0.
    int32_t GetActiveTextureColorSpace() const;
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    void SetMipCount(int32_t count) { m_MipCount = count; }
    SharedTextureData* GetTextureData() const { return m_TexData; }
    // "TextureCache" for texture objects made for caching, else "Texture".
    MemLabelIdentifier GetTextureDataMemoryLabel() const;

    intptr_t GetNativeTexturePtr() const;
    bool IsStoredOnDisk() const;
    // False (the caller uploads from memory) when data is present or the texture is readable;
    // else reads the texture again from its file, keeping the settings changed at run time.
    bool ReloadFromDiskIfNeeded(bool hasTextureData, bool isReadable);

    // Process-wide settings.
    static int32_t GetMasterTextureLimit();
    // Stores the limit only; SetMasterTextureLimit (GlobalTextureSettings.h) also reloads.
    static void SetMasterTextureLimitValue(int32_t limit);
    static int32_t GetAnisoFilteringMode();
    // Stores the mode (0 off, 1 per texture, 2 forced on); live textures keep what they applied.
    static void SetAnisoFilteringMode(int32_t mode);
    // Logs "gUserMinAniso < 1" / "gUserMaxAniso > 16" for values out of range and stores them anyway.
    static void SetGlobalAnisoLimits(int32_t minimum, int32_t maximum);
    static void GetGlobalAnisoLimits(int32_t& minimum, int32_t& maximum);

protected:
    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    SharedTextureData* m_TexData = nullptr;
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_Unused = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
};

// Every texture identifier a texture uploaded under, with its texture (the first one stays).
namespace TextureIdRegistry
{
void Insert(TextureID texture, Texture* owner);
void Remove(TextureID texture);
// The owner, or null.
Texture* Find(TextureID texture);
} // namespace TextureIdRegistry

// One two-dimensional upload.
struct Texture2DUploadRecord
{
    TextureID texture = 0;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 1;
    int32_t format = 0;
    uint32_t uploadFlags = 0;
    int32_t usageMode = 0;
    int32_t colorSpace = 0;
    int32_t masterTextureLimit = 0;
    GfxDevice* device = nullptr;
};

// Skips the master texture limit's top levels (never below 8 pixels a side) and the levels
// beyond the device's maximum size, then uploads; a texture too large at every level becomes a
// 1x1 placeholder pixel. Always true.
bool UploadTexture2DData(const Texture2DUploadRecord& record);

void RegisterClass_Texture();
