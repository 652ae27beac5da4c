// Image decoding: the engine's PNG decoder against libpng's simplified read of the same bytes
// (a 1024x1024 RGBA picture into RGBA32), and software ASTC 6x6 decoding of a 1024x1024 image
// through the dispatcher against the ASTC library called directly with a ready context. Items
// are pixels.
#include <benchmark/benchmark.h>

#include <astcenc.h>
#include <png.h>

#include <cstdint>
#include <vector>

#include "Runtime/Textures/Codecs/PngDecoder.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int kSide = 1024;

// A picture with smooth areas, edges and some noise, as textures have.
std::vector<uint8_t> MakePicture()
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    uint32_t state = 2463534242u;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            uint8_t* p = &pixels[(size_t(y) * kSide + size_t(x)) * 4];
            const uint8_t noise = uint8_t(state & 7);
            p[0] = uint8_t(x / 4 + noise);
            p[1] = uint8_t(((x / 64 + y / 64) & 1) ? 200 : 40);
            p[2] = uint8_t(y / 4);
            p[3] = uint8_t(255 - (x ^ y) / 16);
        }
    return pixels;
}

void Append(void* output, const void* bytes, size_t size)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(output);
    out.insert(out.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
}

const std::vector<uint8_t>& PngFile()
{
    static const std::vector<uint8_t> file = [] {
        const std::vector<uint8_t> pixels = MakePicture();
        std::vector<uint8_t> out;
        WritePNG(pixels.data(), kSide, kSide, kSide * 4, kTexFormatRGBA32, &out, &Append);
        return out;
    }();
    return file;
}

void BM_PngDecoderRGBA32(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PngFile();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        MemoryImageReader reader(file.data(), file.size());
        PngDecoder decoder;
        decoder.Open(&reader, &MemoryImageReader::Read);
        decoder.Decode(pixels.data(), kSide * 4, true, kTexFormatRGBA32);
        if (decoder.HasError())
            state.SkipWithError("decode failed");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_PngDecoderRGBA32)->Unit(benchmark::kMillisecond);

void BM_LibpngSimplifiedRead(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PngFile();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
            state.SkipWithError("header failed");
        image.format = PNG_FORMAT_RGBA;
        // Negative stride: bottom row first, as the engine stores rows.
        if (!png_image_finish_read(&image, nullptr, pixels.data(), -kSide * 4, nullptr))
            state.SkipWithError("decode failed");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_LibpngSimplifiedRead)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& AstcBlocks()
{
    static const std::vector<uint8_t> blocks = [] {
        std::vector<uint8_t> pixels = MakePicture();
        astcenc_config config;
        astcenc_config_init(ASTCENC_PRF_LDR, 6, 6, 1, ASTCENC_PRE_FASTEST, 0, &config);
        astcenc_context* context = nullptr;
        astcenc_context_alloc(&config, 1, &context);
        void* slice = pixels.data();
        astcenc_image image = {kSide, kSide, 1, ASTCENC_TYPE_U8, &slice};
        const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        std::vector<uint8_t> data(CalculateImageSize(kSide, kSide, kTexFormatASTC_RGBA_6x6));
        astcenc_compress_image(context, &image, &swizzle, data.data(), data.size(), 0);
        astcenc_context_free(context);
        return data;
    }();
    return blocks;
}

void BM_DecompressNativeASTC6x6(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = AstcBlocks();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        if (!DecompressNativeTextureFormat(kTexFormatASTC_RGBA_6x6, kTexFormatRGBA32, kSide, kSide, blocks.data(),
                                           blocks.size(), kSide, kSide, pixels.data()))
            state.SkipWithError("decode failed");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_DecompressNativeASTC6x6)->Unit(benchmark::kMillisecond);

void BM_AstcencDecompress6x6(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = AstcBlocks();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, 6, 6, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    void* slice = pixels.data();
    astcenc_image image = {kSide, kSide, 1, ASTCENC_TYPE_U8, &slice};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    for (auto _ : state)
    {
        astcenc_decompress_reset(context);
        if (astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &swizzle, 0) != ASTCENC_SUCCESS)
            state.SkipWithError("decode failed");
        benchmark::ClobberMemory();
    }
    astcenc_context_free(context);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_AstcencDecompress6x6)->Unit(benchmark::kMillisecond);
} // namespace
