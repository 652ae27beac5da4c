#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Director/DirectorPlayerLoop.h"
#include "Runtime/Director/PlayableTraversal.h"
#include "Runtime/Director/Tests/DirectorTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::vector<std::string> g_Batches;

// A player that asks for a batch callback in every phase and records which ones it gets.
class RecordingPlayer : public DirectorPlayer
{
public:
    explicit RecordingPlayer(uint32_t mode = kDirectorTimeGame, uint32_t phase = 2)
        : DirectorPlayer(kMemDirector, kCreateObjectDefault), m_Mode(mode), m_Phase(phase)
    {
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}

    void GetBatchCallbacks(std::vector<PlayerBatchCallbackRequest>& list) override
    {
        if (!allPhases)
        {
            DirectorPlayer::GetBatchCallbacks(list);
            return;
        }
        list.push_back({&Batch<0>, 0});
        list.push_back({&Batch<1>, 1});
        list.push_back({&Batch<2>, 2});
        list.push_back({&Batch<3>, 3});
        list.push_back({&Batch<4>, 4});
        list.push_back({&Batch<5>, 5});
        list.push_back({&Batch<6>, 6});
    }
    void OnTopologyChanged(const FrameData&, Playable* root, int32_t port) override
    {
        topologyChanges.push_back({root, port});
    }
    uint32_t GetTimeUpdateMode() const override { return m_Mode; }
    void ApplyUpdatePhase() override
    {
        if (GetGraph() != nullptr && !GetGraph()->started)
            GetGraph()->updatePhase = m_Phase;
    }

    template<int Phase>
    static void Batch(const std::vector<PlayerBatchRecord>& records)
    {
        if (!records.empty())
            g_Batches.push_back("phase " + std::to_string(Phase));
    }

    bool allPhases = false;
    std::vector<std::pair<Playable*, int32_t>> topologyChanges;

private:
    uint32_t m_Mode;
    uint32_t m_Phase;
};

class DirectorManagerTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DirectorTest::InstallHooks();
        g_Batches.clear();
    }
    void TearDown() override
    {
        UninstallDirectorPlayerLoop();
        SetWorldPlayingThisFrame(false);
        ResetPlayerFrameState();
        GetDirectorManager().ProcessFrame(2); // drains what the test queued
        GetDirectorManager().ExitPlayMode();
        SetPlayableScriptHooks({});
        DirectorTest::FreeObjects();
    }

    static Playable* Mixer() { return GetPlayable(GenericMixerPlayable::InternalCreate()); }

    LogCapture log;
};

TEST_F(DirectorManagerTests, TraversalVisitsByWeightAndPlayState)
{
    // One root with one input; what reaches the input's PrepareFrame for each entry.
    ScriptClass counting;
    counting.base = &DirectorTest::g_PlayableClass;
    counting.methods = {"PrepareFrame"};
    struct Case
    {
        const char* name;
        float weight;
        int32_t state;
        bool visited;  // its own input is reached (hashed from inside)
        bool callback; // its PrepareFrame runs
    };
    const Case cases[] = {
        {"playing, weight 1", 1.0f, kPlayStatePlaying, true, true},
        {"playing, weight 0", 0.0f, kPlayStatePlaying, true, false},
        {"paused, weight 0", 0.0f, kPlayStatePaused, false, false},
        {"paused, weight -0", -0.0f, kPlayStatePaused, false, false},
        {"paused, weight 0.5", 0.5f, kPlayStatePaused, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Playable* root = Mixer();
        Playable* input = new Playable(&counting, 3);
        Playable* leaf = Mixer();
        Playables::ConnectInternal(input, root, 0, -1);
        Playables::ConnectInternal(leaf, input, 0, -1);
        Playable::SetInputWeight(root, 0, c.weight);
        input->SetPlayState(c.state);

        PlayableTraversal walk = PlayableTraversal::Prepare();
        walk.Run(FrameData{}, root, nullptr, 0);
        const uint64_t rootEntry = PlayableTraversal::HashEntry(input, 0);
        const uint64_t expected = c.visited ? rootEntry ^ PlayableTraversal::HashEntry(leaf, 0) : rootEntry;
        EXPECT_EQ(walk.topologyHash, expected);
        EXPECT_EQ(input->GetScriptObject()->calls.size(), c.callback ? 1u : 0u);
        EXPECT_EQ(walk.allCanRunInJob, !c.visited) << "the script playable is asked only when reached";
        Playables::InternalDestroy(root);
        GetDirectorManager().ProcessFrame(2);
    }
}

TEST_F(DirectorManagerTests, TopologyHashTableOfSmallTrees)
{
    Playable* a = Mixer();
    Playable* b = Mixer();
    Playable* root = Mixer();
    PlayableTraversal walk = PlayableTraversal::Process();
    walk.Run(FrameData{}, root, nullptr, 0);
    EXPECT_EQ(walk.topologyHash, 0u) << "no inputs";
    Playables::ConnectInternal(nullptr, root, 0, -1);
    walk.Run(FrameData{}, root, nullptr, 0);
    EXPECT_EQ(walk.topologyHash, 0u) << "an empty entry hashes as 0";
    Playables::ConnectInternal(a, root, 0, 0);
    Playables::ConnectInternal(b, root, 0, -1);
    walk.Run(FrameData{}, root, nullptr, 0);
    const uint64_t ab = walk.topologyHash;
    EXPECT_EQ(ab, PlayableTraversal::HashEntry(a, 0) ^ PlayableTraversal::HashEntry(b, 1));
    Playables::DisconnectInternal(root, 0);
    Playables::DisconnectInternal(root, 1);
    Playables::ConnectInternal(b, root, 0, 0);
    Playables::ConnectInternal(a, root, 0, 1);
    walk.Run(FrameData{}, root, nullptr, 0);
    EXPECT_NE(walk.topologyHash, ab) << "the order of inputs counts";
    const uint64_t pointer = reinterpret_cast<uintptr_t>(a);
    const uint64_t product = pointer * 0x106689D45497FDB5ull;
    EXPECT_EQ(PlayableTraversal::HashEntry(a, 0), (product << 1) | (product >> 63));
    Playables::InternalDestroy(root);
}

TEST_F(DirectorManagerTests, ScriptCallbacksDecideBetweenMainThreadAndJobs)
{
    ScriptClass scripted;
    scripted.base = &DirectorTest::g_PlayableClass;
    scripted.methods = {"ProcessFrame"};
    ScriptClass silent;
    silent.base = &DirectorTest::g_PlayableClass;

    const struct
    {
        const char* name;
        ScriptClass* leafClass;
        bool inJobs;
    } cases[] = {{"no script", nullptr, true},
                 {"script without callbacks", &silent, true},
                 {"one ProcessFrame", &scripted, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Playable* root = Mixer();
        Playable* leaf = c.leafClass != nullptr ? new Playable(c.leafClass, 3) : Mixer();
        Playables::ConnectInternal(Mixer(), root, 0, -1);
        Playables::ConnectInternal(leaf, root, 0, -1);
        RecordingPlayer player;
        player.Play(GetHandle(root).record, nullptr);
        ASSERT_NE(player.GetGraph(), nullptr);
        EXPECT_EQ(player.GetGraph()->evaluateInJobs, c.inJobs);
        DirectorManager& director = GetDirectorManager();
        EXPECT_EQ(director.GetJobEntries(2).size(), c.inJobs ? 1u : 0u);
        EXPECT_EQ(director.GetMainThreadEntries(2).size(), c.inJobs ? 0u : 1u);
        director.ProcessFrame(2);
        if (c.leafClass == &scripted)
        {
            EXPECT_EQ(leaf->GetScriptObject()->calls, std::vector<std::string>{"ProcessFrame"});
        }
        player.Stop();
        director.ProcessFrame(2);
        EXPECT_TRUE(director.GetJobEntries(2).empty());
        EXPECT_TRUE(director.GetMainThreadEntries(2).empty());
        EXPECT_TRUE(director.GetPerFrameGraphs().empty());
        Playables::InternalDestroy(root);
    }
}

TEST_F(DirectorManagerTests, ClocksFollowTheTimeUpdateMode)
{
    const struct
    {
        uint32_t mode;
        double expectedTime;
        bool registered;
    } cases[] = {{kDirectorTimeScaled, 0.25, true},
                 {kDirectorTimeGame, 0.25, true},
                 {kDirectorTimeUnscaled, 0.5, true},
                 {kDirectorTimeManual, 0.0, false}};
    DirectorManager& director = GetDirectorManager();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Playable* root = Mixer();
        RecordingPlayer player(c.mode);
        player.Play(GetHandle(root).record, nullptr);
        EXPECT_EQ(director.GetPerFrameGraphs().size(), c.registered ? 1u : 0u);
        director.SetFrameTimes({0.125f, 0.25f, 0.02f, 0.5f});
        director.UpdatePerFrameTimes();
        director.UpdatePerFrameTimes();
        const FrameData& frame = player.GetGraph()->frameData;
        EXPECT_DOUBLE_EQ(frame.time, c.expectedTime);
        EXPECT_DOUBLE_EQ(frame.previousTime, c.expectedTime / 2);
        EXPECT_EQ(frame.updateId, c.registered ? 2 : 0);
        EXPECT_EQ(frame.timeScale, c.registered ? 0.5f : 1.0f);
        player.Stop();
        director.ProcessFrame(2);
        Playables::InternalDestroy(root);
    }
}

TEST_F(DirectorManagerTests, PlayerLoopPlacesRunInTheirOrderAndConditions)
{
    InstallDirectorPlayerLoop({[] { return DirectorFrameTimes{0.1f, 0.1f, 0.05f, 1.0f}; }, [] { return true; }});
    Playable* root = Mixer();
    RecordingPlayer player;
    player.allPhases = true;
    player.Play(GetHandle(root).record, nullptr);
    Playable* fixedRoot = Mixer();
    RecordingPlayer fixedPlayer(kDirectorTimeGame, 0);
    fixedPlayer.Play(GetHandle(fixedRoot).record, nullptr);

    const int fixedGroup[] = {kPlayerLoopDirectorFixedTimeUpdate, kPlayerLoopDirectorFixedPhase0,
                              kPlayerLoopDirectorFixedPhase1};
    const int afterFixed[] = {kPlayerLoopDirectorPhase2, kPlayerLoopDirectorPhase3, kPlayerLoopDirectorPhase4,
                              kPlayerLoopDirectorPhase5, kPlayerLoopDirectorPhase6};
    auto runFrame = [&] {
        PlayerLoopCallbacks[kPlayerLoopDirectorTimeUpdate]();
        for (int step = 0; step < 2; ++step)
            for (int index : fixedGroup)
                PlayerLoopCallbacks[index]();
        for (int index : afterFixed)
            PlayerLoopCallbacks[index]();
    };

    const struct
    {
        bool playing;
        std::vector<std::string> golden;
    } cases[] = {
        {true, {"phase 0", "phase 1", "phase 0", "phase 1", "phase 2", "phase 3", "phase 4", "phase 5", "phase 6"}},
        {false, {"phase 2", "phase 5", "phase 6"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.playing);
        SetWorldPlayingThisFrame(c.playing);
        g_Batches.clear();
        const double fixedBefore = fixedPlayer.GetTime();
        std::vector<std::string> expected;
        for (int frame = 0; frame < 3; ++frame)
        {
            runFrame();
            expected.insert(expected.end(), c.golden.begin(), c.golden.end());
        }
        EXPECT_EQ(g_Batches, expected);
        EXPECT_NEAR(fixedPlayer.GetTime() - fixedBefore, c.playing ? 0.3 : 0.0, 1e-6) << "two fixed steps a frame";
    }
    EXPECT_NEAR(player.GetTime(), 0.6, 1e-6) << "the per-frame clock runs whether the world plays or not";

    SetPlayerRendering(false);
    g_Batches.clear();
    PlayerLoopCallbacks[kPlayerLoopDirectorPhase6]();
    EXPECT_TRUE(g_Batches.empty()) << "the last phase needs rendering";
    player.Stop();
    fixedPlayer.Stop();
    Playables::InternalDestroy(root);
    Playables::InternalDestroy(fixedRoot);
}

RecordingPlayer* g_LatePlayer = nullptr;
Playable* g_LateRoot = nullptr;

TEST_F(DirectorManagerTests, RegistrationDuringAPassTakesEffectAtTheNextPass)
{
    DirectorManager& director = GetDirectorManager();
    Playable* root = Mixer();
    RecordingPlayer first;
    first.Play(GetHandle(root).record, nullptr);
    Playable* lateRoot = Mixer();
    RecordingPlayer late;
    late.allPhases = true;
    g_LatePlayer = &late;
    g_LateRoot = lateRoot;

    // A player that starts another graph from inside its batch callback.
    struct Starter : RecordingPlayer
    {
        void GetBatchCallbacks(std::vector<PlayerBatchCallbackRequest>& list) override
        {
            list.push_back({[](const std::vector<PlayerBatchRecord>&) {
                                if (!g_LatePlayer->GetGraph())
                                    g_LatePlayer->Play(GetHandle(g_LateRoot).record, nullptr);
                            },
                            3});
        }
    };
    Starter starter;
    Playable* starterRoot = Mixer();
    starter.Play(GetHandle(starterRoot).record, nullptr);

    director.ProcessFrame(3); // starts the late graph while processing
    EXPECT_TRUE(g_Batches.empty()) << "not registered during the pass";
    EXPECT_EQ(director.GetPerFrameGraphs().size(), 2u);
    director.ProcessFrame(4);
    EXPECT_EQ(g_Batches, std::vector<std::string>{"phase 4"});
    EXPECT_EQ(director.GetPerFrameGraphs().size(), 3u);

    late.Stop();
    starter.Stop();
    first.Stop();
    director.ProcessFrame(2);
    EXPECT_TRUE(director.GetPerFrameGraphs().empty());
    for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
        for (const DirectorManager::BatchEntry& batch : director.GetBatchEntries(phase))
            EXPECT_TRUE(batch.records.empty()) << phase;
    Playables::InternalDestroy(root);
    Playables::InternalDestroy(lateRoot);
    Playables::InternalDestroy(starterRoot);
}

TEST_F(DirectorManagerTests, TopologyChangeIsReportedOnceWithTheNewHash)
{
    DirectorManager& director = GetDirectorManager();
    Playable* root = Mixer();
    Playable* input = Mixer();
    RecordingPlayer player;
    player.Play(GetHandle(root).record, nullptr);
    director.ProcessFrame(2);
    EXPECT_TRUE(player.topologyChanges.empty());

    Playables::ConnectInternal(input, root, 0, -1);
    director.SetFrameTimes({0.1f, 0.1f, 0.02f, 1.0f});
    director.UpdatePerFrameTimes();
    director.ProcessFrame(2);
    ASSERT_EQ(player.topologyChanges.size(), 1u);
    EXPECT_EQ(player.topologyChanges[0].first, root);
    EXPECT_EQ(player.topologyChanges[0].second, 0) << "port -1 binds the last output";
    EXPECT_EQ(player.GetGraph()->frameFlags & 1u, 1u);
    const DirectorManager::EvaluationEntry& entry = director.GetJobEntries(2).at(0);
    EXPECT_EQ(entry.topologyHash, PlayableTraversal::HashEntry(input, 0));

    director.UpdatePerFrameTimes();
    director.ProcessFrame(2);
    EXPECT_EQ(player.topologyChanges.size(), 1u) << "unchanged since";
    EXPECT_EQ(player.GetGraph()->frameFlags, 0u) << "cleared by the time update";
    player.Stop();
    Playables::InternalDestroy(root);
}

TEST_F(DirectorManagerTests, BindingRefusesNullsAndDestroyedPlayersLeaveNoEntries)
{
    RecordingPlayer player;
    player.Play(nullptr, nullptr);
    ASSERT_EQ(log.callbacks.size(), 1u);
    EXPECT_EQ(log.callbacks[0].message, "The playable you are trying to bind is null.");
    PlayableGraph graph;
    graph.Bind(Mixer(), nullptr, -1, nullptr);
    EXPECT_EQ(log.callbacks.at(1).message, "The player you are trying to bind is null.");
    EXPECT_TRUE(graph.players.empty());

    DirectorManager& director = GetDirectorManager();
    Playable* root = Mixer();
    {
        RecordingPlayer doomed;
        doomed.Play(GetHandle(root).record, nullptr);
        EXPECT_EQ(director.GetPerFrameGraphs().size(), 2u) << "the graph without a playable is started too";
    }
    player.Stop();
    director.ProcessFrame(2);
    EXPECT_TRUE(director.GetPerFrameGraphs().empty());
    EXPECT_TRUE(director.GetJobEntries(2).empty());
    Playables::InternalDestroy(root);
}
} // namespace
