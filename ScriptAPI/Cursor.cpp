#include "ScriptAPI/Cursor.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
bool Cursor::get_visible()
{
    return SCRIPT_ICALL("QuellinEngine.Cursor::get_visible()", bool())();
}

void Cursor::set_visible(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Cursor::set_visible(System.Boolean)", void(bool))(value);
}

CursorLockMode Cursor::get_lockState()
{
    return CursorLockMode(SCRIPT_ICALL("QuellinEngine.Cursor::get_lockState()", int32_t())());
}

void Cursor::set_lockState(CursorLockMode value)
{
    SCRIPT_ICALL("QuellinEngine.Cursor::set_lockState(QuellinEngine.CursorLockMode)", void(int32_t))(int32_t(value));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Cursor, "QuellinEngine", SCRIPT_PROPERTY(visible), SCRIPT_PROPERTY(lockState));
