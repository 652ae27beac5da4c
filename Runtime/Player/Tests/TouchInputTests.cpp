#include "Runtime/Player/TouchInput.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Player/GUIEventQueue.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/ScreenManagerIPhone.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// A 1000 x 500 pixel screen, an input manager in the table, empty touch state and GUI queue.
// Fingers are driven by id; `all` is every finger down, as a view's event would list it.
class TouchInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellScreenState();
        GetShellScreenState().currentWidth = 1000;
        GetShellScreenState().currentHeight = 500;
        SetScreenManager(&screen);
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        ResetTouchInput();
        GetGUIEventQueue().Clear();
    }
    void TearDown() override
    {
        ShutdownTouchInput();
        GetGUIEventQueue().Clear();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        Object::Destroy(input);
        SetScreenManager(nullptr);
        ResetShellScreenState();
    }

    QuellinTouchRecord& Finger(uint64_t id)
    {
        for (QuellinTouchRecord& touch : down)
            if (touch.identifier == id)
                return touch;
        down.push_back(QuellinTouchRecord{id, 0, 0, 0, 0, 1});
        return down.back();
    }
    void Send(int32_t phase, uint64_t id, float x, float y, double time, const void* view = nullptr)
    {
        QuellinTouchRecord& touch = Finger(id);
        if (phase == kTouchBegan)
        {
            touch.previousX = x;
            touch.previousY = y;
        }
        else
        {
            touch.previousX = touch.x;
            touch.previousY = touch.y;
        }
        touch.x = x;
        touch.y = y;
        touch.timestamp = time;
        touch.view = view;
        const QuellinTouchRecord changed = touch;
        const std::vector<QuellinTouchRecord> all = down;
        ProcessTouchEvents(phase, &changed, 1, all.data(), int32_t(all.size()));
        if (phase == kTouchEnded || phase == kTouchCanceled)
            std::erase_if(down, [&](const QuellinTouchRecord& t) { return t.identifier == id; });
    }
    void Down(uint64_t id, float x, float y, double t = 0) { Send(kTouchBegan, id, x, y, t); }
    void Move(uint64_t id, float x, float y, double t = 0) { Send(kTouchMoved, id, x, y, t); }
    void Up(uint64_t id, float x, float y, double t = 0) { Send(kTouchEnded, id, x, y, t); }

    // The snapshot after one update.
    std::vector<TouchRecord> Update()
    {
        UpdateTouchFrame();
        std::vector<TouchRecord> touches;
        for (int32_t i = 0; i < int32_t(GetTouchCount()); ++i)
        {
            TouchRecord touch;
            EXPECT_TRUE(input->GetTouch(i, touch));
            touches.push_back(touch);
        }
        return touches;
    }

    ScreenManagerIPhone screen;
    InputManager* input = nullptr;
    std::vector<QuellinTouchRecord> down;
};

// ---- Frames of a touch's life -------------------------------------------------------------------

TEST_F(TouchInputTest, TapBetweenTwoUpdatesIsBeganThenEndedThenGone)
{
    Down(5, 100, 100);
    Up(5, 130, 100);
    std::vector<TouchRecord> frame = Update();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].phase, kTouchBegan);
    EXPECT_EQ(frame[0].fingerId, 0);
    frame = Update();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].phase, kTouchEnded);
    EXPECT_EQ(frame[0].fingerId, 0);
    EXPECT_EQ(frame[0].deltaPosition.x, 0.0f);
    EXPECT_EQ(frame[0].deltaPosition.y, 0.0f);
    EXPECT_TRUE(Update().empty());
}

TEST_F(TouchInputTest, FingerIdsAreKeptAndTheLowestFreeOneIsReused)
{
    Down(1, 10, 10);
    Down(2, 20, 20);
    Update();
    Up(1, 10, 10);
    std::vector<TouchRecord> frame = Update();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0].phase, kTouchEnded);
    EXPECT_EQ(frame[1].fingerId, 1);
    Down(3, 30, 30);
    frame = Update();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0].fingerId, 0);
    EXPECT_EQ(frame[0].phase, kTouchBegan);
    EXPECT_EQ(frame[1].fingerId, 1);
    EXPECT_EQ(frame[1].phase, kTouchStationary);
}

TEST_F(TouchInputTest, PhasesPositionsAndDeltasPerFrame)
{
    // Screen pixels come in with the origin top left and go out with it bottom left.
    Down(1, 100, 100, 1.0);
    std::vector<TouchRecord> frame = Update();
    EXPECT_EQ(frame[0].position.x, 100.0f);
    EXPECT_EQ(frame[0].position.y, 400.0f);
    EXPECT_EQ(frame[0].rawPosition.y, 100.0f);

    // Two moves in one frame: one Moved record with the summed delta and the last position.
    Move(1, 110, 100, 1.25);
    Move(1, 115, 90, 1.5);
    frame = Update();
    EXPECT_EQ(frame[0].phase, kTouchMoved);
    EXPECT_EQ(frame[0].deltaPosition.x, 15.0f);
    EXPECT_EQ(frame[0].deltaPosition.y, 10.0f);
    EXPECT_EQ(frame[0].position.x, 115.0f);
    EXPECT_FLOAT_EQ(frame[0].deltaTime, 0.5f);

    // Held still: Stationary, no movement, the last delta time kept.
    frame = Update();
    EXPECT_EQ(frame[0].phase, kTouchStationary);
    EXPECT_EQ(frame[0].deltaPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(frame[0].deltaTime, 0.5f);

    // A move right after a new touch began leaves it Began, with the movement.
    Down(2, 500, 250, 2.0);
    Move(2, 520, 250, 2.1);
    frame = Update();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[1].phase, kTouchBegan);
    EXPECT_EQ(frame[1].deltaPosition.x, 20.0f);
}

TEST_F(TouchInputTest, IgnoredAndMainViewSets)
{
    int toolbar = 0, overlay = 0, mainView = 0;
    SetViewTouchProcessing(&toolbar, 0);
    SetViewTouchProcessing(&overlay, 1);
    SetMainTouchView(&mainView, 500, 250);
    Send(kTouchBegan, 1, 50, 50, 0, &toolbar);
    EXPECT_TRUE(Update().empty());
    // Measured against the main view's 500 x 250 bounds: (250, 125) is the screen's centre.
    Send(kTouchBegan, 2, 250, 125, 0, &overlay);
    std::vector<TouchRecord> frame = Update();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].position.x, 500.0f);
    EXPECT_EQ(frame[0].position.y, 250.0f);
    // Back to its own measure once the view leaves the sets.
    SetViewTouchProcessing(&toolbar, 2);
    Send(kTouchBegan, 3, 50, 50, 0, &toolbar);
    EXPECT_EQ(Update().size(), 2u);
}

TEST_F(TouchInputTest, OutOfFreeTouchesAndStaleTouches)
{
    LogRecorder log;
    for (uint64_t id = 1; id <= 129; ++id)
        Down(id, 1, 1);
    EXPECT_EQ(log.Count(kLogTypeError, "Out of free touches!"), 1u);
    EXPECT_EQ(Update().size(), 128u);
    for (uint64_t id = 1; id <= 129; ++id)
        Up(id, 1, 1);
    Update();
    EXPECT_TRUE(Update().empty());

    // A finger the event no longer lists lost its end: Canceled in the next frame, then freed.
    Down(7, 10, 10);
    Update();
    down.clear();
    Down(8, 20, 20);
    EXPECT_EQ(log.Count(kLogTypeError, "Stale touch detected!"), 1u);
    std::vector<TouchRecord> frame = Update();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0].phase, kTouchCanceled);
    EXPECT_EQ(frame[1].phase, kTouchBegan);
    EXPECT_EQ(Update().size(), 1u);
}

// One event whose touches lie on views of different sizes: each touch is measured with its own
// view's bounds, whatever the touch before it used.
TEST_F(TouchInputTest, OneEventMeasuresEachTouchWithItsOwnView)
{
    struct Case
    {
        float viewWidth, viewHeight; // 0: screen pixels
        float x, y;
        float screenX, screenY;
    };
    const Case cases[] = {
        {500, 250, 100, 50, 200, 400},    // half-size view, scaled up
        {500, 250, 250, 125, 500, 250},   // the same view again
        {0, 0, 100, 50, 100, 450},        // screen pixels, y from the bottom
        {2000, 1000, 400, 200, 200, 400}, // double-size view, scaled down
        {500, 250, 50, 25, 100, 450},     // back to the half-size view
    };
    std::vector<QuellinTouchRecord> touches;
    for (const Case& c : cases)
    {
        QuellinTouchRecord touch{uint64_t(10 + touches.size()), 0, c.x, c.y, 1.0, 1};
        touch.previousX = c.x;
        touch.previousY = c.y;
        touch.viewWidth = c.viewWidth;
        touch.viewHeight = c.viewHeight;
        touches.push_back(touch);
    }
    const int32_t count = int32_t(touches.size());
    ProcessTouchEvents(kTouchBegan, touches.data(), count, touches.data(), count);
    std::vector<TouchRecord> frame = Update();
    ASSERT_EQ(frame.size(), touches.size());
    for (size_t i = 0; i < frame.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame[i].position.x, cases[i].screenX);
        EXPECT_EQ(frame[i].position.y, cases[i].screenY);
        EXPECT_EQ(frame[i].deltaPosition.x, 0.0f);
    }

    // Every finger moves in one event, listed in another order than the changed touches: none is
    // taken for stale, and each delta is measured in its own view.
    std::vector<QuellinTouchRecord> all = touches;
    for (QuellinTouchRecord& touch : touches)
    {
        touch.previousX = touch.x;
        touch.previousY = touch.y;
        touch.x += 10.0f;
    }
    std::reverse(all.begin(), all.end());
    LogRecorder log;
    ProcessTouchEvents(kTouchMoved, touches.data(), count, all.data(), count);
    EXPECT_EQ(log.Count(kLogTypeError, "Stale touch detected!"), 0u);
    frame = Update();
    ASSERT_EQ(frame.size(), touches.size());
    const float expectedDelta[] = {20.0f, 20.0f, 10.0f, 5.0f, 20.0f};
    for (size_t i = 0; i < frame.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame[i].phase, kTouchMoved);
        EXPECT_EQ(frame[i].deltaPosition.x, expectedDelta[i]);
    }

    // The same number of touches, one of them a finger never seen: the missing tracked one is stale.
    touches[2].identifier = 99;
    ProcessTouchEvents(kTouchMoved, touches.data(), count, touches.data(), count);
    EXPECT_EQ(log.Count(kLogTypeError, "Stale touch detected!"), 1u);
    frame = Update();
    ASSERT_EQ(frame.size(), 6u);
    EXPECT_EQ(frame[2].phase, kTouchCanceled);
    EXPECT_EQ(frame[5].fingerId, 5);
}

// Touches of one event on views that share one of their sizes: each is still measured with both
// of its own view's sizes.
TEST_F(TouchInputTest, ViewsSharingOneSizeAreStillToldApart)
{
    struct Case
    {
        float viewWidth, viewHeight;
        float screenX, screenY; // where (100, 50) in the view lands on the 1000 x 500 screen
    };
    const Case cases[] = {
        {500, 250, 200, 400},   {500, 500, 200, 450}, // the same width
        {250, 500, 400, 450},                         // the same height
        {500, 250, 200, 400},                         // the first view again
        {500, -0.0f, 200, 450},                       // no height, of either sign: the screen's height
        {500, 0.0f, 200, 450},
    };
    std::vector<QuellinTouchRecord> touches;
    for (const Case& c : cases)
    {
        QuellinTouchRecord touch{uint64_t(20 + touches.size()), 0, 100, 50, 1.0, 1};
        touch.previousX = 100;
        touch.previousY = 50;
        touch.viewWidth = c.viewWidth;
        touch.viewHeight = c.viewHeight;
        touches.push_back(touch);
    }
    const int32_t count = int32_t(touches.size());
    ProcessTouchEvents(kTouchBegan, touches.data(), count, touches.data(), count);
    const std::vector<TouchRecord> frame = Update();
    ASSERT_EQ(frame.size(), touches.size());
    for (size_t i = 0; i < frame.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame[i].position.x, cases[i].screenX);
        EXPECT_EQ(frame[i].position.y, cases[i].screenY);
    }
}

// Events that list every changed touch as all the touches: whichever order they come in, only a
// tracked finger missing from the list is stale, also when another finger is listed twice and
// fills the count.
TEST_F(TouchInputTest, EveryFingerInOneEventInAnyOrder)
{
    struct Case
    {
        const char* name;
        uint64_t listed[3];
        int32_t phases[3]; // the snapshot's phase per slot (fingers 1, 2, 3)
    };
    const Case cases[] = {
        {"in slot order", {1, 2, 3}, {kTouchMoved, kTouchMoved, kTouchMoved}},
        {"reversed", {3, 2, 1}, {kTouchMoved, kTouchMoved, kTouchMoved}},
        {"rotated", {3, 1, 2}, {kTouchMoved, kTouchMoved, kTouchMoved}},
        {"the first twice, the second missing", {1, 1, 3}, {kTouchMoved, kTouchCanceled, kTouchMoved}},
        {"the second twice, the first missing", {2, 3, 2}, {kTouchCanceled, kTouchMoved, kTouchMoved}},
        {"the last twice, the last but one missing", {3, 1, 3}, {kTouchMoved, kTouchCanceled, kTouchMoved}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetTouchInput();
        down.clear();
        for (uint64_t id = 1; id <= 3; ++id)
            Down(id, float(10 * id), 10);
        Update();
        QuellinTouchRecord event[3];
        for (int i = 0; i < 3; ++i)
        {
            event[i] = Finger(c.listed[i]);
            event[i].previousX = event[i].x;
            event[i].previousY = event[i].y;
            event[i].x += 4.0f;
        }
        LogRecorder log;
        ProcessTouchEvents(kTouchMoved, event, 3, event, 3);
        int32_t stale = 0;
        for (int32_t phase : c.phases)
            stale += phase == kTouchCanceled;
        EXPECT_EQ(log.Count(kLogTypeError, "Stale touch detected!"), uint32_t(stale));
        const std::vector<TouchRecord> frame = Update();
        ASSERT_EQ(frame.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(frame[i].fingerId, i);
            EXPECT_EQ(frame[i].phase, c.phases[i]);
            // A finger listed twice moved twice within the frame.
            const auto listings = std::count(std::begin(c.listed), std::end(c.listed), uint64_t(i + 1));
            if (c.phases[i] == kTouchMoved)
            {
                EXPECT_EQ(frame[i].deltaPosition.x, 4.0f * float(listings));
            }
        }
    }
}

TEST_F(TouchInputTest, NoTouchesReadAsNothingAndKeepTheMouse)
{
    Down(1, 300, 100);
    Update();
    Up(1, 300, 100);
    Update();
    const Vector2f mouse = input->GetMousePosition();
    Update();
    EXPECT_EQ(GetTouchCount(), 0u);
    TouchRecord untouched{};
    untouched.fingerId = 99;
    EXPECT_FALSE(input->GetTouch(0, untouched));
    EXPECT_FALSE(input->GetTouch(-1, untouched));
    EXPECT_EQ(untouched.fingerId, 99);
    EXPECT_EQ(input->GetMousePosition().x, mouse.x);
    EXPECT_EQ(input->GetMousePosition().y, 400.0f);
}

// ---- Mouse emulation and its GUI events ---------------------------------------------------------

TEST_F(TouchInputTest, FingersHoldMouseButtonsAndLiftingTheThirdSendsNoGUIEvent)
{
    Down(1, 100, 100);
    Down(2, 200, 100);
    Down(3, 300, 100);
    Update();
    for (int32_t key = 323; key <= 325; ++key)
        EXPECT_TRUE(input->GetKey(key)) << key;
    EXPECT_FLOAT_EQ(input->GetMousePosition().x, 200.0f);
    input->EndFrame();
    GetGUIEventQueue().Clear();
    Up(3, 300, 100);
    Update();
    EXPECT_TRUE(input->GetKey(323));
    EXPECT_TRUE(input->GetKey(324));
    EXPECT_FALSE(input->GetKey(325));
    EXPECT_TRUE(input->GetKeyUp(325));
    for (int32_t i = 0; i < GetGUIEventQueue().Count(); ++i)
        EXPECT_NE(GetGUIEventQueue().At(i).button, 2);
    for (int32_t i = 0; i < GetGUIEventQueue().Count(); ++i)
        EXPECT_NE(GetGUIEventQueue().At(i).type, InputEvent::kMouseUp);
}

TEST_F(TouchInputTest, ATapQueuesDownThenTwoUpsTheSecondNowhere)
{
    Down(1, 100, 100);
    Update();
    GUIEventQueue& queue = GetGUIEventQueue();
    ASSERT_EQ(queue.Count(), 2); // the pointer moved there, then went down
    EXPECT_EQ(queue.At(0).type, InputEvent::kMouseMove);
    EXPECT_EQ(queue.At(1).type, InputEvent::kMouseDown);
    // GUI positions count from the top.
    EXPECT_EQ(queue.At(1).mousePosition.y, 100.0f);
    queue.Clear();
    input->EndFrame();
    Move(1, 120, 100);
    Update();
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.At(0).type, InputEvent::kMouseDrag);
    EXPECT_EQ(queue.At(0).delta.x, 20.0f);
    queue.Clear();
    input->EndFrame();
    Up(1, 120, 100);
    Update();
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.At(0).type, InputEvent::kMouseUp);
    EXPECT_EQ(queue.At(0).mousePosition.x, 120.0f);
    EXPECT_EQ(queue.At(1).type, InputEvent::kMouseUp);
    EXPECT_EQ(queue.At(1).mousePosition.x, FLT_MAX);
    EXPECT_EQ(queue.At(1).mousePosition.y, 3.4028235e38f);
}

TEST_F(TouchInputTest, SimulationOffLeavesMouseKeysAlone)
{
    input->SetSimulateMouseWithTouches(false);
    Down(1, 100, 100);
    Update();
    EXPECT_FALSE(input->GetKey(323));
    EXPECT_EQ(input->GetMousePosition().x, 100.0f);
}

// ---- Acceleration store ---------------------------------------------------------------------------

TEST_F(TouchInputTest, AccelerationEventsBelongToOneInputFrame)
{
    AddAccelerationEvent(Vector3f(0, 0, -1), 1.0);
    AddAccelerationEvent(Vector3f(0, 1, 0), 1.25);
    std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(events[1].deltaTime, 0.25f);
    EXPECT_EQ(GetAcceleration().y, 1.0f);
    for (int i = 0; i < 200; ++i)
        AddAccelerationEvent(Vector3f(float(i), 0, 0), 2.0 + i);
    EXPECT_EQ(GetAccelerationEvents().size(), size_t(kMaxAccelerationEvents));
    EXPECT_EQ(GetAcceleration().x, 199.0f); // the current value follows even when the list is full
    UpdateTouchFrame();
    AddAccelerationEvent(Vector3f(1, 0, 0), 300.0);
    EXPECT_EQ(GetAccelerationEvents().size(), 1u);
}
} // namespace
