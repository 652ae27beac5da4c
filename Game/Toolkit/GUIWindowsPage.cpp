#include "Game/Toolkit/GUIWindowsPage.h"

#include <cmath>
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
using QuellinEngine::GUI;
using QuellinEngine::GUILayout;
using QuellinEngine::Rect;

void Log(const std::string& text)
{
    QuellinEngine::Debug::Log(System::String::FromUTF8("GUIWindowsPage: " + text));
}

std::string Whole(float value)
{
    return std::to_string(static_cast<int32_t>(std::lround(value)));
}

// "window 1 at 10,30 120x73" when the rectangle changed.
void Moved(int32_t id, const Rect& before, const Rect& after)
{
    if (before.get_x() == after.get_x() && before.get_y() == after.get_y() && before.get_width() == after.get_width() &&
        before.get_height() == after.get_height())
        return;
    Log("window " + std::to_string(id) + " at " + Whole(after.get_x()) + "," + Whole(after.get_y()) + " " +
        Whole(after.get_width()) + "x" + Whole(after.get_height()));
}
} // namespace

void GUIWindowsPage::OnGUI()
{
    if (!started)
    {
        helm = Rect(10, 30, 120, 60);
        sonar = Rect(90, 70, 130, 60);
        alertRect = Rect(170, 150, 130, 70);
        started = true;
    }
    GUI::Label(Rect(8, 4, 300, 20), "Drag a window by its title"_s);
    const Rect helmBefore = helm;
    helm = GUILayout::Window(1, helm, scriptrt::Bind<&GUIWindowsPage::DrawHelm>(this), "Helm"_s,
                             GUILayout::Options({GUILayout::Width(120)}));
    Moved(1, helmBefore, helm);
    const Rect sonarBefore = sonar;
    sonar = GUILayout::Window(2, sonar, scriptrt::Bind<&GUIWindowsPage::DrawSonar>(this), "Sonar"_s,
                              GUILayout::Options({GUILayout::Width(130)}));
    Moved(2, sonarBefore, sonar);
    if (alert)
        alertRect = GUI::ModalWindow(3, alertRect, scriptrt::Bind<&GUIWindowsPage::DrawAlert>(this), "Alert"_s);
}

void GUIWindowsPage::DrawHelm(int32_t)
{
    GUILayout::Label("Course 270"_s);
    if (GUILayout::Button("Ahead"_s))
        Log("clicked Ahead");
    GUI::DragWindow(Rect(0, 0, 10000, 20));
}

void GUIWindowsPage::DrawSonar(int32_t)
{
    const bool now = GUILayout::Toggle(ping, "Ping"_s);
    if (now != ping)
        Log(std::string("ping ") + (now ? "True" : "False"));
    ping = now;
    if (GUILayout::Button("Alert"_s) && !alert)
    {
        alert = true;
        Log("alert shown");
    }
    GUI::DragWindow(Rect(0, 0, 10000, 20));
}

void GUIWindowsPage::DrawAlert(int32_t)
{
    GUI::Label(Rect(10, 22, 110, 20), "Contact 045"_s);
    if (GUI::Button(Rect(35, 44, 60, 20), "OK"_s))
    {
        alert = false;
        Log("alert closed");
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::GUIWindowsPage, "Game", SCRIPT_FIELD(helm), SCRIPT_FIELD(sonar), SCRIPT_FIELD(alertRect),
               SCRIPT_FIELD(ping), SCRIPT_FIELD(alert), SCRIPT_FIELD(started), SCRIPT_METHOD(OnGUI),
               SCRIPT_METHOD(DrawHelm), SCRIPT_METHOD(DrawSonar), SCRIPT_METHOD(DrawAlert));
