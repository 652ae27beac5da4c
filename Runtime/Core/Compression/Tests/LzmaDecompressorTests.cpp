#include "Runtime/Core/Compression/CompressorFactory.h"
#include "Runtime/Core/Compression/LzmaDecompressor.h"
#include "Runtime/Core/Compression/Tests/CompressionTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace
{
// Decodes a whole block in one call; both buffers are exact-size copies so that the
// sanitizer sees any access outside them.
bool DecodeWhole(const std::vector<uint8_t>& block, size_t capacity, std::vector<uint8_t>& out,
                 size_t* consumed = nullptr)
{
    LzmaDecompressor decoder;
    std::vector<uint8_t> in(block);
    out.assign(capacity, 0);
    size_t inSize = in.size();
    size_t outSize = out.size();
    const bool ok = decoder.Decompress(in.data(), &inSize, out.data(), &outSize);
    EXPECT_LE(outSize, capacity);
    if (ok)
    {
        EXPECT_LE(inSize, block.size());
        out.resize(outSize);
    }
    if (consumed)
        *consumed = inSize;
    return ok;
}

// Streams a block the way the archive reader does: input in pieces of at most `piece`
// bytes (the first at least 5), output in windows of at most `window` bytes, until
// `expected` bytes came out (the block's size, or less to stop early), a call fails, or a
// call makes no progress.
bool DecodeStreamed(void* state, const std::vector<uint8_t>& block, size_t expected, size_t piece, size_t window,
                    std::vector<uint8_t>& out)
{
    LzmaDecompressor decoder;
    out.clear();
    size_t position = 0;
    while (out.size() < expected)
    {
        const size_t available = std::min(position == 0 ? std::max<size_t>(piece, 5) : piece, block.size() - position);
        std::vector<uint8_t> in(block.begin() + position, block.begin() + position + available);
        std::vector<uint8_t> w(std::min(window, expected - out.size()));
        // As the reader sets it: all input is there and this window ends the output.
        const bool isLast = position + available == block.size() && out.size() + w.size() == expected;
        size_t inSize = in.size();
        size_t outSize = w.size();
        if (!decoder.DecompressStream(state, in.data(), &inSize, w.data(), &outSize, isLast))
            return false;
        EXPECT_LE(inSize, available);
        EXPECT_LE(outSize, w.size());
        if (inSize == 0 && outSize == 0)
        {
            return false;
        }
        position += inSize;
        out.insert(out.end(), w.begin(), w.begin() + outSize);
    }
    return true;
}

std::vector<uint8_t> WithClaimedDictionary(std::vector<uint8_t> block, uint32_t size)
{
    for (int i = 0; i < 4; ++i)
        block[1 + i] = static_cast<uint8_t>(size >> (8 * i));
    return block;
}

// "Convoy sighted at dawn. Convoy sighted at dawn. Convoy sighted at dusk.\n" as written by
// `xz --format=lzma` (xz 5.4.1): properties (8 MiB dictionary), 8 size bytes of "unknown",
// then the stream with its end mark.
const uint8_t kXzLzmaFile[] = {0x5d, 0x00, 0x00, 0x80, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00,
                               0x21, 0x9b, 0xc9, 0xc7, 0x99, 0xf5, 0xc6, 0x6f, 0x20, 0x7a, 0x68, 0x3d, 0x00, 0x68,
                               0x36, 0x1f, 0x4d, 0xf8, 0xa3, 0x11, 0x3a, 0x69, 0xe8, 0x20, 0x93, 0x44, 0x53, 0x24,
                               0x9c, 0x96, 0x2b, 0xfd, 0x71, 0xed, 0x3a, 0x7b, 0xff, 0xfe, 0xfa, 0x68, 0x00};
const char kXzText[] = "Convoy sighted at dawn. Convoy sighted at dawn. Convoy sighted at dusk.\n";
}

TEST(LzmaDecompressor, RoundTripsWholeBlocks)
{
    struct Case
    {
        size_t size;
        uint32_t dictionary;
        bool endMark;
    };
    const Case cases[] = {
        {0, 4096, true}, {1, 4096, true}, {1000, 65536, false}, {300000, 65536, true}, {300000, 1 << 20, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, dictionary " << c.dictionary
                                        << (c.endMark ? ", end mark" : ""));
        const std::vector<uint8_t> data = MakeCompressibleData(c.size, 3);
        const std::vector<uint8_t> block = EncodeLzmaBlock(data, c.dictionary, c.endMark);
        ASSERT_GE(block.size(), 5u);

        std::vector<uint8_t> out;
        size_t consumed = 0;
        ASSERT_TRUE(DecodeWhole(block, data.size() + (c.endMark ? 64 : 0), out, &consumed));
        EXPECT_EQ(out, data);
        if (c.endMark)
        {
            EXPECT_EQ(consumed, block.size());
        }
    }
}

TEST(LzmaDecompressor, DecodesTheXzToolsOutput)
{
    std::vector<uint8_t> block(kXzLzmaFile, kXzLzmaFile + 5);
    block.insert(block.end(), kXzLzmaFile + 13, kXzLzmaFile + sizeof(kXzLzmaFile)); // drop the size field
    const std::vector<uint8_t> text(kXzText, kXzText + sizeof(kXzText) - 1);

    std::vector<uint8_t> out;
    size_t consumed = 0;
    ASSERT_TRUE(DecodeWhole(block, 200, out, &consumed));
    EXPECT_EQ(out, text);
    EXPECT_EQ(consumed, block.size());

    LzmaDecompressor decoder;
    void* state = nullptr;
    ASSERT_TRUE(decoder.CreateStream(&state));
    ASSERT_TRUE(DecodeStreamed(state, block, text.size(), 3, 5, out));
    EXPECT_EQ(out, text);
    EXPECT_LE(LzmaDecompressor::GetStreamDictionarySize(state), 65536u) << "not the 8 MiB the header claims";
    decoder.ReleaseStream(state);
}

TEST(LzmaDecompressor, RoundTripsStreamedBlocksInAnyPieces)
{
    const std::vector<uint8_t> data = MakeCompressibleData(200000, 4);
    const std::vector<uint8_t> block = EncodeLzmaBlock(data, 1 << 16, true);
    ASSERT_FALSE(block.empty());
    const size_t pieces[][2] = {{5, 1}, {13, 7}, {1, 4096}, {65536, 65536}, {1 << 20, 1 << 20}};
    LzmaDecompressor decoder;
    void* state = nullptr;
    for (const auto& p : pieces)
    {
        SCOPED_TRACE(testing::Message() << "input " << p[0] << ", window " << p[1]);
        ASSERT_TRUE(decoder.CreateStream(&state));
        std::vector<uint8_t> out;
        ASSERT_TRUE(DecodeStreamed(state, block, data.size(), p[0], p[1], out));
        EXPECT_EQ(out, data);
        EXPECT_EQ(LzmaDecompressor::GetStreamDictionarySize(state), 65536u);
    }
    decoder.ReleaseStream(state);
}

TEST(LzmaDecompressor, AllocatesNoMoreDictionaryThanTheDataNeeds)
{
    const std::vector<uint8_t> data = MakeCompressibleData(200000, 5);
    const std::vector<uint8_t> block = WithClaimedDictionary(EncodeLzmaBlock(data, 1 << 16, true), 0xFFFFFFFFu);

    std::vector<uint8_t> out;
    ASSERT_TRUE(DecodeWhole(block, data.size(), out)); // the destination is the dictionary
    EXPECT_EQ(out, data);

    LzmaDecompressor decoder;
    void* state = nullptr;
    ASSERT_TRUE(decoder.CreateStream(&state));
    ASSERT_TRUE(DecodeStreamed(state, block, 1000, 4096, 1000, out));
    EXPECT_LE(LzmaDecompressor::GetStreamDictionarySize(state), 65536u);
    ASSERT_TRUE(decoder.CreateStream(&state));
    ASSERT_TRUE(DecodeStreamed(state, block, data.size(), 4096, 65536, out));
    EXPECT_EQ(out, data);
    EXPECT_LE(LzmaDecompressor::GetStreamDictionarySize(state), 2 * data.size());
    decoder.ReleaseStream(state);
}

TEST(LzmaDecompressor, RejectsShortTruncatedAndInvalidBlocks)
{
    const std::vector<uint8_t> data = MakeCompressibleData(20000, 6);
    const std::vector<uint8_t> block = EncodeLzmaBlock(data, 1 << 16, false);
    ASSERT_FALSE(block.empty());
    std::vector<uint8_t> out;

    for (size_t length = 0; length < 5; ++length)
        EXPECT_FALSE(DecodeWhole(std::vector<uint8_t>(block.begin(), block.begin() + length), data.size(), out))
            << length;

    std::vector<uint8_t> badProperties(block);
    badProperties[0] = 225; // lc/lp/pb beyond 9 * 5 * 5
    EXPECT_FALSE(DecodeWhole(badProperties, data.size(), out));

    EXPECT_FALSE(DecodeWhole(std::vector<uint8_t>(block.begin(), block.begin() + block.size() / 2), data.size(), out));
    for (size_t length = 5; length < block.size(); length += 1 + length / 32)
    {
        SCOPED_TRACE(length);
        // A block cut short may still yield a prefix of the data, never anything else.
        if (DecodeWhole(std::vector<uint8_t>(block.begin(), block.begin() + length), data.size(), out))
        {
            ASSERT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
        }
    }
}

TEST(LzmaDecompressor, CorruptBlocksStayInBounds)
{
    const std::vector<uint8_t> data = MakeCompressibleData(30000, 7);
    const std::vector<uint8_t> block = EncodeLzmaBlock(data, 1 << 16, true);
    ASSERT_FALSE(block.empty());
    std::mt19937 random(8);
    LzmaDecompressor decoder;
    void* state = nullptr;
    std::vector<uint8_t> out;
    int failures = 0;
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> corrupt(block);
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < flips; ++i)
            corrupt[5 + random() % (corrupt.size() - 5)] ^= static_cast<uint8_t>(1 + random() % 255);
        if (!DecodeWhole(corrupt, data.size(), out))
            ++failures;
        ASSERT_TRUE(decoder.CreateStream(&state));
        DecodeStreamed(state, corrupt, data.size(), 1000, 4096, out);
    }
    decoder.ReleaseStream(state);
    EXPECT_GT(failures, 0) << "some corruptions must be detected";
}

TEST(LzmaDecompressor, StreamNeedsThePropertiesFirst)
{
    const std::vector<uint8_t> data = MakeCompressibleData(5000, 9);
    const std::vector<uint8_t> block = EncodeLzmaBlock(data, 1 << 16, true);
    LzmaDecompressor decoder;
    void* state = nullptr;
    ASSERT_TRUE(decoder.CreateStream(&state));
    ASSERT_NE(state, nullptr);

    uint8_t window[64];
    memset(window, 0x5A, sizeof(window));
    size_t inSize = 4;
    size_t outSize = sizeof(window);
    EXPECT_FALSE(decoder.DecompressStream(state, block.data(), &inSize, window, &outSize, false));
    for (uint8_t b : window)
        ASSERT_EQ(b, 0x5A) << "nothing decoded";

    std::vector<uint8_t> out;
    ASSERT_TRUE(DecodeStreamed(state, block, data.size(), 100, 100, out));
    EXPECT_EQ(out, data);

    size_t none = 0;
    outSize = sizeof(window);
    EXPECT_FALSE(decoder.DecompressStream(nullptr, block.data(), &none, window, &outSize, true));
    decoder.ReleaseStream(state);
    decoder.ReleaseStream(nullptr);
}

TEST(LzmaDecompressor, CreateStreamResetsAStateInUse)
{
    const std::vector<uint8_t> first = MakeCompressibleData(40000, 10);
    const std::vector<uint8_t> second = MakeCompressibleData(30000, 11);
    const std::vector<uint8_t> firstBlock = EncodeLzmaBlock(first, 1 << 16, true);
    const std::vector<uint8_t> secondBlock = EncodeLzmaBlock(second, 1 << 20, false);
    LzmaDecompressor decoder;
    void* state = nullptr;
    ASSERT_TRUE(decoder.CreateStream(&state));
    std::vector<uint8_t> out;
    ASSERT_TRUE(DecodeStreamed(state, firstBlock, 10000, 512, 4096, out)); // stop half way

    void* const before = state;
    ASSERT_TRUE(decoder.CreateStream(&state));
    EXPECT_EQ(state, before);
    EXPECT_EQ(LzmaDecompressor::GetStreamDictionarySize(state), 0u);
    ASSERT_TRUE(DecodeStreamed(state, secondBlock, second.size(), 512, 4096, out));
    EXPECT_EQ(out, second);
    decoder.ReleaseStream(state);
}

TEST(LzmaDecompressor, TruncatedStreamStopsWithoutInventingData)
{
    const std::vector<uint8_t> data = MakeCompressibleData(50000, 12);
    const std::vector<uint8_t> block = EncodeLzmaBlock(data, 1 << 16, true);
    const std::vector<uint8_t> half(block.begin(), block.begin() + block.size() / 2);
    LzmaDecompressor decoder;
    void* state = nullptr;
    ASSERT_TRUE(decoder.CreateStream(&state));
    std::vector<uint8_t> out;
    EXPECT_FALSE(DecodeStreamed(state, half, data.size(), 4096, 4096, out));
    EXPECT_LT(out.size(), data.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    decoder.ReleaseStream(state);
}
