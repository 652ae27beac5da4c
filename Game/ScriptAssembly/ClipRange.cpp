#include "Game/ScriptAssembly/ClipRange.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::ClipRange, "Game.ScriptAssembly", SCRIPT_FIELD(t0), SCRIPT_FIELD(t1),
               SCRIPT_METHOD_SIG(ctor, void(float, float)));

namespace Game::ScriptAssembly
{
void ClipRange::ctor(float start, float end)
{
    t0 = start;
    t1 = end;
}
} // namespace Game::ScriptAssembly
