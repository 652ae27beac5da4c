#include "ScriptUI/Controls/Tests/ControlTestKit.h"

#include <map>

#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UITests
{
using namespace QuellinEngine;
using namespace QuellinEngine::EventSystems;
using QuellinEngine::UI::Selectable;

namespace
{
std::map<const void*, std::vector<RecordingGraphic::Fade>> g_Fades;
}

std::vector<RecordingGraphic::Fade>& RecordingGraphic::Fades()
{
    return g_Fades[this];
}

void RecordingGraphic::FadeToColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha)
{
    Fades().push_back({target, duration, false});
    Graphic::FadeToColor(target, duration, ignoreTimeScale, useAlpha);
}

void RecordingGraphic::FadeToAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    Fades().push_back({Color(0, 0, 0, alpha), duration, true});
    Graphic::FadeToAlpha(alpha, duration, ignoreTimeScale);
}

void RecordingAnimatorLink::ResetTrigger(GameObject& object, Ref<System::String> trigger)
{
    calls.push_back(object.get_name()->ToUTF8() + ":Reset:" + trigger->ToUTF8());
}

void RecordingAnimatorLink::SetTrigger(GameObject& object, Ref<System::String> trigger)
{
    calls.push_back(object.get_name()->ToUTF8() + ":Set:" + trigger->ToUTF8());
}

void ControlWorldTest::SetUp()
{
    ImageWorldTest::SetUp();
    g_Fades.clear();
    systemObject = GameObject::New("EventSystem"_s);
    system = systemObject->AddComponent<EventSystem>();
    EventSystem::set_current(system);
    canvas = MakeCanvas();
    canvasTransform = canvas->get_transform();
}

void ControlWorldTest::TearDown()
{
    UI::SelectableAnimatorLink::Install(nullptr);
    ImageWorldTest::TearDown();
    g_Fades.clear();
    EventSystem::set_current(nullptr);
}

Ref<PointerEventInfo> ControlWorldTest::Pointer(PointerButton button, Ref<GameObject> press)
{
    Ref<PointerEventInfo> e = PointerEventInfo::New(system);
    e->set_button(button);
    e->set_pointerPress(press);
    return e;
}

Ref<AxisEventInfo> ControlWorldTest::Move(NavigationDirection d)
{
    Ref<AxisEventInfo> e = AxisEventInfo::New(system);
    e->set_moveDirection(d);
    return e;
}

Ref<UIEventInfo> ControlWorldTest::Plain()
{
    return UIEventInfo::New(system);
}

Ref<RecordingGraphic> ControlWorldTest::GraphicOf(const Ref<Selectable>& s)
{
    return scriptrt::As<RecordingGraphic>(s->get_transitionGraphic());
}
} // namespace UITests

SCRIPT_REFLECT(UITests::RecordingGraphic, "UITests");
