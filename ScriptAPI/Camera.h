#pragma once
// QuellinEngine.Camera: the script side of cameras: projection and clipping, viewport rectangles,
// matrices, clear settings, masks, conversions between world, viewport and screen space, the main,
// current and all cameras, explicit rendering and the ray tests of mouse events; and the three
// static camera events the engine raises by name for every camera it culls and renders.
//
//     Ref<Camera> eye = Camera::get_main();
//     Vector3 onScreen = eye->WorldToScreenPoint(target);
//     Camera::S().onPreRender = Camera::CameraEventCallback::Combine(Camera::S().onPreRender, handler);
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/CommandBuffer.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Delegate.h"

namespace QuellinEngine
{
class GameObject;
class Camera;
class Shader;
class Texture;
class RenderTexture;

enum class RenderingPath : int32_t
{
    UsePlayerSettings = -1,
    VertexLit = 0,
    Forward = 1,
    DeferredLighting = 2,
    DeferredShading = 3,
};
SCRIPT_ENUM(RenderingPath, "QuellinEngine", UsePlayerSettings, VertexLit, Forward, DeferredLighting, DeferredShading);

enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};
SCRIPT_ENUM(CameraClearFlags, "QuellinEngine", Skybox, SolidColor, Depth, Nothing);

enum class StereoTargetEyeMask : int32_t
{
    None = 0,
    Left = 1,
    Right = 2,
    Both = 3,
};
SCRIPT_ENUM(StereoTargetEyeMask, "QuellinEngine", None, Left, Right, Both);

enum class DepthTextureMode : int32_t
{
    None = 0,
    Depth = 1,
    DepthNormals = 2,
    MotionVectors = 4,
};
SCRIPT_ENUM(DepthTextureMode, "QuellinEngine", None, Depth, DepthNormals, MotionVectors);

// Camera.CameraEventCallback: one camera, no result.
SCRIPT_DELEGATE(CameraEventCallback, "QuellinEngine", void(scriptrt::Ref<Camera>));

class Camera : public Behaviour
{
    SCRIPT_CLASS(Camera, Behaviour);

public:
    using CameraEventCallback = QuellinEngine::CameraEventCallback;

    // The event fields: plain public statics, combined and removed by the subscribers themselves.
    struct Statics
    {
        Ref<CameraEventCallback> onPreCull;
        Ref<CameraEventCallback> onPreRender;
        Ref<CameraEventCallback> onPostRender;
    };
    static Statics& S();

    float get_fieldOfView();
    void set_fieldOfView(float value);
    float get_nearClipPlane();
    void set_nearClipPlane(float value);
    float get_farClipPlane();
    void set_farClipPlane(float value);
    void set_renderingPath(RenderingPath value);
    void set_hdr(bool value);
    float get_orthographicSize();
    void set_orthographicSize(float value);
    bool get_orthographic();
    void set_orthographic(bool value);
    float get_depth();
    void set_depth(float value);
    float get_aspect();
    void set_aspect(float value);
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    int32_t get_eventMask();
    void set_eventMask(int32_t value);
    // The render texture the camera draws into; null when it draws to the screen.
    Ref<RenderTexture> get_targetTexture();
    void set_targetTexture(Ref<RenderTexture> value);
    int32_t get_pixelWidth();
    int32_t get_pixelHeight();
    CameraClearFlags get_clearFlags();
    void set_clearFlags(CameraClearFlags value);
    StereoTargetEyeMask get_stereoTargetEye();
    void set_stereoTargetEye(StereoTargetEyeMask value);
    void set_useOcclusionCulling(bool value);
    void set_depthTextureMode(DepthTextureMode value);
    Color get_backgroundColor();
    void set_backgroundColor(Color value);
    Rect get_rect();
    void set_rect(Rect value);
    Rect get_pixelRect();
    void set_pixelRect(Rect value);
    Matrix4x4 get_worldToCameraMatrix();
    void set_worldToCameraMatrix(Matrix4x4 value);
    Matrix4x4 get_projectionMatrix();
    void set_projectionMatrix(Matrix4x4 value);

    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ViewportToWorldPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);

    static Ref<Camera> get_main();
    static Ref<Camera> get_current();
    static Ref<scriptrt::Array<Ref<Camera>>> get_allCameras();
    static int32_t get_allCamerasCount();
    static int32_t GetAllCameras(Ref<scriptrt::Array<Ref<Camera>>> cameras);
    void Render();
    void RenderDontRestore();
    // Renders with `shader` replacing the objects' shaders; `replacementTag` ("" none) picks, per
    // object, the replacement sub-shader whose tag value matches the object's shader's.
    void RenderWithShader(Ref<Shader> shader, Ref<System::String> replacementTag);
    // Renders the faces of `faceMask` (bit 0 +X ... bit 5 -Z) from the camera's position into a
    // readable cubemap or a cube render texture; false when it could not.
    bool RenderToCubemap(Ref<Texture> cubemap, int32_t faceMask = 63);
    void CopyFrom(Ref<Camera> other);

    // Command buffers run at one of the camera's events, in the order they were added; a buffer
    // added twice runs twice. A null buffer raises ArgumentNullException.
    void AddCommandBuffer(Rendering::CameraEvent evt, Ref<Rendering::CommandBuffer> buffer);
    // Removes every occurrence of the buffer at the event.
    void RemoveCommandBuffer(Rendering::CameraEvent evt, Ref<Rendering::CommandBuffer> buffer);
    void RemoveCommandBuffers(Rendering::CameraEvent evt);
    void RemoveAllCommandBuffers();
    int32_t get_commandBufferCount();

    Ref<GameObject> RaycastTry(Ray ray, float distance, int32_t layerMask);
    Ref<GameObject> RaycastTry2D(Ray ray, float distance, int32_t layerMask);
    static Ref<GameObject> INTERNAL_CALL_RaycastTry(Ref<Camera> self, Ray& ray, float distance, int32_t layerMask,
                                                    QueryTriggerInteraction triggers);
    static Ref<GameObject> INTERNAL_CALL_RaycastTry2D(Ref<Camera> self, Ray& ray, float distance, int32_t layerMask);

    // Raised by the engine by name; an exception of a subscriber ends the delivery and goes back.
    static void FireOnPreCull(Ref<Camera> camera);
    static void FireOnPreRender(Ref<Camera> camera);
    static void FireOnPostRender(Ref<Camera> camera);
};
} // namespace QuellinEngine
