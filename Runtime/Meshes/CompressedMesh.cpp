#include "Runtime/Meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/SerializeTransfer.h"

template<class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Vertices);
    TRANSFER(m_UV);
    TRANSFER(m_Normals);
    TRANSFER(m_Tangents);
    TRANSFER(m_Weights);
    TRANSFER(m_NormalSigns);
    TRANSFER(m_TangentSigns);
    TRANSFER(m_FloatColors);
    TRANSFER(m_BoneIndices);
    TRANSFER(m_Triangles);
    TRANSFER(m_UVInfo);
}

INSTANTIATE_TEMPLATE_TRANSFER(CompressedMesh)

MeshCompressionBits GetMeshCompressionBits(int32_t setting)
{
    static const MeshCompressionBits kRows[3] = {{20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};
    return kRows[std::clamp(setting, 1, 3) - 1];
}

namespace
{
// The unit vector whose x and y were stored: z from x² + y² + z² = 1, signed by the stored sign;
// a pair outside the unit circle (quantisation) is scaled back onto it with z = 0.
inline void RebuildUnitVector(float x, float y, bool positive, float out[3])
{
    const float zz = 1.0f - x * x - y * y;
    float z;
    if (zz >= 0.0f)
        z = std::sqrt(zz);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        z = 0.0f;
    }
    out[0] = x;
    out[1] = y;
    out[2] = positive ? z : -z;
}

// Rebuilds `count` unit vectors from (x, y) pairs, vector i written to out + i x stride and
// signed by signs[i x signStep]; with tangentW the fourth float is +1 or -1 by
// signs[i x signStep + 1]. Four at a time where all four lie inside the unit circle (the same
// operations as one at a time, so the same bits).
void RebuildUnitVectors(const float* xy, const uint8_t* signs, size_t signStep, bool tangentW, int32_t count,
                        uint8_t* out, size_t stride)
{
    // Float by float: a vector built on the stack and copied whole would be read back before
    // its parts have left the store buffer.
    auto write = [&](size_t at, float x, float y, float z) {
        uint8_t* o = out + at * stride;
        std::memcpy(o, &x, 4);
        std::memcpy(o + 4, &y, 4);
        std::memcpy(o + 8, &z, 4);
        if (tangentW)
        {
            const float w = signs[at * signStep + 1] != 0 ? 1.0f : -1.0f;
            std::memcpy(o + 12, &w, 4);
        }
    };
    auto one = [&](int32_t i) {
        float v[3];
        RebuildUnitVector(xy[2 * i], xy[2 * i + 1], signs[size_t(i) * signStep] != 0, v);
        write(size_t(i), v[0], v[1], v[2]);
    };
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128 unit = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4)
    {
        const __m128 a = _mm_loadu_ps(xy + 2 * i);
        const __m128 b = _mm_loadu_ps(xy + 2 * i + 4);
        const __m128 x = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 y = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 zz = _mm_sub_ps(_mm_sub_ps(unit, _mm_mul_ps(x, x)), _mm_mul_ps(y, y));
        if (_mm_movemask_ps(_mm_cmpge_ps(zz, zero)) != 0xF)
        {
            for (int32_t k = 0; k < 4; ++k)
                one(i + k);
            continue;
        }
        // Signs to lanes: a zero sign byte sets the lane's sign bit (z negated, w -1).
        const __m128i none = _mm_setzero_si128();
        __m128i zSign, wSign = none;
        if (signStep == 1)
        {
            int32_t four;
            std::memcpy(&four, signs + size_t(i), 4);
            zSign = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), none), none);
        }
        else
        {
            const __m128i pairs = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(signs + size_t(i) * signStep)), none);
            const __m128 lo = _mm_castsi128_ps(_mm_unpacklo_epi16(pairs, none));
            const __m128 hi = _mm_castsi128_ps(_mm_unpackhi_epi16(pairs, none));
            zSign = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
            wSign = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
        }
        const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u)));
        __m128 z = _mm_xor_ps(_mm_sqrt_ps(zz), _mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(zSign, none)), signBit));
        __m128 w = _mm_or_ps(unit, _mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(wSign, none)), signBit));
        __m128 rx = x, ry = y;
        _MM_TRANSPOSE4_PS(rx, ry, z, w);
        const __m128 rows[4] = {rx, ry, z, w};
        for (int32_t k = 0; k < 4; ++k)
        {
            uint8_t* o = out + size_t(i + k) * stride;
            if (tangentW)
                _mm_storeu_ps(reinterpret_cast<float*>(o), rows[k]);
            else
            {
                _mm_storel_pi(reinterpret_cast<__m64*>(o), rows[k]);
                _mm_store_ss(reinterpret_cast<float*>(o + 8), _mm_movehl_ps(rows[k], rows[k]));
            }
        }
    }
#endif
    for (; i < count; ++i)
        one(i);
}

// The channel as `dimension` floats per vertex, converted when stored otherwise.
std::vector<float> ChannelAsFloats(const VertexData& source, int32_t channel, uint8_t dimension)
{
    std::vector<float> values(size_t(source.GetVertexCount()) * dimension + 4);
    VertexData view;
    view.InitSingleChannelView(values.data(), source.GetVertexCount(), static_cast<ShaderChannel>(channel),
                               {kChannelFormatFloat, dimension});
    VertexData::ConvertChannelsFrom(source.GetVertexCount(), 1u << channel, source, view);
    view.ReleaseView();
    values.resize(size_t(source.GetVertexCount()) * dimension);
    return values;
}
} // namespace

void CompressedMesh::Compress(const Mesh& mesh, int32_t setting)
{
    const MeshCompressionBits bits = GetMeshCompressionBits(setting);
    const VertexData& v = mesh.GetVertexData();
    const int32_t V = static_cast<int32_t>(v.GetVertexCount());
    *this = CompressedMesh();

    if (v.HasChannel(kShaderChannelVertex))
    {
        const std::vector<float> p = ChannelAsFloats(v, kShaderChannelVertex, 3);
        PackFloats(m_Vertices, p.data(), 3, 12, V, bits.vertices, false);
    }
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    PackInts(m_Triangles, shared.GetIndexData(), shared.GetIndexCount());

    std::vector<float> uvs;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
    {
        if (!v.HasChannel(c))
            continue;
        const uint8_t d = v.GetChannel(c).dimension;
        const std::vector<float> values = ChannelAsFloats(v, c, d);
        uvs.insert(uvs.end(), values.begin(), values.end());
        m_UVInfo |= uint32_t((d - 1) | 4) << (4 * (c - kShaderChannelTexCoord0));
    }
    if (!uvs.empty())
        PackFloats(m_UV, uvs.data(), static_cast<int32_t>(uvs.size()), 0, 1, bits.uvs, true);

    if (v.HasChannel(kShaderChannelNormal))
    {
        const std::vector<float> n = ChannelAsFloats(v, kShaderChannelNormal, 3);
        std::vector<float> xy(size_t(V) * 2);
        std::vector<uint32_t> signs(V);
        for (int32_t i = 0; i < V; ++i)
        {
            xy[2 * i] = n[3 * i];
            xy[2 * i + 1] = n[3 * i + 1];
            signs[i] = n[3 * i + 2] > 0.0f ? 1 : 0;
        }
        PackFloats(m_Normals, xy.data(), 2, 8, V, bits.normals, false);
        PackInts(m_NormalSigns, signs.data(), V);
    }
    if (v.HasChannel(kShaderChannelTangent))
    {
        const std::vector<float> t = ChannelAsFloats(v, kShaderChannelTangent, 4);
        std::vector<float> xy(size_t(V) * 2);
        std::vector<uint32_t> signs(size_t(V) * 2);
        for (int32_t i = 0; i < V; ++i)
        {
            xy[2 * i] = t[4 * i];
            xy[2 * i + 1] = t[4 * i + 1];
            signs[2 * i] = t[4 * i + 2] > 0.0f ? 1 : 0;
            signs[2 * i + 1] = t[4 * i + 3] > 0.0f ? 1 : 0;
        }
        PackFloats(m_Tangents, xy.data(), 2, 8, V, bits.normals, false);
        PackInts(m_TangentSigns, signs.data(), uint32_t(V) * 2);
    }
    if (v.HasChannel(kShaderChannelColor))
    {
        std::vector<float> colors;
        if (v.GetChannel(kShaderChannelColor).format == kChannelFormatUNorm8)
        {
            ChannelIterator it = v.GetChannelIterator(kShaderChannelColor, 0);
            colors.resize(size_t(V) * 4);
            for (int32_t i = 0; i < V; ++i)
                for (int k = 0; k < 4; ++k)
                    colors[4 * i + k] = it.pointer[size_t(i) * it.stride + k] / 255.0f;
        }
        else
            colors = ChannelAsFloats(v, kShaderChannelColor, 4);
        PackFloats(m_FloatColors, colors.data(), 4, 16, V, bits.colors, false);
    }

    const dynamic_array<BoneInfluence>& skin = shared.m_Skin;
    if (!skin.empty())
    {
        std::vector<uint32_t> weights, indices;
        for (const BoneInfluence& b : skin)
        {
            int last = 0;
            for (int k = 3; k >= 0; --k)
                if (b.weight[k] != 0.0f)
                {
                    last = k;
                    break;
                }
            uint32_t sum = 0;
            for (int l = 0; l < 3 && l <= last && sum <= 30; ++l)
            {
                // Weights are fractions of 31 in five bits: one outside [0, 1] (a mesh's weights are
                // outside data) is held to it, NaN as 0, before the conversion to an integer.
                const float weight = std::isnan(b.weight[l]) ? 0.0f : std::clamp(b.weight[l], 0.0f, 1.0f);
                const uint32_t code = static_cast<uint32_t>(weight * 31.0f);
                weights.push_back(code);
                indices.push_back(static_cast<uint32_t>(b.boneIndex[l]));
                sum += code;
            }
            if (last == 3 && sum <= 30)
                indices.push_back(static_cast<uint32_t>(b.boneIndex[3]));
            else if (last <= 2 && sum <= 30)
                weights.back() += 31 - sum;
        }
        PackInts(m_Weights, weights.data(), static_cast<uint32_t>(weights.size()));
        PackInts(m_BoneIndices, indices.data(), static_cast<uint32_t>(indices.size()));
    }
}

namespace
{
// Items of m_UV the texture-coordinate channels need, or of the legacy one or two channels.
struct UVLayout
{
    uint8_t dimensions[4] = {0, 0, 0, 0};
    uint64_t items = 0;
};

UVLayout GetUVLayout(const CompressedMesh& m, uint32_t V)
{
    UVLayout layout;
    if (m.m_UVInfo != 0)
    {
        for (int c = 0; c < 4; ++c)
        {
            const uint32_t info = (m.m_UVInfo >> (4 * c)) & 0xF;
            if (info & 4)
                layout.dimensions[c] = static_cast<uint8_t>((info & 3) + 1);
        }
    }
    else if (m.m_UV.m_NumItems != 0)
    {
        layout.dimensions[0] = 2;
        if (uint64_t(m.m_UV.m_NumItems) == uint64_t(V) * 4)
            layout.dimensions[1] = 2;
    }
    for (uint8_t d : layout.dimensions)
        layout.items += uint64_t(d) * V;
    return layout;
}
} // namespace

bool CompressedMesh::IsValid() const
{
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint32_t V = m_Vertices.m_NumItems / 3;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * V || m_NormalSigns.m_NumItems != V))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * V || m_TangentSigns.m_NumItems != 2 * V))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * V)
        return false;

    // Limits unpacking relies on: no width above 32 bits, no vector shorter than its items.
    const PackedFloatVector* floats[5] = {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors};
    const PackedIntVector* ints[5] = {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles};
    for (const PackedFloatVector* f : floats)
        if (!f->IsWellFormed())
            return false;
    for (const PackedIntVector* i : ints)
        if (!i->IsWellFormed())
            return false;
    if (V > kMeshMaxVertexCount)
        return false;
    // Zero-bit indices take no bytes, so a stored count is bounded by nothing the data holds: cap it
    // far above any mesh of 16-bit indices (a closed shape over 65,535 vertices holds about 400,000)
    // and refuse indices into a mesh without vertices.
    constexpr uint32_t kMaxIndexCount = 1u << 24;
    if (m_Triangles.m_NumItems > kMaxIndexCount || (m_Triangles.m_NumItems != 0 && V == 0))
        return false;
    if (GetUVLayout(*this, V).items > m_UV.m_NumItems)
        return false;
    // The weight walk must end inside the vertices and the bone indices it consumes.
    if (m_Weights.m_NumItems != 0)
    {
        uint64_t vertex = 0, bones = 0;
        uint32_t j = 0, sum = 0;
        for (uint32_t w = 0; w < m_Weights.m_NumItems; ++w)
        {
            if (vertex >= V)
                return false;
            sum += GetPackedInt(m_Weights, w);
            ++bones;
            if (sum >= 31)
            {
                ++vertex;
                j = sum = 0;
            }
            else if (j == 2)
            {
                ++bones;
                ++vertex;
                j = sum = 0;
            }
            else
                ++j;
        }
        if (bones > m_BoneIndices.m_NumItems)
            return false;
    }
    return true;
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsValid())
    {
        LogMessage("Corrupt compressed mesh", 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
        return false;
    }
    mesh.UnshareMeshData();
    SharedMeshData& shared = mesh.GetSharedMeshData();
    // Every index is written by the unpacking: no fill first.
    shared.m_IndexBuffer.resize_uninitialized(size_t(m_Triangles.m_NumItems) * 2);
    UnpackInts(m_Triangles, shared.GetIndexData());

    const uint32_t V = m_Vertices.m_NumItems / 3;
    const UVLayout uv = GetUVLayout(*this, V);
    uint32_t channels = 0;
    VertexChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    if (m_Vertices.m_NumItems != 0)
        channels |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems != 0)
        channels |= 1u << kShaderChannelNormal;
    for (int c = 0; c < 4; ++c)
        if (uv.dimensions[c] != 0)
        {
            channels |= 1u << (kShaderChannelTexCoord0 + c);
            formats[kShaderChannelTexCoord0 + c].dimension = uv.dimensions[c];
        }
    if (m_Tangents.m_NumItems != 0)
        channels |= 1u << kShaderChannelTangent;
    bool unormColors = true;
    if (m_FloatColors.m_NumItems != 0)
    {
        channels |= 1u << kShaderChannelColor;
        unormColors = m_FloatColors.m_Start >= 0.0f && m_FloatColors.m_Start + m_FloatColors.m_Range <= 1.0f;
        if (!unormColors)
            formats[kShaderChannelColor] = {kChannelFormatFloat, 4};
    }
    // Bone weights decide the stream layout, so they are sized before the vertices.
    if (m_Weights.m_NumItems != 0)
    {
        BoneInfluence zero = {};
        shared.m_Skin.clear();
        shared.m_Skin.resize_initialized(V, zero);
    }
    else
        shared.m_Skin.clear_dealloc();
    mesh.ResizeVerticesAndChannels(V, channels, channels, formats, mesh.GetStreamsLayout());
    mesh.UnswizzleColors(false);

    const VertexData& vertices = mesh.GetVertexData();
    auto iterator = [&](int channel) { return vertices.GetChannelIterator(channel, 0); };
    const bool hasNormals = m_Normals.m_NumItems != 0;
    const bool hasTangents = m_Tangents.m_NumItems != 0;
    const bool hasColors = m_FloatColors.m_NumItems != 0;
    std::vector<uint8_t> normalSigns(hasNormals ? V : 0), tangentSigns(hasTangents ? size_t(V) * 2 : 0);
    if (hasNormals)
        UnpackInts(m_NormalSigns, normalSigns.data());
    if (hasTangents)
        UnpackInts(m_TangentSigns, tangentSigns.data());
    uint32_t uvFirst[4] = {0, 0, 0, 0};
    for (int c = 0, item = 0; c < 4; ++c)
    {
        uvFirst[c] = item;
        item += uv.dimensions[c] * V;
    }
    // Block by block of vertices, so the interleaved vertex data is written while it is in cache.
    constexpr uint32_t kBlock = 512;
    std::vector<float> scratch(kBlock * 4);
    for (uint32_t v0 = 0; v0 < V; v0 += kBlock)
    {
        const int32_t b = static_cast<int32_t>(std::min(kBlock, V - v0));
        auto at = [&](const ChannelIterator& it) {
            return reinterpret_cast<float*>(it.pointer + size_t(v0) * it.stride);
        };
        if (channels & 1u)
        {
            const ChannelIterator it = iterator(kShaderChannelVertex);
            UnpackFloats(m_Vertices, at(it), 3, it.stride, static_cast<int32_t>(v0 * 3), b);
        }
        for (int c = 0; c < 4; ++c)
        {
            if (uv.dimensions[c] == 0)
                continue;
            const ChannelIterator it = iterator(kShaderChannelTexCoord0 + c);
            UnpackFloats(m_UV, at(it), uv.dimensions[c], it.stride,
                         static_cast<int32_t>(uvFirst[c] + v0 * uv.dimensions[c]), b);
        }
        if (hasNormals)
        {
            UnpackFloats(m_Normals, scratch.data(), 2, 8, static_cast<int32_t>(v0 * 2), b);
            const ChannelIterator it = iterator(kShaderChannelNormal);
            RebuildUnitVectors(scratch.data(), normalSigns.data() + v0, 1, false, b,
                               it.pointer + size_t(v0) * it.stride, it.stride);
        }
        if (hasTangents)
        {
            UnpackFloats(m_Tangents, scratch.data(), 2, 8, static_cast<int32_t>(v0 * 2), b);
            const ChannelIterator it = iterator(kShaderChannelTangent);
            RebuildUnitVectors(scratch.data(), tangentSigns.data() + size_t(v0) * 2, 2, true, b,
                               it.pointer + size_t(v0) * it.stride, it.stride);
        }
        if (hasColors)
        {
            UnpackFloats(m_FloatColors, scratch.data(), 4, 16, static_cast<int32_t>(v0 * 4), b);
            const ChannelIterator it = iterator(kShaderChannelColor);
            for (int32_t i = 0; i < b; ++i)
            {
                uint8_t* out = it.pointer + size_t(v0 + i) * it.stride;
                if (unormColors)
                    for (int k = 0; k < 4; ++k)
                        out[k] = static_cast<uint8_t>(std::round(std::clamp(scratch[4 * i + k], 0.0f, 1.0f) * 255.0f));
                else
                    std::memcpy(out, &scratch[4 * i], 16);
            }
        }
    }
    if (hasColors && unormColors)
        mesh.SwizzleColorsIfNeeded(true);
    if (m_Weights.m_NumItems != 0)
    {
        uint32_t vertex = 0, j = 0, sum = 0, bone = 0;
        for (uint32_t w = 0; w < m_Weights.m_NumItems && vertex < V; ++w)
        {
            BoneInfluence& b = shared.m_Skin[vertex];
            const uint32_t code = GetPackedInt(m_Weights, w);
            b.weight[j] = code / 31.0f;
            b.boneIndex[j] = static_cast<int32_t>(GetPackedInt(m_BoneIndices, bone++));
            sum += code;
            if (sum >= 31)
            {
                ++vertex;
                j = sum = 0;
            }
            else if (j == 2)
            {
                b.weight[3] = (31 - sum) / 31.0f;
                b.boneIndex[3] = static_cast<int32_t>(GetPackedInt(m_BoneIndices, bone++));
                ++vertex;
                j = sum = 0;
            }
            else
                ++j;
        }
    }
    mesh.ClearSkinCache();
    return true;
}
