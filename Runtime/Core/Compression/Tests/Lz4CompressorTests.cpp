#include "Runtime/Core/Compression/Lz4Compressor.h"
#include "Runtime/Core/Compression/Lz4Decompressor.h"
#include "Runtime/Core/Compression/Tests/CompressionTestHelpers.h"

#include <gtest/gtest.h>
#include <lz4.h>

TEST(Lz4Compressor, RoundTripsThroughTheDecoder)
{
    struct Case
    {
        size_t size;
        bool compressible;
    };
    const Case cases[] = {{1, true}, {100, true}, {65536 + 3, true}, {1 << 20, true}, {1000, false}, {200000, false}};
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << (c.compressible ? " compressible" : " random"));
        const std::vector<uint8_t> data = c.compressible ? MakeCompressibleData(c.size, 7) : MakeRandomData(c.size, 7);

        size_t packedSize = compressor.GetMaxCompressedSize(data.size());
        ASSERT_EQ(packedSize, static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
        std::vector<uint8_t> packed(packedSize);
        ASSERT_TRUE(compressor.Compress(data.data(), data.size(), packed.data(), &packedSize, 9));
        ASSERT_GT(packedSize, 0u);
        ASSERT_LE(packedSize, packed.size());
        if (c.compressible && c.size > 1000)
        {
            EXPECT_LT(packedSize, data.size() / 2);
        }
        packed.resize(packedSize);

        std::vector<uint8_t> unpacked(data.size());
        size_t inSize = packed.size();
        size_t outSize = unpacked.size();
        ASSERT_TRUE(decompressor.Decompress(packed.data(), &inSize, unpacked.data(), &outSize));
        EXPECT_EQ(outSize, data.size());
        EXPECT_EQ(inSize, packed.size());
        EXPECT_EQ(unpacked, data);
    }
}

TEST(Lz4Compressor, RefusesSizesAboveTheLimitWithoutTouchingTheBuffers)
{
    Lz4Compressor compressor;
    uint8_t source[16] = {1, 2, 3};
    uint8_t destination[64] = {};
    const uint8_t before[64] = {};

    size_t destinationSize = sizeof(destination);
    EXPECT_FALSE(compressor.Compress(source, 2147483647u, destination, &destinationSize, 0));
    EXPECT_EQ(destinationSize, sizeof(destination));

    destinationSize = 2147483647u;
    EXPECT_FALSE(compressor.Compress(source, sizeof(source), destination, &destinationSize, 0));
    EXPECT_EQ(destinationSize, 2147483647u);
    EXPECT_EQ(memcmp(destination, before, sizeof(destination)), 0);

    EXPECT_EQ(compressor.GetMaxCompressedSize(2147483647u), 0u);
    EXPECT_GT(compressor.GetMaxCompressedSize(0), 0u);
}

TEST(Lz4Compressor, FailsWhenTheOutputDoesNotFit)
{
    Lz4Compressor compressor;
    const std::vector<uint8_t> data = MakeRandomData(4096, 3);
    std::vector<uint8_t> packed(1024); // exact size: the sanitizer sees any write past it
    size_t packedSize = packed.size();
    EXPECT_FALSE(compressor.Compress(data.data(), data.size(), packed.data(), &packedSize, 0));
    EXPECT_EQ(packedSize, 0u);
}

TEST(Lz4Compressor, HasNoStreamEncoder)
{
    Lz4Compressor compressor;
    EXPECT_EQ(compressor.GetCompressionType(), 2);
    void* state = nullptr;
    EXPECT_FALSE(compressor.CreateStream(&state, 0));
    EXPECT_EQ(state, nullptr);
    size_t in = 0, out = 0;
    EXPECT_FALSE(compressor.CompressStream(state, nullptr, &in, nullptr, &out, true));
    compressor.ReleaseStream(state);
}
