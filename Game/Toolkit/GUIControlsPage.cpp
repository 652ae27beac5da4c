#include "Game/Toolkit/GUIControlsPage.h"

#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Debug.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
namespace
{
using QuellinEngine::Color;
using QuellinEngine::GUI;
using QuellinEngine::Rect;

scriptrt::Ref<QuellinEngine::Texture2D> MakeChecker()
{
    auto texture = QuellinEngine::Texture2D::New(8, 4, 4, false);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            texture->SetPixel(x, y,
                              ((x / 2 + y / 2) % 2) == 0 ? Color(0.95f, 0.75f, 0.2f, 1) : Color(0.1f, 0.3f, 0.6f, 1));
    texture->set_filterMode(0);
    texture->Apply();
    return texture;
}

void Log(scriptrt::Ref<System::String> text)
{
    QuellinEngine::Debug::Log(System::String::Concat("GUIControlsPage: "_s, text));
}
} // namespace

void GUIControlsPage::OnGUI()
{
    if (checker.object() == nullptr)
        checker = MakeChecker();
    GUI::Box(Rect(4, 4, 312, 232), "Bridge"_s);
    GUI::Label(Rect(12, 24, 140, 20), "Course 270, all ahead"_s);
    GUI::Label(Rect(12, 44, 140, 20), "<b>Bold</b> and <color=#ffcc00>gold</color>"_s);
    GUI::Label(Rect(12, 64, 60, 20), "A label far too long for its place"_s);
    if (GUI::Button(Rect(12, 88, 70, 26), "Fire"_s))
        Log("clicked Fire"_s);
    if (GUI::RepeatButton(Rect(88, 88, 70, 26), QuellinEngine::GUIContent::Temp("Hold"_s)))
        ++held;
    const bool nowSonar = GUI::Toggle(Rect(12, 122, 140, 22), sonar, "Sonar"_s);
    if (nowSonar != sonar)
        Log(System::String::Concat("sonar "_s, nowSonar ? "True"_s : "False"_s));
    sonar = nowSonar;
    auto names = scriptrt::Array<scriptrt::Ref<System::String>>::New(3);
    (*names)[0] = "Stop"_s;
    (*names)[1] = "Half"_s;
    (*names)[2] = "Full"_s;
    const int32_t nowSpeed = GUI::Toolbar(Rect(12, 152, 150, 24), speed, names);
    if (nowSpeed != speed)
        Log(System::String::Concat("speed "_s, System::String::FromUTF8(std::to_string(nowSpeed))));
    speed = nowSpeed;

    // The checker (2:1) into squares: stretched, cropped, fitted.
    GUI::DrawTexture(Rect(172, 24, 40, 40), checker, QuellinEngine::ScaleMode::StretchToFill);
    GUI::DrawTexture(Rect(218, 24, 40, 40), checker, QuellinEngine::ScaleMode::ScaleAndCrop);
    GUI::DrawTexture(Rect(264, 24, 40, 40), checker, QuellinEngine::ScaleMode::ScaleToFit);

    // A tinted group and a disabled one, each cutting what leaves it.
    GUI::BeginGroup(Rect(172, 80, 136, 60));
    GUI::set_color(Color(0.6f, 1.0f, 0.6f, 1));
    GUI::Button(Rect(0, 0, 136, 26), "Tinted"_s);
    GUI::Label(Rect(100, 30, 100, 20), "cut at the edge"_s);
    GUI::set_color(Color(1, 1, 1, 1));
    GUI::EndGroup();
    GUI::BeginGroup(Rect(172, 150, 136, 60));
    GUI::set_enabled(false);
    GUI::Button(Rect(0, 0, 136, 26), "Disabled"_s);
    GUI::Toggle(Rect(0, 30, 136, 22), true, "Locked"_s);
    GUI::set_enabled(true);
    GUI::EndGroup();
}
} // namespace Game

SCRIPT_REFLECT(Game::GUIControlsPage, "Game", SCRIPT_FIELD(sonar), SCRIPT_FIELD(speed), SCRIPT_FIELD(held),
               SCRIPT_FIELD(checker), SCRIPT_METHOD(OnGUI));
