#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

#include "Runtime/ParticleModules/ParticleFastMath.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/PolynomialCurve.h"
#include "Runtime/ParticleSystem/ParticleQuadVertices.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
size_t RoundUp4(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// 1 / sqrt(x) from the hardware estimate refined by two Newton steps (full float precision).
inline float InverseSqrt(float x)
{
    float e = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    e = e * (1.5f - 0.5f * x * e * e);
    return e * (1.5f - 0.5f * x * e * e);
}

inline Vector3f Unit(const Vector3f& v)
{
    const float inv = InverseSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vector3f(v.x * inv, v.y * inv, v.z * inv);
}

Vector3f Rotate3x3(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

Vector3f Column3(const Matrix4x4f& m, int c)
{
    return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c));
}

uint8_t* Put(uint8_t* to, const void* from, size_t bytes)
{
    std::memcpy(to, from, bytes);
    return to + bytes;
}

uint8_t* Put3(uint8_t* to, const Vector3f& v)
{
    const float f[3] = {v.x, v.y, v.z};
    return Put(to, f, sizeof(f));
}

uint8_t* Put4(uint8_t* to, float a, float b, float c, float d)
{
    const float f[4] = {a, b, c, d};
    return Put(to, f, sizeof(f));
}

// The quad axes after rotation.
struct QuadBasis
{
    Vector3f right, up, forward;
};

inline QuadBasis Rotate2DWith(const QuadBasis& b, float c, float s)
{
    QuadBasis r;
    r.right = b.right * c - b.up * s;
    r.up = b.up * c + b.right * s;
    r.forward = b.forward;
    return r;
}

inline QuadBasis Rotate2DFast(const QuadBasis& b, float angle)
{
    float s, c;
    FastSinCos(angle, s, c);
    return Rotate2DWith(b, c, s);
}

QuadBasis Rotate2D(const QuadBasis& b, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    QuadBasis r;
    r.right = b.right * c - b.up * s;
    r.up = b.up * c + b.right * s;
    r.forward = b.forward;
    return r;
}

QuadBasis Rotate3D(const QuadBasis& b, const Vector3f& angles)
{
    const Matrix3x3f q = EulerToMatrix(Vector3f(-angles.x, -angles.y, -angles.z));
    QuadBasis r;
    r.right = b.right * q.Get(0, 0) + b.up * q.Get(1, 0) + b.forward * q.Get(2, 0);
    r.up = b.right * q.Get(0, 1) + b.up * q.Get(1, 1) + b.forward * q.Get(2, 1);
    r.forward = b.right * q.Get(0, 2) + b.up * q.Get(1, 2) + b.forward * q.Get(2, 2);
    return r;
}

// Corners 0..3 of tile k: top left, top right, bottom right, bottom left.
void TileCorners(const ParticleSystemGeometryJob& job, float k, SheetCorner out[4])
{
    const float tilesX = float(job.TilesX());
    const float row = std::floor(k * (1.0f / tilesX));
    const float uMin = (k - tilesX * row) * job.inverseTilesX;
    const float vMin = (1.0f - job.inverseTilesY) - row * job.inverseTilesY;
    out[0] = {uMin, vMin + job.inverseTilesY};
    out[1] = {uMin + job.inverseTilesX, vMin + job.inverseTilesY};
    out[2] = {uMin + job.inverseTilesX, vMin};
    out[3] = {uMin, vMin};
}

const uint8_t kFlipPermutations[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};

// Rotation value of particle p: x, y, z with 3D rotation, else z three times.
Vector3f RotationOf(const ParticleSystemParticles& particles, size_t p, bool threeD)
{
    const float z = particles.rotation[2].empty() ? 0.0f : particles.rotation[2][p];
    if (!threeD)
        return Vector3f(z, z, z);
    return Vector3f(particles.rotation[0][p], particles.rotation[1][p], z);
}
} // namespace

ParticleQuadSize ComputeParticleQuadSize(const ParticleSystemGeometryJob& job,
                                         const ParticleSystemRendererData& rendererData,
                                         const ParticleRenderValues& renderValues, float lifePercent, size_t p,
                                         float depth, bool separateSizes, bool pivot)
{
    ParticleQuadSize q;
    q.sizeX = renderValues.sizeX[p];
    q.sizeY = separateSizes ? renderValues.sizeY[p] : q.sizeX;
    const float s = std::max(q.sizeX, q.sizeY);
    const float lo = job.orthoMinSize + job.perspMinSizeFactor * depth;
    const float hi = job.orthoMaxSize + job.perspMaxSizeFactor * depth;
    float h = lo >= 0.0f ? 0.5f * std::max(s, lo) : 0.0f;
    if (hi >= 0.0f)
        h = std::min(h, 0.5f * hi);
    q.scale = h / s;
    q.halfWidth = q.halfHeight = 0.0f;
    if (lifePercent < 100.0f)
    {
        q.halfWidth = q.sizeX * q.scale;
        q.halfHeight = q.sizeY * q.scale;
    }
    q.px = q.py = q.pz = 0.0f;
    if (pivot)
    {
        q.px = rendererData.pivot.x * q.sizeX;
        q.py = rendererData.pivot.y * q.sizeY;
        q.pz = rendererData.pivot.z * q.sizeX;
    }
    return q;
}

void ComputeParticleQuadSheet(const ParticleSystemGeometryJob& job, const UVModule* uv,
                              const ParticleRenderValues& renderValues, uint32_t seed, size_t p, bool animateSheet,
                              bool flips, ParticleQuadSheet& out)
{
    static const SheetCorner kWhole[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    std::memcpy(out.sheet, kWhole, sizeof(kWhole));
    std::memcpy(out.next, kWhole, sizeof(kWhole));
    out.blend = out.framePosition = 0.0f;
    if (animateSheet)
    {
        const float f = renderValues.sheetFrames[p] * job.frameCount;
        const float k = std::floor(f);
        if ((job.flags >> ParticleSystemGeometryJob::kUVChannelShift) & 1u)
            TileCorners(job, k, out.sheet);
        if ((job.flags >> (ParticleSystemGeometryJob::kUVChannelShift + 1)) & 1u)
        {
            TileCorners(job, k + 1.0f, out.next);
            out.blend = f - k;
            out.framePosition = f;
        }
    }
    int flip = 0;
    if (flips && uv != nullptr)
    {
        const bool flipX = uv->flipU > ParticleVertexRandom(seed + 693089735u);
        const bool flipY = uv->flipV > ParticleVertexRandom(seed + 13945730u);
        flip = (flipX ? 1 : 0) + (flipY ? 2 : 0);
    }
    out.perm = kFlipPermutations[flip];
}

uint8_t* WriteParticleQuad(uint8_t* out, uint32_t mask, const ParticleSystemGeometryJob& job,
                           const ParticleSystemParticles& particles, const ParticleRenderValues& renderValues, size_t p,
                           const ParticleQuadValues& quad, const ParticleQuadSheet& sheet)
{
    const uint32_t seed = particles.randomSeed[p];
    const uint8_t* perm = sheet.perm;
    for (int j = 0; j < 4; ++j)
    {
        out = Put3(out, quad.corner[j]);
        if (mask & kParticleStreamNormal)
            out = Put3(out, quad.normal[j]);
        if (mask & kParticleStreamColor)
            out = Put(out, &renderValues.colors[p], 4);
        if (mask & kParticleStreamUV)
        {
            const float f[2] = {sheet.sheet[perm[j]].u, sheet.sheet[perm[j]].v};
            out = Put(out, f, sizeof(f));
        }
        if (mask & kParticleStreamUV2BlendAndFrame)
            out = Put4(out, sheet.next[perm[j]].u, sheet.next[perm[j]].v, sheet.blend, sheet.framePosition);
        if (mask & kParticleStreamCenterAndVertexID)
            out = Put4(out, quad.centre.x, quad.centre.y, quad.centre.z, float(j));
        if (mask & kParticleStreamSize)
            out = Put3(out, quad.size);
        if (mask & kParticleStreamRotation)
            out = Put3(out, quad.rotation);
        if (mask & kParticleStreamVelocity)
        {
            Vector3f v(particles.velocity[0][p] + particles.animatedVelocity[0][p],
                       particles.velocity[1][p] + particles.animatedVelocity[1][p],
                       particles.velocity[2][p] + particles.animatedVelocity[2][p]);
            out = Put3(out, Rotate3x3(job.simulationToWorld, v));
        }
        if (mask & kParticleStreamAgeAndInverseLifetime)
        {
            const float f[2] = {particles.lifePercent[p] * 0.01f, particles.lifetimeReciprocal[p]};
            out = Put(out, f, sizeof(f));
        }
        for (int stream = 0; stream < 2; ++stream)
        {
            if ((mask & (kParticleStreamCustom1 << stream)) == 0)
                continue;
            const dynamic_array<ParticleCustomData>& data = particles.customData[stream];
            if (p < data.size())
                out = Put4(out, data[p].x, data[p].y, data[p].z, data[p].w);
            else
                out = Put4(out, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        if (mask & kParticleStreamRandom)
        {
            const uint32_t aged = uint32_t(int32_t(particles.lifePercent[p] * 100000.0f));
            out = Put4(out, ParticleVertexRandom(seed + 1068538453u), ParticleVertexRandom(seed + 1068538454u),
                       ParticleVertexRandom(seed + 1068538455u), ParticleVertexRandom(seed + 1068538453u + aged));
        }
        if (mask & kParticleStreamTangent)
        {
            const Vector3f t = Unit(quad.corner[1] - quad.corner[0]);
            out = Put4(out, t.x, t.y, t.z, -1.0f);
        }
    }
    return out;
}

float ParticleVertexRandom(uint32_t a)
{
    const uint32_t w = a * 1790253981u + 1900727103u;
    const uint32_t t = a ^ (a << 11);
    const uint32_t r = (w ^ (w >> 19) ^ t ^ (t >> 8)) & 0x7FFFFFu;
    return float(r) * 1.1920930e-7f;
}

uint32_t GetParticleVertexStride(uint32_t mask)
{
    static const uint8_t kSizes[14] = {12, 12, 16, 4, 8, 16, 16, 12, 12, 12, 8, 16, 16, 16};
    uint32_t stride = 0;
    mask |= kParticleStreamPosition;
    for (int bit = 0; bit < 14; ++bit)
        if ((mask >> bit) & 1u)
            stride += kSizes[bit];
    return stride;
}

// ---- Render values ---------------------------------------------------------------------------

void ParticleRenderValues::Allocate(const ParticleSystemParticles& particles, const UVModule* uv, int sortMode)
{
    Free();
    count = particles.GetParticleCount();
    if (count == 0)
        return;
    const size_t n = RoundUp4(count);
    const bool threeD = particles.uses3DSize;
    const bool frames = uv != nullptr && uv->enabled && (uv->tilesX >= 2 || uv->tilesY >= 2);
    const bool sorted = sortMode != ParticleSystemRenderer::kSortNone;
    const size_t bytes = 4 * n * (2 + (threeD ? 2 : 0) + (frames ? 1 : 0)) + (sorted ? 8 * n : 0);
    uint8_t* block = static_cast<uint8_t*>(LabeledMalloc(bytes, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    memory = block;
    colors = reinterpret_cast<uint32_t*>(block);
    block += 4 * n;
    sizeX = reinterpret_cast<float*>(block);
    block += 4 * n;
    sizeY = sizeZ = sizeX;
    if (threeD)
    {
        sizeY = reinterpret_cast<float*>(block);
        sizeZ = sizeY + n;
        block += 8 * n;
    }
    sheetFrames = nullptr;
    if (frames)
    {
        sheetFrames = reinterpret_cast<float*>(block);
        block += 4 * n;
    }
    sortEntries = sorted ? reinterpret_cast<ParticleSortEntry*>(block) : nullptr;
}

void ParticleRenderValues::Free()
{
    if (memory != nullptr)
        LabeledFree(memory, kMemTempJobAlloc);
    *this = ParticleRenderValues();
}

void ParticleSystem::EvaluateRenderValues(const ParticleRenderGroup& modules, const ParticleSystemParticles& particles,
                                          ParticleRenderValues& renderValues)
{
    const size_t count = particles.GetParticleCount();
    if (count == 0 || renderValues.colors == nullptr)
        return;
    const size_t n = RoundUp4(count);
    for (size_t i = 0; i < n; ++i)
    {
        const size_t p = std::min(i, count - 1);
        std::memcpy(&renderValues.colors[i], &particles.color[p], 4);
        renderValues.sizeX[i] = particles.size[0][p];
        if (particles.uses3DSize)
        {
            renderValues.sizeY[i] = particles.size[1][p];
            renderValues.sizeZ[i] = particles.size[2][p];
        }
    }
    ColorRGBA32* colors = reinterpret_cast<ColorRGBA32*>(renderValues.colors);
    if (modules.color != nullptr && modules.color->enabled)
        modules.color->Evaluate(particles, colors);
    if (modules.colorBySpeed != nullptr && modules.colorBySpeed->enabled)
        modules.colorBySpeed->Evaluate(particles, colors);
    float* const sizes[3] = {renderValues.sizeX, renderValues.sizeY, renderValues.sizeZ};
    if (modules.size != nullptr && modules.size->enabled)
        modules.size->Evaluate(particles, sizes);
    if (modules.sizeBySpeed != nullptr && modules.sizeBySpeed->enabled)
        modules.sizeBySpeed->Evaluate(particles, sizes);
    if (renderValues.sheetFrames != nullptr && modules.uv != nullptr && modules.uv->enabled)
        modules.uv->Evaluate(particles, renderValues.sheetFrames);
}

// ---- The job -----------------------------------------------------------------------------------

void ParticleSystemRendererData::Copy(ParticleSystemGeometryJob& job, const ParticleSystemRenderer& renderer)
{
    ParticleSystemRendererData& d = job.rendererData;
    d.renderMode = renderer.m_RenderMode;
    d.sortMode = renderer.m_SortMode;
    d.renderAlignment = renderer.m_RenderAlignment;
    d.pivot = renderer.m_Pivot;
    d.minParticleSize = renderer.m_MinParticleSize;
    d.maxParticleSize = renderer.m_MaxParticleSize;
    d.normalDirection = renderer.m_NormalDirection;
    d.cameraVelocityScale = renderer.m_CameraVelocityScale;
    d.velocityScale = renderer.m_VelocityScale;
    d.lengthScale = renderer.m_LengthScale;
    d.vertexStreamMask = renderer.GetLayoutMask();
}

void ParticleSystemGeometryJob::WriteQuadIndices(uint16_t* out, uint32_t indexCount)
{
    if (indexCount < 6)
        return;
    const uint32_t quads = indexCount / 6;
    for (uint32_t q = 0; q < quads * 4; q += 4)
    {
        *out++ = uint16_t(q);
        *out++ = uint16_t(q + 1);
        *out++ = uint16_t(q + 2);
        *out++ = uint16_t(q);
        *out++ = uint16_t(q + 2);
        *out++ = uint16_t(q + 3);
    }
}

void ParticleSystemGeometryJob::SortParticles(const Matrix4x4f& simulationToView, const Matrix4x4f& viewToSimulation,
                                              const ParticleSystemParticles& particles, int sortMode,
                                              ParticleRenderValues& renderValues)
{
    const size_t count = particles.GetParticleCount();
    ParticleSortEntry* entries = renderValues.sortEntries;
    if (count == 0 || entries == nullptr)
        return;
    const Vector3f axis =
        Unit(Vector3f(simulationToView.Get(2, 0), simulationToView.Get(2, 1), simulationToView.Get(2, 2)));
    const Vector3f eye(viewToSimulation.Get(0, 3), viewToSimulation.Get(1, 3), viewToSimulation.Get(2, 3));
    const float d = -Dot(axis, eye);
    for (size_t i = 0; i < count; ++i)
    {
        float key;
        if (sortMode == ParticleSystemRenderer::kSortDistance)
        {
            const Vector3f p(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
            key = std::min(Dot(axis, p) + d, -1.1920929e-7f);
        }
        else
        {
            const float age = particles.lifePercent[i];
            key = sortMode == ParticleSystemRenderer::kSortOldestInFront ? std::max(100.0f - age, 0.0f) : age;
        }
        entries[i] = {uint32_t(i), key};
    }
    // Greatest key bits first: the farthest (most negative depth) or the key order of the ages.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    std::sort(entries, entries + count,
              [&](const ParticleSortEntry& a, const ParticleSortEntry& b) { return bits(a.key) > bits(b.key); });
    for (size_t i = count; i < RoundUp4(count); ++i)
        entries[i] = entries[count - 1];
}

void ParticleSystemGeometryJob::Prepare(const ParticleRenderGroup& modules, ParticleRenderValues& renderValues,
                                        const ParticleSystemParticles& particles, ParticleSystemGeometryJob& job,
                                        const ParticleSystemRendererData& rendererData)
{
    job.cameraVelocity = Rotate3x3(job.viewMatrix, job.cameraVelocity);
    if (rendererData.sortMode != ParticleSystemRenderer::kSortNone)
    {
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(job.simulationToView, inverse);
        SortParticles(job.simulationToView, inverse, particles, rendererData.sortMode, renderValues);
    }
    ParticleSystem::EvaluateRenderValues(modules, particles, renderValues);
    const float tilesX = float(job.TilesX()), tilesY = float(job.TilesY());
    job.frameCount = tilesX * tilesY;
    job.inverseTilesX = 1.0f / tilesX;
    job.inverseTilesY = 1.0f / tilesY;

    const int mode = rendererData.renderMode;
    if (mode == ParticleSystemRenderer::kRenderVerticalBillboard)
    {
        const Vector3f z = Rotate3x3(job.viewMatrix, Vector3f(0, 0, 1));
        Vector3f r(z.z, 0.0f, -z.x);
        const float len = std::sqrt(Dot(r, r));
        r = len > 1e-5f ? r * (1.0f / len) : Vector3f(0, 0, 0);
        job.axisRight = Rotate3x3(job.viewMatrix, r);
        job.axisUp = Rotate3x3(job.viewMatrix, Vector3f(0, 1, 0));
    }
    else
    {
        job.axisRight = Rotate3x3(job.viewMatrix, Vector3f(-1, 0, 0));
        job.axisUp = Rotate3x3(job.viewMatrix, Vector3f(0, 0, 1));
    }

    const uint32_t channelMask = modules.uv != nullptr ? uint32_t(modules.uv->uvChannelMask) & 15u : 0u;
    job.flags = (job.flags & ~(0xFu << kUVChannelShift | kSheetFramesBit | kUVFlipBit | kUniformRotationBit)) |
                (channelMask << kUVChannelShift);
    if (channelMask != 0)
    {
        if (renderValues.sheetFrames != nullptr)
            job.flags |= kSheetFramesBit;
        if (modules.uv->enabled && (modules.uv->flipU > 0.0f || modules.uv->flipV > 0.0f))
            job.flags |= kUVFlipBit;
    }

    const float angle = rendererData.normalDirection * 90.0f * 0.017453292f;
    Vector3f n(0, 0, 1);
    if (mode == ParticleSystemRenderer::kRenderHorizontalBillboard ||
        mode == ParticleSystemRenderer::kRenderVerticalBillboard)
    {
        const Vector3f c = Cross(job.axisRight, job.axisUp);
        n = Dot(c, c) > 1e-10f ? Rotate3x3(job.viewMatrix, Unit(c)) : Vector3f(0, 0, 0);
    }
    job.normalBendVector = Rotate3x3(job.cameraToWorld, n * std::sin(angle));
    job.normalBendCos = std::cos(angle) * (mode == ParticleSystemRenderer::kRenderBillboard ? 0.70710677f : 1.0f);

    // One rotation serves every particle when nothing gives particles rotations of their own.
    const InitialModule* initial = modules.initial;
    const bool threeD = particles.uses3DRotation;
    bool uniform = initial == nullptr || !initial->enabled ||
                   (initial->startRotation.minMaxState == kMinMaxStateConstant &&
                    (!threeD || (initial->startRotationX.minMaxState == kMinMaxStateConstant &&
                                 initial->startRotationY.minMaxState == kMinMaxStateConstant)));
    uniform = uniform && (modules.rotation == nullptr || !modules.rotation->enabled) &&
              (modules.rotationBySpeed == nullptr || !modules.rotationBySpeed->enabled);
    const size_t count = particles.GetParticleCount();
    for (int axis = threeD ? 0 : 2; uniform && axis < 3 && count > 0; ++axis)
    {
        const dynamic_array<float>& r = particles.rotation[axis];
        if (r.empty())
            continue;
        for (size_t i = 1; i < count && uniform; ++i)
            uniform = r[i] == r[0];
    }
    if (uniform)
        job.flags |= kUniformRotationBit;
}

// ---- Billboard kernels -------------------------------------------------------------------------

namespace
{
// The common billboard: view, world or local alignment, no pivot, one size, rotation about the
// quad normal, the default layout, no sheet frames or flips. Four particles a step.
void GenerateSimpleCameraBillboards4(uint8_t* out, const ParticleSystemGeometryJob& job, const QuadBasis& base,
                                     bool uniform, const QuadBasis& uniformBasis,
                                     const ParticleSystemParticles& particles, const ParticleRenderValues& values)
{
    const size_t count = particles.GetParticleCount();
    const size_t rounded = RoundUp4(count);
    const float* m = job.simulationToWorld.GetPtr();
    const float* px = particles.position[0].data();
    const float* py = particles.position[1].data();
    const float* pz = particles.position[2].data();
    const float* life = particles.lifePercent.data();
    const float* rot = particles.rotation[2].empty() ? nullptr : particles.rotation[2].data();
    const float bendCos = job.normalBendCos;
    const Vector3f& bend = job.normalBendVector;
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (size_t start = 0; start < rounded; start += 4)
    {
        uint32_t index[4];
        for (int k = 0; k < 4; ++k)
            index[k] = values.sortEntries != nullptr ? values.sortEntries[start + k].index
                                                     : uint32_t(std::min(start + k, count - 1));
        float4 lx, ly, lz, size, age, angle = Splat(0.0f);
        if (values.sortEntries == nullptr && start + 4 <= count)
        {
            // A whole block in storage order: straight loads.
            std::memcpy(&lx, px + start, sizeof(lx));
            std::memcpy(&ly, py + start, sizeof(ly));
            std::memcpy(&lz, pz + start, sizeof(lz));
            std::memcpy(&size, values.sizeX + start, sizeof(size));
            std::memcpy(&age, life + start, sizeof(age));
            if (rot != nullptr)
                std::memcpy(&angle, rot + start, sizeof(angle));
        }
        else
        {
            for (int k = 0; k < 4; ++k)
            {
                lx[k] = px[index[k]];
                ly[k] = py[index[k]];
                lz[k] = pz[index[k]];
                size[k] = values.sizeX[index[k]];
                age[k] = life[index[k]];
                if (rot != nullptr)
                    angle[k] = rot[index[k]];
            }
        }
        const float4 wx = m[0] * lx + m[4] * ly + m[8] * lz + m[12];
        const float4 wy = m[1] * lx + m[5] * ly + m[9] * lz + m[13];
        const float4 wz = m[2] * lx + m[6] * ly + m[10] * lz + m[14];
        const float4 depth =
            job.viewDepthRow[0] * lx + job.viewDepthRow[1] * ly + job.viewDepthRow[2] * lz + job.viewDepthRow[3];
        const float4 lo = job.orthoMinSize + job.perspMinSizeFactor * depth;
        const float4 hi = job.orthoMaxSize + job.perspMaxSizeFactor * depth;
        float4 h = Select(lo >= 0.0f, 0.5f * Select(size > lo, size, lo), Splat(0.0f));
        const float4 halfHi = 0.5f * hi;
        h = Select(hi >= 0.0f, Select(h < halfHi, h, halfHi), h);
        const float4 half = Select(age < 100.0f, size * (h / size), Splat(0.0f));

        float4 rx, ry, rz, ux, uy, uz;
        if (uniform)
        {
            rx = Splat(uniformBasis.right.x), ry = Splat(uniformBasis.right.y), rz = Splat(uniformBasis.right.z);
            ux = Splat(uniformBasis.up.x), uy = Splat(uniformBasis.up.y), uz = Splat(uniformBasis.up.z);
        }
        else
        {
            float4 sn, c;
            FastSinCos4(angle, sn, c);
            rx = base.right.x * c - base.up.x * sn;
            ry = base.right.y * c - base.up.y * sn;
            rz = base.right.z * c - base.up.z * sn;
            ux = base.up.x * c + base.right.x * sn;
            uy = base.up.y * c + base.right.y * sn;
            uz = base.up.z * c + base.right.z * sn;
        }
        // Offsets of vertex 0 (-R +U) and vertex 1 (+R +U); vertices 2 and 3 are their negatives.
        const float4 ax = (ux - rx) * half, ay = (uy - ry) * half, az = (uz - rz) * half;
        const float4 bx = (ux + rx) * half, by = (uy + ry) * half, bz = (uz + rz) * half;
        const float4 ia = FastInverseSqrt4(ax * ax + ay * ay + az * az) * bendCos;
        const float4 ib = FastInverseSqrt4(bx * bx + by * by + bz * bz) * bendCos;
        // The four colours' bytes as the float lanes they are stored into (an element of a vector
        // type has no address of its own, so they are gathered in memory first).
        float colorBits[4];
        for (int k = 0; k < 4; ++k)
            std::memcpy(&colorBits[k], &values.colors[index[k]], 4);
        float4 colorLanes;
        std::memcpy(&colorLanes, colorBits, sizeof(colorLanes));
        // Per corner j the nine values of the four particles as columns, turned into rows of four
        // particles in registers and stored straight: vertex j of particle k at (4k + j) * 36.
        const float sign[4] = {1.0f, 1.0f, -1.0f, -1.0f};
        for (int j = 0; j < 4; ++j)
        {
            const bool second = (j & 1) != 0;
            const float4 ox = (second ? bx : ax) * sign[j], oy = (second ? by : ay) * sign[j],
                         oz = (second ? bz : az) * sign[j];
            const float4 inv = (second ? ib : ia) * sign[j];
            __m128 r0 = ToM128(wx + ox), r1 = ToM128(wy + oy), r2 = ToM128(wz + oz);
            __m128 r3 = ToM128(bend.x + (second ? bx : ax) * inv);
            __m128 s0 = ToM128(bend.y + (second ? by : ay) * inv), s1 = ToM128(bend.z + (second ? bz : az) * inv);
            __m128 s2 = ToM128(colorLanes), s3 = _mm_set1_ps(kUV[j][0]);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
            const __m128 rows[4][2] = {{r0, s0}, {r1, s1}, {r2, s2}, {r3, s3}};
            for (int k = 0; k < 4; ++k)
            {
                uint8_t* vertex = out + (4 * k + j) * 36;
                _mm_storeu_ps(reinterpret_cast<float*>(vertex), rows[k][0]);
                _mm_storeu_ps(reinterpret_cast<float*>(vertex + 16), rows[k][1]);
                std::memcpy(vertex + 32, &kUV[j][1], 4);
            }
        }
        out += 16 * 36;
    }
}
} // namespace

template<bool kGeneral, bool k3DRotation>
void GenerateCameraBillboards(uint8_t* out, const ParticleSystemGeometryJob& job,
                              const ParticleSystemRendererData& rendererData, const ParticleRenderGroup& modules,
                              const ParticleSystemParticles& particles, const ParticleRenderValues& renderValues)
{
    const size_t count = particles.GetParticleCount();
    if (count == 0)
        return;
    const size_t rounded = RoundUp4(count);
    const uint32_t mask = rendererData.vertexStreamMask | kParticleStreamPosition;
    const bool sheetStreams = (mask & (kParticleStreamUV | kParticleStreamUV2BlendAndFrame)) != 0;
    const bool animateSheet = sheetStreams && (job.flags & ParticleSystemGeometryJob::kSheetFramesBit) != 0;
    const bool flips = sheetStreams && (job.flags & ParticleSystemGeometryJob::kUVFlipBit) != 0;
    const int alignment = rendererData.renderAlignment;
    const bool facing = alignment == kParticleAlignFacing;
    const Vector3f cameraPosition = Column3(job.cameraToWorld, 3);
    const Vector3f cameraUp = Column3(job.cameraToWorld, 1);

    // Base axes of the View, World and Local alignments, scaled by the emitter (y and z swapped).
    QuadBasis base;
    {
        Matrix4x4f m;
        if (alignment == kParticleAlignWorld)
            m.SetIdentity();
        else if (alignment == kParticleAlignLocal)
            m = job.emitterRotation;
        else
            m = job.cameraToWorld;
        const Vector3f s(job.emitterScale.x, job.emitterScale.z, job.emitterScale.y);
        Vector3f axes[3];
        for (int c = 0; c < 3; ++c)
        {
            const Vector3f a = Column3(m, c);
            axes[c] = Vector3f(a.x * s.x, a.y * s.y, a.z * s.z);
        }
        base = {axes[0], axes[1], axes[2]};
    }
    const bool uniform = !facing && (job.flags & ParticleSystemGeometryJob::kUniformRotationBit) != 0;
    QuadBasis uniformBasis = base;
    if (uniform)
    {
        const Vector3f r = RotationOf(particles, 0, particles.uses3DRotation);
        uniformBasis = k3DRotation ? Rotate3D(base, r) : Rotate2D(base, r.z);
    }
    const UVModule* uv = modules.uv;
    if (!kGeneral && !k3DRotation && !facing && mask == kParticleStreamDefaultMask && !animateSheet && !flips)
    {
        GenerateSimpleCameraBillboards4(out, job, base, uniform, uniformBasis, particles, renderValues);
        return;
    }
    // Raw arrays: the loop reads them without the containers' checks.
    const float* px0 = particles.position[0].data();
    const float* px1 = particles.position[1].data();
    const float* px2 = particles.position[2].data();
    const float* life = particles.lifePercent.data();
    const float* rotX = k3DRotation ? particles.rotation[0].data() : nullptr;
    const float* rotY = k3DRotation ? particles.rotation[1].data() : nullptr;
    const float* rotZ = particles.rotation[2].empty() ? nullptr : particles.rotation[2].data();
    const uint32_t* seeds = particles.randomSeed.data();

    for (size_t i = 0; i < rounded; ++i)
    {
        const size_t p =
            renderValues.sortEntries != nullptr ? renderValues.sortEntries[i].index : std::min(i, count - 1);
        const Vector3f local(px0[p], px1[p], px2[p]);
        const float* m = job.simulationToWorld.GetPtr();
        const Vector3f P(m[0] * local.x + m[4] * local.y + m[8] * local.z + m[12],
                         m[1] * local.x + m[5] * local.y + m[9] * local.z + m[13],
                         m[2] * local.x + m[6] * local.y + m[10] * local.z + m[14]);
        const float depth = job.viewDepthRow[0] * local.x + job.viewDepthRow[1] * local.y +
                            job.viewDepthRow[2] * local.z + job.viewDepthRow[3];
        const ParticleQuadSize qs =
            ComputeParticleQuadSize(job, rendererData, renderValues, life[p], p, depth, kGeneral, kGeneral || facing);
        const float halfWidth = qs.halfWidth, halfHeight = qs.halfHeight;
        const float px = qs.px, py = qs.py, pz = qs.pz;
        ParticleQuadSheet sq;
        ComputeParticleQuadSheet(job, uv, renderValues, seeds[p], p, animateSheet, flips, sq);
        const SheetCorner* sheet = sq.sheet;
        const uint8_t* perm = sq.perm;

        // The quad's axes.
        QuadBasis b;
        const float rz = rotZ != nullptr ? rotZ[p] : 0.0f;
        const Vector3f rotation = k3DRotation ? Vector3f(rotX[p], rotY[p], rz) : Vector3f(rz, rz, rz);
        if (facing)
        {
            Vector3f toParticle = P - cameraPosition;
            const Vector3f F = Dot(toParticle, toParticle) <= 1e-5f ? Vector3f(0, 0, 1) : Unit(toParticle);
            const Vector3f c = Cross(cameraUp, F);
            const Vector3f R = Dot(c, c) <= 1e-5f ? Vector3f(1, 0, 0) : Unit(c);
            const QuadBasis facingBasis = {R, Cross(F, R), F};
            b = k3DRotation ? Rotate3D(facingBasis, rotation) : Rotate2DFast(facingBasis, rotation.z);
        }
        else if (uniform)
            b = uniformBasis;
        else
            b = k3DRotation ? Rotate3D(base, rotation) : Rotate2DFast(base, rotation.z);

        const Vector3f B = P + b.forward * pz;
        Vector3f corner[4];
        corner[0] = B + b.right * (px - halfWidth) + b.up * (py + halfHeight);
        corner[1] = B + b.right * (px + halfWidth) + b.up * (py + halfHeight);
        corner[2] = B + b.right * (px + halfWidth) + b.up * (py - halfHeight);
        corner[3] = B + b.right * (px - halfWidth) + b.up * (py - halfHeight);
        const Vector3f o0 = Unit(corner[0] - P), o1 = Unit(corner[1] - P);
        Vector3f normal[4];
        normal[0] = job.normalBendVector + o0 * job.normalBendCos;
        normal[1] = job.normalBendVector + o1 * job.normalBendCos;
        normal[2] = job.normalBendVector - o0 * job.normalBendCos;
        normal[3] = job.normalBendVector - o1 * job.normalBendCos;

        if (mask == kParticleStreamDefaultMask)
        {
            // The default layout: position, normal, colour, sheet UV; 36 bytes a vertex.
            for (int j = 0; j < 4; ++j)
            {
                const float v[6] = {corner[j].x, corner[j].y, corner[j].z, normal[j].x, normal[j].y, normal[j].z};
                std::memcpy(out, v, sizeof(v));
                std::memcpy(out + 24, &renderValues.colors[p], 4);
                const float uvs[2] = {sheet[perm[j]].u, sheet[perm[j]].v};
                std::memcpy(out + 28, uvs, sizeof(uvs));
                out += 36;
            }
            continue;
        }
        ParticleQuadValues quad;
        for (int j = 0; j < 4; ++j)
        {
            quad.corner[j] = corner[j];
            quad.normal[j] = normal[j];
        }
        quad.centre = P;
        quad.size = Vector3f(2.0f * halfWidth, 2.0f * halfHeight, 0.0f);
        quad.rotation = rotation;
        out = WriteParticleQuad(out, mask, job, particles, renderValues, p, quad, sq);
    }
}

template<bool kGeneral>
void GenerateBillboardVertices(uint8_t* out, const ParticleSystemGeometryJob& job,
                               const ParticleSystemRendererData& rendererData, const ParticleRenderGroup& modules,
                               const ParticleSystemParticles& particles, const ParticleRenderValues& renderValues)
{
    if (rendererData.renderMode == ParticleSystemRenderer::kRenderBillboard)
    {
        if (particles.uses3DRotation)
            GenerateCameraBillboards<kGeneral, true>(out, job, rendererData, modules, particles, renderValues);
        else
            GenerateCameraBillboards<kGeneral, false>(out, job, rendererData, modules, particles, renderValues);
        return;
    }
    if (rendererData.renderMode <= ParticleSystemRenderer::kRenderVerticalBillboard)
        GenerateStretchedAndFlatBillboards<kGeneral>(out, job, rendererData, modules, particles, renderValues);
}

template void GenerateBillboardVertices<true>(uint8_t*, const ParticleSystemGeometryJob&,
                                              const ParticleSystemRendererData&, const ParticleRenderGroup&,
                                              const ParticleSystemParticles&, const ParticleRenderValues&);
template void GenerateBillboardVertices<false>(uint8_t*, const ParticleSystemGeometryJob&,
                                               const ParticleSystemRendererData&, const ParticleRenderGroup&,
                                               const ParticleSystemParticles&, const ParticleRenderValues&);
template void GenerateCameraBillboards<true, true>(uint8_t*, const ParticleSystemGeometryJob&,
                                                   const ParticleSystemRendererData&, const ParticleRenderGroup&,
                                                   const ParticleSystemParticles&, const ParticleRenderValues&);
template void GenerateCameraBillboards<true, false>(uint8_t*, const ParticleSystemGeometryJob&,
                                                    const ParticleSystemRendererData&, const ParticleRenderGroup&,
                                                    const ParticleSystemParticles&, const ParticleRenderValues&);
template void GenerateCameraBillboards<false, true>(uint8_t*, const ParticleSystemGeometryJob&,
                                                    const ParticleSystemRendererData&, const ParticleRenderGroup&,
                                                    const ParticleSystemParticles&, const ParticleRenderValues&);
template void GenerateCameraBillboards<false, false>(uint8_t*, const ParticleSystemGeometryJob&,
                                                     const ParticleSystemRendererData&, const ParticleRenderGroup&,
                                                     const ParticleSystemParticles&, const ParticleRenderValues&);

void ParticleSystemGeometryJob::Run(DynamicVBOGeometryJobSet* set, uint32_t index)
{
    auto* list = static_cast<ParticleGeometryJobList*>(set->userData);
    ParticleSystemGeometryJob& job = list->jobs[index];
    const DynamicVBOGeometryJobData& entry = set->entries[index];
    if (entry.vertexData == nullptr && entry.indexData != nullptr)
    {
        WriteQuadIndices(static_cast<uint16_t*>(entry.indexData), entry.indexCount);
        return;
    }
    if (job.meshCount != 0)
    {
        if (job.group.particles != nullptr && entry.vertexData != nullptr)
        {
            const ParticleSystemParticles& particles = *job.group.particles;
            ParticleRenderValues values;
            values.Allocate(particles, job.group.uv, job.rendererData.sortMode);
            Prepare(job.group, values, particles, job, job.rendererData);
            GenerateMeshParticles(static_cast<uint8_t*>(entry.vertexData), entry.vertexCount,
                                  static_cast<uint16_t*>(entry.indexData), entry.indexCount, job, particles, values);
            values.Free();
        }
        job.meshRanges.ReleaseMeshes();
        if (job.group.particles != nullptr)
            ReleaseParticleRenderGroup(job.group);
        return;
    }
    const bool sameCount =
        job.group.particles != nullptr && RoundUp4(job.group.particles->GetParticleCount()) * 4 == entry.vertexCount;
    if (entry.vertexData != nullptr && !sameCount)
    {
        // The particles changed since the preparation sized this range (the system was cleared
        // or destroyed): empty quads draw nothing, where the old memory would draw garbage.
        std::memset(entry.vertexData, 0, size_t(entry.vertexCount) * entry.stride);
    }
    else if (entry.vertexData != nullptr)
    {
        const ParticleSystemParticles& particles = *job.group.particles;
        ParticleRenderValues values;
        values.Allocate(particles, job.group.uv, job.rendererData.sortMode);
        Prepare(job.group, values, particles, job, job.rendererData);
        uint8_t* out = static_cast<uint8_t*>(entry.vertexData);
        if (job.rendererData.pivot.x * job.rendererData.pivot.x + job.rendererData.pivot.y * job.rendererData.pivot.y +
                    job.rendererData.pivot.z * job.rendererData.pivot.z >
                1e-5f ||
            particles.uses3DSize)
            GenerateBillboardVertices<true>(out, job, job.rendererData, job.group, particles, values);
        else
            GenerateBillboardVertices<false>(out, job, job.rendererData, job.group, particles, values);
        values.Free();
    }
    if (job.group.particles != nullptr)
        ReleaseParticleRenderGroup(job.group);
}

void ParticleSystemGeometryJob::ReleaseJobData(DynamicVBOGeometryJobSet* set)
{
    LabeledFree(set->userData, kMemTempJobAlloc);
}
