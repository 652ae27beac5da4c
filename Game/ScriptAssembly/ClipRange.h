#pragma once
// ClipRange: the part [t0, t1] of a segment's parameter that is still inside the clip rectangle,
// narrowed by each boundary test of a line clip.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ClipRange : public System::Object
{
    SCRIPT_CLASS(ClipRange, System::Object);

public:
    float t0;
    float t1;

    void ctor(float start, float end);
};
} // namespace Game::ScriptAssembly
