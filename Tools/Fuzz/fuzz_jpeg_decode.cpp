// The JPEG decoder on arbitrary bytes: the first byte picks the output format (RGB24, RGBA32,
// ARGB32, BGR24, BGRA32 or an unlisted one) and the row order, the rest is the file. The
// library's errors must stay inside the decoder (no exit, no longjmp out of it), and decoding
// must stay inside the rows it was given. Seeds: make_fuzz_corpus writes JPEGs made by libjpeg.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Textures/Codecs/JpegDecoder.h"
#include "Runtime/Textures/TextureFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int32_t kFormats[6] = {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32,
                                        kTexFormatBGR24, kTexFormatBGRA32, kTexFormatRGB565};
    static const int32_t kBytes[6] = {3, 4, 4, 3, 4, 2};
    const int index = (data[0] & 7) % 6;
    const bool flip = (data[0] & 8) != 0;
    MemoryImageReader reader(data + 1, size - 1);
    JpegDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    if (decoder.HasError())
    {
        if (decoder.GetWidth() != 0 || decoder.GetHeight() != 0)
            std::abort();
        return 0;
    }
    if (decoder.GetWidth() > kMaxDecodedImageSide || decoder.GetHeight() > kMaxDecodedImageSide)
        std::abort();
    if (uint64_t(decoder.GetWidth()) * decoder.GetHeight() > (uint64_t(1) << 22))
        return 0;
    const int32_t rowBytes = int32_t(decoder.GetWidth()) * kBytes[index];
    std::vector<uint8_t> pixels(size_t(rowBytes) * decoder.GetHeight());
    decoder.Decode(pixels.data(), rowBytes, flip, kFormats[index]);
    if (kFormats[index] == kTexFormatRGB565 && !decoder.HasError())
        std::abort();
    return 0;
}
