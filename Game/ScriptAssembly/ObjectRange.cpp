#include "Game/ScriptAssembly/ObjectRange.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::ObjectRange, "Game.ScriptAssembly", SCRIPT_FIELD(target), SCRIPT_FIELD(minimum),
               SCRIPT_FIELD(maximum), SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<QuellinEngine::Object>, float, float)),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ObjectRange::ctor(Ref<QuellinEngine::Object> target_, float minimum_, float maximum_)
{
    target = target_;
    minimum = minimum_;
    maximum = maximum_;
}

} // namespace Game::ScriptAssembly
