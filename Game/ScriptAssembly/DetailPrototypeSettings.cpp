#include "Game/ScriptAssembly/DetailPrototypeSettings.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::DetailPrototypeSettings, "Game.ScriptAssembly", SCRIPT_FIELD(prototype),
               SCRIPT_FIELD(prototypeTexture), SCRIPT_FIELD(minWidth), SCRIPT_FIELD(maxWidth), SCRIPT_FIELD(minHeight),
               SCRIPT_FIELD(maxHeight), SCRIPT_FIELD(noiseSpread), SCRIPT_FIELD(healthyColor), SCRIPT_FIELD(dryColor),
               SCRIPT_FIELD(renderMode), SCRIPT_FIELD(usePrototypeMesh), SCRIPT_FIELD(bendFactor), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
} // namespace Game::ScriptAssembly
