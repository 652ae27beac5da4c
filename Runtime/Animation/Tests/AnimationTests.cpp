// The legacy Animation component: building states, playing, cross-fades, queues, the final
// sample of a stopped state and the manager's lists.
#include <gtest/gtest.h>

#include "Runtime/Animation/Tests/AnimationFixture.h"

TEST(Animation, PlaysAPositionClipOntoAChild)
{
    AnimationFixture f;
    Transform& turret = f.AddChild("Turret");
    AnimationClip& lift = f.Clip("Lift", kWrapClamp);
    AddLinearPosition(lift, "Turret", 0.0f, Vector3f(0, 0, 0), 2.0f, Vector3f(0, 4, 0));
    Animation& animation = f.Component({&lift});
    AnimationState* state = animation.GetState(&lift);
    ASSERT_NE(state, nullptr);
    animation.Play(state, Animation::kPlayAllLayers);
    f.UpdateAt(0.5);
    EXPECT_NEAR(turret.GetLocalPosition().y, 1.0f, 1e-4f);
    f.UpdateAt(1.5);
    EXPECT_NEAR(turret.GetLocalPosition().y, 3.0f, 1e-4f);
    // Past the end a clamped state stops itself and leaves its last pose.
    f.UpdateAt(2.5);
    EXPECT_FALSE(state->IsEnabled());
    EXPECT_NEAR(turret.GetLocalPosition().y, 4.0f, 1e-4f);
}
