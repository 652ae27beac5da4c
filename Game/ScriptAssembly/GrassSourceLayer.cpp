#include "Game/ScriptAssembly/GrassSourceLayer.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::GrassSourceLayer, "Game.ScriptAssembly", SCRIPT_FIELD(sourceObject),
               SCRIPT_FIELD(enabled), SCRIPT_FIELD(entries), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void GrassSourceLayer::ctor()
{
    entries = List<Ref<GrassSourceEntry>>::New();
}

} // namespace Game::ScriptAssembly
