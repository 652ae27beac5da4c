#include "Game/ScriptAssembly/TileSelection.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::TileSelection, "Game.ScriptAssembly", SCRIPT_FIELD(upperLeftTile),
               SCRIPT_FIELD(lowerRightTile), SCRIPT_FIELD(area), SCRIPT_FIELD(centre), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TileSelection::ctor()
{
    upperLeftTile = TileCoord::New();
    lowerRightTile = TileCoord::New();
    area = GeoArea::New();
    centre = GeoPoint::New();
}

} // namespace Game::ScriptAssembly
