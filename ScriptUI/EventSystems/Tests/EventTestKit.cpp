#include "ScriptUI/EventSystems/Tests/EventTestKit.h"

#include <cstring>

#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UITests
{
using namespace QuellinEngine;
using namespace QuellinEngine::EventSystems;

std::vector<std::string> g_Events;

std::string JoinEvents()
{
    std::string text;
    for (const std::string& e : g_Events)
        text += (text.empty() ? "" : " ") + e;
    return text;
}

void EventProbe::Log(const std::string& event)
{
    g_Events.push_back(get_gameObject()->get_name()->ToUTF8() + ":" + event);
    if (event == "Select" && reselect.object() != nullptr)
        EventSystem::get_current()->SetSelectedGameObject(reselect);
    if (event == "Down" && throwOnDown)
        scriptrt::Throw(System::InvalidOperationException::New("probe fault"_s));
}

void PressOnly::Log(const char* event)
{
    g_Events.push_back(get_gameObject()->get_name()->ToUTF8() + ":" + event);
}

void EventProbe::ReceiveMove(Ref<AxisEventInfo> e)
{
    static const char* const names[] = {"Left", "Up", "Right", "Down", "None"};
    Log(std::string("Move") + names[int32_t(e->get_moveDirection())]);
}

float ScriptedInput::GetAxisRaw(Ref<System::String> name)
{
    const std::string n = name->ToUTF8();
    return n == "Horizontal" ? horizontal : (n == "Vertical" ? vertical : 0.0f);
}

bool ScriptedInput::GetButtonDown(Ref<System::String> name)
{
    const std::string n = name->ToUTF8();
    return (n == "Horizontal" && horizontalDown) || (n == "Submit" && submitDown);
}

void ScreenRaycaster::Raycast(Ref<PointerEventInfo> e, Ref<ResultList> results)
{
    const Vector2 p = e->get_position();
    Ref<scriptrt::Array<Ref<ScreenBox>>> boxes = Object::FindObjectsOfType<ScreenBox>();
    for (int32_t i = 0; i < boxes->get_Length(); ++i)
    {
        Ref<ScreenBox> box = boxes->data()[i];
        if (!box->get_isActiveAndEnabled() || p.x < box->x0 || p.x > box->x1 || p.y < box->y0 || p.y > box->y1)
            continue;
        RaycastResult r{};
        r.m_GameObject = box->get_gameObject();
        r.module = Ref<RaycasterBase>(this);
        r.depth = box->depth;
        r.index = float(results->get_Count());
        r.screenPosition = p;
        results->Add(r);
    }
}

Touch MakeTouch(int32_t finger, TouchPhase phase, float x, float y, TouchType type)
{
    // The record's layout is fixed (the native side copies it byte for byte).
    Touch t{};
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&t);
    const Vector2 position{x, y};
    std::memcpy(bytes + 0, &finger, 4);
    std::memcpy(bytes + 4, &position, 8);
    std::memcpy(bytes + 12, &position, 8);
    std::memcpy(bytes + 36, &phase, 4);
    std::memcpy(bytes + 40, &type, 4);
    return t;
}

void EventWorldTest::SetUp()
{
    UIWorldTest::SetUp();
    g_Events.clear();
    root = GameObject::New("EventSystem"_s);
    system = root->AddComponent<EventSystem>();
    input = root->AddComponent<ScriptedInput>();
    input->touches = scriptrt::Array<QuellinEngine::Touch>::New(4);
    module = root->AddComponent<StandaloneInputModule>();
    module->set_inputOverride(input);
    root->AddComponent<ScreenRaycaster>();
}

void EventWorldTest::TearDown()
{
    g_Events.clear();
    UIWorldTest::TearDown();
}

Ref<GameObject> EventWorldTest::Box(const char* name, float x0, float y0, float x1, float y1, int32_t depth,
                                    Ref<GameObject> parent)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    if (parent.object() != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    Ref<ScreenBox> box = object->AddComponent<ScreenBox>();
    box->x0 = x0;
    box->y0 = y0;
    box->x1 = x1;
    box->y1 = y1;
    box->depth = depth;
    object->AddComponent<EventProbe>();
    return object;
}

void EventWorldTest::Step(double seconds)
{
    world.Frame(seconds);
    input->down = input->up = false;
    input->horizontalDown = input->submitDown = false;
}
} // namespace UITests

SCRIPT_REFLECT(UITests::EventProbe, "UITests", SCRIPT_FIELD(reselect), SCRIPT_FIELD(throwOnDown),
               SCRIPT_FIELD(dragAtOnce), SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerEnterReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerExitReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerDownReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerUpReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPotentialDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IBeginDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IEndDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDropReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISelectReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDeselectReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IMoveReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISubmitReceiver));
SCRIPT_REFLECT(UITests::PressOnly, "UITests", SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerDownReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerUpReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver));
SCRIPT_REFLECT(UITests::ScriptedInput, "UITests", SCRIPT_FIELD(mousePresent), SCRIPT_FIELD(touchSupported),
               SCRIPT_FIELD(down), SCRIPT_FIELD(up), SCRIPT_FIELD(held), SCRIPT_FIELD(mouse), SCRIPT_FIELD(touches),
               SCRIPT_FIELD(touchCount), SCRIPT_FIELD(horizontal), SCRIPT_FIELD(vertical), SCRIPT_FIELD(horizontalDown),
               SCRIPT_FIELD(submitDown));
SCRIPT_REFLECT(UITests::ScreenBox, "UITests", SCRIPT_FIELD(x0), SCRIPT_FIELD(y0), SCRIPT_FIELD(x1), SCRIPT_FIELD(y1),
               SCRIPT_FIELD(depth));
SCRIPT_REFLECT(UITests::ScreenRaycaster, "UITests", SCRIPT_FIELD(camera));
