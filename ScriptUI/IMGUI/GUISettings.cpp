#include "ScriptUI/IMGUI/GUISettings.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
float GUISettings::get_cursorFlashSpeed()
{
    if (m_CursorFlashSpeed >= 0)
        return m_CursorFlashSpeed;
    return Internal_GetCursorFlashSpeed();
}

float GUISettings::Internal_GetCursorFlashSpeed()
{
    return SCRIPT_ICALL("QuellinEngine.GUISettings::Internal_GetCursorFlashSpeed()", float())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUISettings, "QuellinEngine", SCRIPT_FIELD(m_DoubleClickSelectsWord),
               SCRIPT_FIELD(m_TripleClickSelectsLine), SCRIPT_FIELD(m_CursorColor), SCRIPT_FIELD(m_CursorFlashSpeed),
               SCRIPT_FIELD(m_SelectionColor), SCRIPT_CTOR(), SCRIPT_PROPERTY(doubleClickSelectsWord),
               SCRIPT_PROPERTY(tripleClickSelectsLine), SCRIPT_PROPERTY(cursorColor), SCRIPT_PROPERTY(cursorFlashSpeed),
               SCRIPT_PROPERTY(selectionColor), SCRIPT_METHOD(Internal_GetCursorFlashSpeed));
