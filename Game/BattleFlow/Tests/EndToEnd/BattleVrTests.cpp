// The battle's VR form end to end: the VR test player (the test headset, the game's screens in their
// VR form) headless on the project's data built as a VR build (the build settings list the test
// headset, which the VR build keeps on), opened straight into OpenSea on the virtual clock with
// seed 7. The battle set-up makes the VR rig and the HUD's two companions before the HUD, the HUD
// takes every element they hold in place of its own, the flat camera is off, and nothing throws;
// the capture of the frame from the rig's head camera (the headset's two eyes side by side, once
// the head's turn of a degree a frame has come round to the front), with the control panel
// floating before and below the head, must match vr/frame-000360.png. QUELLIN_UPDATE_BATTLE_VR=1
// rewrites the reference instead.
//
// A battle played by the controller (BattleVr.TwoRoundsPlayedByTheController...): the quick battle
// of seed 7 with one ship a side, started from the flat menu scene (-StartScene Menu: the script's
// frames are timed from that start), its first two rounds played by the test headset's right controller as
// vr/controller-turn.input scripts them: in round 1 the ray on the ship, on the world-space panel's Move, on the sea
// for the heading, the throttle dragged, Move again and End turn; in round 2 the panel's Fire, the gun's icon on the
// panel, the sea for the gun's bearing, the throttle for the range, the red fire button and End turn; during the
// computer's turn the view-mode buttons "1:2" and "1:1" (the rig at half scale and back). Trigger presses all. The
// "[battle] " lines to the third round's first turn must be those of the same battle played by touch in the flat form
// (Tests/PlayedBattle's touch-turns.log, which the played-battle tests keep true), the computer's replies included.
//
// A VR build's boot (BootSceneLoaderInAVrBuild): started without a scene, the boot opens the VR
// menu scene "MenuVR" (the menu with the VR rig) in place of the flat "Menu"; its home screen comes
// up, and the capture of frame 360 (the head round to the front again) shows the home panel placed
// before the head in both eyes, as vr/menu/frame-000360.png (QUELLIN_UPDATE_BATTLE_VR=1 rewrites
// it too).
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
const std::vector<int> kFrames = {360};

class BattleVr : public BuiltBundleTest
{
protected:
    BattleVr() : BuiltBundleTest("battle-vr", true) {}

    // The VR test player with `arguments` (after the program), timed as `what`; its exit status,
    // and its output in `output`.
    int Run(const std::vector<std::string>& arguments, const char* what, std::string& output)
    {
        fs::create_directories(root / "home");
        const auto start = std::chrono::steady_clock::now();
        const int status = RunChildProgram(arguments, root / "output.txt", root / "home");
        std::printf("the %s took %.1f s\n", what,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        output = ReadWholeFile(root / "output.txt");
        return status;
    }
};

TEST_F(BattleVr, TheBattleOpensWithTheRigAndTheHudsWorldSpaceCopiesSeenFromTheHead)
{
    std::vector<std::string> arguments = HeadlessArguments(QUELLIN_VR_TEST_PLAYER, root / "container", "640x360@1");
    arguments.insert(arguments.end(), {"-StartScene", "OpenSea", "-BattleSeed", "7", "-frames", "370", "-screenshot",
                                       (root / "captures").string(), "-screenshot-frames", "360"});
    std::string output;
    ASSERT_EQ(Run(arguments, "VR battle run", output), 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    EXPECT_EQ(output.find("NullReference"), std::string::npos) << output;
    EXPECT_NE(output.find("model 'Test Headset'"), std::string::npos) << "no VR device: " << output;
    EXPECT_NE(output.find("Battle set-up: "), std::string::npos) << output;
    // Every world-space copy the two companions hold: the marker controller's twelve (its five
    // windows, four texts, the rules' scrollbar and rows and the music slider) and the panel's
    // thirty (its panels, texts, images, buttons, the throttle, the VR compass's four, the unit
    // list's four and the weapon icons' two).
    EXPECT_NE(output.find("VR HUD: 42 elements taken from the companions\n"), std::string::npos) << output;
    if (std::getenv("QUELLIN_UPDATE_BATTLE_VR") != nullptr)
    {
        CaptureReferences::Rewrite(root / "captures", kLook, kFrames);
        GTEST_SKIP() << "rewrote the reference in " << kLook;
    }
    CaptureReferences::ExpectMatch(root / "captures", kLook, kFrames, "make it with QUELLIN_UPDATE_BATTLE_VR=1");
}
// The "[battle] " lines of `text` from the first to the line starting with `last`, that one too.
std::string BattleLinesUpTo(const std::string& text, const std::string& last)
{
    std::string lines;
    for (const std::string& line : SplitLines(text))
    {
        if (line.rfind("[battle] ", 0) != 0)
            continue;
        lines += line + "\n";
        if (line.rfind(last, 0) == 0)
            break;
    }
    return lines;
}

TEST_F(BattleVr, TwoRoundsPlayedByTheControllerGiveTheOrdersOfTheSameRoundsPlayedByTouch)
{
    std::vector<std::string> arguments =
        HeadlessWalkArguments(QUELLIN_VR_TEST_PLAYER, root / "container", kLook / "controller-turn.input", "320x180@1");
    arguments.insert(arguments.end(), {"-StartScene", "Menu", "-QuickBattle", "OpenSea", "-BattleSeed", "7",
                                       "-BattleHuman", "1", "-BattleBudget", "150", "-frames", "2720"});
    std::string output;
    ASSERT_EQ(Run(arguments, "VR rounds", output), 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    // The headset stays on in the VR build, so its controller is read.
    EXPECT_NE(output.find("vr: enabled true"), std::string::npos) << output;
    const std::string roundsEnd = "[battle] turn 5 ";
    const std::string played = BattleLinesUpTo(output, roundsEnd);
    const fs::path touchLog = fs::path(QUELLIN_CONTENT_SOURCES).parent_path() / "Tests/PlayedBattle/touch-turns.log";
    const std::string byTouch = BattleLinesUpTo(ReadWholeFile(touchLog), roundsEnd);
    ASSERT_NE(byTouch.find(roundsEnd), std::string::npos) << touchLog;
    EXPECT_NE(played.find("[battle] order move heading 30.0 power 1.00\n"), std::string::npos) << played;
    // The gun chosen on the panel's icons, its bearing by the ray on the sea, its range by the throttle.
    EXPECT_NE(played.find("[battle] order fire heading 175.0 power 1.00 "), std::string::npos) << played;
    EXPECT_EQ(played, byTouch) << "the rounds played by the controller differ from the ones played by touch";
    // The view-mode buttons scale the rig from the battle's 8000 to half and back.
    const size_t half = output.find("VR view mode 1: rig scale 4000\n");
    EXPECT_NE(half, std::string::npos) << output;
    EXPECT_NE(output.find("VR view mode 0: rig scale 8000\n", half == std::string::npos ? 0 : half), std::string::npos)
        << output;
}

class BootSceneLoaderInAVrBuild : public BuiltBundleTest
{
protected:
    BootSceneLoaderInAVrBuild() : BuiltBundleTest("boot-vr", true) {}
};

TEST_F(BootSceneLoaderInAVrBuild, OpensTheVrMenuSceneWithTheHomePanelBeforeTheHead)
{
    fs::create_directories(root / "home");
    std::vector<std::string> arguments = HeadlessArguments(QUELLIN_VR_TEST_PLAYER, root / "container", "640x360@1");
    arguments.insert(arguments.end(),
                     {"-frames", "370", "-screenshot", (root / "captures").string(), "-screenshot-frames", "360"});
    const int status = RunChildProgram(arguments, root / "output.txt", root / "home");
    const std::string output = ReadWholeFile(root / "output.txt");
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    EXPECT_EQ(output.find("couldn't be loaded"), std::string::npos) << "the VR menu scene is not built: " << output;
    EXPECT_NE(output.find("vr: enabled true"), std::string::npos) << output;
    EXPECT_NE(output.find("[menu] splash done: state 2\n"), std::string::npos) << "no home screen: " << output;
    const fs::path look = kLook / "menu";
    if (std::getenv("QUELLIN_UPDATE_BATTLE_VR") != nullptr)
    {
        CaptureReferences::Rewrite(root / "captures", look, kFrames);
        GTEST_SKIP() << "rewrote the reference in " << look;
    }
    CaptureReferences::ExpectMatch(root / "captures", look, kFrames, "make it with QUELLIN_UPDATE_BATTLE_VR=1");
}
} // namespace
