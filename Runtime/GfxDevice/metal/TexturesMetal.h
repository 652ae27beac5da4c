#pragma once
// Texture records of the Metal device and the pool they come from. Every texture identifier the
// device knows maps (in the texture identifier map) to a record holding its Metal texture and the
// sampling settings binding uses; the last eight bytes of a record are its sampler key, so
// textures with equal settings share one sampler state.
//
//     TextureRecordMetal* record = GetTextureRecordPoolMetal().Allocate();   // zeroed
//     record->filter = 1;                                                   // bilinear
//     SamplerKeyMetal key = record->GetSamplerKey();
//     GetTextureRecordPoolMetal().Free(record);
//
// The pool hands out records from 4096-byte blocks of 255, so registering a texture allocates
// nothing per texture. It belongs to the thread that drives the device (no lock).

#include <cstdint>
#include <cstring>

namespace mtl
{
class Texture;
}

// The eight bytes that choose a sampler state: a zero word, filter, wrap, anisotropy and flags.
struct SamplerKeyMetal
{
    uint8_t bytes[8];
    bool operator<(const SamplerKeyMetal& other) const { return std::memcmp(bytes, other.bytes, 8) < 0; }
};

struct TextureRecordMetal
{
    enum : uint8_t
    {
        kHasMipmaps = 1,
    };
    mtl::Texture* texture; // retained
    uint32_t reserved;     // always 0
    uint8_t filter;        // 0 point, 1 bilinear, 2 trilinear
    uint8_t wrap;          // 0 repeat, 1 clamp, 2 mirror-once (sampled as clamp)
    uint8_t anisoLevel;    // 0 off
    uint8_t flags;         // kHasMipmaps

    SamplerKeyMetal GetSamplerKey() const
    {
        SamplerKeyMetal key;
        std::memcpy(key.bytes, &reserved, sizeof(key.bytes));
        return key;
    }
    void ClearSamplerKey() { std::memset(&reserved, 0, sizeof(SamplerKeyMetal)); }
};
static_assert(sizeof(TextureRecordMetal) == 16, "records pack 255 to a 4096-byte block");

class TextureRecordPoolMetal
{
public:
    static const int32_t kBlockBytes = 4096;
    static const int32_t kRecordsPerBlock = 255;

    TextureRecordPoolMetal() = default;
    ~TextureRecordPoolMetal() { Clear(); }
    TextureRecordPoolMetal(const TextureRecordPoolMetal&) = delete;
    TextureRecordPoolMetal& operator=(const TextureRecordPoolMetal&) = delete;

    // A zeroed record.
    TextureRecordMetal* Allocate();
    // Returns a record to its block; a pointer no block holds is ignored.
    void Free(TextureRecordMetal* record);
    // Frees every block (records still out become invalid).
    void Clear();

    int32_t GetBlockCount() const;
    int32_t GetFreeCount() const;

private:
    struct Block;
    Block* m_First = nullptr;
    Block* m_LastAllocated = nullptr;
    Block* m_LastFreed = nullptr;
};

// The process-wide pool; its blocks are freed by the module clean-up.
TextureRecordPoolMetal& GetTextureRecordPoolMetal();
