// The PNG decoder on arbitrary bytes: the first byte picks the output format (RGBA32, ARGB32,
// BGRA32 or an unlisted one) and the row order, the rest is the file. It must refuse or decode,
// never crash, never write outside the rows it was given, and never allocate for a header it
// refuses. Seeds: make_fuzz_corpus writes PNGs made by WritePNG.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Textures/Codecs/PngDecoder.h"
#include "Runtime/Textures/TextureFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int32_t kFormats[4] = {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGRA32, kTexFormatRGB24};
    const int32_t format = kFormats[data[0] & 3];
    const bool flip = (data[0] & 4) != 0;
    MemoryImageReader reader(data + 1, size - 1);
    PngDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    if (decoder.HasError())
    {
        if (decoder.GetWidth() != 0 || decoder.GetHeight() != 0)
            std::abort();
        return 0;
    }
    if (decoder.GetWidth() == 0 || decoder.GetHeight() == 0 || decoder.GetWidth() > kMaxDecodedImageSide ||
        decoder.GetHeight() > kMaxDecodedImageSide)
        std::abort();
    // Large images are valid but slow to fuzz: stop at the header.
    if (uint64_t(decoder.GetWidth()) * decoder.GetHeight() > (uint64_t(1) << 22))
        return 0;
    const int32_t rowBytes = int32_t(decoder.GetWidth()) * 4;
    std::vector<uint8_t> pixels(size_t(rowBytes) * decoder.GetHeight());
    decoder.Decode(pixels.data(), rowBytes, flip, format);
    if (format == kTexFormatRGB24 && !decoder.HasError())
        std::abort(); // PNGs are never decoded into RGB24
    return 0;
}
