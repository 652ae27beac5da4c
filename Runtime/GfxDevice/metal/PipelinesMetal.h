#pragma once
// What the Metal device derives its immutable pipeline objects from. The engine sets blending,
// depth, stencil, programs and vertex layouts piecemeal; Metal bakes blending, attachment formats,
// sample count, functions and the vertex layout into one render pipeline state and depth and
// stencil testing into a depth-stencil state. Before every draw the device builds the two keys
// below from what is bound and finds (or makes) the states in ordered caches keyed by the raw key
// bytes, so equal bindings reuse one state and a state change is a pointer comparison.
//
//     RenderPipelineKeyMetal key;                 // zero-filled: keys compare as raw bytes
//     key.vertexProgram = vertex; ...
//     mtl::RenderPipelineState* state = device.GetRenderPipelineState(key);

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GpuProgramMetal;

// One vertex channel layout; handed out as the opaque VertexDeclaration pointer.
struct VertexDeclarationMetal
{
    VertexChannelsInfo channels;
};

// One declaration per distinct layout, made once even when threads ask together; the pointers
// stay valid while the device lives.
class VertexDeclarationCacheMetal
{
public:
    VertexDeclarationCacheMetal() = default;
    ~VertexDeclarationCacheMetal() { ClearDeclarations(); }
    VertexDeclarationCacheMetal(const VertexDeclarationCacheMetal&) = delete;
    VertexDeclarationCacheMetal& operator=(const VertexDeclarationCacheMetal&) = delete;

    VertexDeclarationMetal* GetVertexDeclaration(const VertexChannelsInfo& channels);
    void ClearDeclarations();
    size_t GetCount() const;

private:
    struct Less
    {
        bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
        {
            return std::memcmp(&a, &b, sizeof(VertexChannelsInfo)) < 0;
        }
    };
    mutable std::mutex m_Mutex;
    std::map<VertexChannelsInfo, VertexDeclarationMetal*, Less> m_Declarations;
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
