#include "Runtime/Textures/Codecs/ImageDecoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
std::atomic<uint64_t> g_MaxDecodedImageBytes{kDefaultMaxDecodedImageBytes};
} // namespace

void SetMaxDecodedImageBytes(uint64_t bytes)
{
    g_MaxDecodedImageBytes.store(bytes);
}

uint64_t GetMaxDecodedImageBytes()
{
    return g_MaxDecodedImageBytes.load();
}

size_t MemoryImageReader::Read(void* reader, void* destination, size_t bytes)
{
    MemoryImageReader& self = *static_cast<MemoryImageReader*>(reader);
    const size_t count = std::min(bytes, self.remaining);
    if (count)
        std::memcpy(destination, self.data, count);
    self.data += count;
    self.remaining -= count;
    return count;
}

void ImageDecoder::Open(void* userData, ImageReadFunction read)
{
    m_UserData = userData;
    m_Read = read;
    ReadHeader();
}

bool ImageDecoder::AcceptableSize(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return false;
    const std::string sides = std::to_string(width) + "x" + std::to_string(height);
    if (width > kMaxDecodedImageSide || height > kMaxDecodedImageSide)
    {
        Refuse("The image of " + sides + " pixels has a side longer than " + std::to_string(kMaxDecodedImageSide) +
               " pixels");
        return false;
    }
    const uint64_t decoded = uint64_t(width) * height * 4;
    const uint64_t limit = GetMaxDecodedImageBytes();
    if (decoded > limit)
    {
        Refuse("The image of " + sides + " pixels decodes to " + std::to_string(decoded) +
               " bytes, more than the limit of " + std::to_string(limit) + " bytes");
        return false;
    }
    return true;
}

uint8_t* ImageDecoder::DestinationRow(void* destination, int32_t rowBytes, bool flipRows, uint32_t index) const
{
    const uint32_t row = flipRows ? m_Height - 1 - index : index;
    return static_cast<uint8_t*>(destination) + static_cast<size_t>(row) * static_cast<size_t>(rowBytes);
}

bool ImageDecoder::DestinationFits(const void* destination, int32_t rowBytes, int32_t bytesPerPixel) const
{
    if (!destination || rowBytes <= 0)
        return false;
    // Sides are at most 16384, so the products stay far inside 64 bits.
    return static_cast<uint64_t>(rowBytes) >= static_cast<uint64_t>(m_Width) * static_cast<uint64_t>(bytesPerPixel);
}
