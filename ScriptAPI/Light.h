#pragma once
// QuellinEngine.Light: a light source's colour, intensity and shadow strength.
//
//     light->set_color(Color(1, 0.9f, 0.8f, 1));
//     light->set_intensity(1.5f);              // 0..8
//     light->set_shadowStrength(0.6f);         // 0..1; outside, clamped with a warning
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Color.h"

namespace QuellinEngine
{
class Light : public Behaviour
{
    SCRIPT_CLASS(Light, Behaviour);

public:
    Color get_color();
    void set_color(Color value);
    float get_intensity();
    void set_intensity(float value);
    float get_shadowStrength();
    void set_shadowStrength(float value);
};
} // namespace QuellinEngine
