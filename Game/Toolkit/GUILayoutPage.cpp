#include "Game/Toolkit/GUILayoutPage.h"

#include <cstdio>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
namespace
{
using QuellinEngine::Color;
using QuellinEngine::GUI;
using QuellinEngine::GUILayout;
using QuellinEngine::Rect;

void Log(const std::string& text)
{
    QuellinEngine::Debug::Log(System::String::FromUTF8("GUILayoutPage: " + text));
}

std::string Channels(const Color& c)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%.2f,%.2f,%.2f", c.r, c.g, c.b);
    return text;
}

// One labelled channel: "Red 0.75" over a scrollbar of [0, 1] with a 0.1 thumb.
float Channel(const char* name, float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%s %.2f", name, value);
    GUILayout::Label(System::String::FromUTF8(text));
    return GUILayout::HorizontalScrollbar(value, 0.1f, 0.0f, 1.1f);
}
} // namespace

void GUILayoutPage::OnGUI()
{
    if (light.object() == nullptr)
        light = QuellinEngine::Object::FindObjectOfType<QuellinEngine::Light>();
    if (light.object() == nullptr)
        return;
    if (!started)
    {
        preset = -1;
        started = true;
    }
    const Color before = light->get_color();
    Color colour = before;

    GUILayout::BeginArea(Rect(8, 8, 166, 224), GUI::get_skin()->get_box());
    GUILayout::Label("Lamp"_s);
    auto names = scriptrt::Array<scriptrt::Ref<System::String>>::New(3);
    (*names)[0] = "Warm"_s;
    (*names)[1] = "Cold"_s;
    (*names)[2] = "Dim"_s;
    const int32_t nowPreset = GUILayout::Toolbar(preset, names);
    if (nowPreset != preset)
    {
        static const Color kPresets[] = {Color(1, 0.6f, 0.3f, 1), Color(0.4f, 0.6f, 1, 1), Color(0.3f, 0.3f, 0.3f, 1)};
        colour = kPresets[nowPreset];
        Log("preset " + std::string(nowPreset == 0 ? "Warm" : nowPreset == 1 ? "Cold" : "Dim"));
        preset = nowPreset;
    }
    const bool on = light->get_enabled();
    const bool nowOn = GUILayout::Toggle(on, "Lamp on"_s);
    if (nowOn != on)
    {
        light->set_enabled(nowOn);
        Log(std::string("lamp ") + (nowOn ? "True" : "False"));
    }
    GUILayout::Space(6);
    colour.r = Channel("Red", colour.r);
    colour.g = Channel("Green", colour.g);
    colour.b = Channel("Blue", colour.b);
    GUILayout::EndArea();

    if (colour.r != before.r || colour.g != before.g || colour.b != before.b)
    {
        light->set_color(colour);
        Log("colour " + Channels(colour));
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::GUILayoutPage, "Game", SCRIPT_FIELD(light), SCRIPT_FIELD(preset), SCRIPT_FIELD(started),
               SCRIPT_METHOD(OnGUI));
