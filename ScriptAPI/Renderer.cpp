#include "ScriptAPI/Renderer.h"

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
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Renderer, "QuellinEngine", SCRIPT_PROPERTY(enabled), SCRIPT_PROPERTY(shadowCastingMode),
               SCRIPT_PROPERTY(receiveShadows), SCRIPT_PROPERTY(isVisible), SCRIPT_PROPERTY(lightProbeUsage),
               SCRIPT_PROPERTY(reflectionProbeUsage), SCRIPT_PROPERTY(sortingLayerID), SCRIPT_PROPERTY(sortingOrder));
