#pragma once
// QuellinEngine.RenderSettings: the active scene's fog and sky.
//
//     RenderSettings::set_fog(true);
//     RenderSettings::set_fogColor(Color(0.6f, 0.7f, 0.8f, 1));
//     RenderSettings::set_fogDensity(0.02f);
#include "ScriptAPI/Color.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Material;

class RenderSettings : public System::Object
{
    SCRIPT_CLASS(RenderSettings, System::Object);

public:
    static bool get_fog();
    static void set_fog(bool value);
    static Color get_fogColor();
    static void set_fogColor(Color value);
    static float get_fogDensity();
    static void set_fogDensity(float value);
    // The scene's sky material (null removes the sky).
    static void set_skybox(scriptrt::Ref<Material> material);
};
} // namespace QuellinEngine
