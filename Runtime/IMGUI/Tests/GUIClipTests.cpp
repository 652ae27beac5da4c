// The clip stack: cuts at the parent's edges, scroll offsets, the pointer in local coordinates,
// matrices and the balance checks.
#include "Runtime/IMGUI/GUIClip.h"

#include "Runtime/IMGUI/InputEvent.h"
#include "Tests/Support/LogRecorder.h"

#include <gtest/gtest.h>

namespace
{
class GUIClipFixture : public ::testing::Test
{
protected:
    GUIClipFixture()
    {
        event.type = InputEvent::kMouseDown;
        event.mousePosition = Vector2f(60, 70);
        event.delta = Vector2f(5, 5);
        GUIClipState::BeginOnGUI(clip, event);
    }
    GUIClipState clip;
    InputEvent event;
};

TEST_F(GUIClipFixture, TheRootKeepsAbsoluteCoordinates)
{
    EXPECT_EQ(event.mousePosition.x, 60.0f);
    EXPECT_EQ(event.mousePosition.y, 70.0f);
    EXPECT_TRUE(clip.m_MouseInsideClip);
    EXPECT_EQ(GUIClip::Unclip_Vector2(clip, Vector2f(1, 2)).x, 1.0f);
}

TEST_F(GUIClipFixture, AChildCutAtItsParentsEdgeKeepsLocalCoordinates)
{
    GUIClip::Push(clip, event, Rectf(50, 50, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(event.mousePosition.x, 10.0f);
    // Starts 20 left of the parent: cut at the edge, the scroll offset grows by the cut.
    GUIClip::Push(clip, event, Rectf(-20, 0, 60, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    const GUIClipEntry& top = clip.m_Stack.back();
    EXPECT_EQ(top.physicalRect, Rectf(50, 50, 40, 30));
    EXPECT_EQ(top.scrollOffset.x, -20.0f);
    EXPECT_EQ(event.mousePosition.x, 30.0f); // 60 - (50 - 20): the same as without the cut
    EXPECT_EQ(event.mousePosition.y, 20.0f);
    EXPECT_EQ(clip.m_VisibleRect, Rectf(20, 0, 40, 30));
    // The delta is recomputed per level.
    EXPECT_EQ(event.delta.x, 5.0f);
    GUIClip::Pop(clip, event);
    EXPECT_EQ(event.mousePosition.x, 10.0f);
}

TEST_F(GUIClipFixture, AChildOutsideItsParentHasNoWidth)
{
    GUIClip::Push(clip, event, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::Push(clip, event, Rectf(150, 10, 20, 20), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(clip.m_Stack.back().physicalRect.width, 0.0f);
    EXPECT_FALSE(clip.m_MouseInsideClip);
}

TEST_F(GUIClipFixture, ScrollOffsetsMoveThePointer)
{
    GUIClip::Push(clip, event, Rectf(0, 0, 200, 200), Vector2f(0, -50), Vector2f(0, 0), false);
    EXPECT_EQ(event.mousePosition.y, 120.0f);
    EXPECT_EQ(clip.m_VisibleRect.y, 50.0f);
}

TEST_F(GUIClipFixture, AScrollWheelEventKeepsItsDelta)
{
    GUIClipState wheelClip;
    InputEvent wheel;
    wheel.type = InputEvent::kScrollWheel;
    wheel.mousePosition = Vector2f(10, 10);
    wheel.delta = Vector2f(0, 3);
    GUIClipState::BeginOnGUI(wheelClip, wheel);
    GUIClip::Push(wheelClip, wheel, Rectf(5, 5, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(wheel.delta.y, 3.0f);
    GUIClip::Pop(wheelClip, wheel);
    EXPECT_EQ(wheel.delta.y, 3.0f);
}

TEST_F(GUIClipFixture, MatricesAndTheirRefusal)
{
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(clip, event, scale);
    EXPECT_EQ(event.mousePosition.x, 30.0f);
    EXPECT_EQ(GUIClip::Unclip_Vector2(clip, Vector2f(30, 35)).y, 70.0f);
    LogRecorder log;
    Matrix4x4f flat;
    flat.SetScale(Vector3f(1, 1, 0));
    GUIClip::SetMatrix(clip, event, flat);
    EXPECT_EQ(log.Count(kLogTypeError, "Ignoring invalid matrix assinged to GUI.matrix"), 1u);
    EXPECT_EQ(GUIClip::GetMatrix(clip).Get(0, 0), 2.0f);
}

TEST_F(GUIClipFixture, BalanceChecks)
{
    LogRecorder log;
    GUIClip::Pop(clip, event);
    EXPECT_EQ(log.Count(kLogTypeError, "Invalid GUIClip stack popping"), 1u);
    EXPECT_EQ(clip.m_Stack.size(), 1u);
    GUIClip::Push(clip, event, Rectf(10, 10, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::Push(clip, event, Rectf(1, 1, 5, 5), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClipState::EndOnGUI(clip, event);
    EXPECT_EQ(log.Count(kLogTypeError, "You are pushing more GUIClips than you are popping"), 1u);
    EXPECT_EQ(clip.m_Stack.size(), 2u);
    // The event's pointer is absolute again.
    EXPECT_EQ(event.mousePosition.x, 60.0f);
    EXPECT_EQ(event.delta.x, 5.0f);
    GUIClipState::Reset(clip);
    GUIClipState::EndOnGUI(clip, event);
    EXPECT_EQ(log.Count(kLogTypeError, "You are popping more GUIClips than you are pushing"), 1u);
    GUIClip::Push(clip, event, Rectf(1, 1, 5, 5), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(log.Count(kLogTypeError, "GUIClip pushing empty stack not allowed."), 1u);
}

TEST(GUIClip, TheClipTextureMatrixMapsTheRectangleInsideTheRing)
{
    const Matrix4x4f m = MakeGUIClipTextureMatrix(Rectf(10, 20, 100, 50));
    EXPECT_FLOAT_EQ(m.Get(0, 0) * 10 + m.Get(0, 3), 0.0625f);
    EXPECT_FLOAT_EQ(m.Get(0, 0) * 110 + m.Get(0, 3), 0.9375f);
    EXPECT_FLOAT_EQ(m.Get(1, 1) * 70 + m.Get(1, 3), 0.9375f);
    EXPECT_TRUE(std::isinf(MakeGUIClipTextureMatrix(Rectf(0, 0, 0, 5)).Get(0, 0)));
}
} // namespace
