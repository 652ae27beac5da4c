#pragma once
// ParticleSystemParticles: the particles of one particle system as a structure of arrays, one
// array per attribute and vector component, sized to the particle count, so that the simulation
// and the modules work on four particles at a time. Arrays that only some configurations need
// exist while a flag says so. Shared, by its reference count, with the rendering jobs.
//
//     ParticleSystemParticles particles;
//     particles.Reserve(64);
//     particles.ResizeArrays(4);                     // four particles, every present array
//     particles.Add3DSize();                         // y and z sizes copied from x
//     particles.CopyParticle(0, 3);                  // the last one onto the first
//     particles.ResizeArrays(3);

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/ParticleTrailData.h"

// One bit a particle (bit i % 32 of word i / 32).
struct ParticleBitArray
{
    ParticleBitArray() : words(kMemDefault), bitCount(0) {}

    bool Get(size_t i) const { return (words[i >> 5] >> (i & 31)) & 1u; }
    void Set(size_t i, bool value)
    {
        const uint32_t mask = 1u << (i & 31);
        words[i >> 5] = value ? (words[i >> 5] | mask) : (words[i >> 5] & ~mask);
    }
    // To bits bits: old bits kept, new ones clear, the bits of the last word above the count
    // masked off; 0 frees the words.
    void Resize(size_t bits);
    void ClearAll();

    dynamic_array<uint32_t> words;
    size_t bitCount;
};

// One collision the collision module recorded for the scripts' collision messages.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t receiverInstanceID;
};
static_assert(sizeof(ParticleCollisionEvent) == 44, "44-byte records");

// One particle's values for the lights module and the trail geometry: 30 words.
struct ParticleRecord
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f emitterVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f rotationalSpeed;
    Vector3f size;
    uint32_t color;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(ParticleRecord) == 120, "120-byte records");

struct ParticleCustomData
{
    float x, y, z, w;
};

class ParticleSystemParticles
{
public:
    // Age in percent of the lifetime above which a particle is dead; ages never exceed it.
    static constexpr float kMaxLifePercent = 100.00001f;

    ParticleSystemParticles();

    size_t GetParticleCount() const { return position[0].size(); }
    size_t GetCapacity() const { return position[0].capacity(); }

    // Every present per-particle array, the accumulators and the custom data to n (new custom
    // data zero); the bit arrays grow to n bits when shorter. The trail history is not resized.
    void ResizeArrays(size_t n);
    // Capacity for that many particles in every present array, the bit arrays and the trails.
    void Reserve(size_t capacity);
    // Every present per-particle value, the light bit and the trail of source onto destination.
    void CopyParticle(size_t destination, size_t source);
    // After new particles were written from alignedStart (count n) behind a gap from start:
    // the gap filled from the end of the new range, the count set to start + n.
    void CloseGap(size_t alignedStart, size_t start, size_t n);
    // The entries from the count up to the next multiple of 4 repeat the last particle's
    // position, velocity, animated velocity, size, rotation and age.
    void PadToMultipleOf4();

    void AddAxisOfRotation();
    void AddRotationalSpeed();
    void Add3DRotation();
    void Add3DSize();
    void AddEmitterVelocity();
    void AddLightBits();
    void AddTrails();
    void SetEmitAccumulatorCount(int count);
    void SetUsesCollisionEvents(bool on);
    void SetUsesTriggerBits(bool on);
    // The custom data arrays, zero-filled to the count.
    void AddCustomData(int stream);
    // Cleared without freeing (the optional arrays are only ignored).
    void Clear3DSize() { uses3DSize = false; }
    void Clear3DRotation() { uses3DRotation = false; }
    void ClearTrails() { usesTrails = false; }

    void CopyToParticleRecords(size_t from, size_t count, ParticleRecord* out) const;

    // An empty trail for every particle.
    void ResetTrails();

    dynamic_array<float> position[3];
    dynamic_array<float> velocity[3];
    dynamic_array<float> animatedVelocity[3];
    dynamic_array<float> emitterVelocity[3];
    dynamic_array<float> axisOfRotation[3];
    dynamic_array<float> rotation[3];
    dynamic_array<float> rotationalSpeed[3];
    dynamic_array<float> size[3];
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> lifePercent;
    dynamic_array<float> lifetimeReciprocal;
    dynamic_array<float> emitAccumulator[2];

    ParticleBitArray lightBits;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<uint32_t> triggerInsideList;
    dynamic_array<uint32_t> triggerOutsideList;
    dynamic_array<uint32_t> triggerEnterList;
    dynamic_array<uint32_t> triggerExitList;
    ParticleBitArray triggerBits;
    ParticleTrailData trailData;
    dynamic_array<ParticleCustomData> customData[2];

    bool usesAxisOfRotation;
    bool usesRotationalSpeed;
    bool uses3DRotation;
    bool uses3DSize;
    bool usesEmitterVelocity;
    bool usesLightBits;
    bool usesTrails;
    bool usesCollisionEvents;
    bool usesTriggerBits;
    bool usesCustomData[2];
    int32_t emitAccumulatorCount;
    // 1 for the system; a rendering job holds one more while it runs. Who brings it to 0 frees.
    std::atomic<int32_t> refCount;

    // Visits every present per-particle array (float, colour and seed arrays).
    template<class Visit>
    void ForEachArray(Visit&& visit)
    {
        for (int k = 0; k < 3; ++k)
        {
            visit(position[k]);
            visit(velocity[k]);
            visit(animatedVelocity[k]);
        }
        if (usesEmitterVelocity)
            for (int k = 0; k < 3; ++k)
                visit(emitterVelocity[k]);
        if (usesAxisOfRotation)
            for (int k = 0; k < 3; ++k)
                visit(axisOfRotation[k]);
        visit(rotation[2]);
        if (uses3DRotation)
        {
            visit(rotation[0]);
            visit(rotation[1]);
        }
        if (usesRotationalSpeed)
        {
            visit(rotationalSpeed[2]);
            if (uses3DRotation)
            {
                visit(rotationalSpeed[0]);
                visit(rotationalSpeed[1]);
            }
        }
        visit(size[0]);
        if (uses3DSize)
        {
            visit(size[1]);
            visit(size[2]);
        }
        visit(color);
        visit(randomSeed);
        visit(lifePercent);
        visit(lifetimeReciprocal);
        for (int k = 0; k < emitAccumulatorCount; ++k)
            visit(emitAccumulator[k]);
    }
};
