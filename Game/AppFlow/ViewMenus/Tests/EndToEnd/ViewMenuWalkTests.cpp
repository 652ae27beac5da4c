// The view-model menus end to end: quellin-player on the project's data (written by the content
// builder), headless on Mesa's llvmpipe on the virtual clock (the battles' walks at 320x180, the
// campaign's at 480x270), touched through the main menu's view model by an input script; every
// battle is played by the computer on both sides (-Autoplay 1, one round, seed 7, a budget of 150
// for the random fleets). Four walks, each in a container of its own:
//   quick-battle-input.txt: the home screen's Play, the play page, the quick battle (the second
//     level chosen in the level menu, difficulty 0, faction 2), Play, the battle, back in the
//     menu; the newsletter filled by the script's text lines on the on-screen keyboard and
//     submitted to a loopback mailing-list service named by the container's settings file (the
//     thanks notice, the view closes), Back; the campaign page and its slot menu, Continue and
//     its slot menu, each cancelled; Quit.
//   quick-battle-unchosen-input.txt: Play, the quick battle, difficulty 0, faction 2 and Play
//     with no level chosen: the level menu opens, the second level, Choose, the battle, back in
//     the menu; Quit.
//   custom-battle-input.txt: Play, the custom battle, Play: the level menu, the fleet menu with
//     two ships tapped, Done, the enemy-fleet question declined (a random enemy fleet), the
//     battle, back in the menu; the play page's two-player page and its options page; Quit.
//   campaign-input.txt: Play, the campaign page (map 0, hard, a nation), Play: the slot menu, an
//     empty slot: the new campaign's map; a territory taken by a move, Save and quit; Play,
//     Continue: the slot menu shows the saved campaign, its slot: the map resumes as it was
//     saved, Save and quit again; Quit. Its kept log holds the map's "[campaign] " lines too.
// Each run's "[menu] " lines must equal its kept log (quick-battle.log, custom-battle.log, ...) and
// the captures of the play page, the level menu, the subscribe view, the fleet menu, the slot
// menus and the campaign maps must match
// look/; the service must have received the typed fields once. QUELLIN_UPDATE_VIEW_MENU_WALK=1
// rewrites the logs and the references instead of comparing. Bounded by the frame limits; most of
// the time is llvmpipe drawing the battles.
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
#include "Tests/Support/LoopbackHttpServer.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = QUELLIN_VIEW_MENU_WALK_FOLDER;
constexpr const char* kSubscribePath = "/dc-us7/lists/subscribe.json";

std::string Answer(const std::string& json)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
           "\r\nConnection: close\r\n\r\n" + json;
}

struct Walk
{
    const char* name;
    const char* frameLimit;
    std::vector<int> frames; // the captured screens
    // Whether the map's "[campaign] " lines are kept beside the "[menu] " lines.
    bool campaignLines = false;
    // The screen, the smallest at which the captures still read: the software rasterizer's time
    // goes with the pixels, and most of it is the battles no capture shows. At 320 x 180, a third
    // of the size the menus are laid out for, the smallest captions are a few pixels high; the
    // campaign map's territory names and ship counts need 480 x 270.
    const char* screen = "320x180@1";
};

class ViewMenuWalk : public BuiltBundleTest
{
protected:
    ViewMenuWalk() : BuiltBundleTest("view-menu-walk") {}

    void SetUp() override
    {
        BuiltBundleTest::SetUp();
        server.setHandler(kSubscribePath,
                          [](const LoopbackHttpServer::Request&) { return Answer(R"({"id":"a1b2","errors":[]})"); });
    }

    // The installation's mailing-list settings: the loopback service as the list's address.
    void WriteSettings(const fs::path& container) const
    {
        fs::create_directories(container / "Library");
        std::ofstream(container / "Library" / "mailing-list.json")
            << R"({"apiKey":"k3y-us7","listId":"list9","extraA":"Source","extraB":"Menu","addressTemplate":")"
            << server.url("/dc-{dc}/") << R"("})";
    }

    // Runs `walk` with its input script; checks its end, its kept log and its captures.
    std::string Run(const Walk& walk)
    {
        const fs::path folder = root / walk.name;
        const fs::path captures = folder / "captures";
        fs::create_directories(folder / "home");
        fs::create_directories(captures);
        WriteSettings(folder / "container");
        // At the options' "Fast", as a person on a slow device would choose: the walk checks the menus
        // and their flow, and the software rasterizer spends a third of a drawn frame on shadows.
        WriteFastQualityChoice(folder / "container");
        std::string frameList;
        for (int frame : walk.frames)
            frameList += (frameList.empty() ? "" : ",") + std::to_string(frame);
        std::vector<std::string> arguments =
            HeadlessWalkArguments(QUELLIN_PLAYER_PROGRAM, (folder / "container").string(),
                                  (kFolder / (std::string(walk.name) + "-input.txt")).string(), walk.screen);
        arguments.insert(arguments.end(),
                         {"-Autoplay", "1", "-BattleRounds", "1", "-BattleSeed", "7", "-BattleBudget", "150", "-frames",
                          walk.frameLimit, "-screenshot", captures.string(), "-screenshot-frames", frameList});
        const auto start = std::chrono::steady_clock::now();
        const int status = RunChildProgram(arguments, folder / "output.txt", folder / "home");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        RecordProperty("seconds", std::to_string(seconds));
        std::printf("the %s walk took %.1f s\n", walk.name, seconds);

        const std::string output = ReadWholeFile(folder / "output.txt");
        std::string log;
        std::string last;
        for (const std::string& line : SplitLines(output))
            if (line.rfind("[menu] ", 0) == 0 || (walk.campaignLines && line.rfind("[campaign] ", 0) == 0))
            {
                log += line + "\n";
                last = line;
            }
        // It ends by the menu's Quit (the last line kept), before the frame limit, with nothing thrown.
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(last, "[menu] quit") << output;
        EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

        const fs::path golden = kFolder / (std::string(walk.name) + ".log");
        CaptureReferences::RewriteOrExpect(log, golden, captures, kFolder / "look", walk.frames,
                                           "QUELLIN_UPDATE_VIEW_MENU_WALK");
        return output;
    }

    LoopbackHttpServer server;
};

// The captures: the play page, the level menu with the second level, the filled subscribe view,
// the campaign page, the slot menu for a new campaign and the one to continue a campaign.
TEST_F(ViewMenuWalk, TheQuickBattleAndTheNewsletter)
{
    const std::string output = Run(Walk{"quick-battle", "2900", {300, 330, 2445, 2580, 2610, 2700}});
    // The typed fields reached the service, once.
    const std::vector<LoopbackHttpServer::Request> requests = server.requests(kSubscribePath);
    ASSERT_EQ(requests.size(), 1u) << output;
    for (const char* field : {"email%5bemail%5d=ada%40example.org", "merge_vars%5bFNAME%5d=Ada",
                              "merge_vars%5bLNAME%5d=Lovelace", "apikey=k3y", "id=list9"})
        EXPECT_NE(requests[0].body.find(field), std::string::npos) << field << " in " << requests[0].body;
}

// Play on the quick-battle page with difficulty and faction chosen but no level yet opens the level
// menu (it used to start nothing); its choice starts the battle, which returns to the menu; Quit.
// The capture: the level menu Play opened.
TEST_F(ViewMenuWalk, TheQuickBattleWithNoLevelChosenBeforePlay)
{
    const std::string output = Run(Walk{"quick-battle-unchosen", "2600", {342}});
    EXPECT_NE(output.find("[menu] load scene CoralStrait"), std::string::npos) << output;
}

// The captures: the fleet menu with the two ships; after the battle the two-player page and the
// options page with the options' controls showing the game's values.
TEST_F(ViewMenuWalk, TheCustomBattleWithTwoTappedShips)
{
    const std::string output = Run(Walk{"custom-battle", "3950", {405, 3690, 3735}});
    EXPECT_EQ(server.requests(kSubscribePath).size(), 0u);
}

// A campaign started and continued through the view model's pages: the new campaign's money comes
// from the page's map, difficulty and nation, the move is saved in the chosen slot, and Continue
// finds the slot filled and resumes the map with the territory still taken. The captures: the new
// map, the map after the move, the slot menu showing the saved campaign (its age reads "just now":
// the slot menu opens some 450 frames, a few seconds, after the save; a minute would read "a minute
// ago"), the resumed map.
TEST_F(ViewMenuWalk, TheCampaignStartedAndContinued)
{
    // The last return to the menu shows its loading panel until frame 1370-1500: the scene load runs
    // on the loading thread in wall-clock time while the frames run on the virtual clock, so a quiet
    // machine counts more frames for it than a loaded one. Quit comes at 1560.
    const std::string output = Run(Walk{"campaign", "1800", {460, 570, 1050, 1150}, true, "480x270@1"});
    EXPECT_EQ(server.requests(kSubscribePath).size(), 0u);
    // The map Continue resumed is the one saved: Saltmarsh (3) empty, its three ships at Gull Rock (2).
    std::string resumed;
    bool afterResume = false;
    for (const std::string& line : SplitLines(output))
    {
        if (line.rfind("[campaign] campaign resumed on map 0", 0) == 0)
            afterResume = true;
        else if (afterResume && line.rfind("[campaign] territories: ", 0) == 0)
        {
            resumed = line;
            break;
        }
    }
    EXPECT_NE(resumed.find("; 2: owner 0, ships 6, "), std::string::npos) << resumed;
    EXPECT_NE(resumed.find("; 3: owner 0, ships 0, "), std::string::npos) << resumed;
}
} // namespace
