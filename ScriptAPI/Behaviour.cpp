#include "ScriptAPI/Behaviour.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
bool Behaviour::get_enabled()
{
    return SCRIPT_ICALL("QuellinEngine.Behaviour::get_enabled()", bool(Behaviour*))(this);
}

void Behaviour::set_enabled(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Behaviour::set_enabled(System.Boolean)", void(Behaviour*, bool))(this, value);
}

bool Behaviour::get_isActiveAndEnabled()
{
    return SCRIPT_ICALL("QuellinEngine.Behaviour::get_isActiveAndEnabled()", bool(Behaviour*))(this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Behaviour, "QuellinEngine", SCRIPT_PROPERTY(enabled),
               SCRIPT_PROPERTY(isActiveAndEnabled));
