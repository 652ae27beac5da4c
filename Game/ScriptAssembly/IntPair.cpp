#include "Game/ScriptAssembly/IntPair.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::IntPair, "Game.ScriptAssembly", SCRIPT_FIELD(first), SCRIPT_FIELD(second),
               SCRIPT_FIELD(initialised), SCRIPT_METHOD_SIG(ctor, void(int32_t, int32_t)), SCRIPT_METHOD(Reset),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void IntPair::ctor(int32_t a, int32_t b)
{
    first = a;
    second = b;
    initialised = true;
}

void IntPair::Reset()
{
    first = 0;
}
} // namespace Game::ScriptAssembly
