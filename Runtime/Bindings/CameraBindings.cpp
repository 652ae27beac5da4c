// Native half of QuellinEngine.Camera: fields and properties, conversions, the main, current and
// all cameras, explicit renders, copying and the mouse-event ray tests.
#include "Runtime/Bindings/CameraBindings.h"

#include <cmath>
#include <cstring>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DQuery.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
Camera& Self(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Camera>(self);
}

// ---- fields and properties ----

void Camera_set_renderingPath(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetRenderingPath(value);
}
void Camera_set_hdr(ScriptingObjectPtr self, bool value)
{
    Self(self).SetHDR(value);
}
float Camera_get_orthographicSize(ScriptingObjectPtr self)
{
    return Self(self).GetOrthographicSize();
}
bool Camera_get_orthographic(ScriptingObjectPtr self)
{
    return Self(self).GetOrthographic();
}
float Camera_get_depth(ScriptingObjectPtr self)
{
    return Self(self).GetDepth();
}
int32_t Camera_get_cullingMask(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Self(self).GetCullingMask());
}
int32_t Camera_get_eventMask(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Self(self).GetEventMask());
}
void Camera_INTERNAL_get_backgroundColor(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self(self).GetBackgroundColor();
}
void Camera_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = Self(self).GetNormalizedViewportRect();
}
int32_t Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Self(self).GetClearFlags());
}
int32_t Camera_get_stereoTargetEye(ScriptingObjectPtr self)
{
    return Self(self).GetTargetEye();
}
void Camera_set_stereoTargetEye(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetTargetEye(value);
}
void Camera_set_useOcclusionCulling(ScriptingObjectPtr self, bool value)
{
    Self(self).SetOcclusionCulling(value);
}
float Camera_get_fieldOfView(ScriptingObjectPtr self)
{
    return Self(self).GetFov();
}
void Camera_set_fieldOfView(ScriptingObjectPtr self, float value)
{
    Self(self).SetFov(value);
}
float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return Self(self).GetNear();
}
void Camera_set_nearClipPlane(ScriptingObjectPtr self, float value)
{
    Self(self).SetNear(value);
}
float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return Self(self).GetFar();
}
void Camera_set_farClipPlane(ScriptingObjectPtr self, float value)
{
    Self(self).SetFar(value);
}
void Camera_set_orthographicSize(ScriptingObjectPtr self, float value)
{
    Self(self).SetOrthographicSize(value);
}
void Camera_set_orthographic(ScriptingObjectPtr self, bool value)
{
    Self(self).SetOrthographic(value);
}
void Camera_set_depth(ScriptingObjectPtr self, float value)
{
    Self(self).SetDepth(value);
}
float Camera_get_aspect(ScriptingObjectPtr self)
{
    return Self(self).GetAspect();
}
void Camera_set_aspect(ScriptingObjectPtr self, float value)
{
    Self(self).SetAspect(value);
}
void Camera_set_cullingMask(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetCullingMask(static_cast<uint32_t>(value));
}
void Camera_set_eventMask(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetEventMask(static_cast<uint32_t>(value));
}
void Camera_INTERNAL_set_backgroundColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    Self(self).SetBackgroundColor(*value);
}
void Camera_INTERNAL_set_rect(ScriptingObjectPtr self, const Rectf* value)
{
    Self(self).SetNormalizedViewportRect(*value);
}
void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* out)
{
    *out = Self(self).GetScreenViewportRect();
}
void Camera_INTERNAL_set_pixelRect(ScriptingObjectPtr self, const Rectf* value)
{
    Self(self).SetScreenViewportRect(*value);
}
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(Object::IDToPointer(Self(self).GetTargetTexture()));
}
void Camera_set_targetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    Camera& camera = Self(self);
    Object* native = ScriptingObjectGetCachedPtr(texture);
    camera.SetTargetTexture(native != nullptr ? native->GetInstanceID() : 0);
}
int32_t Camera_get_pixelWidth(ScriptingObjectPtr self)
{
    return Self(self).GetScreenViewportRectInt().width;
}
int32_t Camera_get_pixelHeight(ScriptingObjectPtr self)
{
    return Self(self).GetScreenViewportRectInt().height;
}
void Camera_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = Self(self).GetWorldToCameraMatrix();
}
void Camera_INTERNAL_set_worldToCameraMatrix(ScriptingObjectPtr self, const Matrix4x4f* value)
{
    Self(self).SetWorldToCameraMatrix(*value);
}
void Camera_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = Self(self).GetProjectionMatrix();
}
void Camera_INTERNAL_set_projectionMatrix(ScriptingObjectPtr self, const Matrix4x4f* value)
{
    Self(self).SetProjectionMatrix(*value);
}
void Camera_set_clearFlags(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetClearFlags(static_cast<uint32_t>(value));
}
void Camera_set_depthTextureMode(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetDepthTextureMode(static_cast<uint32_t>(value));
}
void Camera_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    Object* source = ScriptingObjectGetCachedPtr(other);
    if (source == nullptr)
    {
        LogMessage("Camera to copy from must not be null", 0, "", __LINE__, kLogModeError, 0);
        return;
    }
    Self(self).CopyFrom(*static_cast<Camera*>(source));
}

// ---- conversions ----

void Camera_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).WorldToScreenPoint(*position);
}
void Camera_WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).WorldToViewportPoint(*position);
}
void Camera_ViewportToWorldPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).ViewportToWorldPoint(*position);
}
void Camera_ScreenToWorldPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).ScreenToWorldPoint(*position);
}
void Camera_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).ScreenToViewportPoint(*position);
}
void Camera_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* position, Ray* out)
{
    *out = Self(self).ScreenPointToRay(Vector2f(position->x, position->y));
}

// ---- the cameras ----

ScriptingObjectPtr Camera_get_main()
{
    return GetOrCreateScriptingWrapper(Camera::GetMain());
}
ScriptingObjectPtr Camera_get_current()
{
    RenderManager* manager = GetRenderManagerPtr();
    return GetOrCreateScriptingWrapper(manager != nullptr ? manager->GetCurrentCamera() : nullptr);
}
int32_t CameraCount()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return 0;
    return static_cast<int32_t>(manager->GetOnscreenCameras().size() + manager->GetOffscreenCameras().size());
}
int32_t Camera_get_allCamerasCount()
{
    return CameraCount();
}
// On-screen cameras, then off-screen ones; the rest of the array null.
int32_t FillCameras(ScriptingArrayPtr array)
{
    const int64_t length = ScriptingArrayLength(array);
    int64_t index = 0;
    if (RenderManager* manager = GetRenderManagerPtr())
        for (const RenderManager::CameraList* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
            for (int32_t id : *list)
            {
                if (index >= length)
                    break;
                Object* camera = Object::IDToPointer(id);
                ScriptingArrayStoreReference(array, index++, GetOrCreateScriptingWrapper(camera));
            }
    for (; index < length; ++index)
        ScriptingArrayStoreReference(array, index, nullptr);
    return CameraCount();
}
ScriptingClassPtr CameraClass()
{
    ScriptingClassPtr klass = FindScriptingClassByPath("QuellinEngine.dll", "QuellinEngine", "Camera");
    if (klass == nullptr)
        RaiseQuellinException("The script class %s is not loaded.", "Camera");
    return klass;
}
ScriptingArrayPtr Camera_get_allCameras()
{
    ScriptingArrayPtr array = ScriptingArrayNew(CameraClass(), sizeof(ScriptingObjectPtr), CameraCount());
    FillCameras(array);
    return array;
}
int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras)
{
    if (cameras == nullptr)
        RaiseNullReferenceException("(null)");
    if (ScriptingArrayLength(cameras) < CameraCount())
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    return FillCameras(cameras);
}
void Camera_Render(ScriptingObjectPtr self)
{
    Camera::StandaloneRender(Self(self), Camera::kRenderFlagSetRenderTarget);
}
void Camera_RenderDontRestore(ScriptingObjectPtr self)
{
    Camera::StandaloneRender(Self(self),
                             Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagDontRestoreRenderState);
}

void Camera_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr replacementTag)
{
    Camera& camera = Self(self);
    Shader* replacement = dynamic_cast<Shader*>(ScriptingObjectGetCachedPtr(shader));
    const EngineString tag = ScriptingStringArgument(replacementTag);
    Camera::StandaloneRender(camera, Camera::kRenderFlagSetRenderTarget, replacement, tag.c_str());
}
// A cubemap or a cube render texture; anything else gets the native render's message and false.
bool Camera_Internal_RenderToCubemapTexture(ScriptingObjectPtr self, ScriptingObjectPtr target, int32_t faceMask)
{
    Camera& camera = Self(self);
    return Camera::RenderToCubemap(camera, dynamic_cast<Texture*>(ScriptingObjectGetCachedPtr(target)), faceMask);
}

// The mouse-event ray tests: the game object of the nearest collider the ray meets within the
// distance on the mask's layers, or null.
ScriptingObjectPtr Camera_RaycastTry(ScriptingObjectPtr, const Ray* ray, float distance, int32_t layerMask,
                                     int32_t triggers)
{
    const float length = Magnitude(ray->direction);
    if (!(length > 1e-5f))
        return nullptr;
    RaycastHit hit;
    if (!PhysicsQuery::Raycast(ray->origin, ray->direction / length, distance, static_cast<uint32_t>(layerMask),
                               triggers, hit) ||
        hit.collider == nullptr)
        return nullptr;
    GameObject* owner = hit.collider->GetGameObjectPtr();
    return owner != nullptr ? GetOrCreateScriptingWrapper(owner) : nullptr;
}
ScriptingObjectPtr Camera_RaycastTry2D(ScriptingObjectPtr, const Ray* ray, float distance, int32_t layerMask)
{
    RaycastHit2D hit;
    if (Physics2D::GetRayIntersectionNonAlloc(*ray, distance, static_cast<uint32_t>(layerMask), &hit, 1) < 1 ||
        hit.collider == nullptr)
        return nullptr;
    GameObject* owner = hit.collider->GetGameObjectPtr();
    return owner != nullptr ? GetOrCreateScriptingWrapper(owner) : nullptr;
}
} // namespace

void FireCameraScriptEvent(const char* methodName, Camera& camera)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    // The three methods are in the common record, found once per script domain.
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingMethodPtr method = nullptr;
    if (std::strcmp(methodName, "FireOnPreCull") == 0)
        method = common.camera_FireOnPreCull;
    else if (std::strcmp(methodName, "FireOnPreRender") == 0)
        method = common.camera_FireOnPreRender;
    else if (std::strcmp(methodName, "FireOnPostRender") == 0)
        method = common.camera_FireOnPostRender;
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    call.Arguments().AddObject(GetOrCreateScriptingWrapper(&camera));
    ScriptingExceptionPtr exception = nullptr; // a subscriber's exception is logged by the call
    call.Invoke(&exception, false);
}

void RegisterCameraInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Camera::set_renderingPath", &Camera_set_renderingPath);
    RegisterInternalCall("QuellinEngine.Camera::set_hdr", &Camera_set_hdr);
    RegisterInternalCall("QuellinEngine.Camera::get_orthographicSize", &Camera_get_orthographicSize);
    RegisterInternalCall("QuellinEngine.Camera::get_orthographic", &Camera_get_orthographic);
    RegisterInternalCall("QuellinEngine.Camera::get_depth", &Camera_get_depth);
    RegisterInternalCall("QuellinEngine.Camera::get_cullingMask", &Camera_get_cullingMask);
    RegisterInternalCall("QuellinEngine.Camera::get_eventMask", &Camera_get_eventMask);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_get_backgroundColor", &Camera_INTERNAL_get_backgroundColor);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_get_rect", &Camera_INTERNAL_get_rect);
    RegisterInternalCall("QuellinEngine.Camera::get_clearFlags", &Camera_get_clearFlags);
    RegisterInternalCall("QuellinEngine.Camera::get_stereoTargetEye", &Camera_get_stereoTargetEye);
    RegisterInternalCall("QuellinEngine.Camera::set_stereoTargetEye", &Camera_set_stereoTargetEye);
    RegisterInternalCall("QuellinEngine.Camera::set_useOcclusionCulling", &Camera_set_useOcclusionCulling);
    RegisterInternalCall("QuellinEngine.Camera::get_fieldOfView", &Camera_get_fieldOfView);
    RegisterInternalCall("QuellinEngine.Camera::set_fieldOfView", &Camera_set_fieldOfView);
    RegisterInternalCall("QuellinEngine.Camera::get_nearClipPlane", &Camera_get_nearClipPlane);
    RegisterInternalCall("QuellinEngine.Camera::set_nearClipPlane", &Camera_set_nearClipPlane);
    RegisterInternalCall("QuellinEngine.Camera::get_farClipPlane", &Camera_get_farClipPlane);
    RegisterInternalCall("QuellinEngine.Camera::set_farClipPlane", &Camera_set_farClipPlane);
    RegisterInternalCall("QuellinEngine.Camera::set_orthographicSize", &Camera_set_orthographicSize);
    RegisterInternalCall("QuellinEngine.Camera::set_orthographic", &Camera_set_orthographic);
    RegisterInternalCall("QuellinEngine.Camera::set_depth", &Camera_set_depth);
    RegisterInternalCall("QuellinEngine.Camera::get_aspect", &Camera_get_aspect);
    RegisterInternalCall("QuellinEngine.Camera::set_aspect", &Camera_set_aspect);
    RegisterInternalCall("QuellinEngine.Camera::set_cullingMask", &Camera_set_cullingMask);
    RegisterInternalCall("QuellinEngine.Camera::set_eventMask", &Camera_set_eventMask);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_set_backgroundColor", &Camera_INTERNAL_set_backgroundColor);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_set_rect", &Camera_INTERNAL_set_rect);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_get_pixelRect", &Camera_INTERNAL_get_pixelRect);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_set_pixelRect", &Camera_INTERNAL_set_pixelRect);
    RegisterInternalCall("QuellinEngine.Camera::get_targetTexture", &Camera_get_targetTexture);
    RegisterInternalCall("QuellinEngine.Camera::set_targetTexture", &Camera_set_targetTexture);
    RegisterInternalCall("QuellinEngine.Camera::get_pixelWidth", &Camera_get_pixelWidth);
    RegisterInternalCall("QuellinEngine.Camera::get_pixelHeight", &Camera_get_pixelHeight);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_get_worldToCameraMatrix",
                         &Camera_INTERNAL_get_worldToCameraMatrix);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_set_worldToCameraMatrix",
                         &Camera_INTERNAL_set_worldToCameraMatrix);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_get_projectionMatrix", &Camera_INTERNAL_get_projectionMatrix);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_set_projectionMatrix", &Camera_INTERNAL_set_projectionMatrix);
    RegisterInternalCall("QuellinEngine.Camera::set_clearFlags", &Camera_set_clearFlags);
    RegisterInternalCall("QuellinEngine.Camera::set_depthTextureMode", &Camera_set_depthTextureMode);
    RegisterInternalCall("QuellinEngine.Camera::CopyFrom", &Camera_CopyFrom);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &Camera_WorldToScreenPoint);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", &Camera_WorldToViewportPoint);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint", &Camera_ViewportToWorldPoint);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &Camera_ScreenToWorldPoint);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", &Camera_ScreenToViewportPoint);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &Camera_ScreenPointToRay);
    RegisterInternalCall("QuellinEngine.Camera::get_main", &Camera_get_main);
    RegisterInternalCall("QuellinEngine.Camera::get_current", &Camera_get_current);
    RegisterInternalCall("QuellinEngine.Camera::get_allCameras", &Camera_get_allCameras);
    RegisterInternalCall("QuellinEngine.Camera::get_allCamerasCount", &Camera_get_allCamerasCount);
    RegisterInternalCall("QuellinEngine.Camera::GetAllCameras", &Camera_GetAllCameras);
    RegisterInternalCall("QuellinEngine.Camera::Render", &Camera_Render);
    RegisterInternalCall("QuellinEngine.Camera::RenderDontRestore", &Camera_RenderDontRestore);
    RegisterInternalCall("QuellinEngine.Camera::RenderWithShader", &Camera_RenderWithShader);
    RegisterInternalCall("QuellinEngine.Camera::Internal_RenderToCubemapTexture",
                         &Camera_Internal_RenderToCubemapTexture);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_CALL_RaycastTry", &Camera_RaycastTry);
    RegisterInternalCall("QuellinEngine.Camera::INTERNAL_CALL_RaycastTry2D", &Camera_RaycastTry2D);
}
