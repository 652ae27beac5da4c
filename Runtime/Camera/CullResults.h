#pragma once
// Culling parameters, the culling filters and the results of one camera cull.
//
//     CullResults results;
//     Camera::CullForRender(camera, results, 0);   // the camera's planes against the scene
//     if (results.IsCulled())
//         for (int32_t index : results.visible[kCullListDynamic]) ...
//
// The filters narrow a block of renderers down to visible indices, compacting index lists in
// place and keeping their order. They run in culling jobs; their inputs are read-only.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/RendererScene.h"

class BaseRenderer;
class Shader;
class RenderNodeQueue;
class SharedRendererScene;
struct SceneRendererRecord;
struct ShadowCasterCullRecord;
struct ShadowCullContext;

enum CullListIndex
{
    kCullListStatic = 0,
    kCullListDynamic = 1,
    kCullListSceneIntermediate = 2,
    kCullListCameraIntermediate = 3,
    kCullListTerrain = 4,
    kCullListCount = 5,
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// The LOD data sets one cull can tell apart: the scene's and those of tree renderers.
enum
{
    kMaxLODDataSets = 16,
};

struct CullingParameters
{
    bool isOrthographic;
    Vector3f lodPosition;
    float lodFieldOfView;
    float orthoSize;
    int32_t cameraPixelHeight;
    // A camera's six; a shadowed light's caster planes take up to ten.
    Plane cullingPlanes[10];
    int32_t cullingPlaneCount;
    uint32_t cullingMask;
    float layerFarCullDistances[32];
    int32_t layerCull;
    // Planar mode: the far plane's normal; a layer's plane is (normal, layerFarCullDistances[layer]).
    Vector3f layerCullPlaneNormal;
    Matrix4x4f cullingMatrix;
    Vector3f position;
    // Per LOD data set, the active-LOD mask of each LOD group (null: no LOD data, all pass). Set 0
    // is the scene's; the others are what the terrain's tree renderers hand in for their trees.
    const uint8_t* const* lodMasks;
    uint32_t lodDataSetCount;
    // The storage lodMasks points into when a set answered.
    const uint8_t* lodMaskSets[kMaxLODDataSets];
    // Per LOD data set, the fade value of each LOD group beside its mask (null: no fades).
    const float* const* lodFades;
    const float* lodFadeSets[kMaxLODDataSets];
};

// Where the level-of-detail masks of a camera come from (the groups are their own module): the
// visible-level mask of each group, indexed by group (0: no group), or null for none, and in
// `outFades` the fade value of each group (null: none fades).
class Camera;
typedef const uint8_t* LODMaskProvider(Camera& camera, const CullingParameters& parameters, const float*& outFades);
void SetLODMaskProvider(LODMaskProvider* provider);
// Points the parameters' lodMasks and lodFades at their set arrays as far as the last set that
// has masks (null when none has); a set without masks gets no fades.
void AdoptLODDataSets(CullingParameters& parameters);

// The fade a renderer's shader gets: `rendererMask` the levels the renderer belongs to, `visible`
// the group's shown levels, `fade` its fade value. Never exactly 0.5 in a two-level fade.
float CalculateLODFade(uint8_t rendererMask, uint8_t visible, float fade);
// The fade of a culled renderer's record under the parameters' LOD data: 0 without a group (or
// without fades), else CalculateLODFade of its mask, the group's shown levels and fade.
float RendererLODFade(const SceneRendererRecord& record, const CullingParameters& parameters);

// One renderer list handed to culling: records and bounds in parallel.
struct CullingList
{
    const SceneRendererRecord* records = nullptr;
    const AABB* bounds = nullptr;
    uint32_t count = 0;
};

class CullResults
{
public:
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    bool IsCulled() const { return culled; }
    // Waits for every outstanding fence, the shadow casters' too.
    void SyncJobs();
    // The shared snapshot of this cull (SharedRendererScene.h), built on first request: its
    // render-node queue (flags 3), the lights, the probe data, and the light-list jobs started.
    SharedRendererScene& GetOrCreateSharedScene();
    // The shared scene's render-node queue.
    RenderNodeQueue& GetOrCreateRenderNodes();

    CullingParameters parameters;
    CullingList lists[kCullListCount];
    dynamic_array<int32_t> visible[kCullListCount];
    dynamic_array<BaseRenderer*> willRenderObject;
    JobFence sceneCullingFence;
    int32_t renderingPath = 1;
    bool culled = false;
    // A standalone render with a replacement shader: the shader and the index of its tag in the
    // shader tag map (-1: none).
    Shader* replacementShader = nullptr;
    int32_t replacementTagIndex = -1;
    SharedRendererScene* sharedScene = nullptr; // one reference
    // Node slots the scene's queue keeps room for past its build: the command buffers' renderer
    // draws take them while the render's jobs read the queue, so the storage must not move.
    uint32_t extraRenderNodes = 0;
    // The scene's and the camera's intermediate renderers as they were at the cull: the lists
    // above point here, so a renderer added later in the render cannot move what they read.
    dynamic_array<SceneRendererRecord> intermediateRecords[2];
    dynamic_array<AABB> intermediateBounds[2];
    // The terrain's scene nodes of this cull (its trees), the terrain list's records and bounds.
    std::vector<SceneRendererRecord> terrainRecords;
    std::vector<AABB> terrainBounds;
    // Light culling (request bit 2): what it read of the camera, its lights and shadowed lights.
    LightCullingParameters lightParameters;
    ActiveLights activeLights;
    dynamic_array<ShadowedLight> shadowedLights;
    // Shadow-caster culling (request bit 2, Runtime/Camera/Shadows/ShadowCulling.h): what every
    // shadow computation reads of the camera, and one record of casters per shadowed light.
    ShadowCullContext* shadowCullContext = nullptr;
    dynamic_array<ShadowCasterCullRecord*> shadowCasterRecords;
};

// ---- filters ----------------------------------------------------------------------------------

bool RendererPassesMaskAndLOD(const SceneRendererRecord& record, const CullingParameters& parameters);
bool RendererWithinLayerDistance(const SceneRendererRecord& record, const AABB& bounds,
                                 const CullingParameters& parameters);
// Indices of [first, end) that pass the mask and LOD test, appended to `out` (its count updated).
void CollectRenderersInRange(const CullingParameters& parameters, const SceneRendererRecord* records, uint32_t first,
                             uint32_t end, int32_t* out, uint32_t& outCount);
void FrustumCullList(const CullingParameters& parameters, const AABB* bounds, int32_t* indices, uint32_t& count);
void LayerDistanceCullList(const CullingParameters& parameters, const SceneRendererRecord* records, const AABB* bounds,
                           int32_t* indices, uint32_t& count);
void CullMaskLODAndDistanceList(const CullingParameters& parameters, const SceneRendererRecord* records,
                                const AABB* bounds, int32_t* indices, uint32_t& count);

// The scene culling of one list: collect, frustum, layer distance, over jobs of at least 512
// renderers, written compacted into `out` (sized to the list's count).
void CullSceneList(const CullingParameters& parameters, const CullingList& list, dynamic_array<int32_t>& out);
