#include "Game/ScriptAssembly/LineSegment.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::LineSegment, "Game.ScriptAssembly", SCRIPT_FIELD(x1), SCRIPT_FIELD(y1),
               SCRIPT_FIELD(x2), SCRIPT_FIELD(y2), SCRIPT_METHOD_SIG(ctor, void(float, float, float, float)));

namespace Game::ScriptAssembly
{
void LineSegment::ctor(float startX, float startY, float endX, float endY)
{
    x1 = startX;
    y1 = startY;
    x2 = endX;
    y2 = endY;
}
} // namespace Game::ScriptAssembly
