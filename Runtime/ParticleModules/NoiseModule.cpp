#include "Runtime/ParticleModules/NoiseModule.h"

#include <algorithm>

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/ParticleModules/ParticleNoise.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
const float kCurveLimit = 100000.0f;

template<class T>
T Clamp(T value, T low, T high)
{
    return value < low ? low : value > high ? high : value;
}

void ResetRemap(MinMaxCurve& curve)
{
    curve.minMaxState = kMinMaxStateCurve;
    const Keyframe line[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 1.0f)};
    curve.maxCurve.Assign(line, line + 2);
    curve.maxCurve.SetTangentsLinear();
    curve.Rebuild();
}
} // namespace

void NoiseModule::Reset()
{
    enabled = false;
    for (MinMaxCurve* c : {&strength, &strengthY, &strengthZ})
    {
        c->minMaxState = kMinMaxStateConstant;
        c->scalar = 1.0f;
        c->Rebuild();
    }
    frequency = 0.5f;
    separateAxes = false;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    scrollSpeed.scalar = 0.0f;
    scrollSpeed.Rebuild();
    scrollOffset = 0.0f;
    ResetRemap(remap);
    ResetRemap(remapY);
    ResetRemap(remapZ);
    remapEnabled = false;
}

void NoiseModule::CheckConsistency()
{
    for (MinMaxCurve* c : {&strength, &strengthY, &strengthZ})
        c->ClampScalar(-kCurveLimit, kCurveLimit);
    frequency = Clamp(frequency, 0.0001f, 100000.0f);
    octaves = Clamp<int32_t>(octaves, 1, 4);
    octaveMultiplier = Clamp(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = Clamp(octaveScale, 1.0f, 4.0f);
    quality = Clamp<int32_t>(quality, 0, 2);
    for (MinMaxCurve* c : {&scrollSpeed, &remap, &remapY, &remapZ})
        c->ClampScalar(-kCurveLimit, kCurveLimit);
}

// ---------------------------------------------------------------------------------------------
// The update and its jobs
// ---------------------------------------------------------------------------------------------

namespace
{
struct NoiseJobData
{
    const NoiseModule* module;
    ParticleSystemParticles* particles;
    uint64_t beginIndex;
    uint64_t endIndex;
    float sampleOffsets[3];
};

// A curve value with evaluation caches of the job's own (the curves' shared caches are not
// written from several threads).
struct JobCurve
{
    const MinMaxCurve* curve;
    AnimationCurve::Cache maxCache, minCache;

    float Value(float t, float r)
    {
        const MinMaxCurve& c = *curve;
        if (c.minMaxState == kMinMaxStateRandomBetweenTwoConstants)
        {
            const float m = c.FirstKeyValue(c.minCurve);
            return m + r * (c.FirstKeyValue(c.maxCurve) - m);
        }
        if (c.minMaxState == kMinMaxStateConstant)
            return c.scalar;
        if (c.isOptimized)
        {
            const float m = c.minOptimizedCurve.Evaluate(t);
            return m + r * (c.maxOptimizedCurve.Evaluate(t) - m);
        }
        const float v = c.maxCurve.Evaluate(t, &maxCache) * c.scalar;
        if (c.minMaxState != kMinMaxStateRandomBetweenTwoCurves)
            return v;
        const float m = c.minCurve.Evaluate(t, &minCache) * c.scalar;
        return m + r * (v - m);
    }
};

// Four values from i; lanes past the array's end repeat its last element.
inline float4 Load4(const dynamic_array<float>& array, size_t i, int lanes)
{
    float4 v;
    for (int k = 0; k < 4; ++k)
        v[k] = array[i + static_cast<size_t>(k < lanes ? k : lanes - 1)];
    return v;
}

template<int kDimensions, bool kSeparateAxes>
void NoiseJob(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& m = *job.module;
    ParticleSystemParticles& p = *job.particles;
    const float f = std::max(m.frequency, 0.00001f);
    const float k = m.damping ? 1.0f / f : 1.0f;
    const float4 frequency = MakeFloat4(f), scale = MakeFloat4(m.octaveScale),
                 multiplier = MakeFloat4(m.octaveMultiplier);
    const float scroll = m.scrollOffset;
    JobCurve strength[3] = {{&m.strength, {}, {}}, {&m.strengthY, {}, {}}, {&m.strengthZ, {}, {}}};
    JobCurve remap[3] = {{&m.remap, {}, {}}, {&m.remapY, {}, {}}, {&m.remapZ, {}, {}}};
    const float4 shift[3] = {MakeFloat4(100.0f * job.sampleOffsets[0]), MakeFloat4(100.0f * job.sampleOffsets[1]),
                             MakeFloat4(100.0f * job.sampleOffsets[2])};
    const float remapScale = 0.5f / f;
    const size_t stored = p.GetParticleCount();
    for (size_t i = job.beginIndex; i < job.endIndex; i += 4)
    {
        // A group is whole within the storage's padding; one reaching past the stored particles
        // computes its spare lanes from the last one and writes only the stored ones.
        const int lanes = static_cast<int>(std::min<size_t>(4, stored - i));
        float4 s[3];
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t at = i + static_cast<size_t>(lane < lanes ? lane : lanes - 1);
            const float a = p.lifePercent[at] * 0.01f;
            Xorshift128 random(p.randomSeed[at] + NoiseModule::kRandomOffset);
            if (kSeparateAxes)
            {
                for (int axis = 0; axis < 3; ++axis)
                    s[axis][lane] = strength[axis].Value(a, Random01(random.Get())) * k;
            }
            else
            {
                const float value = strength[0].Value(a, Random01(random.Get())) * k;
                s[0][lane] = s[1][lane] = s[2][lane] = value;
            }
        }
        const float4 X = Load4(p.position[0], i, lanes) + shift[0];
        const float4 Y = Load4(p.position[1], i, lanes) + shift[1];
        const float4 Z = Load4(p.position[2], i, lanes) + shift[2];
        NoisePoint A = {Z, Y, X}, B = {X + 100.0f, Z, Y}, C = {Y, X + 100.0f, Z};
        for (NoisePoint* point : {&A, &B, &C})
        {
            float4& scrolled = kDimensions == 1 ? point->c0 : kDimensions == 2 ? point->c1 : point->c2;
            scrolled = scrolled + scroll;
        }
        const NoiseDerivatives a = SampleNoiseOctaves<kDimensions>(A, frequency, m.octaves, scale, multiplier);
        const NoiseDerivatives b = SampleNoiseOctaves<kDimensions>(B, frequency, m.octaves, scale, multiplier);
        const NoiseDerivatives c = SampleNoiseOctaves<kDimensions>(C, frequency, m.octaves, scale, multiplier);
        float4 w[3] = {c.d0 - b.d1, a.d0 - c.d1, b.d0 - a.d1};
        if (m.remapEnabled)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                JobCurve& curve = remap[kSeparateAxes ? axis : 0];
                for (int lane = 0; lane < 4; ++lane)
                {
                    float tau = w[axis][lane] * remapScale * 0.5f + 0.5f;
                    tau = tau > 0.0f ? (tau < 1.0f ? tau : 1.0f) : 0.0f; // no number: 0
                    w[axis][lane] = curve.Value(tau, 1.0f) * 2.0f * f;
                }
            }
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            float* animated = p.animatedVelocity[axis].data() + i;
            for (int lane = 0; lane < lanes; ++lane)
                animated[lane] += s[axis][lane] * w[axis][lane];
        }
    }
}

// Scratch memory for a job table: the stack while it stays under 2000 bytes with its alignment
// slack, otherwise the temporary allocator.
class JobTable
{
public:
    JobTable(size_t bytes)
    {
        m_Heap = bytes + 7 >= sizeof(m_Stack) ? LabeledMalloc(bytes, 8, kMemTempAlloc, 0, __FILE__, __LINE__) : nullptr;
    }
    ~JobTable()
    {
        if (m_Heap != nullptr)
            LabeledFree(m_Heap, kMemTempAlloc);
    }
    void* Get() { return m_Heap != nullptr ? m_Heap : static_cast<void*>(m_Stack); }

private:
    alignas(8) unsigned char m_Stack[2000];
    void* m_Heap;
};

template<int kDimensions>
void ScheduleNoiseJobs(const NoiseModule& module, const ParticleSystemMainSettings& settings,
                       ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, JobFunc body)
{
    const int32_t n = static_cast<int32_t>(toIndex - fromIndex);
    int32_t chunk = 0;
    const int32_t jobs = NoiseModule::ComputeJobSplit(n, chunk);
    if (jobs <= 0)
        return;
    Xorshift128 random(static_cast<uint32_t>(settings.randomSeed));
    float offsets[3];
    for (float& u : offsets)
        u = Random01(random.Get());
    JobTable recordTable(sizeof(NoiseJobData) * static_cast<size_t>(jobs));
    JobTable pairTable(sizeof(JobDescription) * static_cast<size_t>(jobs));
    NoiseJobData* records = static_cast<NoiseJobData*>(recordTable.Get());
    JobDescription* pairs = static_cast<JobDescription*>(pairTable.Get());
    for (int32_t k = 0; k < jobs; ++k)
    {
        NoiseJobData& record = records[k];
        record.module = &module;
        record.particles = &particles;
        record.beginIndex = fromIndex + static_cast<uint64_t>(k) * static_cast<uint64_t>(chunk);
        record.endIndex = std::min<uint64_t>(record.beginIndex + static_cast<uint64_t>(chunk), toIndex);
        for (int c = 0; c < 3; ++c)
            record.sampleOffsets[c] = offsets[c];
        pairs[k].function = body;
        pairs[k].userData = &record;
    }
    // Waited for at once: a single job is left to this thread, whose wait would otherwise race a
    // woken worker for it.
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, pairs, jobs, ScheduleKindForWork(uint64_t(jobs), 2));
    if (fence.HasGroup())
        WaitForJobFence(fence);
}

template<int kDimensions>
void UpdateNoise(const NoiseModule& module, const ParticleSystemMainSettings& settings,
                 ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex)
{
    ScheduleNoiseJobs<kDimensions>(module, settings, particles, fromIndex, toIndex,
                                   module.separateAxes ? &NoiseJob<kDimensions, true> : &NoiseJob<kDimensions, false>);
}
} // namespace

int32_t NoiseModule::ComputeJobSplit(int32_t n, int32_t& chunk)
{
    if (n <= 0)
    {
        chunk = 0;
        return 0;
    }
    const int32_t jobs = (n + kParticlesPerJob - 1) / kParticlesPerJob;
    const int32_t per = (n + jobs - 1) / jobs;
    chunk = (per + 3) & ~3;
    return jobs;
}

void NoiseModule::Update(const ParticleSystemMainSettings& settings, ParticleSystemParticles& particles,
                         size_t fromIndex, size_t toIndex, const float dt[4], float time)
{
    const float t = time / settings.lengthInSec;
    scrollOffset += dt[0] * scrollSpeed.Evaluate(t, 1.0f);
    switch (quality)
    {
        case 0: UpdateNoise<1>(*this, settings, particles, fromIndex, toIndex); break;
        case 1: UpdateNoise<2>(*this, settings, particles, fromIndex, toIndex); break;
        case 2: UpdateNoise<3>(*this, settings, particles, fromIndex, toIndex); break;
        default: LogErrorMessage("Unexpected number of dimensions passed to particle noise"); break;
    }
}
