// A test module linked into a player program for the end-to-end tap. Once the first scene has
// woken it adds, far from the game's own objects, a camera drawn last (depth 100, clearing only
// depth) looking along +z at a capsule collider 4 m across, 10 m ahead, so that the screen's
// centre lies on it. The capsule's script prints each mouse message it receives
// ("touch: OnMouseDown") and, in each Update with touches, every touch it reads
// ("touch: finger 0 Began at 667,375"). The game's build does not use mouse events, so the module
// turns them on as a build that does would have them. The script also opens the on-screen
// keyboard with the text "ship" and prints its text and state whenever they change
// ("touch: keyboard 'Ship ahoy' done true canceled false"), and each press of a game controller's
// A button as the input manager names it ("touch: joystick 1 button 14 down").
#include <cstdio>
#include <string>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace TouchTest
{
using scriptrt::Ref;
namespace QE = QuellinEngine;

void Print(const std::string& line)
{
    std::printf("touch: %s\n", line.c_str());
    std::fflush(stdout);
}

class TapTarget : public QE::CodeBehaviour
{
    SCRIPT_CLASS(TapTarget, QE::CodeBehaviour);

public:
    void OnMouseDown() { Print("OnMouseDown"); }
    void OnMouseUpAsButton() { Print("OnMouseUpAsButton"); }
    void OnMouseUp() { Print("OnMouseUp"); }
    Ref<QE::TouchScreenKeyboard> keyboard;
    Ref<System::String> lastReport;

    void Start() { keyboard = QE::TouchScreenKeyboard::Open("ship"_s); }
    void Update()
    {
        if (keyboard != nullptr)
        {
            const std::string report = "keyboard '" + keyboard->get_text()->ToUTF8() + "' done " +
                                       (keyboard->get_done() ? "true" : "false") + " canceled " +
                                       (keyboard->get_wasCanceled() ? "true" : "false");
            if (lastReport == nullptr || lastReport->ToUTF8() != report)
            {
                Print(report);
                lastReport = System::String::FromUTF8(report.c_str());
            }
        }
        if (QE::Input::GetKeyDown("joystick 1 button 14"_s))
            Print("joystick 1 button 14 down");
        Ref<scriptrt::Array<QE::Touch>> touches = QE::Input::get_touches();
        for (int32_t i = 0; i < touches->get_Length(); ++i)
        {
            const QE::Touch& touch = (*touches)[i];
            static const char* const kPhases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
            const int32_t phase = static_cast<int32_t>(touch.get_phase());
            Print("finger " + std::to_string(touch.get_fingerId()) + " " +
                  (phase >= 0 && phase < 5 ? kPhases[phase] : "?") + " at " +
                  std::to_string(int(touch.get_position().x)) + "," + std::to_string(int(touch.get_position().y)));
        }
    }
};

bool s_Added = false;

void AddTarget(int32_t, LoadedObjectLists&, int32_t)
{
    if (s_Added)
        return;
    s_Added = true;
    if (BuildSettings* build = GetBuildSettingsPtr())
        build->m_UsesOnMouseEvents = true;
    Ref<QE::GameObject> eye = QE::GameObject::New("Tap camera"_s);
    eye->get_transform()->set_position(QE::Vector3{1000, 1000, 1000});
    Ref<QE::Camera> camera = eye->AddComponent<QE::Camera>();
    camera->set_depth(100);
    camera->set_clearFlags(QE::CameraClearFlags::Depth);
    Ref<QE::GameObject> box = QE::GameObject::New("Tap target"_s);
    box->get_transform()->set_position(QE::Vector3{1000, 1000, 1010});
    box->get_transform()->set_localScale(QE::Vector3{4, 4, 4});
    box->AddComponent<QE::CapsuleCollider>();
    box->AddComponent<TapTarget>();
    Print("screen " + std::to_string(QE::Screen::get_width()) + "x" + std::to_string(QE::Screen::get_height()));
}

const bool s_Registered = GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&AddTarget);
} // namespace TouchTest

SCRIPT_REFLECT(TouchTest::TapTarget, "", SCRIPT_FIELD(keyboard), SCRIPT_FIELD(lastReport), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(OnMouseDown), SCRIPT_METHOD(OnMouseUpAsButton), SCRIPT_METHOD(OnMouseUp),
               SCRIPT_METHOD(Update));
