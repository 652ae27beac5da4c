#pragma once
// LightsModule: the settings of the module that gives a share of the particles real-time lights
// copied from a template light, with range and intensity curves over their life, and the
// generator that picks the particles.
//
//     LightsModule lights;                           // disabled, no template, ratio 0
//     lights.light = ParticleLightPPtr(light->GetInstanceID());
//     lights.ratio = 0.25f;
//     lights.CheckConsistency();                     // as after every load

#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleReferences.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ActiveLights;
class ParticleLightNode;
class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct CameraDepthRecord;
struct LightCullingParameters;
struct ParticleRenderGroup;
struct ParticleSystemRuntimeState;

class LightsModule : public ParticleSystemModule
{
public:
    LightsModule() { Reset(); }
    // The nodes go with Cleanup, which the particle system runs before it destroys the module.
    ~LightsModule() override;

    // Disabled, ratio 0, random distribution, colour, range and intensity taken from the
    // particles, both curve scalars 1 (rebuilt), 20 lights; the template, the curves' states and
    // keys and the generator stay as they are.
    void Reset();
    // Ratio 0 … 1, curve scalars at least 0 (rebuilt), light count at least 0.
    void CheckConsistency();

    // A single generator from the seed; the even distribution starts over.
    void InitSeed(uint32_t randomSeed)
    {
        random.SetSeed(randomSeed);
        ratioAccumulator = 0.0f;
    }
    void ResetSeed(uint32_t randomSeed) { InitSeed(randomSeed); }

    // Before the update job: the template light's data is held in the state; another template
    // than last time sends every active node back to the pool.
    void Prepare(ParticleSystemRuntimeState& state);
    // The light bits of the new particles [first, count): by chance with "ratio", or one every
    // 1/ratio of the newCount new particles.
    void Start(ParticleSystemParticles& particles, size_t first, size_t newCount);
    // After the particles moved: one node for every lit particle, in particle order, placed,
    // turned, tinted and sized from the template and the particle. meshSizing: the renderer
    // draws meshes (3D sizes then count all three axes).
    void UpdatePostSimulation(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                              const ParticleSystemParticles& particles, const ParticleRenderGroup& modules,
                              bool meshSizing);
    // A camera's light gathering for lightType: the visible nodes, from the lowest particle on,
    // up to "maxLights" of them (0: all), appended to active and counted in counter.
    void SubmitLights(const CameraDepthRecord& depth, const LightCullingParameters& parameters, ActiveLights& active,
                      int64_t& counter, int32_t lightType);
    // After the update job: the template's reference is dropped.
    static void Clear(ParticleSystemRuntimeState& state);
    // Main thread, after the update: the nodes made by it get their instance IDs and the copies of
    // the template's command buffers.
    void FinishNodes();
    // The particle system goes: every node of both lists is released.
    void Cleanup();

    size_t GetActiveLightCount() const { return m_ActiveLights.size(); }
    size_t GetSpareLightCount() const { return m_SpareLights.size(); }
    ParticleLightNode* GetActiveLight(size_t i) const { return m_ActiveLights[i]; }

    // Serialized as "LightsModule" (no version): "enabled" (aligned), "ratio", "light",
    // "randomDistribution", "color", "range", "intensity", "rangeCurve", "intensityCurve",
    // "maxLights".
    static const char* GetTypeString() { return "LightsModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(light, "light");
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(color, "color");
        transfer.Transfer(range, "range");
        transfer.Transfer(intensity, "intensity");
        transfer.Transfer(rangeCurve, "rangeCurve");
        transfer.Transfer(intensityCurve, "intensityCurve");
        transfer.Transfer(maxLights, "maxLights");
    }

    // Share of new particles that get a light.
    float ratio;
    ParticleLightPPtr light;
    // True: each new particle by chance; false: one every 1/ratio particles.
    bool randomDistribution;
    bool color;
    bool range;
    bool intensity;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    // Most lights for one camera and light type; 0 sets no limit.
    int32_t maxLights;
    Xorshift128 random;
    // Carry of the even distribution.
    float ratioAccumulator;
    // The template light's instance at the last preparation.
    int32_t lastLightInstanceID;

private:
    void MoveActiveToSpare();

    // The nodes of the last update, in particle order, and the pool; the module holds one
    // reference on each.
    dynamic_array<ParticleLightNode*> m_ActiveLights{kMemParticles};
    dynamic_array<ParticleLightNode*> m_SpareLights{kMemParticles};
};
