#include "Game/Cameras/FogOfWar/FogOfWarImageEffect.h"

#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Matrix4x4;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using System::String;

namespace
{
// Hidden in the hierarchy and the inspector, never saved.
constexpr int32_t kHiddenNeverSaved = 61;

void SetHideFlags(const Ref<QuellinEngine::Object>& object, int32_t flags)
{
    SCRIPT_ICALL("QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)", void(System::Object*, int32_t))
    (object.object(), flags);
}
} // namespace

Ref<String> FogOfWarImageEffect::ShaderName()
{
    return "Quellin/Game/FogOfWar"_s;
}

Ref<String> FogOfWarImageEffect::InverseViewProjectionName()
{
    return "_FogInverseViewProjection"_s;
}

Ref<String> FogOfWarImageEffect::CameraVectorName()
{
    return "_FogCameraPosition"_s;
}

Vector4 FogOfWarImageEffect::CameraVector(Vector3 position, int32_t antiAliasing, int32_t platform)
{
    const bool flipped = antiAliasing >= 1 && (platform == 2 || platform == 5 || platform == 7);
    return Vector4{position.x, position.y, position.z, flipped ? 1.0f : 0.0f};
}

void FogOfWarImageEffect::Awake()
{
    targetCamera = GetComponent<QuellinEngine::Camera>();
    if (targetCamera != nullptr)
        targetCamera->set_depthTextureMode(QuellinEngine::DepthTextureMode::Depth);
    if (shader == nullptr)
        shader = QuellinEngine::Shader::Find(ShaderName());
}

void FogOfWarImageEffect::Start()
{
    if (!QuellinEngine::SystemInfo::get_supportsImageEffects() || shader == nullptr || !shader->get_isSupported())
        set_enabled(false);
}

bool FogOfWarImageEffect::PrepareMaterial()
{
    if (fog == nullptr)
    {
        fog = FogOfWar::S().Instance;
        if (fog == nullptr)
            fog = QuellinEngine::Object::FindObjectOfType<FogOfWar>();
    }
    if (fog == nullptr || !fog->get_enabled() || targetCamera == nullptr)
    {
        set_enabled(false);
        return false;
    }
    inverseViewProjection =
        Matrix4x4::Inverse(targetCamera->get_projectionMatrix() * targetCamera->get_worldToCameraMatrix());
    if (material == nullptr)
    {
        material = QuellinEngine::Material::New(shader);
        SetHideFlags(material, kHiddenNeverSaved);
    }
    const Vector4 camera =
        CameraVector(targetCamera->get_transform()->get_position(), QuellinEngine::QualitySettings::get_antiAliasing(),
                     QuellinEngine::Application::get_platform());
    const Vector4 params =
        FogOfWar::FogParameters(fog->get_transform()->get_position(), fog->worldSize, fog->get_Blend());
    material->SetColor(FogOfWar::UnexploredColorName(), fog->unexploredColor);
    material->SetColor(FogOfWar::ExploredColorName(), fog->exploredColor);
    material->SetTexture(FogOfWar::PreviousTextureName(), fog->get_PreviousTexture());
    material->SetTexture(FogOfWar::CurrentTextureName(), fog->get_CurrentTexture());
    material->SetMatrix(InverseViewProjectionName(), inverseViewProjection);
    material->SetVector(CameraVectorName(), camera);
    material->SetVector(FogOfWar::ParametersName(), params);
    return true;
}

void FogOfWarImageEffect::OnRenderImage(Ref<QuellinEngine::RenderTexture> source,
                                        Ref<QuellinEngine::RenderTexture> destination)
{
    if (!PrepareMaterial())
        return;
    QuellinEngine::Graphics::Blit(source, destination, material, -1);
}

void FogOfWarImageEffect::OnDisable()
{
    if (material != nullptr)
    {
        QuellinEngine::Object::DestroyImmediate(material);
        material = nullptr;
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::FogOfWarImageEffect, "Game", SCRIPT_FIELD(shader), SCRIPT_FIELD(targetCamera), SCRIPT_FIELD(fog),
               SCRIPT_FIELD(inverseViewProjection), SCRIPT_FIELD(material, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(OnRenderImage), SCRIPT_METHOD(OnDisable));
