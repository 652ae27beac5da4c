#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"

#include <cstring>

#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lines/LineRenderer.h"
#include "Runtime/Camera/Lines/TrailRenderer.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
const char* const kLightAttributes[LightPropertyBinding::kPropertyCount] = {
    "m_Color.r",
    "m_Color.g",
    "m_Color.b",
    "m_Color.a",
    "m_CookieSize",
    "m_DrawHalo",
    "m_Intensity",
    "m_Range",
    "m_Shadows.m_Strength",
    "m_Shadows.m_Bias",
    "m_Shadows.m_NormalBias",
    "m_Shadows.m_NearPlane",
    "m_SpotAngle",
};
constexpr int32_t kDrawHalo = 5;
constexpr int32_t kAreaLight = 3;

Light* TargetLight(const BoundCurve& curve)
{
    return curve.targetObject != nullptr ? dynamic_cast<Light*>(curve.targetObject) : nullptr;
}
} // namespace

uint32_t AnimationAttributeHash(const char* name)
{
    return CRC32(name);
}

// ---- lights ----------------------------------------------------------------------------------

LightPropertyBinding::LightPropertyBinding()
{
    for (int32_t i = 0; i < kPropertyCount; ++i)
        m_Hashes[i] = AnimationAttributeHash(kLightAttributes[i]);
}

int32_t LightPropertyBinding::Find(uint32_t hash) const
{
    for (int32_t i = 0; i < kPropertyCount; ++i)
        if (m_Hashes[i] == hash)
            return i;
    return -1;
}

bool LightPropertyBinding::CreateBinding(const char* attribute, bool, GenericBinding& outBinding) const
{
    outBinding.attribute = AnimationAttributeHash(attribute);
    return Find(outBinding.attribute) >= 0;
}

int32_t LightPropertyBinding::BindToTarget(Object*, const GenericBinding& binding, BoundCurve& outCurve) const
{
    if (binding.isPPtrCurve != 0)
        return kBoundNone;
    outCurve.customValue = binding.attribute;
    const int32_t property = Find(binding.attribute);
    if (property < 0)
        return kBoundNone;
    return property == kDrawHalo ? kBoundBool : kBoundFloat;
}

float LightPropertyBinding::ReadFloat(const BoundCurve& curve) const
{
    const int32_t property = Find(curve.customValue);
    Light* light = TargetLight(curve);
    if (property < 0 || light == nullptr)
        return 0.0f;
    const SharedLightData& d = light->GetLightData();
    switch (property)
    {
        case 0: return d.m_Color.r;
        case 1: return d.m_Color.g;
        case 2: return d.m_Color.b;
        case 3: return d.m_Color.a;
        case 4: return d.m_CookieSize;
        case 5: return d.m_DrawHalo ? 1.0f : 0.0f;
        case 6: return d.m_Intensity;
        case 7: return d.m_Type == kAreaLight ? d.areaLightRange : d.m_Range;
        case 8: return d.m_Shadows.m_Strength;
        case 9: return d.m_Shadows.m_Bias;
        case 10: return d.m_Shadows.m_NormalBias;
        case 11: return d.m_Shadows.m_NearPlane;
        default: return d.m_SpotAngle;
    }
}

void LightPropertyBinding::WriteFloat(const BoundCurve& curve, float value) const
{
    const int32_t property = Find(curve.customValue);
    Light* light = TargetLight(curve);
    if (property < 0 || light == nullptr)
        return;
    if (property <= 3)
    {
        ColorRGBAf color = light->GetLightData().m_Color;
        (&color.r)[property] = value;
        light->SetColor(color);
        return;
    }
    if (property == 6)
    {
        light->SetIntensity(value);
        return;
    }
    light->UnshareLightData();
    SharedLightData& d = *light->GetSharedLightData();
    switch (property)
    {
        case 4:
            d.m_CookieSize = value;
            light->CheckConsistency();
            light->Precalc();
            break;
        case 5:
            d.m_DrawHalo = value != 0.0f;
            light->SetupHalo();
            break;
        case 7:
            d.m_Range = value > 0.0f ? value : 0.0f;
            light->Precalc();
            break;
        case 8: d.m_Shadows.m_Strength = value; break;
        case 9: d.m_Shadows.m_Bias = value; break;
        case 10: d.m_Shadows.m_NormalBias = value; break;
        case 11: d.m_Shadows.m_NearPlane = value; break;
        default:
            d.m_SpotAngle = value;
            light->CheckConsistency();
            light->Precalc();
            break;
    }
}

// ---- line and trail renderers ----------------------------------------------------------------

bool LineParametersPropertyBinding::CreateBinding(const char* attribute, bool, GenericBinding& outBinding) const
{
    outBinding.attribute = AnimationAttributeHash(attribute);
    return true;
}

int32_t LineParametersPropertyBinding::BindToTarget(Object*, const GenericBinding& binding, BoundCurve& outCurve) const
{
    if (binding.isPPtrCurve != 0)
        return kBoundNone;
    outCurve.customValue = binding.attribute;
    return kBoundFloat;
}

float LineParametersPropertyBinding::ReadFloat(const BoundCurve& curve) const
{
    if (curve.targetObject == nullptr)
        return 0.0f;
    if (m_ClassID == 120)
    {
        auto* line = dynamic_cast<LineRenderer*>(curve.targetObject);
        return line != nullptr ? line->GetWidthMultiplier() : 0.0f;
    }
    auto* trail = dynamic_cast<TrailRenderer*>(curve.targetObject);
    return trail != nullptr ? trail->GetParameters().widthMultiplier : 0.0f;
}

void LineParametersPropertyBinding::WriteFloat(const BoundCurve& curve, float value) const
{
    if (curve.targetObject == nullptr)
        return;
    if (m_ClassID == 120)
    {
        if (auto* line = dynamic_cast<LineRenderer*>(curve.targetObject))
            line->GetParametersForEdit().widthMultiplier = value;
        return;
    }
    if (auto* trail = dynamic_cast<TrailRenderer*>(curve.targetObject))
        trail->GetParametersForEdit().widthMultiplier = value;
}
