#include "Runtime/Textures/Image/ImageRowConverter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "Runtime/Core/Math/FloatToHalfTables.h"
#include "Runtime/Core/Strings/HalfFloat.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// ---- grey ---------------------------------------------------------------------------------------

struct GreyTables
{
    uint8_t r[256], g[256], b[256];
};

constexpr GreyTables BuildGreyTables()
{
    GreyTables t{};
    for (int i = 0; i < 256; ++i)
    {
        t.r[i] = static_cast<uint8_t>(static_cast<float>(i) * 0.299f);
        t.g[i] = static_cast<uint8_t>(static_cast<float>(i) * 0.587f);
        t.b[i] = static_cast<uint8_t>(static_cast<float>(i) * 0.114f);
    }
    return t;
}

constexpr GreyTables kGrey = BuildGreyTables();

// ---- integer formats ----------------------------------------------------------------------------

// One pixel of the 8-bit family, widened to 8 bits per channel.
struct Argb8
{
    uint8_t a, r, g, b;
};

inline uint16_t Load16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline uint8_t Widen5(uint32_t v)
{
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

inline uint8_t Widen6(uint32_t v)
{
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

inline uint8_t Widen4(uint32_t v)
{
    return static_cast<uint8_t>(v * 17);
}

struct Luminance8
{
    static constexpr int kBytes = 1;
    static Argb8 Read(const uint8_t* p) { return {255, p[0], p[0], p[0]}; }
    static void Write(uint8_t* p, Argb8 c) { p[0] = GreyOf(c.r, c.g, c.b); }
};

struct Alpha8
{
    static constexpr int kBytes = 1;
    static Argb8 Read(const uint8_t* p) { return {p[0], 0, 0, 0}; }
    static void Write(uint8_t* p, Argb8 c) { p[0] = c.a; }
};

struct RGB565
{
    static constexpr int kBytes = 2;
    static Argb8 Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {255, Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31)};
    }
    static void Write(uint8_t* p, Argb8 c) { Store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); }
};

struct RGB24
{
    static constexpr int kBytes = 3;
    static Argb8 Read(const uint8_t* p) { return {255, p[0], p[1], p[2]}; }
    static void Write(uint8_t* p, Argb8 c)
    {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};

struct BGR24
{
    static constexpr int kBytes = 3;
    static Argb8 Read(const uint8_t* p) { return {255, p[2], p[1], p[0]}; }
    static void Write(uint8_t* p, Argb8 c)
    {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
};

struct ARGB4444
{
    static constexpr int kBytes = 2;
    static Argb8 Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15)};
    }
    static void Write(uint8_t* p, Argb8 c)
    {
        Store16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
    }
};

struct RGBA4444
{
    static constexpr int kBytes = 2;
    static Argb8 Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4(v & 15), Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15)};
    }
    static void Write(uint8_t* p, Argb8 c)
    {
        Store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
    }
};

// Four 8-bit channels at the byte offsets A, R, G, B.
template<int A, int R, int G, int B>
struct Bytes4
{
    static constexpr int kBytes = 4;
    static Argb8 Read(const uint8_t* p) { return {p[A], p[R], p[G], p[B]}; }
    static void Write(uint8_t* p, Argb8 c)
    {
        p[A] = c.a;
        p[R] = c.r;
        p[G] = c.g;
        p[B] = c.b;
    }
};

using ARGB32 = Bytes4<0, 1, 2, 3>;
using ABGR32 = Bytes4<0, 3, 2, 1>;
using BGRA32 = Bytes4<3, 2, 1, 0>;
using RGBA32 = Bytes4<3, 0, 1, 2>;

template<class S, class D>
void ConvertInteger(const ImageRowArgs& args)
{
    const uint8_t* s = static_cast<const uint8_t*>(args.source);
    uint8_t* d = static_cast<uint8_t*>(args.destination);
    for (uint64_t i = 0; i < args.count; ++i, s += S::kBytes, d += D::kBytes)
        D::Write(d, S::Read(s));
}

// Slots: 0 none, 1 Luminance8, 2 Alpha8, 3 RGB565, 4 RGB24, 5 none, 6 ARGB4444, 7 ARGB32,
// 8 BGR24, 9 ABGR32, 10 RGBA4444, 11 BGRA32, 12 RGBA32.
const int32_t kIntegerSlotFormats[kIntegerFormatSlotCount] = {-1, 1001, 1, 7, 3, -1, 2, 5, 8, 1000, 13, 14, 4};

struct IntegerMatrix
{
    ImageRowKernel k[kIntegerFormatSlotCount * kIntegerFormatSlotCount] = {};

    template<class S, class D>
    constexpr void Set(int s, int d)
    {
        k[s * kIntegerFormatSlotCount + d] = &ConvertInteger<S, D>;
    }
};

constexpr IntegerMatrix BuildIntegerMatrix()
{
    IntegerMatrix m;
    // Luminance8
    m.Set<Luminance8, RGB565>(1, 3);
    m.Set<Luminance8, RGB24>(1, 4);
    m.Set<Luminance8, ARGB4444>(1, 6);
    m.Set<Luminance8, ARGB32>(1, 7);
    // Alpha8
    m.Set<Alpha8, ARGB32>(2, 7);
    // RGB565
    m.Set<RGB565, Luminance8>(3, 1);
    m.Set<RGB565, RGB24>(3, 4);
    m.Set<RGB565, BGR24>(3, 8);
    m.Set<RGB565, ARGB32>(3, 7);
    m.Set<RGB565, ARGB4444>(3, 6);
    // RGB24
    m.Set<RGB24, Luminance8>(4, 1);
    m.Set<RGB24, RGB565>(4, 3);
    m.Set<RGB24, ARGB4444>(4, 6);
    m.Set<RGB24, ARGB32>(4, 7);
    // ARGB4444
    m.Set<ARGB4444, Luminance8>(6, 1);
    m.Set<ARGB4444, RGB565>(6, 3);
    m.Set<ARGB4444, RGB24>(6, 4);
    m.Set<ARGB4444, ARGB32>(6, 7);
    m.Set<ARGB4444, ABGR32>(6, 9);
    // ARGB32
    m.Set<ARGB32, Luminance8>(7, 1);
    m.Set<ARGB32, Alpha8>(7, 2);
    m.Set<ARGB32, RGB565>(7, 3);
    m.Set<ARGB32, ARGB4444>(7, 6);
    m.Set<ARGB32, RGBA4444>(7, 10);
    m.Set<ARGB32, RGB24>(7, 4);
    m.Set<ARGB32, BGR24>(7, 8);
    m.Set<ARGB32, ABGR32>(7, 9);
    m.Set<ARGB32, BGRA32>(7, 11);
    m.Set<ARGB32, RGBA32>(7, 12);
    // into ARGB32
    m.Set<BGR24, ARGB32>(8, 7);
    m.Set<ABGR32, ARGB32>(9, 7);
    m.Set<BGRA32, ARGB32>(11, 7);
    m.Set<RGBA32, ARGB32>(12, 7);
    // RGBA4444
    m.Set<RGBA4444, ARGB32>(10, 7);
    m.Set<RGBA4444, ABGR32>(10, 9);
    // into ABGR32
    m.Set<BGRA32, ABGR32>(11, 9);
    m.Set<RGBA32, ABGR32>(12, 9);
    return m;
}

constexpr IntegerMatrix kIntegerMatrix = BuildIntegerMatrix();

// ---- float and half formats ---------------------------------------------------------------------

// Element positions of r, g, b, a (-1 absent) and the element count, by float slot:
// 0 RFloat, 1 RGFloat, 2 RGBFloat, 3 RGBAFloat, 4 ARGBFloat, 5 RHalf, 6 RGHalf, 7 RGBAHalf.
struct FloatLayout
{
    int r, g, b, a, elements;
    bool half;
};

constexpr FloatLayout kFloatLayouts[kFloatFormatSlotCount] = {
    {0, -1, -1, -1, 1, false}, {0, 1, -1, -1, 2, false}, {0, 1, 2, -1, 3, false}, {0, 1, 2, 3, 4, false},
    {1, 2, 3, 0, 4, false},    {0, -1, -1, -1, 1, true}, {0, 1, -1, -1, 2, true}, {0, 1, 2, 3, 4, true},
};
const int32_t kFloatSlotFormats[kFloatFormatSlotCount] = {18, 19, 23, 20, 6, 15, 16, 17};

template<int Slot>
inline float ReadElement(const uint8_t* pixel, int index)
{
    if constexpr (kFloatLayouts[Slot].half)
    {
        uint16_t h;
        std::memcpy(&h, pixel + index * 2, 2);
        return HalfToFloat(h);
    }
    else
    {
        float f;
        std::memcpy(&f, pixel + index * 4, 4);
        return f;
    }
}

// Reads r, g, b, a; absent channels are 1.
template<int Slot>
inline void ReadFloatPixel(const uint8_t* pixel, float c[4])
{
    constexpr FloatLayout L = kFloatLayouts[Slot];
    c[0] = L.r >= 0 ? ReadElement<Slot>(pixel, L.r) : 1.0f;
    c[1] = L.g >= 0 ? ReadElement<Slot>(pixel, L.g) : 1.0f;
    c[2] = L.b >= 0 ? ReadElement<Slot>(pixel, L.b) : 1.0f;
    c[3] = L.a >= 0 ? ReadElement<Slot>(pixel, L.a) : 1.0f;
}

template<int Slot>
constexpr int FloatPixelBytes()
{
    return kFloatLayouts[Slot].elements * (kFloatLayouts[Slot].half ? 2 : 4);
}

inline uint8_t FloatToByteClamped(float v)
{
    if (!(v >= 0.0f)) // negative and NaN
        return 0;
    if (v > 1.0f)
        return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

template<int Slot>
void FloatToARGB32(const ImageRowArgs& args)
{
    const uint8_t* s = static_cast<const uint8_t*>(args.source);
    uint8_t* d = static_cast<uint8_t*>(args.destination);
    for (uint64_t i = 0; i < args.count; ++i, s += FloatPixelBytes<Slot>(), d += 4)
    {
        float c[4];
        ReadFloatPixel<Slot>(s, c);
        d[0] = FloatToByteClamped(c[3]);
        d[1] = FloatToByteClamped(c[0]);
        d[2] = FloatToByteClamped(c[1]);
        d[3] = FloatToByteClamped(c[2]);
    }
}

template<int Slot>
inline void WriteFloatChannel(uint8_t* pixel, int index, float value)
{
    if (index < 0)
        return;
    if constexpr (kFloatLayouts[Slot].half)
    {
        const uint16_t h = FloatToHalf(FloatBits(value));
        std::memcpy(pixel + index * 2, &h, 2);
    }
    else
        std::memcpy(pixel + index * 4, &value, 4);
}

template<int Slot>
void ARGB32ToFloat(const ImageRowArgs& args)
{
    constexpr FloatLayout L = kFloatLayouts[Slot];
    const uint8_t* s = static_cast<const uint8_t*>(args.source);
    uint8_t* d = static_cast<uint8_t*>(args.destination);
    for (uint64_t i = 0; i < args.count; ++i, s += 4, d += FloatPixelBytes<Slot>())
    {
        WriteFloatChannel<Slot>(d, L.a, s[0] * 0.003921569f);
        WriteFloatChannel<Slot>(d, L.r, s[1] * 0.003921569f);
        WriteFloatChannel<Slot>(d, L.g, s[2] * 0.003921569f);
        WriteFloatChannel<Slot>(d, L.b, s[3] * 0.003921569f);
    }
}

// One channel from source element `si` (-1: absent) to destination element `di`.
template<int S, int D>
inline void CopyFloatChannel(const uint8_t* s, uint8_t* d, int si, int di)
{
    constexpr bool sh = kFloatLayouts[S].half;
    constexpr bool dh = kFloatLayouts[D].half;
    if (di < 0)
        return;
    if (si < 0)
    {
        if constexpr (dh)
        {
            const uint16_t one = 0x3C00;
            std::memcpy(d + di * 2, &one, 2);
        }
        else
        {
            const float one = 1.0f;
            std::memcpy(d + di * 4, &one, 4);
        }
        return;
    }
    if constexpr (sh == dh)
        std::memcpy(d + di * (dh ? 2 : 4), s + si * (sh ? 2 : 4), dh ? 2 : 4); // the bits as they are
    else
        WriteFloatChannel<D>(d, di, ReadElement<S>(s, si));
}

template<int S, int D>
void ConvertFloat(const ImageRowArgs& args)
{
    constexpr FloatLayout LS = kFloatLayouts[S];
    constexpr FloatLayout LD = kFloatLayouts[D];
    const uint8_t* s = static_cast<const uint8_t*>(args.source);
    uint8_t* d = static_cast<uint8_t*>(args.destination);
    for (uint64_t i = 0; i < args.count; ++i, s += FloatPixelBytes<S>(), d += FloatPixelBytes<D>())
    {
        CopyFloatChannel<S, D>(s, d, LS.r, LD.r);
        CopyFloatChannel<S, D>(s, d, LS.g, LD.g);
        CopyFloatChannel<S, D>(s, d, LS.b, LD.b);
        CopyFloatChannel<S, D>(s, d, LS.a, LD.a);
    }
}

template<int S, int... D>
constexpr std::array<ImageRowKernel, kFloatFormatSlotCount> FloatMatrixRow(std::integer_sequence<int, D...>)
{
    return {(S == D ? nullptr : &ConvertFloat<S, D>)...};
}

template<int... S>
constexpr std::array<std::array<ImageRowKernel, kFloatFormatSlotCount>, kFloatFormatSlotCount> FloatMatrix(
    std::integer_sequence<int, S...>)
{
    return {FloatMatrixRow<S>(std::make_integer_sequence<int, kFloatFormatSlotCount>())...};
}

constexpr auto kFloatMatrix = FloatMatrix(std::make_integer_sequence<int, kFloatFormatSlotCount>());

template<int... S>
constexpr std::array<ImageRowKernel, kFloatFormatSlotCount> ToFloatTable(std::integer_sequence<int, S...>)
{
    return {&ARGB32ToFloat<S>...};
}

template<int... S>
constexpr std::array<ImageRowKernel, kFloatFormatSlotCount> FromFloatTable(std::integer_sequence<int, S...>)
{
    return {&FloatToARGB32<S>...};
}

constexpr auto kToFloat = ToFloatTable(std::make_integer_sequence<int, kFloatFormatSlotCount>());
constexpr auto kFromFloat = FromFloatTable(std::make_integer_sequence<int, kFloatFormatSlotCount>());

// ---- scalers ------------------------------------------------------------------------------------

template<int Bytes>
void PointScale(const ImageRowArgs& args)
{
    const uint8_t* s = static_cast<const uint8_t*>(args.source);
    uint8_t* d = static_cast<uint8_t*>(args.destination);
    uint32_t p = args.position;
    for (uint64_t i = 0; i < args.count; ++i, d += Bytes, p += args.step)
    {
        const uint32_t x = std::min(p >> 16, args.lastSourceIndex);
        std::memcpy(d, s + static_cast<size_t>(x) * Bytes, Bytes);
    }
}

// One interpolation step on a field of `Bits` bits of fraction: (a x (W - f) + b x f) >> Bits.
template<int Bits>
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
{
    return (a * ((1u << Bits) - f) + b * f) >> Bits;
}

// Scalers of formats whose channels are whole bytes (1, 3 or 4 of them).
template<int Bytes>
void BilinearBytes(const ImageRowArgs& args)
{
    const uint8_t* s0 = static_cast<const uint8_t*>(args.source);
    const uint8_t* s1 = static_cast<const uint8_t*>(args.source2);
    uint8_t* d = static_cast<uint8_t*>(args.destination);
    const uint32_t fy = (args.weight >> 8) & 0xFF;
    uint32_t p = args.position;
    for (uint64_t i = 0; i < args.count; ++i, d += Bytes, p += args.step)
    {
        const uint32_t x0 = std::min(p >> 16, args.lastSourceIndex);
        const uint32_t x1 = std::min(x0 + 1, args.lastSourceIndex);
        const uint32_t fx = (p >> 8) & 0xFF;
        for (int c = 0; c < Bytes; ++c)
        {
            const uint32_t h0 = Lerp<8>(s0[x0 * Bytes + c], s0[x1 * Bytes + c], fx);
            const uint32_t h1 = Lerp<8>(s1[x0 * Bytes + c], s1[x1 * Bytes + c], fx);
            d[c] = static_cast<uint8_t>(Lerp<8>(h0, h1, fy));
        }
    }
}

// Scalers of 16-bit packed formats: each field interpolated with a fraction of FracBits bits.
template<int FracBits, int F0Shift, int F0Bits, int F1Shift, int F1Bits, int F2Shift, int F2Bits, int F3Shift,
         int F3Bits>
void BilinearPacked16(const ImageRowArgs& args)
{
    const uint8_t* s0 = static_cast<const uint8_t*>(args.source);
    const uint8_t* s1 = static_cast<const uint8_t*>(args.source2);
    uint8_t* d = static_cast<uint8_t*>(args.destination);
    const uint32_t fy = (args.weight & 0xFFFF) >> (16 - FracBits);
    uint32_t p = args.position;
    const int shifts[4] = {F0Shift, F1Shift, F2Shift, F3Shift};
    const int bits[4] = {F0Bits, F1Bits, F2Bits, F3Bits};
    for (uint64_t i = 0; i < args.count; ++i, d += 2, p += args.step)
    {
        const uint32_t x0 = std::min(p >> 16, args.lastSourceIndex);
        const uint32_t x1 = std::min(x0 + 1, args.lastSourceIndex);
        const uint32_t fx = (p & 0xFFFF) >> (16 - FracBits);
        const uint32_t a = Load16(s0 + x0 * 2), b = Load16(s0 + x1 * 2);
        const uint32_t c = Load16(s1 + x0 * 2), e = Load16(s1 + x1 * 2);
        uint32_t out = 0;
        for (int f = 0; f < 4; ++f)
        {
            if (bits[f] == 0)
                continue;
            const uint32_t m = (1u << bits[f]) - 1;
            const int sh = shifts[f];
            const uint32_t h0 = Lerp<FracBits>((a >> sh) & m, (b >> sh) & m, fx);
            const uint32_t h1 = Lerp<FracBits>((c >> sh) & m, (e >> sh) & m, fx);
            out |= (Lerp<FracBits>(h0, h1, fy) & m) << sh;
        }
        Store16(d, out);
    }
}

using BilinearRGB565 = std::integral_constant<ImageRowKernel, &BilinearPacked16<5, 11, 5, 5, 6, 0, 5, 0, 0>>;
using Bilinear4444 = std::integral_constant<ImageRowKernel, &BilinearPacked16<4, 0, 4, 4, 4, 8, 4, 12, 4>>;

const ImageRowKernel kIntegerBilinear[kIntegerFormatSlotCount] = {
    nullptr,           &BilinearBytes<1>, &BilinearBytes<1>,   BilinearRGB565::value,
    &BilinearBytes<3>, nullptr,           Bilinear4444::value, &BilinearBytes<4>,
    &BilinearBytes<3>, &BilinearBytes<4>, Bilinear4444::value, &BilinearBytes<4>,
    &BilinearBytes<4>,
};

template<int Slot>
void BilinearFloat(const ImageRowArgs& args)
{
    constexpr FloatLayout L = kFloatLayouts[Slot];
    constexpr int kBytes = FloatPixelBytes<Slot>();
    const uint8_t* s0 = static_cast<const uint8_t*>(args.source);
    const uint8_t* s1 = static_cast<const uint8_t*>(args.source2);
    uint8_t* d = static_cast<uint8_t*>(args.destination);
    const float fy = args.floatWeight;
    uint32_t p = args.position;
    for (uint64_t i = 0; i < args.count; ++i, d += kBytes, p += args.step)
    {
        const uint32_t x0 = std::min(p >> 16, args.lastSourceIndex);
        const uint32_t x1 = std::min(x0 + 1, args.lastSourceIndex);
        const float fx = static_cast<float>(p & 0xFFFF) * (1.0f / 65536.0f);
        for (int e = 0; e < L.elements; ++e)
        {
            const float a = ReadElement<Slot>(s0 + x0 * kBytes, e);
            const float b = ReadElement<Slot>(s0 + x1 * kBytes, e);
            const float c = ReadElement<Slot>(s1 + x0 * kBytes, e);
            const float f = ReadElement<Slot>(s1 + x1 * kBytes, e);
            const float v = (1.0f - fy) * ((1.0f - fx) * a + fx * b) + fy * ((1.0f - fx) * c + fx * f);
            if constexpr (L.half)
            {
                const uint16_t h = FloatToHalfTruncating(v);
                std::memcpy(d + e * 2, &h, 2);
            }
            else
                std::memcpy(d + e * 4, &v, 4);
        }
    }
}

template<int... S>
constexpr std::array<ImageRowKernel, kFloatFormatSlotCount> FloatBilinearTable(std::integer_sequence<int, S...>)
{
    return {&BilinearFloat<S>...};
}

constexpr auto kFloatBilinear = FloatBilinearTable(std::make_integer_sequence<int, kFloatFormatSlotCount>());

// ---- row swappers -------------------------------------------------------------------------------

template<int Bytes>
void SwapRows(void* rowA, void* rowB, size_t count)
{
    uint8_t* a = static_cast<uint8_t*>(rowA);
    uint8_t* b = static_cast<uint8_t*>(rowB);
    for (size_t i = 0; i < count * Bytes; ++i)
        std::swap(a[i], b[i]);
}

const ImageRowSwapper kSwappers[4] = {&SwapRows<1>, &SwapRows<2>, &SwapRows<3>, &SwapRows<4>};
} // namespace

// ---- look-ups -----------------------------------------------------------------------------------

uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint8_t>(kGrey.r[r] + kGrey.g[g] + kGrey.b[b]);
}

uint16_t FloatToHalfTruncating(float value)
{
    return FloatToHalfTableDriven(value);
}

int32_t GetIntegerFormatSlot(int32_t format)
{
    for (int32_t slot = 0; slot < kIntegerFormatSlotCount; ++slot)
        if (kIntegerSlotFormats[slot] == format)
            return slot;
    return -1;
}

int32_t GetFloatFormatSlot(int32_t format)
{
    for (int32_t slot = 0; slot < kFloatFormatSlotCount; ++slot)
        if (kFloatSlotFormats[slot] == format)
            return slot;
    return -1;
}

bool IsIntegerSlotFormat(int32_t format)
{
    return format != -1 && GetIntegerFormatSlot(format) >= 0;
}

bool IsFloatSlotFormat(int32_t format)
{
    return GetFloatFormatSlot(format) >= 0;
}

ImageRowKernel GetIntegerConversionKernel(int32_t sourceFormat, int32_t destinationFormat)
{
    const int32_t s = IsIntegerSlotFormat(sourceFormat) ? GetIntegerFormatSlot(sourceFormat) : -1;
    const int32_t d = IsIntegerSlotFormat(destinationFormat) ? GetIntegerFormatSlot(destinationFormat) : -1;
    if (s < 0 || d < 0)
        return nullptr;
    return kIntegerMatrix.k[s * kIntegerFormatSlotCount + d];
}

ImageRowKernel GetPointScaler(int32_t bytesPerPixel)
{
    switch (bytesPerPixel)
    {
        case 1: return &PointScale<1>;
        case 2: return &PointScale<2>;
        case 3: return &PointScale<3>;
        case 4: return &PointScale<4>;
        default: return nullptr;
    }
}

ImageRowKernel GetIntegerBilinearScaler(int32_t format)
{
    const int32_t s = IsIntegerSlotFormat(format) ? GetIntegerFormatSlot(format) : -1;
    return s < 0 ? nullptr : kIntegerBilinear[s];
}

ImageRowKernel GetARGB32ToFloatKernel(int32_t floatFormat)
{
    const int32_t s = GetFloatFormatSlot(floatFormat);
    return s < 0 ? nullptr : kToFloat[s];
}

ImageRowKernel GetFloatToARGB32Kernel(int32_t floatFormat)
{
    const int32_t s = GetFloatFormatSlot(floatFormat);
    return s < 0 ? nullptr : kFromFloat[s];
}

ImageRowKernel GetFloatConversionKernel(int32_t sourceFormat, int32_t destinationFormat)
{
    const int32_t s = GetFloatFormatSlot(sourceFormat);
    const int32_t d = GetFloatFormatSlot(destinationFormat);
    if (s < 0 || d < 0)
        return nullptr;
    return kFloatMatrix[s][d];
}

ImageRowKernel GetFloatBilinearScaler(int32_t format)
{
    const int32_t s = GetFloatFormatSlot(format);
    return s < 0 ? nullptr : kFloatBilinear[s];
}

ImageRowSwapper GetRowSwapper(int32_t elementSize)
{
    return elementSize >= 1 && elementSize <= 4 ? kSwappers[elementSize - 1] : nullptr;
}

// ---- ImageRowConverter --------------------------------------------------------------------------

ImageRowConverter::~ImageRowConverter()
{
    Reset();
}

void ImageRowConverter::Reset()
{
    delete[] m_TemporaryRow;
    m_TemporaryRow = nullptr;
    m_Capacity = 0;
    m_First = m_Second = nullptr;
    m_PivotBytesPerPixel = 0;
}

bool ImageRowConverter::Make(int32_t sourceFormat, int32_t destinationFormat)
{
    Reset();
    if (sourceFormat == destinationFormat)
        return false;
    const bool sourceInteger = IsIntegerSlotFormat(sourceFormat);
    const bool destinationInteger = IsIntegerSlotFormat(destinationFormat);
    const bool sourceFloat = IsFloatSlotFormat(sourceFormat);
    const bool destinationFloat = IsFloatSlotFormat(destinationFormat);
    if (sourceInteger && destinationInteger)
    {
        if ((m_First = GetIntegerConversionKernel(sourceFormat, destinationFormat)))
            return true;
        m_First = GetIntegerConversionKernel(sourceFormat, kTexFormatARGB32);
        m_Second = GetIntegerConversionKernel(kTexFormatARGB32, destinationFormat);
        m_PivotBytesPerPixel = 4;
    }
    else if (sourceFloat && destinationFloat)
    {
        if ((m_First = GetFloatConversionKernel(sourceFormat, destinationFormat)))
            return true;
        m_First = GetFloatConversionKernel(sourceFormat, kTexFormatRGBAFloat);
        m_Second = GetFloatConversionKernel(kTexFormatRGBAFloat, destinationFormat);
        m_PivotBytesPerPixel = 16;
    }
    else if (sourceFloat && destinationInteger)
    {
        m_First = GetFloatToARGB32Kernel(sourceFormat);
        if (destinationFormat != kTexFormatARGB32)
        {
            m_Second = GetIntegerConversionKernel(kTexFormatARGB32, destinationFormat);
            m_PivotBytesPerPixel = 4;
        }
    }
    else if (sourceInteger && destinationFloat)
    {
        if (sourceFormat == kTexFormatARGB32)
            m_First = GetARGB32ToFloatKernel(destinationFormat);
        else
        {
            m_First = GetIntegerConversionKernel(sourceFormat, kTexFormatARGB32);
            m_Second = GetARGB32ToFloatKernel(destinationFormat);
            m_PivotBytesPerPixel = 4;
        }
    }
    if (!m_First || (m_PivotBytesPerPixel != 0 && !m_Second))
    {
        Reset();
        return false;
    }
    return true;
}

void ImageRowConverter::GrowTemporaryRow(uint64_t count)
{
    if (count <= m_Capacity)
        return;
    delete[] m_TemporaryRow;
    m_TemporaryRow = new uint8_t[m_PivotBytesPerPixel * (count + 1)];
    // The extra pixel lets a scaler read one past the row without meeting garbage.
    std::memset(m_TemporaryRow + m_PivotBytesPerPixel * count, 0, m_PivotBytesPerPixel);
    m_Capacity = static_cast<uint32_t>(count);
}

void ImageRowConverter::ConvertRow(void* destination, const void* source, uint64_t count)
{
    if (!m_First || count == 0)
        return;
    ImageRowArgs args;
    args.count = count;
    if (!m_Second)
    {
        args.destination = destination;
        args.source = source;
        m_First(args);
        return;
    }
    GrowTemporaryRow(count);
    args.destination = m_TemporaryRow;
    args.source = source;
    m_First(args);
    args.destination = destination;
    args.source = m_TemporaryRow;
    m_Second(args);
}
