#include "Game/TerrainGenerator/TerrainNeighbors.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TerrainNeighbors, "Game.ScriptAssembly", SCRIPT_FIELD(left), SCRIPT_FIELD(top),
               SCRIPT_FIELD(right), SCRIPT_FIELD(bottom));

namespace Game::ScriptAssembly
{
void TerrainNeighbors::Start()
{
    GetComponent<Terrain>()->SetNeighbors(left, top, right, bottom);
}
} // namespace Game::ScriptAssembly
