// Native half of QuellinEngine.Light: colour, intensity and shadow strength.
#include <cmath>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
Light& Self(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Light>(self);
}
void Light_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self(self).GetColor();
}
void Light_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    Self(self).SetColor(*value);
}
float Light_get_intensity(ScriptingObjectPtr self)
{
    return Self(self).GetIntensity();
}
void Light_set_intensity(ScriptingObjectPtr self, float value)
{
    Self(self).SetIntensity(value);
}
float Light_get_shadowStrength(ScriptingObjectPtr self)
{
    return Self(self).GetShadowStrength();
}
void Light_set_shadowStrength(ScriptingObjectPtr self, float value)
{
    Light& light = Self(self);
    const float clamped = std::isnan(value) ? 1.0f : (value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value));
    if (clamped != value)
        LogMessage(FormatString("Shadow strength %f was clamped to 0..1 range.", value).c_str(), 0, "", __LINE__,
                   kLogModeWarning, light.GetInstanceID());
    light.SetShadowStrength(clamped);
}
} // namespace

void RegisterLightInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Light::INTERNAL_get_color", &Light_INTERNAL_get_color);
    RegisterInternalCall("QuellinEngine.Light::INTERNAL_set_color", &Light_INTERNAL_set_color);
    RegisterInternalCall("QuellinEngine.Light::get_intensity", &Light_get_intensity);
    RegisterInternalCall("QuellinEngine.Light::set_intensity", &Light_set_intensity);
    RegisterInternalCall("QuellinEngine.Light::get_shadowStrength", &Light_get_shadowStrength);
    RegisterInternalCall("QuellinEngine.Light::set_shadowStrength", &Light_set_shadowStrength);
}
