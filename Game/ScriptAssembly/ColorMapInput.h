#pragma once
// ColorMapInput: the colour-map preview input: its image, size, scale and colour ranges.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ColorMapInput : public System::Object
{
    SCRIPT_CLASS(ColorMapInput, System::Object);

public:
    bool enabled = true;
    Ref<ImageInput> image;
    Vector2 size = Vector2(512, 512);
    float scale = 1.0f;
    Ref<ColorRangeSet> ranges;

    void ctor();
};
} // namespace Game::ScriptAssembly
