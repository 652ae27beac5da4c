#pragma once
// Vertex, index and constant data for the Metal device. The CPU never waits for the GPU to make a
// write safe: dynamic buffers keep four copies and move to the next copy once per frame
// (replacing a copy the GPU may still read), and shader constants go into a ring of 512 KiB
// shared buffers at an advancing cursor, one 64-byte-aligned block per draw.

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kits/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class BufferMetal : public GfxBuffer
{
public:
    static const int kCopies = 4;
    explicit BufferMetal(GfxBufferKind kind) : GfxBuffer(kind) {}
    ~BufferMetal() override;

    struct Copy
    {
        mtl::Buffer* buffer = nullptr;
        int64_t writeOffset = -1;
        int64_t writeLength = -1;
        int32_t selectedFrame = 0;
    };
    Copy copies[kCopies];
    int32_t usage = 0;
    int32_t mode = 0;
    bool dynamic = false;
    int32_t current = 0;
    int32_t lastWriteFrame = 0;

    mtl::Buffer* CurrentMetalBuffer() const { return copies[current].buffer; }
};

// Copies a block (a multiple of 64 bytes) in 16-byte pieces. The block was usually written a
// moment ago in pieces of 16 bytes or less: loads that size let the stores still in flight
// hand their bytes straight over, where the wide loads of a library copy would wait for them
// to reach the cache.
inline void CopyConstantBlock(uint8_t* destination, const uint8_t* source, int32_t size)
{
#if defined(__SSE2__)
    for (int32_t offset = 0; offset < size; offset += 64)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + offset));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + offset + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + offset + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + offset + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + offset), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + offset + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + offset + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + offset + 48), d);
    }
#else
    std::memcpy(destination, source, static_cast<size_t>(size));
#endif
}

// The ring of shared constant buffers. Frame numbers come from the device: the frame being
// recorded and the last one the GPU completed.
class ConstantRingMetal
{
public:
    static const int32_t kBufferSize = 524288;
    static const int32_t kMaxBuffers = 64;
    static const int32_t kStages = 6;
    static const int32_t kBindings = 31;

    ConstantRingMetal() = default;
    ~ConstantRingMetal();
    ConstantRingMetal(const ConstantRingMetal&) = delete;
    ConstantRingMetal& operator=(const ConstantRingMetal&) = delete;

    void SetDevice(mtl::Device* device) { m_Device = device; }
    // Moves to the next ring buffer, growing the ring when that one may still be read.
    void NextConstantBuffer(uint32_t frame, uint32_t completed);
    // The per-draw steps are inline: a draw runs them once each.
    void BeginDrawBlock()
    {
        // A block still only carried is stepped over unwritten: this draw lays out its own and
        // nothing reads the carried one. Cursor and block number move in one word; size and carry
        // come in one load.
        const uint64_t sizeAndCarry = std::bit_cast<uint64_t>(m_Block);
        uint64_t position = m_Position + (kOneBlock + (uint32_t(sizeAndCarry) << (sizeAndCarry >> 32)));
        if (position < kOneBlock) [[unlikely]]
            position = WrapBlockNumbers(position);
        // Stored only now, with nothing called since the fields were read: the block size and
        // carry the steps below set replace these stores rather than follow them.
        m_Position = position;
        m_Block = BlockState{};
    }
    // Places a constant buffer of a stage in the current block; returns its offset in the block.
    int32_t AllocateConstantBuffer(int32_t stage, int32_t size, int32_t binding)
    {
        if (stage < 0 || stage >= kStages || binding < 0 || binding >= kBindings || size < 0)
            return -1;
        FinishCarry();
        const int32_t offset = m_Block.size;
        m_Offsets[stage][binding] = (m_Position & ~kCursorMask) | uint32_t(offset);
        m_Block = BlockState{(offset + size + 63) & ~63, 0};
        return offset;
    }
    // The block size is already a multiple of 64: only allocation changes it, and it rounds up.
    void FinishDrawBlock(uint32_t frame, uint32_t completed)
    {
        if (Cursor() + m_Block.size > kBufferSize) [[unlikely]]
            NextConstantBuffer(frame, completed);
    }
    // Carries the frozen block of the last draw forward as the start of the next one. Within a
    // buffer the bytes move only when the next draw first reaches its block (to write, to bind,
    // or through the buffer): most draws lay out a block of their own, and a carried copy nobody
    // reads would cost as much as the draw's own writes.
    void CopyDrawBlockForward(uint32_t frame, uint32_t completed)
    {
        // The usual draw: a block of its own (a size above 0 and nothing carried, one test of the
        // word) whose copy fits behind it in a buffer that exists. Everything else takes the full
        // steps.
        const uint64_t sizeAndCarry = std::bit_cast<uint64_t>(m_Block);
        if (sizeAndCarry - 1 < uint64_t(INT32_MAX) && m_Contents != nullptr &&
            int64_t(Cursor()) + 2 * int64_t(sizeAndCarry) <= kBufferSize) [[likely]]
            m_Block = std::bit_cast<BlockState>(sizeAndCarry | (uint64_t(1) << 32));
        else
            CopyDrawBlockForwardSlowly(frame, completed);
    }
    // The per-present bookkeeping that shrinks a ring that stayed partly free for 60 frames.
    void EndFrameConstantRing(uint32_t completed);
    // A fresh block at the start of a frame.
    void StartFrame(uint32_t frame, uint32_t completed);

private:
    static constexpr uint64_t kOneBlock = uint64_t(1) << 32;
    static constexpr uint64_t kCursorMask = kOneBlock - 1;
    int32_t Cursor() const { return int32_t(uint32_t(m_Position)); }
    void SetCursor(int32_t cursor) { m_Position = (m_Position & ~kCursorMask) | uint32_t(cursor); }
    // Every offset set before now reads as 0 from here on.
    void ResetOffsets()
    {
        uint64_t position = m_Position + kOneBlock;
        if (position < kOneBlock)
            position = WrapBlockNumbers(position);
        m_Position = position;
    }
    // Takes a position whose block number came round to 0; returns it with block number 1.
    uint64_t WrapBlockNumbers(uint64_t position);
    int32_t Offset(int32_t stage, int32_t binding) const
    {
        // Set by this block when the high halves agree: one exclusive-or and compare.
        const uint64_t entry = m_Offsets[stage][binding];
        return ((entry ^ m_Position) & ~kCursorMask) == 0 ? int32_t(uint32_t(entry)) : 0;
    }
    void CopyToNextBuffer(uint32_t frame, uint32_t completed);
    void CopyDrawBlockForwardSlowly(uint32_t frame, uint32_t completed);
    // Puts a carried block's bytes in place before anyone can see the block.
    void FinishCarry()
    {
        if (m_Block.carried == 0) [[likely]]
            return;
        CopyConstantBlock(m_Contents + Cursor() + m_Block.size, m_Contents + Cursor(), m_Block.size);
        m_Position += uint32_t(m_Block.size);
        m_Block = BlockState{m_Block.size, 0};
    }

public:
    // Where the constant buffer (stage, binding) of the current block lives.
    // Each of these hands out a way to the block's bytes (the GPU reads a bound block), so a
    // carried block is in place once any of them has answered.
    mtl::Buffer* CurrentBuffer()
    {
        FinishCarry();
        return m_Buffers[m_Current];
    }
    uint8_t* BlockPointer(int32_t stage, int32_t binding)
    {
        if (m_Contents == nullptr || stage < 0 || stage >= kStages || binding < 0 || binding >= kBindings)
            return nullptr;
        FinishCarry();
        return m_Contents + Cursor() + Offset(stage, binding);
    }
    int32_t BlockOffset(int32_t stage, int32_t binding)
    {
        FinishCarry();
        if (stage < 0 || stage >= kStages || binding < 0 || binding >= kBindings)
            return Cursor();
        return Cursor() + Offset(stage, binding);
    }
    int32_t GetCursor() const { return Cursor() + (m_Block.size & -m_Block.carried); }
    int32_t GetBlockSize() const { return m_Block.size; }
    int32_t GetBufferCount() const { return m_Count; }
    int32_t GetCurrentIndex() const { return m_Current; }
    // Tests reach the point where block numbers come round without 2^32 draws.
    void SetBlockNumberForTest(uint32_t number) { m_Position = (uint64_t(number) << 32) | uint32_t(Cursor()); }

private:
    // The fields every draw reads and writes, side by side.
    uint8_t* m_Contents = nullptr;
    // The cursor in the low half, the block number in the high half: a draw steps both with one
    // add and one store. The cursor is the start of the current block; while a block is carried
    // but not yet copied, the start of the frozen block it comes from (the carried one follows it).
    uint64_t m_Position = kOneBlock;
    // Together so that a draw's block size and carry go out in one store and are read and tested
    // as one word (the size in the low half). Every step stores the pair whole, so that a read of
    // the word never needs the bytes of two stores still in flight.
    struct BlockState
    {
        int32_t size = 0;
        int32_t carried = 0;
    };
    BlockState m_Block;
    static_assert(std::endian::native == std::endian::little && sizeof(BlockState) == 8);
    // Each offset with the number of the block that set it in the high half: one that an earlier
    // block set reads as 0, so starting a block clears all 186 by counting up (a draw sets few).
    uint64_t m_Offsets[kStages][kBindings] = {};
    mtl::Device* m_Device = nullptr;
    mtl::Buffer* m_Buffers[kMaxBuffers] = {};
    int32_t m_LastUse[kMaxBuffers] = {};
    int32_t m_Count = 4;
    // -1 so that the first NextConstantBuffer takes slot 0.
    int32_t m_Current = -1;
    int32_t m_FramesCounted = 0;
    int32_t m_MinimumFree = kMaxBuffers;
};
