#include "Runtime/Core/Geometry/OutlineBitGrid.h"

void OutlineBitGrid::Reset(int width, int height)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    m_Width = width;
    m_Height = height;
    m_BitCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_Words.clear();
    m_Words.resize_initialized((m_BitCount + 31) / 32, 0u);
}

void OutlineBitGrid::Set(int x, int y, bool value)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * m_Width;
    if (value)
        m_Words[bit >> 5] |= 1u << (bit & 31);
    else
        m_Words[bit >> 5] &= ~(1u << (bit & 31));
}

void OutlineBitGrid::Toggle(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * m_Width;
    m_Words[bit >> 5] ^= 1u << (bit & 31);
}

int64_t OutlineBitGrid::FindFirstSet() const
{
    for (size_t w = 0; w < m_Words.size(); ++w)
    {
        if (m_Words[w] != 0)
            return static_cast<int64_t>(w * 32 + __builtin_ctz(m_Words[w]));
    }
    return -1;
}
