#include "Game/ScriptAssembly/TileCorners.h"

#include "Game/ScriptAssembly/TileCoord.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::TileCorners, "Game.ScriptAssembly", SCRIPT_FIELD(upperLeft),
               SCRIPT_FIELD(upperRight), SCRIPT_FIELD(lowerLeft), SCRIPT_FIELD(lowerRight), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TileCorners::ctor()
{
    upperLeft = TileCoord::New();
    upperRight = TileCoord::New();
    lowerLeft = TileCoord::New();
    lowerRight = TileCoord::New();
}
} // namespace Game::ScriptAssembly
