#pragma once
// What the Metal device derives its immutable pipeline objects from. The engine sets blending,
// depth, stencil, programs and vertex layouts piecemeal; Metal bakes blending, attachment formats,
// sample count, functions and the vertex layout into one render pipeline state and depth and
// stencil testing into a depth-stencil state. Before every draw the device builds the two keys
// below from what is bound and finds (or makes) the states in caches keyed by the raw key bytes,
// so equal bindings reuse one state and a state change is a pointer comparison.
//
//     RenderPipelineKeyMetal key;                 // zero-filled: keys compare as raw bytes
//     key.vertexProgram = vertex; ...
//     mtl::RenderPipelineState* state = device.GetRenderPipelineState(key);

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class GpuProgramMetal;

// One vertex channel layout.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsInfo& layout) : channels(layout) {}
    VertexChannelsInfo channels;
};

// The device's declarations: the shared cache making Metal declarations; the pointers stay
// valid while the device lives.
class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { ClearDeclarations(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& key) override
    {
        return new VertexDeclarationMetal(key);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// The render pipeline cache key. Zero-fill before use: padding takes part in the comparison.
struct RenderPipelineKeyMetal
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* declaration;
    const DeviceBlendState* blendState;
    uint32_t channelMask;
    uint8_t streamStrides[4];
    uint64_t colorFormats[kMaxSupportedRenderTargets];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    int32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    uint8_t needsDefaultStream;
    uint8_t padding;
    int32_t vertexBufferBase;
    int32_t padding2;

    void Clear() { std::memset(this, 0, sizeof(*this)); }
};

// The depth-stencil cache key (zero-filled, compared as raw bytes).
struct DepthStencilKeyMetal
{
    const DeviceDepthState* depthState;
    const DeviceStencilState* stencilState;
    uint8_t invertProjection;
    uint8_t hasDepth;
    uint8_t hasStencil;
    uint8_t padding[5];

    void Clear() { std::memset(this, 0, sizeof(*this)); }
};

// An ordered map keyed by a record's raw bytes: the lookup of the pipeline caches.
template<class Key>
struct KeyBytesLess
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) < 0; }
};
template<class Key, class Value>
using ByteKeyedMapMetal = std::map<Key, Value, KeyBytesLess<Key>>;

// A key's bytes hashed as 64-bit words: each word multiplied by an odd constant of its place and
// summed (a multiply with a 32-bit immediate and an add per word, the products independent), the
// sum then folded through a full 128-bit product so that its high bits reach the low ones the
// table index takes.
inline uint64_t FoldProductMetal(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

template<class Key>
inline uint64_t HashKeyBytesMetal(const Key& key)
{
    static_assert(sizeof(Key) % 8 == 0, "keys are read as whole 64-bit words");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&key);
    uint64_t sums[2] = {sizeof(Key), 0};
#pragma GCC unroll 32
    for (size_t i = 0; i < sizeof(Key) / 8; ++i)
    {
        uint64_t word;
        std::memcpy(&word, bytes + i * 8, 8);
        // Odd, and small enough to be an instruction's sign-extended 32-bit immediate.
        const int32_t multiplier = static_cast<int32_t>(0x1E3779B1u + static_cast<uint32_t>(i) * 0x2F4A7C16u);
        sums[i % 2] += word * static_cast<uint64_t>(static_cast<int64_t>(multiplier));
    }
    return FoldProductMetal((sums[0] ^ (sums[1] << 29 | sums[1] >> 35)) ^ 0xC2B2AE3D27D4EB4Full, 0x9E3779B97F4A7C15ull);
}

// Whether two keys hold the same bytes (memcmp == 0): the differences of 16-byte lanes gathered
// into one register and tested once, where memcmp stops to test at every step.
template<class Key>
inline bool SameKeyBytesMetal(const Key& a, const Key& b)
{
    static_assert(sizeof(Key) % 8 == 0, "keys are read as whole 64-bit words");
    const unsigned char* x = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(&b);
#if defined(__SSE2__)
    __m128i difference = _mm_setzero_si128();
#pragma GCC unroll 32
    for (size_t i = 0; i + 16 <= sizeof(Key); i += 16)
        difference = _mm_or_si128(difference, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)),
                                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i))));
    if (sizeof(Key) % 16 != 0)
        difference = _mm_or_si128(
            difference, _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + sizeof(Key) - 8)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + sizeof(Key) - 8))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(difference, _mm_setzero_si128())) == 0xFFFF;
#else
    uint64_t difference = 0;
    for (size_t i = 0; i < sizeof(Key); i += 8)
    {
        uint64_t u, v;
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        difference |= u ^ v;
    }
    return difference == 0;
#endif
}

// A state cache keyed by a record's raw bytes. The ordered map owns the entries and is what the
// device walks to release them, in key order; a flat open-addressing index in front finds an
// entry with one hash of the key and, on a hit, one key comparison, where the ordered map
// compares key bytes at every level of its tree. Each slot keeps the key's full hash beside the
// entry, so a probe passing another key's slot compares no key bytes.
template<class Key, class Value>
class ByteKeyedCacheMetal
{
public:
    typedef ByteKeyedMapMetal<Key, Value> Map;

    ByteKeyedCacheMetal() { Rebuild(kInitialSlots); }
    ByteKeyedCacheMetal(const ByteKeyedCacheMetal&) = delete;
    ByteKeyedCacheMetal& operator=(const ByteKeyedCacheMetal&) = delete;
    ~ByteKeyedCacheMetal() { delete[] m_Slots; }

    // The cached value, or null when the key is new; `hash` is what Insert takes for it.
    Value* Find(const Key& key, uint64_t& hash)
    {
        hash = HashKeyBytesMetal(key);
        for (size_t i = hash & m_Mask;; i = (i + 1) & m_Mask)
        {
            const Slot& slot = m_Slots[i];
            if (slot.entry == nullptr)
                return nullptr;
            if (slot.hash == hash && SameKeyBytesMetal(slot.entry->first, key))
                return &slot.entry->second;
        }
    }
    // Adds a key Find did not find.
    void Insert(const Key& key, uint64_t hash, Value value)
    {
        typename Map::value_type& entry = *m_Map.emplace(key, value).first;
        // At most half full: probes stay short, and an empty slot always ends one.
        if (m_Map.size() * 2 > m_Mask + 1)
            Rebuild((m_Mask + 1) * 2);
        Place(hash, &entry);
    }
    size_t size() const { return m_Map.size(); }
    typename Map::iterator begin() { return m_Map.begin(); }
    typename Map::iterator end() { return m_Map.end(); }
    void clear()
    {
        m_Map.clear();
        delete[] m_Slots;
        m_Slots = nullptr;
        Rebuild(kInitialSlots);
    }

private:
    static const size_t kInitialSlots = 16;
    struct Slot
    {
        uint64_t hash;
        typename Map::value_type* entry;
    };
    void Place(uint64_t hash, typename Map::value_type* entry)
    {
        size_t i = hash & m_Mask;
        while (m_Slots[i].entry != nullptr)
            i = (i + 1) & m_Mask;
        m_Slots[i] = Slot{hash, entry};
    }
    void Rebuild(size_t count)
    {
        Slot* old = m_Slots;
        const size_t oldCount = old != nullptr ? m_Mask + 1 : 0;
        m_Slots = new Slot[count]();
        m_Mask = count - 1;
        for (size_t i = 0; i < oldCount; ++i)
            if (old[i].entry != nullptr)
                Place(old[i].hash, old[i].entry);
        delete[] old;
    }

    Map m_Map;
    Slot* m_Slots = nullptr;
    size_t m_Mask = 0;
};

// ---- Translation tables (engine code -> Metal value) ------------------------------------------

// Reversed depth: the device projection maps near to 1, so "less" tests become "greater".
uint32_t TranslateDepthCompareMetal(uint32_t code);
uint32_t TranslateStencilCompareMetal(uint32_t code);
uint32_t TranslateStencilOperationMetal(uint32_t code);
uint32_t TranslateBlendFactorMetal(uint32_t code);
uint32_t TranslateBlendOperationMetal(uint32_t code);
uint32_t TranslateCullModeMetal(int32_t code);
uint32_t TranslatePrimitiveTypeMetal(int32_t topology);
// MTLVertexFormat of a channel format and dimension; 0 (invalid) for other combinations.
uint32_t VertexFormatMetal(uint32_t format, uint32_t dimension);
