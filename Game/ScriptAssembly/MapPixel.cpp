#include "Game/ScriptAssembly/MapPixel.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::MapPixel, "Game.ScriptAssembly", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_CTOR(),
               SCRIPT_METHOD_SIG(ctor, void(double, double)), SCRIPT_METHOD(Reset), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void MapPixel::Reset()
{
    x = 0;
    y = 0;
}
} // namespace Game::ScriptAssembly
