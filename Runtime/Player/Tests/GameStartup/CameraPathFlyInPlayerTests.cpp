// End to end in a headless player on the project's data, on a virtual clock: the OpenSeaFlyIn
// level flies its camera rig along the level's tagged camera path, holds at the pause point and
// starts the first turn from the path's last point; two computer players then fight the battle to
// its end. Each run is a child process of its own; the same seed gives the same turn log twice.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/Cameras/Paths/CameraPathAnimator.h"
#include "Game/Records/AppBootstrap.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace CameraPathFlyInFixture
{
using scriptrt::Ref;

// The battle as a spectator sees it, one line per banner, order and hit.
std::vector<std::string>& TurnLog()
{
    static std::vector<std::string> log;
    return log;
}

class TurnLogView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(TurnLogView, System::Object);

public:
    int32_t banners;
    int32_t gameOvers;

    void ShowTurnBanner(int32_t playerNumber, Ref<System::String> name, int32_t round, int32_t roundLimit,
                        int32_t faction) override
    {
        ++banners;
        TurnLog().push_back("banner " + std::to_string(playerNumber) + " round " + std::to_string(round));
    }
    void OrderIssued(Game::OrderPackage order) override
    {
        char text[160];
        std::snprintf(text, sizeof text, "order %d heading %.3f power %.3f at %.2f %.2f", order.kind, order.heading,
                      order.power, order.targetPosition.x, order.targetPosition.z);
        TurnLog().push_back(text);
    }
    void DamageRelayed(Game::DamagePackage package) override
    {
        TurnLog().push_back("hit " + std::to_string(package.damage));
    }
    void ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd) override
    {
        ++gameOvers;
        TurnLog().push_back("over " + std::to_string(winnerSide));
    }
};
} // namespace CameraPathFlyInFixture

SCRIPT_REFLECT(CameraPathFlyInFixture::TurnLogView, "CameraPathFlyInFixture", SCRIPT_FIELD(banners),
               SCRIPT_FIELD(gameOvers), SCRIPT_IMPLEMENTS(Game::IBattleView));

namespace
{
using CameraPathFlyInFixture::TurnLog;
using CameraPathFlyInFixture::TurnLogView;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr double kFrameSeconds = 0.02;
constexpr int32_t kSeed = 9311; // the fleets of the computer battle on OpenSea
constexpr int32_t kMaxFlightFrames = 3000;
constexpr int32_t kMaxFrames = 60000;

void RunFrame()
{
    RunVirtualFrames(1, kFrameSeconds);
}

// One run: the fly-in checked frame by frame, then the battle to its end; the turn log is written
// to `logFile`.
void FlyInAndFight(const std::string& logFile)
{
    Scenario s;
    PlayerFolder folder = PlayerFolder::Complete();
    LaunchOnVirtualClock(folder);
    for (int i = 0; i < 3; ++i)
        RunFrame(); // the boot scene's loaders

    QuellinEngine::Random::set_seed(kSeed);
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    state->gameMode = 1;
    state->turnsByUnit = true;
    state->matchInfo->flagA = true;
    state->matchInfo->sidesEnabled = scriptrt::Array<bool>::New(2);
    state->matchInfo->sideTexts = scriptrt::Array<Ref<System::String>>::New(2);
    for (int32_t p = 0; p < state->players->get_Count(); ++p)
    {
        Ref<Game::PlayerRecord> player = state->players->get_Item(p);
        player->inBattle = true;
        player->kind = Game::PlayerRecord::kComputer;
        player->money = 300;
        player->battleShips = factory->CreateFleet(player, factory->offeredTypes, 150, 300);
        // Gun ships only, and quick moves: the opponent's turn watchdog is shorter than a long
        // torpedo run or a move at the units' default factor (as in the computer battle).
        for (int32_t i = player->battleShips->get_Count() - 1; i >= 0; --i)
            if (player->battleShips->get_Item(i)->typeId == Game::ShipHull::kSubmarineType)
                player->battleShips->RemoveAt(i);
    }
    Game::ShipHull::T().moveDurationFactor = 0.05f;
    QuellinEngine::SceneManagement::SceneManager::LoadScene("OpenSeaFlyIn"_s);
    RunFrame();

    Ref<Game::BattleManager> manager = Game::BattleManager::Existing();
    Ref<QuellinEngine::GameObject> pathObject = QuellinEngine::GameObject::Find("CameraPath"_s);
    SCENARIO_CHECK(s, manager != nullptr);
    SCENARIO_CHECK(s, pathObject != nullptr);
    if (manager == nullptr || pathObject == nullptr)
        s.Finish();
    Ref<Game::CameraPathAnimator> animator = pathObject->GetComponent<Game::CameraPathAnimator>();
    Ref<Game::CameraPath> path = pathObject->GetComponent<Game::CameraPath>();
    SCENARIO_CHECK(s, animator != nullptr && path != nullptr);
    if (animator == nullptr || path == nullptr)
        s.Finish();
    SCENARIO_CHECK(s, animator->get_isPlaying());
    SCENARIO_CHECK(s, path->get_controlPointCount() == 5);
    SCENARIO_CHECK(s, path->sampleCount > 100);
    // The second fleet within gun range of the first, as in the computer battle on OpenSea,
    // placed before the first turn.
    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
    {
        Ref<Game::BattleUnit> unit = manager->unitComponents->get_Item(i);
        if (unit->data->owner != 1)
            continue;
        Vector3 at = unit->get_transform()->get_position();
        at.z += 3600;
        unit->get_transform()->set_position(at);
    }
    Ref<TurnLogView> view = TurnLogView::New();
    manager->AddView(Ref<Game::IBattleView>(view));
    Ref<QuellinEngine::Transform> rig = animator->movedObject;

    // The fly-in: each playing frame puts the rig where the path is at the progress the frame
    // began with; the pause point holds the progress for its second; no turn starts meanwhile.
    int32_t flightFrames = 0, heldFrames = 0, offPath = 0;
    for (; flightFrames < kMaxFlightFrames && animator->get_isPlaying(); ++flightFrames)
    {
        const float before = animator->get_progress();
        RunFrame();
        if (!animator->get_isPlaying())
            break;
        const Vector3 expected = path->PositionAt(before);
        const Vector3 at = rig->get_position();
        if (std::fabs(at.x - expected.x) > 0.5f || std::fabs(at.z - expected.z) > 0.5f)
            ++offPath;
        if (animator->get_progress() == before)
            ++heldFrames;
        SCENARIO_CHECK(s, view->banners == 0 || animator->get_progress() >= 1.0f);
    }
    std::printf("fly-in: %d frames, %d held at the pause, %d off the path, length %.0f\n", flightFrames, heldFrames,
                offPath, path->pathLength);
    SCENARIO_CHECK(s, offPath == 0);
    SCENARIO_CHECK(s, heldFrames >= 45 && heldFrames <= 55);
    SCENARIO_CHECK(s, !animator->get_isPlaying() && animator->get_progress() == 1.0f);
    const Vector3 end = rig->get_position();
    SCENARIO_CHECK(s, std::fabs(end.x) < 1.0f && std::fabs(end.z + 2500.0f) < 1.0f);
    RunFrame();
    SCENARIO_CHECK(s, view->banners == 1); // the path's last point started the first turn

    int32_t frames = 0;
    for (; frames < kMaxFrames && !manager->gameOver; ++frames)
        RunFrame();
    const std::string console = CapturedConsole();
    if (const char* dump = std::getenv("QUELLIN_FLYIN_CONSOLE"))
        if (FILE* f = std::fopen(dump, "wb"))
        {
            std::fwrite(console.data(), 1, console.size(), f);
            std::fclose(f);
        }
    std::printf("battle after the fly-in: %d frames, %d banners, %zu log lines\n", frames, view->banners,
                TurnLog().size());
    SCENARIO_CHECK(s, console.find("Exception") == std::string::npos);
    SCENARIO_CHECK(s, manager->gameOver && view->gameOvers == 1);
    SCENARIO_CHECK(s, view->banners >= 6);
    std::ofstream out(logFile, std::ios::binary | std::ios::trunc);
    for (const std::string& line : TurnLog())
        out << line << '\n';
    out.close();
    QuellinShutdownEngine();
    SetMonotonicClock(nullptr);
    s.Finish();
}

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CameraPathFlyIn, TheLevelFliesInStartsTheFirstTurnAndFightsTheSameBattleTwice)
{
    // One name in the test and in its child processes (which run the test body again): the test
    // names the folder after its own process and hands the name down in the environment, so two
    // runs at once (two builds of one checkout, a whole run beside ctest) never share the logs;
    // a name from the checkout alone let one run remove the folder while the other read it.
    constexpr const char* kFolderVariable = "QUELLIN_FLYIN_LOG_FOLDER";
    std::filesystem::path folder;
    if (const char* inherited = std::getenv(kFolderVariable))
        folder = inherited;
    else
    {
        folder = std::filesystem::temp_directory_path() /
                 ("quellin-flyin-" + std::to_string(::getuid()) + "-" + std::to_string(::getpid()));
        ::setenv(kFolderVariable, folder.c_str(), 1);
    }
    // Created, never emptied here: a child that runs the test body again must not remove the
    // log an earlier child wrote. Only the test itself, after both runs, removes the folder.
    std::filesystem::create_directories(folder);
    const std::string first = (folder / "first.log").string(), second = (folder / "second.log").string();
    RunScenario([&] { FlyInAndFight(first); });
    RunScenario([&] { FlyInAndFight(second); });
    const std::string a = ReadAll(first), b = ReadAll(second);
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a.find("over "), std::string::npos);
    EXPECT_TRUE(a == b) << "the two runs' turn logs differ";
    std::filesystem::remove_all(folder);
    ::unsetenv(kFolderVariable);
}
} // namespace
