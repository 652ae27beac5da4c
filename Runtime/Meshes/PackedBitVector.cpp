#include "Runtime/Meshes/PackedBitVector.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Serialize/SerializeTransfer.h"

// ---- Stored form ---------------------------------------------------------------------------------

template<class TransferFunction>
void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    TRANSFER(m_Range);
    TRANSFER(m_Start);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    TRANSFER(m_BitSize);
    transfer.Align();
}

template<class TransferFunction>
void PackedIntVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    TRANSFER(m_BitSize);
    transfer.Align();
}

template<class TransferFunction>
void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
}

INSTANTIATE_TEMPLATE_TRANSFER(PackedFloatVector)
INSTANTIATE_TEMPLATE_TRANSFER(PackedIntVector)
INSTANTIATE_TEMPLATE_TRANSFER(PackedQuatVector)

namespace
{
bool HoldsBits(uint32_t items, uint32_t bitSize, size_t bytes)
{
    return bitSize <= 32 && (uint64_t(items) * bitSize + 7) / 8 <= bytes;
}

constexpr uint64_t FullScaleOf(uint32_t bits)
{
    return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

uint64_t FullScale(uint32_t bits)
{
    return FullScaleOf(bits);
}

// Appends values to a zeroed byte stream, least significant bit first.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    void Write(uint64_t value, uint32_t bits)
    {
        for (uint32_t b = 0; b < bits; ++b, ++m_Bit)
            if ((value >> b) & 1u)
                m_Data[m_Bit >> 3] |= uint8_t(1u << (m_Bit & 7));
    }

private:
    uint8_t* m_Data;
    uint64_t m_Bit = 0;
};

// Reads values of one width (at most 32 bits). Reads past the data give zero bits.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size, uint64_t startBit, uint32_t bits)
        : m_Data(data)
        , m_Size(size)
        , m_Bit(startBit)
        , m_Bits(bits)
        , m_Mask(FullScale(bits))
        , m_FastEnd(size >= 8 ? (uint64_t(size) - 8) * 8 : 0)
    {
    }
    uint32_t Read()
    {
        // One unaligned 8-byte load holds the value (at most 32 bits at any bit offset).
        if (m_Bit < m_FastEnd || (m_Size >= 8 && (m_Bit >> 3) <= m_Size - 8))
        {
            uint64_t word;
            std::memcpy(&word, m_Data + (m_Bit >> 3), 8);
            const uint32_t value = static_cast<uint32_t>((word >> (m_Bit & 7)) & m_Mask);
            m_Bit += m_Bits;
            return value;
        }
        uint32_t value = 0;
        for (uint32_t b = 0; b < m_Bits; ++b, ++m_Bit)
            if ((m_Bit >> 3) < m_Size && ((m_Data[m_Bit >> 3] >> (m_Bit & 7)) & 1u))
                value |= uint32_t(1) << b;
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    uint64_t m_Bit;
    uint32_t m_Bits;
    uint64_t m_Mask;
    uint64_t m_FastEnd;
};

// Calls sink(i, code) for `count` codes of `bits` bits from bit `startBit` on: a loop without
// bounds tests while 8 bytes remain past each code, the bit reader for the tail.
template<class Sink>
void DecodeCodes(const uint8_t* data, size_t size, uint64_t startBit, uint32_t bits, uint64_t count, Sink sink)
{
    const uint64_t mask = FullScale(bits);
    uint64_t i = 0;
    uint64_t bit = startBit;
    if (size >= 8 && bits != 0)
    {
        const uint64_t lastFastBit = (uint64_t(size) - 8) * 8; // codes starting at or before it
        uint64_t fast = bit <= lastFastBit ? (lastFastBit - bit) / bits + 1 : 0;
        fast = std::min(fast, count);
        for (; i < fast; ++i, bit += bits)
        {
            uint64_t word;
            std::memcpy(&word, data + (bit >> 3), 8);
            sink(i, static_cast<uint32_t>((word >> (bit & 7)) & mask));
        }
    }
    BitReader reader(data, size, bit, bits);
    for (; i < count; ++i)
        sink(i, reader.Read());
}
// Eight codes of B bits fill exactly B bytes, so with the width known to the compiler every code
// of a group sits at a fixed byte and bit offset: one load, one shift by a constant, one mask.
// Decodes `groups` such groups from `data` (8 bytes readable from every code's byte).
template<uint32_t B, class T>
void DecodeGroupsOfEight(const uint8_t* data, uint64_t groups, T* out)
{
    constexpr uint64_t mask = FullScaleOf(B);
    if constexpr (B == 1 && sizeof(T) == 1)
    {
        // One byte holds eight 1-bit codes: a table gives the eight output bytes at once.
        static constexpr std::array<uint64_t, 256> kSpread = [] {
            std::array<uint64_t, 256> table{};
            for (uint32_t v = 0; v < 256; ++v)
                for (uint32_t b = 0; b < 8; ++b)
                    table[v] |= uint64_t((v >> b) & 1u) << (8 * b);
            return table;
        }();
        for (uint64_t g = 0; g < groups; ++g)
        {
            const uint64_t spread = kSpread[data[g]];
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(out + g * 8, &spread, 8); // the table's bytes are in output order
            else
                for (int b = 0; b < 8; ++b)
                    out[g * 8 + b] = uint8_t(spread >> (8 * b));
        }
        return;
    }
    if constexpr (B == 8 || B == 16 || B == 32)
    {
        // Whole bytes: plain loads of the code's own width.
        using Code = std::conditional_t<B == 8, uint8_t, std::conditional_t<B == 16, uint16_t, uint32_t>>;
        for (uint64_t i = 0; i < groups * 8; ++i)
        {
            Code code;
            std::memcpy(&code, data + i * sizeof(Code), sizeof(Code));
            out[i] = static_cast<T>(code);
        }
        return;
    }
    for (uint64_t g = 0; g < groups; ++g, data += B, out += 8)
        [&]<size_t... J>(std::index_sequence<J...>)
        {
            ((out[J] =
                  [&] {
                      uint64_t word;
                      std::memcpy(&word, data + (J * B) / 8, 8);
                      return static_cast<T>((word >> ((J * B) % 8)) & mask);
                  }()),
             ...);
        }
    (std::make_index_sequence<8>{});
}

template<class T>
using GroupDecoder = void (*)(const uint8_t*, uint64_t, T*);

template<class T, size_t... B>
constexpr std::array<GroupDecoder<T>, sizeof...(B)> MakeGroupDecoders(std::index_sequence<B...>)
{
    return {&DecodeGroupsOfEight<uint32_t(B + 1), T>...};
}

// Writes `count` codes of `bits` bits from bit `startBit` on to codes[] (each cast to T): whole
// groups of eight through the fixed-offset decoders while the start is on a byte and 8 bytes
// remain past each code, the rest as DecodeCodes does.
template<class T>
void DecodeToCodes(const uint8_t* data, size_t size, uint64_t startBit, uint32_t bits, uint64_t count, T* codes)
{
    static constexpr std::array<GroupDecoder<T>, 32> kDecoders = MakeGroupDecoders<T>(std::make_index_sequence<32>{});
    uint64_t done = 0;
    if (bits != 0 && startBit % 8 == 0 && size >= 8)
    {
        // Group g reads up to byte start + g x bits + (7 x bits) / 8 + 7.
        const uint64_t start = startBit / 8;
        const uint64_t reach = (7 * uint64_t(bits)) / 8 + 8;
        uint64_t groups = start + reach <= size ? (size - start - reach) / bits + 1 : 0;
        groups = std::min(groups, count / 8);
        kDecoders[bits - 1](data + start, groups, codes);
        done = groups * 8;
    }
    DecodeCodes(data, size, startBit + done * bits, bits, count - done,
                [&](uint64_t i, uint32_t code) { codes[done + i] = static_cast<T>(code); });
}
} // namespace

bool PackedFloatVector::IsWellFormed() const
{
    return HoldsBits(m_NumItems, m_BitSize, m_Data.size());
}

void PackedFloatVector::Clear()
{
    m_NumItems = 0;
    m_Range = m_Start = 0.0f;
    m_Data.clear_dealloc();
    m_BitSize = 0;
}

bool PackedIntVector::IsWellFormed() const
{
    return HoldsBits(m_NumItems, m_BitSize, m_Data.size());
}

void PackedIntVector::Clear()
{
    m_NumItems = 0;
    m_Data.clear_dealloc();
    m_BitSize = 0;
}

// ---- Floats ----------------------------------------------------------------------------------------

void PackFloats(PackedFloatVector& vector, const float* data, int32_t n, int32_t stride, int32_t chunks, int32_t bits,
                bool adjust)
{
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    auto value = [&](int32_t chunk, int32_t item) {
        float v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(data) + size_t(chunk) * stride + size_t(item) * 4, 4);
        return v;
    };
    // NaN takes no part in the range (it would poison it) and packs as the range's lowest value.
    bool anyNumber = false;
    for (int32_t k = 0; k < chunks; ++k)
        for (int32_t i = 0; i < n; ++i)
        {
            const float v = value(k, i);
            if (std::isnan(v))
                continue;
            anyNumber = true;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (!anyNumber)
        lo = hi = 0.0f;
    const uint32_t count = uint32_t(std::max(n, 0)) * uint32_t(std::max(chunks, 0));
    vector.m_NumItems = count;
    vector.m_Range = count != 0 ? hi - lo : 0.0f;
    vector.m_Start = count != 0 ? lo : 0.0f;
    // An infinite range (infinite values, or finite ones too far apart) takes every bit there is.
    if (adjust && std::isinf(vector.m_Range))
        bits = 32;
    else if (adjust && vector.m_Range > 0.0f)
        bits += static_cast<int32_t>(std::ceil(std::log2(vector.m_Range)));
    bits = std::clamp(bits, 0, 32);
    vector.m_BitSize = (count == 0 || lo == hi) ? 0 : static_cast<uint8_t>(bits);
    vector.m_Data.clear();
    vector.m_Data.resize_initialized((uint64_t(vector.m_BitSize) * count + 7) / 8, 0);
    if (vector.m_BitSize == 0)
        return;
    const uint64_t full = FullScale(vector.m_BitSize);
    const float fullScale = static_cast<float>(full);
    const float inverseRange = 1.0f / vector.m_Range;
    BitWriter writer(vector.m_Data.data());
    for (int32_t k = 0; k < chunks; ++k)
        for (int32_t i = 0; i < n; ++i)
        {
            // Written so that NaN (a NaN value, or infinity times a zero inverse range) lands on 0.
            const float unclamped = (value(k, i) - vector.m_Start) * inverseRange;
            const float t = unclamped > 0.0f ? std::min(unclamped, 1.0f) : 0.0f;
            const float scaled = fullScale * t + 0.5f;
            uint64_t code = scaled >= 18446744073709551615.0f ? full : static_cast<uint64_t>(scaled);
            writer.Write(std::min(code, full), vector.m_BitSize);
        }
}

namespace
{
// Turns `count` codes into floats, scale x code + start in double precision rounded once to
// float, two at a time where the codes fit a signed 32-bit lane (the same operations and
// roundings as one at a time).
void CodesToFloats(const uint32_t* codes, uint64_t count, uint32_t bits, double scale, double start, float* out)
{
    uint64_t i = 0;
#if defined(__SSE2__)
    if (bits <= 31)
    {
        const __m128d s = _mm_set1_pd(scale);
        const __m128d b = _mm_set1_pd(start);
        for (; i + 4 <= count; i += 4)
        {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
            const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(c), s), b);
            const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(c, 8)), s), b);
            _mm_storeu_ps(out + i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
        }
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<float>(scale * double(codes[i]) + start); // exact for 32-bit codes
}

// CodesToFloats for codes of a whole byte or two stored back to back from `src` (which holds
// them all): the codes go straight from the stored bytes into the conversion.
template<class Code>
void StoredCodesToFloats(const uint8_t* src, uint64_t count, double scale, double start, float* out)
{
    uint64_t i = 0;
#if defined(__SSE2__)
    const __m128d s = _mm_set1_pd(scale);
    const __m128d b = _mm_set1_pd(start);
    const __m128i none = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
    {
        __m128i c;
        if constexpr (sizeof(Code) == 1)
        {
            int32_t four;
            std::memcpy(&four, src + i, 4);
            c = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), none), none);
        }
        else
            c = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i * 2)), none);
        const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(c), s), b);
        const __m128d hi = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(c, 8)), s), b);
        _mm_storeu_ps(out + i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
    }
#endif
    for (; i < count; ++i)
    {
        Code code;
        std::memcpy(&code, src + i * sizeof(Code), sizeof(Code));
        out[i] = static_cast<float>(scale * double(code) + start);
    }
}

// Copies `groups` groups of N floats (N known to the compiler, or `n` when N is 0) from packed
// values to out, group k at out + k x stride.
template<int N>
uint8_t* WriteGroups(const float* values, uint64_t groups, int32_t n, int32_t stride, uint8_t* out)
{
    const size_t bytes = size_t(N != 0 ? N : n) * 4;
    for (uint64_t k = 0; k < groups; ++k, values += (N != 0 ? N : n), out += stride)
        std::memcpy(out, values, bytes);
    return out;
}
} // namespace

void UnpackFloats(const PackedFloatVector& vector, float* data, int32_t n, int32_t stride, int32_t first,
                  int32_t chunks)
{
    if (n <= 0 || first < 0)
        return;
    if (chunks == -1)
        chunks = static_cast<int32_t>((vector.m_NumItems > uint32_t(first) ? vector.m_NumItems - first : 0) / n);
    if (chunks <= 0)
        return;
    const uint32_t bits = std::min<uint32_t>(vector.m_BitSize, 32);
    const double scale = bits == 0 ? double(vector.m_Range) : double(vector.m_Range) / double(FullScale(bits));
    const double start = vector.m_Start;
    // Codes are decoded a batch of whole groups at a time into a small buffer, then turned into
    // floats group by group: two tight loops instead of one that does both and counts items.
    constexpr uint64_t kBatchItems = 384;
    const uint64_t groupsPerBatch = std::max<uint64_t>(1, kBatchItems / uint64_t(n));
    std::vector<uint32_t> heapCodes;
    std::vector<float> heapValues;
    uint32_t localCodes[kBatchItems];
    float localValues[kBatchItems];
    uint32_t* codes = localCodes;
    float* values = localValues;
    if (uint64_t(n) > kBatchItems)
    {
        heapCodes.resize(size_t(n));
        heapValues.resize(size_t(n));
        codes = heapCodes.data();
        values = heapValues.data();
    }
    uint8_t* out = reinterpret_cast<uint8_t*>(data);
    uint64_t bit = uint64_t(first) * bits;
    for (uint64_t done = 0; done < uint64_t(chunks);)
    {
        const uint64_t groups = std::min<uint64_t>(groupsPerBatch, uint64_t(chunks) - done);
        const uint64_t items = groups * uint64_t(n);
        const bool packed = stride == n * 4;
        float* floats = packed ? reinterpret_cast<float*>(out) : values;
        const bool wholeBytes =
            (bits == 8 || bits == 16) && bit % 8 == 0 && bit / 8 + items * (bits / 8) <= vector.m_Data.size();
        if (wholeBytes && bits == 8)
            StoredCodesToFloats<uint8_t>(vector.m_Data.data() + bit / 8, items, scale, start, floats);
        else if (wholeBytes)
            StoredCodesToFloats<uint16_t>(vector.m_Data.data() + bit / 8, items, scale, start, floats);
        else
        {
            DecodeToCodes(vector.m_Data.data(), vector.m_Data.size(), bit, bits, items, codes);
            CodesToFloats(codes, items, bits, scale, start, floats);
        }
        bit += items * bits;
        if (packed)
            out += items * 4;
        else
            switch (n)
            {
                case 1: out = WriteGroups<1>(values, groups, n, stride, out); break;
                case 2: out = WriteGroups<2>(values, groups, n, stride, out); break;
                case 3: out = WriteGroups<3>(values, groups, n, stride, out); break;
                case 4: out = WriteGroups<4>(values, groups, n, stride, out); break;
                default: out = WriteGroups<0>(values, groups, n, stride, out); break;
            }
        done += groups;
    }
}

// ---- Integers ----------------------------------------------------------------------------------------

template<class T>
void PackInts(PackedIntVector& vector, const T* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    uint32_t bits = 0;
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    vector.m_NumItems = count;
    vector.m_BitSize = static_cast<uint8_t>(bits);
    vector.m_Data.clear();
    vector.m_Data.resize_initialized((uint64_t(count) * bits + 7) / 8, 0);
    BitWriter writer(vector.m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], bits);
}

template<class T>
void UnpackInts(const PackedIntVector& vector, T* values)
{
    const uint32_t bits = std::min<uint32_t>(vector.m_BitSize, 32);
    DecodeToCodes(vector.m_Data.data(), vector.m_Data.size(), 0, bits, vector.m_NumItems, values);
}

uint32_t GetPackedInt(const PackedIntVector& vector, uint32_t index)
{
    const uint32_t bits = std::min<uint32_t>(vector.m_BitSize, 32);
    BitReader reader(vector.m_Data.data(), vector.m_Data.size(), uint64_t(index) * bits, bits);
    return reader.Read();
}

template void PackInts<uint16_t>(PackedIntVector&, const uint16_t*, uint32_t);
template void PackInts<uint32_t>(PackedIntVector&, const uint32_t*, uint32_t);
template void UnpackInts<uint8_t>(const PackedIntVector&, uint8_t*);
template void UnpackInts<uint16_t>(const PackedIntVector&, uint16_t*);
template void UnpackInts<uint32_t>(const PackedIntVector&, uint32_t*);

// ---- Quaternions ----------------------------------------------------------------------------------------

void PackQuats(PackedQuatVector& vector, const Quaternionf* quaternions, uint32_t count)
{
    vector.m_NumItems = count;
    vector.m_Data.clear();
    vector.m_Data.resize_initialized(size_t(count) * 4, 0);
    BitWriter writer(vector.m_Data.data());
    for (uint32_t q = 0; q < count; ++q)
    {
        const float c[4] = {quaternions[q].x, quaternions[q].y, quaternions[q].z, quaternions[q].w};
        int largest = 0;
        for (int i = 1; i < 4; ++i)
            if (std::fabs(c[i]) > std::fabs(c[largest]))
                largest = i;
        writer.Write(uint32_t(largest) | (c[largest] < 0.0f ? 4u : 0u), 3);
        for (int k = 1; k < 4; ++k)
        {
            const int i = (largest + k) % 4;
            const uint32_t bits = k == 1 ? 9 : 10;
            const float full = static_cast<float>((1u << bits) - 1);
            const float t = std::clamp((c[i] + 1.0f) * 0.5f, 0.0f, 1.0f);
            writer.Write(static_cast<uint32_t>(full * t), bits);
        }
    }
}

void UnpackQuats(const PackedQuatVector& vector, Quaternionf* quaternions)
{
    for (uint32_t q = 0; q < vector.m_NumItems; ++q)
    {
        BitReader header3At(vector.m_Data.data(), vector.m_Data.size(), uint64_t(q) * 32, 3);
        const uint32_t header = header3At.Read();
        BitReader nine(vector.m_Data.data(), vector.m_Data.size(), uint64_t(q) * 32 + 3, 9);
        BitReader ten(vector.m_Data.data(), vector.m_Data.size(), uint64_t(q) * 32 + 12, 10);
        const int largest = header & 3;
        float c[4];
        float sum = 0.0f;
        for (int k = 1; k < 4; ++k)
        {
            const int i = (largest + k) % 4;
            const uint32_t bits = k == 1 ? 9 : 10;
            const double code = double(k == 1 ? nine.Read() : ten.Read());
            c[i] = static_cast<float>(code / (double((1u << bits) - 1) * 0.5) - 1.0);
            sum += c[i] * c[i];
        }
        c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (header & 4)
            c[largest] = -c[largest];
        quaternions[q] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
}
