#include "Game/ScriptAssembly/ToggleList.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::ToggleList, "Game.ScriptAssembly", SCRIPT_FIELD(enabled), SCRIPT_FIELD(values),
               SCRIPT_FIELD(flags), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ToggleList::ctor()
{
    values = List<int32_t>::New();
    flags = List<bool>::New();
}

} // namespace Game::ScriptAssembly
