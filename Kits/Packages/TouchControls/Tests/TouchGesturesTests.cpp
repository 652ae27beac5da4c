// The touch-gesture package fed scripted touches frame by frame: taps against drags (time and
// radius), tap counts, the object a tap's ray picks through the layer mask, touches that belong to
// the interface, pinches with their deltas and end, and input that makes no sense.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kits/Packages/TouchControls/TouchGestures.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/EventSystems/EventInfo.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "ScriptUI/EventSystems/InputModules.h"
#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace TouchGesturesTest
{
using scriptrt::Ref;
using namespace QuellinEngine;
using namespace QuellinEngine::EventSystems;

// Touches the test sets for the next frame.
class ScriptedTouches : public InputSource
{
    SCRIPT_CLASS(ScriptedTouches, InputSource);

public:
    bool get_touchSupported() override { return true; }
    int32_t get_touchCount() override { return count; }
    Touch GetTouch(int32_t i) override { return (*touches)[i]; }

    Ref<scriptrt::Array<Touch>> touches;
    int32_t count;
};

// An interface panel: everything inside its screen rectangle is the interface's.
class PanelRaycaster : public RaycasterBase
{
    SCRIPT_CLASS(PanelRaycaster, RaycasterBase);

public:
    void Raycast(Ref<PointerEventInfo> e, Ref<ResultList> results) override
    {
        const Vector2 p = e->get_position();
        if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1)
            return;
        RaycastResult r{};
        r.m_GameObject = get_gameObject();
        r.module = Ref<RaycasterBase>(this);
        r.screenPosition = p;
        results->Add(r);
    }
    Ref<QuellinEngine::Camera> get_eventCamera() override { return nullptr; }

    float x0, y0, x1, y1;
};
} // namespace TouchGesturesTest

SCRIPT_REFLECT(TouchGesturesTest::ScriptedTouches, "TouchGesturesTest", SCRIPT_FIELD(touches), SCRIPT_FIELD(count));
SCRIPT_REFLECT(TouchGesturesTest::PanelRaycaster, "TouchGesturesTest", SCRIPT_FIELD(x0), SCRIPT_FIELD(y0),
               SCRIPT_FIELD(x1), SCRIPT_FIELD(y1));

namespace
{
using namespace TouchGesturesTest;
using TouchControls::Gesture;
using TouchControls::GestureHandler;
using TouchControls::TouchGestures;

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "QuellinEngine.UI.dll", "Assembly-CSharp-firstpass.dll",
                                "TouchControlsTests.dll"};
    return options;
}
const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

Touch MakeTouch(int32_t finger, TouchPhase phase, float x, float y)
{
    // The record's layout is fixed (the native side copies it byte for byte).
    Touch t{};
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&t);
    const Vector2 position{x, y};
    std::memcpy(bytes + 0, &finger, 4);
    std::memcpy(bytes + 4, &position, 8);
    std::memcpy(bytes + 12, &position, 8);
    std::memcpy(bytes + 36, &phase, 4);
    return t;
}

std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
}

std::string Picked(const Ref<Gesture>& g)
{
    return g->pickedObject == nullptr ? "none" : g->pickedObject->get_name()->ToUTF8();
}

class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 240; }
};

Ref<QuellinEngine::GameObject> Crate(const char* name, Vector3 position, int32_t layer)
{
    Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New(System::String::FromUTF8(name));
    object->get_transform()->set_position(position);
    object->set_layer(layer);
    AddComponentOfClass(*static_cast<::GameObject*>(object->GetCachedPtr()),
                        TypeManager::Get().ClassNameToClassID("BoxCollider"));
    return object;
}

// One frame's touches: finger, phase, x, y.
struct Contact
{
    int32_t finger;
    TouchPhase phase;
    float x, y;
};
using Frames = std::vector<std::vector<Contact>>;

class TouchGesturesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(true);
        saved = GetCameraHooks();
        CameraHooks hooks = saved;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 320;
            h = 240;
        };
        SetCameraHooks(hooks);
        previousScreen = GetScreenManager();
        SetScreenManager(&screen);
        Ref<QuellinEngine::GameObject> eye = QuellinEngine::GameObject::New("Eye"_s);
        eye->set_tag("MainCamera"_s);
        Ref<QuellinEngine::Camera> camera = eye->AddComponent<QuellinEngine::Camera>();
        camera->set_pixelRect(Rect(0, 0, 320, 240));
        Crate("Crate", Vector3{0, 0, 10}, 0);

        Ref<QuellinEngine::GameObject> events = QuellinEngine::GameObject::New("EventSystem"_s);
        events->AddComponent<EventSystem>();
        input = events->AddComponent<ScriptedTouches>();
        input->touches = scriptrt::Array<Touch>::New(12);
        panel = events->AddComponent<PanelRaycaster>();
        panel->x0 = 0;
        panel->y0 = 200;
        panel->x1 = 320;
        panel->y1 = 240; // the top 40 pixels

        TouchGestures::ResetState();
        TouchGestures::S().inputOverride = input;
        TouchGestures::S().pixelsPerPoint = 1.0f;
        TouchGestures::S().pickLayers = -5;
        Journal().clear();
        handlers = {
            scriptrt::Lambda(
                [](Ref<Gesture> g) { Journal().push_back("tap" + std::to_string(g->tapCount) + " " + Picked(g)); }),
            scriptrt::Lambda([](Ref<Gesture> g) {
                Journal().push_back("drag " + Number(g->deltaPosition.x) + "," + Number(g->deltaPosition.y));
            }),
            scriptrt::Lambda([](Ref<Gesture> g) {
                Journal().push_back("swipe " + Number(g->deltaPosition.x) + "," + Number(g->deltaPosition.y));
            }),
            scriptrt::Lambda([](Ref<Gesture> g) { Journal().push_back("in " + Number(g->pinchDelta)); }),
            scriptrt::Lambda([](Ref<Gesture> g) { Journal().push_back("out " + Number(g->pinchDelta)); }),
            scriptrt::Lambda([](Ref<Gesture> g) { Journal().push_back("end " + std::to_string(g->touchCount)); }),
        };
        TouchGestures::add_OnTap(handlers[0]);
        TouchGestures::add_OnDrag(handlers[1]);
        TouchGestures::add_OnSwipe(handlers[2]);
        TouchGestures::add_OnPinchIn(handlers[3]);
        TouchGestures::add_OnPinchOut(handlers[4]);
        TouchGestures::add_OnPinchEnd(handlers[5]);
        Step({}); // the driver's first frame
    }
    void TearDown() override
    {
        TouchGestures::remove_OnTap(handlers[0]);
        TouchGestures::remove_OnDrag(handlers[1]);
        TouchGestures::remove_OnSwipe(handlers[2]);
        TouchGestures::remove_OnPinchIn(handlers[3]);
        TouchGestures::remove_OnPinchOut(handlers[4]);
        TouchGestures::remove_OnPinchEnd(handlers[5]);
        handlers.clear();
        TouchGestures::S().inputOverride = nullptr;
        DestroySceneObjects();
        GetRuntimeSceneManager()->ActivateFirstScene();
        SetCameraHooks(saved);
        SetScreenManager(previousScreen);
        world.Stop();
    }
    void Step(const std::vector<Contact>& contacts, double seconds = 0.05)
    {
        input->count = static_cast<int32_t>(contacts.size());
        for (size_t i = 0; i < contacts.size(); ++i)
            (*input->touches)[i] = MakeTouch(contacts[i].finger, contacts[i].phase, contacts[i].x, contacts[i].y);
        world.Frame(seconds);
    }
    std::vector<std::string> Play(const Frames& frames, double seconds = 0.05)
    {
        Journal().clear();
        for (const auto& contacts : frames)
            Step(contacts, seconds);
        Step({}, seconds);
        return Journal();
    }

    VirtualFrameWorld world;
    CameraHooks saved;
    FixedScreen screen;
    ScreenManager* previousScreen = nullptr;
    Ref<ScriptedTouches> input;
    Ref<PanelRaycaster> panel;
    scriptrt::vector<Ref<GestureHandler>> handlers;
};

constexpr TouchPhase B = TouchPhase::Began;
constexpr TouchPhase M = TouchPhase::Moved;
constexpr TouchPhase S = TouchPhase::Stationary;
constexpr TouchPhase E = TouchPhase::Ended;
constexpr TouchPhase C = TouchPhase::Canceled;

TEST_F(TouchGesturesTest, OneFingerGivesTapsDragsAndSwipesByTimeAndRadius)
{
    struct Case
    {
        const char* what;
        Frames frames;
        std::vector<std::string> expected;
        double seconds = 0.05; // a frame
    };
    const std::vector<Case> cases = {
        {"a quick touch on the crate", {{{0, B, 160, 120}}, {{0, E, 162, 121}}}, {"tap1 Crate"}},
        {"a quick touch beside it", {{{0, B, 20, 20}}, {{0, E, 20, 20}}}, {"tap1 none"}},
        {"held past the tap time", {{{0, B, 160, 120}}, {{0, S, 160, 120}}, {{0, E, 160, 120}}}, {}, 0.2},
        {"cancelled", {{{0, B, 160, 120}}, {{0, C, 160, 120}}}, {}},
        {"within the radius it stays a tap",
         {{{0, B, 100, 100}}, {{0, M, 109, 100}}, {{0, E, 109, 100}}},
         {"tap1 none"}},
        {"past the radius it drags, and lifts as a swipe",
         {{{0, B, 100, 100}}, {{0, M, 105, 100}}, {{0, M, 115, 100}}, {{0, M, 115, 90}}, {{0, E, 120, 90}}},
         {"drag 10,0", "drag 0,-10", "swipe 20,-10"}},
        {"a drag cancelled is no swipe", {{{0, B, 100, 100}}, {{0, M, 130, 100}}, {{0, C, 130, 100}}}, {"drag 30,0"}},
    };
    for (const Case& c : cases)
    {
        TouchGestures::ResetState();
        EXPECT_EQ(Play(c.frames, c.seconds), c.expected) << c.what;
    }
}

TEST_F(TouchGesturesTest, TapsThatFollowCloselyCountUp)
{
    const Frames tap = {{{0, B, 160, 120}}, {{0, E, 160, 120}}};
    Journal().clear();
    for (const auto& frame : tap)
        Step(frame);
    for (const auto& frame : tap)
        Step(frame);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"tap1 Crate", "tap2 Crate"}));

    // Too late, or too far from the last one: a first tap again.
    Journal().clear();
    Step({}, 0.5);
    for (const auto& frame : tap)
        Step(frame);
    Step({{1, B, 40, 40}});
    Step({{1, E, 40, 40}});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"tap1 Crate", "tap1 none"}));
}

TEST_F(TouchGesturesTest, TheRayPicksOnlyThroughThePickLayers)
{
    TouchGestures::S().pickLayers = 1 << 9;
    EXPECT_EQ(Play({{{0, B, 160, 120}}, {{0, E, 160, 120}}}), (std::vector<std::string>{"tap1 none"}));
    Crate("Buoy", Vector3{0, 0, 20}, 9); // behind the crate, on the picked layer
    TouchGestures::ResetState();
    EXPECT_EQ(Play({{{0, B, 160, 120}}, {{0, E, 160, 120}}}), (std::vector<std::string>{"tap1 Buoy"}));
}

TEST_F(TouchGesturesTest, TouchesThatStartOnTheInterfaceAreTheInterfaces)
{
    // Down on the panel, dragged into the world and lifted: nothing; then a world tap works.
    EXPECT_EQ(Play({{{0, B, 160, 220}}, {{0, M, 160, 120}}, {{0, E, 160, 120}}}), std::vector<std::string>{});
    EXPECT_EQ(Play({{{0, B, 160, 120}}, {{0, E, 160, 120}}}), (std::vector<std::string>{"tap1 Crate"}));
    // A pinch one of whose fingers is on the panel is no pinch, until both lift.
    EXPECT_EQ(Play({{{0, B, 100, 120}, {1, B, 160, 220}}, {{0, M, 80, 120}, {1, M, 160, 230}}, {{0, E, 80, 120}}}),
              std::vector<std::string>{});
    // Switched off, the panel takes nothing.
    panel->set_enabled(false);
    EXPECT_EQ(Play({{{0, B, 160, 220}}, {{0, E, 160, 220}}}), (std::vector<std::string>{"tap1 none"}));
}

TEST_F(TouchGesturesTest, TwoFingersPinchInAndOutAndEndOnce)
{
    // Both down together, apart, together, then one lifts: the other finger gives nothing more
    // until every finger is up.
    EXPECT_EQ(Play({{{0, B, 100, 120}, {1, B, 200, 120}},
                    {{0, S, 100, 120}, {1, M, 210, 120}},
                    {{0, S, 100, 120}, {1, M, 190, 120}},
                    {{0, S, 100, 120}, {1, S, 190, 120}},
                    {{0, M, 130, 120}, {1, E, 190, 120}},
                    {{0, M, 170, 120}},
                    {{0, E, 170, 120}}}),
              (std::vector<std::string>{"out 10", "in 20", "end 1"}));
    // A second finger joining a one-finger touch turns it into a pinch: no tap, no swipe.
    EXPECT_EQ(Play({{{0, B, 100, 120}},
                    {{0, M, 130, 120}},
                    {{0, M, 120, 120}, {1, B, 200, 120}},
                    {{0, S, 120, 120}, {1, M, 210, 120}},
                    {{0, E, 120, 120}, {1, E, 210, 120}}}),
              (std::vector<std::string>{"drag 30,0", "out 10", "end 0"}));
    // Afterwards a tap is a tap again.
    EXPECT_EQ(Play({{{2, B, 160, 120}}, {{2, E, 160, 120}}}), (std::vector<std::string>{"tap1 Crate"}));
}

TEST_F(TouchGesturesTest, NonsenseInputChangesNothingAndNeverFails)
{
    // Ten fingers at once, ending off the screen, then a finger that vanishes without ending.
    std::vector<Contact> ten, tenEnded;
    for (int32_t i = 0; i < 10; ++i)
    {
        ten.push_back({i, B, 10.0f * float(i), 50});
        tenEnded.push_back({i, E, -500.0f, 99999.0f});
    }
    EXPECT_EQ(Play({ten, tenEnded}), (std::vector<std::string>{"end 0"}));
    EXPECT_EQ(Play({{{3, B, 50, 50}}, {}}), std::vector<std::string>{});
    // Twelve touches reported: only ten are read.
    input->count = 12;
    for (int32_t i = 0; i < 12; ++i)
        (*input->touches)[i] = MakeTouch(i, B, 5, 5);
    world.Frame(0.05);
    Step({});
    EXPECT_EQ(Play({{{4, B, 160, 120}}, {{4, E, 160, 120}}}), (std::vector<std::string>{"tap1 Crate"}));
}
} // namespace
