// The saves end to end: quellin-player headless at 480x270 on the virtual clock, four runs on one
// container. Run 1 walks into a battle against the computer (-Autoplay 1) and is stopped by
// -frames in its first round: the container holds versus slot 0 with round 0 and player 0. A short
// run resumes it and stops once its first turn saved it again: the nine parts stored are the same.
// Run 2 opens "Resume a battle", taps the slot and the battle resumes from it (the set-up names
// the restored units and the slot is saved again as the turns go on) and is played to its game
// over (-BattleRounds 1), which empties the slot. Run 3 shows the versus list and the campaign
// slot list, every slot empty (captures compared with SaveSlots/look/), and its console line
// "saves" prints the report, equal to SaveSlots/saves-report.txt. QUELLIN_UPDATE_SAVE_SLOTS=1
// rewrites the report and the references instead. Bounded by the frame limits (700, 480, 3000 and
// 400 frames); drawn at the options' quality "Fast", most of the four runs' time is the battle
// played to its game over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "Tests/Support/BuiltBundleTest.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/PlayerPreferences.h"
#include "Game/AppFlow/Tests/EndToEnd/CaptureReferences.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = fs::path(QUELLIN_MENU_WALK_FOLDER) / "SaveSlots";
const std::vector<int> kFrames = {290, 375};

// The stored text of a preference in the container's property list, "" when absent.
std::string Preference(const fs::path& container, const std::string& key)
{
    const std::string plist = ReadWholeFile(container / "Library" / "Preferences" / "quellin-player.plist");
    const std::string open = "<key>" + key + "</key>";
    const size_t at = plist.find(open);
    if (at == std::string::npos)
        return "";
    const size_t start = plist.find("<string>", at);
    const size_t end = plist.find("</string>", start);
    return start == std::string::npos || end == std::string::npos ? "" : plist.substr(start + 8, end - start - 8);
}

// The text of a stored battle from its first part to its last: the nine parts are written one
// after another.
std::string NineParts(const std::string& record)
{
    const size_t start = record.find("\"BattleState1\":");
    const size_t end = record.find("\"SelectedTerritoryId\":", start);
    return start == std::string::npos || end == std::string::npos ? "" : record.substr(start, end - start);
}

std::string SavedAt(const std::string& record)
{
    const size_t start = record.find("\"SavedAt\":");
    return start == std::string::npos ? "" : record.substr(start, record.find(',', start) - start);
}

class SaveSlots : public BuiltBundleTest
{
protected:
    SaveSlots() : BuiltBundleTest("save-slots") {}

    std::string Run(const std::string& name, const std::string& input, const std::string& frames, int rounds,
                    std::vector<std::string> extra = {})
    {
        fs::create_directories(root / name / "home");
        std::vector<std::string> arguments =
            HeadlessWalkArguments(QUELLIN_PLAYER_PROGRAM, (root / "container").string(), (kFolder / input).string());
        arguments.insert(arguments.end(), {"-Autoplay", "1", "-BattleRounds", std::to_string(rounds), "-BattleSeed",
                                           "7", "-BattleBudget", "150", "-frames", frames});
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto start = std::chrono::steady_clock::now();
        const int status = RunChildProgram(arguments, root / name / "output.txt", root / name / "home");
        std::printf("%s took %.1f s\n", name.c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const std::string output = ReadWholeFile(root / name / "output.txt");
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
        return output;
    }
};

TEST_F(SaveSlots, ABattleSavedAtItsTurnStartResumesFromTheVersusListAndEndsEmptied)
{
    const bool update = std::getenv("QUELLIN_UPDATE_SAVE_SLOTS") != nullptr;
    const fs::path container = root / "container";
    // The options' quality "Fast" (no shadows) for all the runs: the slots, the lists and the
    // report do not depend on it, and the battle's frames cost a third less to draw.
    WriteFastQualityChoice(container);

    const std::string first = Run("run1", "run1-input.txt", "700", 5);
    EXPECT_NE(first.find("[menu] versus slot 0"), std::string::npos) << first;
    const std::string saved = Preference(container, "VersusBattle0");
    ASSERT_FALSE(saved.empty()) << "run 1 left no resumable battle";
    EXPECT_NE(saved.find("\"Round\":0,\"IsFinished\":false,\"CurrentPlayerIndex\":0,\"SceneName\":\"CoralStrait\""),
              std::string::npos)
        << saved;

    // The restore is whole: resumed and stopped right after its first turn started (which saves
    // the battle again), the nine parts stored then are the ones run 1 stored.
    const std::string resumed = Run("run2-restore", "run2-input.txt", "480", 1);
    EXPECT_NE(resumed.find("[menu] resume versus slot 0"), std::string::npos) << resumed;
    // Its first turn is the saved one: round 0 (shown as the first), player 0.
    const std::smatch firstTurn = [&] {
        std::smatch m;
        std::regex_search(resumed, m, std::regex("\\[battle\\] turn [0-9]+ round ([0-9]+)/[0-9]+ player ([0-9]+)"));
        return m;
    }();
    ASSERT_FALSE(firstTurn.empty()) << resumed;
    EXPECT_EQ(firstTurn[1].str(), "1");
    EXPECT_EQ(firstTurn[2].str(), "0");
    const std::string again = Preference(container, "VersusBattle0");
    EXPECT_NE(SavedAt(again), SavedAt(saved)) << "the resumed turn saved the battle again";
    EXPECT_EQ(NineParts(again), NineParts(saved));
    ASSERT_FALSE(NineParts(saved).empty()) << saved;

    const std::string second = Run("run2", "run2-input.txt", "3000", 1);
    EXPECT_NE(second.find("[menu] screen 13 (versus slots)"), std::string::npos) << second;
    EXPECT_NE(second.find("[menu] resume versus slot 0"), std::string::npos) << second;
    EXPECT_NE(second.find("[menu] autoplay: back to the menu"), std::string::npos) << "the resumed battle ended";
    EXPECT_EQ(second.find("BattleSnapshot: "), std::string::npos) << "the restore found nothing to refuse";
    EXPECT_EQ(Preference(container, "VersusBattle0"), "") << "game over empties the slot";

    const fs::path console = kFolder / "run3-console.txt";
    const std::string third =
        Run("run3", "run3-input.txt", "400", 1,
            {"-console", console.string(), "-screenshot", (root / "captures").string(), "-screenshot-frames",
             std::to_string(kFrames[0]) + "," + std::to_string(kFrames[1])});
    const size_t start = third.find("[console] saves: ");
    ASSERT_NE(start, std::string::npos) << third;
    const size_t end = third.find("Battles against the computer:\n", start);
    ASSERT_NE(end, std::string::npos) << third;
    std::string report = third.substr(start, end - start);
    const size_t tail = third.find("\n\n", end);
    report += third.substr(end, tail - end + 1);
    // The empty records carry no time of their own; a stored record's time is the run's.
    report = std::regex_replace(report, std::regex("\"SavedAt\":\"2[0-9T:.Z-]+\""), "\"SavedAt\":\"(now)\"");
    const fs::path golden = kFolder / "saves-report.txt";
    if (update)
    {
        std::ofstream(golden, std::ios::binary) << report;
        CaptureReferences::Rewrite(root / "captures", kFolder / "look", kFrames);
        GTEST_SKIP() << "rewrote " << golden << " and the references in " << (kFolder / "look");
    }
    EXPECT_EQ(report, ReadWholeFile(golden)) << "make it with QUELLIN_UPDATE_SAVE_SLOTS=1";
    CaptureReferences::ExpectMatch(root / "captures", kFolder / "look", kFrames,
                                   "make it with QUELLIN_UPDATE_SAVE_SLOTS=1");
}
} // namespace
