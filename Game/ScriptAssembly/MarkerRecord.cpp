#include "Game/ScriptAssembly/MarkerRecord.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::MarkerRecord, "Game.ScriptAssembly", SCRIPT_FIELD(bounds), SCRIPT_FIELD(valueA),
               SCRIPT_FIELD(valueB), SCRIPT_FIELD(target),
               SCRIPT_METHOD_SIG(ctor, void(QuellinEngine::Rect, float, float, scriptrt::Ref<QuellinEngine::Object>)),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void MarkerRecord::ctor(Rect bounds_, float valueA_, float valueB_, Ref<QuellinEngine::Object> target_)
{
    bounds = bounds_;
    valueA = valueA_;
    valueB = valueB_;
    target = target_;
}

} // namespace Game::ScriptAssembly
