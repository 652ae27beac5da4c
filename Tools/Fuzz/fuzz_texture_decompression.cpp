// The software texture decoders on arbitrary blocks: byte 0 picks the format (every compressed
// format and a few others), bytes 1-2 the width and height (1-256), byte 3 extra destination
// columns and rows; the rest is the block data, given with its true length. The dispatcher must
// refuse short data and undecodable formats, and write only inside the destination it was
// given. A second pass reads single pixels and bilinear samples of the same data through the
// region decoder when the data covers the whole image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int32_t format = data[0] % 64;
    const int32_t width = 1 + data[1];
    const int32_t height = 1 + data[2];
    const int32_t destinationWidth = width + (data[3] & 15);
    const int32_t destinationHeight = height + (data[3] >> 4);
    const uint8_t* blocks = data + 4;
    const size_t blockBytes = size - 4;
    std::vector<uint8_t> destination(size_t(destinationWidth) * size_t(destinationHeight) * 4, 0xA5);
    const bool decoded = DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, blocks, blockBytes,
                                                       destinationWidth, destinationHeight, destination.data());
    const uint64_t needed = GetDecompressionSourceSize(format, width, height);
    if (decoded && (needed == 0 || blockBytes < needed))
        std::abort();
    if (needed != 0 && blockBytes >= needed && CalculateImageSize(width, height, format) <= blockBytes &&
        IsRegionDecodableFormat(format))
    {
        const int32_t x = data[1] % width, y = data[2] % height;
        GetImagePixel(blocks, width, height, format, data[3] & 1, x, y);
        GetImagePixelBilinear(blocks, width, height, format, data[3] & 1, float(x) / float(width),
                              float(y) / float(height));
    }
    return 0;
}
