// The event records, the dispatcher, the event system's selection and ordering, the standalone
// module driven by scripted mouse, touch and axis input, and the event trigger.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Player/ScreenManager.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Cursor.h"
#include "ScriptUI/EventSystems/EventTrigger.h"
#include "ScriptUI/EventSystems/Tests/EventTestKit.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/String.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::EventSystems;
using ED = EventDispatch;

// ---- records ---------------------------------------------------------------------------------

class PointerEventInfoTest : public EventWorldTest
{
};

TEST_F(PointerEventInfoTest, DefaultsAndThePressSetter)
{
    Ref<PointerEventInfo> e = PointerEventInfo::New(system);
    EXPECT_EQ(e->get_pointerId(), -1);
    EXPECT_TRUE(e->get_applyDragThreshold());
    ASSERT_NE(e->get_hoveredObjects().object(), nullptr);
    EXPECT_EQ(e->get_hoveredObjects()->get_Count(), 0);

    Ref<GameObject> a = GameObject::New("A"_s), b = GameObject::New("B"_s);
    e->set_pointerPress(a);
    EXPECT_EQ(e->get_previousPress().object(), nullptr);
    e->set_pointerPress(a); // the same object: previousPress unchanged
    EXPECT_EQ(e->get_previousPress().object(), nullptr);
    e->set_pointerPress(b);
    EXPECT_EQ(e->get_previousPress().object(), a.object());
    e->set_pointerPress(nullptr);
    EXPECT_EQ(e->get_previousPress().object(), b.object());
}

TEST_F(PointerEventInfoTest, CameraOfADestroyedRaycasterIsNone)
{
    Ref<GameObject> eye = GameObject::New("Eye"_s);
    Ref<ScreenRaycaster> raycaster = eye->AddComponent<ScreenRaycaster>();
    raycaster->camera = eye->AddComponent<Camera>();
    Ref<PointerEventInfo> e = PointerEventInfo::New(system);
    RaycastResult hit{};
    hit.m_GameObject = eye;
    hit.module = raycaster;
    e->set_pointerCurrentRaycast(hit);
    EXPECT_EQ(e->get_enterEventCamera().object(), raycaster->camera.object());
    QuellinEngine::Object::DestroyImmediate(raycaster);
    EXPECT_EQ(e->get_enterEventCamera().object(), nullptr);
}

class RaycastResultTest : public EventWorldTest
{
};

TEST_F(RaycastResultTest, ClearNormalValidityAndText)
{
    RaycastResult fresh{};
    EXPECT_EQ(fresh.worldNormal.y, 0.0f);
    RaycastResult cleared{};
    cleared.Clear();
    EXPECT_EQ(cleared.worldNormal.y, 1.0f);
    EXPECT_FALSE(cleared.IsValid());

    Ref<GameObject> target = GameObject::New("Target"_s);
    RaycastResult hit{};
    hit.m_GameObject = target;
    hit.module = root->GetComponent<ScreenRaycaster>();
    EXPECT_TRUE(hit.IsValid());
    EXPECT_NE(hit.ToString()->ToUTF8().find("Target"), std::string::npos);
    QuellinEngine::Object::DestroyImmediate(target);
    EXPECT_FALSE(hit.IsValid());
    EXPECT_EQ(hit.ToString()->ToUTF8(), "");
}

// ---- dispatch --------------------------------------------------------------------------------

class EventDispatchTest : public EventWorldTest
{
};

TEST_F(EventDispatchTest, EveryEligibleReceiverInComponentOrder)
{
    Ref<GameObject> target = GameObject::New("T"_s);
    Ref<EventProbe> first = target->AddComponent<EventProbe>();
    Ref<EventProbe> second = target->AddComponent<EventProbe>();
    Ref<PointerEventInfo> e = PointerEventInfo::New(system);
    first->throwOnDown = true;
    LogRecorder log;
    EXPECT_TRUE(ED::Execute<IPointerDownReceiver>(target, e, ED::get_pointerDownDispatch()));
    EXPECT_EQ(JoinEvents(), "T:Down T:Down"); // the throwing first does not stop the second
    EXPECT_EQ(log.Count("probe fault"), 1u);

    g_Events.clear();
    second->set_enabled(false);
    first->throwOnDown = false;
    EXPECT_TRUE(ED::Execute<IPointerDownReceiver>(target, e, ED::get_pointerDownDispatch()));
    EXPECT_EQ(JoinEvents(), "T:Down");

    g_Events.clear();
    target->SetActive(false);
    EXPECT_FALSE(ED::Execute<IPointerDownReceiver>(target, e, ED::get_pointerDownDispatch()));
    EXPECT_EQ(JoinEvents(), "");
}

TEST_F(EventDispatchTest, HierarchyDeliversAtOneLevelOnly)
{
    Ref<GameObject> grand = Box("G", 0, 0, 0, 0), parent = Box("P", 0, 0, 0, 0, 0, grand);
    Ref<GameObject> child = GameObject::New("C"_s);
    child->get_transform()->SetParent(parent->get_transform(), false);
    Ref<PointerEventInfo> e = PointerEventInfo::New(system);
    EXPECT_EQ(ED::GetEventHandler<IPointerClickReceiver>(child).object(), parent.object());
    EXPECT_EQ(JoinEvents(), "");
    EXPECT_EQ(ED::ExecuteHierarchy<IPointerClickReceiver>(child, e, ED::get_pointerClickDispatch()).object(),
              parent.object());
    EXPECT_EQ(JoinEvents(), "P:Click0");
    EXPECT_EQ(ED::ExecuteHierarchy<IPointerClickReceiver>(nullptr, e, ED::get_pointerClickDispatch()).object(),
              nullptr);
}

TEST_F(EventDispatchTest, RecordOfTheWrongKindIsLoggedPerReceiver)
{
    Ref<GameObject> target = Box("T", 0, 0, 0, 0);
    target->AddComponent<EventProbe>();
    LogRecorder log;
    Ref<UIEventInfo> plain = UIEventInfo::New(system);
    EXPECT_TRUE(ED::Execute<IPointerDownReceiver>(target, plain, ED::get_pointerDownDispatch()));
    EXPECT_EQ(JoinEvents(), "");
    EXPECT_EQ(log.Count("PointerEventInfo"), 2u);
}

// ---- event system ----------------------------------------------------------------------------

class EventSystemTest : public EventWorldTest
{
};

TEST_F(EventSystemTest, CompareOrdersCameraDepthThenDepthDistanceIndex)
{
    Ref<GameObject> near = GameObject::New("Near"_s), far = GameObject::New("Far"_s);
    Ref<ScreenRaycaster> front = near->AddComponent<ScreenRaycaster>();
    Ref<ScreenRaycaster> back = far->AddComponent<ScreenRaycaster>();
    front->camera = near->AddComponent<Camera>();
    back->camera = far->AddComponent<Camera>();
    front->camera->set_depth(5);
    back->camera->set_depth(1);
    auto make = [](Ref<ScreenRaycaster> m, int32_t depth, float distance, float index) {
        RaycastResult r{};
        r.module = m;
        r.depth = depth;
        r.distance = distance;
        r.index = index;
        return r;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        RaycastResult a, b;
        int32_t sign;
    } cases[] = {
        {make(back, 9, 0, 0), make(front, 0, 50, 5), 1},   // the deeper camera wins whatever else
        {make(front, 2, 10, 3), make(front, 1, 1, 0), -1}, // higher depth first
        {make(front, 1, 1, 3), make(front, 1, 2, 0), -1},  // nearer first
        {make(front, 1, 1, 0), make(front, 1, 1, 1), -1},  // lower index first
        {make(front, 1, 1, 1), make(front, 1, 1, 1), 0},
        {make(front, 1, nan, 1), make(front, 1, 0, 0), -1}, // NaN before every number
        {make(front, 1, nan, 1), make(front, 1, nan, 1), 0},
    };
    for (const Case& c : cases)
    {
        const int32_t got = EventSystem::CompareRaycastResults(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign);
        const int32_t back_ = EventSystem::CompareRaycastResults(c.b, c.a);
        EXPECT_EQ((back_ > 0) - (back_ < 0), -c.sign);
    }
}

TEST_F(EventSystemTest, ReentrantSelectLogsOnceAndTheOuterWins)
{
    Ref<GameObject> a = Box("A", 0, 0, 0, 0), b = Box("B", 0, 0, 0, 0);
    a->GetComponent<EventProbe>()->reselect = b;
    LogRecorder log;
    system->SetSelectedGameObject(a);
    EXPECT_EQ(system->get_currentSelectedGameObject().object(), a.object());
    EXPECT_EQ(log.Count(kLogTypeError, "B"), 1u);
    EXPECT_FALSE(system->get_isSelecting());
    g_Events.clear();
    system->SetSelectedGameObject(a); // the selected one again: nothing sent
    EXPECT_EQ(JoinEvents(), "");
    a->GetComponent<EventProbe>()->reselect = nullptr;
    QuellinEngine::Object::DestroyImmediate(a);
    system->SetSelectedGameObject(b);
    EXPECT_EQ(JoinEvents(), "B:Select");
}

TEST_F(EventSystemTest, TheFirstSupportedModuleIsIdleForAFrameAndASecondSystemNever)
{
    Box("T", 0, 0, 100, 100);
    Ref<GameObject> other = GameObject::New("Other"_s);
    Ref<EventSystem> second = other->AddComponent<EventSystem>();
    EXPECT_EQ(EventSystem::get_current().object(), system.object());
    input->mouse = Vector2{50, 50};
    input->down = true;
    Step(); // the module becomes current: no input processed this frame
    EXPECT_EQ(system->get_currentModule().object(), module.object());
    EXPECT_EQ(JoinEvents(), "");
    EXPECT_FALSE(system->IsPointerOverObject());
    input->down = true;
    Step();
    EXPECT_EQ(JoinEvents(), "T:Down T:PotentialDrag T:Enter");
    EXPECT_TRUE(system->IsPointerOverObject());
    EXPECT_EQ(second->get_currentModule().object(), nullptr);
}

// ---- standalone module -----------------------------------------------------------------------

class StandaloneInputModuleTest : public EventWorldTest
{
protected:
    void SetUp() override
    {
        EventWorldTest::SetUp();
        module->set_forceModuleActive(true);
        Step(); // activation frame
    }
    void Touch(int32_t finger, TouchPhase phase, float x, float y, TouchType type = TouchType::Direct)
    {
        (*input->touches)[0] = MakeTouch(finger, phase, x, y, type);
        input->touchCount = 1;
        Step();
        input->touchCount = 0;
    }
};

TEST_F(StandaloneInputModuleTest, ClassifyMoveDirection)
{
    struct Case
    {
        float x, y;
        NavigationDirection expected;
    } cases[] = {{0.5f, 0.5f, NavigationDirection::None},
                 {0.6f, 0.6f, NavigationDirection::Up},
                 {-1, 0.2f, NavigationDirection::Left},
                 {0, -1, NavigationDirection::Down},
                 {1, 0, NavigationDirection::Right}};
    for (const Case& c : cases)
        EXPECT_EQ(InputModuleBase::ClassifyMoveDirection(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(StandaloneInputModuleTest, ExitAndEnterAlongTheHierarchy)
{
    Ref<GameObject> parent = Box("P", 0, 0, 200, 100);
    Box("C", 0, 0, 100, 100, 1, parent);
    Box("D", 100, 0, 200, 100, 1, parent);
    input->mouse = Vector2{50, 50};
    Step();
    EXPECT_EQ(JoinEvents(), "C:Enter P:Enter");
    g_Events.clear();
    input->mouse = Vector2{150, 50};
    Step();
    EXPECT_EQ(JoinEvents(), "C:Exit D:Enter");
    g_Events.clear();
    input->mouse = Vector2{500, 500};
    Step();
    EXPECT_EQ(JoinEvents(), "P:Exit D:Exit");
}

TEST_F(StandaloneInputModuleTest, PressAndReleaseInOneFrameClicks)
{
    Box("A", 0, 0, 100, 100);
    input->mouse = Vector2{50, 50};
    Step();
    g_Events.clear();
    input->down = input->up = true;
    Step();
    EXPECT_EQ(JoinEvents(), "A:Down A:PotentialDrag A:Up A:Click1");
}

TEST_F(StandaloneInputModuleTest, MouseClickSeriesWithinThreeTenths)
{
    Box("A", 0, 0, 100, 100);
    input->mouse = Vector2{50, 50};
    Step();
    auto tap = [&] {
        input->down = true;
        Step(0.05);
        input->up = true;
        Step(0.05);
    };
    tap();
    g_Events.clear();
    world.Frame(0.15); // 0.25 s from press to press
    tap();
    EXPECT_NE(JoinEvents().find("A:Click2"), std::string::npos) << JoinEvents();
    g_Events.clear();
    world.Frame(0.25); // 0.35 s
    tap();
    EXPECT_NE(JoinEvents().find("A:Click1"), std::string::npos) << JoinEvents();
}

TEST_F(StandaloneInputModuleTest, PressOnAReleaseOnBDropsAndEndsTheDrag)
{
    Box("A", 0, 0, 100, 100);
    Box("B", 200, 0, 300, 100);
    input->mouse = Vector2{50, 50};
    Step();
    input->down = input->held = true;
    Step();
    input->mouse = Vector2{52, 50}; // inside the 5 px threshold: no drag yet
    Step();
    EXPECT_EQ(JoinEvents().find("BeginDrag"), std::string::npos) << JoinEvents();
    g_Events.clear();
    input->mouse = Vector2{250, 50};
    Step();
    input->up = true;
    input->held = false;
    Step();
    EXPECT_EQ(JoinEvents(), "A:Exit B:Enter A:BeginDrag A:Drag A:Up B:Drop A:EndDrag");
}

TEST_F(StandaloneInputModuleTest, ADragBeginningOnAParentEndsThePressOfTheChild)
{
    Ref<GameObject> parent = Box("P", 0, 0, 200, 100);
    Ref<GameObject> child = GameObject::New("C"_s);
    child->get_transform()->SetParent(parent->get_transform(), false);
    Ref<ScreenBox> box = child->AddComponent<ScreenBox>();
    box->x0 = 0;
    box->y0 = 0;
    box->x1 = 100;
    box->y1 = 100;
    box->depth = 1;
    child->AddComponent<PressOnly>();
    input->mouse = Vector2{50, 50};
    Step();
    g_Events.clear();
    input->down = input->held = true;
    Step();
    input->mouse = Vector2{70, 50};
    Step();
    input->up = true;
    input->held = false;
    Step();
    EXPECT_EQ(JoinEvents(), "C:Down P:PotentialDrag P:BeginDrag C:Up P:Drag P:Drop P:EndDrag");
}

TEST_F(StandaloneInputModuleTest, PressElsewhereDeselects)
{
    Ref<GameObject> a = Box("A", 0, 0, 100, 100);
    system->SetSelectedGameObject(a);
    g_Events.clear();
    input->mouse = Vector2{500, 500};
    input->down = true;
    Step();
    EXPECT_EQ(JoinEvents(), "A:Deselect");
    EXPECT_EQ(system->get_currentSelectedGameObject().object(), nullptr);
}

TEST_F(StandaloneInputModuleTest, NavigationRepeatsAfterTheDelayThenAtTheRate)
{
    Ref<GameObject> a = Box("A", 0, 0, 0, 0);
    system->SetSelectedGameObject(a);
    g_Events.clear();
    input->horizontal = 1;
    input->horizontalDown = true;
    std::vector<int> moveFrames;
    for (int frame = 0; frame < 40; ++frame)
    {
        const size_t before = g_Events.size();
        Step(0.02);
        if (g_Events.size() > before)
            moveFrames.push_back(frame);
    }
    // Frame 0 at once; the next after 0.5 s (frame 26 at 0.52 s), then every 0.1 s (> 0.1: 6 frames).
    ASSERT_GE(moveFrames.size(), 3u);
    EXPECT_EQ(moveFrames[0], 0);
    EXPECT_EQ(moveFrames[1], 26);
    EXPECT_EQ(moveFrames[2], 32);
    EXPECT_EQ(g_Events[0], "A:MoveRight");
    g_Events.clear();
    input->horizontal = 0.5f; // inside the dead zone: nothing
    Step(0.5);
    EXPECT_EQ(JoinEvents(), "");
    input->submitDown = true;
    Step();
    EXPECT_EQ(JoinEvents(), "A:Submit");
}

TEST_F(StandaloneInputModuleTest, TouchTapDragAndTheOddTouches)
{
    Box("A", 0, 0, 100, 100);
    Touch(3, TouchPhase::Began, 50, 50, TouchType::Indirect);
    EXPECT_EQ(JoinEvents(), "");
    Touch(4, TouchPhase::Ended, 50, 50); // first seen ended: press and release at once, forgotten
    EXPECT_EQ(JoinEvents(), "A:Enter A:Down A:PotentialDrag A:Up A:Click1 A:Exit");
    EXPECT_EQ(module->GetLastPointerRecord(4).object(), nullptr);
    g_Events.clear();
    Touch(5, TouchPhase::Began, 50, 50);
    Touch(5, TouchPhase::Moved, 60, 50);
    Touch(5, TouchPhase::Ended, 60, 50);
    EXPECT_EQ(JoinEvents(), "A:Enter A:Down A:PotentialDrag A:BeginDrag A:Drag A:Up A:Click1 A:EndDrag A:Exit");
}

TEST_F(StandaloneInputModuleTest, WithoutTheThresholdADragBeginsOnTheFirstMove)
{
    Ref<GameObject> a = Box("A", 0, 0, 100, 100);
    a->GetComponent<EventProbe>()->dragAtOnce = true;
    input->mouse = Vector2{50, 50};
    Step();
    input->down = input->held = true;
    Step();
    g_Events.clear();
    input->mouse = Vector2{51, 50};
    Step();
    EXPECT_EQ(JoinEvents(), "A:BeginDrag A:Drag");
}

TEST_F(StandaloneInputModuleTest, TheDefaultSourceIsAPlainInputSource)
{
    module->set_inputOverride(nullptr);
    Ref<InputSource> source = module->get_inputSource();
    ASSERT_NE(source.object(), nullptr);
    EXPECT_NE(source.object(), input.object()) << "a derived source is not taken";
    EXPECT_EQ(scriptrt::ObjectGetClass(source.object()), InputSource::Class());
    EXPECT_EQ(module->get_inputSource().object(), source.object());
}

class TouchInputModuleTest : public EventWorldTest
{
};

TEST_F(TouchInputModuleTest, TheMouseStandsInForTouchAndMovesOnlyWhileHeld)
{
    module->set_enabled(false);
    Ref<TouchInputModule> touch = root->AddComponent<TouchInputModule>();
    touch->set_inputOverride(input);
    touch->set_forceModuleActive(true);
    EXPECT_TRUE(touch->UsesMouseAsTouch());
    Box("A", 0, 0, 100, 100);
    Step(); // activation
    input->mouse = Vector2{50, 50};
    Step();
    EXPECT_EQ(JoinEvents(), "") << "no enter while the button is up";
    input->down = input->held = true;
    Step();
    input->mouse = Vector2{70, 50};
    Step();
    input->up = true;
    input->held = false;
    Step();
    EXPECT_EQ(JoinEvents(), "A:Enter A:Down A:PotentialDrag A:BeginDrag A:Drag A:Up A:Click1 A:EndDrag A:Exit");
}

// A screen whose pointer is locked.
class LockedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 240; }
    int32_t GetCursorLockMode() const override { return 1; }
};

TEST_F(StandaloneInputModuleTest, ALockedCursorExitsEverythingAndNeverDrags)
{
    Box("A", 0, 0, 100, 100);
    input->mouse = Vector2{50, 50};
    input->down = input->held = true;
    Step();
    EXPECT_EQ(JoinEvents(), "A:Down A:PotentialDrag A:Enter");
    g_Events.clear();
    LockedScreen locked;
    ScreenManager* previous = GetScreenManager();
    SetScreenManager(&locked);
    EXPECT_EQ(Cursor::get_lockState(), CursorLockMode::Locked);
    input->mouse = Vector2{80, 50};
    Step();
    SetScreenManager(previous);
    Ref<PointerEventInfo> left = module->GetLastPointerRecord(-1);
    EXPECT_EQ(left->get_position().x, -1.0f);
    EXPECT_EQ(left->get_delta().x, 0.0f);
    EXPECT_EQ(JoinEvents(), "A:Exit");
}

// ---- event trigger ---------------------------------------------------------------------------

class EventTriggerTest : public EventWorldTest
{
};

TEST_F(EventTriggerTest, EntriesRunInOrderAndARemovalEndsTheWalk)
{
    Ref<GameObject> object = GameObject::New("T"_s);
    Ref<EventTrigger> trigger = object->AddComponent<EventTrigger>();
    Ref<PointerEventInfo> e = PointerEventInfo::New(system);
    EXPECT_TRUE(ED::Execute<IPointerClickReceiver>(object, e, ED::get_pointerClickDispatch())); // no entries
    std::vector<std::string> calls;
    std::vector<std::string>* seen = &calls;
    auto add = [&](TriggerEventType type, const char* name, bool removeRest) {
        Ref<TriggerEntry> entry = TriggerEntry::New();
        EXPECT_EQ(entry->eventType, TriggerEventType::PointerClick);
        entry->eventType = type;
        entry->callback->AddListener(scriptrt::Lambda([seen, name, removeRest, trigger](Ref<UIEventInfo>) {
            seen->push_back(name);
            if (removeRest)
                trigger->get_triggers()->RemoveRange(1, trigger->get_triggers()->get_Count() - 1);
        }));
        trigger->get_triggers()->Add(entry);
    };
    add(TriggerEventType::PointerClick, "first", false);
    add(TriggerEventType::PointerDown, "down", false);
    add(TriggerEventType::PointerClick, "second", false);
    LogRecorder log;
    ED::Execute<IPointerClickReceiver>(object, e, ED::get_pointerClickDispatch());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    trigger->get_triggers()->Clear();
    add(TriggerEventType::PointerClick, "remover", true);
    add(TriggerEventType::PointerClick, "removed", false);
    ED::Execute<IPointerClickReceiver>(object, e, ED::get_pointerClickDispatch());
    EXPECT_EQ(calls, (std::vector<std::string>{"remover"}));
    EXPECT_EQ(log.lines.size(), 0u);
}
} // namespace
} // namespace UITests
