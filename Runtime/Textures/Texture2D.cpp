#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Codecs/JpegDecoder.h"
#include "Runtime/Textures/Codecs/PngDecoder.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/TexturePixelBlocks.h"

namespace
{
constexpr int32_t kMaxTextureSide = 16384;
constexpr int32_t kUsageModePadded = 6;

const char* const kUnsupportedSetFormat =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

bool IsPowerOfTwo(int32_t value)
{
    return (value & (value - 1)) == 0;
}

int32_t NextPowerOfTwo(int32_t value)
{
    if (value <= 0)
        return 0;
    int32_t result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

int32_t LevelSide(int32_t side, int32_t level)
{
    return std::max(side >> level, 1);
}

SharedTextureData* NewTextureData(MemLabelIdentifier label, int32_t width, int32_t height, int32_t format,
                                  int32_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t allocation)
{
    return new (LabeledNew(sizeof(SharedTextureData), label, 16, __FILE__, __LINE__))
        SharedTextureData(label, width, height, format, imageSize, imageCount, mipCount, allocation);
}

// The red question mark on white that a failed image load leaves, rows from the bottom up.
const char* const kFallbackPicture[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                                         "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};

// A device-sized copy of the texture data in `format`, every level of every image filled from the data.
SharedTextureData* MakeDeviceSizedData(const SharedTextureData& source, int32_t format, bool mipMaps, bool scale)
{
    const int32_t width = Texture2D::GetDeviceTextureSize(source.GetWidth(), mipMaps, format);
    const int32_t height = Texture2D::GetDeviceTextureSize(source.GetHeight(), mipMaps, format);
    const int32_t mipCount = mipMaps ? CalculateMipMapCount(width, height, 1) : 1;
    const uint64_t imageSize =
        mipMaps ? CalculateFullMipChainSize(width, height, format) : CalculateImageSize(width, height, format);
    SharedTextureData* data = NewTextureData(kMemTexture, width, height, format, static_cast<int32_t>(imageSize),
                                             source.GetImageCount(), mipCount, kTextureDataAllocateAndFill);
    for (int32_t image = 0; image < source.GetImageCount(); ++image)
        for (int32_t level = 0; level < mipCount; ++level)
            source.CopyLevelInto(*data, image, level, !scale, scale);
    return data;
}
} // namespace

namespace
{
// The device's upload step runs the upload manager.
void InstallAsyncUploadHook()
{
    GetGfxDeviceHooks().asyncUploadStep = &AsyncUploadStep;
}

void RemoveAsyncUploadHook()
{
    if (GetGfxDeviceHooks().asyncUploadStep == &AsyncUploadStep)
        GetGfxDeviceHooks().asyncUploadStep = nullptr;
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(Texture2D, 28, "", false, &InstallAsyncUploadHook, nullptr, &RemoveAsyncUploadHook)

Texture2D::Texture2D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    if (GfxDevice* device = GetRealGfxDevicePointer())
        m_UnscaledTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    if (m_TexData != nullptr)
    {
        m_TexData->Release(kMemTexture);
        m_TexData = nullptr;
    }
}

void Texture2D::LogTextureError(const std::string& message) const
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

int32_t Texture2D::GetDeviceTextureSize(int32_t size, bool mipMaps, int32_t format)
{
    const int32_t block = std::max(GetTextureFormatBlockWidth(format), 1);
    size = (size + block - 1) / block * block;
    const int32_t support = GetGraphicsCaps().npotSupport;
    if (support == 2 || (!mipMaps && support == 1))
        return size;
    return NextPowerOfTwo(size);
}

int32_t Texture2D::GetTextureFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    return m_Format == -1 ? kTexFormatARGB32 : m_Format;
}

void Texture2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings.Reset();
}

void Texture2D::GetUnscaledTexelSize(float& x, float& y) const
{
    if (m_IsUnscaledUploaded && m_Width > 0 && m_Height > 0)
    {
        x = 1.0f / static_cast<float>(m_Width);
        y = 1.0f / static_cast<float>(m_Height);
        return;
    }
    x = m_TexelSizeX;
    y = m_TexelSizeY;
}

// ---- Creation ------------------------------------------------------------------------------------

bool Texture2D::InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                            int32_t mipCount, intptr_t nativeTexture)
{
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        LogTextureError("Texture has out of range width / height");
        return false;
    }
    if (!TextureFormatIsValid(format))
    {
        LogTextureError("TextureFormat is invalid!");
        return false;
    }
    const bool checked = format == kTexFormatRFloat || format == kTexFormatRGFloat || format == kTexFormatRGBAFloat ||
                         TextureFormatIsHalf(format) || format == kTexFormatTwoBytesNoLayout;
    if (checked && !GetGraphicsCaps().supportsTextureFormat[format])
    {
        LogTextureError(FormatString("TextureFormat %d is not supported on this platform", format));
        return false;
    }
    const bool mipMaps = (flags & kTextureCreateMipMaps) != 0;
    uint64_t imageSize;
    if (mipCount != -1)
        imageSize =
            mipMaps ? CalculateFullMipChainSize(width, height, format) : CalculateImageSize(width, height, format);
    else if (mipMaps)
    {
        mipCount = CalculateMipMapCount(GetDeviceTextureSize(width, true, format),
                                        GetDeviceTextureSize(height, true, format), 1);
        imageSize = CalculateFullMipChainSize(width, height, format);
    }
    else
    {
        mipCount = 1;
        imageSize = CalculateImageSize(width, height, format);
    }
    // Counts and sizes the data block cannot describe are refused without a message.
    if (imageCount < 0 || imageSize > 0xFFFFFFFFull || uint64_t(imageCount) * imageSize > 0xFFFFFFFFull ||
        uint64_t(imageCount) * imageSize + GetTextureFormatPaddingBytes(format) > 0xFFFFFFFFull ||
        imageSize > 0x7FFFFFFFull)
        return false;
    if (nativeTexture != 0)
    {
        if (IsGfxDevice())
            GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
        flags |= kTextureCreateNativeTexture;
    }
    InitTextureInternal(width, height, format, static_cast<int32_t>(imageSize), flags, imageCount, mipCount);
    return true;
}

void Texture2D::InitTextureInternal(int32_t width, int32_t height, int32_t format, int32_t imageSize, uint32_t flags,
                                    int32_t imageCount, int32_t mipCount)
{
    if (flags & kTextureCreateKeepDeviceTextures)
    {
        if (m_TexData != nullptr)
            m_TexData->Release(kMemTexture);
        m_TexData = nullptr;
    }
    else
        ReleaseTextureData();
    m_CreationFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    const bool mipMaps = (flags & kTextureCreateMipMaps) != 0;
    m_DeviceWidth = GetDeviceTextureSize(width, mipMaps, format);
    m_DeviceHeight = GetDeviceTextureSize(height, mipMaps, format);
    const int32_t chain = CalculateMipMapCount(m_DeviceWidth, m_DeviceHeight, 1);
    m_MipCount = (mipCount >= 1 && mipCount <= chain) ? mipCount : 1;
    if ((flags & kTextureCreateNativeTexture) == 0)
        m_TexData =
            NewTextureData(GetTextureDataMemoryLabel(), width, height, format, imageSize, imageCount, m_MipCount,
                           (flags & kTextureCreateNoFill) ? kTextureDataAllocate : kTextureDataAllocateAndFill);
    SetTexelSize(m_DeviceWidth > 0 ? 1.0f / m_DeviceWidth : 1.0f, m_DeviceHeight > 0 ? 1.0f / m_DeviceHeight : 1.0f);
    m_PowerOfTwo = IsPowerOfTwo(GetDataWidth()) && IsPowerOfTwo(GetDataHeight());
}

void Texture2D::ReleaseTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->Release(kMemTexture);
    m_TexData = nullptr;
    DestroyDeviceTextures();
}

void Texture2D::DropImageBytes()
{
    if (m_TexData == nullptr || !m_TexData->HasData())
        return;
    SharedTextureData* shape = NewTextureData(
        kMemTexture, m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(), m_TexData->GetImageSize(),
        m_TexData->GetImageCount(), m_TexData->GetMipCount(), kTextureDataNoAllocation);
    m_TexData->Release(kMemTexture);
    m_TexData = shape;
}

void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureData* copy =
        NewTextureData(kMemTexture, m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
                       m_TexData->GetImageSize(), m_TexData->GetImageCount(), m_TexData->GetMipCount(),
                       m_TexData->HasData() ? kTextureDataAllocate : kTextureDataNoAllocation);
    if (m_TexData->HasData() && copy->GetDataSize() == m_TexData->GetDataSize())
        std::memcpy(copy->GetData(), m_TexData->GetData(), copy->GetDataSize());
    m_TexData->Release(kMemTexture);
    m_TexData = copy;
}

bool Texture2D::GetWriteImageReference(ImageReference* image, int32_t imageIndex, int32_t mipLevel)
{
    if (m_TexData == nullptr)
        return false;
    UnshareTextureData();
    return m_TexData->GetImageReference(image, imageIndex, mipLevel);
}

int32_t Texture2D::CountDataMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

bool Texture2D::ExtractImage(ImageReference* destination, int32_t blitMode) const
{
    return ExtractImage(destination, blitMode, true, 0);
}

bool Texture2D::ExtractImage(ImageReference* destination, int32_t blitMode, bool pickBestLevel, int32_t image) const
{
    if (m_TexData == nullptr)
    {
        LogTextureError("Texture is not accessible.");
        return false;
    }
    return m_TexData->ExtractImage(destination, blitMode, pickBestLevel, image);
}

void Texture2D::RebuildMipMap()
{
    if ((m_CreationFlags & kTextureCreateMipMaps) == 0 && !HasMipMap())
        return;
    if (m_TexData == nullptr)
        return;
    if (TextureFormatIsCompressed(m_TexData->GetFormat()))
    {
        LogTextureError("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    UnshareTextureData();
    const uint64_t chain = CalculateImageMipMapSize(m_TexData->GetWidth(), m_TexData->GetHeight(),
                                                    m_TexData->GetFormat(), m_TexData->GetMipCount());
    for (int32_t image = 0; image < m_TexData->GetImageCount(); ++image)
    {
        const uint64_t offset = uint64_t(image) * m_TexData->GetImageSize();
        if (!m_TexData->HasData() || offset + chain > m_TexData->GetDataSize())
            break;
        GenerateMipChain(m_TexData->GetData() + offset, m_TexData->GetWidth(), m_TexData->GetHeight(), 1,
                         m_TexData->GetFormat());
    }
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTextureData();
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTextureData();
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        m_IsReadable = 0;
        m_IsUnreloadable = 1;
    }
    if (TextureFormatIsCompressed(GetTextureFormat()) || !updateMipmaps)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}

bool Texture2D::Resize(int32_t width, int32_t height, int32_t format, bool mipMaps)
{
    if (!m_IsReadable)
    {
        LogTextureError("Texture is not readable.");
        return false;
    }
    if (TextureFormatIsCompressed(format))
    {
        LogTextureError("Can't resize to a compressed texture format");
        return false;
    }
    return InitTexture(width, height, format, mipMaps ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1, 0);
}

void Texture2D::Compress(bool highQuality)
{
    if (!m_IsReadable)
        LogTextureError(FormatString("Texture '%s' is not readable, Compress will not work. You can make the texture "
                                     "readable in the Texture Import Settings.",
                                     GetName()));
}

// ---- Device residency ----------------------------------------------------------------------------

void Texture2D::DestroyDeviceTextures()
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    if ((m_CreationFlags & kTextureCreateNativeTexture) && m_TexID != 0)
        device->UnregisterNativeTexture(m_TexID);
    if (m_IsUploaded)
    {
        device->DeleteTexture(m_TexID);
        m_IsUploaded = 0;
    }
    if (m_IsUnscaledUploaded)
    {
        device->DeleteTexture(m_UnscaledTexID);
        m_IsUnscaledUploaded = 0;
    }
}

bool Texture2D::SupportsNonPowerOfTwoUpload() const
{
    const int32_t support = GetGraphicsCaps().npotSupport;
    if (support == 0)
        return false;
    return HasMipMap() ? support == 2 : true;
}

bool Texture2D::IsBlockAligned() const
{
    const int32_t block = std::max(GetTextureFormatBlockWidth(m_TexData->GetFormat()), 1);
    return m_TexData->GetWidth() % block == 0 && m_TexData->GetHeight() % block == 0;
}

void Texture2D::UploadTextureData()
{
    if (m_TexData == nullptr)
    {
        LogTextureError("No texture data available to upload");
        return;
    }
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;

    SharedTextureData* main;
    SharedTextureData* unscaled;
    if (IsBlockAligned() && (m_PowerOfTwo || SupportsNonPowerOfTwoUpload()))
    {
        main = m_TexData;
        unscaled = m_TexData;
        main->AddRef();
        unscaled->AddRef();
        SetTexelSize(1.0f / m_TexData->GetWidth(), 1.0f / m_TexData->GetHeight());
    }
    else if (m_UsageMode == kUsageModePadded)
    {
        main = MakeDeviceSizedData(*m_TexData, m_TexData->GetFormat(), HasMipMap(), false);
        unscaled = m_TexData;
        unscaled->AddRef();
    }
    else
    {
        const int32_t format = m_TexData->GetFormat();
        main = MakeDeviceSizedData(*m_TexData, TextureFormatIsCompressed(format) ? kTexFormatRGBA32 : format,
                                   HasMipMap(), true);
        unscaled = MakeDeviceSizedData(*m_TexData, format, HasMipMap(), false);
    }
    if (m_UsageMode == kUsageModePadded)
    {
        m_DeviceWidth = main->GetWidth();
        m_DeviceHeight = main->GetHeight();
        SetTexelSize(1.0f / m_DeviceWidth, 1.0f / m_DeviceHeight);
    }

    auto upload = [this](SharedTextureData* data, TextureID id, uint32_t uploadFlags) {
        const int32_t mipCount = HasMipMap() ? CalculateMipMapCount(data->GetWidth(), data->GetHeight(), 1) : 1;
        Texture2DUploadRecord record;
        record.texture = id;
        record.data = data->GetData();
        record.dataSize = data->GetDataSize();
        record.width = data->GetWidth();
        record.height = data->GetHeight();
        record.format = data->GetFormat();
        record.mipCount = std::min(mipCount, std::max(data->GetMipCount(), 1));
        record.uploadFlags = uploadFlags;
        record.usageMode = m_UsageMode;
        record.colorSpace = GetActiveTextureColorSpace();
        record.masterTextureLimit = GetMasterTextureLimit();
        record.device = GetGfxDevicePointer();
        UploadTexture2DData(record);
        TextureIdRegistry::Insert(id, this);
        m_TextureSettings.Apply(id, GetDimension(), record.mipCount > 1, GetActiveTextureColorSpace(),
                                GetDepthCompareMode(),
                                !IsPowerOfTwo(data->GetWidth()) || !IsPowerOfTwo(data->GetHeight()));
        if (GfxDevice* device = GetGfxDevicePointer())
            device->ReleaseSharedTextureData(data);
        else
            data->Release(kMemTexture);
    };
    m_MipCount = HasMipMap() ? CalculateMipMapCount(m_DeviceWidth, m_DeviceHeight, 1) : 1;
    m_MipCount = std::min(m_MipCount, std::max(m_TexData->GetMipCount(), 1));
    upload(main, m_TexID, m_IsReadable ? kTextureUploadReadable : kTextureUploadPlain);
    m_IsUploaded = 1;
    if (m_UsageMode == kUsageModePadded ||
        (m_TexData->GetWidth() == m_DeviceWidth && m_TexData->GetHeight() == m_DeviceHeight))
        unscaled->Release(kMemTexture);
    else
    {
        m_IsUnscaledUploaded = 1;
        upload(unscaled, m_UnscaledTexID, kTextureUploadPlain);
    }
    if (GfxDevice* device = GetGfxDevicePointer())
        device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
    {
        m_TexData->Release(kMemTexture);
        m_TexData = nullptr;
    }
}

void Texture2D::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (mode & 32)
        return;
    if (!m_StreamData.path.empty())
    {
        TextureIdRegistry::Insert(m_TexID, this);
        if (m_UsageMode != kUsageModePadded && (m_Width != m_DeviceWidth || m_Height != m_DeviceHeight))
            TextureIdRegistry::Insert(m_UnscaledTexID, this);
        AsyncUploadManager& manager = GetAsyncUploadManager();
        if (m_PendingRequest != nullptr)
        {
            if (!AsyncUploadManager::IsRequestDone(m_PendingRequest, m_PendingGeneration))
                manager.SyncUpload(GetRealGfxDevicePointer(), m_TexID, m_PendingRequest, m_PendingGeneration,
                                   manager.GetLastBufferSizeMB());
        }
        else
            LogTextureError("No texture data available. Please mark the texture readable or don't instantiate it.");
        m_PendingRequest = nullptr;
        if (m_TexData != nullptr)
            m_TexData->Release(kMemTexture);
        m_TexData = nullptr;
        return;
    }
    if (m_TexData != nullptr)
        UploadTextureData();
}

// Reading from a file ends here, on the loading thread when the load is threaded: a streamed
// image starts reading and converting now, so it is on its way before the object integrates.
void Texture2D::AfterDataRead()
{
    Super::AfterDataRead();
    if (m_PendingRequest == nullptr)
        AwakeAfterLoadThreaded();
}

void Texture2D::AwakeAfterLoadThreaded()
{
    if (m_StreamData.path.empty() || m_TexData == nullptr)
        return;
    const std::string path(m_StreamData.path.c_str());
    // A range the stored sizes do not fill, or one beyond the end of an existing file, is damaged
    // data: the texture stays without image, with one error, and reads nothing.
    const uint64_t needed = uint64_t(std::max(m_TexData->GetImageSize(), 0)) * uint64_t(m_TexData->GetImageCount());
    // Resolved as the data files are: a bare name is found in the data folder (the player's
    // current directory) or the archive mounted there. A missing file is left to the read, which
    // reports it with the texture's name.
    AsyncUploadManager& manager = GetAsyncUploadManager();
    uint64_t fileLength = 0;
    const bool sizesHold = needed != 0 && uint64_t(m_StreamData.size) >= needed;
    if (!sizesHold ||
        (manager.GetDataFileLength(path, fileLength) && uint64_t(m_StreamData.offset) + m_StreamData.size > fileLength))
    {
        LogTextureError(FormatString("Texture '%s' names streamed image data (offset %u, %u bytes) that \"%s\" does "
                                     "not hold; it is loaded without image",
                                     GetName(), m_StreamData.offset, m_StreamData.size, path.c_str()));
        return;
    }
    AsyncUploadRequest* request = manager.AcquireRequest();
    request->padded = AsyncUploadImage();
    request->converted = AsyncUploadImage();
    request->format = uint32_t(m_TexData->GetFormat());
    request->padded.format = m_TexData->GetFormat();
    request->filePath = path;
    request->textureName = GetName();
    request->fileOffset = m_StreamData.offset;
    request->width = GetDataWidth();
    request->height = GetDataHeight();
    request->dataWidth = uint32_t(GetDataWidth());
    request->dataHeight = uint32_t(GetDataHeight());
    request->uploadFlags = 1;
    request->texture = this;
    request->conversionScheduled = false;
    request->ownedData = nullptr;
    request->flags = 0;
    request->SetMipLevels(uint32_t(CountMipmaps()));
    request->SetField(AsyncUploadRequest::kUsageShift, 4, uint32_t(m_UsageMode));
    request->SetField(AsyncUploadRequest::kDimensionShift, 4, uint32_t(GetDimension()));
    request->SetField(AsyncUploadRequest::kColorSpaceShift, 2, uint32_t(GetActiveTextureColorSpace()));
    if (m_TexData->GetMipCount() > 1)
        request->flags |= AsyncUploadRequest::kHasMipsBit;
    PrepareAsyncUpload(*request);
    request->SetField(AsyncUploadRequest::kFilterShift, 3, uint32_t(m_TextureSettings.m_FilterMode));
    request->SetField(AsyncUploadRequest::kAnisoShift, 6, uint32_t(std::max(m_TextureSettings.m_Aniso, 0)));
    request->mipBias = m_TextureSettings.m_MipBias;
    m_IsUploaded = 1;
    request->textureID = m_TexID;
    m_PendingGeneration = manager.QueueRequest(request);
    m_PendingRequest = request;
}

void Texture2D::PrepareAsyncUpload(AsyncUploadRequest& request)
{
    request.imageSize = m_TexData->GetImageSize();
    request.imageCount = m_TexData->GetImageCount();
    request.width = m_TexData->GetWidth();
    request.height = m_TexData->GetHeight();
    request.SetField(AsyncUploadRequest::kWrapShift, 2, uint32_t(m_TextureSettings.m_WrapMode));
    const bool hasMips = (request.flags & AsyncUploadRequest::kHasMipsBit) != 0;
    if (IsBlockAligned() && (m_PowerOfTwo || SupportsNonPowerOfTwoUpload()))
        SetTexelSize(1.0f / m_TexData->GetWidth(), 1.0f / m_TexData->GetHeight());
    else
    {
        request.flags |= AsyncUploadRequest::kConvertBit;
        const int32_t format = m_TexData->GetFormat();
        auto describe = [&](AsyncUploadImage& image, int32_t imageFormat) {
            image.format = imageFormat;
            image.width = GetDeviceTextureSize(request.width, hasMips, imageFormat);
            image.height = GetDeviceTextureSize(request.height, hasMips, imageFormat);
            image.imageSize = uint32_t(hasMips ? CalculateFullMipChainSize(image.width, image.height, imageFormat)
                                               : CalculateImageSize(image.width, image.height, imageFormat));
            image.imageCount = m_TexData->GetImageCount();
        };
        describe(request.converted, TextureFormatIsCompressed(format) ? kTexFormatRGBA32 : format);
        describe(request.padded, format);
        if (m_UsageMode == kUsageModePadded)
        {
            m_DeviceWidth = request.converted.width;
            m_DeviceHeight = request.converted.height;
        }
    }
    const int32_t mips = HasMipMap() ? CalculateMipMapCount(m_DeviceWidth, m_DeviceHeight, 1) : 1;
    request.converted.mipCount =
        hasMips ? CalculateMipMapCount(request.converted.width, request.converted.height, 1) : 1;
    request.padded.mipCount = hasMips ? CalculateMipMapCount(request.padded.width, request.padded.height, 1) : 1;
    request.SetMipLevels(uint32_t(std::min(mips, std::max(m_TexData->GetMipCount(), 1))));
    if (m_Width == m_DeviceWidth && m_Height == m_DeviceHeight)
        request.flags &= ~AsyncUploadRequest::kSecondUploadBit;
    else if (m_UsageMode != kUsageModePadded)
    {
        request.flags |= AsyncUploadRequest::kSecondUploadBit;
        m_IsUnscaledUploaded = 1;
        request.secondTextureID = m_UnscaledTexID;
    }
    if (m_UsageMode == kUsageModePadded)
        SetTexelSize(1.0f / std::max(m_DeviceWidth, 1), 1.0f / std::max(m_DeviceHeight, 1));
}

AsyncUploadRequest* GetPendingTextureUpload(Object* object, uint32_t& generation)
{
    generation = 0;
    Texture2D* texture = dynamic_cast<Texture2D*>(object);
    return texture != nullptr ? texture->GetAsyncUploadRequest(generation) : nullptr;
}

// The fence is the request's generation, which changes once the upload completes (a pooled
// record reused later has moved on too); the high word keeps a generation of 0 from reading as
// no fence.
bool QueryPendingTextureUploadFence(Object* object, void** outRecord, uint64_t* outFence)
{
    uint32_t generation = 0;
    AsyncUploadRequest* request = GetPendingTextureUpload(object, generation);
    if (request == nullptr || AsyncUploadManager::IsRequestDone(request, generation))
        return false;
    *outRecord = request;
    *outFence = (uint64_t(1) << 32) | generation;
    return true;
}

bool HasTextureUploadFencePassed(void* record, uint64_t fence)
{
    return !IsGfxDevice() ||
           AsyncUploadManager::IsRequestDone(static_cast<const AsyncUploadRequest*>(record), uint32_t(fence));
}

void Texture2D::CleanupBeforeDestroy()
{
    DestroyDeviceTextures();
    if (m_UnscaledTexID != 0)
    {
        TextureIdRegistry::Remove(m_UnscaledTexID);
        if (GfxDevice* device = GetRealGfxDevicePointer())
            device->FreeTextureID(m_UnscaledTexID);
        m_UnscaledTexID = 0;
    }
    Super::CleanupBeforeDestroy();
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    DestroyDeviceTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (ReloadFromDiskIfNeeded(m_TexData != nullptr, m_IsReadable != 0))
        return;
    UploadTextureData();
}

bool Texture2D::CanReload() const
{
    if (m_IsUnreloadable)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return IsStoredOnDisk();
}

void Texture2D::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetDepthCompareMode(),
                            !m_PowerOfTwo);
    if (m_IsUnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(),
                                GetDepthCompareMode(), !m_PowerOfTwo);
}

// ---- Pixel access --------------------------------------------------------------------------------

bool Texture2D::CheckPixelAccess() const
{
    if (m_TexData != nullptr && m_TexData->GetWidth() > 0 && m_TexData->GetHeight() > 0)
        return true;
    std::string message;
    if (m_TexData != nullptr)
        message = FormatString("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                               m_TexData->GetHeight());
    else if (m_IsReadable)
        message = FormatString("Texture '%s' has no data", GetName());
    else
        message = FormatString("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                               "can make the texture readable in the Texture Import Settings.",
                               GetName());
    LogStringOnce(message.c_str(), kLogModeError, GetInstanceID());
    return false;
}

void Texture2D::SetPixel(int32_t image, int32_t x, int32_t y, const ColorRGBAf& color)
{
    if (!CheckPixelAccess())
        return;
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        LogTextureError(FormatString("SetPixel called on an undefined image (valid values are 0 - %d",
                                     m_TexData->GetImageCount() - 1));
        return;
    }
    ImageReference level;
    if (GetWriteImageReference(&level, image, 0))
        SetImagePixel(level, x, y, m_TextureSettings.m_WrapMode, color);
    else if (TextureFormatIsCompressed(GetTextureFormat()))
        LogTextureError(kUnsupportedSetFormat);
    else
        LogTextureError("Unable to retrieve image reference");
}

ColorRGBAf Texture2D::GetPixel(int32_t image, int32_t x, int32_t y) const
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckPixelAccess())
        return white;
    const uint8_t* level = m_TexData->GetLevelData(image, 0);
    if (image < 0 || image >= m_TexData->GetImageCount() || level == nullptr)
    {
        LogTextureError(FormatString("GetPixel called on an undefined image (valid values are 0 - %d",
                                     m_TexData->GetImageCount() - 1));
        return white;
    }
    return GetImagePixel(level, m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
                         m_TextureSettings.m_WrapMode, x, y);
}

ColorRGBAf Texture2D::GetPixelBilinear(int32_t image, float u, float v) const
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckPixelAccess())
        return white;
    const uint8_t* level = m_TexData->GetLevelData(image, 0);
    if (image < 0 || image >= m_TexData->GetImageCount() || level == nullptr)
    {
        LogTextureError(FormatString("GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                                     m_TexData->GetImageCount() - 1));
        return white;
    }
    return GetImagePixelBilinear(level, m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
                                 m_TextureSettings.m_WrapMode, u, v);
}

namespace
{
template<class Color, class Reader>
bool ReadTextureBlock(const Texture2D& texture, const SharedTextureData* data, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t mip, Color* colors, int32_t image, Reader reader)
{
    if (width == 0 || height == 0)
        return true;
    if (!texture.CheckPixelAccess())
        return false;
    if (mip < 0 || mip >= texture.CountMipmaps() || mip >= data->GetMipCount())
    {
        LogMessage("Invalid mip level", 0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
        return false;
    }
    const uint8_t* level = data->GetLevelData(image, mip);
    if (image < 0 || image >= data->GetImageCount() || level == nullptr)
    {
        LogMessage(
            FormatString("GetPixels called on an undefined image (valid values are 0 - %d", data->GetImageCount() - 1)
                .c_str(),
            0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
        return false;
    }
    return reader(level, LevelSide(data->GetWidth(), mip), LevelSide(data->GetHeight(), mip), data->GetFormat(), x, y,
                  width, height, colors);
}
} // namespace

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBAf* colors,
                          int32_t image) const
{
    return ReadTextureBlock(*this, m_TexData, x, y, width, height, mip, colors, image, &GetImagePixelBlock);
}

bool Texture2D::GetPixelsForMip(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBA32* colors,
                                int32_t image) const
{
    return ReadTextureBlock(*this, m_TexData, x, y, width, height, mip, colors, image, &GetImagePixelBlock32);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colorCount,
                          const ColorRGBAf* colors, int32_t mip, int32_t image)
{
    if (width == 0 || height == 0 || !CheckPixelAccess())
        return;
    if (mip < 0 || mip >= CountMipmaps() || mip >= m_TexData->GetMipCount())
    {
        LogTextureError("Invalid mip level");
        return;
    }
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        LogTextureError(FormatString("SetPixels called on an undefined image (valid values are 0 - %d",
                                     m_TexData->GetImageCount() - 1));
        return;
    }
    UnshareTextureData();
    uint8_t* level = const_cast<uint8_t*>(m_TexData->GetLevelData(image, mip));
    if (level == nullptr)
        return;
    SetImagePixelBlock(level, LevelSide(m_TexData->GetWidth(), mip), LevelSide(m_TexData->GetHeight(), mip),
                       m_TexData->GetFormat(), x, y, width, height, colorCount, colors);
}

bool Texture2D::GetPixels32(int32_t mip, ColorRGBA32* colors, int32_t colorCount) const
{
    if (m_TexData == nullptr)
        return false;
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
    {
        LogTextureError(FormatString("GetPixels32 called on a degenerate image (dimensions %dx%d)",
                                     m_TexData->GetWidth(), m_TexData->GetHeight()));
        return false;
    }
    const int32_t format = m_TexData->GetFormat();
    auto insufficient = [&](int32_t width, int32_t height) {
        LogErrorMessage(FormatString("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                                     colorCount, width, height));
        return false;
    };
    if (!TextureFormatIsCompressed(format))
    {
        ImageReference level;
        if (!m_TexData->GetImageReference(&level, 0, mip))
            return false;
        if (int64_t(colorCount) < int64_t(level.GetWidth()) * level.GetHeight())
            return insufficient(level.GetWidth(), level.GetHeight());
        ImageReference target(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, colors);
        BlitImage(target, level, false, kImageBlitCopy);
        return true;
    }
    const int32_t minimum = std::max(GetTextureFormatMinimumSize(format), 1);
    const int32_t width = std::max(m_TexData->GetWidth() >> mip, minimum);
    const int32_t height = std::max(m_TexData->GetHeight() >> mip, minimum);
    if (int64_t(colorCount) < int64_t(width) * height)
        return insufficient(width, height);
    const uint8_t* source = m_TexData->GetLevelData(0, mip);
    if (source == nullptr)
        return false;
    const size_t available = m_TexData->GetDataSize() - size_t(source - m_TexData->GetData());
    if (width % minimum == 0 && height % minimum == 0)
        return DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, source, available, width, height,
                                             colors);
    const int32_t paddedWidth = (width + minimum - 1) / minimum * minimum;
    const int32_t paddedHeight = (height + minimum - 1) / minimum * minimum;
    Image decoded(paddedWidth, paddedHeight, kTexFormatRGBA32);
    if (!DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, source, available, paddedWidth,
                                       paddedHeight, decoded.GetImageData()))
        return false;
    ImageReference target(width, height, width * 4, kTexFormatRGBA32, colors);
    BlitImage(target, decoded.ClipImage(0, 0, width, height), false, kImageBlitCopy);
    return true;
}

void Texture2D::SetAllPixels32(int32_t mip, const ColorRGBA32* colors, int32_t colorCount)
{
    ImageReference level;
    if (!GetWriteImageReference(&level, 0, mip))
        return;
    if (int64_t(colorCount) != int64_t(level.GetWidth()) * level.GetHeight())
        return;
    const ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                                const_cast<ColorRGBA32*>(colors));
    BlitImage(level, source, false, kImageBlitCopy);
}

bool Texture2D::LoadImage(const uint8_t* bytes, size_t length, bool compress, bool markNonReadable)
{
    // No block compressor is part of the engine: the decoded image stays uncompressed.
    (void)compress;
    UnshareTextureData();
    bool decoded = false;
    if (bytes != nullptr && length != 0 && (bytes[0] == 0xFF || bytes[0] == 0x89))
    {
        const bool jpeg = bytes[0] == 0xFF;
        const int32_t format = jpeg ? kTexFormatRGB24 : kTexFormatARGB32;
        MemoryImageReader reader(bytes, length);
        JpegDecoder jpegDecoder;
        PngDecoder pngDecoder;
        ImageDecoder& decoder = jpeg ? static_cast<ImageDecoder&>(jpegDecoder) : pngDecoder;
        decoder.Open(&reader, &MemoryImageReader::Read);
        const int32_t width = static_cast<int32_t>(decoder.GetWidth());
        const int32_t height = static_cast<int32_t>(decoder.GetHeight());
        if (!decoder.HasError() && width > 0 && height > 0)
        {
            const bool mipMaps = (m_CreationFlags & kTextureCreateMipMaps) || HasMipMap();
            const bool keep = m_TexData != nullptr && m_TexData->HasData() && m_TexData->GetWidth() == width &&
                              m_TexData->GetHeight() == height && m_TexData->GetFormat() == format;
            if (keep || InitTexture(width, height, format,
                                    (mipMaps ? uint32_t(kTextureCreateMipMaps) : 0u) | kTextureCreateNoFill, 1, -1, 0))
            {
                ImageReference level;
                if (GetWriteImageReference(&level, 0, 0))
                {
                    decoder.Decode(level.GetImageData(), level.GetRowBytes(), true, format);
                    decoded = !decoder.HasError();
                }
            }
        }
        // An image too large to decode, or too costly, says so; other bad bytes only fall back.
        if (!decoded && !decoder.GetRefusal().empty())
            LogTextureError(decoder.GetRefusal());
    }
    if (!decoded)
    {
        if (!InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, 0))
            return false;
        ImageReference level;
        if (GetWriteImageReference(&level, 0, 0))
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                {
                    uint8_t* pixel = level.GetRowPtr(y) + x * 3;
                    const bool red = kFallbackPicture[y][x] == 'R';
                    pixel[0] = 255;
                    pixel[1] = red ? 0 : 255;
                    pixel[2] = red ? 0 : 255;
                }
    }
    if (markNonReadable)
    {
        m_IsReadable = 0;
        m_IsUnreloadable = 1;
    }
    UpdateImageData();
    // Bytes that were no image leave the fallback picture but are reported as a failed load.
    return decoded;
}

bool IsReadPixelsFormatSupported(int32_t format)
{
    switch (format)
    {
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatARGBFloat:
        case kTexFormatRGBAHalf:
        case kTexFormatRGBAFloat: return true;
        case kTexFormatAlpha8:
        {
            const GfxDevice* device = GetGfxDevicePointer();
            const int32_t renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
            return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                   renderer == kGfxRendererMetal;
        }
        default: return false;
    }
}

void Texture2D::ReadPixels(int32_t image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                           int32_t destY, uint32_t flags)
{
    if (destX < 0 || destY < 0 || destX >= GetDataWidth() || destY >= GetDataHeight())
    {
        LogTextureError("Trying to read pixels out of bounds");
        return;
    }
    if (width < 0 || height < 0)
    {
        LogTextureError(width < 0 ? "Negative read pixels rectangle width" : "Negative read pixels rectangle height");
        return;
    }
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    if (!device->IsInsideFrame() && device->GetActiveRenderColorSurface(0) != nullptr &&
        device->GetActiveRenderColorSurface(0) == device->GetBackBufferColorSurface())
        LogTextureError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                        "frame.");
    if (image < 0 || image >= GetImageCount())
    {
        LogTextureError(FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                                     GetImageCount() - 1));
        return;
    }
    if (!IsReadPixelsFormatSupported(GetTextureFormat()))
    {
        LogTextureError(
            "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf");
        return;
    }
    ImageReference level;
    if (!GetWriteImageReference(&level, image, 0))
    {
        LogTextureError("Unable to retrieve image reference");
        return;
    }
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, GetDataWidth() - destX);
    height = std::min(height, GetDataHeight() - destY);
    if (width <= 0 || height <= 0)
        return;
    device->ReadbackImage(level, x, y, width, height, destX, destY);
    if ((flags & kReadPixelsFlipY) != 0)
        level.ClipImage(destX, destY, width, height).FlipImageY();
    if ((flags & kReadPixelsRebuildMips) != 0 && ((m_CreationFlags & kTextureCreateMipMaps) != 0 || HasMipMap()))
        RebuildMipMap();
}

bool Texture2D::EncodeToPNG(std::vector<uint8_t>& output)
{
    if (TextureFormatIsCompressed(GetTextureFormat()))
    {
        LogTextureError(kUnsupportedSetFormat);
        return false;
    }
    ImageReference level;
    if (!GetWriteImageReference(&level, 0, 0))
    {
        LogTextureError("Unable to retrieve image reference");
        return false;
    }
    if (!EncodeImageToPNG(level, output))
    {
        LogErrorMessage("Failed to encode to PNG");
        return false;
    }
    return true;
}

// ---- Stored form ---------------------------------------------------------------------------------

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    UnshareTextureData();
    transfer.SetVersion(2);
    int32_t width = m_TexData ? m_TexData->GetWidth() : 0;
    int32_t height = m_TexData ? m_TexData->GetHeight() : 0;
    int32_t completeImageSize = m_TexData ? m_TexData->GetImageSize() : 0;
    int32_t format = m_TexData ? m_TexData->GetFormat() : 0;
    int32_t mipCount = m_TexData ? m_TexData->GetMipCount() : 1;
    int32_t imageCount = m_TexData ? m_TexData->GetImageCount() : 0;
    transfer.Transfer(width, "m_Width", kNotEditableMask);
    transfer.Transfer(height, "m_Height", kNotEditableMask);
    transfer.Transfer(completeImageSize, "m_CompleteImageSize", kNotEditableMask);
    transfer.Transfer(format, "m_TextureFormat", kHideInEditorMask);
    if (transfer.IsOldVersion(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap", kHideInEditorMask);
        mipCount = mipMap ? CalculateMipMapCount(GetDeviceTextureSize(width, true, format),
                                                 GetDeviceTextureSize(height, true, format), 1)
                          : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", kNotEditableMask);
    bool readable = m_IsReadable != 0;
    transfer.Transfer(readable, "m_IsReadable");
    m_IsReadable = readable ? 1 : 0;
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", kNotEditableMask);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    uint32_t byteCount = 0;
    if constexpr (!TransferFunction::IsReading())
    {
        byteCount = (m_TexData && m_TexData->HasData())
                        ? static_cast<uint32_t>(uint64_t(m_TexData->GetImageSize()) * m_TexData->GetImageCount())
                        : 0;
        transfer.TransferTypelessData(byteCount, "image data", kHideInEditorMask);
        transfer.TransferTypelessDataBytes(byteCount, m_TexData ? m_TexData->GetData() : nullptr);
    }
    else
    {
        transfer.TransferTypelessData(byteCount, "image data", kHideInEditorMask);
        // Damaged records (sizes out of range, an image size or data shorter than the format and
        // size need, more bytes than the block) load as an empty texture with one error, never a
        // huge allocation. With no bytes stored the image size is still checked, and can be no
        // more than a full mip chain of the size: pixel reads reach as far as the format and size
        // say, and a streamed image is read at that size.
        const bool sizesValid = width >= 0 && height >= 0 && width <= kMaxTextureSide && height <= kMaxTextureSide &&
                                TextureFormatIsValid(format) && mipCount >= 1 && mipCount <= 32 && imageCount >= 0 &&
                                completeImageSize >= 0 && imageCount <= 4096;
        const uint64_t needed = sizesValid ? CalculateImageMipMapSize(width, height, format, mipCount) : 0;
        const uint64_t blockBytes = uint64_t(std::max(completeImageSize, 0)) * uint64_t(std::max(imageCount, 0));
        const uint64_t chain = sizesValid ? CalculateFullMipChainSize(width, height, format) : 0;
        bool valid =
            sizesValid && blockBytes <= 0x7FFFFFFFull && uint64_t(completeImageSize) >= needed &&
            (byteCount == 0 ? uint64_t(completeImageSize) <= std::max(chain, needed) : byteCount == blockBytes);
        ReleaseTextureData();
        if (!valid)
        {
            LogTextureError(FormatString("Texture '%s' has damaged stored image data (%dx%d, format %d, %d mips, %d "
                                         "images of %d bytes, %u bytes stored); it is loaded empty",
                                         GetName(), width, height, format, mipCount, imageCount, completeImageSize,
                                         byteCount));
            transfer.TransferTypelessDataBytes(byteCount, nullptr);
            m_Width = m_Height = 0;
            m_Format = kTexFormatARGB32;
            m_DeviceWidth = m_DeviceHeight = 0;
            m_MipCount = 1;
        }
        else
        {
            m_Width = width;
            m_Height = height;
            m_Format = format;
            m_DeviceWidth = GetDeviceTextureSize(width, mipCount > 1, format);
            m_DeviceHeight = GetDeviceTextureSize(height, mipCount > 1, format);
            m_MipCount = mipCount;
            const bool builtin = (transfer.GetFlags() & kBuiltinResourceFile) != 0;
            // A block only for the bytes the record holds: one without any (streamed, or damaged)
            // would otherwise claim up to gigabytes it does not hold. The built-in resources are
            // filled, as the player ships them.
            const bool allocate = byteCount != 0 || builtin;
            m_TexData =
                NewTextureData(GetTextureDataMemoryLabel(), width, height, format, completeImageSize, imageCount,
                               mipCount, allocate ? kTextureDataAllocateAndFill : kTextureDataNoAllocation);
            SetTexelSize(m_DeviceWidth > 0 ? 1.0f / m_DeviceWidth : 1.0f,
                         m_DeviceHeight > 0 ? 1.0f / m_DeviceHeight : 1.0f);
            m_PowerOfTwo = IsPowerOfTwo(width) && IsPowerOfTwo(height);
            transfer.TransferTypelessDataBytes(byteCount, m_TexData->HasData() ? m_TexData->GetData() : nullptr);
            if (transfer.ConvertEndianess() && m_TexData->HasData())
            {
                uint8_t* data = m_TexData->GetData();
                const size_t size = std::min<size_t>(byteCount, m_TexData->GetDataSize());
                if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
                    for (size_t i = 0; i + 1 < size; i += 2)
                        std::swap(data[i], data[i + 1]);
                else if (format == kTexFormatARGBFloat)
                    for (size_t i = 0; i + 3 < size; i += 4)
                    {
                        std::swap(data[i], data[i + 3]);
                        std::swap(data[i + 1], data[i + 2]);
                    }
            }
        }
    }
    transfer.TransferStreamingInfo(m_StreamData, "m_StreamData");
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

namespace
{
Texture2D* NewTexture2DWithDefaults(MemLabelIdentifier label)
{
    void* memory = LabeledNew(sizeof(Texture2D), label, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Texture2D* texture = new (memory) Texture2D(label, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->ResetToDefaults();
    return texture;
}
} // namespace

Texture2D* CreateTexture2DObject(int32_t awakeMode, MemLabelIdentifier label)
{
    Texture2D* texture = NewTexture2DWithDefaults(label);
    if (texture != nullptr)
        texture->AwakeAfterLoad(awakeMode);
    return texture;
}

Texture2D* CreateTexture2D(int32_t width, int32_t height, int32_t format, bool mipMaps, bool linear,
                           intptr_t nativeTexture)
{
    Texture2D* texture = NewTexture2DWithDefaults(kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, mipMaps ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1,
                              nativeTexture))
    {
        Object::Destroy(texture);
        return nullptr;
    }
    texture->SetColorSpace(linear ? 0 : 1);
    texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return texture;
}
