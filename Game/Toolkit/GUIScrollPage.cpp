#include "Game/Toolkit/GUIScrollPage.h"

#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
namespace
{
using QuellinEngine::GUI;
using QuellinEngine::Rect;
using QuellinEngine::Vector2;

constexpr int32_t kRows = 40;
constexpr float kRowHeight = 20;

void Log(const std::string& text)
{
    QuellinEngine::Debug::Log(System::String::FromUTF8("GUIScrollPage: " + text));
}

std::string Whole(float value)
{
    return std::to_string(static_cast<int32_t>(std::lround(value)));
}
} // namespace

void GUIScrollPage::OnGUI()
{
    GUI::Box(Rect(4, 4, 312, 232), "Log"_s);
    const Vector2 before = scroll;
    scroll = GUI::BeginScrollView(Rect(12, 26, 220, 160), scroll, Rect(0, 0, 300, kRows * kRowHeight));
    for (int32_t i = 0; i < kRows; ++i)
        GUI::Label(Rect(4, i * kRowHeight, 292, kRowHeight),
                   System::String::FromUTF8("Row " + std::to_string(i + 1) + ": contact at bearing " +
                                            std::to_string((i * 37) % 360)));
    GUI::EndScrollView();
    if (scroll.x != before.x || scroll.y != before.y)
        Log("scroll " + Whole(scroll.x) + "," + Whole(scroll.y));

    const float nowSlider = GUI::HorizontalSlider(Rect(12, 200, 220, 16), slider, 0, 100);
    if (nowSlider != slider)
        Log("slider " + Whole(nowSlider));
    slider = nowSlider;
    const float nowBar = GUI::VerticalScrollbar(Rect(260, 26, 16, 190), scrollbar, 10, 0, 100);
    if (nowBar != scrollbar)
        Log("scrollbar " + Whole(nowBar));
    scrollbar = nowBar;
}
} // namespace Game

SCRIPT_REFLECT(Game::GUIScrollPage, "Game", SCRIPT_FIELD(scroll), SCRIPT_FIELD(slider), SCRIPT_FIELD(scrollbar),
               SCRIPT_METHOD(OnGUI));
