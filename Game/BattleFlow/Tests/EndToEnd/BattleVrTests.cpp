// The battle's VR form end to end: the VR test player (the test headset, the game's screens in their
// VR form) headless on the project's data built as a VR build (the build settings list the test
// headset), opened straight into OpenSea on the virtual clock with seed 7. The battle set-up makes
// the VR rig and the HUD's two companions before the HUD, the HUD takes every element they hold in
// place of its own, the flat camera is off, and nothing throws; the capture of the frame from the
// rig's head camera, with the control panel floating before and below the head, must match
// vr/frame-000300.png. QUELLIN_UPDATE_BATTLE_VR=1 rewrites the reference instead.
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
const fs::path kLook = fs::path(QUELLIN_BATTLE_GOLDEN_FOLDER) / "vr";
const std::vector<int> kFrames = {300};

class BattleVr : public BuiltBundleTest
{
protected:
    BattleVr() : BuiltBundleTest("battle-vr", true) {}
};

TEST_F(BattleVr, TheBattleOpensWithTheRigAndTheHudsWorldSpaceCopiesSeenFromTheHead)
{
    fs::create_directories(root / "home");
    std::vector<std::string> arguments = HeadlessArguments(QUELLIN_VR_TEST_PLAYER, root / "container", "640x360@1");
    arguments.insert(arguments.end(), {"-StartScene", "OpenSea", "-BattleSeed", "7", "-frames", "310", "-screenshot",
                                       (root / "captures").string(), "-screenshot-frames", "300"});
    const auto start = std::chrono::steady_clock::now();
    const int status = RunChildProgram(arguments, root / "output.txt", root / "home");
    std::printf("the VR battle run took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const std::string output = ReadWholeFile(root / "output.txt");
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    EXPECT_EQ(output.find("NullReference"), std::string::npos) << output;
    EXPECT_NE(output.find("model 'Test Headset'"), std::string::npos) << "no VR device: " << output;
    EXPECT_NE(output.find("Battle set-up: "), std::string::npos) << output;
    // Every world-space copy the two companions hold: the marker controller's eleven (its five
    // windows, four texts, the rules' scrollbar and the music slider) and the panel's
    // twenty-four (its panels, texts, images, buttons, the throttle and the VR compass's four).
    EXPECT_NE(output.find("VR HUD: 35 elements taken from the companions\n"), std::string::npos) << output;
    if (std::getenv("QUELLIN_UPDATE_BATTLE_VR") != nullptr)
    {
        CaptureReferences::Rewrite(root / "captures", kLook, kFrames);
        GTEST_SKIP() << "rewrote the reference in " << kLook;
    }
    CaptureReferences::ExpectMatch(root / "captures", kLook, kFrames, "make it with QUELLIN_UPDATE_BATTLE_VR=1");
}
} // namespace
