#pragma once
// TrailModule: the settings of the module that records a trail of points behind particles, with
// the trails' lifetime, width and colours that the renderer reads.
//
//     TrailModule trails;                            // disabled, every particle, points 0.2 apart
//     trails.ratio = 0.5f;
//     trails.CheckConsistency();                     // as after every load

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;

class TrailModule : public ParticleSystemModule
{
public:
    TrailModule() { Reset(); }

    // Disabled; every particle gets a trail whose points live the particle's start lifetime;
    // points 0.2 apart; width and colours from the particle; constant curves and one-colour
    // gradients; no time or vertices counted yet.
    void Reset();
    // "ratio" and the lifetime share held to 0 … 1, the vertex distance and the width to at least
    // 0; the curves rebuilt.
    void CheckConsistency();

    // After the particles moved: the trail clock advances by dt[0], every particle of
    // [fromIndex, count) drops its expired points, and the selected living ones that moved
    // farther than the vertex distance from their newest point record a point. A full ring
    // doubles the history length of every particle.
    void UpdatePostSimulation(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                              ParticleSystemParticles& particles, size_t fromIndex, const float dt[4]);
    // The renderer's trail vertices: 2 x points + 4 for every particle with points.
    void UpdateVertexCount(const ParticleSystemParticles& particles);
    // The per-frame clear after an update: nothing of the trails is held per frame.
    void Clear() {}

    // Serialized as "TrailModule": "enabled" (aligned), "ratio", "lifetime", "minVertexDistance",
    // "textureMode", five flags (aligned), "colorOverLifetime", "widthOverTrail",
    // "colorOverTrail"; the counters are runtime state.
    static const char* GetTypeString() { return "TrailModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(lifetime, "lifetime");
        transfer.Transfer(minVertexDistance, "minVertexDistance");
        transfer.Transfer(textureMode, "textureMode");
        transfer.Transfer(worldSpace, "worldSpace");
        transfer.Transfer(dieWithParticles, "dieWithParticles");
        transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
        transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
        transfer.Transfer(inheritParticleColor, "inheritParticleColor");
        transfer.Align();
        transfer.Transfer(colorOverLifetime, "colorOverLifetime");
        transfer.Transfer(widthOverTrail, "widthOverTrail");
        transfer.Transfer(colorOverTrail, "colorOverTrail");
    }

    // Share of the particles that get a trail.
    float ratio;
    // A point's lifetime as a share of the particle's start lifetime, over its normalised age.
    MinMaxCurve lifetime;
    float minVertexDistance;
    int32_t textureMode;
    bool worldSpace;
    bool dieWithParticles;
    bool sizeAffectsWidth;
    bool sizeAffectsLifetime;
    bool inheritParticleColor;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;

    // Seconds of post-simulation steps seen; trail vertices the renderer needs.
    float trailTime;
    uint64_t trailVertexCount;
};
