#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

#include <cstring>

namespace
{
constexpr size_t kBlockAlignment = 16;
constexpr size_t kInitialBlockSlots = 256;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelIdentifier label)
    : m_WrittenSize(0), m_LockCount(0), m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(kInitialBlockSlots);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        LabeledFree(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    if (count > m_Blocks.capacity())
    {
        // The pointer array at least doubles, so growth stays amortised.
        const size_t doubled = m_Blocks.capacity() * 2;
        m_Blocks.reserve(count > doubled ? count : doubled);
    }
    while (m_Blocks.size() < count)
    {
        uint8_t* block = static_cast<uint8_t*>(LabeledNew(kCacheSize, m_Label, kBlockAlignment, __FILE__, __LINE__));
        // Bytes skipped by alignment are read back: they must not be stale heap contents.
        std::memset(block, 0, kCacheSize);
        m_Blocks.push_back(block);
    }
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_WrittenSize = size;
    ResizeBlocks(size / kCacheSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** outStart, uint8_t** outEnd)
{
    const size_t index = block < 0 ? 0 : static_cast<size_t>(block);
    if (m_Blocks.size() < index + 1)
        ResizeBlocks(index + 1);
    *outStart = m_Blocks[index];
    *outEnd = *outStart + kCacheSize;
    ++m_LockCount;
}
