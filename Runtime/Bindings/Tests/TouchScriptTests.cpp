// QuellinEngine.Input's touches from script over the engine's touch input: the same frames the
// native snapshot holds, and the refusal of an index outside it.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/TouchInput.h"
#include "ScriptAPI/Input.h"

namespace
{
using QuellinEngine::Input;
using QuellinEngine::Touch;
using QuellinEngine::TouchPhase;

class ScriptTouches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        ResetTouchInput();
    }
    void TearDown() override
    {
        ShutdownTouchInput();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        Object::Destroy(input);
    }
    InputManager* input = nullptr;
};

TEST_F(ScriptTouches, ScriptsSeeTheNativeSnapshot)
{
    EXPECT_EQ(Input::get_touchCount(), 0);
    EXPECT_EQ("System.ArgumentException: Index out of bounds.", RaisedBy([] { Input::GetTouch(0); }));
    EXPECT_EQ("System.ArgumentException: Index out of bounds.", RaisedBy([] { Input::GetTouch(-1); }));

    QuellinTouchRecord touches[2] = {{11, 0, 10, 20, 1.0, 2}, {12, 0, 30, 40, 1.0, 1}};
    for (QuellinTouchRecord& touch : touches)
    {
        touch.previousX = touch.x;
        touch.previousY = touch.y;
    }
    ProcessTouchEvents(kTouchBegan, touches, 2, touches, 2);
    UpdateTouchFrame();
    ASSERT_EQ(Input::get_touchCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        TouchRecord native;
        ASSERT_TRUE(input->GetTouch(i, native));
        const Touch touch = Input::GetTouch(i);
        EXPECT_EQ(touch.get_fingerId(), native.fingerId);
        EXPECT_EQ(touch.get_position().x, native.position.x);
        EXPECT_EQ(touch.get_position().y, native.position.y);
        EXPECT_EQ(touch.get_tapCount(), native.tapCount);
        EXPECT_EQ(touch.get_phase(), TouchPhase::Began);
    }
    EXPECT_EQ(Input::get_touches()->get_Length(), 2);
    EXPECT_EQ("System.ArgumentException: Index out of bounds.", RaisedBy([] { Input::GetTouch(2); }));
}
} // namespace
