#pragma once
// Shadow-caster culling: which renderers of the whole scene can throw a shadow of one light into
// the shadowed part of a camera's view. A caster need not be visible itself: a pillar behind the
// camera still darkens the floor in front of it. The camera's cull sets up one shadow cull context
// (what every shadow computation of the frame reads of the camera), then one record per shadowed
// light whose caster lists jobs fill over the scene's five renderer lists.
//
//     ShadowCullContext context;
//     SetupShadowCullContext(camera, nullptr, -1, results.parameters, context);
//     ScheduleShadowCasterCulling(results);            // one job group per shadowed light
//     ...
//     WaitForJobFence(results.shadowCasterRecords[0]->fence);
//     for (int32_t index : record.casters[kCullListDynamic]) ...
//
// The filters run in the culling jobs on read-only inputs; the context is written once, before the
// jobs start.

#include <cstdint>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class Camera;
class Shader;
class SharedLightData;

struct ShadowCullContext
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f clipToWorld;          // inverse of the shadow culling matrix
    Matrix4x4f shadowCullingMatrix;  // world to clip for shadows (a custom projection replaced)
    Matrix4x4f worldToClip;          // the camera's
    Matrix4x4f stereoWorldToClip[2]; // per eye, stereo culls only
    Matrix4x4f projection;           // regular projection of near, far, field of view and aspect
    Matrix4x4f cullingMatrix;        // the camera's
    uint32_t cullingMask = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f viewDirection = Vector3f(0, 0, 0); // normalised forward (0 when degenerate)
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    bool stereo = false;
    bool orthographic = false;
    float orthographicSize = 0.0f;
    float baseDistance = 0.0f;
    Plane cameraFrustumPlanes[6]; // the shadow planes with the far plane at base + camera far
    Plane shadowFrustumPlanes[6]; // left, right, bottom, top, near, far at the shadow distance
    Vector3f shadowSphereCenter = Vector3f(0, 0, 0);
    float shadowSphereRadius = 1e15f;
    float shadowSphereRadiusSq = 1e30f;
    bool hasShadowSphere = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float cameraNear = 0.3f;
    float cameraFar = 1000.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float shadowDistanceOverFar = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    const CullingParameters* sceneParameters = nullptr;
};

// Fills the context from the camera (see the header comment); `sceneParameters` are the camera's
// culling parameters, kept by pointer.
void SetupShadowCullContext(Camera& camera, Shader* replacementShader, int32_t replacementTag,
                            const CullingParameters& sceneParameters, ShadowCullContext& context);
// The stable-fit receiver sphere: true (centre moved along the view, distance shrunk) only with the
// quality level's stable-fit projection; else the inputs stay.
bool CalculateShadowSphere(bool orthographic, float fieldOfView, const Vector3f& viewDirection, Vector3f& inOutCenter,
                           float& inOutDistance);

// Where a camera's shadows fade out: receivers fade with their distance from `centerAndType`'s
// centre, over a fifth of the shadow distance, to nothing at `fadeDistance`. The camera's position
// and its shadow distance; with the stable fit the centre and radius of its receiver sphere instead
// (w 1, else 0), so shadows end where the stable fit's cascades do.
struct ShadowFadeCenter
{
    Vector4f centerAndType = Vector4f(0, 0, 0, 0); // "quellin_ShadowFadeCenterAndType"
    float shadowDistance = 0.0f;
    float fadeDistance = 0.0f;
};
ShadowFadeCenter GetShadowFadeCenter(Camera& camera);

// What the caster filters test besides the planes.
struct ShadowCasterTestData
{
    uint32_t casterMask = 0xFFFFFFFFu; // the camera's culling mask AND the light's
    bool dropLightmapped = false;      // a mixed baked light: lightmapped renderers cast no real-time shadow
    // Shadow range per layer: 0 unlimited; spherical from `referencePosition`, else the box against
    // the plane (planeNormal, planeOffset + distance).
    float layerDistances[32] = {};
    bool spherical = false;
    Vector3f referencePosition = Vector3f(0, 0, 0);
    Vector3f planeNormal = Vector3f(0, 0, 1);
    float planeOffset = 0.0f;
    // Point lights: the sphere a caster's box must touch.
    Vector3f sphereCenter = Vector3f(0, 0, 0);
    float sphereRadius = 0.0f;
    // Spot lights: the planes of the spot's frustum.
    Plane spotPlanes[6];
};

// Indices of [first, end) whose box is not outside any of the parameters' culling planes.
void FrustumCullRange(const CullingParameters& parameters, const AABB* bounds, uint32_t first, uint32_t end,
                      int32_t* out, uint32_t& outCount);
bool ShadowCasterInRange(const ShadowCasterTestData& data, const SceneRendererRecord& record, const AABB& bounds);
void FilterShadowCasters(const ShadowCasterTestData& data, const SceneRendererRecord* records, const AABB* bounds,
                         int32_t* indices, uint32_t& count);
void FilterPointLightShadowCasters(const ShadowCasterTestData& data, const SceneRendererRecord* records,
                                   const AABB* bounds, int32_t* indices, uint32_t& count);
void FilterSpotLightShadowCasters(const ShadowCasterTestData& data, const SceneRendererRecord* records,
                                  const AABB* bounds, int32_t* indices, uint32_t& count);

// One shadowed light's caster culling: the five caster lists (indices into the results' lists),
// the fence of its jobs and what they test.
struct ShadowCasterCullRecord
{
    ShadowCasterCullRecord();
    ~ShadowCasterCullRecord();
    ShadowCasterCullRecord(const ShadowCasterCullRecord&) = delete;
    ShadowCasterCullRecord& operator=(const ShadowCasterCullRecord&) = delete;

    // Waits for the jobs; the lists are complete afterwards.
    void Wait();
    uint32_t GetCasterCount() const;

    int32_t activeLightIndex = -1;
    const SharedLightData* light = nullptr; // the results' active lights hold its reference
    dynamic_array<int32_t> casters[kCullListCount];
    JobFence fence;
    CullingParameters parameters; // the camera's, with the light's planes and caster mask
    ShadowCasterTestData test;
    const CullingList* lists = nullptr;
    // The camera's visible indices per list: the intermediate lists (made for this view by their
    // owners, the terrain's patches and trees among them) keep only casters the camera sees.
    const dynamic_array<int32_t>* visible = nullptr;

    // The job blocks: list, first, end; and each block's kept count.
    struct Block
    {
        uint32_t list, first, end, kept;
    };
    dynamic_array<Block> blocks;
};

// Planes, caster mask and ranges of one light (the record's lists sized to the scene's).
void SetupLightShadowCulling(const SharedLightData& light, const ShadowCullContext& context,
                             const CullingList lists[kCullListCount], ShadowCasterCullRecord& record);
// Jobs over the scene's lists in blocks of 4096 for every shadowed light of the results (none
// without a shadow cull context), one fence per light.
void ScheduleShadowCasterCulling(CullResults& results);
// The same for the active lights outside the view [first, end) that cast shadows into it; they
// keep only the casters touching their sphere or inside their cone.
void ScheduleOffscreenShadowCasterCulling(size_t first, size_t end, CullResults& results);
// The light's record in the results, or null.
ShadowCasterCullRecord* FindShadowCasterRecord(CullResults& results, const SharedLightData* light);
