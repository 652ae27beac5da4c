#pragma once
// ColorKeyInput: an image whose colours key values (rotations of placed objects, splat weights).
//
//     float key = ColorKeyInput::ColorToKey(Color(1, 1, 1, 1));   // 0
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ColorKeyInput : public System::Object
{
    SCRIPT_CLASS(ColorKeyInput, System::Object);

public:
    Ref<ImageInput> image;
    bool enabled;

    void ctor();
    // 0 for white, otherwise -255 r - 255 g - b.
    static float ColorToKey(Color c);
};
} // namespace Game::ScriptAssembly
