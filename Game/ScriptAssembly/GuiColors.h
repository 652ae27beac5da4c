#pragma once
// GuiColors: the colour set of the tool's panels.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GuiColors : public System::Object
{
    SCRIPT_CLASS(GuiColors, System::Object);

public:
    Color shadowColor = Color(0, 0, 0, 0.5f);
    bool shadowEnabled;
    Color orangeColor = Color(1, 0.45f, 0, 1);
    Color yellowColor = Color(1, 0.921568632f, 0.0156862754f, 1);
    Color cyanColor = Color(0, 1, 1, 1);
    Color greenColor = Color(0, 1, 0, 1);
    Color whiteColorA = Color(1, 1, 1, 1);
    Color whiteColorB = Color(1, 1, 1, 1);
    Color lightOrangeColor = Color(1, 0.7f, 0.4f, 1);
    Color peachColor = Color(1, 0.84f, 0.64f, 1);
    Color lightCyanColor = Color(0.5f, 1, 1, 1);
    Color lightGreenColor = Color(0.5f, 1, 0.5f, 1);
    Color whiteColorC = Color(1, 1, 1, 1);
    Color whiteColorD = Color(1, 1, 1, 1);
    Color whiteColorE = Color(1, 1, 1, 1);
};
} // namespace Game::ScriptAssembly
