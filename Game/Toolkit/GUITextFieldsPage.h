#pragma once
// GUITextFieldsPage: the immediate-mode GUI's text fields on a 320 x 240 screen: a "Name" field
// (GUI.TextField), a laid-out "Notes" area (GUILayout.TextArea) and a "PIN" password field
// showing '*' for each character. Each change is logged: "GUITextFieldsPage: name Hello",
// "GUITextFieldsPage: notes Two lines", "GUITextFieldsPage: password length 6" (never the
// password itself). Render scenes use it to type into fields through the on-screen keyboard.
//
//     Scene source: {"script": "Game.GUITextFieldsPage"} on the camera's game object
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/String.h"

namespace Game
{
class GUITextFieldsPage : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GUITextFieldsPage, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<System::String> fieldText;
    scriptrt::Ref<System::String> notes;
    scriptrt::Ref<System::String> password;

    void OnGUI();
};
} // namespace Game
