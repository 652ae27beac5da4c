#pragma once
// Light culling: turns the LightManager's list into one camera's ActiveLights, in a fixed order
// (directional lights with the main one first, visible spot, visible point, off-screen spot,
// off-screen point), with bounds, per-eye screen rectangles, whether shadows reach the view and
// the cookie's data. Camera culling runs it when its request asks for lights (request bit 2);
// the render loops, shadows and per-object light selection (ForwardObjectLights.h) read it.
//
//     LightCullingParameters lp;                    // filled by camera culling from the camera
//     ActiveLights lights;
//     dynamic_array<ShadowedLight> shadowed;
//     CullLights(lp, lights, shadowed, /*wantShadowCasters*/ true);
//     if (lights.hasMainLight) lights.lights[0] ...
//
// The per-light culling runs in up to 16 job blocks; everything else on the main thread.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class GfxDevice;
struct RectInt;
class SharedLightData;
class Texture;

struct LightCookieInfo
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t kind = 0;
    float texelSizeX = 0, texelSizeY = 0;
    float width = 0, height = 0;
    Vector4f decodeValues = Vector4f(0, 0, 0, 0);
};

struct ActiveLight
{
    SharedLightData* light; // counted reference
    int32_t shadowedLightIndex;
    bool shadowsInView;
    bool visible;
    int32_t bakeState;
    uint32_t cullingMask;
    bool touchesNearPlane;
    bool touchesFarPlane;
    Vector3f boundsCenter;
    Vector3f boundsExtents;
    Rectf screenRects[2]; // normalized viewport units, one per eye
    bool stereo;
    bool hasCookie;
    LightCookieInfo cookie;
    int32_t renderMode;
    int32_t lightType;
    Vector3f sphereCenter;
    float sphereRadius;
    Vector3f position;
    float range;
    float luminance;
    bool offScreen;
    float fade;
};

class ActiveLights
{
public:
    ActiveLights();
    ~ActiveLights();
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    // Appends one record (the callers fill what they use) and returns it.
    ActiveLight& Add();
    // Drops every record and its reference.
    void Clear();
    size_t size() const { return lights.size(); }

    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    int64_t directionalCount = 0;
    int64_t visibleSpotCount = 0;
    int64_t visiblePointCount = 0;
    int64_t offScreenSpotCount = 0;
    int64_t offScreenPointCount = 0;
    bool directionalShadows = false;
    // False until a cull built the list (no lights and no callbacks leave it unbuilt).
    bool built = false;
};

// One shadowed light of a view; the shadow-map passes add their data beside it.
struct ShadowedLight
{
    int32_t activeLightIndex;
};

// What light culling reads of the camera.
struct LightCullingParameters
{
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f forward = Vector3f(0, 0, 1);
    float nearDistance = 0.3f; // along the forward axis
    Matrix4x4f worldToClip[2];
    bool stereo = false;
    Plane cullingPlanes[6];
    int32_t cullingPlaneCount = 0;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 0.0f;
    Vector3f shadowCullCenter = Vector3f(0, 0, 0);
    float shadowCullRadius = 0.0f;
    bool shadowCullValid = false;
};

// (forward, -forward . position, far clip, shadow distance > near clip).
struct CameraDepthRecord
{
    Vector3f forward;
    float offset;
    float farClip;
    bool shadows;
};
CameraDepthRecord GetCameraDepthRecord(const LightCullingParameters& parameters);

// What light culling keeps between culls: the screen rectangles of each listed light (by its place
// in the light manager's list) with the light's and the view's inputs they came from. A cull of the
// same view takes a light's rectangles from here while the light's position, axes, range, cone and
// type are the very same values; any other view or value computes them again.
struct LightScreenRectMemo
{
    float lightInputs[16]; // the light's axes and position, range, cotangent, type (as bits)
    uint32_t view;         // the view these came from; 0 for none
    int32_t eyeMask;
    Rectf rects[2];
};

struct LightCullingMemory
{
    dynamic_array<LightScreenRectMemo> rects{kMemRenderer};
    float viewInputs[40] = {}; // the last view's matrices, position, forward, near distance, stereo
    uint32_t view = 0;
};

// Whether a light can light anything seen through `layerMask`.
bool IsLightUsable(const SharedLightData& light, uint32_t layerMask);
// The main directional light among `lights`, or -1: best intensity x luminance weights (16 x when
// shadowed), never a light of render mode 2, the earlier on equal scores.
int32_t FindMainLightIndex(const SharedLightData* const* lights, int32_t count);
float LightLuminance(const SharedLightData& light);

void CullLights(const LightCullingParameters& parameters, ActiveLights& active, dynamic_array<ShadowedLight>& shadowed,
                bool wantShadowCasters);
// The same in its steps, so that a camera's cull can start the directional lights' shadow-caster
// culling while the local lights are culled in jobs:
//
//     LightCullingState* state = GatherLights(lp, lights, shadowed);   // null: no light to cull
//     if (state != nullptr) {
//         ScheduleLightCullingJob(*state);              // the local lights' blocks start
//         AddDirectionalActiveLights(*state, lights, shadowed);
//         ...                                           // the directional lights' caster culling
//         AddLocalActiveLights(state, lights, shadowed, true);   // waits; frees the state
//     }
//
// `lp` must outlive the state.
struct LightCullingState;
// Empties `active` (its references carried over to records of the same lights) and gathers the
// usable lights of the light manager.
LightCullingState* GatherLights(const LightCullingParameters& parameters, ActiveLights& active,
                                dynamic_array<ShadowedLight>& shadowed);
void ScheduleLightCullingJob(LightCullingState& state);
// The directional lights, the main one first, and their shadowed-light entries.
void AddDirectionalActiveLights(LightCullingState& state, ActiveLights& active, dynamic_array<ShadowedLight>& shadowed);
// Waits for the culling job, adds the visible then the near-view spot and point lights (the
// light-culling callbacks add theirs after each visible type), releases the references no record
// took over and the shadowed-light entries of the visible local lights; frees the state. A null
// state does nothing.
void AddLocalActiveLights(LightCullingState* state, ActiveLights& active, dynamic_array<ShadowedLight>& shadowed,
                          bool wantShadowCasters);
// Appends a shadowed-light record for each visible record of [first, end) whose shadows are in
// view and whose light casts shadows; stores its index in the record (else -1).
void AssignShadowedLights(ActiveLights& active, dynamic_array<ShadowedLight>& shadowed, size_t first, size_t end);

void SetupLocalActiveLight(const CameraDepthRecord& depth, const LightCullingParameters& parameters,
                           const Vector3f& sphereCenter, float sphereRadius, const Rectf* rects, bool stereo,
                           bool visible, ActiveLight& record, SharedLightData& light, float fade);
// Rectangles (one per eye) of the light's volume clipped in front of the camera; bit e of the
// eye mask is set when eye e's rectangle is not empty.
void CalculateLightScreenRects(const LightCullingParameters& parameters, const SharedLightData& light, Rectf* outRects,
                               int32_t& outEyeMask);
void GetCookieTextureInfo(LightCookieInfo& info, Texture* texture, bool forRendering);

void SetLightScissorRect(const Rectf* rects, bool stereo, int32_t eye, const Rectf& viewport, bool relative,
                         GfxDevice& device);
void ClearLightScissorRect(bool restore, const RectInt& saved, GfxDevice& device);

// The light-culling callbacks (GlobalCallbacks' light-culling list is the engine's signal; this
// list carries the typed calls): each may append active lights of `lightType` and must add their
// number to `counter`; `parameters` is the view being culled, for the callbacks' own visibility tests.
typedef void LightCullingCallback(const CameraDepthRecord& depth, const LightCullingParameters& parameters,
                                  ActiveLights& active, int64_t& counter, int32_t lightType);
void RegisterLightCullingCallback(LightCullingCallback* callback);
void UnregisterLightCullingCallback(LightCullingCallback* callback);
