#pragma once
// One light's shadow map for one camera as a job: PrepareShadowMap (main thread) fills a
// ShadowMapJobHeader with the light, the camera's shadow values and the light's caster queue and
// schedules ComputeShadowMatrices on a worker, which lists the casters, fits the bounds and
// computes every cascade, cube face or spot view and the casters' cascade masks. The render loop
// waits on the header's fence, draws the map from it and releases it.
//
//     ShadowMapJobHeader* header = PrepareShadowMap(input, casterRecord, cullResults);
//     ...                                    // other lights, other work
//     WaitForJobFence(header->fence);        // only then the main thread reads the results
//     header->Release(kMemTempJobAlloc);     // its last holder, after the map is drawn
//
// The header is written by the main thread before the job starts and by the job alone until its
// fence is done.

#include <cstdint>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class Camera;
class CullResults;
class SharedLightData;
struct CullingList;
struct ShadowCasterCullRecord;

// What the main thread hands PrepareShadowMap besides the light's casters.
struct ShadowMapInput
{
    const SharedLightData* light = nullptr;
    MinMaxAABB receiverBounds; // empty: no map
    ShadowCameraData camera;   // the camera's shadow values (caster bounds filled by the job)
    Plane frustumPlanes[6];    // the shadowed part of the view (far plane at the shadow distance)
    Matrix4x4f clipToWorld;    // its inverse projection
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    int32_t mapSize = 0;      // CalculateShadowMapSize of the light
    int32_t cascadeCount = 1; // directional lights
    ShadowSplits splits;
    bool filtered = false; // the map's sampler blends four comparisons
    // The camera the map is drawn for: renderer kinds that make their geometry per camera are told
    // of its casters (none told without one).
    Camera* renderCamera = nullptr;
};

class ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
public:
    ShadowMapJobHeader(const ShadowMapInput& input);
    ~ShadowMapJobHeader() override;

    // Inputs.
    SharedLightData* light; // one reference of its own
    ShadowMapInput input;
    int32_t lightType = 1;
    int32_t width = 0;
    int32_t height = 0;
    // A point light's map is a cube of six width x height faces holding distances in `format`;
    // the others are depth textures that compare in their sampler.
    bool cubeMap = false;
    int32_t format = 3;
    CascadeLayout layout;
    RenderNodeQueue casterQueue;
    // Set when the casters are nodes of a queue the caller keeps alive until the map is drawn.
    const RenderNodeQueue* externalQueue = nullptr;
    const RenderNodeQueue& GetQueue() const { return externalQueue != nullptr ? *externalQueue : casterQueue; }

    // Results of the job.
    dynamic_array<uint32_t> casters;      // nodes of the caster queue with materials, in order
    dynamic_array<uint32_t> cascadeMasks; // per caster, bit i: drawn into cascade i
    MinMaxAABB fittedBounds;              // close fit: the casters in view (all when none is)
    ShadowCascade cascades[4];
    bool anyCascadeValid = false;
    Matrix4x4f faceViews[6];
    Matrix4x4f faceProjections[6];
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    Matrix4x4f spotViewProjection;

    JobFence fence;
};

// Tells the renderer kinds that registered in GlobalCallbacks::rendererTypeShadowCasters which of
// their renderers cast this light's shadow (visible or not): once per kind with casters, with the
// camera and the light's world-to-local matrix, so they make the geometry the map will draw.
// Returns how many kinds were called.
int32_t PrepareCustomRendererShadowCasters(const ShadowCasterCullRecord& casters, const CullingList* lists,
                                           Camera& camera, const SharedLightData& light);

// Builds the light's caster queue from its culled casters (waiting for their fence and telling the
// shadow-caster callbacks of GlobalCallbacks first), fills a header and schedules
// ComputeShadowMatrices. Null when the receivers are empty, the light has no
// caster, or its type draws no map.
ShadowMapJobHeader* PrepareShadowMap(const ShadowMapInput& input, ShadowCasterCullRecord& casters,
                                     const CullResults& results);
// The same from nodes of a queue already built, which the caller keeps until the map is drawn.
ShadowMapJobHeader* PrepareShadowMapFromQueue(const ShadowMapInput& input, const RenderNodeQueue& queue,
                                              const dynamic_array<uint32_t>& casterNodes);
// The job: caster list, fitted bounds, matrices and cascade masks.
void ComputeShadowMatrices(void* header);
