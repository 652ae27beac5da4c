#include "Runtime/Textures/Texture3D.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_CLASS(Texture3D, 117, "")

namespace
{
constexpr int32_t kMaxVolumeSide = 2048;

void LogVolumeError(const Object* object, const std::string& message)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, object ? object->GetInstanceID() : 0);
}
} // namespace

uint64_t CalculateTexture3DDataSize(int32_t mipCount, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    const uint64_t pixel = uint64_t(GetTextureFormatBytesPerPixel(format));
    uint64_t total = 0;
    for (int32_t level = 0; level < mipCount; ++level)
        total += pixel * uint64_t(std::max(width >> level, 1)) * uint64_t(std::max(height >> level, 1)) *
                 uint64_t(std::max(depth >> level, 1));
    return total;
}

Texture3D::Texture3D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
}

Texture3D::~Texture3D()
{
}

void Texture3D::FreeData()
{
    m_Block.Free();
    m_DataSize = 0;
}

void Texture3D::CleanupBeforeDestroy()
{
    DeleteGfxTexture();
    Super::CleanupBeforeDestroy();
}

void Texture3D::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_Block.Data() != nullptr || (mode & ~kAwakeFromLoadCreatedOrCloned) != 0)
        UploadTexture();
}

void Texture3D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings.Reset();
}

bool Texture3D::CanReload() const
{
    return m_Block.Data() != nullptr || IsStoredOnDisk();
}

void Texture3D::UploadToGfxDevice()
{
    if (ReloadFromDiskIfNeeded(m_TexData != nullptr, m_IsReadable))
        return;
    UploadTexture();
}

bool Texture3D::ExtractImage(ImageReference* destination, int32_t blitMode) const
{
    if (m_Block.Data() == nullptr)
        return false;
    const ImageReference source(m_Width, m_Height, m_Width * GetTextureFormatBytesPerPixel(m_Format), m_Format,
                                m_Block.Data());
    BlitImage(*destination, source, false, blitMode);
    return true;
}

bool Texture3D::InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMaps)
{
    if ((width & (width - 1)) != 0 || (height & (height - 1)) != 0 || (depth & (depth - 1)) != 0)
    {
        LogVolumeError(this, FormatString("Texture3D has non-power of two size (%dx%dx%d)", width, height, depth));
        return false;
    }
    if (!TextureFormatIsValid(format))
    {
        LogVolumeError(this, FormatString("Invalid texture format (%d) for Texture3D", format));
        return false;
    }
    if (TextureFormatIsCompressed(format))
    {
        LogVolumeError(this, FormatString("Texture3D does not support compressed formats (format %d)", format));
        return false;
    }
    if (uint32_t(width) > kMaxVolumeSide || uint32_t(height) > kMaxVolumeSide || uint32_t(depth) > kMaxVolumeSide)
    {
        LogVolumeError(this,
                       FormatString("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)",
                                    width, height, depth, kMaxVolumeSide));
        return false;
    }
    // Sides of 0 hold no volume.
    if (width < 1 || height < 1 || depth < 1)
    {
        LogVolumeError(this,
                       FormatString("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)",
                                    width, height, depth, kMaxVolumeSide));
        return false;
    }
    const int32_t mipCount = mipMaps ? CalculateMipMapCount(width, height, depth) : 1;
    const uint64_t size = CalculateTexture3DDataSize(mipCount, width, height, depth, format);
    if (size >= (uint64_t(1) << 31))
    {
        LogVolumeError(this, FormatString("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width,
                                          height, depth));
        return false;
    }
    uint8_t* block = TextureBlock::Allocate(size + GetTextureFormatBytesPerPixel(format), 0xCD);
    if (block == nullptr)
        return false;
    DeleteGfxTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Block.Install(block, static_cast<uint32_t>(size + GetTextureFormatBytesPerPixel(format)));
    m_DataSize = static_cast<uint32_t>(size);
    SetTexelSize(1.0f / width, 1.0f / height);
    return true;
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Block.Data() == nullptr)
        return;
    if (TextureFormatIsCompressed(m_Format))
    {
        LogVolumeError(this, "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    GenerateMipChain(m_Block.Data(), m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture()
{
    if (!GetGraphicsCaps().supports3DTextures)
        return;
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr || m_Block.Data() == nullptr)
        return;
    device->UploadTexture3D(m_TexID, m_Block.Data(), m_DataSize, m_Width, m_Height, m_Depth, m_Format, CountMipmaps(),
                            0);
    TextureIdRegistry::Insert(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    if (!m_IsReadable)
        FreeData();
}

void Texture3D::DeleteGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetGfxDevicePointer())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
    uint32_t dataSize = m_DataSize;
    transfer.Transfer(width, "m_Width", kNotEditableMask);
    transfer.Transfer(height, "m_Height", kNotEditableMask);
    transfer.Transfer(depth, "m_Depth", kNotEditableMask);
    transfer.Transfer(format, "m_Format");
    if (transfer.IsOldVersion(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        mipCount = mipMap ? CalculateMipMapCount(width, height, depth) : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(dataSize, "m_DataSize", kNotEditableMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    uint32_t byteCount = m_DataSize;
    transfer.TransferTypelessData(byteCount, "image data", kHideInEditorMask);
    if constexpr (!TransferFunction::IsReading())
        transfer.TransferTypelessDataBytes(byteCount, m_Block.Data());
    else
    {
        DeleteGfxTexture();
        FreeData();
        const bool sizesValid = width >= 0 && height >= 0 && depth >= 0 && width <= kMaxVolumeSide &&
                                height <= kMaxVolumeSide && depth <= kMaxVolumeSide && TextureFormatIsValid(format) &&
                                !TextureFormatIsCompressed(format) && mipCount >= 1 && mipCount <= 32;
        const uint64_t expected = sizesValid ? CalculateTexture3DDataSize(mipCount, width, height, depth, format) : 0;
        if (!sizesValid || (byteCount != 0 && byteCount != expected))
        {
            LogVolumeError(this, FormatString("Texture3D '%s' has damaged stored image data (%dx%dx%d, format %d, %d "
                                              "mips, %u bytes stored); it is loaded empty",
                                              GetName(), width, height, depth, format, mipCount, byteCount));
            transfer.TransferTypelessDataBytes(byteCount, nullptr);
            m_Width = m_Height = m_Depth = 0;
            m_MipCount = 1;
            return;
        }
        m_Width = width;
        m_Height = height;
        m_Depth = depth;
        m_Format = format;
        m_MipCount = mipCount;
        if (byteCount != 0)
        {
            const uint32_t blockSize = byteCount + uint32_t(GetTextureFormatBytesPerPixel(format));
            m_Block.Install(TextureBlock::Allocate(blockSize, 0), blockSize);
            m_DataSize = byteCount;
        }
        transfer.TransferTypelessDataBytes(byteCount, m_Block.Data());
        SetTexelSize(width > 0 ? 1.0f / width : 1.0f, height > 0 ? 1.0f / height : 1.0f);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
