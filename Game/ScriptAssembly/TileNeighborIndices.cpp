#include "Game/ScriptAssembly/TileNeighborIndices.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TileNeighborIndices, "Game.ScriptAssembly", SCRIPT_FIELD(left),
               SCRIPT_FIELD(right), SCRIPT_FIELD(bottom), SCRIPT_FIELD(top), SCRIPT_FIELD(bottomLeft),
               SCRIPT_FIELD(bottomRight), SCRIPT_FIELD(topLeft), SCRIPT_FIELD(topRight), SCRIPT_FIELD(own),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
} // namespace Game::ScriptAssembly
