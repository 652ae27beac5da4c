// Camera: data, defaults, matrices, setters, targets and copying. Viewport rules and conversions
// are in CameraViewport.cpp, culling in CameraCulling.cpp, rendering in CameraRender.cpp.
#include "Runtime/Camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

// ---- hooks ---------------------------------------------------------------------------------------

namespace
{
CameraHooks s_CameraHooks;
RenderLoopHooks s_RenderLoopHooks;
CameraTargetTextures s_TargetTextures;

void HandleTransformChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<Camera*>(receiver)->ResetWorldToCameraMatrixDirty();
}
} // namespace

void SetCameraHooks(const CameraHooks& hooks)
{
    s_CameraHooks = hooks;
}
const CameraHooks& GetCameraHooks()
{
    return s_CameraHooks;
}
void SetRenderLoopHooks(const RenderLoopHooks& hooks)
{
    s_RenderLoopHooks = hooks;
}
const RenderLoopHooks& GetRenderLoopHooks()
{
    return s_RenderLoopHooks;
}
void SetCameraTargetTextures(const CameraTargetTextures& textures)
{
    s_TargetTextures = textures;
}
const CameraTargetTextures& GetCameraTargetTextures()
{
    return s_TargetTextures;
}

// ---- class ---------------------------------------------------------------------------------------

IMPLEMENT_OBJECT_CLASS_FULL(Camera, 20, "", false, &Camera::InitializeClass, nullptr, &Camera::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Camera)

void Camera::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Camera>(), kOnTransformChanged, &HandleTransformChanged,
                                                nullptr);
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
    CreateRenderManager();
}

void Camera::CleanupClass()
{
    ImageFilters::ForgetBlitMaterials();
    DestroyRenderManager();
}

Camera::Camera(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_FieldOfView(60.0f)
    , m_TargetColorBufferCount(1)
    , m_TargetDepthBuffer(nullptr)
    , m_TargetDisplay(0)
    , m_TargetEye(3)
    , m_ClearFlags(kClearSkybox)
    , m_BackGroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f)
    , m_NormalizedViewPortRect{0, 0, 1, 1}
    , m_CullingMask(0xFFFFFFFFu)
    , m_EventMask(0xFFFFFFFFu)
    , m_Depth(0)
    , m_Velocity(0, 0, 0)
    , m_LastPosition(0, 0, 0)
    , m_OrthographicSize(5.0f)
    , m_NearClip(0.3f)
    , m_FarClip(1000.0f)
    , m_RenderingPath(-1)
    , m_Aspect(1.0f)
    , m_DepthTextureMode(0)
    , m_DirtyWorldToCamera(true)
    , m_DirtyProjection(true)
    , m_DirtyWorldToClip(true)
    , m_DirtyNonJitteredProjection(true)
    , m_ImplicitWorldToCamera(true)
    , m_ImplicitProjection(true)
    , m_ImplicitNonJitteredProjection(true)
    , m_ImplicitCullingMatrix(true)
    , m_ImplicitAspect(true)
    , m_ImplicitFieldOfView(true)
    , m_Orthographic(false)
    , m_OcclusionCulling(true)
    , m_LayerCullSpherical(false)
    , m_HDR(false)
    , m_UsingHDR(false)
    , m_ClearStencilAfterLightingPass(false)
    , m_StereoSeparation(0.022f)
    , m_StereoConvergence(10.0f)
    , m_CameraType(kCameraTypeGame)
    , m_StereoMirrorMode(false)
    , m_IsRendering(false)
    , m_IsCulling(false)
    , m_CurrentTargetTexture(0)
    , m_RenderCallbacks(label)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_NonJitteredProjectionMatrix.SetIdentity();
    m_CullingMatrix.SetIdentity();
    m_PreviousViewProjectionMatrix.SetIdentity();
    for (int i = 0; i < 8; ++i)
    {
        m_TargetColorBuffers[i] = nullptr;
        m_TargetBufferOwners[i] = 0;
    }
    for (float& d : m_LayerCullDistances)
        d = 0;
}

// Destructors of destroyed objects run on the batch-deletion thread, so the camera leaves the
// render manager's lists in its main-thread clean-up instead.
Camera::~Camera() = default;

void Camera::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_NormalizedViewPortRect = Rectf{0, 0, 1, 1};
    m_Depth = 0;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kClearSkybox;
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonJitteredProjection = true;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
}

void Camera::CleanupBeforeDestroy()
{
    // The texture object stays; only its GPU surfaces go.
    if (m_TargetTexture.GetInstanceID() != 0 && s_TargetTextures.releaseSurfaces != nullptr)
        s_TargetTextures.releaseSurfaces(m_TargetTexture.GetInstanceID());
    CleanupAfterRender(*this, nullptr);
    m_LightShadowCache.Clear();
    ForgetImageFilters(*this);
    ForgetCameraEvents(*this);
    ForgetCameraIntermediateRenderers(*this);
    // A camera destroyed without being deactivated first leaves no identifier behind.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
    Super::CleanupBeforeDestroy();
}

void Camera::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        // The list and position follow the current depth and target.
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    }
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonJitteredProjection = true;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    // Orthographic cameras may have any near plane.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
    ComputePreviousViewProjection();
}

void Camera::RemoveFromManager()
{
    // A disabled camera draws nothing of what was asked of it.
    ClearCameraIntermediateRenderers(*this);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

Transform* Camera::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

bool Camera::IsActiveAndEnabled() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy() && GetEnabled();
}

Vector3f Camera::GetPosition() const
{
    Transform* t = GetTransformPtr();
    return t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
}

// ---- matrices ------------------------------------------------------------------------------------

void Camera::ResetWorldToCameraMatrixDirty()
{
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        Matrix4x4f worldToLocal;
        Transform* t = GetTransformPtr();
        if (t != nullptr)
            worldToLocal.SetTRInverse(t->GetPosition(), t->GetRotation());
        else
            worldToLocal.SetIdentity();
        // Camera space is right-handed: the camera looks along -z.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(flip, worldToLocal, m_WorldToCameraMatrix);
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCameraMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f out;
    Matrix4x4f::Invert_Full(GetWorldToCameraMatrix(), out);
    return out;
}

void Camera::CalculateProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fov, float aspect) const
{
    if (m_Orthographic)
    {
        const float size = m_OrthographicSize;
        out.SetOrtho(-size * m_Aspect, size * m_Aspect, -size, size, nearPlane, farPlane);
        return;
    }
    const float angle = fov * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float c = std::cos(angle) / std::sin(angle);
    for (int i = 0; i < 16; ++i)
        out[i] = 0;
    out.Get(0, 0) = c / aspect;
    out.Get(1, 1) = c;
    out.Get(2, 2) = (nearPlane + farPlane) / (nearPlane - farPlane);
    out.Get(2, 3) = 2.0f * nearPlane * farPlane / (nearPlane - farPlane);
    out.Get(3, 2) = -1.0f;
}

void Camera::RecomputeProjection(Matrix4x4f& out)
{
    CalculateProjectionMatrix(out, m_NearClip, m_FarClip, GetFov(), GetAspect());
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        RecomputeProjection(m_ProjectionMatrix);
        m_DirtyProjection = false;
    }
    return m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    // A sub-pixel offset (jitter) shows in elements (2, 0) and (2, 1); only an unjittered matrix
    // may stand for the skybox's projection.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_NonJitteredProjectionMatrix = matrix;
        m_ImplicitNonJitteredProjection = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    m_ImplicitNonJitteredProjection = true;
    MarkProjectionDirty();
}

Matrix4x4f Camera::GetNonJitteredProjectionMatrix(float nearPlane)
{
    if (m_ImplicitNonJitteredProjection && m_DirtyNonJitteredProjection)
    {
        RecomputeProjection(m_NonJitteredProjectionMatrix);
        m_DirtyNonJitteredProjection = false;
    }
    Matrix4x4f out = m_NonJitteredProjectionMatrix;
    out.AdjustDepthRange(GetProjectionNear(), nearPlane, m_FarClip);
    return out;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    if (m_DirtyWorldToClip)
    {
        MultiplyMatrices4x4(GetProjectionMatrix(), GetWorldToCameraMatrix(), m_WorldToClipMatrix);
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix()
{
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_ImplicitCullingMatrix = true;
}

namespace
{
bool HasOffDiagonal3x3(const Matrix4x4f& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && m.Get(r, c) != 0.0f)
                return true;
    return false;
}
} // namespace

float Camera::GetProjectionNear()
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || HasOffDiagonal3x3(m))
        return m_NearClip;
    const Vector3f n(m.Get(3, 0) + m.Get(2, 0), m.Get(3, 1) + m.Get(2, 1), m.Get(3, 2) + m.Get(2, 2));
    return -(m.Get(3, 3) + m.Get(2, 3)) / Magnitude(n);
}

float Camera::GetProjectionFar()
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || HasOffDiagonal3x3(m))
        return m_FarClip;
    const Vector3f n(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(n);
}

void Camera::GetMatricesState(MatricesState& out) const
{
    out.worldToCamera = m_WorldToCameraMatrix;
    out.projection = m_ProjectionMatrix;
    out.nonJitteredProjection = m_NonJitteredProjectionMatrix;
    out.implicitWorldToCamera = m_ImplicitWorldToCamera;
    out.implicitProjection = m_ImplicitProjection;
    out.implicitNonJitteredProjection = m_ImplicitNonJitteredProjection;
}

void Camera::SetMatricesState(const MatricesState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_NonJitteredProjectionMatrix = state.nonJitteredProjection;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_ImplicitProjection = state.implicitProjection;
    m_ImplicitNonJitteredProjection = state.implicitNonJitteredProjection;
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonJitteredProjection = true;
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    const float inverseDelta =
        s_CameraHooks.getInverseDeltaTime != nullptr ? s_CameraHooks.getInverseDeltaTime() : 0.0f;
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;
}

void Camera::ComputePreviousViewProjection()
{
    Matrix4x4f projection = GetProjectionMatrix();
    if (IsGfxDevice())
        GetGfxDevice().CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLTextureCoords, false);
    MultiplyMatrices4x4(projection, GetWorldToCameraMatrix(), m_PreviousViewProjectionMatrix);
}

// ---- projection fields ---------------------------------------------------------------------------

void Camera::MarkProjectionDirty()
{
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
    m_DirtyNonJitteredProjection = true;
}

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    m_ImplicitFieldOfView = false;
    MarkProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf r = GetScreenViewportRect();
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
}

void Camera::SetNear(float nearPlane)
{
    m_NearClip = nearPlane;
    MarkProjectionDirty();
}

void Camera::SetFar(float farPlane)
{
    m_FarClip = farPlane;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    MarkProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsActiveAndEnabled() && IsAddedToManager())
    {
        // The manager re-sorts: the camera goes behind those of its new depth.
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    }
}

void Camera::SetDepthTextureMode(uint32_t mode)
{
    if ((mode & kMotionVectors) != 0 && (mode & kDepthTexture) == 0)
    {
        LogMessage("Motion vectors require depth texture. Adding this flag to depthTexureMode", 0, "", __LINE__,
                   kLogModeWarning, GetInstanceID());
        mode |= kDepthTexture;
    }
    m_DepthTextureMode = mode;
}

void Camera::SetLayerCullDistances(const float distances[32])
{
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
}

float Camera::GetShadowDistance() const
{
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
        return m_FarClip;
    return std::min(m_FarClip, quality->GetShadowDistance());
}

int32_t Camera::GetRenderingPath()
{
    int32_t path = m_RenderingPath;
    if (path == -1)
    {
        GraphicsSettings* settings = GetGraphicsSettingsPtr();
        path = settings != nullptr ? settings->GetTierSettings().renderingPath : 1;
    }
    if (path == 2 || path == 3)
    {
        const Matrix4x4f& projection = GetProjectionMatrix();
        const bool unjittered = projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f;
        const GraphicsCaps& caps = GetGraphicsCaps();
        // Deferred shading fills four colour targets at once.
        const bool supported = caps.supportsDeferredLighting && (path == 2 || caps.maxMRTs >= 4);
        if (!supported || m_Orthographic || !unjittered)
            path = 1;
    }
    return path;
}

// ---- targets -------------------------------------------------------------------------------------

void Camera::SetTargetTexture(int32_t textureID)
{
    const CameraTargetTextures& textures = s_TargetTextures;
    if (textureID != 0)
    {
        RenderSurfaceBase* color = textures.getColorSurface != nullptr ? textures.getColorSurface(textureID) : nullptr;
        RenderSurfaceBase* depth = textures.getDepthSurface != nullptr ? textures.getDepthSurface(textureID) : nullptr;
        SetTargetBuffers(textureID, 1, &color, depth, &textureID);
        return;
    }
    RenderSurfaceBase* color = IsGfxDevice() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
    RenderSurfaceBase* depth = IsGfxDevice() ? GetGfxDevice().GetBackBufferDepthSurface() : nullptr;
    const int32_t noOwner = 0;
    SetTargetBuffers(0, 1, &color, depth, &noOwner);
}

void Camera::SetTargetBuffers(int32_t textureID, int32_t count, RenderSurfaceBase* const* colors,
                              RenderSurfaceBase* depth, const int32_t* owners)
{
    count = std::clamp(count, 1, 8);
    if (textureID == m_TargetTexture.GetInstanceID())
    {
        bool unchanged = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int32_t i = 0; unchanged && i < count; ++i)
            unchanged = colors[i] == m_TargetColorBuffers[i];
        if (unchanged || textureID != 0)
            return;
    }
    RenderManager* manager = GetRenderManagerPtr();
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCameraID() == GetInstanceID();
    const bool hadTarget = m_TargetTexture.GetInstanceID() != 0 || m_TargetBufferOwners[0] != 0;

    m_TargetTexture = RenderTexturePPtr(textureID);
    for (int32_t i = 0; i < 8; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
        m_TargetBufferOwners[i] = i < count && owners != nullptr ? owners[i] : 0;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    if (m_ImplicitAspect)
        ResetAspect();

    if (IsAddedToManager() && manager != nullptr)
    {
        // The list depends on the target.
        manager->RemoveCamera(this);
        manager->AddCamera(this);
        if (wasCurrent && hadTarget && (textureID != 0 || m_TargetBufferOwners[0] != 0))
            manager->SetCurrentCamera(this);
    }
}

void Camera::OnRenderTextureSurfacesRelease(RenderSurfaceBase* color, int32_t textureID)
{
    bool explicitBuffer = color != nullptr && color == m_TargetDepthBuffer;
    for (int32_t i = 0; i < m_TargetColorBufferCount; ++i)
        explicitBuffer = explicitBuffer || (color != nullptr && color == m_TargetColorBuffers[i]);
    const bool isTarget = textureID != 0 && textureID == m_TargetTexture.GetInstanceID();
    if (explicitBuffer || isTarget)
    {
        for (int32_t i = 0; i < 8; ++i)
        {
            m_TargetColorBuffers[i] = nullptr;
            m_TargetBufferOwners[i] = 0;
        }
        m_TargetColorBufferCount = 1;
        m_TargetDepthBuffer = nullptr;
    }
    if (explicitBuffer && m_TargetTexture.GetInstanceID() == 0)
        LogMessage("Releasing render texture whose render buffer is set as Camera's target buffer with "
                   "Camera.SetTargetBuffers!",
                   0, "", __LINE__, kLogModeError, GetInstanceID());
}

void Camera::OnRenderTextureRelease(int32_t textureID)
{
    if (textureID == 0 || textureID != m_TargetTexture.GetInstanceID())
        return;
    SetTargetTexture(0);
    LogMessage("Releasing render texture that is set as Camera.targetTexture!", 0, "", __LINE__, kLogModeError,
               GetInstanceID());
}

// ---- copying -------------------------------------------------------------------------------------

void Camera::CopyFrom(const Camera& other)
{
    Transform* mine = GetTransformPtr();
    Transform* theirs = other.GetTransformPtr();
    if (mine != nullptr && theirs != nullptr)
    {
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetPosition(theirs->GetPosition());
        mine->SetRotation(Normalize(theirs->GetRotation()));
    }
    if (GetGameObjectPtr() != nullptr && other.GetGameObjectPtr() != nullptr)
        GetGameObjectPtr()->SetLayer(other.GetGameObjectPtr()->GetLayer());

    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_NonJitteredProjectionMatrix = other.m_NonJitteredProjectionMatrix;
    m_FieldOfView = other.m_FieldOfView;
    m_CullingMatrix = other.m_CullingMatrix;
    m_TargetTexture = other.m_TargetTexture;
    for (int32_t i = 0; i < 8; ++i)
    {
        m_TargetColorBuffers[i] = other.m_TargetColorBuffers[i];
        m_TargetBufferOwners[i] = other.m_TargetBufferOwners[i];
    }
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_TargetDisplay = other.m_TargetDisplay;
    m_TargetEye = other.m_TargetEye;
    m_ReplacementTag = other.m_ReplacementTag;
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    // Every field from the viewport rect through the stereo mirror mode.
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_RenderingPath = other.m_RenderingPath;
    std::memcpy(m_LayerCullDistances, other.m_LayerCullDistances, sizeof(m_LayerCullDistances));
    m_Aspect = other.m_Aspect;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_DirtyWorldToCamera = other.m_DirtyWorldToCamera;
    m_DirtyProjection = other.m_DirtyProjection;
    m_DirtyWorldToClip = other.m_DirtyWorldToClip;
    m_DirtyNonJitteredProjection = other.m_DirtyNonJitteredProjection;
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitProjection = other.m_ImplicitProjection;
    m_ImplicitNonJitteredProjection = other.m_ImplicitNonJitteredProjection;
    m_ImplicitCullingMatrix = other.m_ImplicitCullingMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_ImplicitFieldOfView = other.m_ImplicitFieldOfView;
    m_Orthographic = other.m_Orthographic;
    m_OcclusionCulling = other.m_OcclusionCulling;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_HDR = other.m_HDR;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_CameraType = other.m_CameraType;
    m_StereoMirrorMode = other.m_StereoMirrorMode;
    // Render callbacks, guards and the current target are this camera's own.
}

// ---- render callbacks and the main camera ---------------------------------------------------------

void Camera::AddRenderCallback(RenderCallback* callback, void* userData)
{
    m_RenderCallbacks.push_back(RenderCallbackEntry{callback, userData});
}

void Camera::RemoveRenderCallback(RenderCallback* callback, void* userData)
{
    for (size_t i = 0; i < m_RenderCallbacks.size(); ++i)
        if (m_RenderCallbacks[i].function == callback && m_RenderCallbacks[i].userData == userData)
        {
            m_RenderCallbacks.erase(m_RenderCallbacks.begin() + i);
            return;
        }
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    // The chains run the camera's filter lists, kept in component order.
    GetOrCreateImageFilters(*this).AddImageFilter(
        {filter.owner, filter.render, filter.transformsToLDR, filter.afterOpaque});
    for (ImageFilter& existing : m_ImageFilters)
        if (existing.owner == filter.owner)
        {
            existing = filter;
            return;
        }
    m_ImageFilters.push_back(filter);
}

void Camera::RemoveImageFilter(Object* owner)
{
    for (size_t i = 0; i < m_ImageFilters.size(); ++i)
        if (m_ImageFilters[i].owner == owner)
        {
            if (ImageFilters* filters = FindImageFilters(*this))
                filters->RemoveImageFilter({owner, m_ImageFilters[i].render, false, false});
            m_ImageFilters.erase(m_ImageFilters.begin() + i);
            return;
        }
}

Camera* Camera::GetMain()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return nullptr;
    for (const RenderManager::CameraList* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
        for (int32_t id : *list)
        {
            Object* object = Object::IDToPointer(id);
            if (object == nullptr || !object->IsDerivedFrom<Camera>())
                continue;
            Camera* camera = static_cast<Camera*>(object);
            GameObject* go = camera->GetGameObjectPtr();
            // Tag 5 is "MainCamera".
            if (go != nullptr && go->GetTag() == 5 && camera->GetEnabled() && go->IsActiveInHierarchy())
                return camera;
        }
    return nullptr;
}
