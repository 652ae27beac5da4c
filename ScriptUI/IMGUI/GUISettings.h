#pragma once
// QuellinEngine.GUISettings: a skin's text-editing and cursor settings, read by the text fields
// and the cursor drawing. A negative flash speed (the default) means the platform's speed.
//
//     Ref<GUISettings> settings = GUI::get_skin()->get_settings();
//     float speed = settings->get_cursorFlashSpeed();   // 2 on this platform
#include "ScriptAPI/Color.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class GUISettings : public System::Object
{
    SCRIPT_CLASS(GUISettings, System::Object);

public:
    void ctor() {}

    bool get_doubleClickSelectsWord() { return m_DoubleClickSelectsWord; }
    bool get_tripleClickSelectsLine() { return m_TripleClickSelectsLine; }
    Color get_cursorColor() { return m_CursorColor; }
    // The cursor's blink cycle in seconds (shown for the first half); 0 keeps it shown.
    float get_cursorFlashSpeed();
    Color get_selectionColor() { return m_SelectionColor; }

    static float Internal_GetCursorFlashSpeed();

    bool m_DoubleClickSelectsWord = true;
    bool m_TripleClickSelectsLine = true;
    Color m_CursorColor = Color(1, 1, 1, 1);
    float m_CursorFlashSpeed = -1;
    Color m_SelectionColor = Color(0.5f, 0.5f, 1, 1);
};
} // namespace QuellinEngine
