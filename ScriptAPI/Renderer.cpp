#include "ScriptAPI/Renderer.h"

#include "ScriptAPI/Material.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
bool Renderer::get_enabled()
{
    return SCRIPT_ICALL("QuellinEngine.Renderer::get_enabled()", bool(Renderer*))(this);
}
void Renderer::set_enabled(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Renderer::set_enabled(System.Boolean)", void(Renderer*, bool))(this, value);
}
void Renderer::set_shadowCastingMode(Rendering::ShadowCastingMode value)
{
    SCRIPT_ICALL("QuellinEngine.Renderer::set_shadowCastingMode(QuellinEngine.Rendering.ShadowCastingMode)",
                 void(Renderer*, Rendering::ShadowCastingMode))
    (this, value);
}
void Renderer::set_receiveShadows(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Renderer::set_receiveShadows(System.Boolean)", void(Renderer*, bool))(this, value);
}
bool Renderer::get_isVisible()
{
    return SCRIPT_ICALL("QuellinEngine.Renderer::get_isVisible()", bool(Renderer*))(this);
}
void Renderer::set_lightProbeUsage(Rendering::LightProbeUsage value)
{
    SCRIPT_ICALL("QuellinEngine.Renderer::set_lightProbeUsage(QuellinEngine.Rendering.LightProbeUsage)",
                 void(Renderer*, Rendering::LightProbeUsage))
    (this, value);
}
void Renderer::set_reflectionProbeUsage(Rendering::ReflectionProbeUsage value)
{
    SCRIPT_ICALL("QuellinEngine.Renderer::set_reflectionProbeUsage(QuellinEngine.Rendering.ReflectionProbeUsage)",
                 void(Renderer*, Rendering::ReflectionProbeUsage))
    (this, value);
}
int32_t Renderer::get_sortingLayerID()
{
    return SCRIPT_ICALL("QuellinEngine.Renderer::get_sortingLayerID()", int32_t(Renderer*))(this);
}
int32_t Renderer::get_sortingOrder()
{
    return SCRIPT_ICALL("QuellinEngine.Renderer::get_sortingOrder()", int32_t(Renderer*))(this);
}

Ref<Material> Renderer::get_material()
{
    return Ref<Material>(SCRIPT_ICALL("QuellinEngine.Renderer::get_material()", Material * (Renderer*))(this));
}

void Renderer::set_material(Ref<Material> value)
{
    SCRIPT_ICALL("QuellinEngine.Renderer::set_material(QuellinEngine.Material)", void(Renderer*, Material*))
    (this, value.get());
}

Ref<Material> Renderer::get_sharedMaterial()
{
    return Ref<Material>(SCRIPT_ICALL("QuellinEngine.Renderer::get_sharedMaterial()", Material * (Renderer*))(this));
}

void Renderer::set_sharedMaterial(Ref<Material> value)
{
    SCRIPT_ICALL("QuellinEngine.Renderer::set_sharedMaterial(QuellinEngine.Material)", void(Renderer*, Material*))
    (this, value.get());
}

Ref<scriptrt::Array<Ref<Material>>> Renderer::get_materials()
{
    return Ref<scriptrt::Array<Ref<Material>>>(
        SCRIPT_ICALL("QuellinEngine.Renderer::get_materials()", scriptrt::Array<Ref<Material>> * (Renderer*))(this));
}

Ref<scriptrt::Array<Ref<Material>>> Renderer::get_sharedMaterials()
{
    return Ref<scriptrt::Array<Ref<Material>>>(SCRIPT_ICALL("QuellinEngine.Renderer::get_sharedMaterials()",
                                                            scriptrt::Array<Ref<Material>> * (Renderer*))(this));
}

void Renderer::set_sharedMaterials(Ref<scriptrt::Array<Ref<Material>>> value)
{
    SCRIPT_ICALL("QuellinEngine.Renderer::set_sharedMaterials(QuellinEngine.Material[])",
                 void(Renderer*, scriptrt::Array<Ref<Material>>*))
    (this, value.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Renderer, "QuellinEngine", SCRIPT_PROPERTY(enabled), SCRIPT_PROPERTY(shadowCastingMode),
               SCRIPT_PROPERTY(receiveShadows), SCRIPT_PROPERTY(isVisible), SCRIPT_PROPERTY(lightProbeUsage),
               SCRIPT_PROPERTY(reflectionProbeUsage), SCRIPT_PROPERTY(sortingLayerID), SCRIPT_PROPERTY(sortingOrder));
