#pragma once
// FogOfWarImageEffect: the fog of war drawn over the battle camera's image. Each frame the fog shader
// reads the camera's depth, rebuilds every pixel's world position with the inverse of the camera's
// projection × view, looks the position up in the manager's two fog textures (blended by the fade)
// and darkens what the side on turn cannot see: never-explored cells in the unexplored colour,
// explored but hidden cells in the explored colour.
//
//     battleCamera->AddComponent<FogOfWarImageEffect>();    // the shader is found by its name
//
// The effect stands down (disables itself) at start when the device has no image effects or the
// shader is missing or unsupported, and at a frame with no enabled fog-of-war manager. Its
// material is its own, hidden and never saved, and goes when the effect is disabled. The camera
// controller switches it together with the manager.
#include <cstdint>

#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Vector4.h"

namespace Game
{
using scriptrt::Ref;

class FogOfWarImageEffect : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FogOfWarImageEffect, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Shader> shader;
    Ref<QuellinEngine::Camera> targetCamera;
    Ref<FogOfWar> fog;
    QuellinEngine::Matrix4x4 inverseViewProjection;
    Ref<QuellinEngine::Material> material;

    void Awake();
    void Start();
    void OnRenderImage(Ref<QuellinEngine::RenderTexture> source, Ref<QuellinEngine::RenderTexture> destination);
    void OnDisable();

    // The fog pass's material values for the current frame (steps before the blit); false when
    // there is no enabled manager, in which case the effect has disabled itself.
    bool PrepareMaterial();

    // The camera vector: the camera's position with w 1 only where the platform's anti-aliased
    // depth needs the flip (platform codes 2, 5 and 7 with anti-aliasing on); 0 on this platform.
    static QuellinEngine::Vector4 CameraVector(QuellinEngine::Vector3 position, int32_t antiAliasing, int32_t platform);

    // The shader's name and its material property names.
    static Ref<System::String> ShaderName();
    static Ref<System::String> InverseViewProjectionName();
    static Ref<System::String> CameraVectorName();
};
} // namespace Game
