#include "Game/ScriptAssembly/SplatTextureEntry.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::SplatTextureEntry, "Game.ScriptAssembly", SCRIPT_FIELD(source),
               SCRIPT_FIELD(texture), SCRIPT_FIELD(tileSize), SCRIPT_FIELD(enabled), SCRIPT_FIELD(extraOffset),
               SCRIPT_FIELD(tileOffset), SCRIPT_FIELD(extraSize), SCRIPT_FIELD(factorA), SCRIPT_FIELD(factorB),
               SCRIPT_FIELD(secondTexture), SCRIPT_FIELD(normalMap), SCRIPT_FIELD(thirdTexture), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
} // namespace Game::ScriptAssembly
