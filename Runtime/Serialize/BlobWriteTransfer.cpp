#include "Runtime/Serialize/BlobWriteTransfer.h"

namespace
{
size_t RoundUp(size_t value, size_t alignment)
{
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) & ~(alignment - 1);
}
}

BlobWriteTransfer::BlobWriteTransfer(dynamic_array<uint8_t>& buffer, uint32_t flags, int32_t targetPlatform)
    : m_Buffer(buffer)
    , m_TargetPlatform(targetPlatform)
    , m_ReservePending(true)
    , m_FoldDuplicates(false)
    , m_WideOffsets(targetPlatform == -2 || targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25)
    , m_Swap((flags & kSwapEndianess) != 0)
{
    m_Flags = flags;
    m_MemLabel = 0;
}

void BlobWriteTransfer::ReserveAligned(size_t size, const void* source, size_t alignment)
{
    const size_t base = RoundUp(m_Buffer.size(), alignment);
    m_Contexts.push_back({base, 0, source, size});
    m_Buffer.resize_initialized(base + size, 0);
    m_ReservePending = false;
}

void BlobWriteTransfer::PopContext()
{
    if (!m_Contexts.empty())
        m_Contexts.pop_back();
}

void BlobWriteTransfer::AlignCursor(size_t alignment)
{
    if (m_Contexts.empty())
        return;
    Context& context = m_Contexts.back();
    context.cursor = RoundUp(context.base + context.cursor, alignment) - context.base;
}

void BlobWriteTransfer::WriteScalar(const void* value, size_t size)
{
    if (m_Contexts.empty())
        ReserveAligned(size, value, size);
    Context& context = m_Contexts.back();
    const size_t position = context.base + context.cursor;
    // A transfer function that writes past what its structure reserved still stays inside the buffer.
    if (position + size > m_Buffer.size())
        m_Buffer.resize_initialized(position + size, 0);
    uint8_t* out = m_Buffer.data() + position;
    if (m_Swap)
        for (size_t i = 0; i < size; ++i)
            out[i] = static_cast<const uint8_t*>(value)[size - 1 - i];
    else
        std::memcpy(out, value, size);
    context.cursor += size;
}

void BlobWriteTransfer::WriteOffset(size_t position, int64_t offset)
{
    const size_t width = GetOffsetPtrSize();
    if (position + width > m_Buffer.size())
        m_Buffer.resize_initialized(position + width, 0);
    uint8_t bytes[8];
    if (width == 8)
    {
        std::memcpy(bytes, &offset, 8);
    }
    else
    {
        const int32_t narrow = static_cast<int32_t>(offset);
        std::memcpy(bytes, &narrow, 4);
    }
    uint8_t* out = m_Buffer.data() + position;
    for (size_t i = 0; i < width; ++i)
        out[i] = m_Swap ? bytes[width - 1 - i] : bytes[i];
}

void BlobWriteTransfer::BeginOffsetPtr(bool notNull, OffsetPtrRecord& record, size_t targetAlignment)
{
    m_ReservePending = notNull;
    if (m_Contexts.empty())
        ReserveAligned(GetOffsetPtrSize(), nullptr, GetOffsetPtrSize());
    Context& context = m_Contexts.back();
    const size_t pointer = context.base + context.cursor;
    const size_t length = m_Buffer.size();
    const size_t target = RoundUp(length, targetAlignment);
    WriteOffset(pointer, notNull ? static_cast<int64_t>(target) - static_cast<int64_t>(pointer) : 0);
    if (notNull)
        record = {pointer, target, length};
    else
        record = {kNullOffsetMarker, kNullOffsetMarker, kNullOffsetMarker};
    m_Contexts.back().cursor += GetOffsetPtrSize();
}

bool BlobWriteTransfer::IsFinished(size_t begin, size_t end) const
{
    // Bytes an open context has reserved but not yet written are zeros that will change.
    for (const Context& context : m_Contexts)
    {
        const size_t pendingBegin = context.base + context.cursor;
        const size_t pendingEnd = context.base + context.size;
        if (begin < pendingEnd && pendingBegin < end)
            return false;
    }
    return true;
}

void BlobWriteTransfer::EndOffsetPtr(const OffsetPtrRecord& record, size_t alignment)
{
    if (!m_FoldDuplicates || record.targetPosition == kNullOffsetMarker || record.targetPosition == 0)
        return;
    const size_t target = record.targetPosition;
    if (target >= m_Buffer.size())
        return;
    const size_t n = m_Buffer.size() - target;
    const size_t step = alignment ? alignment : 1;
    for (size_t k = 0; k < target && k + n <= record.lengthBeforeTarget; k += step)
    {
        if (!IsFinished(k, k + n) || std::memcmp(m_Buffer.data() + k, m_Buffer.data() + target, n) != 0)
            continue;
        WriteOffset(record.pointerPosition, static_cast<int64_t>(k) - static_cast<int64_t>(record.pointerPosition));
        m_Buffer.resize_initialized(record.lengthBeforeTarget, 0);
        return;
    }
}
