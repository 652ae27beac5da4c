#include "Runtime/Player/GUIEventQueue.h"

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoop.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
InputEvent Make(int32_t type, int32_t display, float x = 0.0f)
{
    InputEvent event(display);
    event.type = type;
    event.mousePosition = Vector2f(x, 0.0f);
    return event;
}

// A GUI that uses the events whose x is negative, and records what it saw.
class RecordingGUI : public GUIEventDispatcher
{
public:
    void SetCurrentEvent(int32_t display, const InputEvent& event) override
    {
        current.push_back(std::to_string(display) + ":" + std::to_string(event.type));
    }
    void Dispatch(InputEvent& event) override
    {
        dispatched.push_back(event.type);
        if (event.mousePosition.x < 0.0f)
            event.type = InputEvent::kUsed;
    }
    std::vector<std::string> current;
    std::vector<int32_t> dispatched;
};

TEST(GUIEventQueue, FindPopAndErase)
{
    GUIEventQueue queue;
    InputEvent out = Make(InputEvent::kMouseDrag, 5);
    EXPECT_FALSE(queue.PopFront(out));
    EXPECT_EQ(out.type, InputEvent::kMouseDrag); // untouched
    EXPECT_EQ(queue.Find(0), nullptr);
    queue.Push(Make(InputEvent::kMouseDown, 0, 1));
    queue.Push(Make(InputEvent::kMouseDown, 1, 2));
    queue.Push(Make(InputEvent::kMouseUp, 0, 3));
    ASSERT_NE(queue.Find(0), nullptr);
    EXPECT_EQ(queue.Find(0)->mousePosition.x, 3.0f); // the later of the two
    EXPECT_EQ(queue.Find(7), nullptr);
    queue.Erase(1);
    queue.Erase(9); // out of range: nothing
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.At(1).mousePosition.x, 3.0f);
    ASSERT_TRUE(queue.PopFront(out));
    EXPECT_EQ(out.mousePosition.x, 1.0f);
    EXPECT_EQ(queue.Count(), 1);
}

TEST(GUIEventQueue, ConsumptionSkipsMovesAndDropsUsedEvents)
{
    GUIEventQueue queue;
    queue.Push(Make(InputEvent::kMouseMove, 0, 5));
    queue.Push(Make(InputEvent::kMouseDown, 0, -1));
    queue.Push(Make(InputEvent::kMouseUp, 0, 7));
    queue.Push(Make(InputEvent::kMouseUp, 0, -2));
    queue.Push(Make(InputEvent::kMouseMove, 2, 9));
    RecordingGUI gui;
    ConsumeGUIEvents(queue, gui);
    // The latest event of each display is its current one, a move included.
    EXPECT_EQ(gui.current, (std::vector<std::string>{"0:1", "2:2"}));
    EXPECT_EQ(gui.dispatched, (std::vector<int32_t>{0, 1, 1}));
    ASSERT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.At(0).type, InputEvent::kMouseMove);
    EXPECT_EQ(queue.At(1).mousePosition.x, 7.0f);
    EXPECT_EQ(queue.At(2).displayIndex, 2);
}
} // namespace

namespace
{
TEST(GUIEventQueue, TheEndOfTheFrameEmptiesTheQueue)
{
    // The player loop's GUI-event phase: what no GUI dispatch used is gone before the next frame.
    PlayerLoopCallback* saved[kPlayerLoopEntryCount];
    std::copy(PlayerLoopCallbacks, PlayerLoopCallbacks + kPlayerLoopEntryCount, saved);
    InstallPlayerLoopCallbacks();
    ASSERT_NE(PlayerLoopCallbacks[89], nullptr);
    GetGUIEventQueue().Push(Make(InputEvent::kMouseUp, 0, 10));
    GetGUIEventQueue().Push(Make(InputEvent::kMouseUp, 0, 3.4028235e38f));
    PlayerLoopCallbacks[89]();
    EXPECT_EQ(GetGUIEventQueue().Count(), 0);
    std::copy(saved, saved + kPlayerLoopEntryCount, PlayerLoopCallbacks);
}
} // namespace
