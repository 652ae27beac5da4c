#include "Game/ScriptAssembly/SplatSpread.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::SplatSpread, "Game.ScriptAssembly", SCRIPT_FIELD(weights), SCRIPT_FIELD(spread),
               SCRIPT_FIELD(expanded), SCRIPT_FIELD(weightTotal), SCRIPT_METHOD_SIG(ctor, void(int32_t)),
               SCRIPT_METHOD(ComputeTotal), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void SplatSpread::ctor(int32_t count)
{
    weights = List<float>::New();
    for (int32_t i = 0; i < count; ++i)
        weights->Add(0.0f);
}

void SplatSpread::ComputeTotal()
{
    weightTotal = 0.0f;
    for (int32_t i = 0; i < weights->get_Count(); ++i)
        weightTotal += weights->get_Item(i);
}
} // namespace Game::ScriptAssembly
