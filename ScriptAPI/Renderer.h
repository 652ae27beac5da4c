#pragma once
// QuellinEngine.Renderer: the script side of every drawable component: switching it on and off,
// its shadow and probe settings, whether any camera sees it, and its sorting values.
//
//     hull->set_enabled(false);                      // leaves the scene now
//     if (hull->get_isVisible()) ...                  // some camera saw it in the last frame
//     hull->set_shadowCastingMode(Rendering::ShadowCastingMode::Off);
#include "ScriptAPI/Component.h"
#include "scriptrt/Array.h"

namespace QuellinEngine::Rendering
{
enum class ShadowCastingMode : int32_t
{
    Off = 0,
    On = 1,
    TwoSided = 2,
    ShadowsOnly = 3,
};
SCRIPT_ENUM(ShadowCastingMode, "QuellinEngine.Rendering", Off, On, TwoSided, ShadowsOnly);

enum class LightProbeUsage : int32_t
{
    Off = 0,
    BlendProbes = 1,
    UseProxyVolume = 2,
};
SCRIPT_ENUM(LightProbeUsage, "QuellinEngine.Rendering", Off, BlendProbes, UseProxyVolume);

enum class ReflectionProbeUsage : int32_t
{
    Off = 0,
    BlendProbes = 1,
    BlendProbesAndSkybox = 2,
    Simple = 3,
};
SCRIPT_ENUM(ReflectionProbeUsage, "QuellinEngine.Rendering", Off, BlendProbes, BlendProbesAndSkybox, Simple);
} // namespace QuellinEngine::Rendering

namespace QuellinEngine
{
class Material;

class Renderer : public Component
{
    SCRIPT_CLASS(Renderer, Component);

public:
    bool get_enabled();
    void set_enabled(bool value);
    void set_shadowCastingMode(Rendering::ShadowCastingMode value);
    void set_receiveShadows(bool value);
    bool get_isVisible();
    void set_lightProbeUsage(Rendering::LightProbeUsage value);
    void set_reflectionProbeUsage(Rendering::ReflectionProbeUsage value);
    int32_t get_sortingLayerID();
    int32_t get_sortingOrder();

    // The renderer's own material (made from the shared one on first use), and the shared one.
    Ref<Material> get_material();
    void set_material(Ref<Material> value);
    Ref<Material> get_sharedMaterial();
    void set_sharedMaterial(Ref<Material> value);
    Ref<scriptrt::Array<Ref<Material>>> get_materials();
    Ref<scriptrt::Array<Ref<Material>>> get_sharedMaterials();
    void set_sharedMaterials(Ref<scriptrt::Array<Ref<Material>>> value);
};
} // namespace QuellinEngine
