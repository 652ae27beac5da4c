// The effect preview scene end to end: quellin-player headless on the project's data, opened on
// EffectPreview by -StartScene, its ">" button tapped every 100 frames (effect-preview-input.txt),
// so that every effect of the tool is spawned at least once (one every 1.5 s) and the list wraps
// round to the first. The sounds the effects' prefabs play ("[sound] " lines, -BattleSoundLog 1)
// come in the tool's order, the two sequences play their steps, and nothing warns: no pool is
// handed a copy it did not make, no sequence lacks a step. Bounded: about 50 s on a busy machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Support/BuiltBundleTest.h"
#include "Tests/Support/ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
class EffectPreviewScene : public BuiltBundleTest
{
protected:
    EffectPreviewScene() : BuiltBundleTest("effect-preview") {}
};

TEST_F(EffectPreviewScene, EveryEffectPlaysInTurnAndTheListWraps)
{
    fs::create_directories(root / "run" / "home");
    const std::vector<std::string> arguments = {
        QUELLIN_PLAYER_PROGRAM,
        "-bundle",
        bundle().string(),
        "-container",
        (root / "run" / "container").string(),
        "-headless",
        "-clock",
        "virtual",
        "-screen",
        "640x360@1",
        "-frames",
        "1900",
        "-input-script",
        (fs::path(QUELLIN_EFFECT_PREVIEW_FOLDER) / "effect-preview-input.txt").string(),
        "-StartScene",
        "EffectPreview",
        "-BattleSoundLog",
        "1"};
    const auto start = std::chrono::steady_clock::now();
    const int status = RunChildProgram(arguments, root / "run" / "output.txt", root / "run" / "home");
    std::printf("the preview took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const std::string output = ReadWholeFile(root / "run" / "output.txt");
    ASSERT_EQ(status, 0) << output;
    std::vector<std::string> sounds;
    for (const std::string& line : SplitLines(output))
        if (line.rfind("[sound] ", 0) == 0)
            sounds.push_back(line.substr(line.find(" play ") + 6));
    // The two sequences (an explosion; a heavy flash and a hit), then the prefabs in the tool's
    // order: the three flashes, the explosion, the splash, the hit, the flak burst and the plane's
    // explosion (the near miss, the obstacle hit, the sinking and the looping effects are silent),
    // then round to the first sequence again. An effect may spawn twice before the next tap.
    const std::vector<std::string> order = {"Explosion",      "SalvoHeavy", "Hit",    "SalvoMedium", "SalvoLight",
                                            "SalvoHeavy",     "Explosion",  "Splash", "Hit",         "FlakBurst",
                                            "PlaneExplosion", "Explosion"};
    size_t next = 0;
    for (const std::string& sound : sounds)
    {
        if (next < order.size() && sound == order[next])
            ++next;
        else
            EXPECT_TRUE(next > 0 && sound == order[next - 1]) << "unexpected " << sound << " after " << next;
    }
    EXPECT_EQ(next, order.size()) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    EXPECT_EQ(output.find("EffectSequence:"), std::string::npos) << output;
    EXPECT_EQ(output.find("Pools.Despawn"), std::string::npos) << output;
}
} // namespace
