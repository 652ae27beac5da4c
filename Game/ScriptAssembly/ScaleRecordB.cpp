#include "Game/ScriptAssembly/ScaleRecordB.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::ScaleRecordB, "Game.ScriptAssembly", SCRIPT_FIELD(reserved), SCRIPT_FIELD(value),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
} // namespace Game::ScriptAssembly
