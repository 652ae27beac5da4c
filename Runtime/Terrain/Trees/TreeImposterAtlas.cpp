#include "Runtime/Terrain/Trees/TreeImposterAtlas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr uint32_t kHideAndDontSave = 61;
constexpr float kPi = 3.14159265358979f;

// An angle difference brought into (-pi, pi].
float WrapAngle(float a)
{
    a = std::fmod(a, 2.0f * kPi);
    if (a > kPi)
        a -= 2.0f * kPi;
    else if (a <= -kPi)
        a += 2.0f * kPi;
    return a;
}

RenderTexture* MakeTexture(int32_t width, bool mipmapped)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName("Tree Imposter Texture");
    texture->SetWidth(width);
    texture->SetHeight(TreeImposterAtlas::kImageHeight);
    texture->SetColorFormat(kRTFormatDefault);
    texture->SetDepthFormat(1);
    texture->SetMipMap(mipmapped);
    texture->SetMipMapBias(-1.0f);
    texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return texture;
}

Mesh* ResolveMesh(int32_t id)
{
    Object* object = Object::IDToPointer(id);
    return object != nullptr ? dynamic_cast<Mesh*>(object) : nullptr;
}
} // namespace

int32_t TreeImposterAtlas::ComputeLayout(const std::vector<TreeDatabase::Prototype>& prototypes,
                                         dynamic_array<Vector4f>& rectangles)
{
    std::vector<float> shares(prototypes.size());
    float sum = 0;
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        const float aspect = prototypes[i].kind == TreeDatabase::kKindMesh ? prototypes[i].treeAspectRatio : 1.0f;
        shares[i] = float(kBaseImageWidth) * std::min(aspect, 1.0f);
        sum += shares[i] + 1.0f;
    }
    const int32_t c = int32_t(sum + 0.5f);
    int32_t p = 1;
    while (p < c)
        p <<= 1;
    int32_t width = (c - p / 2 < p - c) ? p / 2 : p;
    width = std::max(1, std::min(width, int32_t(kMaxTextureWidth)));
    const float texel = 1.0f / float(width);
    rectangles.clear();
    float x = 0;
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        const float w = sum > 0 ? shares[i] / sum : 0.0f;
        rectangles.push_back(Vector4f(x + texel, 0, w - 2.0f * texel, 1));
        x += w;
    }
    return width;
}

void TreeImposterAtlas::AngleFactor(float pitchRadians, float& pitchTerm, float& upFactor)
{
    float degrees = pitchRadians * 180.0f / kPi;
    if (degrees > 90.0f)
        degrees -= 360.0f;
    pitchTerm = 1.0f - std::cos(degrees * kPi / 180.0f);
    const float a = std::fabs(degrees);
    float factor = 0;
    if (a >= 40.0f)
    {
        const float t = std::clamp((a - 40.0f) / 50.0f, 0.0f, 1.0f);
        factor = 3.0f * t * t - 2.0f * t * t * t;
    }
    upFactor = factor > 0.1f ? factor : 0.1f;
}

TreeImposterAtlas::TreeImposterAtlas(const TreeDatabase& database)
    : m_Database(database)
    , m_LastPitch(std::numeric_limits<float>::infinity())
    , m_LastYaw(std::numeric_limits<float>::infinity())
{
    m_TextureWidth = ComputeLayout(database.GetPrototypes(), m_Rectangles);
    m_PlainTexture = MakeTexture(m_TextureWidth, false);
    m_MipmappedTexture = MakeTexture(m_TextureWidth, true);
    m_CameraObject =
        CreateGameObjectWithComponentList("Imposter Camera", true, kHideAndDontSave, "Transform", "Camera", nullptr);
    if (m_CameraObject != nullptr)
        m_Camera = m_CameraObject->QueryComponent<Camera>();
    if (m_Camera != nullptr)
    {
        m_Camera->SetTargetTexture(GetCurrentTexture() != nullptr ? GetCurrentTexture()->GetInstanceID() : 0);
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
        m_Camera->SetOrthographic(true);
        m_Camera->SetCullingMask(0);
        // It draws only when the atlas drives it.
        m_Camera->SetEnabled(false);
    }
}

TreeImposterAtlas::~TreeImposterAtlas()
{
    if (m_CameraObject != nullptr)
        DestroyObjectChecked(m_CameraObject, true);
    if (m_PlainTexture != nullptr)
        DestroyObjectChecked(m_PlainTexture, true);
    if (m_MipmappedTexture != nullptr)
        DestroyObjectChecked(m_MipmappedTexture, true);
}

void TreeImposterAtlas::SetCurrent(bool mipmapped)
{
    m_UseMipmapped = mipmapped;
    if (m_Camera != nullptr)
        m_Camera->SetTargetTexture(GetCurrentTexture() != nullptr ? GetCurrentTexture()->GetInstanceID() : 0);
}

float TreeImposterAtlas::GetBillboardAngleFactor(float& pitchTerm, float& upFactor) const
{
    const float pitch = std::isfinite(m_LastPitch) ? m_LastPitch : 0.0f;
    AngleFactor(pitch, pitchTerm, upFactor);
    return upFactor;
}

bool TreeImposterAtlas::UpdateImposters(Camera& camera)
{
    if (m_StableUpdates >= kStableUpdatesForMipmaps && !m_UseMipmapped)
    {
        SetCurrent(true);
        RenderImages(m_LastPitch, m_LastYaw);
        return true;
    }
    Transform* transform =
        camera.GetGameObjectPtr() != nullptr ? camera.GetGameObject().QueryComponent<Transform>() : nullptr;
    const Vector3f euler =
        transform != nullptr ? QuaternionToEuler(transform->GetRotation(), kOrderZXY) : Vector3f(0, 0, 0);
    const float pitch = euler.x, yaw = euler.y;
    bool changed = false;
    RenderTexture* current = GetCurrentTexture();
    // Without a device nothing is ever created; the angles still decide, as on a device.
    const bool created = current != nullptr && (current->IsCreated() || !IsGfxDevice());
    if (created)
    {
        const float dp = WrapAngle(pitch - m_LastPitch), dy = WrapAngle(yaw - m_LastYaw);
        if (std::isfinite(m_LastPitch) && std::isfinite(m_LastYaw) && std::fabs(dp) < kTurnThreshold &&
            std::fabs(dy) < kTurnThreshold)
        {
            ++m_StableUpdates;
            return false;
        }
        m_StableUpdates = 0;
        if (m_UseMipmapped)
        {
            SetCurrent(false);
            changed = true;
        }
    }
    RenderImages(pitch, yaw);
    return changed;
}

void TreeImposterAtlas::RenderImages(float pitch, float yaw)
{
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    ++m_RenderCount;
    if (m_Camera == nullptr)
        return;
    Transform* transform = m_CameraObject->QueryComponent<Transform>();
    if (transform != nullptr)
        transform->SetLocalRotation(EulerToQuaternion(Vector3f(pitch, yaw, 0), kOrderZXY));
    m_CameraMatrix = m_Camera->GetCameraToWorldMatrix();
    // Under the null device there is nothing to draw into.
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    RenderTexture* target = GetCurrentTexture();
    if (target != nullptr && !target->IsCreated())
        target->Create();
    RenderManager& manager = GetRenderManager();
    Camera* previous = manager.GetCurrentCamera();
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    manager.SetCurrentCamera(m_Camera);
    CameraRenderMatrices matrices;
    m_Camera->GetRenderMatrices(matrices);
    Camera::SetupRender(*m_Camera, matrices, Camera::kRenderFlagSetRenderTarget);
    Camera::Clear(*m_Camera, false);
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient(device);
    for (size_t i = 0; i < m_Database.GetPrototypes().size() && i < m_Rectangles.size(); ++i)
        DrawPrototype(i);
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    m_Camera->ResetAspect();
    manager.SetCurrentCamera(previous);
}

void TreeImposterAtlas::DrawPrototype(size_t index)
{
    const TreeDatabase::Prototype& prototype = m_Database.GetPrototypes()[index];
    bool anyMaterial = false;
    for (Material* m : prototype.imposterMaterials)
        anyMaterial |= m != nullptr;
    Mesh* mesh = ResolveMesh(prototype.mesh);
    if (!anyMaterial || mesh == nullptr)
        return;
    Transform* transform = m_CameraObject->QueryComponent<Transform>();
    const Vector3f centre(0, prototype.treeVisibleHeight - prototype.treeHeight * 0.5f, 0);
    const Vector3f forward = RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 0, 1));
    transform->SetPosition(centre - forward * (2.0f * (prototype.treeHeight + prototype.treeWidth)));
    const Vector4f& r = m_Rectangles[index];
    m_Camera->SetClearFlags(Camera::kClearNothing);
    m_Camera->SetNormalizedViewportRect(Rectf(r.x, r.y, r.z, r.w));
    m_Camera->SetAspect(std::min(prototype.treeAspectRatio, 1.0f));
    m_Camera->SetOrthographicSize(0.5f * std::max(prototype.treeHeight, prototype.treeWidth));
    m_Camera->SetNear(0.01f);
    m_Camera->SetFar(4.0f * (prototype.treeHeight + prototype.treeWidth) + 1.0f);
    CameraRenderMatrices matrices;
    m_Camera->GetRenderMatrices(matrices);
    Camera::SetupRender(*m_Camera, matrices, Camera::kRenderFlagSetRenderTarget);
    GlobalShaderState* globals = GetGlobalShaderState();
    if (globals == nullptr)
        return;
    for (size_t i = 0; i < prototype.imposterMaterials.size(); ++i)
    {
        Material* material = prototype.imposterMaterials[i];
        Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->subShaders.empty())
            continue;
        const int32_t subShader = shader->GetActiveSubShaderIndex();
        const Velmar::SubShader& active = runtime->GetActiveSubShader();
        for (size_t pass = 0; pass < active.passes.size(); ++pass)
        {
            const Velmar::Pass* p = active.passes[pass];
            // Shadow, meta and deferred passes draw nothing into a colour image.
            if (p == nullptr || p->lightMode == Velmar::kLightModeShadowCaster ||
                p->lightMode == Velmar::kLightModeShadowCollector || p->lightMode == Velmar::kLightModeMeta ||
                p->lightMode == Velmar::kLightModeForwardAdd || p->lightMode == Velmar::kLightModeDeferred)
                continue;
            if (material->SetPass(int32_t(pass), *globals, subShader) == nullptr)
                continue;
            const MeshDrawPassState state = {mesh->GetAvailableChannels()};
            DrawMeshNow(state, *mesh, Vector3f(0, 0, 0), Quaternionf::identity(), int32_t(i));
        }
    }
}
