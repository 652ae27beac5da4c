#include "Game/ScriptAssembly/PaintTool.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::PaintTool, "Game.ScriptAssembly", SCRIPT_FIELD(sizeA), SCRIPT_FIELD(scaleA),
               SCRIPT_FIELD(clearCanvas), SCRIPT_FIELD(totalCount), SCRIPT_FIELD(canvas), SCRIPT_FIELD(canvasSize),
               SCRIPT_FIELD(entries), SCRIPT_FIELD(current), SCRIPT_FIELD(textA), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void PaintTool::ctor()
{
    entries = List<Ref<PaintEntry>>::New();
    current = PaintEntry::New();
    textA = System::String::Empty();
}

} // namespace Game::ScriptAssembly
