#include "Runtime/Core/Compression/CompressorFactory.h"
#include "Runtime/Core/Compression/Lz4Decompressor.h"
#include "Runtime/Core/Compression/Tests/CompressionTestHelpers.h"

#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace
{
// Compressible data and its LZ4 block, with a decoder that works on exact-size copies of
// its buffers so that the sanitizer sees any access outside them.
struct Lz4Fixture
{
    Lz4Fixture()
    {
        data = MakeCompressibleData(50000, 11);
        packed.resize(LZ4_compressBound(static_cast<int>(data.size())));
        const int size =
            LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(packed.data()),
                                 static_cast<int>(data.size()), static_cast<int>(packed.size()));
        packed.resize(size > 0 ? size : 0);
    }

    bool Decode(const std::vector<uint8_t>& input, size_t capacity, size_t* produced = nullptr)
    {
        std::vector<uint8_t> in(input);
        std::vector<uint8_t> out(capacity);
        size_t inSize = in.size();
        size_t outSize = out.size();
        const bool ok = decoder.Decompress(in.data(), &inSize, out.data(), &outSize);
        if (produced)
            *produced = outSize;
        EXPECT_LE(outSize, capacity);
        decoded.assign(out.begin(), out.begin() + std::min(outSize, capacity));
        return ok;
    }

    Lz4Decompressor decoder;
    std::vector<uint8_t> decoded; // of the last Decode
    std::vector<uint8_t> data;
    std::vector<uint8_t> packed;
};
}

TEST(Lz4Decompressor, DecodesABlockIntoALargerDestination)
{
    Lz4Fixture f;
    ASSERT_FALSE(f.packed.empty());
    size_t produced = 0;
    EXPECT_TRUE(f.Decode(f.packed, f.data.size() + 100, &produced));
    EXPECT_EQ(produced, f.data.size());
    EXPECT_EQ(f.decoded, f.data);
}

TEST(Lz4Decompressor, FailsOnADestinationSmallerThanTheData)
{
    Lz4Fixture f;
    for (size_t capacity : {size_t(0), size_t(1), f.data.size() / 2, f.data.size() - 1})
    {
        SCOPED_TRACE(capacity);
        EXPECT_FALSE(f.Decode(f.packed, capacity));
    }
}

TEST(Lz4Decompressor, RefusesSizesAboveTheLimitWithoutTouchingTheBuffers)
{
    Lz4Fixture f;
    uint8_t out[32];
    memset(out, 0xAA, sizeof(out));
    size_t inSize = 2147483647u;
    size_t outSize = sizeof(out);
    EXPECT_FALSE(f.decoder.Decompress(f.packed.data(), &inSize, out, &outSize));
    EXPECT_EQ(outSize, sizeof(out));

    inSize = f.packed.size();
    outSize = 2147483647u;
    EXPECT_FALSE(f.decoder.Decompress(f.packed.data(), &inSize, out, &outSize));
    EXPECT_EQ(outSize, 2147483647u);
    for (uint8_t b : out)
        ASSERT_EQ(b, 0xAA);
}

TEST(Lz4Decompressor, TruncatedInputNeverYieldsTheWholeBlock)
{
    Lz4Fixture f;
    const std::vector<uint8_t>& packed = f.packed;
    EXPECT_FALSE(f.Decode(std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2), f.data.size()));
    for (size_t length = 0; length < packed.size(); length += 1 + length / 64)
    {
        size_t produced = 0;
        const bool ok =
            f.Decode(std::vector<uint8_t>(packed.begin(), packed.begin() + length), f.data.size(), &produced);
        ASSERT_FALSE(ok && produced == f.data.size()) << length;
    }
}

TEST(Lz4Decompressor, CorruptInputStaysInBounds)
{
    Lz4Fixture f;
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round)
    {
        std::vector<uint8_t> corrupt(f.packed);
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i)
            corrupt[random() % corrupt.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        f.Decode(corrupt, f.data.size());
    }
    EXPECT_FALSE(f.Decode(MakeRandomData(4096, 9), f.data.size()));
}

TEST(Lz4Decompressor, DecodesLz4HCBlocksThroughTheFactory)
{
    const std::vector<uint8_t> data = MakeCompressibleData(50000, 12);
    std::vector<uint8_t> hc(LZ4_compressBound(static_cast<int>(data.size())));
    const int size = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(hc.data()),
                                     static_cast<int>(data.size()), static_cast<int>(hc.size()), LZ4HC_CLEVEL_MAX);
    ASSERT_GT(size, 0);
    hc.resize(size);

    IDecompressor* lz4hc = CreateDecompressor(kCompressionLz4HC, kMemFile);
    ASSERT_NE(lz4hc, nullptr);
    std::vector<uint8_t> out(data.size());
    size_t inSize = hc.size();
    size_t outSize = out.size();
    EXPECT_TRUE(lz4hc->Decompress(hc.data(), &inSize, out.data(), &outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_EQ(out, data);
    DestroyDecompressor(lz4hc, kMemFile);
}

TEST(Lz4Decompressor, HasNoStreamDecoder)
{
    Lz4Decompressor decoder;
    EXPECT_EQ(decoder.GetCompressionType(), 2);
    void* state = nullptr;
    EXPECT_FALSE(decoder.CreateStream(&state));
    EXPECT_EQ(state, nullptr);
    uint8_t in[8] = {};
    size_t inSize = sizeof(in), outSize = 0;
    EXPECT_FALSE(decoder.DecompressStream(state, in, &inSize, nullptr, &outSize, true));
    decoder.ReleaseStream(state);
}
