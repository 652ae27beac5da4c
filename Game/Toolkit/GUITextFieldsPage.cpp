#include "Game/Toolkit/GUITextFieldsPage.h"

#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
using QuellinEngine::GUI;
using QuellinEngine::GUILayout;
using QuellinEngine::Rect;
using scriptrt::Ref;

void Log(Ref<System::String> text)
{
    QuellinEngine::Debug::Log(System::String::Concat("GUITextFieldsPage: "_s, text));
}

Ref<System::String> OrEmpty(Ref<System::String> text)
{
    return text.object() != nullptr ? text : System::String::Empty();
}
} // namespace

void GUITextFieldsPage::OnGUI()
{
    fieldText = OrEmpty(fieldText);
    notes = OrEmpty(notes);
    password = OrEmpty(password);

    GUI::Label(Rect(10, 6, 300, 20), "Name"_s);
    Ref<System::String> name = GUI::TextField(Rect(10, 26, 200, 24), fieldText);
    if (!System::String::Equals(name, fieldText))
        Log(System::String::Concat("name "_s, name));
    fieldText = name;

    GUILayout::BeginArea(Rect(10, 56, 200, 90));
    GUILayout::Label("Notes"_s);
    Ref<System::String> area = GUILayout::TextArea(notes, GUILayout::Options({GUILayout::Height(44)}));
    if (!System::String::Equals(area, notes))
        Log(System::String::Concat("notes "_s, area));
    notes = area;
    GUILayout::EndArea();

    GUI::Label(Rect(10, 150, 300, 20), "PIN"_s);
    Ref<System::String> pin = GUI::PasswordField(Rect(10, 170, 200, 24), password, u'*');
    if (!System::String::Equals(pin, password))
        Log(System::String::FromUTF8("password length " + std::to_string(pin->get_Length())));
    password = pin;
}
} // namespace Game

SCRIPT_REFLECT(Game::GUITextFieldsPage, "Game", SCRIPT_FIELD(fieldText), SCRIPT_FIELD(notes), SCRIPT_FIELD(password),
               SCRIPT_METHOD(OnGUI));
