#include "ScriptAPI/RenderSettings.h"

#include "ScriptAPI/Material.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
bool RenderSettings::get_fog()
{
    return SCRIPT_ICALL("QuellinEngine.RenderSettings::get_fog()", bool())();
}
void RenderSettings::set_fog(bool value)
{
    SCRIPT_ICALL("QuellinEngine.RenderSettings::set_fog(System.Boolean)", void(bool))(value);
}
Color RenderSettings::get_fogColor()
{
    Color value{};
    SCRIPT_ICALL("QuellinEngine.RenderSettings::INTERNAL_get_fogColor(QuellinEngine.Color&)", void(Color*))(&value);
    return value;
}
void RenderSettings::set_fogColor(Color value)
{
    SCRIPT_ICALL("QuellinEngine.RenderSettings::INTERNAL_set_fogColor(QuellinEngine.Color&)", void(Color*))(&value);
}
float RenderSettings::get_fogDensity()
{
    return SCRIPT_ICALL("QuellinEngine.RenderSettings::get_fogDensity()", float())();
}
void RenderSettings::set_fogDensity(float value)
{
    SCRIPT_ICALL("QuellinEngine.RenderSettings::set_fogDensity(System.Single)", void(float))(value);
}
void RenderSettings::set_skybox(scriptrt::Ref<Material> material)
{
    SCRIPT_ICALL("QuellinEngine.RenderSettings::set_skybox(QuellinEngine.Material)", void(Material*))(material.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::RenderSettings, "QuellinEngine", SCRIPT_PROPERTY(fog), SCRIPT_PROPERTY(fogColor),
               SCRIPT_PROPERTY(fogDensity), SCRIPT_PROPERTY(skybox));
