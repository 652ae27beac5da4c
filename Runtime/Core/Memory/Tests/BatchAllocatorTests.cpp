#include "Runtime/Core/Memory/BatchAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace
{
struct Node
{
    double weight;
    int index;
};
struct Header
{
    Node* nodes;
    uint8_t* flags;
    int count;
};
}

TEST(BatchAllocator, LaysOutMembersAndPatchesEveryPointer)
{
    Header* header = nullptr;
    int32_t* indices = nullptr;
    BatchAllocator batch;
    const int h = batch.Add(&header, -1, sizeof(Header), 1, 8);
    EXPECT_EQ(batch.Add(reinterpret_cast<void*>(offsetof(Header, nodes)), h, sizeof(Node), 3, 16), 1);
    batch.Add(reinterpret_cast<void*>(offsetof(Header, flags)), h, 1, 5, 1);
    batch.Add(&indices, -1, sizeof(int32_t), 4, 4);
    // header 0..24, nodes at 32 (3 x 16 = 48), flags at 80 (5), indices at 88 (16)
    EXPECT_EQ(batch.GetTotalSize(), 104u);
    EXPECT_EQ(batch.GetAlignment(), 16u);

    void* block = batch.Commit(kMemDefault);
    ASSERT_NE(block, nullptr);
    char* base = static_cast<char*>(block);
    EXPECT_EQ(reinterpret_cast<char*>(header), base);
    EXPECT_EQ(reinterpret_cast<char*>(header->nodes), base + 32);
    EXPECT_EQ(reinterpret_cast<char*>(header->flags), base + 80);
    EXPECT_EQ(reinterpret_cast<char*>(indices), base + 88);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    header->nodes[2].index = 7;
    indices[3] = 9;
    LabeledFree(block, kMemDefault);
}

TEST(BatchAllocator, OverflowingSizesFailTheCommit)
{
    void* a = nullptr;
    void* b = nullptr;
    BatchAllocator batch;
    batch.Add(&a, -1, 16, 2, 16);
    testing::internal::CaptureStdout();
    EXPECT_EQ(batch.Add(&b, -1, SIZE_MAX / 2, 4, 16), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(batch.Commit(kMemDefault), nullptr);
    EXPECT_EQ(a, nullptr); // nothing patched
}
