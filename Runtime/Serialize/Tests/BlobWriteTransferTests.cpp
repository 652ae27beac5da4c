#include "Runtime/Serialize/BlobWriteTransfer.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
struct IntAndPointer
{
    int32_t value;
    float* target;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(value);
        transfer.TransferOffsetPtr(target, "target");
    }
    static const char* GetTypeString() { return "IntAndPointer"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
};

struct TwoArrays
{
    uint32_t firstCount;
    float* first;
    uint32_t secondCount;
    float* second;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(firstCount);
        transfer.TransferOffsetPtrArray(first, firstCount, "first");
        TRANSFER(secondCount);
        transfer.TransferOffsetPtrArray(second, secondCount, "second");
    }
    static const char* GetTypeString() { return "TwoArrays"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
};

template<class T>
T ReadAt(const dynamic_array<uint8_t>& blob, size_t position)
{
    T value;
    std::memcpy(&value, blob.data() + position, sizeof(T));
    return value;
}

TEST(BlobWriteTransfer, RootWithIntAndWideOffsetPointerToOneFloat)
{
    float target = 2.5f;
    IntAndPointer root{7, &target};
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer transfer(blob, 0, kTargetPlatformInMemory);
    transfer.Transfer(root, "Base");
    ASSERT_EQ(blob.size(), 20u);
    EXPECT_EQ(ReadAt<int32_t>(blob, 0), 7);
    EXPECT_EQ(ReadAt<int32_t>(blob, 4), 0); // padding stays zero
    EXPECT_EQ(ReadAt<int64_t>(blob, 8), 8); // from the pointer at 8 to the float at 16
    EXPECT_EQ(ReadAt<float>(blob, 16), 2.5f);
}

TEST(BlobWriteTransfer, OffsetWidthFollowsTheTargetPlatformAndNullAppendsNothing)
{
    float target = 1.0f;
    IntAndPointer root{1, &target};
    dynamic_array<uint8_t> narrow(kMemTempAlloc);
    BlobWriteTransfer narrowTransfer(narrow, 0, 1);
    EXPECT_FALSE(narrowTransfer.HasWideOffsets());
    narrowTransfer.Transfer(root, "Base");
    // The 4-byte pointer sits at 4; the root keeps its 16 reserved bytes, the float follows.
    ASSERT_EQ(narrow.size(), 20u);
    EXPECT_EQ(ReadAt<int32_t>(narrow, 4), 12);
    EXPECT_EQ(ReadAt<int64_t>(narrow, 8), 0);

    IntAndPointer empty{3, nullptr};
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer transfer(blob, 0, kTargetPlatformInMemory);
    transfer.Transfer(empty, "Base");
    ASSERT_EQ(blob.size(), 16u);
    EXPECT_EQ(ReadAt<int64_t>(blob, 8), 0);
}

TEST(BlobWriteTransfer, FoldDuplicatesSharesEqualArraysAndMatchesOnlyFinishedBytes)
{
    // Zero-valued arrays: the root's not yet written second half is zeros too, and must not be
    // taken for a copy of the first array.
    float zeros[3] = {0, 0, 0};
    float sameZeros[3] = {0, 0, 0};
    TwoArrays root{3, zeros, 3, sameZeros};
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer transfer(blob, 0, kTargetPlatformInMemory);
    transfer.SetFoldDuplicates(true);
    transfer.Transfer(root, "Base");
    // Root: count 0, pointer 8, count 16, pointer 24; first array at 32; second folded onto it.
    ASSERT_EQ(blob.size(), 44u);
    EXPECT_EQ(ReadAt<uint32_t>(blob, 0), 3u);
    EXPECT_EQ(ReadAt<int64_t>(blob, 8), 24);
    EXPECT_EQ(ReadAt<uint32_t>(blob, 16), 3u);
    EXPECT_EQ(ReadAt<int64_t>(blob, 24), 8); // 24 + 8 = 32: the first copy

    // Without folding both copies are kept.
    dynamic_array<uint8_t> unfolded(kMemTempAlloc);
    BlobWriteTransfer plain(unfolded, 0, kTargetPlatformInMemory);
    plain.Transfer(root, "Base");
    EXPECT_EQ(unfolded.size(), 56u);
    EXPECT_EQ(ReadAt<int64_t>(unfolded, 24), 20);

    // Different contents are not folded.
    float other[3] = {1, 2, 3};
    TwoArrays distinct{3, zeros, 3, other};
    dynamic_array<uint8_t> kept(kMemTempAlloc);
    BlobWriteTransfer folding(kept, 0, kTargetPlatformInMemory);
    folding.SetFoldDuplicates(true);
    folding.Transfer(distinct, "Base");
    EXPECT_EQ(kept.size(), 56u);
    EXPECT_EQ(ReadAt<float>(kept, 48), 2.0f);
}

TEST(BlobWriteTransfer, SwappedOutputReversesEveryScalarAndOffset)
{
    float target = 2.5f;
    IntAndPointer root{0x01020304, &target};
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriteTransfer transfer(blob, kSwapEndianess, kTargetPlatformInMemory);
    transfer.Transfer(root, "Base");
    const std::vector<uint8_t> expected = {
        1,    2,    3, 4, 0, 0, 0, 0, // value, padding
        0,    0,    0, 0, 0, 0, 0, 8, // offset 8, big-endian
        0x40, 0x20, 0, 0,             // 2.5f big-endian
    };
    EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.end()), expected);
}
}
