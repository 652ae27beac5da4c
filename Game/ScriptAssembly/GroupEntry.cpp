#include "Game/ScriptAssembly/GroupEntry.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::GroupEntry, "Game.ScriptAssembly", SCRIPT_FIELD(enabled), SCRIPT_FIELD(name),
               SCRIPT_FIELD(foldout), SCRIPT_FIELD(layerIndices), SCRIPT_FIELD(indices), SCRIPT_FIELD(visible),
               SCRIPT_FIELD(active), SCRIPT_FIELD(caption), SCRIPT_FIELD(markA), SCRIPT_FIELD(markB),
               SCRIPT_FIELD(foundMark), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void GroupEntry::ctor()
{
    name = System::String::Empty();
    foldout = FoldoutState::New();
    layerIndices = LayerIndexList::New();
    indices = List<int32_t>::New();
    caption = "Entry"_s;
}

} // namespace Game::ScriptAssembly
