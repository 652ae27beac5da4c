#pragma once
// ColoredCurve: a colour range of an image source: a terrain curve (a straight ramp in both the
// working and the stored curve) with the colours the range spans, its display colour and its
// entry settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"
#include "Game/ScriptAssembly/TerrainCurve.h"

namespace Game::ScriptAssembly
{
class ColoredCurve : public TerrainCurve
{
    SCRIPT_CLASS(ColoredCurve, TerrainCurve);

public:
    Color displayColor = Color(2, 2, 2, 1);
    Color rangeStart = Color(0, 0, 0, 1);
    Color rangeEnd = Color(0, 0, 0, 1);
    bool rangeFlag = false;
    bool invert = false;
    Text entryCaption;
    bool selected = false;
    float strength = 1.0f;
    int32_t insertIndex = 0;
    bool markA = false;
    bool markB = false;

    void ctor();
};
} // namespace Game::ScriptAssembly
