#pragma once
// OutlineBitGrid: a width × height grid of bits (cell (x, y) is bit x + y·width), one bit per
// cell in 32-bit words. Reads outside the grid find the cell clear; writes there are ignored.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class OutlineBitGrid
{
public:
    OutlineBitGrid() : m_Words(kMemDefault) {}

    // Resizes and clears every cell; negative sizes give an empty grid.
    void Reset(int width, int height);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    size_t GetBitCount() const { return m_BitCount; }

    bool Get(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
            return false;
        const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * m_Width;
        return (m_Words[bit >> 5] >> (bit & 31)) & 1u;
    }
    void Set(int x, int y, bool value);
    void Toggle(int x, int y);
    // Lowest set bit index (row by row from y = 0), or -1 when none is set.
    int64_t FindFirstSet() const;

    bool operator==(const OutlineBitGrid& o) const
    {
        return m_Width == o.m_Width && m_Height == o.m_Height && m_Words == o.m_Words;
    }

private:
    int m_Width = 0;
    int m_Height = 0;
    size_t m_BitCount = 0;
    dynamic_array<uint32_t> m_Words;
};
