#pragma once
// LineSegment: a segment from (x1, y1) to (x2, y2) in GUI pixels, which clipping shortens in place.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class LineSegment : public System::Object
{
    SCRIPT_CLASS(LineSegment, System::Object);

public:
    float x1;
    float y1;
    float x2;
    float y2;

    void ctor(float startX, float startY, float endX, float endY);
};
} // namespace Game::ScriptAssembly
