// Native half of QuellinEngine.Renderer: the enabled state, the settings bits (written without
// marking anything dirty), visibility and sorting values.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
Renderer& Self(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Renderer>(self);
}
bool Renderer_get_enabled(ScriptingObjectPtr self)
{
    return Self(self).GetEnabled();
}
void Renderer_set_enabled(ScriptingObjectPtr self, bool value)
{
    Self(self).SetEnabled(value);
}
// The enumerations' values modulo 4 (two bits each).
void Renderer_set_shadowCastingMode(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetShadowCastingMode(static_cast<uint32_t>(value) & 3u);
}
void Renderer_set_receiveShadows(ScriptingObjectPtr self, bool value)
{
    Self(self).SetReceiveShadows(value);
}
bool Renderer_get_isVisible(ScriptingObjectPtr self)
{
    return Self(self).IsVisibleInScene();
}
void Renderer_set_lightProbeUsage(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetLightProbeUsage(static_cast<uint32_t>(value) & 3u);
}
void Renderer_set_reflectionProbeUsage(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetReflectionProbeUsage(static_cast<uint32_t>(value) & 3u);
}
int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    return Self(self).GetSortingLayerID();
}
int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return Self(self).GetSortingOrder();
}
} // namespace

void RegisterRendererInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Renderer::get_enabled", &Renderer_get_enabled);
    RegisterInternalCall("QuellinEngine.Renderer::set_enabled", &Renderer_set_enabled);
    RegisterInternalCall("QuellinEngine.Renderer::set_shadowCastingMode", &Renderer_set_shadowCastingMode);
    RegisterInternalCall("QuellinEngine.Renderer::set_receiveShadows", &Renderer_set_receiveShadows);
    RegisterInternalCall("QuellinEngine.Renderer::get_isVisible", &Renderer_get_isVisible);
    RegisterInternalCall("QuellinEngine.Renderer::set_lightProbeUsage", &Renderer_set_lightProbeUsage);
    RegisterInternalCall("QuellinEngine.Renderer::set_reflectionProbeUsage", &Renderer_set_reflectionProbeUsage);
    RegisterInternalCall("QuellinEngine.Renderer::get_sortingLayerID", &Renderer_get_sortingLayerID);
    RegisterInternalCall("QuellinEngine.Renderer::get_sortingOrder", &Renderer_get_sortingOrder);
}
