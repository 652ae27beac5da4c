#include "Game/ScriptAssembly/Export/MapTileSource.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::MapTileSource, "Game.ScriptAssembly", SCRIPT_FIELD(tileSize),
               SCRIPT_METHOD(GetTile));
