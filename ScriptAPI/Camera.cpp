#include "ScriptAPI/Camera.h"

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Texture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Camera::Statics& Camera::S()
{
    static Statics statics;
    return statics;
}

float Camera::get_fieldOfView()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_fieldOfView()", float(Camera*))(this);
}
void Camera::set_fieldOfView(float value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_fieldOfView(System.Single)", void(Camera*, float))(this, value);
}
float Camera::get_nearClipPlane()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_nearClipPlane()", float(Camera*))(this);
}
void Camera::set_nearClipPlane(float value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_nearClipPlane(System.Single)", void(Camera*, float))(this, value);
}
float Camera::get_farClipPlane()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_farClipPlane()", float(Camera*))(this);
}
void Camera::set_farClipPlane(float value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_farClipPlane(System.Single)", void(Camera*, float))(this, value);
}
void Camera::set_renderingPath(RenderingPath value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_renderingPath(QuellinEngine.RenderingPath)", void(Camera*, RenderingPath))
    (this, value);
}
void Camera::set_hdr(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_hdr(System.Boolean)", void(Camera*, bool))(this, value);
}
float Camera::get_orthographicSize()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_orthographicSize()", float(Camera*))(this);
}
void Camera::set_orthographicSize(float value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_orthographicSize(System.Single)", void(Camera*, float))(this, value);
}
bool Camera::get_orthographic()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_orthographic()", bool(Camera*))(this);
}
void Camera::set_orthographic(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_orthographic(System.Boolean)", void(Camera*, bool))(this, value);
}
float Camera::get_depth()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_depth()", float(Camera*))(this);
}
void Camera::set_depth(float value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_depth(System.Single)", void(Camera*, float))(this, value);
}
float Camera::get_aspect()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_aspect()", float(Camera*))(this);
}
void Camera::set_aspect(float value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_aspect(System.Single)", void(Camera*, float))(this, value);
}
int32_t Camera::get_cullingMask()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_cullingMask()", int32_t(Camera*))(this);
}
void Camera::set_cullingMask(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_cullingMask(System.Int32)", void(Camera*, int32_t))(this, value);
}
int32_t Camera::get_eventMask()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_eventMask()", int32_t(Camera*))(this);
}
void Camera::set_eventMask(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_eventMask(System.Int32)", void(Camera*, int32_t))(this, value);
}
int32_t Camera::get_pixelWidth()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_pixelWidth()", int32_t(Camera*))(this);
}
int32_t Camera::get_pixelHeight()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_pixelHeight()", int32_t(Camera*))(this);
}
Ref<RenderTexture> Camera::get_targetTexture()
{
    return Ref<RenderTexture>(
        SCRIPT_ICALL("QuellinEngine.Camera::get_targetTexture()", RenderTexture * (Camera*))(this));
}
void Camera::set_targetTexture(Ref<RenderTexture> value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_targetTexture(QuellinEngine.RenderTexture)", void(Camera*, RenderTexture*))
    (this, value.get());
}

CameraClearFlags Camera::get_clearFlags()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_clearFlags()", CameraClearFlags(Camera*))(this);
}
void Camera::set_clearFlags(CameraClearFlags value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_clearFlags(QuellinEngine.CameraClearFlags)",
                 void(Camera*, CameraClearFlags))
    (this, value);
}
StereoTargetEyeMask Camera::get_stereoTargetEye()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_stereoTargetEye()", StereoTargetEyeMask(Camera*))(this);
}
void Camera::set_stereoTargetEye(StereoTargetEyeMask value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_stereoTargetEye(QuellinEngine.StereoTargetEyeMask)",
                 void(Camera*, StereoTargetEyeMask))
    (this, value);
}
void Camera::set_useOcclusionCulling(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_useOcclusionCulling(System.Boolean)", void(Camera*, bool))(this, value);
}
void Camera::set_depthTextureMode(DepthTextureMode value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::set_depthTextureMode(QuellinEngine.DepthTextureMode)",
                 void(Camera*, DepthTextureMode))
    (this, value);
}
Color Camera::get_backgroundColor()
{
    Color value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_get_backgroundColor(QuellinEngine.Color&)", void(Camera*, Color*))
    (this, &value);
    return value;
}
void Camera::set_backgroundColor(Color value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_set_backgroundColor(QuellinEngine.Color&)", void(Camera*, Color*))
    (this, &value);
}
Rect Camera::get_rect()
{
    Rect value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_get_rect(QuellinEngine.Rect&)", void(Camera*, Rect*))(this, &value);
    return value;
}
void Camera::set_rect(Rect value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_set_rect(QuellinEngine.Rect&)", void(Camera*, Rect*))(this, &value);
}
Rect Camera::get_pixelRect()
{
    Rect value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_get_pixelRect(QuellinEngine.Rect&)", void(Camera*, Rect*))
    (this, &value);
    return value;
}
void Camera::set_pixelRect(Rect value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_set_pixelRect(QuellinEngine.Rect&)", void(Camera*, Rect*))
    (this, &value);
}
Matrix4x4 Camera::get_worldToCameraMatrix()
{
    Matrix4x4 value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_get_worldToCameraMatrix(QuellinEngine.Matrix4x4&)",
                 void(Camera*, Matrix4x4*))
    (this, &value);
    return value;
}
void Camera::set_worldToCameraMatrix(Matrix4x4 value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_set_worldToCameraMatrix(QuellinEngine.Matrix4x4&)",
                 void(Camera*, Matrix4x4*))
    (this, &value);
}
Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_get_projectionMatrix(QuellinEngine.Matrix4x4&)",
                 void(Camera*, Matrix4x4*))
    (this, &value);
    return value;
}
void Camera::set_projectionMatrix(Matrix4x4 value)
{
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_set_projectionMatrix(QuellinEngine.Matrix4x4&)",
                 void(Camera*, Matrix4x4*))
    (this, &value);
}
Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    Vector3 value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(QuellinEngine.Camera,QuellinEngine.Vector3&,"
                 "QuellinEngine.Vector3&)",
                 void(Camera*, Vector3*, Vector3*))
    (this, &position, &value);
    return value;
}
Vector3 Camera::WorldToViewportPoint(Vector3 position)
{
    Vector3 value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(QuellinEngine.Camera,QuellinEngine.Vector3&,"
                 "QuellinEngine.Vector3&)",
                 void(Camera*, Vector3*, Vector3*))
    (this, &position, &value);
    return value;
}
Vector3 Camera::ViewportToWorldPoint(Vector3 position)
{
    Vector3 value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(QuellinEngine.Camera,QuellinEngine.Vector3&,"
                 "QuellinEngine.Vector3&)",
                 void(Camera*, Vector3*, Vector3*))
    (this, &position, &value);
    return value;
}
Vector3 Camera::ScreenToWorldPoint(Vector3 position)
{
    Vector3 value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(QuellinEngine.Camera,QuellinEngine.Vector3&,"
                 "QuellinEngine.Vector3&)",
                 void(Camera*, Vector3*, Vector3*))
    (this, &position, &value);
    return value;
}
Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    Vector3 value{};
    SCRIPT_ICALL(
        "QuellinEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(QuellinEngine.Camera,QuellinEngine.Vector3&,"
        "QuellinEngine.Vector3&)",
        void(Camera*, Vector3*, Vector3*))
    (this, &position, &value);
    return value;
}
Ray Camera::ScreenPointToRay(Vector3 position)
{
    Ray value{};
    SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_CALL_ScreenPointToRay(QuellinEngine.Camera,QuellinEngine.Vector3&,"
                 "QuellinEngine.Ray&)",
                 void(Camera*, Vector3*, Ray*))
    (this, &position, &value);
    return value;
}
Ref<Camera> Camera::get_main()
{
    return Ref<Camera>(SCRIPT_ICALL("QuellinEngine.Camera::get_main()", Camera * ())());
}
Ref<Camera> Camera::get_current()
{
    return Ref<Camera>(SCRIPT_ICALL("QuellinEngine.Camera::get_current()", Camera * ())());
}
Ref<scriptrt::Array<Ref<Camera>>> Camera::get_allCameras()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_allCameras()", Ref<scriptrt::Array<Ref<Camera>>>())();
}
int32_t Camera::get_allCamerasCount()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_allCamerasCount()", int32_t())();
}
int32_t Camera::GetAllCameras(Ref<scriptrt::Array<Ref<Camera>>> cameras)
{
    return SCRIPT_ICALL("QuellinEngine.Camera::GetAllCameras(QuellinEngine.Camera[])",
                        int32_t(scriptrt::Array<Ref<Camera>>*))(cameras.get());
}
void Camera::Render()
{
    SCRIPT_ICALL("QuellinEngine.Camera::Render()", void(Camera*))(this);
}
void Camera::RenderDontRestore()
{
    SCRIPT_ICALL("QuellinEngine.Camera::RenderDontRestore()", void(Camera*))(this);
}
void Camera::RenderWithShader(Ref<Shader> shader, Ref<System::String> replacementTag)
{
    SCRIPT_ICALL("QuellinEngine.Camera::RenderWithShader(QuellinEngine.Shader,System.String)",
                 void(Camera*, Shader*, System::String*))
    (this, shader.get(), replacementTag.get());
}
bool Camera::RenderToCubemap(Ref<Texture> cubemap, int32_t faceMask)
{
    return SCRIPT_ICALL("QuellinEngine.Camera::Internal_RenderToCubemapTexture(QuellinEngine.Texture,System.Int32)",
                        bool(Camera*, Texture*, int32_t))(this, cubemap.get(), faceMask);
}
void Camera::CopyFrom(Ref<Camera> other)
{
    SCRIPT_ICALL("QuellinEngine.Camera::CopyFrom(QuellinEngine.Camera)", void(Camera*, Camera*))(this, other.get());
}
void Camera::AddCommandBuffer(Rendering::CameraEvent evt, Ref<Rendering::CommandBuffer> buffer)
{
    SCRIPT_ICALL("QuellinEngine.Camera::AddCommandBuffer(QuellinEngine.Rendering.CameraEvent,"
                 "QuellinEngine.Rendering.CommandBuffer)",
                 void(Camera*, Rendering::CameraEvent, Rendering::CommandBuffer*))
    (this, evt, buffer.get());
}
void Camera::RemoveCommandBuffer(Rendering::CameraEvent evt, Ref<Rendering::CommandBuffer> buffer)
{
    SCRIPT_ICALL("QuellinEngine.Camera::RemoveCommandBuffer(QuellinEngine.Rendering.CameraEvent,"
                 "QuellinEngine.Rendering.CommandBuffer)",
                 void(Camera*, Rendering::CameraEvent, Rendering::CommandBuffer*))
    (this, evt, buffer.get());
}
void Camera::RemoveCommandBuffers(Rendering::CameraEvent evt)
{
    SCRIPT_ICALL("QuellinEngine.Camera::RemoveCommandBuffers(QuellinEngine.Rendering.CameraEvent)",
                 void(Camera*, Rendering::CameraEvent))
    (this, evt);
}
void Camera::RemoveAllCommandBuffers()
{
    SCRIPT_ICALL("QuellinEngine.Camera::RemoveAllCommandBuffers()", void(Camera*))(this);
}
int32_t Camera::get_commandBufferCount()
{
    return SCRIPT_ICALL("QuellinEngine.Camera::get_commandBufferCount()", int32_t(Camera*))(this);
}
Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    return INTERNAL_CALL_RaycastTry(Ref<Camera>(this), ray, distance, layerMask, QueryTriggerInteraction::UseGlobal);
}
Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    return INTERNAL_CALL_RaycastTry2D(Ref<Camera>(this), ray, distance, layerMask);
}
Ref<GameObject> Camera::INTERNAL_CALL_RaycastTry(Ref<Camera> self, Ray& ray, float distance, int32_t layerMask,
                                                 QueryTriggerInteraction triggers)
{
    return Ref<GameObject>(
        SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_CALL_RaycastTry(QuellinEngine.Camera,QuellinEngine.Ray&,"
                     "System.Single,System.Int32,QuellinEngine.QueryTriggerInteraction)",
                     GameObject * (Camera*, Ray*, float, int32_t, QueryTriggerInteraction))(self.get(), &ray, distance,
                                                                                            layerMask, triggers));
}
Ref<GameObject> Camera::INTERNAL_CALL_RaycastTry2D(Ref<Camera> self, Ray& ray, float distance, int32_t layerMask)
{
    return Ref<GameObject>(
        SCRIPT_ICALL("QuellinEngine.Camera::INTERNAL_CALL_RaycastTry2D(QuellinEngine.Camera,QuellinEngine.Ray&,"
                     "System.Single,System.Int32)",
                     GameObject * (Camera*, Ray*, float, int32_t))(self.get(), &ray, distance, layerMask));
}

// Each event field is read once: a subscriber may change it while the delegate runs.
void Camera::FireOnPreCull(Ref<Camera> camera)
{
    Ref<CameraEventCallback> handler = S().onPreCull;
    if (handler.object() != nullptr)
        handler->Invoke(camera);
}
void Camera::FireOnPreRender(Ref<Camera> camera)
{
    Ref<CameraEventCallback> handler = S().onPreRender;
    if (handler.object() != nullptr)
        handler->Invoke(camera);
}
void Camera::FireOnPostRender(Ref<Camera> camera)
{
    Ref<CameraEventCallback> handler = S().onPostRender;
    if (handler.object() != nullptr)
        handler->Invoke(camera);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Camera, "QuellinEngine", SCRIPT_STATIC_FIELD(onPreCull), SCRIPT_STATIC_FIELD(onPreRender),
               SCRIPT_STATIC_FIELD(onPostRender), SCRIPT_PROPERTY(fieldOfView), SCRIPT_PROPERTY(nearClipPlane),
               SCRIPT_PROPERTY(farClipPlane), SCRIPT_PROPERTY(renderingPath), SCRIPT_PROPERTY(hdr),
               SCRIPT_PROPERTY(orthographicSize), SCRIPT_PROPERTY(orthographic), SCRIPT_PROPERTY(depth),
               SCRIPT_PROPERTY(aspect), SCRIPT_PROPERTY(cullingMask), SCRIPT_PROPERTY(eventMask),
               SCRIPT_PROPERTY(pixelWidth), SCRIPT_PROPERTY(pixelHeight), SCRIPT_PROPERTY(clearFlags),
               SCRIPT_PROPERTY(stereoTargetEye), SCRIPT_PROPERTY(useOcclusionCulling),
               SCRIPT_PROPERTY(depthTextureMode), SCRIPT_PROPERTY(backgroundColor), SCRIPT_PROPERTY(rect),
               SCRIPT_PROPERTY(pixelRect), SCRIPT_PROPERTY(worldToCameraMatrix), SCRIPT_PROPERTY(projectionMatrix),
               SCRIPT_METHOD(WorldToScreenPoint), SCRIPT_METHOD(WorldToViewportPoint),
               SCRIPT_METHOD(ViewportToWorldPoint), SCRIPT_METHOD(ScreenToWorldPoint),
               SCRIPT_METHOD(ScreenToViewportPoint), SCRIPT_METHOD(ScreenPointToRay), SCRIPT_PROPERTY(main),
               SCRIPT_PROPERTY(current), SCRIPT_PROPERTY(allCameras), SCRIPT_PROPERTY(allCamerasCount),
               SCRIPT_METHOD(GetAllCameras), SCRIPT_METHOD(Render), SCRIPT_METHOD(RenderDontRestore),
               SCRIPT_METHOD(RenderWithShader), SCRIPT_METHOD(RenderToCubemap), SCRIPT_METHOD(CopyFrom),
               SCRIPT_METHOD(AddCommandBuffer), SCRIPT_METHOD(RemoveCommandBuffer), SCRIPT_METHOD(RemoveCommandBuffers),
               SCRIPT_METHOD(RemoveAllCommandBuffers), SCRIPT_PROPERTY(commandBufferCount), SCRIPT_METHOD(RaycastTry),
               SCRIPT_METHOD(RaycastTry2D), SCRIPT_METHOD(INTERNAL_CALL_RaycastTry),
               SCRIPT_METHOD(INTERNAL_CALL_RaycastTry2D), SCRIPT_METHOD(FireOnPreCull), SCRIPT_METHOD(FireOnPreRender),
               SCRIPT_METHOD(FireOnPostRender));
