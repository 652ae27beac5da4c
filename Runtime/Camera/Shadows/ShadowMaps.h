#pragma once
// Shadow-map geometry: how large a light's shadow map is, how a directional light's view is cut
// into cascades and where they sit in the map, the light-space matrices of every cascade, cube
// face and spot view, the planes that cull shadow casters, and the fade values receivers read.
// Pure functions of their inputs, so the render loops, culling and tests share one definition.
//
//     ShadowMapSizeInput in;  in.lightType = kLightDirectional; in.viewportWidth = 1024; ...
//     int32_t size = CalculateShadowMapSize(in);
//     ShadowSplits splits;
//     ComputeShadowSplits(2, near, shadowDistance, quality.shadowCascade2Split, {}, splits);
//     ShadowCascade cascade;
//     ComputeDirectionalCascade(camera, light, splits, 0, tileWidth, tileHeight, cascadeCount, cascade);
//
// Any thread.

#include <cstdint>

#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

// ---- size --------------------------------------------------------------------------------------

struct ShadowMapSizeInput
{
    int32_t lightType = 1;      // 0 spot, 1 directional, 2 point, 3 area
    float viewportWidth = 0.0f; // the camera's pixel rectangle
    float viewportHeight = 0.0f;
    float extentX = 0.0f; // the light's screen rectangle in viewport fractions
    float extentY = 0.0f;
    int32_t resolutionShift = 0;   // 3 - (light or quality) resolution
    int32_t customResolution = -1; // > 0: explicit size
    float graphicsMemoryMB = 0.0f;
    int32_t maxRenderTextureSize = 4096;
    int32_t maxCubemapSize = 4096;
};

// Smallest power of two >= x (1 for x <= 1).
int32_t NextPowerOfTwo(int32_t x);
// 3 - the light's resolution, or the quality level's when the light's is -1 (clamped to 0..3).
int32_t ShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution);
int32_t CalculateShadowMapSize(const ShadowMapSizeInput& in);

// ---- cascades ----------------------------------------------------------------------------------

// Split distances and fractions of up to four cascades; slots above the count keep rising by 1%.
struct ShadowSplits
{
    int32_t count = 1;
    float distances[5] = {};
    float fractions[5] = {};
};

// Directional lights of perspective cameras use the quality level's cascades when the tier allows
// them; everything else draws one.
int32_t ShadowCascadeCount(int32_t lightType, bool orthographic, bool tierUsesCascades, int32_t qualityCascades);
// `split2` is used for 2 cascades, `split4` (three fractions) for 4.
void ComputeShadowSplits(int32_t count, float nearPlane, float shadowDistance, float split2, const Vector3f& split4,
                         ShadowSplits& out);

// Atlas of the cascades: 4 → 2 × 2 tiles, 2 → 2 × 1, else one tile.
struct CascadeLayout
{
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
};
CascadeLayout ComputeCascadeLayout(int32_t cascadeCount, int32_t mapWidth, int32_t mapHeight);
// The matrix that places a [0,1] texture-space cascade into its tile.
Matrix4x4f CascadeAtlasMatrix(const CascadeLayout& layout, int32_t column, int32_t row);
// Scale 0.5 and translation 0.5 on x, y and z: clip space to texture space.
Matrix4x4f ShadowTextureSpaceMatrix();
// The projection, its z row negated when the device draws with reversed depth.
void AdjustProjectionForDevice(bool reversedDepth, const Matrix4x4f& projection, Matrix4x4f& out);

// What a cascade computation reads of the camera.
struct ShadowCameraData
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f projection; // the camera's (OpenGL convention)
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float fieldOfView = 60.0f;
    bool orthographic = false;
    float shadowDistance = 0.0f;
    int32_t projectionMode = 1; // 0 close fit, 1 stable fit
    float nearPlaneOffset = 3.0f;
    bool reversedDepth = false;
    MinMaxAABB casterBounds; // close fit: the world bounds of the casters the cascades fit to
};

struct ShadowCascade
{
    bool valid = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f view;          // world to light, z negated (camera convention)
    Matrix4x4f projection;    // orthographic
    Matrix4x4f worldToShadow; // texture space of its own tile (before atlas placement)
    Vector3f sphereCenter = Vector3f(0, 0, 0);
    float sphereRadius = 0.0f;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
};

// The stable-fit share t: 0.4 for orthographic cameras, else 0.4 × clamp(1 - fov/180, 0, 1).
float ShadowSphereShare(bool orthographic, float fieldOfView);
// One cascade of a directional light, the light looking along `lightToWorld`'s z axis, snapped to
// whole texels of the tile. Stable fit: the bounding sphere of the view slice between splits
// `index` and `index + 1`. Close fit: the slice's box in light space cut, across the light, to
// the casters' box (the sphere stays at the origin with radius 1e9, so receivers pick cascades by
// split distance). Not valid when the shadow distance does not reach past the near plane, or, in
// close fit, when the casters' box misses the slice.
void ComputeDirectionalCascade(const ShadowCameraData& camera, const Matrix4x4f& lightToWorldAxes,
                               const ShadowSplits& splits, int32_t index, int32_t tileWidth, int32_t tileHeight,
                               int32_t cascadeCount, ShadowCascade& out);

// Which cascades each caster is drawn into: bit i for cascade i (all bits to begin with). With
// more than one cascade, a caster outside the planes that bound what can shadow the slice of a
// valid cascade (its near and far planes moved to the split distances, and their silhouettes
// along the light) loses that cascade's bit; in stable fit so does a caster whose box lies, across
// the light, farther from the cascade's sphere than its radius. `frustumPlanes` and `clipToWorld`
// are the camera's shadow frustum (far plane at the shadow distance).
void CalculateCascadeCasterMasks(const AABB* casters, int32_t casterCount, const ShadowCascade* cascades,
                                 int32_t cascadeCount, const Matrix4x4f& lightToWorldAxes,
                                 const ShadowCameraData& camera, const Plane frustumPlanes[6],
                                 const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition, uint32_t* masks);

// ---- spot and point lights ---------------------------------------------------------------------

// Near plane of spot and point shadow projections: max(light near, min(0.1, range × 0.01)).
float ShadowProjectionNear(float lightNearPlane, float range);
// Face i (+X, -X, +Y, -Y, +Z, -Z) of a point light at `position`: view and 90° projection
// (far = range × 1.01).
void PointLightFaceMatrices(int32_t face, const Vector3f& position, float range, float lightNearPlane, Matrix4x4f& view,
                            Matrix4x4f& projection);
// The render-texture format of a point light's cube map, whose casters write their distance to the
// light over its range: one-channel float (14), else two-channel float (12), else one-channel half
// (15); -1 (no map) without rendering to cube maps or any of them, and on ES 2.0-level devices,
// which run none of the content's programs. `supported` is indexed by render-texture format.
int32_t PointLightShadowMapFormat(bool renderToCubemap, bool es2Level, const bool* supported);
// Spot light: view = scale(1, 1, -1) × world-to-local, projection from the half-angle cotangent.
void SpotLightMatrices(const Matrix4x4f& worldToLocal, float cotanHalfAngle, float range, float lightNearPlane,
                       Matrix4x4f& view, Matrix4x4f& projection);

// ---- caster culling ----------------------------------------------------------------------------

struct ShadowCullPlanes
{
    enum
    {
        kMaxPlanes = 10
    };
    Plane planes[kMaxPlanes];
    int32_t count = 0;
};

// Planes that keep every caster whose shadow can fall into the frustum given by `frustumPlanes`
// (left, right, bottom, top, near, far; inward) and its inverse `clipToWorld`: the planes facing
// the light and the silhouette planes along the light of the edges between facing and averted
// planes. `lightVector` is the light's direction (directional) or position. `skip` bit i leaves
// plane i out; near/far fractions pull the edges' end points towards the camera (perspective).
void CalculateShadowCullPlanes(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                               const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                               uint32_t skip, float nearFraction, float farFraction, ShadowCullPlanes& out);

// The culling matrix for shadows: the camera's world-to-clip, unless its far corners do not lie on
// the rays through its near corners (an oblique or custom projection), in which case the regular
// projection of near, far, field of view and aspect times world-to-camera.
Matrix4x4f ShadowCullingMatrix(const Matrix4x4f& worldToClip, const Matrix4x4f& worldToCamera,
                               const Vector3f& cameraPosition, float nearPlane, float farPlane, float fieldOfView,
                               float aspect, bool orthographic, float orthographicSize);

// ---- receivers ---------------------------------------------------------------------------------

// "_LightShadowData": x = 1 - strength; with a fade distance f > 0: y = far / d, z and w fade the
// shadow out over the last 20% of d; else y = +inf, z = 0, w = 1.
Vector4f CalculateShadowFadeParams(float cameraFar, float strength, float shadowDistance, float fadeDistance);

// Chunks of one shadow map's casters: point lights split by faces (6, 3, 2 or 1 chunks over 769,
// 385, 257 casters), other lights min(workers, casters / 128 + 1).
int32_t ShadowMapChunkCount(int32_t lightType, int32_t workers, int32_t casters);

// One chunk of a shadow map: a point light's faces [firstFace, endFace) with every caster, or, for
// other lights, the casters [firstCaster, endCaster) into every cascade or the spot view.
struct ShadowMapChunk
{
    int32_t firstFace = 0;
    int32_t endFace = 0;
    uint32_t firstCaster = 0;
    uint32_t endCaster = 0;
};
// The chunks of ShadowMapChunkCount: faces split evenly, casters in equal runs (the last takes the
// rest). None without casters.
void ComputeShadowMapChunks(int32_t lightType, int32_t workers, uint32_t casters, ShadowMapChunk* out,
                            int32_t& outCount);
enum
{
    kMaxShadowMapChunks = 64
};
