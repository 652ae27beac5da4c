#include "Runtime/Textures/TextureDecompression.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Kits/Astc/AstcKit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// ---- ETC family ---------------------------------------------------------------------------------

const int kEtcModifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
                                 {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
const int kEtcDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
const int kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline uint32_t Bits(uint64_t word, int high, int low)
{
    return static_cast<uint32_t>((word >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

inline uint8_t Clamp255(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

inline int Extend4(uint32_t v)
{
    return int(v * 17);
}

inline int Extend5(uint32_t v)
{
    return int((v << 3) | (v >> 2));
}

inline int Extend6(uint32_t v)
{
    return int((v << 2) | (v >> 4));
}

inline int Extend7(uint32_t v)
{
    return int((v << 1) | (v >> 6));
}

// Decodes one ETC1/ETC2 colour block into 16 RGBA texels, row by row
// (texels[y * 4 + x]). punchThrough: the block is an ETC2_RGB8_A1 block.
void DecodeEtc2ColorBlock(uint64_t word, bool punchThrough, uint8_t texels[16][4])
{
    const bool diffBit = Bits(word, 33, 33) != 0;
    const bool opaque = punchThrough ? diffBit : true;
    const bool differential = punchThrough ? true : diffBit;
    auto index = [&](int x, int y) {
        const int i = x * 4 + y;
        return int((Bits(word, 16 + i, 16 + i) << 1) | Bits(word, i, i));
    };
    auto setRgb = [&](int x, int y, int r, int g, int b) {
        uint8_t* t = texels[y * 4 + x];
        t[0] = Clamp255(r);
        t[1] = Clamp255(g);
        t[2] = Clamp255(b);
        t[3] = 255;
    };

    if (differential)
    {
        const int r = int(Bits(word, 63, 59)), g = int(Bits(word, 55, 51)), b = int(Bits(word, 47, 43));
        auto signed3 = [](uint32_t v) { return int(v << 29) >> 29; };
        const int r2 = r + signed3(Bits(word, 58, 56));
        const int g2 = g + signed3(Bits(word, 50, 48));
        const int b2 = b + signed3(Bits(word, 42, 40));
        if (r2 < 0 || r2 > 31 || g2 < 0 || g2 > 31 || b2 < 0 || b2 > 31)
        {
            int paint[4][3];
            if (r2 < 0 || r2 > 31)
            {
                // T mode.
                const int c1[3] = {Extend4((Bits(word, 60, 59) << 2) | Bits(word, 57, 56)), Extend4(Bits(word, 55, 52)),
                                   Extend4(Bits(word, 51, 48))};
                const int c2[3] = {Extend4(Bits(word, 47, 44)), Extend4(Bits(word, 43, 40)),
                                   Extend4(Bits(word, 39, 36))};
                const int d = kEtcDistances[(Bits(word, 35, 34) << 1) | Bits(word, 32, 32)];
                for (int c = 0; c < 3; ++c)
                {
                    paint[0][c] = c1[c];
                    paint[1][c] = c2[c] + d;
                    paint[2][c] = c2[c];
                    paint[3][c] = c2[c] - d;
                }
            }
            else if (g2 < 0 || g2 > 31)
            {
                // H mode.
                const uint32_t r1 = Bits(word, 62, 59);
                const uint32_t g1 = (Bits(word, 58, 56) << 1) | Bits(word, 52, 52);
                const uint32_t b1 = (Bits(word, 51, 51) << 3) | (Bits(word, 49, 47));
                const uint32_t rr2 = Bits(word, 46, 43);
                const uint32_t gg2 = Bits(word, 42, 39);
                const uint32_t bb2 = Bits(word, 38, 35);
                const uint32_t v1 = (r1 << 8) | (g1 << 4) | b1;
                const uint32_t v2 = (rr2 << 8) | (gg2 << 4) | bb2;
                const int d = kEtcDistances[(Bits(word, 34, 34) << 2) | (Bits(word, 32, 32) << 1) | (v1 >= v2 ? 1 : 0)];
                const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
                const int c2[3] = {Extend4(rr2), Extend4(gg2), Extend4(bb2)};
                for (int c = 0; c < 3; ++c)
                {
                    paint[0][c] = c1[c] + d;
                    paint[1][c] = c1[c] - d;
                    paint[2][c] = c2[c] + d;
                    paint[3][c] = c2[c] - d;
                }
            }
            else
            {
                // Planar mode: always opaque, each channel clamped.
                const int ro = Extend6(Bits(word, 62, 57));
                const int go = Extend7((Bits(word, 56, 56) << 6) | Bits(word, 54, 49));
                const int bo = Extend6((Bits(word, 48, 48) << 5) | (Bits(word, 44, 43) << 3) |
                                       (Bits(word, 41, 40) << 1) | Bits(word, 39, 39));
                const int rh = Extend6((Bits(word, 38, 34) << 1) | Bits(word, 32, 32));
                const int gh = Extend7(Bits(word, 31, 25));
                const int bh = Extend6(Bits(word, 24, 19));
                const int rv = Extend6(Bits(word, 18, 13));
                const int gv = Extend7(Bits(word, 12, 6));
                const int bv = Extend6(Bits(word, 5, 0));
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        setRgb(x, y, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                               (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                               (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2);
                return;
            }
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const int i = index(x, y);
                    setRgb(x, y, paint[i][0], paint[i][1], paint[i][2]);
                    if (!opaque && i == 2)
                        std::memset(texels[y * 4 + x], 0, 4);
                }
            return;
        }
    }

    // Individual or differential: two sub-blocks with a base colour and a modifier table each.
    int base[2][3];
    if (differential)
    {
        auto signed3 = [](uint32_t v) { return int(v << 29) >> 29; };
        const int r = int(Bits(word, 63, 59)), g = int(Bits(word, 55, 51)), b = int(Bits(word, 47, 43));
        base[0][0] = Extend5(uint32_t(r));
        base[0][1] = Extend5(uint32_t(g));
        base[0][2] = Extend5(uint32_t(b));
        base[1][0] = Extend5(uint32_t(r + signed3(Bits(word, 58, 56))));
        base[1][1] = Extend5(uint32_t(g + signed3(Bits(word, 50, 48))));
        base[1][2] = Extend5(uint32_t(b + signed3(Bits(word, 42, 40))));
    }
    else
    {
        base[0][0] = Extend4(Bits(word, 63, 60));
        base[1][0] = Extend4(Bits(word, 59, 56));
        base[0][1] = Extend4(Bits(word, 55, 52));
        base[1][1] = Extend4(Bits(word, 51, 48));
        base[0][2] = Extend4(Bits(word, 47, 44));
        base[1][2] = Extend4(Bits(word, 43, 40));
    }
    const int tables[2] = {int(Bits(word, 39, 37)), int(Bits(word, 36, 34))};
    const bool flip = Bits(word, 32, 32) != 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int i = index(x, y);
            // Non-opaque punch-through blocks: index 0 keeps the base colour, index 2 is clear.
            const int modifier = (!opaque && (i == 0 || i == 2)) ? 0 : kEtcModifiers[tables[sub]][i];
            setRgb(x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier);
            if (!opaque && i == 2)
                std::memset(texels[y * 4 + x], 0, 4);
        }
}

void DecodeEacAlphaBlock(uint64_t word, uint8_t texels[16][4])
{
    const int base = int(Bits(word, 63, 56));
    const int multiplier = int(Bits(word, 55, 52));
    const int* modifiers = kEacModifiers[Bits(word, 51, 48)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int shift = 45 - 3 * (4 * x + y);
            texels[y * 4 + x][3] = Clamp255(base + modifiers[(word >> shift) & 7] * multiplier);
        }
}

// Writes a decoded 4x4 block (row-major texels) at block row i, column j of an RGBA32 image of
// destinationWidth pixels a row, clipped to the destination's width and height.
void WriteBlockTexels(const uint8_t texels[16][4], int32_t i, int32_t j, int32_t destinationWidth,
                      int32_t destinationHeight, uint8_t* destination)
{
    const size_t pitch = size_t(destinationWidth) * 4;
    const int32_t writeColumns = std::min(4, destinationWidth - 4 * j);
    const int32_t writeRows = std::min(4, destinationHeight - 4 * i);
    for (int32_t y = 0; y < writeRows; ++y)
        std::memcpy(destination + size_t(4 * i + y) * pitch + size_t(4 * j) * 4, texels[y * 4],
                    size_t(std::max(writeColumns, 0)) * 4);
}

void DecodeEtc(int32_t format, int32_t width, int32_t height, const uint8_t* source, int32_t destinationWidth,
               int32_t destinationHeight, uint8_t* destination)
{
    const int32_t columns = (width + 3) / 4;
    const int32_t rows = (height + 3) / 4;
    const size_t blockBytes = format == kTexFormatETC2_RGBA8 ? 16 : 8;
    uint8_t texels[16][4];
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
        {
            const uint8_t* block = source + (size_t(i) * size_t(columns) + size_t(j)) * blockBytes;
            if (format == kTexFormatETC2_RGBA8)
            {
                DecodeEtc2ColorBlock(ReadBigEndian64(block + 8), false, texels);
                DecodeEacAlphaBlock(ReadBigEndian64(block), texels);
            }
            else
                DecodeEtc2ColorBlock(ReadBigEndian64(block), format == kTexFormatETC2_RGBA1, texels);
            WriteBlockTexels(texels, i, j, destinationWidth, destinationHeight, destination);
        }
}

// ---- DXT (S3TC: BC1, BC2, BC3) ------------------------------------------------------------------

void Expand565(uint16_t v, uint8_t out[4])
{
    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    out[0] = uint8_t((r << 3) | (r >> 2));
    out[1] = uint8_t((g << 2) | (g >> 4));
    out[2] = uint8_t((b << 3) | (b >> 2));
    out[3] = 255;
}

// The colour half of a block; `threeColourMode` lets colour 0 <= colour 1 pick the three-colour
// palette with transparent black (DXT1), which DXT3 and DXT5 never use.
void DecodeDxtColorBlock(const uint8_t* block, bool threeColourMode, uint8_t texels[16][4])
{
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
    const uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    const bool four = !threeColourMode || c0 > c1;
    for (int k = 0; k < 3; ++k)
    {
        if (four)
        {
            palette[2][k] = uint8_t((2 * palette[0][k] + palette[1][k]) / 3);
            palette[3][k] = uint8_t((palette[0][k] + 2 * palette[1][k]) / 3);
        }
        else
        {
            palette[2][k] = uint8_t((palette[0][k] + palette[1][k]) / 2);
            palette[3][k] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = four ? 255 : 0;
    const uint32_t indices =
        uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) | (uint32_t(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        std::memcpy(texels[i], palette[(indices >> (2 * i)) & 3], 4);
}

void DecodeDxt5AlphaBlock(const uint8_t* block, uint8_t texels[16][4])
{
    uint8_t alpha[8];
    alpha[0] = block[0];
    alpha[1] = block[1];
    if (alpha[0] > alpha[1])
        for (int k = 1; k < 7; ++k)
            alpha[k + 1] = uint8_t(((7 - k) * alpha[0] + k * alpha[1]) / 7);
    else
    {
        for (int k = 1; k < 5; ++k)
            alpha[k + 1] = uint8_t(((5 - k) * alpha[0] + k * alpha[1]) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
    }
    uint64_t bits = 0;
    for (int k = 0; k < 6; ++k)
        bits |= uint64_t(block[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i)
        texels[i][3] = alpha[(bits >> (3 * i)) & 7];
}

void DecodeDxt(int32_t format, int32_t width, int32_t height, const uint8_t* source, int32_t destinationWidth,
               int32_t destinationHeight, uint8_t* destination)
{
    const int32_t columns = (width + 3) / 4;
    const int32_t rows = (height + 3) / 4;
    const size_t blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    uint8_t texels[16][4];
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
        {
            const uint8_t* block = source + (size_t(i) * size_t(columns) + size_t(j)) * blockBytes;
            if (format == kTexFormatDXT1)
                DecodeDxtColorBlock(block, true, texels);
            else
            {
                DecodeDxtColorBlock(block + 8, false, texels);
                if (format == kTexFormatDXT5)
                    DecodeDxt5AlphaBlock(block, texels);
                else // DXT3: four explicit bits of alpha per texel
                    for (int t = 0; t < 16; ++t)
                    {
                        const uint32_t nibble = (block[t / 2] >> (4 * (t & 1))) & 15;
                        texels[t][3] = uint8_t(nibble * 17);
                    }
            }
            WriteBlockTexels(texels, i, j, destinationWidth, destinationHeight, destination);
        }
}

bool IsDxt(int32_t format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// ---- PVRTC 1 ------------------------------------------------------------------------------------

struct PvrColor
{
    int r, g, b, a; // 5-bit colour, 4-bit alpha
};

PvrColor PvrColorA(uint32_t colors)
{
    const uint32_t v = colors >> 16;
    if (v & 0x8000)
        return {int((v >> 10) & 31), int((v >> 5) & 31), int(v & 31), 15};
    auto widen4 = [](uint32_t x) { return int((x << 1) | (x >> 3)); };
    return {widen4((v >> 8) & 15), widen4((v >> 4) & 15), widen4(v & 15), int(((v >> 12) & 7) << 1)};
}

PvrColor PvrColorB(uint32_t colors)
{
    const uint32_t v = colors & 0xFFFF;
    auto widen4 = [](uint32_t x) { return int((x << 1) | (x >> 3)); };
    if (v & 0x8000)
        return {int((v >> 10) & 31), int((v >> 5) & 31), widen4((v >> 1) & 15), 15};
    const uint32_t b3 = (v >> 1) & 7;
    return {widen4((v >> 8) & 15), widen4((v >> 4) & 15), int((b3 << 2) | (b3 >> 1)), int(((v >> 12) & 7) << 1)};
}

uint32_t Twiddle(uint32_t xSize, uint32_t ySize, uint32_t x, uint32_t y)
{
    uint32_t twiddled = 0, shiftCount = 0;
    const uint32_t minDimension = std::min(xSize, ySize);
    uint32_t rest = ySize < xSize ? x : y;
    for (uint32_t bit = 1, dst = 1; bit < minDimension; bit <<= 1, dst <<= 2, ++shiftCount)
    {
        if (y & bit)
            twiddled |= dst;
        if (x & bit)
            twiddled |= dst << 1;
    }
    rest >>= shiftCount;
    return twiddled | (rest << (2 * shiftCount));
}

bool IsPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

class PvrtcImage
{
public:
    PvrtcImage(const uint8_t* data, uint32_t blocksX, uint32_t blocksY, bool twoBits)
        : m_Data(data), m_BlocksX(blocksX), m_BlocksY(blocksY), m_BlockWidth(twoBits ? 8 : 4), m_TwoBits(twoBits)
    {
    }

    // The modulation weight of texel (x, y) of the whole grid; punch sets alpha to 0.
    int Weight(int32_t x, int32_t y, bool& punch) const
    {
        static const int kWeights[4] = {0, 3, 5, 8};
        punch = false;
        const uint32_t bx = uint32_t(x) / m_BlockWidth, by = uint32_t(y) / 4;
        const int lx = int(uint32_t(x) % m_BlockWidth), ly = int(uint32_t(y) % 4);
        const uint32_t modulation = Word(bx, by, 0);
        const bool mode = (Word(bx, by, 1) & 1) != 0;
        if (!m_TwoBits)
        {
            const uint32_t v = (modulation >> (2 * (ly * 4 + lx))) & 3;
            if (!mode)
                return kWeights[v];
            punch = v == 2;
            return v == 0 ? 0 : v == 3 ? 8 : 4;
        }
        if (!mode || ((lx ^ ly) & 1) == 0)
            return kWeights[StoredIndex(x, y)];
        // Unstored texel: averaged from its stored neighbours, wrapping into adjacent blocks.
        auto at = [&](int32_t dx, int32_t dy) { return kWeights[StoredIndex(x + dx, y + dy)]; };
        switch (InterpolationMode(modulation))
        {
            case 1: return (at(0, -1) + at(0, 1) + at(-1, 0) + at(1, 0) + 2) / 4;
            case 2: return (at(-1, 0) + at(1, 0) + 1) / 2;
            default: return (at(0, -1) + at(0, 1) + 1) / 2;
        }
    }

    // Colours A and B interpolated at texel (x, y), as 8-bit RGBA.
    void Colors(int32_t x, int32_t y, int a[4], int b[4]) const
    {
        const int32_t w = int32_t(m_BlockWidth);
        const int32_t px = x - w / 2, py = y - 2;
        const int32_t x0 = FloorDiv(px, w), y0 = FloorDiv(py, 4);
        const int fx = px - x0 * w, fy = py - y0 * 4;
        const uint32_t bx0 = Wrap(x0, m_BlocksX), bx1 = Wrap(x0 + 1, m_BlocksX);
        const uint32_t by0 = Wrap(y0, m_BlocksY), by1 = Wrap(y0 + 1, m_BlocksY);
        const uint32_t p = Word(bx0, by0, 1), q = Word(bx1, by0, 1), r = Word(bx0, by1, 1), s = Word(bx1, by1, 1);
        Interpolate(PvrColorA(p), PvrColorA(q), PvrColorA(r), PvrColorA(s), fx, fy, a);
        Interpolate(PvrColorB(p), PvrColorB(q), PvrColorB(r), PvrColorB(s), fx, fy, b);
    }

private:
    static int32_t FloorDiv(int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }
    static uint32_t Wrap(int32_t v, uint32_t n) { return uint32_t(((v % int32_t(n)) + int32_t(n)) % int32_t(n)); }

    uint32_t Word(uint32_t bx, uint32_t by, int index) const
    {
        const uint8_t* p = m_Data + size_t(Twiddle(m_BlocksX, m_BlocksY, bx, by)) * 8 + index * 4;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }

    // 1 both neighbour pairs, 2 left and right, 3 above and below.
    static int InterpolationMode(uint32_t modulation)
    {
        if ((modulation & 1) == 0)
            return 1;
        return (modulation & (1u << 20)) ? 3 : 2;
    }

    // The stored 2-bit index of texel (x, y) (any texel for 1-bit blocks, texels with even x + y
    // for the others), wrapping around the grid.
    int StoredIndex(int32_t x, int32_t y) const
    {
        const int32_t width = int32_t(m_BlocksX * m_BlockWidth), height = int32_t(m_BlocksY * 4);
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
        const uint32_t bx = uint32_t(x) / m_BlockWidth, by = uint32_t(y) / 4;
        const int lx = int(uint32_t(x) % m_BlockWidth), ly = int(uint32_t(y) % 4);
        uint32_t modulation = Word(bx, by, 0);
        if ((Word(bx, by, 1) & 1) == 0)
            return ((modulation >> (ly * 8 + lx)) & 1) ? 3 : 0;
        // The first stored value's low bit comes from bit 1, and bit 20 from bit 21.
        if (modulation & 1)
            modulation = (modulation & ~(1u << 20)) | (((modulation >> 21) & 1) << 20);
        modulation = (modulation & ~1u) | ((modulation >> 1) & 1);
        const int stored = (ly * 8 + lx) / 2; // the index among the texels with even x + y
        return int((modulation >> (2 * stored)) & 3);
    }

    void Interpolate(PvrColor p, PvrColor q, PvrColor r, PvrColor s, int fx, int fy, int out[4]) const
    {
        const int w = int(m_BlockWidth);
        const int pv[4] = {p.r, p.g, p.b, p.a}, qv[4] = {q.r, q.g, q.b, q.a};
        const int rv[4] = {r.r, r.g, r.b, r.a}, sv[4] = {s.r, s.g, s.b, s.a};
        for (int c = 0; c < 4; ++c)
        {
            // In units of 1 / (w x 4) of the 5-bit (alpha: 4-bit) value.
            const int n = pv[c] * (w - fx) * (4 - fy) + qv[c] * fx * (4 - fy) + rv[c] * (w - fx) * fy + sv[c] * fx * fy;
            if (m_TwoBits)
                out[c] = c < 3 ? (n >> 7) + (n >> 2) : (n >> 5) + (n >> 1);
            else
                out[c] = c < 3 ? (n >> 6) + (n >> 1) : (n >> 4) + n;
        }
    }

    const uint8_t* m_Data;
    uint32_t m_BlocksX, m_BlocksY, m_BlockWidth;
    bool m_TwoBits;
};

void DecodePvrtc(bool twoBits, int32_t width, int32_t height, const uint8_t* source, int32_t destinationWidth,
                 uint8_t* destination)
{
    const uint32_t blockWidth = twoBits ? 8 : 4;
    const uint32_t blocksX = std::max<uint32_t>(uint32_t(width) / blockWidth, 2);
    const uint32_t blocksY = std::max<uint32_t>(uint32_t(height) / 4, 2);
    const PvrtcImage image(source, blocksX, blocksY, twoBits);
    const size_t pitch = size_t(destinationWidth) * 4;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            int a[4], b[4];
            image.Colors(x, y, a, b);
            bool punch;
            const int w = image.Weight(x, y, punch);
            uint8_t* out = destination + size_t(y) * pitch + size_t(x) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>((a[c] * w + b[c] * (8 - w)) >> 3);
            if (punch)
                out[3] = 0;
        }
}

// ---- ASTC ---------------------------------------------------------------------------------------

Mutex s_ModuleMutex;
std::atomic<bool> s_AstcReady{false};

void AstcInternalError(const char* file, int line)
{
    PrintConsole("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

void EnsureAstcKit()
{
    if (s_AstcReady.load(std::memory_order_acquire))
        return;
    MutexLockGuard guard(s_ModuleMutex);
    if (s_AstcReady.load(std::memory_order_relaxed))
        return;
    astckit::SetErrorHandler(&AstcInternalError);
    astckit::Initialize();
    s_AstcReady.store(true, std::memory_order_release);
}

bool IsEtcDecodable(int32_t format)
{
    return format == kTexFormatETC_RGB4 || format == kTexFormatETC2_RGB || format == kTexFormatETC2_RGBA1 ||
           format == kTexFormatETC2_RGBA8;
}

bool IsPvrtc(int32_t format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}
} // namespace

bool NeedsSoftwareDecompression(int32_t format)
{
    return TextureFormatIsCompressed(format) && format < kTexFormatCount &&
           !GetGraphicsCaps().supportsTextureFormat[format];
}

void WarnUnsupportedTextureFormat(int32_t format)
{
    const char* name = nullptr;
    if (format >= 10 && format <= 12)
        name = "DXT";
    else if (format >= 30 && format <= 33)
        name = "PVRTC";
    else if (format == 34)
        name = "ETC";
    else if (format == 35 || format == 36)
        name = "ATC";
    else if (format >= 41 && format <= 44)
        name = "EAC";
    else if (format >= 45 && format <= 47)
        name = "ETC2";
    else if (format >= 48 && format <= 59)
        name = "ASTC";
    else if (format == 24 || format == 25)
        name = "BC6H/BC7";
    else if (format == 26 || format == 27)
        name = "BC4/BC5";
    else if (format == 28 || format == 29)
        name = "Crunch";
    if (name)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", name);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

uint64_t GetDecompressionSourceSize(int32_t format, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (IsEtcDecodable(format))
        return uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * (format == kTexFormatETC2_RGBA8 ? 16 : 8);
    if (IsDxt(format))
        return uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * (format == kTexFormatDXT1 ? 8 : 16);
    if (IsPvrtc(format))
    {
        const uint32_t blockWidth = format <= kTexFormatPVRTC_RGBA2 ? 8 : 4;
        return uint64_t(std::max<uint32_t>(uint32_t(width) / blockWidth, 2)) *
               uint64_t(std::max<uint32_t>(uint32_t(height) / 4, 2)) * 8;
    }
    if (TextureFormatIsASTC(format))
        return CalculateImageSize(width, height, format);
    return 0;
}

bool DecompressNativeTextureFormat(int32_t format, int32_t destinationFormat, int32_t width, int32_t height,
                                   const void* source, size_t sourceSize, int32_t destinationWidth,
                                   int32_t destinationHeight, void* destination)
{
    (void)destinationFormat;
    const bool pvrtc = IsPvrtc(format);
    if (!pvrtc && !IsEtcDecodable(format) && !IsDxt(format) && !TextureFormatIsASTC(format))
        return false;
    if (pvrtc && height <= 0)
        return true;
    if (width <= 0 || height <= 0 || !source || !destination || destinationWidth < width || destinationHeight <= 0)
        return false;
    if (sourceSize < GetDecompressionSourceSize(format, width, height))
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (pvrtc)
    {
        const bool twoBits = format <= kTexFormatPVRTC_RGBA2;
        const uint32_t blocksX = std::max<uint32_t>(uint32_t(width) / (twoBits ? 8 : 4), 2);
        const uint32_t blocksY = std::max<uint32_t>(uint32_t(height) / 4, 2);
        // The twiddled layout only addresses power-of-two grids; others would read outside the data.
        if (!IsPowerOfTwo(blocksX) || !IsPowerOfTwo(blocksY) || destinationHeight < height)
            return false;
        DecodePvrtc(twoBits, width, height, in, destinationWidth, out);
        return true;
    }
    if (IsEtcDecodable(format))
    {
        DecodeEtc(format, width, height, in, destinationWidth, destinationHeight, out);
        return true;
    }
    if (IsDxt(format))
    {
        DecodeDxt(format, width, height, in, destinationWidth, destinationHeight, out);
        return true;
    }
    EnsureAstcKit();
    const int32_t block = GetASTCBlockSize(format);
    return astckit::DecompressImage(in, sourceSize, block, block, width, height, out, size_t(destinationWidth) * 4,
                                    destinationHeight);
}
