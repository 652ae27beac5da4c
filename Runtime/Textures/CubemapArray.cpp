#include "Runtime/Textures/CubemapArray.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
void LogCubemapArrayError(const Object* object, const std::string& message)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, object ? object->GetInstanceID() : 0);
}
} // namespace

CubemapArray::CubemapArray(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
}

CubemapArray::~CubemapArray()
{
    m_Block.Free();
    m_FaceSize = 0;
}

void CubemapArray::CleanupBeforeDestroy()
{
    DeleteGfxTexture();
    Texture::CleanupBeforeDestroy();
}

void CubemapArray::AwakeAfterLoad(int32_t mode)
{
    Texture::AwakeAfterLoad(mode);
    if (m_Block.Data() != nullptr || (mode & ~kAwakeFromLoadCreatedOrCloned) != 0)
        UploadTexture();
}

void CubemapArray::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_TextureSettings.Reset();
}

bool CubemapArray::CanReload() const
{
    return m_Block.Data() != nullptr || IsStoredOnDisk();
}

void CubemapArray::UploadToGfxDevice()
{
    if (ReloadFromDiskIfNeeded(m_TexData != nullptr, m_IsReadable))
        return;
    UploadTexture();
}

bool CubemapArray::ExtractImage(ImageReference* destination, int32_t blitMode) const
{
    if (m_Block.Data() == nullptr || TextureFormatIsCompressed(m_Format))
        return false;
    const ImageReference source(m_Width, m_Width, m_Width * GetTextureFormatBytesPerPixel(m_Format), m_Format,
                                m_Block.Data());
    BlitImage(*destination, source, false, blitMode);
    return true;
}

bool CubemapArray::InitTexture(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsCubeArrayTextures)
    {
        LogCubemapArrayError(this, "TextureCubeArray is not supported on this platform/GPU");
        return false;
    }
    if ((width & (width - 1)) != 0 || (height & (height - 1)) != 0)
    {
        LogCubemapArrayError(this, "TextureCubeArray has non-power of two size");
        return false;
    }
    if (!TextureFormatIsValid(format))
    {
        LogCubemapArrayError(this, FormatString("Invalid texture format (%i) for TextureCubeArray", format));
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogCubemapArrayError(this, FormatString("TextureCubeArray has out of range width (got %i max supported %i)",
                                                width, caps.maxTextureSize));
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogCubemapArrayError(this, FormatString("TextureCubeArray has out of range height (got %i max supported %i)",
                                                height, caps.maxTextureSize));
        return false;
    }
    if (cubemapCount < 1 || int64_t(cubemapCount) * 6 > caps.maxTextureArraySlices)
    {
        LogCubemapArrayError(this,
                             FormatString("TextureCubeArray has out of range cubemap count (got %i max supported %i)",
                                          cubemapCount, caps.maxTextureArraySlices / 6));
        return false;
    }
    // The sizes are checked before anything is stored, so a refused call leaves the texture as it was.
    const int32_t mipCount = mipMaps ? CalculateMipMapCount(width, width, 1) : 1;
    const uint64_t faceSize = CalculateImageMipMapSize(width, width, format, mipCount);
    const uint64_t total = faceSize * uint64_t(cubemapCount) * 6;
    if (total >= (uint64_t(1) << 31))
    {
        LogCubemapArrayError(this, "TextureCubeArray is too large; only support up to 2GB sizes");
        return false;
    }
    uint8_t* block = TextureBlock::Allocate(total, 0xFF);
    if (block == nullptr)
        return false;
    DeleteGfxTexture();
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    m_Block.Install(block, static_cast<uint32_t>(total));
    m_FaceSize = static_cast<int32_t>(faceSize);
    SetTexelSize(1.0f / width, 1.0f / width);
    return true;
}

void CubemapArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void CubemapArray::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Block.Data() == nullptr)
        return;
    if (TextureFormatIsCompressed(m_Format))
    {
        LogCubemapArrayError(this, "Rebuilding mipmaps of compressed CubemapArray textures is not supported");
        return;
    }
    for (int32_t face = 0; face < m_CubemapCount * 6; ++face)
        GenerateMipChain(m_Block.Data() + size_t(face) * m_FaceSize, m_Width, m_Width, 1, m_Format);
}

void CubemapArray::UploadTexture()
{
    if (!GetGraphicsCaps().supportsCubeArrayTextures || m_Block.Data() == nullptr || m_FaceSize == 0)
        return;
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    device->UploadTextureCubeArray(m_TexID, m_Block.Data(), m_Block.Size(), m_FaceSize, m_Width, m_CubemapCount,
                                   m_Format, m_MipCount, 0, GetActiveTextureColorSpace());
    TextureIdRegistry::Insert(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

void CubemapArray::DeleteGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetGfxDevicePointer())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

CubemapArray* CreateCubemapArray()
{
    void* memory = LabeledNew(sizeof(CubemapArray), kMemBaseObject, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    CubemapArray* texture = new (memory) CubemapArray(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return texture;
}
