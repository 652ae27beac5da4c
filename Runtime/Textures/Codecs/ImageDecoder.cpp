#include "Runtime/Textures/Codecs/ImageDecoder.h"

#include <algorithm>
#include <cstring>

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
    return width != 0 && height != 0 && width <= kMaxDecodedImageSide && height <= kMaxDecodedImageSide;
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
