// The player's feed from the VR device to the VR controller package, over the test headset: each
// frame the controllers' records take their hands, and the hands' tracked nodes give the
// controllers their poses (place and turn), as the device reported them that frame.
#include <cmath>

#include <gtest/gtest.h>

#include "Classes/VrControllerFeed.h"
#include "Kits/Packages/VrController/VrInputSource.h"
#include "Runtime/Player/VR/Tests/VRTestSupport.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Tests/Support/TestHeadset/TestHeadset.h"

namespace
{
using VrController::VrInputSource;
using VrController::VrPose;
using VrController::VrRole;

class VRControllerFeed : public VRHeadsetTest
{
protected:
    void SetUp() override
    {
        VRHeadsetTest::SetUp();
        VrInputSource::Get().Reset();
        saved = GetVRControllerListener();
        InstallVrControllerFeed();
    }
    void TearDown() override
    {
        SetVRControllerListener(saved);
        VrInputSource::Get().Reset();
        VRHeadsetTest::TearDown();
    }
    VRControllerListener saved = nullptr;
};

TEST_F(VRControllerFeed, TheHandNodesGiveTheControllersTheirPosesEachFrame)
{
    VRDevice& device = StartHeadset();
    TestHeadset::Settings& settings = TestHeadset::GetSettings();
    settings.controllerCount = 2; // no hand in their names: the first is the right hand, the second the left
    device.Update();
    VrPose pose{};
    EXPECT_GE(VrInputSource::Get().ControllerIndex(VrRole::Left), 0);
    EXPECT_GE(VrInputSource::Get().ControllerIndex(VrRole::Right), 0);
    EXPECT_FALSE(VrInputSource::Get().Pose(VrRole::Left, pose)) << "no hand nodes reported: no pose";

    settings.handNodes = true;
    settings.handPositions[0][0] = -0.35f;
    settings.handPositions[1][2] = 0.6f;
    // The right hand turned 90 degrees about y.
    settings.handRotations[1][1] = std::sqrt(0.5f);
    settings.handRotations[1][3] = std::sqrt(0.5f);
    device.Update();
    ASSERT_TRUE(VrInputSource::Get().Pose(VrRole::Left, pose));
    EXPECT_FLOAT_EQ(pose.x, -0.35f);
    EXPECT_FLOAT_EQ(pose.y, -0.3f);
    EXPECT_TRUE(pose.rotated);
    EXPECT_FLOAT_EQ(pose.qw, 1.0f);
    ASSERT_TRUE(VrInputSource::Get().Pose(VrRole::Right, pose));
    EXPECT_FLOAT_EQ(pose.z, 0.6f);
    EXPECT_NEAR(pose.qy, std::sqrt(0.5f), 1e-6f);

    // The next frame's poses replace them.
    settings.handPositions[0][0] = 0.1f;
    device.Update();
    ASSERT_TRUE(VrInputSource::Get().Pose(VrRole::Left, pose));
    EXPECT_FLOAT_EQ(pose.x, 0.1f);
}
} // namespace
