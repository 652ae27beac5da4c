#include "Runtime/ParticleSystem/ParticleTrailGeometryJob.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
StaticVertexFormat s_TrailVertexFormat;

void RegisterTrailVertexFormat(void*)
{
    if (s_TrailVertexFormat.channelMask == 0)
        StaticVertexFormat::Register(s_TrailVertexFormat, (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                                              (1u << kShaderChannelTexCoord0));
}
StaticInitCleanupRegistrar s_TrailVertexFormatRegistrar(&RegisterTrailVertexFormat, nullptr);

// The 8-bit product of two colours, channel by channel.
ColorRGBA32 Multiply(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return ColorRGBA32(uint8_t((a.r * (b.r + 1)) >> 8), uint8_t((a.g * (b.g + 1)) >> 8),
                       uint8_t((a.b * (b.b + 1)) >> 8), uint8_t((a.a * (b.a + 1)) >> 8));
}

// The random values of a trail, from the particle's seed: the width's pick between its two
// constants or curves, and the colours'.
constexpr uint32_t kWidthRandomOffset = 0xFEDC345Bu;
constexpr uint32_t kColorRandomOffset = 0x6CF2AC20u;
} // namespace

MeshVertexFormat* GetParticleTrailVertexFormat()
{
    if (s_TrailVertexFormat.format == nullptr)
    {
        // Before the start-up resolved the formats (tests without graphics): the same layout.
        VertexChannelsInfo info = {};
        info.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        info.channels[kShaderChannelColor] = {0, 12, kChannelFormatUNorm8, 4};
        info.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, 2};
        return GetMeshVertexFormatManager().GetMeshVertexFormat(info);
    }
    return s_TrailVertexFormat.format;
}

size_t ParticleTrailGeometryJob::WriteTrails(const ParticleTrailGeometryJob& job, LineVertex* out, size_t capacity)
{
    if (job.group.particles == nullptr || job.group.trail == nullptr || out == nullptr)
        return 0;
    const ParticleSystemParticles& particles = *job.group.particles;
    const ParticleTrailData& t = particles.trailData;
    const TrailModule& trail = *job.group.trail;
    const size_t count = std::min<size_t>(particles.GetParticleCount(), t.trailCapacity);
    if (count == 0 || t.trailHistoryLength == 0)
        return 0;
    const Vector3f& es = job.emitterScale;
    const float k = std::pow(std::fabs(es.x * es.y * es.z), 0.33333334f);
    const ColorRGBA32 white(255, 255, 255, 255);

    dynamic_array<Vector3f> points(kMemTempAlloc);
    points.reserve(size_t(t.trailHistoryLength) + 1);
    LineGeometry::Sides sides;
    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t p = t.trailPointCount[i];
        if (p == 0)
            continue;
        const size_t vertices = size_t(2 * p + 4);
        if (written + vertices > capacity)
            break;
        // Head, then the recorded points newest first.
        points.resize_uninitialized(size_t(p) + 1);
        const uint64_t length = t.trailHistoryLength;
        uint64_t slot = t.trailNewest[i];
        for (uint64_t j = 1; j <= p; ++j)
        {
            const ParticleTrailPoint& point = t.trailHistory[i * length + slot];
            points[j] = Vector3f(point.x, point.y, point.z);
            slot = slot == 0 ? length - 1 : slot - 1;
        }
        Vector3f head(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
        if (job.worldTrailsInLocalSystem)
            head = particles.lifePercent[i] > 100.0f ? points[1] : job.simulationToWorld.MultiplyPoint3(head);
        points[0] = head;

        ParticleRecord record;
        particles.CopyToParticleRecords(i, 1, &record);
        float w0 = 1.0f;
        if (job.sizeAffectsWidth)
        {
            Vector3f s = record.size;
            if (job.group.size != nullptr && job.group.size->enabled)
                job.group.size->EvaluateSingle(record, particles.uses3DSize, s);
            if (job.group.sizeBySpeed != nullptr && job.group.sizeBySpeed->enabled)
                job.group.sizeBySpeed->EvaluateSingle(record, particles.uses3DSize, s);
            if (!particles.uses3DSize)
                w0 = s.x;
            else if (job.meshMode)
                w0 = std::pow(s.x * s.y * s.z, 0.33333334f);
            else
                w0 = std::sqrt(s.x * s.y);
        }
        const uint32_t seed = particles.randomSeed[i];
        const float r1 = ParticleVertexRandom(seed + kWidthRandomOffset);
        const float r2 = ParticleVertexRandom(seed + kColorRandomOffset);
        ColorRGBA32 base = white;
        if (job.inheritParticleColor)
        {
            __builtin_memcpy(&base, &record.color, 4);
            if (job.group.color != nullptr && job.group.color->enabled)
                job.group.color->EvaluateSingle(record, base);
            if (job.group.colorBySpeed != nullptr && job.group.colorBySpeed->enabled)
                job.group.colorBySpeed->EvaluateSingle(record, base);
        }
        base = Multiply(base, trail.colorOverLifetime.EvaluateColor(particles.lifePercent[i] * 0.01f, r2));

        const uint32_t n = uint32_t(p) + 1;
        sides.Compute(job.trailViewMatrix, points.data(), n);
        float total = 0.0f;
        for (uint32_t j = 1; j < n; ++j)
            total += sides.SegmentLength(j);
        const float uScale = trail.textureMode == 1 ? total : 1.0f;
        float distance = 0.0f;
        LineVertex* first = out + written;
        LineVertex* at = first + 1;
        for (uint32_t j = 0; j < n; ++j)
        {
            distance += sides.SegmentLength(j);
            const float along = total > 0.0f ? std::min(std::max(distance / total, 0.0f), 1.0f) : 0.0f;
            const ColorRGBA32 color = Multiply(base, trail.colorOverTrail.EvaluateColor(along, r2));
            const float h = 0.5f * k * w0 * trail.widthOverTrail.Evaluate(along, r1);
            const Vector3f q = sides.Point(j);
            const Vector2f o = sides.Offset(j, h);
            const Vector3f a = job.cameraToWorld.MultiplyPoint3(Vector3f(q.x + o.x * h, q.y + o.y * h, q.z));
            const Vector3f b = job.cameraToWorld.MultiplyPoint3(Vector3f(q.x - o.x * h, q.y - o.y * h, q.z));
            const float u = along * uScale;
            *at++ = LineVertex{a.x, a.y, a.z, color, u, 1.0f};
            *at++ = LineVertex{b.x, b.y, b.z, color, u, 0.0f};
        }
        // The joins to the previous and the next ribbon: the first vertex and the last repeated.
        first[0] = first[1];
        *at = at[-1];
        written += vertices;
    }
    return written;
}

void ParticleTrailGeometryJob::Run(DynamicVBOGeometryJobSet* set, uint32_t index)
{
    auto* list = static_cast<ParticleTrailJobList*>(set->userData);
    ParticleTrailGeometryJob& job = list->jobs[index];
    const DynamicVBOGeometryJobData& entry = set->entries[index];
    if (entry.vertexData != nullptr && entry.vertexCount != 0)
    {
        auto* out = static_cast<LineVertex*>(entry.vertexData);
        const size_t written = WriteTrails(job, out, entry.vertexCount);
        // Trails that changed since the preparation counted them leave room: repeating the last
        // vertex draws nothing there, where the chunk's old memory would draw garbage.
        const LineVertex fill = written != 0 ? out[written - 1] : LineVertex{0, 0, 0, ColorRGBA32(0, 0, 0, 0), 0, 0};
        for (size_t v = written; v < entry.vertexCount; ++v)
            out[v] = fill;
    }
    if (job.group.particles != nullptr)
        ReleaseParticleRenderGroup(job.group);
}

void ParticleTrailGeometryJob::ReleaseJobData(DynamicVBOGeometryJobSet* set)
{
    LabeledFree(set->userData, kMemTempJobAlloc);
}
