#include "Runtime/Textures/SharedTextureData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Larger blocks than this come from damaged sizes, never from a texture the device can hold.
constexpr uint64_t kMaxTextureDataBytes = uint64_t(1) << 31;
} // namespace

SharedTextureData::SharedTextureData(MemLabelIdentifier label, int32_t width, int32_t height, int32_t format,
                                     int32_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t allocationFlags)
    : m_Bytes(label)
    , m_Width(width)
    , m_Height(height)
    , m_Format(format)
    , m_ImageSize(imageSize)
    , m_ImageCount(imageCount)
    , m_MipCount(mipCount)
{
    if ((allocationFlags & kTextureDataAllocate) == 0)
        return;
    const uint64_t bytes = (imageSize > 0 && imageCount > 0)
                               ? uint64_t(imageSize) * uint64_t(imageCount) + GetTextureFormatPaddingBytes(format)
                               : 0;
    if (bytes > kMaxTextureDataBytes)
    {
        LogErrorMessage(FormatString("Texture data of %d images of %d bytes is too large; no bytes allocated",
                                     imageCount, imageSize));
        return;
    }
    m_Bytes.resize_uninitialized(static_cast<size_t>(bytes));
    if ((allocationFlags & 0xFF) != 0 && bytes != 0)
        std::memset(m_Bytes.data(), 0xCD, static_cast<size_t>(bytes));
}

SharedTextureData::~SharedTextureData()
{
}

const uint8_t* SharedTextureData::GetLevelData(int32_t image, int32_t mipLevel) const
{
    if (m_Bytes.empty() || image < 0 || image >= m_ImageCount || mipLevel < 0 || mipLevel >= m_MipCount)
        return nullptr;
    const uint64_t offset =
        uint64_t(image) * uint64_t(m_ImageSize) + CalculateImageMipMapSize(m_Width, m_Height, m_Format, mipLevel);
    return offset < m_Bytes.size() ? m_Bytes.data() + offset : nullptr;
}

namespace
{
int32_t FloorLog2(int32_t value)
{
    int32_t result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}

int32_t LevelSide(int32_t side, int32_t level)
{
    return std::max(side >> level, 1);
}
} // namespace

bool SharedTextureData::GetImageReference(ImageReference* image, int32_t imageIndex, int32_t mipLevel) const
{
    if (TextureFormatIsCompressed(m_Format))
        return false;
    const uint8_t* level = GetLevelData(imageIndex, mipLevel);
    if (level == nullptr)
        return false;
    const int32_t width = LevelSide(m_Width, mipLevel);
    const int32_t height = LevelSide(m_Height, mipLevel);
    // A level the block does not hold completely (damaged sizes) gives no view.
    const uint64_t end = uint64_t(level - m_Bytes.data()) + CalculateImageSize(width, height, m_Format);
    if (end > m_Bytes.size())
        return false;
    image->Init(width, height, GetTextureFormatRowBytes(width, m_Format), m_Format, const_cast<uint8_t*>(level));
    return image->IsValid();
}

bool SharedTextureData::ExtractImage(ImageReference* destination, int32_t blitMode, bool pickBestLevel,
                                     int32_t imageIndex) const
{
    if (destination == nullptr || !destination->IsValid() || m_Width <= 0 || m_Height <= 0)
        return false;
    int32_t level = 0;
    if (pickBestLevel)
    {
        level = std::max({FloorLog2(m_Width) - FloorLog2(destination->GetWidth()),
                          FloorLog2(m_Height) - FloorLog2(destination->GetHeight()), 0});
        level = std::min(level, std::max(m_MipCount - 1, 0));
    }
    const int32_t width = LevelSide(m_Width, level);
    const int32_t height = LevelSide(m_Height, level);
    const uint8_t* bytes = GetLevelData(imageIndex, level);
    if (bytes == nullptr)
        return false;
    const size_t available = m_Bytes.size() - size_t(bytes - m_Bytes.data());
    if (TextureFormatIsCompressed(m_Format))
    {
        const int32_t block = std::max(GetTextureFormatBlockWidth(m_Format), 4);
        const int32_t paddedWidth = (width + block - 1) / block * block;
        const int32_t paddedHeight = (height + block - 1) / block * block;
        Image decoded(paddedWidth, paddedHeight, kTexFormatRGBA32);
        if (!decoded.IsValid() ||
            !DecompressNativeTextureFormat(m_Format, kTexFormatRGBA32, width, height, bytes, available, paddedWidth,
                                           paddedHeight, decoded.GetImageData()))
            return false;
        const ImageReference clipped = decoded.ClipImage(0, 0, width, height);
        BlitImage(*destination, clipped, false, blitMode);
    }
    else
    {
        if (CalculateImageSize(width, height, m_Format) > available)
            return false;
        const ImageReference source(width, height, GetTextureFormatRowBytes(width, m_Format), m_Format,
                                    const_cast<uint8_t*>(bytes));
        if (!source.IsValid())
            return false;
        BlitImage(*destination, source, false, blitMode);
    }
    if (blitMode == kImageBlitCopy)
        PadImageEdges(*destination, width, height);
    return true;
}

void SharedTextureData::CopyLevelInto(SharedTextureData& destination, int32_t imageIndex, int32_t mipLevel, bool pad,
                                      bool scale) const
{
    if (m_Width == 0 || m_Height == 0)
        return;
    const int32_t format = destination.GetFormat();
    uint8_t* target = const_cast<uint8_t*>(destination.GetLevelData(imageIndex, mipLevel));
    if (target == nullptr)
        return;
    const int32_t width = LevelSide(destination.GetWidth(), mipLevel);
    const int32_t height = LevelSide(destination.GetHeight(), mipLevel);
    if (pad && TextureFormatIsCompressed(format))
    {
        // The source level whose size fits the destination level best.
        int32_t level = std::max({FloorLog2(m_Width) - FloorLog2(width), FloorLog2(m_Height) - FloorLog2(height), 0});
        level = std::min(level, std::max(m_MipCount - 1, 0));
        const uint8_t* source = GetLevelData(imageIndex, level);
        if (source == nullptr || format != m_Format)
            return;
        const int32_t sourceWidth = LevelSide(m_Width, level);
        const int32_t sourceHeight = LevelSide(m_Height, level);
        if (uint64_t(source - m_Bytes.data()) + CalculateImageSize(sourceWidth, sourceHeight, m_Format) >
                m_Bytes.size() ||
            uint64_t(target - destination.GetData()) + CalculateImageSize(width, height, format) >
                destination.GetDataSize())
            return;
        CopyBlockImage(format, source, sourceWidth, sourceHeight, target, width, height, true);
        return;
    }
    ImageReference level;
    if (!destination.GetImageReference(&level, imageIndex, mipLevel))
        return;
    ExtractImage(&level, scale ? kImageBlitBilinear : kImageBlitCopy, true, imageIndex);
}
