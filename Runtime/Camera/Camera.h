#pragma once
// Camera: the component that turns its game object's Transform into a view of the scene. It keeps
// the view and projection (derived while implicit, cached behind dirty flags), the viewport on its
// target, the clear settings, layer masks and rendering path. While enabled and active it is listed
// by the render manager (RenderManager.h), which culls and renders it once per frame in depth
// order.
//
//     Camera* camera = go->QueryComponent<Camera>();
//     camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));     // left half of the target
//     camera->SetDepth(1);                                          // after depth-0 cameras
//     Vector3f screen = camera->WorldToScreenPoint(target);         // target pixels, z = distance
//     Ray ray = camera->ScreenPointToRay(Vector2f(x, y));
//
// Sections of the implementation: Camera.cpp (data, matrices, setters, serialization),
// CameraViewport.cpp (pixel rectangles, validity, coordinate conversions), CameraCulling.cpp
// (culling), CameraRender.cpp (rendering and clearing). Main thread only.

#include <cstdint>

#include "Runtime/Camera/Shadows/LightShadowCache.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class CullResults;
class GfxDevice;
class Material;
class Shader;
class Texture;
class RenderTexture;
struct SavedRenderState;
struct RenderSurfaceBase;
class Transform;
struct CullingParameters;
struct Plane;

// A reference stored under the render texture's type name; render textures are their own module.
struct RenderTexturePPtr : PPtr<Object>
{
    RenderTexturePPtr() = default;
    explicit RenderTexturePPtr(int32_t instanceID) : PPtr<Object>(instanceID) {}
    static const char* GetTypeString() { return "PPtr<RenderTexture>"; }
};

// Rounds a float pixel rectangle to whole pixels: the minimum corner to the nearest pixel, the
// maximum corner likewise (a negative maximum edge becomes 0).
RectInt RectfToRectInt(const Rectf& rect);

// The world-to-camera, projection and camera position a render uses.
struct CameraRenderMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

class Camera : public Behaviour
{
    QUELLIN_OBJECT_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum ClearFlags
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    enum DepthTextureModeBits
    {
        kDepthTexture = 1,
        kDepthNormalsTexture = 2,
        kMotionVectors = 4,
    };
    enum CameraType
    {
        kCameraTypeGame = 1,
        kCameraTypePreview = 4,
        kCameraTypeVR = 8,
    };
    // A post-render callback: called after each render with the camera and the user data.
    typedef void RenderCallback(Camera& camera, void* userData);

    Camera(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Camera() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- matrices -------------------------------------------------------------------------
    const Matrix4x4f& GetWorldToCameraMatrix();
    // The Transform moved: world-to-camera and world-to-clip are stale.
    void ResetWorldToCameraMatrixDirty();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    const Matrix4x4f& GetProjectionMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    // True while the projection is the camera's own (from its settings), false once one was set.
    bool HasOwnProjection() const { return m_ImplicitProjection; }
    // The non-jittered projection with its depth range rebuilt for `nearPlane` and the far plane.
    Matrix4x4f GetNonJitteredProjectionMatrix(float nearPlane);
    const Matrix4x4f& GetWorldToClipMatrix();
    const Matrix4x4f& GetCullingMatrix();
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    void CalculateProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fov, float aspect) const;
    float GetProjectionNear();
    float GetProjectionFar();
    // The matrices and their implicit flags, saved around renders that change them (shadows).
    struct MatricesState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f nonJitteredProjection;
        bool implicitWorldToCamera;
        bool implicitProjection;
        bool implicitNonJitteredProjection;
    };
    void GetMatricesState(MatricesState& out) const;
    // Restores the matrices and flags; every cached matrix is stale afterwards.
    void SetMatricesState(const MatricesState& state);
    void UpdateVelocity();
    void ComputePreviousViewProjection();
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }
    // Six world clip planes of the device's projection x view into the built-in shader values.
    static void SetClipPlanes(GfxDevice& device);

    // ---- projection fields ----------------------------------------------------------------
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fov);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    float GetNear() const { return m_NearClip; }
    void SetNear(float nearPlane);
    float GetFar() const { return m_FarClip; }
    void SetFar(float farPlane);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);

    // ---- clear, masks, settings ------------------------------------------------------------
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    int32_t GetRenderingPathSetting() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    // The camera's path, or the graphics settings' tier path for -1; a deferred path the device
    // cannot draw (or an orthographic or jittered projection) falls back to forward.
    int32_t GetRenderingPath();
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    // Whether this camera renders in HDR now: HDR asked for, the device can draw its HDR format,
    // and a deferred path or no quality anti-aliasing (a multisampled float target is not kept).
    bool IsUsingHDR();
    // What the last set-up decided (the render loops read it while the camera renders).
    bool GetUsingHDR() const { return m_UsingHDR; }
    // Whether the camera must draw into an intermediate texture of its own rather than straight
    // into its target: deferred paths, and image filters that need the scene in a texture.
    bool NeedsIntermediateTarget();
    // The anti-aliasing the camera's intermediate textures are made with (1: none).
    int32_t GetAntiAliasingSamples();
    // Whether the camera draws straight into the back buffer or its explicit buffers, with no
    // texture of its own (see SetupRender).
    bool RendersDirectToTarget(bool needsIntermediate) const;
    // The deferred loops clear the stencil once the lights are drawn, for command buffers that
    // use it afterwards (a run-time switch, not stored).
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool on) { m_ClearStencilAfterLightingPass = on; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(uint32_t mode);
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    void SetTargetEye(int32_t eye) { m_TargetEye = eye; }
    // The slice of an array target texture the camera draws into (a headset's two-slice eye
    // texture: one slice per eye); 0 for every other target.
    int32_t GetTargetSlice() const { return m_TargetSlice; }
    void SetTargetSlice(int32_t slice) { m_TargetSlice = slice > 0 ? slice : 0; }
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    // True while a VR device renders stereo and the camera's target eye is not none.
    bool GetStereoEnabled() const;
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    Vector3f GetPosition() const;
    float GetShadowDistance() const;
    bool IsRendering() const { return m_IsRendering; }
    // The shadow maps drawn during the current render, by light (cleared after the render).
    LightShadowCache& GetLightShadowCache() { return m_LightShadowCache; }
    bool IsCulling() const { return m_IsCulling; }

    // ---- targets ----------------------------------------------------------------------------
    int32_t GetTargetTexture() const { return m_TargetTexture.GetInstanceID(); }
    void SetTargetTexture(int32_t textureID);
    void SetTargetBuffers(int32_t textureID, int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                          const int32_t* owners);
    int32_t GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetColorBuffer(int32_t index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    // The render texture being drawn into during the current render (0 none: the back buffer).
    int32_t GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void OnRenderTextureSurfacesRelease(RenderSurfaceBase* color, int32_t textureID);
    void OnRenderTextureRelease(int32_t textureID);

    void CopyFrom(const Camera& other);

    // ---- viewport and conversions (CameraViewport.cpp) --------------------------------------
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The target's size in pixels by the precedence of target texture, explicit colour surface,
    // display, screen.
    void GetTargetSize(int32_t& width, int32_t& height) const;
    Rectf GetScreenViewportRect() const;
    RectInt GetScreenViewportRectInt() const;
    void SetScreenViewportRect(const Rectf& rect);
    Rectf GetCameraTargetRect() const;
    bool IsValidToRender() const;
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* outVisible = nullptr);
    Vector3f WorldToViewportPoint(const Vector3f& point);
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point);
    Vector3f ScreenToWorldPoint(const Vector3f& point);
    Ray ScreenPointToRay(const Vector2f& point);
    // The same ray when the caller holds GetScreenViewportRect() already (the mouse dispatch
    // tests the point against it first).
    Ray ScreenPointToRay(const Vector2f& point, const Rectf& screenViewportRect);
    Vector3f ViewportToCameraPoint(const Vector3f& point);
    float GetFrustumWidthAtFar();

    // ---- culling (CameraCulling.cpp) ---------------------------------------------------------
    static void CalculateCullingParameters(Camera& camera, CullingParameters& parameters);
    static void CalculateNearFarPlanes(Camera& camera, Plane planes[6], const Matrix4x4f& cullingMatrix,
                                       float& outBaseDistance, bool forceFromTransform, float farPlane);
    static void Cull(Camera& camera, uint32_t requestFlags, CullResults& results);
    static void CullForRender(Camera& camera, CullResults& results, uint32_t extraFlags);
    static void CullStandalone(Camera& camera, CullResults& results);
    // What light culling reads of the camera, into results.lightParameters.
    static void CalculateLightCullingParameters(Camera& camera, CullResults& results);

    // ---- rendering (CameraRender.cpp) ----------------------------------------------------------
    enum RenderFlags
    {
        kRenderFlagStandalone = 0x01,
        kRenderFlagSetRenderTarget = 0x04,
        kRenderFlagPrepareImageFilters = 0x08,
        kRenderFlagDontRestoreRenderState = 0x10,
        kRenderFlagFinalImageFilterTarget = 0x20,
        kRenderFlagNoScriptCallbacks = 0x40,
        kRenderFlagNoTargetCopy = 0x80,
    };
    static void Render(Camera& camera, CullResults& results, const CameraRenderMatrices* matrices, uint32_t flags);
    // A render outside the per-frame loop (CameraRenders.cpp): saves the render state, makes the
    // camera current, culls, renders, restores (flag 0x10: no save and restore). With a
    // replacement shader the objects draw with its sub-shaders chosen by `replacementTag`. A
    // render of a disabled camera is allowed.
    static void StandaloneRender(Camera& camera, uint32_t flags, Shader* replacement = nullptr,
                                 const char* replacementTag = "");
    // Renders the faces of `faceMask` (bit i: face i in the order +X, -X, +Y, -Y, +Z, -Z) from the
    // camera's position into a readable cubemap texture or a cube render texture; false (with a
    // message for bad textures) when nothing could be rendered.
    static bool RenderToCubemap(Camera& camera, Texture* texture, int32_t faceMask);
    // One render per eye of the VR device (nothing without one); `render` draws an eye.
    typedef void StereoRenderFunction(Camera& camera, CullResults& results, const CameraRenderMatrices& matrices,
                                      uint32_t renderFlags);
    static void StereoRender(Camera& camera, uint32_t renderFlags, uint32_t cullFlags, StereoRenderFunction* render);
    bool UsesSingleStereoCull() const;
    bool IsRenderingStereo() const { return m_IsRenderingStereo; }
    static void SaveRenderState(SavedRenderState& state);
    static void RestoreRenderState(const SavedRenderState& state);
    static void SetupRender(Camera& camera, const CameraRenderMatrices& matrices, uint32_t flags);
    // Makes the camera current, computes its matrices and sets it up with its target bound.
    static void MakeCurrentAndSetup(Camera& camera);
    // The built-in camera values of the device (time, position, view, clip planes, projection).
    static void SetCameraShaderProperties(Camera& camera, const CameraRenderMatrices& matrices);
    // Binds the current target texture's surfaces, or the explicit buffers (the back buffer where
    // none); true when the bound colour surface is the back buffer.
    static bool BindTargetSurfaces(Camera& camera);
    // Marks the multisampled surfaces of an intermediate as ones the device keeps multisampled
    // (surface flag 4), so they are resolved only when read.
    static void MarkMultisampledSurfaces(RenderTexture* texture);
    // Index 2: the texture being drawn into now; the other indices are the render loop's own
    // buffers (null without a render loop that has them).
    RenderTexture* GetRenderTarget(int32_t index) const;
    void GetRenderMatrices(CameraRenderMatrices& out);
    // Clears the camera's target area by its clear flags (colourOnly: colour bit only).
    static void Clear(Camera& camera, bool colourOnly);
    // The sky of a skybox-cleared camera, drawn around it (nothing for other clear flags or
    // without a sky material). The forward loop calls it after Clear.
    static void DrawSkybox(Camera& camera);
    // The material of an enabled Skybox on the camera's game object when it resolves, else the
    // render settings' skybox material; null when neither exists.
    Material* GetSkyboxMaterial() const;
    static void CleanupAfterRender(Camera& camera, CullResults* results);
    // The depth textures the camera's depth texture mode asks for (before the device set-up):
    // the depth texture through the render loop, and on the forward paths the depth-normals
    // texture "_CameraDepthNormalsTexture" (the deferred loops make theirs from the G-buffer).
    static void RenderDepthTextures(Camera& camera, CullResults& results, const CameraRenderMatrices& matrices);
    static void RenderDepthNormalsTexture(Camera& camera, CullResults& results, const CameraRenderMatrices& matrices);
    // Returns the depth textures of this render to the pool.
    static void ReleaseDepthTextures(Camera& camera);
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // The image-filter chains: after the opaque geometry (the render loop calls it after the sky)
    // and at the end of the render; nothing for a camera without filters.
    static void RenderOpaqueImageFilters(Camera& camera);
    static void RenderFinalImageFilters(Camera& camera);
    void AddRenderCallback(RenderCallback* callback, void* userData);
    void RemoveRenderCallback(RenderCallback* callback, void* userData);

    // Image filters: full-screen steps script behaviours supply through "OnRenderImage", kept in
    // the order they were added; one per owner (adding again replaces its entry).
    typedef void ImageFilterFunc(Object* owner, Object* source, Object* destination);
    struct ImageFilter
    {
        Object* owner;
        ImageFilterFunc* render;
        bool transformsToLDR;
        bool afterOpaque;
    };
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(Object* owner);
    const dynamic_array<ImageFilter>& GetImageFilters() const { return m_ImageFilters; }

    // The first enabled camera on a game object tagged "MainCamera", or null.
    static Camera* GetMain();

private:
    static void InitializeClass();
    static void CleanupClass();
    void MarkProjectionDirty();
    void RecomputeProjection(Matrix4x4f& out);
    Transform* GetTransformPtr() const;
    bool IsActiveAndEnabled() const;

    struct RenderCallbackEntry
    {
        RenderCallback* function;
        void* userData;
    };

    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_NonJitteredProjectionMatrix;
    float m_FieldOfView;
    Matrix4x4f m_CullingMatrix;
    RenderTexturePPtr m_TargetTexture;
    RenderSurfaceBase* m_TargetColorBuffers[8];
    int32_t m_TargetColorBufferCount;
    RenderSurfaceBase* m_TargetDepthBuffer;
    int32_t m_TargetBufferOwners[8];
    int32_t m_TargetDisplay;
    int32_t m_TargetEye;
    EngineString m_ReplacementTag;
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    BitField m_CullingMask;
    uint32_t m_EventMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_NearClip;
    float m_FarClip;
    int32_t m_RenderingPath;
    float m_LayerCullDistances[32];
    float m_Aspect;
    uint32_t m_DepthTextureMode;
    bool m_DirtyWorldToCamera;
    bool m_DirtyProjection;
    bool m_DirtyWorldToClip;
    bool m_DirtyNonJitteredProjection;
    bool m_ImplicitWorldToCamera;
    LightShadowCache m_LightShadowCache;
    bool m_ImplicitProjection;
    bool m_ImplicitNonJitteredProjection;
    bool m_ImplicitCullingMatrix;
    bool m_ImplicitAspect;
    bool m_ImplicitFieldOfView;
    bool m_Orthographic;
    bool m_OcclusionCulling;
    bool m_LayerCullSpherical;
    bool m_HDR;
    bool m_UsingHDR;
    bool m_ClearStencilAfterLightingPass;
    float m_StereoSeparation;
    float m_StereoConvergence;
    int32_t m_CameraType;
    bool m_StereoMirrorMode;
    bool m_IsRendering;
    bool m_IsCulling;
    bool m_IsRenderingStereo = false;
    int32_t m_TargetSlice = 0;
    int32_t m_CurrentTargetTexture;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    dynamic_array<RenderCallbackEntry> m_RenderCallbacks;
    dynamic_array<ImageFilter> m_ImageFilters;
    Matrix4x4f m_PreviousViewProjectionMatrix;

    friend class CameraTestAccess;
};

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    int32_t targetEye = m_TargetEye;
    transfer.Transfer(targetEye, "m_TargetEye");
    m_TargetEye = targetEye;
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

void RegisterClass_Camera();
