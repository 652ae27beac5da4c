// Native half of QuellinEngine.Renderer: the enabled state, the settings bits (written without
// marking anything dirty), visibility and sorting values.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/Lines/LineRenderer.h"
#include "Runtime/Camera/Lines/TrailRenderer.h"
#include "Runtime/Camera/Projectors/Projector.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

namespace
{
ScriptingObjectPtr WrapperOrNull(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    return WrapperOrNull(Self(self).GetMaterialArray(0, 0));
}

// The shared and own setters are one: slot 0 takes the material, no copy is made.
void Renderer_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = Self(self);
    Object* native = ScriptingObjectGetCachedPtr(material);
    renderer.SetMaterialCount(std::max(1, renderer.GetMaterialCount()));
    renderer.SetMaterial(native != nullptr ? native->GetInstanceID() : 0, 0);
}

ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self)
{
    return WrapperOrNull(Self(self).GetSharedMaterial(0));
}

ScriptingArrayPtr MaterialArray(Renderer& renderer, bool own)
{
    std::vector<Object*> materials;
    for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
        materials.push_back(own ? renderer.GetMaterialArray(i, 0) : renderer.GetSharedMaterial(i));
    return ScriptingArrayFromObjects(GetScriptingClassOfNativeType(TypeOf<Material>()), materials.data(),
                                     materials.size());
}

ScriptingArrayPtr Renderer_get_materials(ScriptingObjectPtr self)
{
    return MaterialArray(Self(self), true);
}

ScriptingArrayPtr Renderer_get_sharedMaterials(ScriptingObjectPtr self)
{
    return MaterialArray(Self(self), false);
}

void Renderer_set_sharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    Renderer& renderer = Self(self);
    if (materials == nullptr)
        RaiseNullReferenceException("material array is null");
    const int64_t count = ScriptingArrayLength(materials);
    renderer.SetMaterialCount(int32_t(count));
    for (int64_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element;
        std::memcpy(&element, ScriptingArrayElementPtr(materials, i, sizeof(ScriptingObjectPtr)), sizeof(element));
        Object* native = ScriptingObjectGetCachedPtr(element);
        renderer.SetMaterial(native != nullptr ? native->GetInstanceID() : 0, int32_t(i));
    }
}
// ---- line and trail renderers: points, widths and colours ----
LineRenderer& Line(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<LineRenderer>(self);
}
TrailRenderer& Trail(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<TrailRenderer>(self);
}
void LineRenderer_set_startWidth(ScriptingObjectPtr self, float value)
{
    Line(self).SetStartWidth(value);
}
void LineRenderer_set_endWidth(ScriptingObjectPtr self, float value)
{
    Line(self).SetEndWidth(value);
}
void LineRenderer_set_widthMultiplier(ScriptingObjectPtr self, float value)
{
    Line(self).SetWidthMultiplier(value);
}
void LineRenderer_INTERNAL_set_startColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    Line(self).SetStartColor(*value);
}
void LineRenderer_INTERNAL_set_endColor(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    Line(self).SetEndColor(*value);
}
void LineRenderer_INTERNAL_CALL_SetPosition(ScriptingObjectPtr self, int32_t index, const Vector3f* position)
{
    Line(self).SetPosition(index, *position);
}
float TrailRenderer_get_time(ScriptingObjectPtr self)
{
    return Trail(self).GetTime();
}
void TrailRenderer_set_time(ScriptingObjectPtr self, float value)
{
    Trail(self).SetTime(value);
}
float TrailRenderer_get_startWidth(ScriptingObjectPtr self)
{
    return Trail(self).GetStartWidth();
}
void TrailRenderer_set_startWidth(ScriptingObjectPtr self, float value)
{
    Trail(self).SetStartWidth(value);
}
float TrailRenderer_get_endWidth(ScriptingObjectPtr self)
{
    return Trail(self).GetEndWidth();
}
void TrailRenderer_set_endWidth(ScriptingObjectPtr self, float value)
{
    Trail(self).SetEndWidth(value);
}

// ---- projectors ----
ScriptingObjectPtr Projector_get_material(ScriptingObjectPtr self)
{
    return WrapperOrNull(GetNativeOrRaise<Projector>(self).GetMaterial());
}
void Projector_set_orthographicSize(ScriptingObjectPtr self, float value)
{
    GetNativeOrRaise<Projector>(self).SetOrthographicSize(value);
}
} // namespace

void RegisterRendererInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Renderer::get_material", &Renderer_get_material);
    RegisterInternalCall("QuellinEngine.Renderer::set_material", &Renderer_set_sharedMaterial);
    RegisterInternalCall("QuellinEngine.Renderer::get_sharedMaterial", &Renderer_get_sharedMaterial);
    RegisterInternalCall("QuellinEngine.Renderer::set_sharedMaterial", &Renderer_set_sharedMaterial);
    RegisterInternalCall("QuellinEngine.Renderer::get_materials", &Renderer_get_materials);
    RegisterInternalCall("QuellinEngine.Renderer::get_sharedMaterials", &Renderer_get_sharedMaterials);
    RegisterInternalCall("QuellinEngine.Renderer::set_sharedMaterials", &Renderer_set_sharedMaterials);
    RegisterInternalCall("QuellinEngine.Renderer::get_enabled", &Renderer_get_enabled);
    RegisterInternalCall("QuellinEngine.Renderer::set_enabled", &Renderer_set_enabled);
    RegisterInternalCall("QuellinEngine.Renderer::set_shadowCastingMode", &Renderer_set_shadowCastingMode);
    RegisterInternalCall("QuellinEngine.Renderer::set_receiveShadows", &Renderer_set_receiveShadows);
    RegisterInternalCall("QuellinEngine.Renderer::get_isVisible", &Renderer_get_isVisible);
    RegisterInternalCall("QuellinEngine.Renderer::set_lightProbeUsage", &Renderer_set_lightProbeUsage);
    RegisterInternalCall("QuellinEngine.Renderer::set_reflectionProbeUsage", &Renderer_set_reflectionProbeUsage);
    RegisterInternalCall("QuellinEngine.Renderer::get_sortingLayerID", &Renderer_get_sortingLayerID);
    RegisterInternalCall("QuellinEngine.Renderer::get_sortingOrder", &Renderer_get_sortingOrder);
    RegisterInternalCall("QuellinEngine.LineRenderer::set_startWidth", &LineRenderer_set_startWidth);
    RegisterInternalCall("QuellinEngine.LineRenderer::set_endWidth", &LineRenderer_set_endWidth);
    RegisterInternalCall("QuellinEngine.LineRenderer::set_widthMultiplier", &LineRenderer_set_widthMultiplier);
    RegisterInternalCall("QuellinEngine.LineRenderer::INTERNAL_set_startColor", &LineRenderer_INTERNAL_set_startColor);
    RegisterInternalCall("QuellinEngine.LineRenderer::INTERNAL_set_endColor", &LineRenderer_INTERNAL_set_endColor);
    RegisterInternalCall("QuellinEngine.LineRenderer::INTERNAL_CALL_SetPosition",
                         &LineRenderer_INTERNAL_CALL_SetPosition);
    RegisterInternalCall("QuellinEngine.TrailRenderer::get_time", &TrailRenderer_get_time);
    RegisterInternalCall("QuellinEngine.TrailRenderer::set_time", &TrailRenderer_set_time);
    RegisterInternalCall("QuellinEngine.TrailRenderer::get_startWidth", &TrailRenderer_get_startWidth);
    RegisterInternalCall("QuellinEngine.TrailRenderer::set_startWidth", &TrailRenderer_set_startWidth);
    RegisterInternalCall("QuellinEngine.TrailRenderer::get_endWidth", &TrailRenderer_get_endWidth);
    RegisterInternalCall("QuellinEngine.TrailRenderer::set_endWidth", &TrailRenderer_set_endWidth);
    RegisterInternalCall("QuellinEngine.Projector::get_material", &Projector_get_material);
    RegisterInternalCall("QuellinEngine.Projector::set_orthographicSize", &Projector_set_orthographicSize);
}
