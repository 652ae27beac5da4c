#pragma once
// Reflection probes: the engine-wide owner of which reflection cubemaps each renderer samples.
// The manager keeps the registered probes and the scene's default reflection (handed over by the
// render settings), rebuilds a compact ReflectionProbeData block that render loops snapshot and
// select from per node, and renders real-time probes on request, spread over frames.
//
//     ReflectionProbeManager& manager = *GetReflectionProbeManager();
//     manager.SetDefaultReflection(cubemapID, 1.0f);           // rebuilds the probe data
//     ReflectionProbeData snapshot = manager.GetProbeData();     // per camera
//     ReflectionProbeBlend blend = SelectReflectionProbes(snapshot, bounds, -1, -1, usage);
//
// No component registers probes yet: in the player the list stays empty and every renderer gets
// the default reflection. A probe component supplies a ReflectionProbe record and calls
// RegisterProbe / UnregisterProbe. Main thread only, except SelectReflectionProbes, which reads
// only the snapshot it is given.

#include <cstdint>
#include <deque>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class Camera;
class GameObject;
class RenderTexture;
class Texture;
class Transform;

struct ReflectionProbeRenderData;

// The probe data the manager reads; a probe component owns one and registers it.
struct ReflectionProbe
{
    enum Type
    {
        kTypeCube = 0,
        kTypePlanar = 1
    };
    enum Mode
    {
        kModeBaked = 0,
        kModeRealtime = 1,
        kModeCustom = 2
    };

    int32_t instanceID = 0;
    const char* name = "";
    GameObject* gameObject = nullptr; // its transform places the probe; none: the origin
    int32_t type = kTypeCube;
    int32_t mode = kModeBaked;
    int32_t refreshMode = 0;     // 1 every frame; 0 waits for global illumination; else on request
    int32_t timeSlicingMode = 0; // 0 faces/first mips/rest on three frames, 1 per face, 2 at once
    int32_t resolution = 128;
    int32_t importance = 1;
    Vector3f boxSize = Vector3f(10, 10, 10);
    Vector3f boxOffset = Vector3f(0, 0, 0);
    float blendDistance = 1.0f; // how far outside its box the probe fades out (deferred reflections)
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    uint32_t clearFlags = 1;
    ColorRGBAf backgroundColor = ColorRGBAf(0.192f, 0.302f, 0.475f, 0.0f);
    PPtr<Texture> bakedTexture;
    PPtr<Texture> customTexture;
    float intensity = 1.0f;
    bool hdr = true;
    bool boxProjection = false;
    bool occlusionCulling = true;

    // Runtime state.
    int32_t lastRenderedFrame = -1;
    int32_t renderID = -1;
    int32_t dataIndex = -1;
    bool updateInProgress = false;
    bool pending = false;
    ReflectionProbeRenderData* renderData = nullptr;
    PPtr<RenderTexture> realtimeTexture;
    bool realtimeTextureValid = false;
    PPtr<RenderTexture> targetTexture;

    // Instance ID of the texture the probe currently shows (0 none).
    int32_t GetTexture() const;
    Vector3f GetPosition() const;
};

struct ReflectionProbeUpdateRequest
{
    enum Kind
    {
        kRenderFaces = 0,
        kFilterFirstMip = 1,
        kFilterRestAndFinish = 2,
        kCompleteUpdate = 3
    };
    ReflectionProbe* probe;
    int32_t faceMask; // bit k = face k, 63 all six
    int32_t kind;
};

struct ReflectionProbeSample
{
    Vector3f boxCenter;
    Vector3f boxExtents;
    int32_t textureID;
    Vector4f hdrDecode;
    Vector3f probePosition;
    float boxProjection;
};

struct ReflectionProbeBlend
{
    ReflectionProbeSample probes[2];
    float weight;
};

// Every byte 0: the value records hold before they are filled.
void ClearReflectionProbeBlend(ReflectionProbeBlend& blend);
bool ReflectionProbeBlendsEqual(const ReflectionProbeBlend& a, const ReflectionProbeBlend& b);

struct ReflectionProbeCubeSample
{
    int32_t textureID;
    Vector4f hdrDecode;
    Vector3f probePosition;
    float boxProjection;
    int32_t importance;
    float blendDistance; // never negative
};

struct ReflectionProbePlanarFrame
{
    Vector3f position;
    Vector3f forward;
};

struct ReflectionProbePlanarSample
{
    Vector3f axis1;
    Vector3f axis2;
    int32_t textureID;
    Vector4f hdrDecode;
};

struct ReflectionProbeData
{
    dynamic_array<AABB> cubeBoxes;
    dynamic_array<ReflectionProbeCubeSample> cubeSamples;
    dynamic_array<ReflectionProbePlanarFrame> planarFrames;
    dynamic_array<ReflectionProbePlanarSample> planarSamples;
    ReflectionProbeBlend defaultBlend;

    ReflectionProbeData();
};

// Pooled render targets of probe updates.
struct ReflectionProbeRenderData
{
    uint64_t key[2];
    bool free;
    PPtr<RenderTexture> textureA;
    PPtr<RenderTexture> textureB;
    bool ownsTextures;
};

class ReflectionProbeManager
{
public:
    ReflectionProbeManager();
    ~ReflectionProbeManager();
    ReflectionProbeManager(const ReflectionProbeManager&) = delete;
    ReflectionProbeManager& operator=(const ReflectionProbeManager&) = delete;

    // A plain store followed by RebuildProbeData.
    void SetDefaultReflection(int32_t cubemapID, float intensity);
    int32_t GetDefaultReflection() const { return m_DefaultReflection; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }

    void RegisterProbe(ReflectionProbe& probe);
    void UnregisterProbe(ReflectionProbe& probe);
    bool IsRegistered(const ReflectionProbe& probe) const;
    ReflectionProbe* FindCubeProbe(const GameObject& gameObject) const;
    int32_t GetProbeCount() const { return int32_t(m_Probes.size()); }

    void RebuildProbeData();
    const ReflectionProbeData& GetProbeData() const { return m_ProbeData; }

    // Once a frame after the off-screen cameras: QueueEveryFrameProbes, RebuildProbeData,
    // ProcessRequests.
    void QueueEveryFrameProbes();
    int32_t RequestUpdate(ReflectionProbe& probe, int32_t timeSlicing, RenderTexture* target, bool force);
    // True when a request finishing an update ran.
    bool ProcessRequests();

    Camera* CreateReflectionProbesCamera();
    // Free pool entries released (their owned textures destroyed on scene changes).
    void ReleaseFreeRenderData(bool destroyTextures);
    int32_t GetRenderDataPoolSize() const { return int32_t(m_RenderDataPool.size()); }

    // Counters of executed steps (rendered face sets and finished updates).
    int32_t GetFaceRenderCount() const { return m_FaceRenders; }
    int32_t GetFinishedUpdateCount() const { return m_FinishedUpdates; }
    size_t GetDirectRequestCount() const { return m_DirectRequests.size(); }
    size_t GetTimeSlicedRequestCount() const { return m_TimeSlicedRequests.size(); }
    int32_t GetRealtimeProbesSetting() const { return m_RealtimeProbesSetting; }

private:
    void FillProbeEntries(ReflectionProbe& probe);
    void ExecuteRequest(const ReflectionProbeUpdateRequest& request);
    void RenderFaces(ReflectionProbe& probe, int32_t faceMask);
    void FilterMips(ReflectionProbe& probe, bool rest);
    void FinishUpdate(ReflectionProbe& probe);
    ReflectionProbeRenderData* AcquireRenderData(ReflectionProbe& probe);
    void RenderReflectionProbe(ReflectionProbe& probe, RenderTexture& texture, int32_t faceMask);

    int32_t m_DefaultReflection = 0;
    float m_DefaultIntensity = 1.0f;
    PPtr<Camera> m_ProbesCamera;
    dynamic_array<ReflectionProbe*> m_Probes;
    int32_t m_RealtimeProbesSetting = -1;
    dynamic_array<ReflectionProbeRenderData*> m_RenderDataPool;
    dynamic_array<ReflectionProbeUpdateRequest> m_DirectRequests;
    std::deque<ReflectionProbeUpdateRequest> m_TimeSlicedRequests;
    ReflectionProbeData m_ProbeData;
    int32_t m_FaceRenders = 0;
    int32_t m_FinishedUpdates = 0;
};

void CreateReflectionProbeManager();
void DestroyReflectionProbeManager();
ReflectionProbeManager* GetReflectionProbeManager();

// The HDR decode of a texture at an intensity (a missing texture decodes as encoding 0).
Vector4f GetReflectionTextureDecode(const Texture* texture, float intensity);
// The texture of an instance ID, or the built-in black cube with `usedFallback` set.
Texture* ResolveReflectionTextureOrBlackCube(int32_t instanceID, bool& usedFallback);

// A probe's render-target resolution: the target's width when given, else the probe's, brought
// into [16, 2048] with the warning naming the probe.
int32_t ClampReflectionProbeResolution(const ReflectionProbe& probe, const RenderTexture* target);
// Whether probe targets carry mip levels (filled by the cubemap blur).
bool ReflectionProbesUseMipmaps();
// A new cube (or 2D, for planar probes) render target for the probe, hidden and not saved.
RenderTexture* CreateReflectionProbeTexture(const ReflectionProbe& probe, const RenderTexture* target);

// The sampling bounds, probe index and importance of a renderer with an anchor transform (null:
// its own bounds, index and importance -1).
void GetReflectionProbeAnchorBounds(const Transform* anchor, const AABB& rendererBounds, AABB& outBounds,
                                    int32_t& outIndex, int32_t& outImportance);
ReflectionProbe* FindCubeReflectionProbe(const GameObject* gameObject);

// The two probes (and their weight) a renderer with bounds `bounds` samples. Usage 2 blends with
// the default reflection; usage 3 (or an anchor index) samples the first probe alone.
ReflectionProbeBlend SelectReflectionProbes(const ReflectionProbeData& data, const AABB& bounds, int32_t anchorIndex,
                                            int32_t anchorImportance, int32_t usage);
