#include "Game/Cameras/Effects/ReflectiveWater.h"

#include <cstring>

#include "Game/Cameras/Effects/ReflectionCameraHelper.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Skybox.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Box.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Camera;
using QuellinEngine::Matrix4x4;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using System::String;

namespace
{
// The mirror's colour format: the default of a render texture made by size and depth (ARGB32).
constexpr int32_t kMirrorFormat = 0;
// Never saved, never unloaded with a scene (the texture and camera are the water's own).
constexpr int32_t kDontSave = 52;
constexpr int32_t kSkyboxClear = 1;

void SetHideFlags(const Ref<System::Object>& object, int32_t flags)
{
    SCRIPT_ICALL("QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)", void(System::Object*, int32_t))
    (object.get(), flags);
}

Ref<String> Id(int32_t id)
{
    return String::Concat(scriptrt::Box(id));
}

// The material properties by number: the step runs every frame.
struct PropertyIds
{
    int32_t strength = QuellinEngine::Shader::PropertyToID(ReflectiveWater::StrengthName());
    int32_t texture = QuellinEngine::Shader::PropertyToID(ReflectiveWater::ReflectionTextureName());
    int32_t projection = QuellinEngine::Shader::PropertyToID(ReflectiveWater::ProjectionName());
};

const PropertyIds& Ids()
{
    static const PropertyIds ids;
    return ids;
}
} // namespace

Ref<String> ReflectiveWater::StrengthName()
{
    return "_ReflectionStrength"_s;
}

Ref<String> ReflectiveWater::ReflectionTextureName()
{
    return "_ReflectionTex"_s;
}

Ref<String> ReflectiveWater::ProjectionName()
{
    return "_ReflectionProjection"_s;
}

void ReflectiveWater::ctor()
{
    textureSize = 512;
    clipPlaneOffset = 0.1f;
    reflectLayers.m_Mask = -1;
    reflectionEnabled = true;
    strength = 1.0f;
}

Ref<ReflectiveWater> ReflectiveWater::get_Instance()
{
    if (!S().instance)
        S().instance = QuellinEngine::Object::FindObjectOfType<ReflectiveWater>();
    return S().instance;
}

void ReflectiveWater::Start()
{
    if (material == nullptr)
    {
        Ref<QuellinEngine::Renderer> renderer = GetComponent<QuellinEngine::Renderer>();
        if (renderer != nullptr)
            material = renderer->get_sharedMaterial();
    }
}

int32_t ReflectiveWater::ShaderLevel(bool enabled, float value)
{
    return (enabled ? 200 : 100) + (value < 1.0f ? 50 : 0);
}

Ref<Camera> ReflectiveWater::MirroredCamera()
{
    // A VR build's battle switches off the flat camera the scene names and shows the sea from the
    // rig's head camera, the tagged main camera: the mirror follows the camera that draws.
    if (PlatformFlags::get_Instance()->IsVrBuild() &&
        (sourceCamera == nullptr || !sourceCamera->get_isActiveAndEnabled()))
        if (Ref<Camera> head = Camera::get_main())
            return head;
    return sourceCamera;
}

void ReflectiveWater::UpdateReflection()
{
    strength = QuellinEngine::Mathf::Clamp01(strength);
    // Steps 1-2 need the material; without one the frame has nothing to set.
    if (material != nullptr)
    {
        Ref<QuellinEngine::Shader> shader = material->get_shader();
        if (shader != nullptr)
            shader->set_maximumLOD(ShaderLevel(reflectionEnabled, strength));
        material->SetFloat(Ids().strength, strength);
    }
    if (!reflectionEnabled)
        return;
    if (sourceCamera == nullptr)
        sourceCamera = Camera::get_main();
    Ref<Camera> source = MirroredCamera();
    if (material == nullptr || source == nullptr)
        return;
    // Without the mirror's texture format (no graphics device) there is nothing to render the
    // mirror into, and a texture made every frame would only fail every frame.
    if (!QuellinEngine::SystemInfo::SupportsRenderTextureFormat(QuellinEngine::RenderTextureFormat(kMirrorFormat)))
        return;
    // The field of view is copied with the other settings right after.
    Ref<Camera> camera = EnsureReflectionObjects(source);
    CopyCameraSettings(source, camera, m_MirrorSky);
    Ref<QuellinEngine::Transform> sourceTransform = m_Source.Of(source);
    const Vector3 sourcePosition = sourceTransform->get_position();
    // The mirrored view is set while the matrices are made: the clip plane is taken in its space.
    // The mirrored camera stands where the source does, so the mirrored position goes unused.
    const FrameMatrices m = FrameMatricesFor(source, sourcePosition, camera, false);
    camera->set_projectionMatrix(m.projection);
    camera->set_cullingMask(reflectLayers.m_Mask & ~(1 << kNeverReflectedLayer));
    // The mirrored camera's object ends where the source stands, turned by the source's heading
    // and roll (its explicit view matrix is what it renders with); each frame writes it once. The
    // turn is a function of the source's rotation alone: made again only when that changed.
    const QuellinEngine::Quaternion sourceRotation = sourceTransform->get_rotation();
    if (!m_HasMirrorTurn || std::memcmp(&sourceRotation, &m_TurnSource, sizeof(sourceRotation)) != 0)
    {
        const Vector3 e = sourceRotation.get_eulerAngles();
        m_MirrorTurn = QuellinEngine::Quaternion::Euler(Vector3{0, e.y, e.z});
        m_TurnSource = sourceRotation;
        m_HasMirrorTurn = true;
    }
    Ref<QuellinEngine::Transform> mirror = m_Mirror.Of(camera);
    mirror->set_position(sourcePosition);
    mirror->set_rotation(m_MirrorTurn);
    material->SetTexture(Ids().texture, S().reflectionTexture);
    material->SetMatrix(Ids().projection, m.textureProjection);
}

ReflectiveWater::FrameMatrices ReflectiveWater::ComputeFrameMatrices(Ref<Camera> source, Ref<Camera> mirror)
{
    return ComputeFrameMatrices(source, source->get_transform()->get_position(), mirror);
}

ReflectiveWater::FrameMatrices ReflectiveWater::ComputeFrameMatrices(Ref<Camera> source, Vector3 sourcePosition,
                                                                     Ref<Camera> mirror)
{
    return FrameMatricesFor(source, sourcePosition, mirror, true);
}

ReflectiveWater::FrameMatrices ReflectiveWater::FrameMatricesFor(const Ref<Camera>& source, Vector3 sourcePosition,
                                                                 const Ref<Camera>& mirror, bool withMirroredPosition)
{
    Ref<QuellinEngine::Transform> t = m_Own.Of(Ref<QuellinEngine::Component>(this));
    const Vector3 pos = t->get_position();
    const Vector3 n = t->get_up();
    const Vector4 plane{n.x, n.y, n.z, -Vector3::Dot(n, pos) - clipPlaneOffset};
    const Matrix4x4 reflection = ReflectionMatrix(plane);
    FrameMatrices out;
    out.mirroredPosition = withMirroredPosition ? reflection.MultiplyPoint(sourcePosition) : Vector3{};
    const Matrix4x4 sourceView = source->get_worldToCameraMatrix();
    out.worldToCamera = sourceView * reflection;
    // The clip plane is taken in the mirrored camera's space, so its view is set first.
    mirror->set_worldToCameraMatrix(out.worldToCamera);
    const Vector4 clip = CameraSpacePlane(out.worldToCamera, pos, n, 1.0f);
    const Matrix4x4 sourceProjection = source->get_projectionMatrix();
    if (!m_HasProjection || std::memcmp(&sourceProjection, &m_ProjectionSource, sizeof(sourceProjection)) != 0)
    {
        // Clip space to texture space, the same every frame.
        static const Matrix4x4 kTextureBias = Matrix4x4::TRS(
            Vector3{0.5f, 0.5f, 0.5f}, QuellinEngine::Quaternion::get_identity(), Vector3{0.5f, 0.5f, 0.5f});
        m_ProjectionSource = sourceProjection;
        m_ProjectionInverse = Matrix4x4::Inverse(sourceProjection);
        m_BiasedProjection = kTextureBias * sourceProjection;
        m_HasProjection = true;
    }
    out.projection = sourceProjection;
    MakeObliqueProjection(out.projection, m_ProjectionInverse, clip);
    const Vector3 s = t->get_lossyScale();
    // The products run left to right, (bias * projection) first: the kept product is the same one.
    out.textureProjection =
        m_BiasedProjection * sourceView * Matrix4x4::Scale(Vector3{1.0f / s.x, 1.0f / s.y, 1.0f / s.z});
    return out;
}

Ref<QuellinEngine::Transform> ReflectiveWater::CachedTransform::Of(const Ref<QuellinEngine::Component>& component)
{
    if (owner.get() != component.get() || transform == nullptr)
    {
        owner = component;
        transform = component->get_transform();
    }
    return transform;
}

Ref<Camera> ReflectiveWater::CreateReflectionObjects(Ref<Camera> source)
{
    Ref<Camera> camera = EnsureReflectionObjects(source);
    camera->set_fieldOfView(source->get_fieldOfView());
    return camera;
}

Ref<Camera> ReflectiveWater::EnsureReflectionObjects(Ref<Camera> source)
{
    if (S().reflectionTexture == nullptr)
    {
        Ref<QuellinEngine::RenderTexture> texture = QuellinEngine::RenderTexture::New(textureSize, textureSize, 16);
        texture->set_name(String::Concat("WaterReflection"_s, Id(GetInstanceID())));
        texture->set_isPowerOfTwo(true);
        SetHideFlags(texture, kDontSave);
        S().reflectionTexture = texture;
    }
    const bool created = reflectionCamera == nullptr;
    if (created)
    {
        Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New(
            String::Concat("WaterReflectionCamera"_s, Id(GetInstanceID()), " for "_s, Id(source->GetInstanceID())));
        reflectionCamera = object->AddComponent<Camera>();
        object->AddComponent<QuellinEngine::Skybox>();
        reflectionCamera->set_enabled(true);
        SetHideFlags(object, kDontSave);
        object->AddComponent<ReflectionCameraHelper>();
    }
    // A depth change re-sorts the engine's cameras: only when the source's depth moved.
    const float depth = source->get_depth() - 1.0f;
    if (reflectionCamera->get_depth() != depth)
        reflectionCamera->set_depth(depth);
    // The object's place is written by the frame step, which calls this first (the mirrored camera
    // renders from its own view matrix): a camera made here starts on the water.
    if (created)
    {
        Ref<QuellinEngine::Transform> mirror = reflectionCamera->get_transform();
        Ref<QuellinEngine::Transform> t = get_transform();
        mirror->set_position(t->get_position());
        mirror->set_rotation(t->get_rotation());
    }
    return reflectionCamera;
}

Ref<QuellinEngine::Skybox> ReflectiveWater::CachedSkybox::Of(const Ref<Camera>& camera)
{
    if (owner.get() != camera.get() || sky == nullptr)
    {
        owner = camera;
        sky = camera->GetComponent<QuellinEngine::Skybox>();
    }
    return sky;
}

void ReflectiveWater::CopyCameraSettings(Ref<Camera> source, Ref<Camera> destination)
{
    CachedSkybox lookup;
    CopyCameraSettings(source, destination, lookup);
}

void ReflectiveWater::CopyCameraSettings(const Ref<Camera>& source, const Ref<Camera>& destination,
                                         CachedSkybox& destinationSky)
{
    if (destination == nullptr)
        return;
    const auto clearFlags = source->get_clearFlags();
    destination->set_clearFlags(clearFlags);
    destination->set_backgroundColor(source->get_backgroundColor());
    if (int32_t(clearFlags) == kSkyboxClear)
    {
        Ref<QuellinEngine::Skybox> sky = source->GetComponent<QuellinEngine::Skybox>();
        Ref<QuellinEngine::Skybox> mirrorSky = destinationSky.Of(destination);
        if (mirrorSky != nullptr)
        {
            if (sky == nullptr || sky->get_material() == nullptr)
                mirrorSky->set_enabled(false);
            else
            {
                mirrorSky->set_enabled(true);
                mirrorSky->set_material(sky->get_material());
            }
        }
    }
    destination->set_farClipPlane(source->get_farClipPlane());
    destination->set_nearClipPlane(source->get_nearClipPlane());
    destination->set_orthographic(source->get_orthographic());
    destination->set_fieldOfView(source->get_fieldOfView());
    destination->set_aspect(source->get_aspect());
    destination->set_orthographicSize(source->get_orthographicSize());
}

Matrix4x4 ReflectiveWater::ReflectionMatrix(Vector4 p)
{
    Matrix4x4 r;
    r.m00 = 1.0f - 2.0f * p.x * p.x;
    r.m01 = -2.0f * p.x * p.y;
    r.m02 = -2.0f * p.x * p.z;
    r.m03 = -2.0f * p.x * p.w;
    r.m10 = -2.0f * p.y * p.x;
    r.m11 = 1.0f - 2.0f * p.y * p.y;
    r.m12 = -2.0f * p.y * p.z;
    r.m13 = -2.0f * p.y * p.w;
    r.m20 = -2.0f * p.z * p.x;
    r.m21 = -2.0f * p.z * p.y;
    r.m22 = 1.0f - 2.0f * p.z * p.z;
    r.m23 = -2.0f * p.z * p.w;
    r.m30 = 0.0f;
    r.m31 = 0.0f;
    r.m32 = 0.0f;
    r.m33 = 1.0f;
    return r;
}

Vector4 ReflectiveWater::CameraSpacePlane(Ref<Camera> camera, Vector3 pos, Vector3 normal, float side)
{
    return CameraSpacePlane(camera->get_worldToCameraMatrix(), pos, normal, side);
}

Vector4 ReflectiveWater::CameraSpacePlane(const Matrix4x4& m, Vector3 pos, Vector3 normal, float side)
{
    const Vector3 p = pos + normal * clipPlaneOffset;
    const Vector3 cp = m.MultiplyPoint(p);
    const Vector3 cn = Vector3::Normalize(m.MultiplyVector(normal)) * side;
    return Vector4{cn.x, cn.y, cn.z, -Vector3::Dot(cp, cn)};
}

float ReflectiveWater::Sign(float a)
{
    if (a > 0.0f)
        return 1.0f;
    if (a < 0.0f)
        return -1.0f;
    return 0.0f;
}

void ReflectiveWater::MakeObliqueProjection(Matrix4x4& projection, Vector4 clipPlane)
{
    MakeObliqueProjection(projection, Matrix4x4::Inverse(projection), clipPlane);
}

void ReflectiveWater::MakeObliqueProjection(Matrix4x4& projection, const Matrix4x4& inverse, Vector4 clipPlane)
{
    const Vector4 q = inverse * Vector4{Sign(clipPlane.x), Sign(clipPlane.y), 1.0f, 1.0f};
    const float scale = 2.0f / Vector4::Dot(clipPlane, q);
    const Vector4 c{clipPlane.x * scale, clipPlane.y * scale, clipPlane.z * scale, clipPlane.w * scale};
    projection.m20 = c.x - projection.m30;
    projection.m21 = c.y - projection.m31;
    projection.m22 = c.z - projection.m32;
    projection.m23 = c.w - projection.m33;
}

void ReflectiveWater::OnDisable()
{
    if (S().reflectionTexture != nullptr)
    {
        if (reflectionCamera != nullptr)
            reflectionCamera->set_targetTexture(nullptr);
        QuellinEngine::Object::DestroyImmediate(S().reflectionTexture);
        S().reflectionTexture = nullptr;
    }
    if (reflectionCamera != nullptr)
    {
        QuellinEngine::Object::DestroyImmediate(reflectionCamera->get_gameObject());
        reflectionCamera = nullptr;
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::ReflectiveWater::CachedSkybox, "Game", SCRIPT_FIELD(owner), SCRIPT_FIELD(sky));
SCRIPT_REFLECT(Game::ReflectiveWater::CachedTransform, "Game", SCRIPT_FIELD(owner), SCRIPT_FIELD(transform));
SCRIPT_REFLECT(Game::ReflectiveWater, "Game", SCRIPT_FIELD(textureSize), SCRIPT_FIELD(clipPlaneOffset),
               SCRIPT_FIELD(reflectLayers), SCRIPT_FIELD(reflectionCamera, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(material), SCRIPT_FIELD(sourceCamera), SCRIPT_FIELD(reflectionEnabled),
               SCRIPT_FIELD(strength), SCRIPT_STATIC_FIELD(reflectionTexture), SCRIPT_STATIC_FIELD(instance),
               SCRIPT_PRIVATE_FIELD(m_MirrorSky, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_Own, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(m_Source, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_Mirror, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_TurnSource, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_MirrorTurn, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_HasMirrorTurn, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_ProjectionSource, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_ProjectionInverse, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_BiasedProjection, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(m_HasProjection, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(OnDisable));
