#include "Runtime/ParticleSystem/ParticleMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/HalfFloat.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void MeshParticleRanges::ReleaseMeshes()
{
    for (uint32_t m = 0; m < meshCount && m < 4; ++m)
        if (meshes[m].data != nullptr)
        {
            meshes[m].data->Release(kMemVertexData);
            meshes[m].data = nullptr;
        }
    meshCount = 0;
}

uint32_t PickParticleMesh(uint32_t seed, uint32_t meshCount)
{
    if (meshCount <= 1)
        return 0;
    const uint32_t x = seed - 1135456673u;
    const uint32_t w = x * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t t = x ^ (x << 11);
    const float u = float((w ^ (w >> 19) ^ t ^ (t >> 8)) & 0x7FFFFFu) * (1.0f / 8388608.0f);
    // The first mesh whose share [l / m, (l + 1) / m] holds u.
    for (uint32_t l = 0; l < meshCount; ++l)
        if (float(l) / float(meshCount) <= u && u <= float(l + 1) / float(meshCount))
            return l;
    return meshCount - 1;
}

namespace
{
// One mesh's channels read once per job into plain arrays, whatever their stored formats.
struct DecodedMesh
{
    uint32_t vertexCount = 0;
    dynamic_array<Vector3f> positions{kMemTempJobAlloc};
    dynamic_array<Vector3f> normals{kMemTempJobAlloc};
    dynamic_array<float> tangents{kMemTempJobAlloc}; // four a vertex
    dynamic_array<ColorRGBA32> colors{kMemTempJobAlloc};
    dynamic_array<float> uvs[4] = {dynamic_array<float>(kMemTempJobAlloc), dynamic_array<float>(kMemTempJobAlloc),
                                   dynamic_array<float>(kMemTempJobAlloc), dynamic_array<float>(kMemTempJobAlloc)};
    bool hasNormals = false, hasTangents = false, hasColors = false;
    bool hasUV[4] = {false, false, false, false};
};

float ReadComponent(const uint8_t* at, uint8_t format, int c)
{
    switch (format)
    {
        case kChannelFormatFloat:
        {
            float f;
            std::memcpy(&f, at + 4 * c, 4);
            return f;
        }
        case kChannelFormatFloat16:
        {
            uint16_t h;
            std::memcpy(&h, at + 2 * c, 2);
            return HalfToFloat(h);
        }
        case kChannelFormatUNorm8: return float(at[c]) / 255.0f;
        case kChannelFormatSNorm8: return std::max(float(int8_t(at[c])) / 127.0f, -1.0f);
        default: return 0.0f;
    }
}

// Components [0, n) of every vertex of the channel; those past the channel's dimension 0 (the
// fourth 1).
bool ReadChannel(const VertexData& vertices, int channel, int n, float* out)
{
    if (!vertices.HasChannel(channel))
        return false;
    const ChannelInfo& info = vertices.GetChannel(channel);
    ChannelIterator it = vertices.GetChannelIterator(channel, 0);
    if (it.pointer == nullptr)
        return false;
    for (uint32_t v = 0; v < vertices.GetVertexCount(); ++v, it.pointer += it.stride)
        for (int c = 0; c < n; ++c)
            out[v * n + c] = c < info.dimension ? ReadComponent(it.pointer, info.format, c) : (c == 3 ? 1.0f : 0.0f);
    return true;
}

void Decode(const SharedMeshData& data, DecodedMesh& m)
{
    const VertexData& vd = data.m_VertexData;
    const uint32_t n = vd.GetVertexCount();
    m.vertexCount = n;
    m.positions.resize_initialized(n, Vector3f(0, 0, 0));
    ReadChannel(vd, kShaderChannelVertex, 3, &m.positions.data()->x);
    m.normals.resize_initialized(n, Vector3f(0, 0, 0));
    m.hasNormals = ReadChannel(vd, kShaderChannelNormal, 3, &m.normals.data()->x);
    m.tangents.resize_initialized(size_t(n) * 4, 0.0f);
    m.hasTangents = ReadChannel(vd, kShaderChannelTangent, 4, m.tangents.data());
    m.colors.resize_initialized(n, ColorRGBA32(255, 255, 255, 255));
    if (vd.HasChannel(kShaderChannelColor))
    {
        const ChannelInfo& info = vd.GetChannel(kShaderChannelColor);
        ChannelIterator it = vd.GetChannelIterator(kShaderChannelColor, 0);
        m.hasColors = it.pointer != nullptr;
        for (uint32_t v = 0; m.hasColors && v < n; ++v, it.pointer += it.stride)
        {
            if (info.format == kChannelFormatUNorm8 && info.dimension == 4)
                std::memcpy(&m.colors[v], it.pointer, 4);
            else
            {
                uint8_t c[4];
                for (int k = 0; k < 4; ++k)
                {
                    const float f = k < info.dimension ? ReadComponent(it.pointer, info.format, k) : 1.0f;
                    c[k] = uint8_t(std::min(std::max(f, 0.0f), 1.0f) * 255.0f + 0.5f);
                }
                m.colors[v] = ColorRGBA32(c[0], c[1], c[2], c[3]);
            }
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        m.uvs[k].resize_initialized(size_t(n) * 2, 0.0f);
        m.hasUV[k] = ReadChannel(vd, kShaderChannelTexCoord0 + k, 2, m.uvs[k].data());
    }
}

uint8_t* Put(uint8_t* to, const void* from, size_t bytes)
{
    std::memcpy(to, from, bytes);
    return to + bytes;
}

uint8_t* Put3(uint8_t* to, const Vector3f& v)
{
    return Put(to, &v.x, 12);
}

uint8_t* Put4(uint8_t* to, float a, float b, float c, float d)
{
    const float f[4] = {a, b, c, d};
    return Put(to, f, 16);
}

// The 8-bit product of two colours, channel by channel.
ColorRGBA32 Multiply(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return ColorRGBA32(uint8_t((a.r * (b.r + 1)) >> 8), uint8_t((a.g * (b.g + 1)) >> 8),
                       uint8_t((a.b * (b.b + 1)) >> 8), uint8_t((a.a * (b.a + 1)) >> 8));
}

// The vertices of one particle without the custom streams: one loop per combination of normal,
// colour and tangent, the matrices' columns in registers, the texture-coordinate sets as the
// layout has them.
struct MeshSheet
{
    bool on;
    uint32_t channelMask;
    float column, row, inverseX, inverseY, fraction, position;
};

template<bool kNormal, bool kColor, bool kTangent>
uint8_t* WriteMeshVerticesPlain(uint8_t* out, const DecodedMesh& mesh, const Matrix4x4f& M, const Matrix4x4f& R,
                                const Vector3f& offset, const ColorRGBA32& particleColor, const uint8_t* sets,
                                const MeshSheet& sheet)
{
    const float* m = M.GetPtr();
    const float* r = R.GetPtr();
    // The offset goes through the matrix once: M (v + o) = M v + (M o without translation).
    const float tx = m[12] + m[0] * offset.x + m[4] * offset.y + m[8] * offset.z;
    const float ty = m[13] + m[1] * offset.x + m[5] * offset.y + m[9] * offset.z;
    const float tz = m[14] + m[2] * offset.x + m[6] * offset.y + m[10] * offset.z;
    const Vector3f* positions = mesh.positions.data();
    const Vector3f* normals = mesh.normals.data();
    const ColorRGBA32* colors = mesh.colors.data();
    const float* tangents = mesh.tangents.data();
    const bool meshColors = mesh.hasColors;
    const uint32_t pr = particleColor.r, pg = particleColor.g, pb = particleColor.b, pa = particleColor.a;
    for (uint32_t v = 0; v < mesh.vertexCount; ++v)
    {
        const Vector3f& q = positions[v];
        float f[7];
        f[0] = m[0] * q.x + m[4] * q.y + m[8] * q.z + tx;
        f[1] = m[1] * q.x + m[5] * q.y + m[9] * q.z + ty;
        f[2] = m[2] * q.x + m[6] * q.y + m[10] * q.z + tz;
        size_t n = 3;
        if (kNormal)
        {
            const Vector3f& d = normals[v];
            f[3] = r[0] * d.x + r[4] * d.y + r[8] * d.z;
            f[4] = r[1] * d.x + r[5] * d.y + r[9] * d.z;
            f[5] = r[2] * d.x + r[6] * d.y + r[10] * d.z;
            n = 6;
        }
        std::memcpy(out, f, n * 4);
        out += n * 4;
        if (kColor)
        {
            ColorRGBA32 c = particleColor;
            if (meshColors)
            {
                const ColorRGBA32 mc = colors[v];
                c = ColorRGBA32(uint8_t((pr * (mc.r + 1u)) >> 8), uint8_t((pg * (mc.g + 1u)) >> 8),
                                uint8_t((pb * (mc.b + 1u)) >> 8), uint8_t((pa * (mc.a + 1u)) >> 8));
            }
            std::memcpy(out, &c, 4);
            out += 4;
        }
        for (int k = 0; k < 4 && sets[k] != 0; ++k)
        {
            float uv[4] = {mesh.uvs[k][2 * v], mesh.uvs[k][2 * v + 1], 0.0f, 0.0f};
            if (sheet.on && ((sheet.channelMask >> k) & 1u))
            {
                uv[0] = (uv[0] + sheet.column) * sheet.inverseX;
                uv[1] = 1.0f - sheet.inverseY - sheet.row * sheet.inverseY + uv[1] * sheet.inverseY;
                uv[2] = sheet.fraction;
                uv[3] = sheet.position;
            }
            std::memcpy(out, uv, size_t(sets[k]) * 4);
            out += size_t(sets[k]) * 4;
        }
        if (kTangent)
        {
            const float* t = tangents + 4 * size_t(v);
            const float g[4] = {r[0] * t[0] + r[4] * t[1] + r[8] * t[2], r[1] * t[0] + r[5] * t[1] + r[9] * t[2],
                                r[2] * t[0] + r[6] * t[1] + r[10] * t[2], t[3]};
            std::memcpy(out, g, 16);
            out += 16;
        }
    }
    return out;
}

typedef uint8_t* MeshVertexWriter(uint8_t*, const DecodedMesh&, const Matrix4x4f&, const Matrix4x4f&, const Vector3f&,
                                  const ColorRGBA32&, const uint8_t*, const MeshSheet&);
MeshVertexWriter* const kPlainWriters[8] = {
    &WriteMeshVerticesPlain<false, false, false>, &WriteMeshVerticesPlain<true, false, false>,
    &WriteMeshVerticesPlain<false, true, false>,  &WriteMeshVerticesPlain<true, true, false>,
    &WriteMeshVerticesPlain<false, false, true>,  &WriteMeshVerticesPlain<true, false, true>,
    &WriteMeshVerticesPlain<false, true, true>,   &WriteMeshVerticesPlain<true, true, true>};
} // namespace

void GenerateMeshParticles(uint8_t* vertexOut, uint32_t vertexCount, uint16_t* indexOut, uint32_t indexCount,
                           const ParticleSystemGeometryJob& job, const ParticleSystemParticles& particles,
                           const ParticleRenderValues& renderValues)
{
    const MeshParticleRanges& ranges = job.meshRanges;
    const uint32_t meshCount = std::min<uint32_t>(ranges.meshCount, 4);
    const uint32_t mask = job.rendererData.vertexStreamMask | kParticleStreamPosition;
    const uint32_t stride = job.meshVertexStride;
    uint8_t* const vertexEnd = vertexOut + size_t(vertexCount) * stride;
    uint16_t* const indexEnd = indexOut + indexCount;
    uint8_t* out = vertexOut;
    uint16_t* indices = indexOut;
    DecodedMesh decoded[4];
    for (uint32_t m = 0; m < meshCount; ++m)
        if (ranges.meshes[m].data != nullptr)
            Decode(*ranges.meshes[m].data, decoded[m]);

    const size_t count = meshCount != 0 ? std::min<size_t>(particles.GetParticleCount(), renderValues.count) : 0;
    const bool sheetFrames =
        (job.flags & ParticleSystemGeometryJob::kSheetFramesBit) != 0 && renderValues.sheetFrames != nullptr;
    const uint32_t uvChannelMask = (job.flags >> ParticleSystemGeometryJob::kUVChannelShift) & 15u;
    const uint32_t tilesX = std::max<uint32_t>(job.TilesX(), 1);
    const bool localSpace = (job.flags & ParticleSystemGeometryJob::kLocalSpaceBit) != 0;
    const Vector3f& pivot = job.rendererData.pivot;
    // Without the custom streams a loop for the normal, colour and tangent the layout has.
    const uint32_t custom = kParticleStreamCenterAndVertexID | kParticleStreamSize | kParticleStreamRotation |
                            kParticleStreamVelocity | kParticleStreamAgeAndInverseLifetime | kParticleStreamCustom1 |
                            kParticleStreamCustom2 | kParticleStreamRandom;
    MeshVertexWriter* plainWriter = nullptr;
    if ((mask & custom) == 0)
        plainWriter = kPlainWriters[((mask & kParticleStreamNormal) ? 1 : 0) + ((mask & kParticleStreamColor) ? 2 : 0) +
                                    ((mask & kParticleStreamTangent) ? 4 : 0)];
    // The ranges were counted in storage order: with meshes of different vertex counts, sorted
    // particles would fill them otherwise and overrun a range, so they keep that order.
    bool sameCounts = true;
    for (uint32_t m = 1; m < meshCount; ++m)
        sameCounts &= decoded[m].vertexCount == decoded[0].vertexCount;
    const ParticleSortEntry* order = sameCounts ? renderValues.sortEntries : nullptr;
    uint32_t base = 0, range = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t p = order != nullptr ? order[i].index : i;
        const uint32_t m = PickParticleMesh(particles.randomSeed[p], meshCount);
        const DecodedMesh& mesh = decoded[m];
        const uint32_t V = mesh.vertexCount;
        if (base + V >= kMeshParticleRangeVertexLimit)
        {
            base = 0;
            if (++range == kMaxMeshParticleRanges)
                break;
        }
        const MeshParticleRanges::Entry& entry = ranges.meshes[m];
        const uint32_t I = entry.indexCount >= 3 ? uint32_t(entry.indexCount) : 0u;
        if (out + size_t(V) * stride > vertexEnd || indices + I > indexEnd)
            break;

        const Vector3f position(particles.position[0][p], particles.position[1][p], particles.position[2][p]);
        float sx = renderValues.sizeX[p], sy = renderValues.sizeY[p], sz = renderValues.sizeZ[p];
        if (particles.lifePercent[p] >= 100.0f)
            sx = sy = sz = 0.0f;
        const float rz = particles.rotation[2].empty() ? 0.0f : particles.rotation[2][p];
        Vector3f rotation(rz, rz, rz);
        Quaternionf q;
        if (particles.uses3DRotation)
        {
            rotation = Vector3f(particles.rotation[0][p], particles.rotation[1][p], rz);
            q = EulerToQuaternion(rotation, kOrderZXY);
        }
        else
        {
            Vector3f axis(0, 1, 0);
            if (particles.usesAxisOfRotation)
                axis = Vector3f(particles.axisOfRotation[0][p], particles.axisOfRotation[1][p],
                                particles.axisOfRotation[2][p]);
            const float length = Magnitude(axis);
            axis = length > 1e-5f ? axis / length : Vector3f(0, 1, 0);
            const float s = std::sin(0.5f * rz);
            q = Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * rz));
        }
        Matrix4x4f M;
        M.SetTR(position, q);
        const Matrix4x4f R = M;
        const float scale[3] = {sx * (localSpace ? 1.0f : job.emitterScale.x),
                                sy * (localSpace ? 1.0f : job.emitterScale.y),
                                sz * (localSpace ? 1.0f : job.emitterScale.z)};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                M.Get(r, c) *= scale[c];
        const Vector3f offset(pivot.x * sx, -(pivot.z * sy), pivot.y * sz);
        const Vector3f centre = M.GetPosition();
        const Vector3f velocity =
            R.MultiplyVector3(Vector3f(particles.velocity[0][p] + particles.animatedVelocity[0][p],
                                       particles.velocity[1][p] + particles.animatedVelocity[1][p],
                                       particles.velocity[2][p] + particles.animatedVelocity[2][p]));
        ColorRGBA32 particleColor;
        std::memcpy(&particleColor, &renderValues.colors[p], 4);
        float frame = 0.0f, framePosition = 0.0f;
        int32_t column = 0, row = 0;
        if (sheetFrames)
        {
            framePosition = job.frameCount * renderValues.sheetFrames[p];
            frame = std::floor(framePosition);
            const int32_t whole = int32_t(frame);
            column = whole % int32_t(tilesX);
            row = whole / int32_t(tilesX);
        }
        const uint32_t seed = particles.randomSeed[p];
        if (plainWriter != nullptr)
        {
            const MeshSheet sheet = {sheetFrames,       uvChannelMask,     float(column),         float(row),
                                     job.inverseTilesX, job.inverseTilesY, framePosition - frame, framePosition};
            out = plainWriter(out, mesh, M, R, offset, particleColor, job.meshTexCoordFloats, sheet);
            for (uint32_t k = 0; k < I; ++k)
                *indices++ = uint16_t(entry.indices[k] + base);
            base += V;
            continue;
        }

        for (uint32_t v = 0; v < V; ++v)
        {
            out = Put3(out, M.MultiplyPoint3(mesh.positions[v] + offset));
            if (mask & kParticleStreamNormal)
                out = Put3(out, R.MultiplyVector3(mesh.normals[v]));
            if (mask & kParticleStreamColor)
            {
                const ColorRGBA32 c = mesh.hasColors ? Multiply(particleColor, mesh.colors[v]) : particleColor;
                out = Put(out, &c, 4);
            }
            for (int k = 0; k < 4 && job.meshTexCoordFloats[k] != 0; ++k)
            {
                float uv[4] = {mesh.uvs[k][2 * v], mesh.uvs[k][2 * v + 1], 0.0f, 0.0f};
                if (sheetFrames && ((uvChannelMask >> k) & 1u))
                {
                    uv[0] = (uv[0] + float(column)) * job.inverseTilesX;
                    uv[1] = 1.0f - job.inverseTilesY - float(row) * job.inverseTilesY + uv[1] * job.inverseTilesY;
                    uv[2] = framePosition - frame;
                    uv[3] = framePosition;
                }
                out = Put(out, uv, size_t(job.meshTexCoordFloats[k]) * 4);
            }
            if (mask & kParticleStreamCenterAndVertexID)
                out = Put4(out, centre.x, centre.y, centre.z, float(v));
            if (mask & kParticleStreamSize)
                out = Put3(out, Vector3f(sx, sy, sz));
            if (mask & kParticleStreamRotation)
                out = Put3(out, rotation);
            if (mask & kParticleStreamVelocity)
                out = Put3(out, velocity);
            if (mask & kParticleStreamAgeAndInverseLifetime)
            {
                const float f[2] = {particles.lifePercent[p] * 0.01f, particles.lifetimeReciprocal[p]};
                out = Put(out, f, sizeof(f));
            }
            for (int s = 0; s < 2; ++s)
            {
                if ((mask & (kParticleStreamCustom1 << s)) == 0)
                    continue;
                const dynamic_array<ParticleCustomData>& data = particles.customData[s];
                if (p < data.size())
                    out = Put4(out, data[p].x, data[p].y, data[p].z, data[p].w);
                else
                    out = Put4(out, 0.0f, 0.0f, 0.0f, 0.0f);
            }
            if (mask & kParticleStreamRandom)
            {
                const uint32_t aged = uint32_t(int32_t(particles.lifePercent[p] * 100000.0f));
                out = Put4(out, ParticleVertexRandom(seed), ParticleVertexRandom(seed + 1),
                           ParticleVertexRandom(seed + 2), ParticleVertexRandom(seed + aged));
            }
            if (mask & kParticleStreamTangent)
            {
                const float* t = &mesh.tangents[4 * size_t(v)];
                const Vector3f turned = R.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                out = Put4(out, turned.x, turned.y, turned.z, t[3]);
            }
        }
        for (uint32_t k = 0; k < I; ++k)
            *indices++ = uint16_t(entry.indices[k] + base);
        base += V;
    }
    // Room the particles did not fill (the system changed since the ranges were counted): every
    // vertex at one point and every triangle degenerate.
    if (out < vertexEnd)
        std::memset(out, 0, size_t(vertexEnd - out));
    if (indices < indexEnd)
        std::memset(indices, 0, size_t(indexEnd - indices) * sizeof(uint16_t));
}
