// Output encodings: RGBA 8-bit, DXT1 and DXT5 through stb_dxt, and our PVRTC 4 bits per pixel
// encoder, plus the 2 x 2 box of the mip chain.
#include <algorithm>
#include <cstring>

#include "Kits/ProceduralTextures/ProcTexInternal.h"

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace proctex
{
namespace
{
// ---- PVRTC 4 bits per pixel ----------------------------------------------------------------------
// Each 4 x 4 block stores two colours A and B and 2-bit modulation values. A texel's colours are
// the bilinear upscale of the blocks' A and B images (block centres at texel 2, 2 of each block);
// its value is A * w + B * (8 - w) over 8 with w from {0, 3, 5, 8}. The encoder takes the range of
// each block's texels (one texel beyond the block on every side, since neighbours blend in) as its
// two colours, then picks each texel's modulation against the upscaled pair.

struct Color4
{
    int v[4]; // decoded 5-bit colour (alpha 4-bit) components
};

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

int Quantize(int value, int levels)
{
    return (value * levels + 127) / 255;
}

int Widen4(int x)
{
    return (x << 1) | (x >> 3);
}

// Packs a colour pair of one block (8-bit RGBA low and high) and answers the decoded components.
uint32_t PackColors(const int high[4], const int low[4], Color4& a, Color4& b)
{
    const bool opaque = high[3] == 255 && low[3] == 255;
    uint32_t ca, cb;
    if (opaque)
    {
        const int r = Quantize(high[0], 31), g = Quantize(high[1], 31), bl = Quantize(high[2], 31);
        ca = 0x8000u | uint32_t(r << 10) | uint32_t(g << 5) | uint32_t(bl);
        a = {{r, g, bl, 15}};
        const int r2 = Quantize(low[0], 31), g2 = Quantize(low[1], 31), b2 = Quantize(low[2], 15);
        cb = 0x8000u | uint32_t(r2 << 10) | uint32_t(g2 << 5) | uint32_t(b2 << 1);
        b = {{r2, g2, Widen4(b2), 15}};
    }
    else
    {
        const int r = Quantize(high[0], 15), g = Quantize(high[1], 15), bl = Quantize(high[2], 15);
        const int al = Quantize(high[3], 7);
        ca = uint32_t(al << 12) | uint32_t(r << 8) | uint32_t(g << 4) | uint32_t(bl);
        a = {{Widen4(r), Widen4(g), Widen4(bl), al << 1}};
        const int r2 = Quantize(low[0], 15), g2 = Quantize(low[1], 15), b2 = Quantize(low[2], 7);
        const int a2 = Quantize(low[3], 7);
        cb = uint32_t(a2 << 12) | uint32_t(r2 << 8) | uint32_t(g2 << 4) | uint32_t(b2 << 1);
        b = {{Widen4(r2), Widen4(g2), (b2 << 2) | (b2 >> 1), a2 << 1}};
    }
    return (ca << 16) | cb; // bit 0 (the modulation mode) stays 0
}

int32_t FloorDiv(int32_t v, int32_t d)
{
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

void EncodePvrtc(const uint8_t* rgba, int32_t width, int32_t height, uint8_t* out)
{
    const uint32_t blocksX = std::max<uint32_t>(uint32_t(width) / 4, 2),
                   blocksY = std::max<uint32_t>(uint32_t(height) / 4, 2);
    const size_t blockCount = size_t(blocksX) * blocksY;
    auto texel = [&](int32_t x, int32_t y) {
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
        return rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
    };
    auto wrapIndex = [](int32_t v, uint32_t n) { return uint32_t(((v % int32_t(n)) + int32_t(n)) % int32_t(n)); };
    // The four blocks whose colours texel (x, y) blends, and their weights in sixteenths.
    struct Neighbours
    {
        size_t block[4];
        int weight[4];
    };
    auto neighbours = [&](int32_t x, int32_t y) {
        const int32_t px = x - 2, py = y - 2;
        const int32_t x0 = FloorDiv(px, 4), y0 = FloorDiv(py, 4);
        const int fx = px - x0 * 4, fy = py - y0 * 4;
        const uint32_t bx0 = wrapIndex(x0, blocksX), bx1 = wrapIndex(x0 + 1, blocksX);
        const uint32_t by0 = wrapIndex(y0, blocksY), by1 = wrapIndex(y0 + 1, blocksY);
        return Neighbours{{size_t(by0) * blocksX + bx0, size_t(by0) * blocksX + bx1, size_t(by1) * blocksX + bx0,
                           size_t(by1) * blocksX + bx1},
                          {(4 - fx) * (4 - fy), fx * (4 - fy), (4 - fx) * fy, fx * fy}};
    };

    // Start from each block's range, then refine the colour pair of every block against the
    // residuals of the texels it reaches, twice.
    std::vector<float> high(blockCount * 4), low(blockCount * 4);
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx)
        {
            float* h = &high[(size_t(by) * blocksX + bx) * 4];
            float* l = &low[(size_t(by) * blocksX + bx) * 4];
            for (int k = 0; k < 4; ++k)
            {
                h[k] = 0.0f;
                l[k] = 255.0f;
            }
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                {
                    const uint8_t* p = texel(int32_t(bx) * 4 + x, int32_t(by) * 4 + y);
                    for (int k = 0; k < 4; ++k)
                    {
                        h[k] = std::max(h[k], float(p[k]));
                        l[k] = std::min(l[k], float(p[k]));
                    }
                }
        }
    const int32_t gridW = int32_t(blocksX * 4), gridH = int32_t(blocksY * 4);
    std::vector<Color4> colorA(blockCount), colorB(blockCount);
    std::vector<uint32_t> words(blockCount);
    std::vector<uint8_t> modulation(size_t(gridW) * size_t(gridH));
    static const int kWeights[4] = {0, 3, 5, 8};
    const int kPasses = 3;
    for (int pass = 0; pass < kPasses; ++pass)
    {
        for (size_t i = 0; i < blockCount; ++i)
        {
            int h[4], l[4];
            for (int k = 0; k < 4; ++k)
            {
                h[k] = std::clamp(int(std::lround(high[i * 4 + size_t(k)])), 0, 255);
                l[k] = std::clamp(int(std::lround(low[i * 4 + size_t(k)])), 0, 255);
            }
            words[i] = PackColors(h, l, colorA[i], colorB[i]);
        }
        std::vector<float> sumA(blockCount * 4, 0.0f), sumB(blockCount * 4, 0.0f);
        std::vector<float> weightA(blockCount, 0.0f), weightB(blockCount, 0.0f);
        for (int32_t y = 0; y < gridH; ++y)
            for (int32_t x = 0; x < gridW; ++x)
            {
                const Neighbours n = neighbours(x, y);
                int ca[4], cb[4];
                for (int c = 0; c < 4; ++c)
                {
                    int na = 0, nb = 0;
                    for (int k = 0; k < 4; ++k)
                    {
                        na += colorA[n.block[k]].v[c] * n.weight[k];
                        nb += colorB[n.block[k]].v[c] * n.weight[k];
                    }
                    ca[c] = c < 3 ? (na >> 6) + (na >> 1) : (na >> 4) + na;
                    cb[c] = c < 3 ? (nb >> 6) + (nb >> 1) : (nb >> 4) + nb;
                }
                const uint8_t* source = texel(x, y);
                int best = 0, bestError = -1;
                for (int m = 0; m < 4; ++m)
                {
                    int error = 0;
                    for (int c = 0; c < 4; ++c)
                    {
                        const int v = (ca[c] * kWeights[m] + cb[c] * (8 - kWeights[m])) >> 3;
                        error += (v - source[c]) * (v - source[c]);
                    }
                    if (bestError < 0 || error < bestError)
                    {
                        bestError = error;
                        best = m;
                    }
                }
                modulation[size_t(y) * size_t(gridW) + size_t(x)] = uint8_t(best);
                if (pass + 1 == kPasses)
                    continue;
                // Residual share of each block, by its bilinear weight and the texel's modulation.
                const float m = float(kWeights[best]) / 8.0f;
                for (int k = 0; k < 4; ++k)
                {
                    const float w = float(n.weight[k]) / 16.0f;
                    for (int c = 0; c < 4; ++c)
                    {
                        const float v = (float(ca[c]) * m + float(cb[c]) * (1.0f - m));
                        const float r = float(source[c]) - v;
                        sumA[n.block[k] * 4 + size_t(c)] += w * m * r;
                        sumB[n.block[k] * 4 + size_t(c)] += w * (1.0f - m) * r;
                    }
                    weightA[n.block[k]] += w * m * w * m;
                    weightB[n.block[k]] += w * (1.0f - m) * w * (1.0f - m);
                }
            }
        if (pass + 1 == kPasses)
            break;
        for (size_t i = 0; i < blockCount; ++i)
            for (int c = 0; c < 4; ++c)
            {
                // A damped step: neighbouring blocks move at the same time.
                if (weightA[i] > 0.0f)
                    high[i * 4 + size_t(c)] =
                        std::clamp(high[i * 4 + size_t(c)] + 0.5f * sumA[i * 4 + size_t(c)] / weightA[i], 0.0f, 255.0f);
                if (weightB[i] > 0.0f)
                    low[i * 4 + size_t(c)] =
                        std::clamp(low[i * 4 + size_t(c)] + 0.5f * sumB[i * 4 + size_t(c)] / weightB[i], 0.0f, 255.0f);
            }
    }
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx)
        {
            uint32_t bits = 0;
            for (int ly = 0; ly < 4; ++ly)
                for (int lx = 0; lx < 4; ++lx)
                    bits |= uint32_t(modulation[size_t(by * 4 + uint32_t(ly)) * size_t(gridW) + bx * 4 + uint32_t(lx)])
                            << (2 * (ly * 4 + lx));
            uint8_t* block = out + size_t(Twiddle(blocksX, blocksY, bx, by)) * 8;
            const uint32_t colors = words[size_t(by) * blocksX + bx];
            for (int k = 0; k < 4; ++k)
            {
                block[k] = uint8_t(bits >> (8 * k));
                block[4 + k] = uint8_t(colors >> (8 * k));
            }
        }
}

void EncodeDxt(const uint8_t* rgba, int32_t width, int32_t height, bool alpha, uint8_t* out)
{
    const int32_t blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const size_t blockBytes = alpha ? 16 : 8;
    for (int32_t by = 0; by < blocksY; ++by)
        for (int32_t bx = 0; bx < blocksX; ++bx)
        {
            unsigned char block[64];
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                {
                    // Levels smaller than a block repeat their edge texels.
                    const int32_t sx = std::min(bx * 4 + x, width - 1), sy = std::min(by * 4 + y, height - 1);
                    std::memcpy(block + (y * 4 + x) * 4, rgba + (size_t(sy) * size_t(width) + size_t(sx)) * 4, 4);
                }
            stb_compress_dxt_block(out + (size_t(by) * size_t(blocksX) + size_t(bx)) * blockBytes, block, alpha ? 1 : 0,
                                   STB_DXT_HIGHQUAL);
        }
}
} // namespace

size_t LevelBytes(int32_t format, int32_t width, int32_t height)
{
    switch (format)
    {
        case kSubstanceFormatDXT1: return size_t((width + 3) / 4) * size_t((height + 3) / 4) * 8;
        case kSubstanceFormatDXT5: return size_t((width + 3) / 4) * size_t((height + 3) / 4) * 16;
        case kSubstanceFormatPVRTC4: return size_t(std::max(width / 4, 2)) * size_t(std::max(height / 4, 2)) * 8;
        default: return size_t(width) * size_t(height) * 4;
    }
}

void EncodeLevel(int32_t format, const uint8_t* rgba, int32_t width, int32_t height, uint8_t* out)
{
    switch (format)
    {
        case kSubstanceFormatDXT1: EncodeDxt(rgba, width, height, false, out); break;
        case kSubstanceFormatDXT5: EncodeDxt(rgba, width, height, true, out); break;
        case kSubstanceFormatPVRTC4: EncodePvrtc(rgba, width, height, out); break;
        default: std::memcpy(out, rgba, size_t(width) * size_t(height) * 4); break;
    }
}

void Downsample(const uint8_t* rgba, int32_t width, int32_t height, uint8_t* out)
{
    const int32_t w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const int32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const int32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
            auto at = [&](int32_t px, int32_t py) { return rgba + (size_t(py) * size_t(width) + size_t(px)) * 4; };
            for (int k = 0; k < 4; ++k)
                out[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(k)] =
                    uint8_t((at(x0, y0)[k] + at(x1, y0)[k] + at(x0, y1)[k] + at(x1, y1)[k] + 2) / 4);
        }
}
} // namespace proctex
