#include "Runtime/Serialize/BinaryReadTransfer.h"

#include "Runtime/Serialize/CacheReaderBase.h"

template<bool kSwap>
int32_t BinaryReadTransfer<kSwap>::RefuseArrayCount(int32_t count, size_t minimumElementSize)
{
    if (m_Cache.IsOutOfBounds())
        return 0;
    // Elements of no bytes still take one each here, so a count never exceeds the bytes left.
    const uint64_t needed =
        count < 0 ? UINT64_MAX : static_cast<uint64_t>(count) * (minimumElementSize ? minimumElementSize : 1);
    if (needed <= m_Cache.GetRemainingBytes())
        return count;
    // Reported through the bounds check (once per run); nothing is allocated for it.
    m_Cache.CheckBounds(m_Cache.GetPosition(), needed > SIZE_MAX / 2 ? SIZE_MAX / 2 : static_cast<size_t>(needed));
    return 0;
}

template<bool kSwap>
void BinaryReadTransfer<kSwap>::TransferTypelessData(uint32_t& byteCount, const char* name, TransferMetaFlags metaFlags)
{
    byteCount = static_cast<uint32_t>(ReadArrayCount(1));
}

template<bool kSwap>
void BinaryReadTransfer<kSwap>::ReadArrayData(uint32_t byteCount, void* destination)
{
    if (byteCount == 0)
        return;
    if (destination != nullptr)
        m_Cache.ReadLarge(destination, byteCount);
    else
        m_Cache.Skip(byteCount);
    m_Cache.Align4();
}

template class BinaryReadTransfer<false>;
template class BinaryReadTransfer<true>;
