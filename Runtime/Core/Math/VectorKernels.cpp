// Portable forms of the matrix and vertex kernels.
//
// Index
//   [Scalar]   std::fma in the defined order; runs everywhere (the C library's fma is exact).
//   [SSE+FMA]  four-lane forms for x86 processors with FMA instructions: lane k of every vector
//              operation is the scalar operation on component k, so both give the same bits.
//   [Entry]    dispatch and the kernel tables.
#include "Runtime/Core/Math/VectorKernels.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix4x4.h"

#define KERNEL_INLINE static inline __attribute__((always_inline))

#if defined(__x86_64__) || defined(__i386__)
#define KERNEL_HW_FMA 1
#include <immintrin.h>
#else
#define KERNEL_HW_FMA 0
#endif

static bool g_ForceScalarKernels = false;

void SetVectorKernelsScalarOnlyForTesting(bool scalarOnly)
{
    g_ForceScalarKernels = scalarOnly;
}

static bool UseHardwareFma()
{
#if KERNEL_HW_FMA
    return !g_ForceScalarKernels && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

// ---------------------------------------------------------------------------------------------
// [Scalar]
// ---------------------------------------------------------------------------------------------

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

KERNEL_INLINE void MultiplyTriplesBody(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                       size_t count)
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

// The sprite vertex after its position: normal (variants 1 and 2), colour and uv, tangent
// (variant 2). Returns the end of the vertex.
template<int kVariant>
KERNEL_INLINE char* StoreSpriteTail(char* dst, const float* normal, uint32_t color, const void* uv,
                                    const float* tangent)
{
    if constexpr (kVariant >= 1)
    {
        std::memcpy(dst, normal, 12);
        dst += 12;
    }
    std::memcpy(dst, &color, 4);
    std::memcpy(dst + 4, uv, 8);
    dst += 12;
    if constexpr (kVariant == 2)
    {
        std::memcpy(dst, tangent, 16);
        dst += 16;
    }
    return dst;
}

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
        dst = StoreSpriteTail<kVariant>(dst + 12, normal, color, in + 3, tangent);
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
// [SSE+FMA]
// ---------------------------------------------------------------------------------------------

#if KERNEL_HW_FMA
#define HW_INLINE static inline __attribute__((always_inline, target("fma")))
#define HW_FUNCTION __attribute__((target("fma")))

namespace
{
// Exact-size loads and stores: nothing beyond the 12 bytes is touched.
HW_INLINE __m128 Load3(const void* p)
{
    __m128 xy = _mm_castpd_ps(_mm_load_sd(static_cast<const double*>(p)));
    __m128 z = _mm_load_ss(static_cast<const float*>(p) + 2);
    return _mm_movelh_ps(xy, z);
}

HW_INLINE void Store3(void* p, __m128 v)
{
    _mm_storel_pi(static_cast<__m64*>(p), v);
    _mm_store_ss(static_cast<float*>(p) + 2, _mm_movehl_ps(v, v));
}

HW_INLINE __m128 Splat(const void* p, int index)
{
    return _mm_load1_ps(static_cast<const float*>(p) + index);
}

struct Columns
{
    __m128 c0, c1, c2, c3;
};

HW_INLINE Columns LoadColumns(const float* m)
{
    return Columns{_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

HW_INLINE __m128 HwPositionRounded(const Columns& m, __m128 x, __m128 y, __m128 z)
{
    __m128 r = _mm_fmadd_ps(m.c0, x, m.c3);
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, y));
    return _mm_add_ps(r, _mm_mul_ps(m.c2, z));
}

HW_INLINE __m128 HwPositionFused(const Columns& m, __m128 x, __m128 y, __m128 z)
{
    return _mm_fmadd_ps(m.c2, z, _mm_fmadd_ps(m.c1, y, _mm_fmadd_ps(m.c0, x, m.c3)));
}

HW_INLINE __m128 HwDirection(const Columns& m, __m128 x, __m128 y, __m128 z)
{
    return _mm_fmadd_ps(m.c2, z, _mm_fmadd_ps(m.c1, y, _mm_mul_ps(m.c0, x)));
}

HW_INLINE void HwMultiply(const float* a, const float* b, float* out)
{
    Columns ca = LoadColumns(a);
    Columns cb = LoadColumns(b); // both read before anything is written
    __m128 bc[4] = {cb.c0, cb.c1, cb.c2, cb.c3};
    __m128 r[4];
    for (int j = 0; j < 4; ++j)
    {
        const __m128 bj = bc[j];
        __m128 v = _mm_mul_ps(ca.c0, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(0, 0, 0, 0)));
        v = _mm_fmadd_ps(ca.c1, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(1, 1, 1, 1)), v);
        v = _mm_fmadd_ps(ca.c2, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(2, 2, 2, 2)), v);
        r[j] = _mm_fmadd_ps(ca.c3, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(3, 3, 3, 3)), v);
    }
    for (int j = 0; j < 4; ++j)
        _mm_storeu_ps(out + 4 * j, r[j]);
}

HW_FUNCTION void MultiplyHw(const float* a, const float* b, float* out)
{
    HwMultiply(a, b, out);
}

HW_FUNCTION void MultiplyArraysHw(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        HwMultiply(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

HW_FUNCTION void MultiplyTriplesHw(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                   size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        alignas(16) float t[16];
        HwMultiply(m->m_Data, a[i].m_Data, t);
        HwMultiply(t, b[i].m_Data, out[i].m_Data);
    }
}

template<int kAttributes, int kExtraBytes>
HW_FUNCTION void VertexStreamHw(const void* source, const void* sourceEnd, const void* extraSource,
                                const Matrix4x4f* matrix, void* destination, size_t stride, const void* tangentSource)
{
    if (stride == 0)
        return;
    const Columns m = LoadColumns(matrix->m_Data);
    const char* src = static_cast<const char*>(source);
    const char* end = static_cast<const char*>(sourceEnd);
    const char* extra = static_cast<const char*>(extraSource);
    const char* tangents = static_cast<const char*>(tangentSource);
    char* dst = static_cast<char*>(destination);

    while (src < end)
    {
        // The whole vertex is read before it is written (in-place streams).
        const __m128 px = Splat(src, 0), py = Splat(src, 1), pz = Splat(src, 2);
        __m128 nx, ny, nz, tx, ty, tz;
        float tw = 0.0f;
        if constexpr (kAttributes >= 1)
        {
            nx = Splat(src, 3);
            ny = Splat(src, 4);
            nz = Splat(src, 5);
        }
        if constexpr (kAttributes == 2)
        {
            tx = Splat(tangents, 0);
            ty = Splat(tangents, 1);
            tz = Splat(tangents, 2);
            std::memcpy(&tw, tangents + 12, 4);
        }
        unsigned char extraBytes[kExtraBytes > 0 ? kExtraBytes : 1];
        if constexpr (kExtraBytes > 0)
            std::memcpy(extraBytes, extra, kExtraBytes);

        if constexpr (kAttributes == 0)
            Store3(dst, HwPositionRounded(m, px, py, pz));
        else
            Store3(dst, HwPositionFused(m, px, py, pz));
        dst += 12;
        if constexpr (kAttributes >= 1)
        {
            Store3(dst, HwDirection(m, nx, ny, nz));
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
            Store3(dst, HwDirection(m, tx, ty, tz));
            std::memcpy(dst + 12, &tw, 4);
            dst += 16;
            tangents += stride;
        }
        src += stride;
    }
}

template<int kVariant>
HW_FUNCTION void SpriteHw(const void* source, const void* sourceEnd, const Matrix4x4f* matrix, void* destination,
                          uint32_t color)
{
    const Columns m = LoadColumns(matrix->m_Data);
    const float normal[3] = {-matrix->m_Data[8], -matrix->m_Data[9], -matrix->m_Data[10]};
    const float tangent[4] = {matrix->m_Data[0], matrix->m_Data[1], matrix->m_Data[2], -1.0f};
    const char* src = static_cast<const char*>(source);
    const char* end = static_cast<const char*>(sourceEnd);
    char* dst = static_cast<char*>(destination);

    while (src < end)
    {
        const __m128 p = HwPositionRounded(m, Splat(src, 0), Splat(src, 1), Splat(src, 2));
        uint64_t uv;
        std::memcpy(&uv, src + 12, 8);
        Store3(dst, p);
        dst = StoreSpriteTail<kVariant>(dst + 12, normal, color, &uv, tangent);
        src += 20;
    }
}

template<int kBones>
HW_INLINE const char* HwBlendMatrix(const Matrix4x4f* bones, const char* influence, Columns& b)
{
    if constexpr (kBones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        b = LoadColumns(bones[index].m_Data);
        return influence + 4;
    }
    else
    {
        float weights[kBones];
        int32_t indices[kBones];
        std::memcpy(weights, influence, sizeof(weights));
        std::memcpy(indices, influence + sizeof(weights), sizeof(indices));
        Columns first = LoadColumns(bones[indices[0]].m_Data);
        const __m128 w0 = _mm_set1_ps(weights[0]);
        b.c0 = _mm_mul_ps(first.c0, w0);
        b.c1 = _mm_mul_ps(first.c1, w0);
        b.c2 = _mm_mul_ps(first.c2, w0);
        b.c3 = _mm_mul_ps(first.c3, w0);
        for (int n = 1; n < kBones; ++n)
        {
            Columns next = LoadColumns(bones[indices[n]].m_Data);
            const __m128 w = _mm_set1_ps(weights[n]);
            b.c0 = _mm_fmadd_ps(next.c0, w, b.c0);
            b.c1 = _mm_fmadd_ps(next.c1, w, b.c1);
            b.c2 = _mm_fmadd_ps(next.c2, w, b.c2);
            b.c3 = _mm_fmadd_ps(next.c3, w, b.c3);
        }
        return influence + sizeof(weights) + sizeof(indices);
    }
}

template<int kBones, int kAttributes>
HW_FUNCTION void SkinHw(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                        void* destination)
{
    constexpr size_t kRecord = kAttributes == 0 ? 12 : (kAttributes == 1 ? 24 : 40);
    const char* src = static_cast<const char*>(source);
    const char* end = static_cast<const char*>(sourceEnd);
    const char* influence = static_cast<const char*>(influences);
    char* dst = static_cast<char*>(destination);

    while (src < end)
    {
        Columns b;
        influence = HwBlendMatrix<kBones>(bones, influence, b);
        const __m128 p = _mm_add_ps(HwDirection(b, Splat(src, 0), Splat(src, 1), Splat(src, 2)), b.c3);
        __m128 n, t;
        float tw = 0.0f;
        if constexpr (kAttributes >= 1)
            n = HwDirection(b, Splat(src, 3), Splat(src, 4), Splat(src, 5));
        if constexpr (kAttributes == 2)
        {
            t = HwDirection(b, Splat(src, 6), Splat(src, 7), Splat(src, 8));
            std::memcpy(&tw, src + 36, 4);
        }
        Store3(dst, p);
        if constexpr (kAttributes >= 1)
            Store3(dst + 12, n);
        if constexpr (kAttributes == 2)
        {
            Store3(dst + 24, t);
            std::memcpy(dst + 36, &tw, 4);
        }
        src += kRecord;
        dst += kRecord;
    }
}
}
#endif

// ---------------------------------------------------------------------------------------------
// [Entry]
// ---------------------------------------------------------------------------------------------

namespace
{
template<int kAttributes, int kExtraBytes>
void VertexStreamSw(const void* s, const void* e, const void* x, const Matrix4x4f* m, void* d, size_t stride,
                    const void* t)
{
    VertexStreamBody<kAttributes, kExtraBytes>(s, e, x, m, d, stride, t);
}

template<int kAttributes, int kExtraBytes>
void TransformVertexStreamNeon(const void* s, const void* e, const void* x, const Matrix4x4f* m, void* d, size_t stride,
                               const void* t)
{
#if KERNEL_HW_FMA
    if (UseHardwareFma())
        return VertexStreamHw<kAttributes, kExtraBytes>(s, e, x, m, d, stride, t);
#endif
    VertexStreamSw<kAttributes, kExtraBytes>(s, e, x, m, d, stride, t);
}

template<int kVariant>
void TransformSpriteVerticesNeon(const void* s, const void* e, const Matrix4x4f* m, void* d, uint32_t color)
{
#if KERNEL_HW_FMA
    if (UseHardwareFma())
        return SpriteHw<kVariant>(s, e, m, d, color);
#endif
    SpriteBody<kVariant>(s, e, m, d, color);
}

template<int kBones, int kAttributes>
void SkinVertices(const Matrix4x4f* bones, const void* s, const void* e, const void* inf, void* d)
{
#if KERNEL_HW_FMA
    if (UseHardwareFma())
        return SkinHw<kBones, kAttributes>(bones, s, e, inf, d);
#endif
    SkinBody<kBones, kAttributes>(bones, s, e, inf, d);
}
}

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
#if KERNEL_HW_FMA
    if (UseHardwareFma())
        return MultiplyHw(a->m_Data, b->m_Data, out->m_Data);
#endif
    MultiplyBody(a->m_Data, b->m_Data, out->m_Data);
}

void MultiplyMatrixArrays4x4Neon(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
#if KERNEL_HW_FMA
    if (UseHardwareFma())
        return MultiplyArraysHw(a, b, out, count);
#endif
    MultiplyArraysBody(a, b, out, count);
}

void MultiplyMatrixTriplesNeon(const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               size_t count)
{
#if KERNEL_HW_FMA
    if (UseHardwareFma())
        return MultiplyTriplesHw(m, a, b, out, count);
#endif
    MultiplyTriplesBody(m, a, b, out, count);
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
