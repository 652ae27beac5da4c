// The fog-of-war manager over frames on a virtual clock: set-up, the state cycle with its two
// uploads, the fade, the revealer queues, the queries, explored import and export, the refused
// scene data, disabling mid-computation, determinism of the cell arrays, and the worker racing
// revealers and queries for 2,000 frames (also run under ThreadSanitizer).
#include <atomic>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/IBattleFog.h"
#include "Game/Cameras/FogOfWar/Tests/FogGrid.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace FogTest
{
using QuellinEngine::GameObject;
using State = Game::FogOfWarState;

namespace
{
using ByteList = std::vector<uint8_t>;

// The cells' bytes, copied out.
ByteList Bytes(const Ref<FogOfWar::CellArray>& cells)
{
    ByteList out(size_t(cells->get_Length()) * 4);
    std::memcpy(out.data(), cells->data(), out.size());
    return out;
}

} // namespace

class FogOfWarManager : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearFogStatics();
        objects = System::Collections::Generic::List<Ref<GameObject>>::New();
        world.Start(false);
        FogOfWar::S().pacing = FogOfWar::kPacingLockstep;
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < objects->get_Count(); ++i)
            QuellinEngine::Object::DestroyImmediate(objects->get_Item(i));
        objects->Clear();
        fog = nullptr;
        world.Stop();
        ClearFogStatics();
    }

    // A manager of `res` cells over `size` units centred on `at`, flat ground; its set-up runs at
    // the first frame.
    Ref<FogOfWar> MakeFog(int32_t res = 16, int32_t size = 16, Vector3 at = Vector3{8, 0, 8})
    {
        Ref<GameObject> object = GameObject::New("Fog"_s);
        objects->Add(object);
        object->SetActive(false);
        object->get_transform()->set_position(at);
        fog = object->AddComponent<FogOfWar>();
        fog->resolution = res;
        fog->worldSize = size;
        fog->heightRange = QuellinEngine::Vector2{0, 255};
        fog->groundMask = 0; // no probe hits: the ground is flat at 0
        fog->probeRadius = 0;
        fog->blurPasses = 0;
        object->SetActive(true);
        return fog;
    }
    // A revealer record, active, at a point.
    static Ref<FogOfWar::Revealer> Eye(Vector3 at, float outer, int32_t mode = FogOfWar::kCircle)
    {
        Ref<FogOfWar::Revealer> eye = FogOfWar::CreateRevealer();
        FogOfWar::Revealer::Hold hold(eye);
        eye->position = at;
        eye->outerRadius = outer;
        eye->mode = mode;
        eye->active = true;
        return eye;
    }
    // The worker writes the state while the test reads it: read it the way the manager does.
    State StateOf() { return State(std::atomic_ref<int32_t>(fog->state).load(std::memory_order_acquire)); }
    // Frames until the manager leaves Idle (a request), at most `limit`.
    int32_t FramesToRequest(int32_t limit = 100)
    {
        for (int32_t i = 1; i <= limit; ++i)
        {
            world.Frame();
            if (StateOf() != State::Idle)
                return i;
        }
        return -1;
    }

    VirtualFrameWorld world;
    static inline Ref<System::Collections::Generic::List<Ref<GameObject>>> objects;
    static inline Ref<FogOfWar> fog;
};

TEST_F(FogOfWarManager, TheStateCyclesThroughTwoUploadsThatCopyTheCells)
{
    MakeFog();
    Eye(Vector3{8, 0, 8}, 3);
    world.Frame(); // the set-up: one computation on the main thread, textures made, Idle
    ASSERT_NE(fog->previousTexture, nullptr);
    EXPECT_EQ(StateOf(), State::Idle);
    EXPECT_TRUE(fog->get_IsIdle());
    EXPECT_EQ(Bytes(fog->currentTexture->GetPixels32()), Bytes(fog->currentCells));
    EXPECT_TRUE(FogOfWar::IsPositionVisible(Vector3{8, 0, 8}));
    EXPECT_FALSE(FogOfWar::IsPositionVisible(Vector3{1, 0, 1}));

    ASSERT_GT(FramesToRequest(), 0);
    EXPECT_EQ(StateOf(), State::ComputeRequested);
    EXPECT_FALSE(fog->get_IsIdle());
    EXPECT_FALSE(Game::IBattleFog::Idle()) << "the computer opponent waits for the fog";
    world.Frame(); // lockstep: the computation is waited for and its previous state uploaded
    EXPECT_EQ(StateOf(), State::PreviousUploaded);
    EXPECT_EQ(fog->get_Blend(), 0.0f);
    EXPECT_EQ(Bytes(fog->previousTexture->GetPixels32()), Bytes(fog->previousCells));
    world.Frame();
    EXPECT_EQ(StateOf(), State::Idle);
    EXPECT_EQ(Bytes(fog->currentTexture->GetPixels32()), Bytes(fog->currentCells));
    EXPECT_GT(fog->get_Blend(), 0.0f);
}

TEST_F(FogOfWarManager, ANewScreenHeightRemakesBothTexturesFromTheCellsInsteadOfUploading)
{
    int32_t started = 0;
    FogOfWar::S().Started = scriptrt::Lambda([&started] { ++started; });
    MakeFog();
    Eye(Vector3{8, 0, 8}, 3);
    world.Frame();
    EXPECT_EQ(started, 1) << "announced during the set-up";
    ASSERT_GT(FramesToRequest(), 0);
    Ref<QuellinEngine::Texture2D> before = fog->previousTexture;
    fog->textureScreenHeight = -1; // as if the screen had turned
    world.Frame();
    EXPECT_EQ(StateOf(), State::Idle) << "no separate uploads after a remake";
    EXPECT_FALSE(ReferenceEquals(fog->previousTexture, before));
    EXPECT_EQ(Bytes(fog->previousTexture->GetPixels32()), Bytes(fog->previousCells));
    EXPECT_EQ(Bytes(fog->currentTexture->GetPixels32()), Bytes(fog->currentCells));
    EXPECT_NE(fog->textureScreenHeight, -1);
}

TEST_F(FogOfWarManager, TheFogParametersMapTheAreaOntoTheUnitSquare)
{
    const QuellinEngine::Vector4 p = FogOfWar::FogParameters(Vector3{100, 7, 50}, 16, 0.25f);
    const auto u = [&](float x) { return x * p.z + p.x; };
    const auto v = [&](float z) { return z * p.z + p.y; };
    EXPECT_FLOAT_EQ(u(92), 0.0f);
    EXPECT_FLOAT_EQ(u(108), 1.0f);
    EXPECT_FLOAT_EQ(v(42), 0.0f);
    EXPECT_FLOAT_EQ(v(58), 1.0f);
    EXPECT_EQ(p.w, 0.25f);
}

TEST_F(FogOfWarManager, WithoutBlendTimeTheFadeIsWholeAndThePreviousCellsCatchUp)
{
    MakeFog()->blendTime = 0;
    Eye(Vector3{8, 0, 8}, 3);
    world.Frame();
    ASSERT_GT(FramesToRequest(), 0);
    EXPECT_EQ(fog->get_Blend(), 1.0f);
    const std::vector<uint8_t> before = Bytes(fog->currentCells);
    world.Frame();
    EXPECT_EQ(Bytes(fog->previousCells), before) << "t = 1: previous cells equal the last current cells";
    EXPECT_EQ(fog->get_Blend(), 0.0f) << "0 only for the rest of the upload frame";
    world.Frame();
    EXPECT_EQ(fog->get_Blend(), 1.0f);
}

TEST_F(FogOfWarManager, TheFadeStepUsesOneFrameTimeForTheComputationInLockstep)
{
    MakeFog();
    world.Frame();
    for (Color32& cell : *fog->currentCells)
        cell = Color32{200, 0, 0, 0};
    for (Color32& cell : *fog->previousCells)
        cell = Color32{0, 0, 0, 0};
    fog->blend = 0.5f;
    ASSERT_GT(FramesToRequest(), 0);
    // The blend reached by the request frame, plus one frame of 0.02 s over a blend time of 1 s.
    const float t = fog->get_Blend() + 0.02f;
    world.Frame();
    EXPECT_NEAR(fog->lastComputeSeconds, 0.02f, 1e-6f);
    EXPECT_EQ((*fog->previousCells)[0].r, uint8_t(200.0f * t));
}

TEST_F(FogOfWarManager, RevealersQueuedBetweenComputationsEnterInReverseOrderAndLeaveOnce)
{
    MakeFog();
    world.Frame();
    Ref<FogOfWar::Revealer> a = Eye(Vector3{2, 0, 2}, 1), b = Eye(Vector3{4, 0, 4}, 1);
    Ref<FogOfWar::Revealer> brief = Eye(Vector3{6, 0, 6}, 1);
    FogOfWar::DeleteRevealer(brief);
    FogOfWar::DeleteRevealer(Eye(Vector3{}, 1)); // created and deleted before any computation
    fog->Compute();
    Ref<FogOfWar::RevealerList> list = FogOfWar::S().revealers;
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_TRUE(ReferenceEquals(list->get_Item(0), b));
    EXPECT_TRUE(ReferenceEquals(list->get_Item(1), a));
    EXPECT_EQ(FogOfWar::S().pendingAdd->get_Count(), 0);
    FogOfWar::DeleteRevealer(a);
    FogOfWar::DeleteRevealer(a); // twice: the second finds nothing
    fog->Compute();
    ASSERT_EQ(list->get_Count(), 1);
    EXPECT_TRUE(ReferenceEquals(list->get_Item(0), b));
    // An inactive record is skipped.
    {
        FogOfWar::Revealer::Hold hold(b);
        b->active = false;
    }
    fog->Compute();
    EXPECT_EQ((*fog->currentCells)[4 + 4 * 16].r, 0);
}

TEST_F(FogOfWarManager, QueriesRoundHalvesToEvenClampToTheEdgeAndAnswerTrueWithoutAManager)
{
    EXPECT_TRUE(FogOfWar::IsPositionVisible(Vector3{1e9f, 0, -1e9f}));
    EXPECT_TRUE(FogOfWar::IsPositionExplored(Vector3{}));
    EXPECT_EQ(FogOfWar::GetExploredData(), nullptr);
    MakeFog(8, 8, Vector3{4, 0, 4});
    world.Frame();
    for (Color32& cell : *fog->currentCells)
        cell = Color32{};
    for (Color32& cell : *fog->previousCells)
        cell = Color32{};
    (*fog->currentCells)[2].r = 1;
    (*fog->previousCells)[7 + 7 * 8].r = 255;
    (*fog->previousCells)[3].g = 9;
    const struct
    {
        Vector3 at;
        bool visible;
    } cases[] = {
        {{2.5f, 0, 0}, true},   // 2.5 -> cell 2
        {{3.5f, 0, 0}, false},  // 3.5 -> cell 4
        {{1.6f, 0, -40}, true}, // z clamped to row 0
        {{99, 0, 99}, true},    // clamped to the far corner, seen in the previous cells
        {{-50, 0, 0}, false},   // clamped to cell 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(FogOfWar::IsPositionVisible(c.at), c.visible) << c.at.x << "," << c.at.z;
    EXPECT_TRUE(FogOfWar::IsPositionExplored(Vector3{3, 0, 0}));
    EXPECT_FALSE(FogOfWar::IsPositionExplored(Vector3{2, 0, 0}));
}

TEST_F(FogOfWarManager, ExploredDataRoundTripsOverwritesOnlyGreenAndRefusesAWrongLength)
{
    MakeFog(8, 8);
    world.Frame();
    for (Color32& cell : *fog->currentCells)
        cell = Color32{11, 0, 33, 44};
    Ref<scriptrt::Array<uint8_t>> data = scriptrt::Array<uint8_t>::New(64);
    for (int32_t i = 0; i < 64; ++i)
        (*data)[i] = uint8_t(i * 3);
    FogOfWar::SetExploredData(data);
    for (int32_t i = 0; i < 64; ++i)
    {
        const Color32 c = (*fog->currentCells)[i];
        EXPECT_EQ(c.g, i * 3);
        EXPECT_EQ(c.r, 11);
        EXPECT_EQ(c.b, 33);
        EXPECT_EQ(c.a, 44);
        EXPECT_EQ((*fog->previousCells)[i].g, i * 3);
    }
    Ref<scriptrt::Array<uint8_t>> back = FogOfWar::GetExploredData();
    ASSERT_EQ(back->get_Length(), 64);
    EXPECT_EQ(std::memcmp(back->data(), data->data(), 64), 0);

    LogRecorder log;
    FogOfWar::SetExploredData(scriptrt::Array<uint8_t>::New(63));
    EXPECT_EQ(log.Count(kLogTypeError, "64"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "63"), 1u);
    EXPECT_EQ((*fog->currentCells)[5].g, 15) << "nothing changed";
    FogOfWar::SetExploredData(nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(FogOfWarManager, ExploredDataGivenBeforeTheSetUpSurvivesIt)
{
    MakeFog(8, 8);
    Ref<scriptrt::Array<uint8_t>> data = scriptrt::Array<uint8_t>::New(64);
    (*data)[10] = 200;
    FogOfWar::SetExploredData(data); // Awake has run, Start has not
    world.Frame();
    EXPECT_EQ((*fog->previousCells)[10].g, 200);
    EXPECT_TRUE(FogOfWar::IsPositionExplored(Vector3{6, 0, 5})); // cell (2, 1): the grid starts at (4, 4)
}

TEST_F(FogOfWarManager, ImpossibleSceneDataIsRefusedByNameAndTheManagerStandsDown)
{
    const struct
    {
        int32_t resolution, worldSize;
        float low, high;
        const char* field;
    } cases[] = {{0, 16, 0, 10, "resolution"}, {-3, 16, 0, 10, "resolution"}, {1000000, 16, 0, 10, "resolution"},
                 {16, 0, 0, 10, "worldSize"},  {16, -5, 0, 10, "worldSize"},  {16, 16, 5, 5, "heightRange"}};
    for (const auto& c : cases)
    {
        Ref<GameObject> object = GameObject::New("BadFog"_s);
        objects->Add(object);
        object->SetActive(false);
        Ref<FogOfWar> bad = object->AddComponent<FogOfWar>();
        bad->resolution = c.resolution;
        bad->worldSize = c.worldSize;
        bad->heightRange = QuellinEngine::Vector2{c.low, c.high};
        object->SetActive(true);
        LogRecorder log;
        world.Frame();
        EXPECT_EQ(log.Count(kLogTypeError, c.field), 1u) << c.field;
        EXPECT_EQ(log.lines.size(), 1u) << c.field;
        EXPECT_FALSE(bad->get_enabled());
        EXPECT_EQ(FogOfWar::S().Instance, nullptr);
        EXPECT_EQ(Game::IBattleFog::S().fog, nullptr);
        EXPECT_TRUE(FogOfWar::IsPositionVisible(Vector3{}));
        QuellinEngine::Object::DestroyImmediate(object);
    }
}

TEST_F(FogOfWarManager, DisablingMidComputationReturnsToIdleAndQueriesKeepTheLastData)
{
    for (const int32_t pacing : {FogOfWar::kPacingPolling, FogOfWar::kPacingLockstep})
    {
        FogOfWar::S().pacing = pacing;
        MakeFog();
        Eye(Vector3{8, 0, 8}, 3);
        world.Frame();
        ASSERT_GT(FramesToRequest(), 0);
        fog->set_enabled(false);
        EXPECT_EQ(StateOf(), State::Idle) << pacing;
        EXPECT_TRUE(fog->get_IsIdle());
        EXPECT_TRUE(Game::IBattleFog::Idle());
        EXPECT_TRUE(FogOfWar::IsPositionVisible(Vector3{8, 0, 8}));
        world.Frame();
        EXPECT_EQ(StateOf(), State::Idle) << "no requests while disabled";
        fog->set_enabled(true);
        EXPECT_GT(FramesToRequest(), 0) << "requests again once enabled";
        QuellinEngine::Object::DestroyImmediate(fog->get_gameObject());
        objects->Clear();
        ClearFogStatics();
    }
}

TEST_F(FogOfWarManager, DestroyingMidComputationWaitsForTheWorkerAndClearsTheStatics)
{
    FogOfWar::S().pacing = FogOfWar::kPacingPolling;
    MakeFog(64, 64, Vector3{32, 0, 32});
    for (int32_t i = 0; i < 8; ++i)
        Eye(Vector3{float(i * 8), 0, 32}, 20, FogOfWar::kLiveSight);
    int32_t destroyed = 0;
    FogOfWar::S().Destroyed = scriptrt::Lambda([&destroyed] { ++destroyed; });
    world.Frame();
    ASSERT_GT(FramesToRequest(), 0);
    QuellinEngine::Object::DestroyImmediate(fog->get_gameObject());
    objects->Clear();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(FogOfWar::S().Instance, nullptr);
    EXPECT_EQ(FogOfWar::S().Destroyed, nullptr);
    EXPECT_EQ(Game::IBattleFog::S().fog, nullptr);
    EXPECT_EQ(FogOfWar::S().revealers->get_Count(), 8) << "the records stay until deleted";
}

// Two runs of the same scene give the same cells at every frame, whatever the worker's timing.
TEST_F(FogOfWarManager, TwoLockstepRunsGiveIdenticalCellsAtEveryFrame)
{
    std::vector<std::vector<uint8_t>> runs[2];
    for (auto& run : runs)
    {
        MakeFog(32, 64, Vector3{0, 0, 0});
        fog->blurPasses = 2;
        Ref<FogOfWar::Revealer> a = Eye(Vector3{-10, 0, -10}, 12, FogOfWar::kLiveSight);
        Ref<FogOfWar::Revealer> b = Eye(Vector3{10, 0, 5}, 9, FogOfWar::kCachedSight);
        for (int32_t frame = 0; frame < 120; ++frame)
        {
            {
                FogOfWar::Revealer::Hold hold(a);
                a->position.x += 0.37f;
            }
            {
                FogOfWar::Revealer::Hold hold(b);
                b->position.z -= 0.21f;
                if (frame % 30 == 0)
                    b->sightValid = false;
            }
            world.Frame(0.02 + (frame % 3) * 0.005);
            std::vector<uint8_t> both = Bytes(fog->previousCells);
            const std::vector<uint8_t> current = Bytes(fog->currentCells);
            both.insert(both.end(), current.begin(), current.end());
            both.push_back(uint8_t(fog->state));
            run.push_back(both);
        }
        QuellinEngine::Object::DestroyImmediate(fog->get_gameObject());
        objects->Clear();
        ClearFogStatics();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        ASSERT_EQ(runs[0][i], runs[1][i]) << "frame " << i;
}

// The worker computes while revealers are created, moved and deleted and queries run every frame.
TEST_F(FogOfWarManager, RevealersAndQueriesRaceTheWorkerForTwoThousandFrames)
{
    FogOfWar::S().pacing = FogOfWar::kPacingPolling;
    MakeFog(64, 128, Vector3{0, 0, 0});
    fog->updateInterval = 0.02f;
    world.Frame();
    Ref<System::Collections::Generic::List<Ref<FogOfWar::Revealer>>> live =
        System::Collections::Generic::List<Ref<FogOfWar::Revealer>>::New();
    int32_t seen = 0;
    for (int32_t frame = 0; frame < 2000; ++frame)
    {
        if (frame % 3 == 0)
            live->Add(Eye(Vector3{float(frame % 100) - 50, 0, float(frame % 37) - 18}, 10.0f + frame % 7,
                          frame % 3 == 0 ? FogOfWar::kLiveSight : FogOfWar::kCachedSight));
        if (frame % 5 == 0 && live->get_Count() > 4)
        {
            FogOfWar::DeleteRevealer(live->get_Item(0));
            live->RemoveAt(0);
        }
        for (int32_t i = 0; i < live->get_Count(); ++i)
        {
            Ref<FogOfWar::Revealer> eye = live->get_Item(i);
            FogOfWar::Revealer::Hold hold(eye);
            eye->position.x += 0.1f;
            eye->mode = frame % 2;
            eye->sightValid = false;
        }
        for (int32_t q = 0; q < 16; ++q)
            seen += FogOfWar::IsPositionVisible(Vector3{float(q * 8 - 64), 0, float(frame % 128 - 64)}) ? 1 : 0;
        (void)FogOfWar::GetExploredData();
        world.Frame();
    }
    // Let a last computation take every queued change in.
    while (!fog->get_IsIdle())
        world.Frame();
    ASSERT_GT(FramesToRequest(), 0);
    while (!fog->get_IsIdle())
        world.Frame();
    Ref<FogOfWar::RevealerList> list = FogOfWar::S().revealers;
    ASSERT_EQ(list->get_Count(), live->get_Count());
    for (int32_t i = 0; i < live->get_Count(); ++i)
    {
        int32_t found = 0;
        for (int32_t j = 0; j < list->get_Count(); ++j)
            found += ReferenceEquals(list->get_Item(j), live->get_Item(i)) ? 1 : 0;
        EXPECT_EQ(found, 1) << "record " << i;
    }
    EXPECT_GT(seen, 0);
}
} // namespace FogTest
