#include "Runtime/GfxDevice/TransformBatchVertices.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
struct Matrix3
{
    float m[9]; // column-major
};

inline void Store3(uint8_t* out, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    std::memcpy(out, v, sizeof(v));
}

inline void Load3(const uint8_t* in, float& x, float& y, float& z)
{
    float v[3];
    std::memcpy(v, in, sizeof(v));
    x = v[0];
    y = v[1];
    z = v[2];
}

inline uint8_t* WritePosition(uint8_t* out, const float* m, const uint8_t* in)
{
    float x, y, z;
    Load3(in, x, y, z);
    Store3(out, m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
           m[2] * x + m[6] * y + m[10] * z + m[14]);
    return out + 12;
}

inline uint8_t* WriteDirection(uint8_t* out, const Matrix3& n, const uint8_t* in)
{
    float x, y, z;
    Load3(in, x, y, z);
    Store3(out, n.m[0] * x + n.m[3] * y + n.m[6] * z, n.m[1] * x + n.m[4] * y + n.m[7] * z,
           n.m[2] * x + n.m[5] * y + n.m[8] * z);
    return out + 12;
}

inline uint8_t* WriteTangent(uint8_t* out, const Matrix3& t, const uint8_t* in)
{
    out = WriteDirection(out, t, in);
    std::memcpy(out, in + 12, 4);
    return out + 4;
}

Matrix3 Upper3x3(const Matrix4x4f& matrix)
{
    const float* m = matrix.m_Data;
    return {{m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]}};
}

// The inverse transpose keeps normals perpendicular under non-uniform scale; a singular matrix
// falls back to the plain 3x3 part.
Matrix3 InverseTranspose3x3(const Matrix4x4f& matrix)
{
    const Matrix3 a = Upper3x3(matrix);
    auto at = [&](int r, int c) { return a.m[r + 3 * c]; };
    float cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
        }
    const float det = at(0, 0) * cof[0][0] + at(0, 1) * cof[0][1] + at(0, 2) * cof[0][2];
    if (det == 0.0f)
        return a;
    const float inv = 1.0f / det;
    Matrix3 out;
    // (A^-1)^T = cofactor(A) / det.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r + 3 * c] = cof[r][c] * inv;
    return out;
}

// ---- The fixed kernels: channel set x copy size -------------------------------------------
//
// Lane k of every vector step is the scalar step of component k in the generic loops' order
// (x term, + y term, + z term, + translation), so both give the same bits. The matrix columns
// stay in registers for the whole mesh.

#if defined(__SSE2__)
inline __m128 Splat(const uint8_t* p)
{
    return _mm_load1_ps(reinterpret_cast<const float*>(p));
}

// Lanes 0-2 written, lane 3 left alone.
inline void StoreXYZ(uint8_t* out, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
    _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(v, v));
}

inline __m128 Combine(__m128 c0, __m128 c1, __m128 c2, const uint8_t* p)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, Splat(p)), _mm_mul_ps(c1, Splat(p + 4))), _mm_mul_ps(c2, Splat(p + 8)));
}

template<int Channels, uint32_t CopyBytes>
void Fast(uint8_t*& out, const Matrix4x4f& matrix, uint32_t count, const uint8_t* src, int32_t normalOffset,
          int32_t tangentOffset, uint32_t stride, const uint8_t* copy, uint64_t, uint32_t)
{
    const float* m = matrix.m_Data;
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8), c3 = _mm_loadu_ps(m + 12);
    constexpr uint32_t kOutStride = 12 + (Channels >= 1 ? 12 : 0) + CopyBytes + (Channels >= 2 ? 16 : 0);
    uint8_t* dst = out;
    for (uint32_t i = 0; i < count; ++i)
    {
        const __m128 position = _mm_add_ps(Combine(c0, c1, c2, src), c3);
        // Sixteen bytes at once where the fourth lane lands on bytes this loop writes later (the
        // next channel or the next vertex); the very last lane of the mesh is never written.
        if (Channels >= 1 || CopyBytes != 0 || i + 1 < count)
            _mm_storeu_ps(reinterpret_cast<float*>(dst), position);
        else
            StoreXYZ(dst, position);
        if constexpr (Channels >= 1)
        {
            const __m128 normal = Combine(c0, c1, c2, src + normalOffset);
            if (Channels >= 2 || CopyBytes >= 4 || i + 1 < count)
                _mm_storeu_ps(reinterpret_cast<float*>(dst + 12), normal);
            else
                StoreXYZ(dst + 12, normal);
        }
        if constexpr (CopyBytes != 0)
        {
            std::memcpy(dst + 12 + (Channels >= 1 ? 12 : 0), copy, CopyBytes);
            copy += stride;
        }
        if constexpr (Channels >= 2)
        {
            const uint8_t* t = src + tangentOffset;
            const __m128 xyz = Combine(c0, c1, c2, t);
            // (x, y, z) from the product, w copied bit for bit.
            const __m128 zw =
                _mm_unpacklo_ps(_mm_movehl_ps(xyz, xyz), _mm_load_ss(reinterpret_cast<const float*>(t + 12)));
            _mm_storeu_ps(reinterpret_cast<float*>(dst + kOutStride - 16), _mm_movelh_ps(xyz, zw));
        }
        dst += kOutStride;
        src += stride;
    }
    out = dst;
}
#else
template<int Channels, uint32_t CopyBytes>
void Fast(uint8_t*& out, const Matrix4x4f& matrix, uint32_t count, const uint8_t* src, int32_t normalOffset,
          int32_t tangentOffset, uint32_t stride, const uint8_t* copy, uint64_t, uint32_t)
{
    const float* m = matrix.m_Data;
    const Matrix3 n = {{m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]}};
    uint8_t* dst = out;
    for (uint32_t i = 0; i < count; ++i)
    {
        dst = WritePosition(dst, m, src);
        if constexpr (Channels >= 1)
            dst = WriteDirection(dst, n, src + normalOffset);
        if constexpr (CopyBytes != 0)
        {
            std::memcpy(dst, copy, CopyBytes);
            dst += CopyBytes;
            copy += stride;
        }
        if constexpr (Channels >= 2)
            dst = WriteTangent(dst, n, src + tangentOffset);
        src += stride;
    }
    out = dst;
}
#endif

template<int Channels>
constexpr BatchVertexKernel kRow[6] = {&Fast<Channels, 0>,  &Fast<Channels, 4>,  &Fast<Channels, 8>,
                                       &Fast<Channels, 12>, &Fast<Channels, 16>, &Fast<Channels, 20>};
constexpr const BatchVertexKernel* kFastKernels[3] = {kRow<0>, kRow<1>, kRow<2>};

// ---- The generic loops -----------------------------------------------------------------------

template<bool HasNormal, bool HasTangent, bool Fill>
void Generic(uint8_t*& out, const float* m, const Matrix3& normalMatrix, const Matrix3& tangentMatrix, uint32_t count,
             const uint8_t* src, int32_t normalOffset, int32_t tangentOffset, uint32_t stride, const uint8_t* copy,
             uint32_t copyBytes, uint32_t copyStride, uint32_t flags)
{
    uint8_t* dst = out;
    // The fill values are the same for every vertex.
    const float fillNormal[3] = {normalMatrix.m[6], normalMatrix.m[7], normalMatrix.m[8]};
    const float fillTangent[4] = {m[0], m[1], m[2], 1.0f};
    for (uint32_t i = 0; i < count; ++i)
    {
        dst = WritePosition(dst, m, src);
        if constexpr (HasNormal)
            dst = WriteDirection(dst, normalMatrix, src + normalOffset);
        if constexpr (Fill)
        {
            if (!HasNormal && (flags & kBatchFillNormal) != 0)
            {
                std::memcpy(dst, fillNormal, 12);
                dst += 12;
            }
            if ((flags & kBatchFillColor) != 0)
            {
                std::memset(dst, 0xFF, 4);
                dst += 4;
            }
            if ((flags & kBatchFillTexCoord) != 0)
            {
                std::memset(dst, 0, 8);
                dst += 8;
            }
        }
        if (copy != nullptr && copyBytes != 0)
        {
            std::memcpy(dst, copy, copyBytes);
            dst += copyBytes;
            copy += copyStride;
        }
        if constexpr (HasTangent)
            dst = WriteTangent(dst, tangentMatrix, src + tangentOffset);
        if constexpr (Fill)
        {
            if (!HasTangent && (flags & kBatchFillTangent) != 0)
            {
                std::memcpy(dst, fillTangent, 16);
                dst += 16;
            }
        }
        src += stride;
    }
    out = dst;
}
} // namespace

void TransformBatchVerticesStridedGeneric(uint8_t*& destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                          const uint8_t* source, int32_t normalOffset, int32_t tangentOffset,
                                          uint32_t sourceStride, const uint8_t* copySource, uint64_t copyWord,
                                          uint32_t flags)
{
    const bool hasNormal = normalOffset >= 0;
    const bool hasTangent = tangentOffset >= 0;
    const bool fill = (flags & (kBatchFillNormal | kBatchFillColor | kBatchFillTexCoord | kBatchFillTangent)) != 0;
    const uint32_t copyBytes = uint32_t(copyWord >> 32) & ~3u;
    const uint32_t copyStride = uint32_t(copyWord);
    const Matrix3 tangentMatrix = Upper3x3(matrix);
    const Matrix3 normalMatrix =
        (flags & kBatchInverseTransposeNormals) != 0 ? InverseTranspose3x3(matrix) : tangentMatrix;
    const float* m = matrix.m_Data;
#define QUELLIN_GENERIC(N, T, F)                                                                                    \
    Generic<N, T, F>(destination, m, normalMatrix, tangentMatrix, vertexCount, source, normalOffset, tangentOffset, \
                     sourceStride, copySource, copyBytes, copyStride, flags)
    const int which = (hasNormal ? 4 : 0) | (hasTangent ? 2 : 0) | (fill ? 1 : 0);
    switch (which)
    {
        case 0: QUELLIN_GENERIC(false, false, false); break;
        case 1: QUELLIN_GENERIC(false, false, true); break;
        case 2: QUELLIN_GENERIC(false, true, false); break;
        case 3: QUELLIN_GENERIC(false, true, true); break;
        case 4: QUELLIN_GENERIC(true, false, false); break;
        case 5: QUELLIN_GENERIC(true, false, true); break;
        case 6: QUELLIN_GENERIC(true, true, false); break;
        default: QUELLIN_GENERIC(true, true, true); break;
    }
#undef QUELLIN_GENERIC
}

BatchVertexKernel SelectBatchVertexKernel(bool hasNormal, bool hasTangent, bool hasCopy, uint64_t copyWord,
                                          uint32_t sourceStride, uint32_t flags)
{
    const uint32_t copyBytes = uint32_t(copyWord >> 32) & ~3u;
    const uint32_t copyStride = uint32_t(copyWord);
    const bool fastCopy = !hasCopy || copyStride == sourceStride;
    if (flags == 0 && copyBytes < 24 && fastCopy && !(hasTangent && !hasNormal))
    {
        const int channels = hasTangent ? 2 : (hasNormal ? 1 : 0);
        return kFastKernels[channels][hasCopy ? copyBytes / 4 : 0];
    }
    return &TransformBatchVerticesStridedGeneric;
}

void TransformBatchVerticesStrided(uint8_t*& destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                   const uint8_t* source, int32_t normalOffset, int32_t tangentOffset,
                                   uint32_t sourceStride, const uint8_t* copySource, uint64_t copyWord, uint32_t flags)
{
    SelectBatchVertexKernel(normalOffset >= 0, tangentOffset >= 0, copySource != nullptr, copyWord, sourceStride,
                            flags)(destination, matrix, vertexCount, source, normalOffset, tangentOffset, sourceStride,
                                   copySource, copyWord, flags);
}

uint32_t BatchVertexSize(bool hasNormal, bool hasTangent, uint32_t copyBytes, uint32_t flags)
{
    uint32_t size = 12;
    if (hasNormal || (flags & kBatchFillNormal) != 0)
        size += 12;
    if ((flags & kBatchFillColor) != 0)
        size += 4;
    if ((flags & kBatchFillTexCoord) != 0)
        size += 8;
    size += copyBytes & ~3u;
    if (hasTangent || (flags & kBatchFillTangent) != 0)
        size += 16;
    return size;
}

void RebaseBatchIndices(uint16_t* out, const uint16_t* in, uint32_t count, uint16_t offset)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i add = _mm_set1_epi16(int16_t(offset));
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), add));
    if (i + 4 <= count)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i)), add));
        i += 4;
    }
#endif
    for (; i < count; ++i)
        out[i] = uint16_t(in[i] + offset);
}
