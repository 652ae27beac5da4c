#include "Runtime/Textures/Texture2DArray.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_CLASS(Texture2DArray, 187, "")

namespace
{
void LogArrayError(const Object* object, const std::string& message)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, object ? object->GetInstanceID() : 0);
}
} // namespace

Texture2DArray::Texture2DArray(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
}

Texture2DArray::~Texture2DArray()
{
}

void Texture2DArray::CleanupBeforeDestroy()
{
    DeleteGfxTexture();
    Super::CleanupBeforeDestroy();
}

void Texture2DArray::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_Block.Data() != nullptr || (mode & ~kAwakeFromLoadCreatedOrCloned) != 0)
        UploadTexture();
}

void Texture2DArray::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings.Reset();
}

bool Texture2DArray::CanReload() const
{
    return m_Block.Data() != nullptr || IsStoredOnDisk();
}

void Texture2DArray::UploadToGfxDevice()
{
    if (ReloadFromDiskIfNeeded(m_TexData != nullptr, m_IsReadable))
        return;
    UploadTexture();
}

bool Texture2DArray::ExtractImage(ImageReference* destination, int32_t blitMode) const
{
    if (m_Block.Data() == nullptr || TextureFormatIsCompressed(m_Format))
        return false;
    const ImageReference source(m_Width, m_Height, m_Width * GetTextureFormatBytesPerPixel(m_Format), m_Format,
                                m_Block.Data());
    BlitImage(*destination, source, false, blitMode);
    return true;
}

bool Texture2DArray::InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supports2DArrayTextures)
    {
        LogArrayError(this, "Texture2DArray is not supported on this platform/GPU");
        return false;
    }
    if ((width & (width - 1)) != 0 || (height & (height - 1)) != 0)
    {
        LogArrayError(this, "Texture2DArray has non-power of two size");
        return false;
    }
    if (!TextureFormatIsValid(format))
    {
        LogArrayError(this, FormatString("Invalid texture format (%i) for Texture2DArray", format));
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogArrayError(this, FormatString("Texture2DArray has out of range width (got %i max supported %i)", width,
                                         caps.maxTextureSize));
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogArrayError(this, FormatString("Texture2DArray has out of range height (got %i max supported %i)", height,
                                         caps.maxTextureSize));
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        LogArrayError(this, FormatString("Texture2DArray has out of range depth (got %i max supported %i)", depth,
                                         caps.maxTextureArraySlices));
        return false;
    }
    // Checked before anything is stored: a refused call leaves the texture as it was.
    const int32_t mipCount = mipMaps ? CalculateMipMapCount(width, height, 1) : 1;
    const uint64_t sliceSize = CalculateImageMipMapSize(width, height, format, mipCount);
    const uint64_t total = sliceSize * uint64_t(depth);
    if (total >= (uint64_t(1) << 31))
    {
        LogArrayError(this, "Texture2DArray is too large; only support up to 2GB sizes");
        return false;
    }
    uint8_t* block = TextureBlock::Allocate(total, 0xFF);
    if (block == nullptr)
        return false;
    DeleteGfxTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Block.Install(block, static_cast<uint32_t>(total));
    m_SliceSize = static_cast<int32_t>(sliceSize);
    SetTexelSize(1.0f / width, 1.0f / height);
    return true;
}

void Texture2DArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void Texture2DArray::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Block.Data() == nullptr)
        return;
    if (TextureFormatIsCompressed(m_Format))
    {
        LogArrayError(this, "Rebuilding mipmaps of compressed 2DArray textures is not supported");
        return;
    }
    for (int32_t slice = 0; slice < m_Depth; ++slice)
        GenerateMipChain(m_Block.Data() + size_t(slice) * m_SliceSize, m_Width, m_Height, 1, m_Format);
}

void Texture2DArray::UploadTexture()
{
    if (!GetGraphicsCaps().supports2DArrayTextures || m_Block.Data() == nullptr || m_SliceSize == 0)
        return;
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    device->UploadTexture2DArray(m_TexID, m_Block.Data(), m_Block.Size(), m_SliceSize, m_Width, m_Height, m_Depth,
                                 m_Format, m_MipCount, 0, GetActiveTextureColorSpace());
    TextureIdRegistry::Insert(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

void Texture2DArray::DeleteGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetGfxDevicePointer())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
    uint32_t dataSize = m_Block.Size();
    transfer.Transfer(width, "m_Width", kNotEditableMask);
    transfer.Transfer(height, "m_Height", kNotEditableMask);
    transfer.Transfer(depth, "m_Depth", kNotEditableMask);
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount", kNotEditableMask);
    transfer.Transfer(dataSize, "m_DataSize", kNotEditableMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    uint32_t byteCount = m_Block.Size();
    transfer.TransferTypelessData(byteCount, "image data", kHideInEditorMask);
    if constexpr (!TransferFunction::IsReading())
        transfer.TransferTypelessDataBytes(byteCount, m_Block.Data());
    else
    {
        DeleteGfxTexture();
        m_Block.Free();
        m_SliceSize = 0;
        // The stored sizes must describe exactly the stored bytes; anything else loads empty.
        const bool sizesValid = width >= 0 && height >= 0 && depth >= 0 && width <= 16384 && height <= 16384 &&
                                depth <= 65536 && TextureFormatIsValid(format) && mipCount >= 1 && mipCount <= 32;
        const uint64_t expected =
            sizesValid ? CalculateImageMipMapSize(width, height, format, mipCount) * uint64_t(depth) : 0;
        if (!sizesValid || (byteCount != 0 && byteCount != expected))
        {
            LogArrayError(this, FormatString("Texture2DArray '%s' has damaged stored image data (%dx%dx%d, format %d, "
                                             "%d mips, %u bytes stored); it is loaded empty",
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
            m_Block.Install(TextureBlock::Allocate(byteCount, -1), byteCount);
            m_SliceSize = depth != 0 ? static_cast<int32_t>(byteCount / uint32_t(depth)) : 0;
        }
        transfer.TransferTypelessDataBytes(byteCount, m_Block.Data());
        SetTexelSize(width > 0 ? 1.0f / width : 1.0f, height > 0 ? 1.0f / height : 1.0f);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)
