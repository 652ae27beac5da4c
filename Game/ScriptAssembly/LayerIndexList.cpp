#include "Game/ScriptAssembly/LayerIndexList.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::LayerIndexList, "Game.ScriptAssembly", SCRIPT_FIELD(caption), SCRIPT_FIELD(flagA),
               SCRIPT_FIELD(flagB), SCRIPT_FIELD(flagC), SCRIPT_FIELD(indices), SCRIPT_FIELD(foundMark),
               SCRIPT_METHOD(UpdateCaption), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void LayerIndexList::ctor()
{
    caption = "Index"_s;
    indices = List<int32_t>::New();
}

void LayerIndexList::UpdateCaption()
{
    const int32_t count = indices->get_Count();
    caption = System::String::Concat(count > 1 ? "Indices ("_s : "Index ("_s,
                                     System::String::FromUTF8(std::to_string(count)), ")"_s);
}
} // namespace Game::ScriptAssembly
