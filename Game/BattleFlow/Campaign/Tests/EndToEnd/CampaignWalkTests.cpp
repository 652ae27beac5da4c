// The campaign end to end: quellin-player headless at 320x180 on the virtual clock, two runs on
// one container. Run 1 (walk-input.txt) goes from the home screen through the campaign map choice
// (map 0) and the fleet set-up to the campaign slots, starts a new campaign in slot 2, moves the
// three ships of Saltmarsh into Kestrel Isle (undefended: captured at once), attacks Fort Ansel
// with one ship of North Cape (too few transports, attacked anyway): the battle scene loads, the computer plays both
// sides (-Autoplay 1, one round) and the map comes back with the result merged (winner, settlement, who stays, retreats
// or is lost), then saves and quits from the options to the menu. Run 2 (continue-input.txt) continues the campaign
// from the load list: the map resumes with the territories as run 1 left them, and the shipyard of Saltmarsh (the fleet
// view's builder) buys a destroyer stationed there. The runs' "[campaign] " lines must equal
// campaign-walk.log, and captures of the map at its start, the movement window and the resumed map the references in
// look/. QUELLIN_UPDATE_CAMPAIGN_WALK=1 rewrites both instead of comparing. Bounded by the runs' frame limits; the time
// of each run is printed.
#include <gtest/gtest.h>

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
#include "Tests/Support/PlayerPreferences.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = QUELLIN_CAMPAIGN_WALK_FOLDER;
// Run 1: the new map, the movement window of the capture. Run 2: the resumed map.
const std::vector<int> kWalkFrames = {440, 500};
const std::vector<int> kContinueFrames = {440};

struct WalkRun
{
    int status = -1;
    std::string output;
    std::vector<std::string> campaign; // the "[campaign] " lines
    double seconds = 0;
};

class CampaignWalk : public BuiltBundleTest
{
protected:
    CampaignWalk() : BuiltBundleTest("campaign-walk") {}

    WalkRun Run(const std::string& name, const std::string& input, const std::string& frames,
                const std::vector<int>& captures) const
    {
        fs::create_directories(root / name / "home");
        std::string shots;
        for (int frame : captures)
            shots += (shots.empty() ? "" : ",") + std::to_string(frame);
        std::vector<std::string> arguments =
            HeadlessWalkArguments(QUELLIN_PLAYER_PROGRAM, root / "container", kFolder / input, "320x180@1");
        arguments.insert(arguments.end(),
                         {"-Autoplay", "1", "-BattleRounds", "1", "-BattleSeed", "7", "-frames", frames, "-screenshot",
                          (root / name / "captures").string(), "-screenshot-frames", shots});
        WalkRun run;
        const auto start = std::chrono::steady_clock::now();
        run.status = RunChildProgram(arguments, root / name / "output.txt", root / name / "home");
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.output = ReadWholeFile(root / name / "output.txt");
        for (const std::string& line : SplitLines(run.output))
            if (line.rfind("[campaign] ", 0) == 0)
                run.campaign.push_back(line);
        return run;
    }

    static std::string LastStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
    {
        std::string found;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                found = line;
        return found;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
};

TEST_F(CampaignWalk, ANewCampaignIsPlayedIntoABattleAndBackThenSavedAndContinuedWithTheSameTerritories)
{
    const bool update = std::getenv("QUELLIN_UPDATE_CAMPAIGN_WALK") != nullptr;
    // At the options' "Fast", as a person on a slow device would choose: the walk checks the menus
    // and their flow, and the software rasterizer spends a third of a drawn frame on shadows.
    WriteFastQualityChoice(root / "container");
    const WalkRun walk = Run("walk", "walk-input.txt", "4700", kWalkFrames);
    std::printf("the walk took %.1f s\n", walk.seconds);
    ASSERT_EQ(walk.status, 0) << walk.output;
    EXPECT_EQ(walk.output.find("Exception"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("[menu] save slot 2\n"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("[menu] load Campaign1\n"), std::string::npos) << walk.output;
    EXPECT_TRUE(Has(walk.campaign, "[campaign] new campaign on map 0, difficulty 1")) << walk.output;
    EXPECT_TRUE(Has(walk.campaign, "[campaign] player 0 captures territory 7")) << walk.output;
    EXPECT_TRUE(Has(walk.campaign, "[campaign] loading scene StormBank")) << walk.output;
    EXPECT_NE(LastStartingWith(walk.campaign, "[campaign] battle for territory 5: "), "") << walk.output;
    EXPECT_TRUE(Has(walk.campaign, "[campaign] save and quit")) << walk.output;
    // The map the battle came back to is the map that was saved.
    const std::string saved = LastStartingWith(walk.campaign, "[campaign] territories: ");

    const WalkRun resumed = Run("continue", "continue-input.txt", "560", kContinueFrames);
    std::printf("the continued campaign took %.1f s\n", resumed.seconds);
    ASSERT_EQ(resumed.status, 0) << resumed.output;
    EXPECT_EQ(resumed.output.find("Exception"), std::string::npos) << resumed.output;
    EXPECT_NE(resumed.output.find("[menu] load Campaign\n"), std::string::npos) << resumed.output;
    EXPECT_TRUE(Has(resumed.campaign, "[campaign] campaign resumed on map 0, turn 0")) << resumed.output;
    EXPECT_EQ(LastStartingWith(resumed.campaign, "[campaign] territories: "), saved)
        << "the resumed map has the owners and ships the walk saved";
    EXPECT_TRUE(Has(resumed.campaign, "[campaign] shipyard opened")) << resumed.output;
    EXPECT_TRUE(Has(resumed.campaign, "[campaign] bought a ship of type 1 at territory 3")) << resumed.output;
    RecordProperty("seconds", std::to_string(walk.seconds + resumed.seconds));

    std::string log;
    for (const WalkRun* run : {&walk, &resumed})
        for (const std::string& line : run->campaign)
            log += line + "\n";
    const fs::path golden = kFolder / "campaign-walk.log";
    if (update)
    {
        std::ofstream(golden, std::ios::binary) << log;
        CaptureReferences::Rewrite(root / "walk" / "captures", kFolder / "look" / "walk", kWalkFrames);
        CaptureReferences::Rewrite(root / "continue" / "captures", kFolder / "look" / "continue", kContinueFrames);
        GTEST_SKIP() << "rewrote " << golden << " and the references in " << (kFolder / "look");
    }
    EXPECT_EQ(log, ReadWholeFile(golden)) << "make it with QUELLIN_UPDATE_CAMPAIGN_WALK=1";
    const char* remedy = "make it with QUELLIN_UPDATE_CAMPAIGN_WALK=1";
    CaptureReferences::ExpectMatch(root / "walk" / "captures", kFolder / "look" / "walk", kWalkFrames, remedy);
    CaptureReferences::ExpectMatch(root / "continue" / "captures", kFolder / "look" / "continue", kContinueFrames,
                                   remedy);
}
} // namespace
