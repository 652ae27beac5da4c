#pragma once
// The forward loop's shadows. While the opaque list builds its pass entries, every object that
// receives shadows grows the receiver bounds of the shadowed lights that light it
// (GrowLightReceiverBounds); before drawing, RenderForwardShadows draws one shadow map per such
// light, and the chunks bind a light's map and matrices (SetForwardShadowParameters) right before
// drawing with it. ReleaseForwardShadowMaps returns the maps when the list is drawn: none
// survives into the next camera.
//
// A directional light's cascades side by side (stable fit) and a spot light's single view are
// depth textures that compare in their sampler (the casters draw depth only; without native
// shadow maps these lights stay unshadowed). A point light's map is a float cube map: the casters
// (their SHADOWS_CUBE variant) write their distance to the light over its range into each of the
// six faces, and receivers look it up by direction and compare their own (a device without a
// float render-texture format or rendering to cube maps leaves point lights unshadowed). With
// cascades on the graphics tier, a directional light's map is collected into a screen-space mask
// from the camera's depth texture (Runtime/Camera/Shadows/ScreenSpaceShadows.h) and receivers read
// the mask. Main thread.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;
class GfxDevice;
class GlobalShaderState;
class RenderLoopContext;
class RenderNodeQueue;
class RenderTexture;
class SharedLightData;
struct ActiveLight;
struct AABB;
struct ShadowCullPlanes;
class ShadowMapJobHeader;
struct ShadowFadeCenter;

// One shadowed light of a list being drawn.
struct ForwardShadowedLight
{
    const ActiveLight* active = nullptr;
    MinMaxAABB receiverBounds;
    RenderTexture* map = nullptr; // temporary, released with the list
    int32_t width = 0;
    int32_t height = 0;
    int32_t cascadeCount = 0;
    Matrix4x4f worldToShadow[4];
    Vector4f splitSpheres[4];
    Vector4f cascadeScales;
    Vector4f fade;          // "_LightShadowData"
    Vector4f bias;          // receiver bias: x depth bias (world), y soft, z normal bias (texels)
    Vector4f nearFar;       // point lights: the faces' near and far planes; directional: split near distances
    Vector4f splitsFar;     // directional: split far distances
    Vector4f cascadeLayout; // directional: columns and rows of the cascade tiles
    // Directional lights with cascades on the tier: `map` is the screen-space mask of the camera's
    // pixel size instead, and a receiver's texel in it is window position × xy + zw.
    bool screenSpace = false;
    Vector4f maskRect;
    bool rendered = false;
    // The map belongs to the camera's shadow-map cache (drawn by an earlier pass, or handed to
    // the cache after drawing): the cache returns it to the pool.
    bool cached = false;
    // The light's shadow-map job: its casters, matrices and masks (released with the map).
    ShadowMapJobHeader* header = nullptr;
};

class ForwardShadows
{
public:
    ForwardShadows() : m_Lights(kMemTempJobAlloc) {}
    ~ForwardShadows() { ReleaseForwardShadowMaps(); }
    ForwardShadows(const ForwardShadows&) = delete;
    ForwardShadows& operator=(const ForwardShadows&) = delete;

    // Grows the light's record by a receiver's bounds; a new record unless the light is not
    // directional and lies farther in front of the camera than the shadow distance plus its range.
    void GrowLightReceiverBounds(const AABB& bounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                                 float shadowDistance);
    // Draws the maps; a light without casters or a map that cannot be made stays unshadowed.
    void RenderForwardShadows(RenderLoopContext& context, GlobalShaderState& passContext);
    // The two halves of it for a pass that draws each light's map right before the light:
    // PrepareShadowedLights takes each light's map from the camera's cache or schedules its job
    // (false when no light can have one); RenderShadowsOfLight draws one light's map from its job,
    // collects a directional light's screen-space mask when the tier has cascades, and hands the
    // map to the camera's cache. True when it drew: the camera's target and matrices are then
    // active again, the caller binds its own.
    bool PrepareShadowedLights(RenderLoopContext& context);
    bool RenderShadowsOfLight(RenderLoopContext& context, const ActiveLight& light, GlobalShaderState& passContext);
    // The light's job, null when its map came from the cache or it has none.
    ShadowMapJobHeader* FindShadowJob(const ActiveLight& light) const;
    // Binds the light's map and values for the receivers drawn next; values that turn shadows off
    // when the light has no map. A screen-space mask is read at the fragment's position in the
    // camera's target; `readerAtViewportCorner`: the receivers draw into a buffer of the camera's
    // own that starts at its viewport's corner, as the mask does (the deferred light buffers).
    void SetForwardShadowParameters(const ActiveLight* light, GfxDevice& device, GlobalShaderState& passContext,
                                    bool readerAtViewportCorner = false) const;
    void ReleaseForwardShadowMaps();

    const ForwardShadowedLight* Find(const ActiveLight* light) const;
    // Maps drawn since the process started (a map taken from the camera's cache is not drawn).
    static int64_t GetDrawnMapCount();
    int32_t GetLightCount() const { return int32_t(m_Lights.size()); }
    int32_t GetRenderedCount() const;

private:
    bool DrawLightMap(ForwardShadowedLight& record, Camera& camera, float fadeDistance, GlobalShaderState& passContext);
    void CollectLightMask(ForwardShadowedLight& record, RenderLoopContext& context, GlobalShaderState& passContext,
                          const RectInt& viewport, bool targetInverted, bool& collected);

    dynamic_array<ForwardShadowedLight> m_Lights;
};

// The nodes of the camera's queue that cast shadows of `light` into the shadowed part of the view:
// casting on, a material, a layer in the camera's and the light's masks, the box inside the
// caster-culling planes and, for point lights, touching the light's range.
void CollectShadowCasters(const RenderNodeQueue& queue, const SharedLightData& light, uint32_t cameraMask,
                          const ShadowCullPlanes& planes, dynamic_array<uint32_t>& out);

// The order a shadow map's casters draw in, ascending: the material (bits 32-63, so each material's
// casters form one run and its pass is applied once), the mesh (16-31, so runs of one mesh batch),
// the top 15 bits of the depth in the light's view (1-15, near first within a mesh), and last
// whether the caster is two-sided (bit 0).
uint64_t PackShadowDrawKey(int32_t materialID, uint32_t meshBatchingID, float depth, bool twoSided);

// "quellin_ShadowFadeCenterAndType" of the camera (GetShadowFadeCenter), for the receivers of
// every loop; returns the fade distances with it.
ShadowFadeCenter SetShadowFadeCenter(Camera& camera, GfxDevice& device);

// Whether a list may draw shadows: opaque, shadows enabled (the build, the device and the quality
// level; ShadowsEnabled) and a positive shadow distance of the camera.
bool ForwardShadowsPossible(bool opaque, float shadowDistance);
