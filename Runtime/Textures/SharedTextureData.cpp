#include "Runtime/Textures/SharedTextureData.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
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
