#pragma once
// GradientRecord: one colour layer of the map export's colour compositor.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GradientRecord : public System::Object
{
    SCRIPT_CLASS(GradientRecord, System::Object);

public:
    Color rangeLow = Color(0, 0, 0, 1);
    Color rangeHigh = Color(0.3f, 0.3f, 0.3f, 1);
    Ref<AnimationCurve> valueCurve;
    Color colorLow = Color(1, 1, 1, 1);
    Color colorHigh = Color(1, 1, 1, 1);
    Ref<AnimationCurve> colorCurve;
    float opacity = 1.0f;
    int32_t blendMode = 0;
    bool enabled = true;
    bool overlay = false;
    float range = 300.0f;
    int32_t steps = 4;

    void ctor();
};
} // namespace Game::ScriptAssembly
