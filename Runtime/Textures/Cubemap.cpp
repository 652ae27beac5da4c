#include "Runtime/Textures/Cubemap.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_CLASS(Cubemap, 89, "")

Cubemap::Cubemap(MemLabelIdentifier label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6)
{
}

Cubemap::~Cubemap()
{
}

bool Cubemap::InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                          int32_t mipCount, intptr_t nativeTexture)
{
    if ((width & (width - 1)) != 0 || (height & (height - 1)) != 0)
    {
        LogTextureError("Texture has non-power of two size");
        return false;
    }
    if (width != height)
    {
        LogTextureError("Cubemap faces must be square");
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, mipCount, nativeTexture);
}

void Cubemap::UploadTextureData()
{
    if (GetDeviceWidth() != GetDeviceHeight() || m_TexData == nullptr || m_TexData->GetImageCount() != 6)
    {
        LogErrorMessage("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
        // Fewer than six faces would make the device read past the data: nothing is uploaded.
        return;
    }
    UnshareTextureData();
    const uint64_t faceSize = uint64_t(m_TexData->GetImageSize());
    if (!m_TexData->HasData() || faceSize * 6 > m_TexData->GetDataSize())
        return;
    m_TexData->AddRef();
    GfxDevice* device = GetGfxDevicePointer();
    if (device != nullptr)
    {
        device->UploadTextureCube(m_TexID, m_TexData->GetData(), static_cast<uint32_t>(faceSize * 6),
                                  static_cast<uint32_t>(faceSize), GetDeviceWidth(), m_TexData->GetFormat(), m_MipCount,
                                  1, GetActiveTextureColorSpace());
        device->ReleaseSharedTextureData(m_TexData);
    }
    else
        m_TexData->Release(kMemTexture);
    TextureIdRegistry::Insert(m_TexID, this);
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_IsUploaded = 1;
    if (device != nullptr)
        device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
    {
        m_TexData->Release(kMemTexture);
        m_TexData = nullptr;
    }
}

void Cubemap::PrepareAsyncUpload(AsyncUploadRequest& request)
{
    request.imageSize = int64_t(m_TexData->GetImageSize()) * m_TexData->GetImageCount();
    request.faceSize = uint32_t(m_TexData->GetImageSize());
    request.imageCount = 1;
    request.width = GetDeviceWidth();
    request.height = GetDeviceHeight();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    request.SetField(AsyncUploadRequest::kWrapShift, 2, kTexWrapClamp);
    request.flags &= ~(AsyncUploadRequest::kConvertBit | AsyncUploadRequest::kSecondUploadBit);
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (TextureFormatIsCompressed(GetTextureFormat()))
    {
        LogTextureError("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (m_TexData == nullptr || m_TexData->GetImageCount() != 6)
    {
        LogTextureError("Cubemap must have 6 faces");
        return;
    }
    UnshareTextureData();
    const int32_t width = m_TexData->GetWidth();
    const uint64_t chain = CalculateImageMipMapSize(width, width, m_TexData->GetFormat(), m_TexData->GetMipCount());
    for (int32_t face = 0; face < 6; ++face)
    {
        const uint64_t offset = uint64_t(face) * m_TexData->GetImageSize();
        if (offset + chain > m_TexData->GetDataSize())
            break;
        GenerateMipChain(m_TexData->GetData() + offset, width, width, 1, m_TexData->GetFormat());
    }
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
}

IMPLEMENT_OBJECT_SERIALIZE(Cubemap)
