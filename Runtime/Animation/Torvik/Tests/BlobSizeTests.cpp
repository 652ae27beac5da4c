#include "Runtime/Animation/Torvik/Blob.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Xform.h"

namespace
{
using torvik::float3;
using torvik::OffsetPtr;
using torvik::xform;

// Shaped like an avatar's evaluation memory: three transforms, a vector, a float and two flags.
struct TransformMemory
{
    xform a, b, c;
    float3 v;
    float f;
    bool first, second;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(a);
        TRANSFER(b);
        TRANSFER(c);
        TRANSFER(v);
        TRANSFER(f);
        TRANSFER(first);
        TRANSFER(second);
    }
    TORVIK_BLOB_RECORD("TransformMemory")
};

// Shaped like a controller memory: counts, pointers and a flag.
struct PointerMemory
{
    uint32_t firstCount;
    OffsetPtr<float> first;
    uint32_t secondCount;
    OffsetPtr<float> second;
    OffsetPtr<uint32_t> third;
    uint32_t flags;
    bool active;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(firstCount);
        torvik::TransferOffsetArray(transfer, first, firstCount, "first");
        TRANSFER(secondCount);
        torvik::TransferOffsetArray(transfer, second, secondCount, "second");
        torvik::TransferOffsetPtr(transfer, third, "third");
        TRANSFER(flags);
        TRANSFER(active);
    }
    TORVIK_BLOB_RECORD("PointerMemory")
};

struct Inner
{
    uint16_t tag;
    uint32_t count;
    OffsetPtr<uint8_t> bytes;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(tag);
        TRANSFER(count);
        torvik::TransferOffsetArray(transfer, bytes, count, "bytes");
    }
    TORVIK_BLOB_RECORD("Inner")
};

struct Outer
{
    uint32_t wordCount;
    OffsetPtr<uint32_t> words;
    Inner inner;
    uint32_t innerCount;
    OffsetPtr<Inner> inners;
    float last;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(wordCount);
        torvik::TransferOffsetArray(transfer, words, wordCount, "words");
        TRANSFER(inner);
        TRANSFER(innerCount);
        torvik::TransferOffsetArray(transfer, inners, innerCount, "inners");
        TRANSFER(last);
    }
    TORVIK_BLOB_RECORD("Outer")
};

TEST(BlobSize, RecordSizesFollowTheAlignmentRulesForBothOffsetWidths)
{
    TransformMemory transforms;
    PointerMemory pointers{};
    Outer outer{};
    struct Row
    {
        const char* what;
        size_t wide, narrow, inMemory;
    } rows[] = {
        {"three xform, float3, float, two bools", torvik::BlobSizeOf(transforms, true),
         torvik::BlobSizeOf(transforms, false), sizeof(TransformMemory)},
        {"uint32, ptr, uint32, ptr, ptr, uint32, bool", torvik::BlobSizeOf(pointers, true),
         torvik::BlobSizeOf(pointers, false), sizeof(PointerMemory)},
        {"nested record between arrays", torvik::BlobSizeOf(outer, true), torvik::BlobSizeOf(outer, false),
         sizeof(Outer)},
    };
    const size_t expected[] = {176, 48, 56};
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(rows[i].wide, expected[i]);
        EXPECT_EQ(rows[i].narrow, expected[i]);
        EXPECT_EQ(rows[i].inMemory, expected[i]);
    }
}

std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& blob)
{
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

// The golden record: three words, a nested record with two bytes, and one nested array element
// that carries one byte of its own.
struct Golden
{
    uint32_t words[3] = {0x11111111, 0x22222222, 0x33333333};
    uint8_t innerBytes[2] = {0xa1, 0xa2};
    uint8_t elementBytes[1] = {0xb1};
    Inner element{};
    Outer outer{};

    Golden()
    {
        element.tag = 0x0e0e;
        element.count = 1;
        element.bytes.Set(elementBytes);
        outer.wordCount = 3;
        outer.words.Set(words);
        outer.inner.tag = 0x0d0d;
        outer.inner.count = 2;
        outer.inner.bytes.Set(innerBytes);
        outer.innerCount = 1;
        outer.inners.Set(&element);
        outer.last = 1.0f;
    }
    Golden(const Golden&) = delete;
};

TEST(BlobWriteTransfer, WritesAnimationRecordsDepthFirstWithEightAndFourByteOffsets)
{
    Golden golden;
    // Layout (in-memory layout of Outer, 56 bytes): wordCount 0, words 8, inner 16 (tag 16,
    // count 20, bytes 24), innerCount 32, inners 40, last 48. Targets follow in field order,
    // depth first: words at 56 (12 bytes), inner's bytes at 68 (2), the element at 72 (16), the
    // element's byte at 88.
    const std::vector<uint8_t> wide = {
        0x03, 0,    0,    0,    0,    0,    0,    0,    // wordCount, padding
        48,   0,    0,    0,    0,    0,    0,    0,    // words: 56 - 8
        0x0d, 0x0d, 0,    0,    0x02, 0,    0,    0,    // inner.tag, inner.count
        44,   0,    0,    0,    0,    0,    0,    0,    // inner.bytes: 68 - 24
        0x01, 0,    0,    0,    0,    0,    0,    0,    // innerCount
        32,   0,    0,    0,    0,    0,    0,    0,    // inners: 72 - 40
        0,    0,    0x80, 0x3f, 0,    0,    0,    0,    // last = 1.0f, record padding
        0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, // words
        0x33, 0x33, 0x33, 0x33, 0xa1, 0xa2, 0,    0,    // inner's bytes, padding to 8
        0x0e, 0x0e, 0,    0,    0x01, 0,    0,    0,    // element.tag, element.count
        8,    0,    0,    0,    0,    0,    0,    0,    // element.bytes: 88 - 80
        0xb1,                                           // element's byte
    };
    // Four-byte offsets keep every pointer on its 8-byte place: only the high words are gone.
    std::vector<uint8_t> narrow = wide;

    dynamic_array<uint8_t> wideBlob(kMemTempAlloc);
    torvik::WriteBlob(wideBlob, golden.outer);
    EXPECT_EQ(Bytes(wideBlob), wide);

    dynamic_array<uint8_t> narrowBlob(kMemTempAlloc);
    torvik::WriteBlob(narrowBlob, golden.outer, 1);
    EXPECT_EQ(Bytes(narrowBlob), narrow);

    // The written blob is itself a valid record: its pointers resolve inside it.
    alignas(16) uint8_t copy[128];
    std::memcpy(copy, wideBlob.data(), wideBlob.size());
    const Outer* read = reinterpret_cast<const Outer*>(copy);
    EXPECT_EQ(read->words[2], 0x33333333u);
    EXPECT_EQ(read->inner.bytes[1], 0xa2);
    EXPECT_EQ(read->inners[0].bytes[0], 0xb1);
    EXPECT_EQ(read->last, 1.0f);
}

TEST(BlobWriteTransfer, EmptyArraysWriteZeroCountAndNullOffset)
{
    PointerMemory memory{};
    memory.flags = 7;
    memory.active = true;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    torvik::WriteBlob(blob, memory);
    ASSERT_EQ(blob.size(), 48u);
    std::vector<uint8_t> expected(48, 0);
    expected[40] = 7;
    expected[44] = 1;
    EXPECT_EQ(Bytes(blob), expected);
}
} // namespace
