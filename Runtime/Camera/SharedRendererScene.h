#pragma once
// SharedRendererScene: the snapshot of one camera's culling output that the render loops and
// their jobs read while the main thread moves on: the render-node queue, a counted copy of the
// active lights, the reflection-probe and proxy-volume data of the frame, and the per-object
// forward light lists, which the render loops start computing while the scene is built.
//
//     SharedRendererScene& scene = results.GetOrCreateSharedScene();   // first request builds it
//     scene.AddRef();                       // a loop or chunk record that reads it
//     ...
//     scene.Release(kMemTempJobAlloc);      // the last reference waits for the preparation jobs
//
// The culling results hold one reference; every loop, pass and chunk record that reads the scene
// holds another, so the scene goes only after the last device command that reads it ran.

#include <cstdint>

#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class CullResults;
class Shader;
class SharedMaterialData;

// The candidate lights of every object of one render, filled by jobs (the render loops'
// ScheduleForwardLightLists) and read-only afterwards.
struct ForwardLightLists
{
    ForwardLightLists();
    ~ForwardLightLists();
    ForwardLightLists(const ForwardLightLists&) = delete;
    ForwardLightLists& operator=(const ForwardLightLists&) = delete;

    // Waits for the jobs (keeping the fence) before the lists are read.
    void Wait() const;
    // Object i's candidates: [Begin(i), End(i)), highest score first.
    uint32_t Begin(uint32_t object) const { return offsets[object] & 0x7FFFFFFFu; }
    uint32_t End(uint32_t object) const { return offsets[object + 1] & 0x7FFFFFFFu; }
    bool HasOffScreenLight(uint32_t object) const { return (offsets[object] & 0x80000000u) != 0; }
    bool IsEmpty() const { return offsets.empty(); }

    JobFence fence;
    dynamic_array<RankedLight> candidates;
    dynamic_array<uint32_t> offsets; // one per node plus the total; empty: no lists
    int32_t jobCount = 0;            // light-list jobs scheduled (0: none ran)
};

class SharedRendererScene : public ThreadSharedObject
{
public:
    explicit SharedRendererScene(MemLabelIdentifier label);

    RenderNodeQueue renderNodes;
    ActiveLights activeLights; // each light's shared data holds one reference of this copy
    // The render loops' preparation on this scene: the light-list jobs, on the lists' fence, which
    // the scene waits for before it goes.
    ForwardLightLists lightLists;
    ReflectionProbeData reflectionProbes;
    dynamic_array<LightProbeProxyVolumeRenderData> proxyVolumes;

    // Scenes alive now (tests check that none survives a frame).
    static int32_t GetLiveCount();

protected:
    ~SharedRendererScene() override;
};

// Copies the array and its summary values, taking one reference per light.
void CopyActiveLights(const ActiveLights& from, ActiveLights& to);
// Releases each light's reference (with the label its shared data names) and empties the array.
void ReleaseSharedLightReferences(ActiveLights& lights);

// What the render loops start on a new scene (the light lists); installed with the render loops.
typedef void PrepareSharedRendererScene(SharedRendererScene& scene, const CullResults& results);
void SetSharedRendererScenePreparation(PrepareSharedRendererScene* prepare);
PrepareSharedRendererScene* GetSharedRendererScenePreparation();

// ---- Per-node state the loops share ---------------------------------------------------------------

// A node sampling no lightmap that takes its light from probes: its probe usage is on and
// `lightProbePass` is 1, or its own-probe flag (bit 13) is set and bit 0 of `flags`.
bool NodeUsesLightProbes(const RenderNode& node, int32_t lightProbePass, uint32_t flags);
// The reflection probes of a node: the default blend when its usage is off, else the probes the
// snapshot selects for its bounds.
void GetNodeReflectionProbeBlend(const ReflectionProbeData& snapshot, const RenderNode& node,
                                 const ReflectionProbeBlend& defaultBlend, ReflectionProbeBlend& outBlend);
// The sub-shader an object draws with under a replacement shader (tag index -1: none): without a
// replacement the shader's active one; with one but no tag 0; else the replacement's first
// sub-shader whose tag has the object shader's value (-1 when none).
int32_t GetReplacementSubShaderIndex(const Shader* objectShader, const SharedMaterialData* material,
                                     const Shader* replacement, int32_t tagIndex);
