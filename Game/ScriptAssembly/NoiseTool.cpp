#include "Game/ScriptAssembly/NoiseTool.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::NoiseTool, "Game.ScriptAssembly", SCRIPT_FIELD(sizeA), SCRIPT_FIELD(scaleA),
               SCRIPT_FIELD(flagA), SCRIPT_FIELD(stepA), SCRIPT_FIELD(settings), SCRIPT_FIELD(exportTexture),
               SCRIPT_FIELD(previewTexture), SCRIPT_FIELD(valueA), SCRIPT_FIELD(valueB), SCRIPT_FIELD(valueC),
               SCRIPT_FIELD(textA), SCRIPT_FIELD(rawOutput), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void NoiseTool::ctor()
{
    settings = NoiseSettings::New();
    textA = System::String::Empty();
    rawOutput = FilePathRecord::New();
}

} // namespace Game::ScriptAssembly
