// Native half of QuellinEngine.RenderSettings: fog and the skybox of the active scene. Without
// render settings (no scene yet) the getters read the defaults' neutral values and the setters
// do nothing.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
bool RenderSettings_get_fog()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr && settings->GetUseFog();
}
void RenderSettings_set_fog(bool value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetUseFog(value);
}
void RenderSettings_INTERNAL_get_fogColor(ColorRGBAf* out)
{
    RenderSettings* settings = GetRenderSettings();
    *out = settings != nullptr ? settings->GetFogColor() : ColorRGBAf(0, 0, 0, 0);
}
void RenderSettings_INTERNAL_set_fogColor(const ColorRGBAf* value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetFogColor(*value);
}
float RenderSettings_get_fogDensity()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetFogDensity() : 0.0f;
}
void RenderSettings_set_fogDensity(float value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetFogDensity(value);
}
// Anything but a material (or null) removes the sky, as null does.
void RenderSettings_set_skybox(ScriptingObjectPtr material)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetSkyboxMaterial(dynamic_cast<Material*>(ScriptingObjectGetCachedPtr(material)));
}
} // namespace

void RegisterRenderSettingsInternalCalls()
{
    RegisterInternalCall("QuellinEngine.RenderSettings::get_fog", &RenderSettings_get_fog);
    RegisterInternalCall("QuellinEngine.RenderSettings::set_fog", &RenderSettings_set_fog);
    RegisterInternalCall("QuellinEngine.RenderSettings::INTERNAL_get_fogColor", &RenderSettings_INTERNAL_get_fogColor);
    RegisterInternalCall("QuellinEngine.RenderSettings::INTERNAL_set_fogColor", &RenderSettings_INTERNAL_set_fogColor);
    RegisterInternalCall("QuellinEngine.RenderSettings::get_fogDensity", &RenderSettings_get_fogDensity);
    RegisterInternalCall("QuellinEngine.RenderSettings::set_fogDensity", &RenderSettings_set_fogDensity);
    RegisterInternalCall("QuellinEngine.RenderSettings::set_skybox", &RenderSettings_set_skybox);
}
