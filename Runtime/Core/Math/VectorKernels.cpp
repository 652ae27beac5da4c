// Portable forms of the matrix and vertex kernels. Each kernel body is compiled twice on x86:
// once for processors with FMA instructions and once with std::fma from the C library; both give
// the same bits because a fused multiply-add is exactly rounded either way.
#include "Runtime/Core/Math/VectorKernels.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix4x4.h"

#define KERNEL_INLINE static inline __attribute__((always_inline))

#if defined(__x86_64__) || defined(__i386__)
#define KERNEL_HW_FMA 1
#define KERNEL_FMA_TARGET __attribute__((target("fma")))
static bool HasHardwareFma()
{
    return __builtin_cpu_supports("fma");
}
#else
#define KERNEL_HW_FMA 0
#endif

namespace
{
KERNEL_INLINE float Fma(float a, float b, float c)
{
    return std::fma(a, b, c);
}

KERNEL_INLINE void Load(float* out, const void* from, size_t bytes)
{
    std::memcpy(out, from, bytes);
}

// ---------------------------------------------------------------------------------------------
// Matrix products
// ---------------------------------------------------------------------------------------------

KERNEL_INLINE void MultiplyBody(const float* a, const float* b, float* out)
{
    float la[16], lb[16], r[16];
    std::memcpy(la, a, sizeof(la));
    std::memcpy(lb, b, sizeof(lb));
    for (int j = 0; j < 4; ++j)
        for (int row = 0; row < 4; ++row)
        {
            float v = la[row] * lb[4 * j];
            v = Fma(la[4 + row], lb[4 * j + 1], v);
            v = Fma(la[8 + row], lb[4 * j + 2], v);
            v = Fma(la[12 + row], lb[4 * j + 3], v);
            r[4 * j + row] = v;
        }
    std::memcpy(out, r, sizeof(r));
}

KERNEL_INLINE void MultiplyArraysBody(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyBody(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

KERNEL_INLINE void MultiplyTriplesBody(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b,
                                       Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        float t[16];
        MultiplyBody(m->m_Data, a[i].m_Data, t);
        MultiplyBody(t, b[i].m_Data, out[i].m_Data);
    }
}

// ---------------------------------------------------------------------------------------------
// Vertex streams
// ---------------------------------------------------------------------------------------------

// Position with the first step fused and the y and z products rounded before they are added.
KERNEL_INLINE void PositionRounded(const float* m, const float* p, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = (Fma(m[k], p[0], m[12 + k]) + m[4 + k] * p[1]) + m[8 + k] * p[2];
}

// Position with all three steps fused.
KERNEL_INLINE void PositionFused(const float* m, const float* p, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = Fma(m[8 + k], p[2], Fma(m[4 + k], p[1], Fma(m[k], p[0], m[12 + k])));
}

// Direction: first product rounded, the other two fused; no translation.
KERNEL_INLINE void Direction(const float* m, const float* n, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = Fma(m[8 + k], n[2], Fma(m[4 + k], n[1], m[k] * n[0]));
}

template<int kAttributes, int kExtraBytes>
KERNEL_INLINE void VertexStreamBody(const void* source, const void* sourceEnd, const void* extraSource,
                                    const Matrix4x4f* matrix, void* destination, size_t stride,
                                    const void* tangentSource)
{
    if (stride == 0)
        return;
    float m[16];
    std::memcpy(m, matrix->m_Data, sizeof(m));
    const char* src = static_cast<const char*>(source);
    const char* end = static_cast<const char*>(sourceEnd);
    const char* extra = static_cast<const char*>(extraSource);
    const char* tangents = static_cast<const char*>(tangentSource);
    char* dst = static_cast<char*>(destination);

    while (src < end)
    {
        // Everything of the vertex is read before anything is written (in-place streams).
        float in[6];
        Load(in, src, kAttributes >= 1 ? 24 : 12);
        unsigned char extraBytes[kExtraBytes > 0 ? kExtraBytes : 1];
        if constexpr (kExtraBytes > 0)
            std::memcpy(extraBytes, extra, kExtraBytes);
        float tangent[4];
        if constexpr (kAttributes == 2)
            Load(tangent, tangents, 16);

        float out[3];
        if constexpr (kAttributes == 0)
            PositionRounded(m, in, out);
        else
            PositionFused(m, in, out);
        std::memcpy(dst, out, 12);
        dst += 12;
        if constexpr (kAttributes >= 1)
        {
            Direction(m, in + 3, out);
            std::memcpy(dst, out, 12);
            dst += 12;
        }
        if constexpr (kExtraBytes > 0)
        {
            std::memcpy(dst, extraBytes, kExtraBytes);
            dst += kExtraBytes;
            extra += stride;
        }
        if constexpr (kAttributes == 2)
        {
            float t[4];
            Direction(m, tangent, t);
            t[3] = tangent[3];
            std::memcpy(dst, t, 16);
            dst += 16;
            tangents += stride;
        }
        src += stride;
    }
}

// ---------------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------------

template<int kVariant>
KERNEL_INLINE void SpriteBody(const void* source, const void* sourceEnd, const Matrix4x4f* matrix, void* destination,
                              uint32_t color)
{
    float m[16];
    std::memcpy(m, matrix->m_Data, sizeof(m));
    const float normal[3] = {-m[8], -m[9], -m[10]};
    const float tangent[4] = {m[0], m[1], m[2], -1.0f};
    const char* src = static_cast<const char*>(source);
    const char* end = static_cast<const char*>(sourceEnd);
    char* dst = static_cast<char*>(destination);

    while (src < end)
    {
        float in[5];
        Load(in, src, 20);
        float p[3];
        PositionRounded(m, in, p);
        std::memcpy(dst, p, 12);
        dst += 12;
        if constexpr (kVariant >= 1)
        {
            std::memcpy(dst, normal, 12);
            dst += 12;
        }
        std::memcpy(dst, &color, 4);
        std::memcpy(dst + 4, in + 3, 8);
        dst += 12;
        if constexpr (kVariant == 2)
        {
            std::memcpy(dst, tangent, 16);
            dst += 16;
        }
        src += 20;
    }
}

// ---------------------------------------------------------------------------------------------
// Skinning
// ---------------------------------------------------------------------------------------------

template<int kBones>
KERNEL_INLINE const char* BlendMatrix(const Matrix4x4f* bones, const char* influence, float* b)
{
    if constexpr (kBones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        std::memcpy(b, bones[index].m_Data, 64);
        return influence + 4;
    }
    else
    {
        float weights[kBones];
        int32_t indices[kBones];
        std::memcpy(weights, influence, sizeof(weights));
        std::memcpy(indices, influence + sizeof(weights), sizeof(indices));
        const float* first = bones[indices[0]].m_Data;
        for (int e = 0; e < 16; ++e)
            b[e] = first[e] * weights[0];
        for (int n = 1; n < kBones; ++n)
        {
            const float* next = bones[indices[n]].m_Data;
            for (int e = 0; e < 16; ++e)
                b[e] = Fma(next[e], weights[n], b[e]);
        }
        return influence + sizeof(weights) + sizeof(indices);
    }
}

template<int kBones, int kAttributes>
KERNEL_INLINE void SkinBody(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                            void* destination)
{
    constexpr size_t kRecord = kAttributes == 0 ? 12 : (kAttributes == 1 ? 24 : 40);
    const char* src = static_cast<const char*>(source);
    const char* end = static_cast<const char*>(sourceEnd);
    const char* influence = static_cast<const char*>(influences);
    char* dst = static_cast<char*>(destination);

    while (src < end)
    {
        float b[16];
        influence = BlendMatrix<kBones>(bones, influence, b);
        float in[10];
        Load(in, src, kRecord);
        float out[10];
        Direction(b, in, out);
        for (int k = 0; k < 3; ++k)
            out[k] += b[12 + k];
        if constexpr (kAttributes >= 1)
            Direction(b, in + 3, out + 3);
        if constexpr (kAttributes == 2)
        {
            Direction(b, in + 6, out + 6);
            out[9] = in[9];
        }
        std::memcpy(dst, out, kRecord);
        src += kRecord;
        dst += kRecord;
    }
}
}

// ---------------------------------------------------------------------------------------------
// Entry points: pick the FMA-instruction build when the processor has one.
// ---------------------------------------------------------------------------------------------

#if KERNEL_HW_FMA
#define KERNEL_DISPATCH(name, params, args)          \
    namespace                                        \
    {                                                \
    KERNEL_FMA_TARGET void name##Hw params           \
    {                                                \
        name##Body args;                             \
    }                                                \
    void name##Sw params                             \
    {                                                \
        name##Body args;                             \
    }                                                \
    }
#define KERNEL_CALL(name, args) (HasHardwareFma() ? name##Hw args : name##Sw args)
#else
#define KERNEL_DISPATCH(name, params, args) \
    namespace                               \
    {                                       \
    void name##Sw params                    \
    {                                       \
        name##Body args;                    \
    }                                       \
    }
#define KERNEL_CALL(name, args) (name##Sw args)
#endif

KERNEL_DISPATCH(Multiply, (const float* a, const float* b, float* out), (a, b, out))
KERNEL_DISPATCH(MultiplyArrays, (const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count),
                (a, b, out, count))
KERNEL_DISPATCH(MultiplyTriples,
                (const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count),
                (m, a, b, out, count))

void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    std::memmove(destination->m_Data, source->m_Data, 64);
}

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    float s[16];
    std::memcpy(s, source->m_Data, 64);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            destination->m_Data[4 * r + c] = s[4 * c + r];
}

void MultiplyMatrices4x4Neon(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    KERNEL_CALL(Multiply, (a->m_Data, b->m_Data, out->m_Data));
}

void MultiplyMatrixArrays4x4Neon(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    KERNEL_CALL(MultiplyArrays, (a, b, out, count));
}

void MultiplyMatrixTriplesNeon(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               size_t count)
{
    KERNEL_CALL(MultiplyTriples, (m, a, b, out, count));
}

namespace
{
#if KERNEL_HW_FMA
template<int kAttributes, int kExtraBytes>
KERNEL_FMA_TARGET void VertexStreamHw(const void* s, const void* e, const void* x, const Matrix4x4f* m, void* d,
                                      size_t stride, const void* t)
{
    VertexStreamBody<kAttributes, kExtraBytes>(s, e, x, m, d, stride, t);
}
template<int kVariant>
KERNEL_FMA_TARGET void SpriteHw(const void* s, const void* e, const Matrix4x4f* m, void* d, uint32_t color)
{
    SpriteBody<kVariant>(s, e, m, d, color);
}
template<int kBones, int kAttributes>
KERNEL_FMA_TARGET void SkinHw(const Matrix4x4f* bones, const void* s, const void* e, const void* inf, void* d)
{
    SkinBody<kBones, kAttributes>(bones, s, e, inf, d);
}
#endif

template<int kAttributes, int kExtraBytes>
void VertexStreamSw(const void* s, const void* e, const void* x, const Matrix4x4f* m, void* d, size_t stride,
                    const void* t)
{
    VertexStreamBody<kAttributes, kExtraBytes>(s, e, x, m, d, stride, t);
}
template<int kVariant>
void SpriteSw(const void* s, const void* e, const Matrix4x4f* m, void* d, uint32_t color)
{
    SpriteBody<kVariant>(s, e, m, d, color);
}
template<int kBones, int kAttributes>
void SkinSw(const Matrix4x4f* bones, const void* s, const void* e, const void* inf, void* d)
{
    SkinBody<kBones, kAttributes>(bones, s, e, inf, d);
}

template<int kAttributes, int kExtraBytes>
void TransformVertexStreamNeon(const void* s, const void* e, const void* x, const Matrix4x4f* m, void* d,
                               size_t stride, const void* t)
{
#if KERNEL_HW_FMA
    if (HasHardwareFma())
        return VertexStreamHw<kAttributes, kExtraBytes>(s, e, x, m, d, stride, t);
#endif
    VertexStreamSw<kAttributes, kExtraBytes>(s, e, x, m, d, stride, t);
}

template<int kVariant>
void TransformSpriteVerticesNeon(const void* s, const void* e, const Matrix4x4f* m, void* d, uint32_t color)
{
#if KERNEL_HW_FMA
    if (HasHardwareFma())
        return SpriteHw<kVariant>(s, e, m, d, color);
#endif
    SpriteSw<kVariant>(s, e, m, d, color);
}

template<int kBones, int kAttributes>
void SkinVertices(const Matrix4x4f* bones, const void* s, const void* e, const void* inf, void* d)
{
#if KERNEL_HW_FMA
    if (HasHardwareFma())
        return SkinHw<kBones, kAttributes>(bones, s, e, inf, d);
#endif
    SkinSw<kBones, kAttributes>(bones, s, e, inf, d);
}
}

const TransformVertexStreamFunc TransformVertexStreamKernels[18] = {
    TransformVertexStreamNeon<0, 0>,  TransformVertexStreamNeon<0, 4>,  TransformVertexStreamNeon<0, 8>,
    TransformVertexStreamNeon<0, 12>, TransformVertexStreamNeon<0, 16>, TransformVertexStreamNeon<0, 20>,
    TransformVertexStreamNeon<1, 0>,  TransformVertexStreamNeon<1, 4>,  TransformVertexStreamNeon<1, 8>,
    TransformVertexStreamNeon<1, 12>, TransformVertexStreamNeon<1, 16>, TransformVertexStreamNeon<1, 20>,
    TransformVertexStreamNeon<2, 0>,  TransformVertexStreamNeon<2, 4>,  TransformVertexStreamNeon<2, 8>,
    TransformVertexStreamNeon<2, 12>, TransformVertexStreamNeon<2, 16>, TransformVertexStreamNeon<2, 20>,
};

TransformVertexStreamFunc GetTransformVertexStreamKernel(int attributeSet, int extraBytes)
{
    if (attributeSet < 0 || attributeSet > 2 || extraBytes < 0 || extraBytes > 20 || (extraBytes & 3) != 0)
        return nullptr;
    return TransformVertexStreamKernels[6 * attributeSet + extraBytes / 4];
}

const TransformSpriteVerticesFunc TransformSpriteVerticesKernels[3] = {
    TransformSpriteVerticesNeon<0>, TransformSpriteVerticesNeon<1>, TransformSpriteVerticesNeon<2>};

const SkinVerticesFunc SkinVerticesKernels[3][3] = {
    {SkinVertices<1, 0>, SkinVertices<1, 1>, SkinVertices<1, 2>},
    {SkinVertices<2, 0>, SkinVertices<2, 1>, SkinVertices<2, 2>},
    {SkinVertices<4, 0>, SkinVertices<4, 1>, SkinVertices<4, 2>},
};

SkinVerticesFunc GetSkinVerticesKernel(int bonesPerVertex, bool hasNormal, bool hasTangent)
{
    int bones = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    if (bones < 0 || (hasTangent && !hasNormal))
        return nullptr;
    return SkinVerticesKernels[bones][hasTangent ? 2 : (hasNormal ? 1 : 0)];
}
