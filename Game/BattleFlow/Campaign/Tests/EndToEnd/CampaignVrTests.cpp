// The campaign map's VR form end to end: the VR test player (the test headset, the game's screens in
// their VR form) headless on the project's data built as a VR build (the build settings list the
// test headset), opened straight into "CampaignVR" on the virtual clock with a seed (the starting fleets are drawn).
// The map starts a new campaign, the screen's controller takes every widget from the two world-space panels in front of
// the head, and nothing throws; the capture of frame 360 (the headset's two eyes side by side, the test headset's head
// yawed a whole turn and so facing the map again) shows the map with both panels in each eye and must match
// vr/frame-000360.png. QUELLIN_UPDATE_CAMPAIGN_VR=1 rewrites the reference instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/AppFlow/Tests/EndToEnd/CaptureReferences.h"
#include "Tests/Support/BuiltBundleTest.h"
#include "Tests/Support/ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kLook = fs::path(QUELLIN_CAMPAIGN_WALK_FOLDER) / "vr";
const std::vector<int> kFrames = {360};

class CampaignVr : public BuiltBundleTest
{
protected:
    CampaignVr() : BuiltBundleTest("campaign-vr", true) {}
};

TEST_F(CampaignVr, TheMapOpensInTheVrPlayerWithEveryWidgetOnThePanelsInFrontOfTheHead)
{
    fs::create_directories(root / "home");
    std::vector<std::string> arguments = HeadlessArguments(QUELLIN_VR_TEST_PLAYER, root / "container", "320x160@1");
    arguments.insert(arguments.end(), {"-StartScene", "CampaignVR", "-BattleSeed", "7", "-frames", "370", "-screenshot",
                                       (root / "captures").string(), "-screenshot-frames", "360"});
    const auto start = std::chrono::steady_clock::now();
    const int status = RunChildProgram(arguments, root / "output.txt", root / "home");
    std::printf("the VR run took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const std::string output = ReadWholeFile(root / "output.txt");
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    EXPECT_NE(output.find("model 'Test Headset'"), std::string::npos) << "no VR device: " << output;
    EXPECT_NE(output.find("[campaign] new campaign on map 0, difficulty 1\n"), std::string::npos) << output;
    // Every widget the controller's table marks for the VR HUD (21) and the side panels (45).
    EXPECT_NE(output.find("[campaign] VR panels: 21 HUD and 45 side widgets taken over\n"), std::string::npos)
        << output;
    if (std::getenv("QUELLIN_UPDATE_CAMPAIGN_VR") != nullptr)
    {
        CaptureReferences::Rewrite(root / "captures", kLook, kFrames);
        GTEST_SKIP() << "rewrote the reference in " << kLook;
    }
    CaptureReferences::ExpectMatch(root / "captures", kLook, kFrames, "make it with QUELLIN_UPDATE_CAMPAIGN_VR=1");
}
} // namespace
