// The VR splash screen (see VRSplashScreen.h).
#include "Runtime/Player/VR/VRSplashScreen.h"

#include <cmath>
#include <vector>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Loading/UnloadUnusedAssetsOperation.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr uint32_t kSplashHideFlags = 61;
constexpr float kRadiansToDegrees = 57.2957763671875f;
VRSplashScreen::ClockFunction* s_Clock = nullptr;

// The player's own load unless a test gave another.
AsyncOperation* EngineFirstSceneLoad(bool async)
{
    const VRPlayerHooks& hooks = GetVRPlayerHooks();
    return hooks.loadFirstScene != nullptr ? hooks.loadFirstScene(async) : nullptr;
}
VRSplashScreen::FirstSceneLoader* s_Loader = &EngineFirstSceneLoad;

double Now()
{
    return s_Clock != nullptr ? s_Clock() : GetMonotonicSeconds();
}

template<class T>
T* Resolve(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}

Texture* SplashTexture()
{
    if (const PlayerSettings* settings = GetPlayerSettings())
        if (Texture* texture =
                Resolve<Texture>(settings->GetSplashScreenSettings().m_VirtualRealitySplashScreen.GetInstanceID()))
            return texture;
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    Object* builtin =
        resources != nullptr ? resources->GetResource(TypeOf<Texture2D>(), "QuellinSplash-cube.png") : nullptr;
    return builtin != nullptr ? static_cast<Texture*>(builtin) : nullptr;
}

Vector3f Forward(const Quaternionf& rotation)
{
    return RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
}

// The load's state as the splash reads it: 0 loading, 1 waiting for activation, 2 done.
int32_t LoadStatus(AsyncOperation* load)
{
    if (load == nullptr || load->IsDone())
        return 2;
    return load->GetProgress() >= 0.9f ? 1 : 0;
}
} // namespace

VRSplashScreen::VRSplashScreen(bool loadAsync, int32_t followMode, const Vector3f& cameraPosition, double duration,
                               float red, float green, float blue, float alpha, float distance)
    : m_LoadAsync(loadAsync), m_Duration(duration), m_Distance(distance), m_FollowHead(followMode == 1)
{
    GameObject* cameraObject = CreateGameObjectWithComponentList("camera", true, 0, "Transform", "Camera", nullptr);
    if (cameraObject != nullptr)
    {
        m_Camera = cameraObject->GetInstanceID();
        if (Transform* transform = cameraObject->QueryComponent<Transform>())
            transform->SetLocalPosition(cameraPosition);
        if (Camera* camera = cameraObject->QueryComponent<Camera>())
        {
            camera->SetClearFlags(2);
            const PlayerSettings* settings = GetPlayerSettings();
            const bool picture = settings != nullptr &&
                                 settings->GetSplashScreenSettings().m_VirtualRealitySplashScreen.GetInstanceID() != 0;
            camera->SetBackgroundColor(picture ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f)
                                               : ColorRGBAf(red, green, blue, alpha));
        }
    }
    GameObject* root = CreateGameObjectWithComponentList("SplashRootObject", true, 0, "Transform", nullptr);
    if (root != nullptr)
    {
        m_Root = root->GetInstanceID();
        if (Transform* transform = root->QueryComponent<Transform>())
            transform->SetPosition(cameraPosition);
    }
}

VRSplashScreen::~VRSplashScreen()
{
    DropObjects();
    if (m_Load != nullptr)
    {
        m_Load->Release();
        m_Load = nullptr;
    }
}

void VRSplashScreen::SetClock(ClockFunction* clock)
{
    s_Clock = clock;
}

void VRSplashScreen::SetFirstSceneLoader(FirstSceneLoader* loader)
{
    s_Loader = loader != nullptr ? loader : &EngineFirstSceneLoad;
}

GameObject* VRSplashScreen::GetCameraObject() const
{
    return Resolve<GameObject>(m_Camera);
}

GameObject* VRSplashScreen::GetRootObject() const
{
    return Resolve<GameObject>(m_Root);
}

GameObject* VRSplashScreen::GetQuadObject() const
{
    return Resolve<GameObject>(m_Quad);
}

Vector2f VRSplashScreen::QuadSize(int32_t width, int32_t height, float scale)
{
    if (width <= 0 || height <= 0)
        return Vector2f(0.0f, 0.0f);
    // The ratio as a float: a portrait picture keeps its width.
    const float r = float(width) / float(height);
    return r > 1.0f ? Vector2f(scale, scale / r) : Vector2f(r * scale, scale);
}

void VRSplashScreen::FollowStep(float angle, float dt, float& speed, float& blend)
{
    speed += dt * (angle < kFollowAngle ? -0.05f * angle : 0.05f);
    speed = speed < -kFollowLimit ? -kFollowLimit : (speed > kFollowLimit ? kFollowLimit : speed);
    blend += dt * speed;
    if (blend < 0.0f)
    {
        blend = 0.0f;
        speed = 0.0f;
    }
    else if (blend > kFollowLimit)
        blend = kFollowLimit;
}

void VRSplashScreen::BuildPicture(float pictureScale)
{
    Texture* texture = SplashTexture();
    GameObject* root = GetRootObject();
    if (texture == nullptr || root == nullptr)
        return;
    const Vector2f size = QuadSize(texture->GetDataWidth(), texture->GetDataHeight(), pictureScale);
    const float position[3] = {0.0f, 0.0f, 3.0f};
    const float extent[3] = {size.x, size.y, 1.0f};
    VRDevice* device = GetVRDevice();
    const bool overlay =
        device != nullptr &&
        device->CreateSplashOverlay(reinterpret_cast<void*>(texture->GetNativeTexturePtr()), position, extent) != 0;
    const float width = overlay ? size.x * 0.5f : size.x;
    if (overlay)
        if (GameObject* cameraObject = GetCameraObject())
            if (Camera* camera = cameraObject->QueryComponent<Camera>())
                camera->SetTargetEye(0);

    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    Object* quadMesh = resources != nullptr ? resources->GetResource(TypeOf<Mesh>(), "Quad.fbx") : nullptr;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    if (quadMesh == nullptr || shader == nullptr)
        return;
    GameObject* quad =
        CreateGameObjectWithComponentList("Quad", true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (quad == nullptr)
        return;
    m_Quad = quad->GetInstanceID();
    Mesh* mesh = static_cast<Mesh*>(CloneObject(*quadMesh));
    if (mesh != nullptr)
    {
        mesh->SetHideFlags(kSplashHideFlags);
        m_Mesh = mesh->GetInstanceID();
        std::vector<ColorRGBAf> colors(mesh->GetVertexCount(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        mesh->SetColors(colors.data(), uint32_t(colors.size()));
        if (MeshFilter* filter = quad->QueryComponent<MeshFilter>())
            filter->SetSharedMesh(m_Mesh);
    }
    Material* material = Material::CreateMaterial(shader, kSplashHideFlags);
    if (material != nullptr)
    {
        m_Material = material->GetInstanceID();
        material->SetTexture(FastPropertyName("_MainTex"), texture);
        if (MeshRenderer* renderer = quad->QueryComponent<MeshRenderer>())
        {
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(m_Material, 0);
        }
    }
    Transform* transform = quad->QueryComponent<Transform>();
    Transform* rootTransform = root->QueryComponent<Transform>();
    if (transform != nullptr && rootTransform != nullptr)
    {
        transform->SetParent(rootTransform, Transform::kWorldPositionStays);
        transform->SetLocalPosition(Vector3f(0.0f, 0.0f, m_Distance));
        transform->SetLocalScale(Vector3f(width, size.y, 1.0f));
    }
}

void VRSplashScreen::Follow(FollowCallback* follow)
{
    GameObject* cameraObject = GetCameraObject();
    GameObject* root = GetRootObject();
    Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryComponent<Transform>() : nullptr;
    Transform* rootTransform = root != nullptr ? root->QueryComponent<Transform>() : nullptr;
    if (cameraTransform == nullptr || rootTransform == nullptr)
        return;
    const double now = Now();
    const float dt = float(now - m_LastUpdateTime);
    m_LastUpdateTime = now;
    const Quaternionf cameraRotation = cameraTransform->GetRotation();
    const bool first = !m_FollowInitialized;
    if (first)
    {
        m_TargetRotation = cameraRotation;
        m_FollowInitialized = true;
    }
    else
    {
        const Vector3f a = Forward(cameraRotation);
        const Vector3f b = Forward(rootTransform->GetRotation());
        float cosine = Dot(a, b) / std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        const float angle = std::acos(cosine) * kRadiansToDegrees;
        FollowStep(angle, dt, m_FollowSpeed, m_FollowBlend);
        m_TargetRotation = Slerp(rootTransform->GetRotation(), cameraRotation, m_FollowBlend);
    }
    Vector3f euler = QuaternionToEuler(m_TargetRotation);
    euler.z = 0.0f;
    m_TargetRotation = EulerToQuaternion(euler);
    const Vector3f offset = RotateVectorByQuat(m_TargetRotation, Vector3f(0.0f, 0.0f, m_Distance));
    rootTransform->SetPosition(cameraTransform->GetPosition() + offset);
    rootTransform->SetRotation(m_TargetRotation);
    if (follow != nullptr)
    {
        const Vector3f velocity =
            first || dt <= 0.0f ? Vector3f(0.0f, 0.0f, 0.0f) : (offset - m_LastOffset) * (1.0f / dt);
        follow(cameraRotation, offset, velocity);
    }
    m_LastOffset = offset;
}

void VRSplashScreen::DropObjects()
{
    for (int32_t* id : {&m_Quad, &m_Root, &m_Camera})
    {
        if (GameObject* gameObject = Resolve<GameObject>(*id))
            DestroyGameObjectHierarchy(*gameObject);
        *id = 0;
    }
    for (int32_t* id : {&m_Mesh, &m_Material})
    {
        if (Object* object = Resolve<Object>(*id))
            Object::Destroy(object);
        *id = 0;
    }
}

bool VRSplashScreen::Update(FollowCallback* follow)
{
    if (GetCameraObject() == nullptr)
        return false;
    if (!m_Started)
    {
        BuildPicture(1.0f);
        if (m_LoadAsync)
        {
            m_Load = s_Loader(true);
            if (m_Load != nullptr)
                m_Load->SetAllowSceneActivation(false);
        }
        m_StartTime = Now();
        m_LastUpdateTime = m_StartTime;
        m_Started = true;
    }
    else if (m_Visible && m_FollowHead)
        Follow(follow);
    if (Now() >= m_StartTime + m_Duration)
    {
        if (m_Visible)
        {
            if (!m_LoadAsync || LoadStatus(m_Load) >= 1)
            {
                if (GameObject* root = GetRootObject())
                    root->SetActive(false);
                m_Visible = false;
                return true;
            }
        }
        else if (m_LoadAsync)
        {
            if (m_Load != nullptr)
                m_Load->SetAllowSceneActivation(true);
            if (LoadStatus(m_Load) != 2)
                return true;
            DropObjects();
            if (VRDevice* device = GetVRDevice())
                device->SplashFinished();
            if (m_Load != nullptr)
            {
                AsyncOperation::InvokeCompletionCallback(m_Load);
                m_Load->Release();
                m_Load = nullptr;
            }
            return false;
        }
        else
        {
            DropObjects();
            if (VRDevice* device = GetVRDevice())
                device->SplashFinished();
            if (UnloadUnusedAssetsOperation* unload = Resources::UnloadUnusedAssets(0))
                unload->Release();
            s_Loader(false);
            return false;
        }
    }
    return GetCameraObject() != nullptr;
}
