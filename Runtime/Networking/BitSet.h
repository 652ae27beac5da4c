#pragma once
// A growable set of bits indexed by connection index. Growing keeps the old bits; new bits are
// clear unless asked otherwise; bits past the count read as absent.

#include <cstdint>
#include <vector>

class ConnectionBitSet
{
public:
    uint32_t Count() const { return m_Count; }
    bool Test(uint32_t index) const { return index < m_Count && (m_Words[index / 32] & (1u << (index % 32))) != 0; }
    void Set(uint32_t index, bool on)
    {
        if (index >= m_Count)
            return;
        if (on)
            m_Words[index / 32] |= 1u << (index % 32);
        else
            m_Words[index / 32] &= ~(1u << (index % 32));
    }
    void Resize(uint32_t count, bool newBitsSet = false)
    {
        const uint32_t old = m_Count;
        m_Count = count;
        m_Words.resize((count + 31) / 32, 0);
        for (uint32_t i = old; i < count; ++i)
            Set(i, newBitsSet);
        // Bits beyond the count in the last word stay clear.
        if (count % 32 != 0 && !m_Words.empty())
            m_Words.back() &= (1u << (count % 32)) - 1;
    }
    void Clear()
    {
        m_Count = 0;
        m_Words.clear();
    }
    // The lowest clear bit, or Count() when all are set.
    uint32_t FirstClear() const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
            if (!Test(i))
                return i;
        return m_Count;
    }

private:
    std::vector<uint32_t> m_Words;
    uint32_t m_Count = 0;
};
