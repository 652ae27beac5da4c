#pragma once
// Vertex, index and constant data for the Metal device. The CPU never waits for the GPU to make a
// write safe: dynamic buffers keep four copies and move to the next copy once per frame
// (replacing a copy the GPU may still read), and shader constants go into a ring of 512 KiB
// shared buffers at an advancing cursor, one 64-byte-aligned block per draw.

#include <cstdint>
#include <cstring>
#include <memory>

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
//
// The ring object holds only the four words every draw reads, and no function that is not inline
// is ever handed its address: the buffers and the offset table are kept in an object of their
// own, and the steps that reach them pass plain values. The compiler can then keep a ring that
// is a local of its caller in registers: the caller's writes through a block pointer cannot
// reach it. (Through memory, the position a draw computes would be read back by the next draw
// after the draw's own writes, too long after its store to come straight from it.)
class ConstantRingMetal
{
public:
    static const int32_t kBufferSize = 524288;
    static const int32_t kMaxBuffers = 64;
    static const int32_t kStages = 6;
    static const int32_t kBindings = 31;

    ConstantRingMetal() : m_Storage(new Storage) {}
    ConstantRingMetal(const ConstantRingMetal&) = delete;
    ConstantRingMetal& operator=(const ConstantRingMetal&) = delete;

    void SetDevice(mtl::Device* device) { m_Storage->device = device; }
    // Moves to the next ring buffer, growing the ring when that one may still be read.
    void NextConstantBuffer(uint32_t frame, uint32_t completed) { SwitchedTo(m_Storage->Next(frame, completed)); }
    // The per-draw steps are inline: a draw runs them once each. Where the ring does go through
    // memory (a ring inside another object), each step reads the fields it needs once and stores
    // each field it changes once, as a whole word.
    void BeginDrawBlock()
    {
        // A block still only carried is stepped over unwritten, with the room of its copy: this
        // draw lays out its own and nothing reads the carried one. Cursor and block number move in
        // one add; the carried bit is the shift count (the block's other bits, bits 30 and 31 of
        // the count, are outside the five bits a 32-bit shift takes).
        const uint64_t block = m_Block;
        uint64_t position;
        // The add carries out of the word exactly when the block number comes round to 0.
        if (__builtin_add_overflow(m_Position, kOneBlock + (uint32_t(block) << (uint32_t(block >> 32) & 31)),
                                   &position)) [[unlikely]]
            position = WrapBlockNumbers(position);
        m_Position = position;
        m_Block = 0;
    }
    // Places a constant buffer of a stage in the current block; returns its offset in the block.
    int32_t AllocateConstantBuffer(int32_t stage, int32_t size, int32_t binding)
    {
        if (stage < 0 || stage >= kStages || binding < 0 || binding >= kBindings || size < 0)
            return -1;
        FinishCarry();
        const uint64_t block = m_Block;
        const int32_t offset = BlockSize(block);
        // An offset of 0 is not stored: until the block sets one above 0 every entry reads as 0.
        uint64_t offsetsSet = block & kOffsetsSet;
        if (offset != 0)
        {
            m_Storage->offsets[stage][binding] = (m_Position & ~kCursorMask) | uint32_t(offset);
            offsetsSet = kOffsetsSet;
        }
        m_Block = offsetsSet | uint32_t((offset + size + 63) & ~63);
        return offset;
    }
    // The block size is already a multiple of 64: only allocation changes it, and it rounds up.
    // A block whose carried copy would fit behind it is noted as such, so that writing it and
    // carrying it forward each take one test of one word.
    void FinishDrawBlock(uint32_t frame, uint32_t completed)
    {
        const uint64_t block = m_Block;
        const int64_t size = BlockSize(block);
        const bool carryFits =
            (block & kCarried) == 0 && size > 0 && m_Contents != nullptr && int64_t(Cursor()) + 2 * size <= kBufferSize;
        // Stored on both paths, so that it replaces the store of the steps before it.
        m_Block = (block & ~kCarryFits) | (carryFits ? kCarryFits : 0);
        if (!carryFits) [[unlikely]]
        {
            // Carried, empty, without a buffer, or too near the end for a copy: the block itself
            // may still fit. (A carried block always does: its copy was placed only where it fitted.)
            if (Cursor() + BlockSize(m_Block) > kBufferSize)
                NextConstantBuffer(frame, completed);
            // Not noted: stored so just now, and a move to another buffer clears the note. Saying so
            // lets the compiler take the steps after this one straight to their full paths when
            // the ring's fields go through memory.
            if ((m_Block & kCarryFits) != 0)
                __builtin_unreachable();
        }
    }
    // Carries the frozen block of the last draw forward as the start of the next one. Within a
    // buffer the bytes move only when the next draw first reaches its block (to write, to bind,
    // or through the buffer): most draws lay out a block of their own, and a carried copy nobody
    // reads would cost as much as the draw's own writes.
    void CopyDrawBlockForward(uint32_t frame, uint32_t completed)
    {
        // The usual draw: finished, with a copy that fits behind it (the sign bit). Carrying it
        // sets the carried bit and clears that note in one exclusive-or.
        const uint64_t block = m_Block;
        if (int64_t(block) < 0) [[likely]]
        {
            m_Block = block ^ (kCarryFits | kCarried);
            return;
        }
        const int32_t size = BlockSize(block);
        if (size <= 0 || m_Contents == nullptr)
            return;
        // Carrying a block nobody reached: put it in place so it can be carried on.
        FinishCarry();
        if (int64_t(Cursor()) + 2 * int64_t(size) <= kBufferSize)
            m_Block = (m_Block & ~kCarryFits) | kCarried;
        else
            SwitchedTo(m_Storage->NextWithBlock(frame, completed, m_Contents + Cursor(), size));
    }
    // The per-present bookkeeping that shrinks a ring that stayed partly free for 60 frames.
    void EndFrameConstantRing(uint32_t completed) { m_Storage->EndFrame(completed); }
    // A fresh block at the start of a frame.
    void StartFrame(uint32_t frame, uint32_t completed)
    {
        NextConstantBuffer(frame, completed);
        ResetOffsets();
        m_Block = 0;
    }

private:
    static constexpr uint64_t kOneBlock = uint64_t(1) << 32;
    static constexpr uint64_t kCursorMask = kOneBlock - 1;
    // The block word: the size in the low half, then whether the block is carried (its bytes are
    // still only in the frozen block at the cursor; the copy goes right behind it); in the top
    // bit whether the finished block's copy would fit behind it (never set with the carried bit),
    // and below it whether the block has set an offset above 0 (before that all read as 0).
    static constexpr uint64_t kCarried = kOneBlock;
    static constexpr uint64_t kCarryFits = uint64_t(1) << 63;
    static constexpr uint64_t kOffsetsSet = uint64_t(1) << 62;

    // The ring's buffers and offset table: what a draw reaches only to move to another buffer or to
    // place a constant buffer above offset 0.
    struct Storage
    {
        // Each offset with the number of the block that set it in the high half: one that an
        // earlier block set reads as 0, so starting a block clears all 186 by counting up (a draw
        // sets few).
        uint64_t offsets[kStages][kBindings] = {};
        mtl::Device* device = nullptr;
        mtl::Buffer* buffers[kMaxBuffers] = {};
        int32_t lastUse[kMaxBuffers] = {};
        int32_t count = 4;
        // -1 so that the first move takes slot 0.
        int32_t current = -1;
        int32_t framesCounted = 0;
        int32_t minimumFree = kMaxBuffers;

        Storage() = default;
        Storage(const Storage&) = delete;
        Storage& operator=(const Storage&) = delete;
        ~Storage();
        // Moves to the next buffer; returns its bytes (null without one).
        uint8_t* Next(uint32_t frame, uint32_t completed);
        // The same, bringing the size bytes at block (in the current buffer) to offset 0 of the next.
        uint8_t* NextWithBlock(uint32_t frame, uint32_t completed, const uint8_t* block, int32_t size);
        void EndFrame(uint32_t completed);
    };

    static int32_t BlockSize(uint64_t block) { return int32_t(uint32_t(block)); }
    int32_t Cursor() const { return int32_t(uint32_t(m_Position)); }
    // After a move to another buffer: its bytes, cursor 0, nothing carried into it yet, and whether
    // a copy fits to be looked at again. The block keeps its number and offsets.
    void SwitchedTo(uint8_t* contents)
    {
        m_Contents = contents;
        m_Position &= ~kCursorMask;
        m_Block &= ~(kCarried | kCarryFits);
    }
    // Every offset set before now reads as 0 from here on.
    void ResetOffsets()
    {
        uint64_t position;
        if (__builtin_add_overflow(m_Position, kOneBlock, &position)) [[unlikely]]
            position = WrapBlockNumbers(position);
        m_Position = position;
    }
    // Takes a position whose block number came round to 0; returns it with block number 1. After
    // 2^32 blocks a number comes round again: every offset is forgotten rather than let one that
    // old read as set.
    uint64_t WrapBlockNumbers(uint64_t position)
    {
        std::memset(m_Storage->offsets, 0, sizeof(m_Storage->offsets));
        return kOneBlock | uint32_t(position);
    }
    int32_t Offset(int32_t stage, int32_t binding) const
    {
        if ((m_Block & kOffsetsSet) == 0)
            return 0;
        // Set by this block when the block numbers agree.
        const uint64_t entry = m_Storage->offsets[stage][binding];
        return uint32_t(entry >> 32) == uint32_t(m_Position >> 32) ? int32_t(uint32_t(entry)) : 0;
    }
    // Puts a carried block's bytes in place before anyone can see the block.
    void FinishCarry()
    {
        if ((m_Block & kCarried) == 0) [[likely]]
            return;
        const int32_t size = BlockSize(m_Block);
        CopyBlockBehind(m_Contents + Cursor(), size);
        m_Position += uint32_t(size);
        // A block is carried only with a buffer and a size above 0, so whether its next copy fits
        // is all there is to note.
        m_Block = (m_Block & kOffsetsSet) | uint32_t(size) |
                  (int64_t(Cursor()) + 2 * int64_t(size) <= kBufferSize ? kCarryFits : 0);
    }
    // Copies a block to right behind itself.
    static void CopyBlockBehind(uint8_t* block, int32_t size);

public:
    // Where the constant buffer (stage, binding) of the current block lives.
    // Each of these hands out a way to the block's bytes (the GPU reads a bound block), so a
    // carried block is in place once any of them has answered.
    mtl::Buffer* CurrentBuffer()
    {
        FinishCarry();
        return m_Storage->current >= 0 ? m_Storage->buffers[m_Storage->current] : nullptr;
    }
    uint8_t* BlockPointer(int32_t stage, int32_t binding)
    {
        if (stage < 0 || stage >= kStages || binding < 0 || binding >= kBindings)
            return nullptr;
        // A block noted as finished with room for its copy is in a buffer and not carried.
        if ((m_Block & kCarryFits) != 0) [[likely]]
            return m_Contents + Cursor() + Offset(stage, binding);
        if (m_Contents == nullptr)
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
    int32_t GetCursor() const { return Cursor() + (BlockSize(m_Block) & -int32_t((m_Block >> 32) & 1)); }
    int32_t GetBlockSize() const { return BlockSize(m_Block); }
    int32_t GetBufferCount() const { return m_Storage->count; }
    int32_t GetCurrentIndex() const { return m_Storage->current; }
    // Tests reach the point where block numbers come round without 2^32 draws.
    void SetBlockNumberForTest(uint32_t number) { m_Position = (uint64_t(number) << 32) | uint32_t(Cursor()); }

private:
    // The fields every draw reads and writes, side by side.
    uint8_t* m_Contents = nullptr;
    // The cursor in the low half, the block number in the high half: a draw steps both with one
    // add and one store. The cursor is the start of the current block; while a block is carried
    // but not yet copied, the start of the frozen block it comes from (the carried one follows it).
    uint64_t m_Position = kOneBlock;
    // Size and the block's bits (see kCarried): read, tested and stored as one word.
    uint64_t m_Block = 0;
    std::unique_ptr<Storage> m_Storage;
};
