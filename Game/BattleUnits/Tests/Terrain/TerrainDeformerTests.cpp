// The battle terrain's behaviours on a small fixture terrain (33 x 33 heights, 16 x 16 splat texels
// of three layers over 64 x 100 x 64): the crater arithmetic against an independent brush lookup,
// craters written in the frame after they finish and in the order they finished, the terrain put
// back exactly on destruction (also with craters queued and under a stream of craters), refused
// craters, the hit receiver's strength rules, the sampler's areas, the tap probe's reach and the
// frustum culler; then the terrain steps of the ground units, the set-up and the air strikes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <thread>
#include <vector>

#include "Game/BattleFlow/BattleSetup.h"
#include "Game/BattleFlow/TerrainHitReceiver.h"
#include "Game/BattleUnits/AirStrikeController.h"
#include "Game/BattleUnits/GroundUnitHull.h"
#include "Game/BattleUnits/TerrainDeformer.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SplatPrototype.h"
#include "Tests/Support/LogRecorder.h"

namespace UnitTest
{
using Game::CraterJob;
using Game::TerrainDeformer;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Terrain;
using QuellinEngine::TerrainData;
using QuellinEngine::Texture2D;
using QuellinEngine::Vector3;
using Heights = scriptrt::Array2<float>;
using Splats = scriptrt::Array3<float>;

namespace
{
using Samples = std::vector<float>; // a block's values copied out
constexpr int kBrush = 8;

// The brush's three channels: red grows along x, green along y, blue is flat; all at most 0.25,
// so a crater never pushes the fixture's splat weights out of 0..1 (the terrain stores them as bytes).
// Whole bytes, as the texture keeps them.
Color BrushPixel(int x, int y)
{
    const auto byte = [](float v) { return std::round(v * 255.0f) / 255.0f; };
    return Color{byte(0.25f * float(x) / (kBrush - 1)), byte(0.25f * float(y) / (kBrush - 1)), byte(0.125f), 1.0f};
}

// The weight a block of rows x cols reads at [a, b], worked out apart from the deformer.
float ExpectedWeight(int a, int b, int rows, int cols, int channel)
{
    const auto round_even = [](float f) { return int(std::nearbyint(f)); };
    int x = round_even(std::min(std::max(float(a) / float(rows), 0.0f), 1.0f) * kBrush);
    int y = round_even(std::min(std::max(float(b) / float(cols), 0.0f), 1.0f) * kBrush);
    x = std::min(x, kBrush - 1);
    y = std::min(y, kBrush - 1);
    const Color c = BrushPixel(x, y);
    return channel == 0 ? c.r : channel == 1 ? c.g : c.b;
}

Samples Copy(const Ref<Heights>& h)
{
    return std::vector<float>(h->data(), h->data() + h->get_Length());
}
Samples Copy(const Ref<Splats>& s)
{
    return std::vector<float>(s->data(), s->data() + s->get_Length());
}

void Fill(const Ref<Heights>& h, float value)
{
    std::fill(h->data(), h->data() + h->get_Length(), value);
}

bool WaitFor(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

class TerrainScene : public UnitScene
{
protected:
    void SetUp() override
    {
        UnitScene::SetUp();
        savedPacing = TerrainDeformer::S().pacing;
        terrains = System::Collections::Generic::List<Ref<GameObject>>::New();
    }
    void TearDown() override
    {
        // Deformers first: their restore writes into the data the terrains hold.
        for (int32_t i = 0; i < terrains->get_Count(); ++i)
            QuellinEngine::Object::DestroyImmediate(terrains->get_Item(i));
        terrains = nullptr;
        TerrainDeformer::S().pacing = savedPacing;
        UnitScene::TearDown();
    }

    // A terrain object at `at` whose heights are all `height` (normalised) and whose splat texels
    // weigh 0.5, 0.25 and 0.25 in its three layers.
    Ref<GameObject> Land(Vector3 at, float height = 0.5f, Vector3 size = Vector3{64, 100, 64})
    {
        try
        {
            return LandX(at, height, size);
        }
        catch (scriptrt::Catch<System::Exception> e)
        {
            ADD_FAILURE() << e->get_Message()->ToUTF8();
            throw;
        }
    }
    Ref<GameObject> LandX(Vector3 at, float height, Vector3 size)
    {
        Ref<TerrainData> data = TerrainData::New();
        data->set_heightmapResolution(33);
        data->set_size(size);
        data->set_alphamapResolution(16);
        auto layers = scriptrt::Array<Ref<QuellinEngine::SplatPrototype>>::New(3);
        for (int i = 0; i < 3; ++i)
            (*layers)[i] = QuellinEngine::SplatPrototype::New();
        data->set_splatPrototypes(layers);
        Ref<Heights> h = Heights::New(33, 33);
        Fill(h, height);
        data->SetHeights(0, 0, h);
        Ref<Splats> s = Splats::New(16, 16, 3);
        for (int64_t i = 0; i < s->get_Length(); ++i)
            s->data()[i] = i % 3 == 0 ? 0.5f : 0.25f;
        data->SetAlphamaps(0, 0, s);
        Ref<GameObject> object = Terrain::CreateTerrainGameObject(data);
        object->get_transform()->set_position(at);
        terrains->Add(object);
        return object;
    }
    static Ref<Texture2D> Brush()
    {
        Ref<Texture2D> brush = Texture2D::New(kBrush, kBrush, QuellinEngine::TextureFormat::RGBA32, false);
        auto pixels = scriptrt::Array<Color>::New(kBrush * kBrush);
        for (int y = 0; y < kBrush; ++y)
            for (int x = 0; x < kBrush; ++x)
                (*pixels)[y * kBrush + x] = BrushPixel(x, y);
        brush->SetPixels(pixels);
        brush->Apply();
        return brush;
    }
    // A started deformer on a fixture terrain at the origin.
    Ref<TerrainDeformer> Deformer(int32_t pacing, Vector3 at = Vector3{})
    {
        TerrainDeformer::S().pacing = pacing;
        Ref<GameObject> land = Land(at);
        Ref<TerrainDeformer> deformer = land->AddComponent<TerrainDeformer>();
        deformer->brushTexture = Brush();
        deformer->logWrites = true;
        Frame(); // Start
        return deformer;
    }
    static Ref<Heights> AllHeights(const Ref<TerrainDeformer>& d) { return d->terrainData->GetHeights(0, 0, 33, 33); }
    static Ref<Splats> AllSplats(const Ref<TerrainDeformer>& d) { return d->terrainData->GetAlphamaps(0, 0, 16, 16); }

    static inline Ref<System::Collections::Generic::List<Ref<GameObject>>> terrains;
    int32_t savedPacing = 0;
};

class TerrainDeformerTest : public TerrainScene
{
};

TEST_F(TerrainDeformerTest, ComputeCraterTakesFromEveryLayerWhatLayerZeroGainsAndLowersByItTimesDepth)
{
    struct Case
    {
        int rows, cols, layers, channel, clipX, clipY;
        const char* what;
    };
    const Case cases[] = {
        {4, 4, 3, 0, 0, 0, "a block smaller than the brush, red"},
        {6, 3, 4, 1, 0, 0, "a block of uneven sides, green, four layers"},
        {20, 20, 2, 2, 0, 0, "a block over twice the brush: the lookup stays inside it"},
        {20, 20, 3, 0, 0, 0, "the same, red, whose last column is the brush's edge"},
        {10, 10, 3, 1, 4, 3, "a block clipped at the map's edge keeps the brush's place"},
    };
    Ref<TerrainDeformer> deformer = Deformer(TerrainDeformer::kPacingLockstep);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<CraterJob> job = CraterJob::New();
        job->heightHeight = c.rows;
        job->heightWidth = c.cols;
        job->splatHeight = c.rows;
        job->splatWidth = c.cols;
        job->heightClipX = job->splatClipX = c.clipX;
        job->heightClipY = job->splatClipY = c.clipY;
        const int rows = c.rows - c.clipY, cols = c.cols - c.clipX;
        job->heights = Heights::New(rows, cols);
        job->splats = Splats::New(rows, cols, c.layers);
        for (int64_t i = 0; i < job->heights->get_Length(); ++i)
            job->heights->data()[i] = 0.5f + 0.001f * float(i);
        for (int64_t i = 0; i < job->splats->get_Length(); ++i)
            job->splats->data()[i] = 0.3f;
        job->layerCount = c.layers;
        job->brushChannel = c.channel;
        job->depth = 0.4f;
        const std::vector<float> before = Copy(job->heights);
        deformer->ComputeCrater(job);
        for (int a = 0; a < rows; ++a)
            for (int b = 0; b < cols; ++b)
            {
                const float w = ExpectedWeight(a + c.clipY, b + c.clipX, c.rows, c.cols, c.channel);
                EXPECT_FLOAT_EQ(job->heights->at(a, b), before[size_t(a * cols + b)] - w * 0.4f) << a << "," << b;
                EXPECT_FLOAT_EQ(job->splats->at(a, b, 0), 0.3f + w) << a << "," << b;
                for (int l = 1; l < c.layers; ++l)
                    EXPECT_FLOAT_EQ(job->splats->at(a, b, l), 0.3f - w) << a << "," << b << "," << l;
            }
    }
}

TEST_F(TerrainDeformerTest, OverlappingCratersQueuedInOneFrameAreWrittenTogetherAndAddUp)
{
    // Two craters on one point, the wide one first, both queued before either is written: where
    // they overlap the ground drops by both (the second digs into the first's hole, it does not
    // overwrite it with a hole dug into the untouched ground).
    for (int32_t pacing : {TerrainDeformer::kPacingPolling, TerrainDeformer::kPacingLockstep})
    {
        SCOPED_TRACE(pacing);
        Ref<TerrainDeformer> deformer = Deformer(pacing);
        const std::vector<float> before = Copy(AllHeights(deformer));
        // The channels the two craters draw.
        QuellinEngine::Random::set_seed(11);
        const int wide_channel = QuellinEngine::Random::Range(0, 3);
        const int small_channel = QuellinEngine::Random::Range(0, 3);
        QuellinEngine::Random::set_seed(11);
        deformer->craterSize = 20;
        deformer->AddCrater(Vector3{32, 0, 32}, 10);
        deformer->craterSize = 8;
        deformer->AddCrater(Vector3{32, 0, 32}, 20);
        if (pacing == TerrainDeformer::kPacingPolling)
        {
            ASSERT_TRUE(WaitFor([&] { return deformer->CratersFinished() == 2; }));
            EXPECT_EQ(Copy(AllHeights(deformer)), before) << "nothing is written between frames";
        }
        Frame();
        EXPECT_EQ(deformer->CratersInFlight(), 0);
        Ref<Heights> after = AllHeights(deformer);
        // 33 samples over 64 units: the wide crater is 10 samples from 11, the small one 4 from 14.
        // Rows and columns [16, 16] lie in both, [12, 12] in the wide one only.
        EXPECT_NEAR(after->at(16, 16),
                    before[16 * 33 + 16] - ExpectedWeight(5, 5, 10, 10, wide_channel) * 0.1f -
                        ExpectedWeight(2, 2, 4, 4, small_channel) * 0.2f,
                    1e-4f)
            << "both craters dig where they overlap";
        EXPECT_NEAR(after->at(12, 12), before[12 * 33 + 12] - ExpectedWeight(1, 1, 10, 10, wide_channel) * 0.1f, 1e-4f);
        EXPECT_FLOAT_EQ(after->at(0, 0), before[0]) << "outside both craters nothing changes";
        // Splats, 16 texels over 64: the wide crater paints texels 6 to 10, the small one 7 and 8;
        // texel [7, 7] gains both in layer 0 (stored as bytes) and loses both in the others.
        const float gain = ExpectedWeight(1, 1, 5, 5, wide_channel) + ExpectedWeight(0, 0, 2, 2, small_channel);
        Ref<Splats> painted = AllSplats(deformer);
        EXPECT_NEAR(painted->at(7, 7, 0), 0.5f + gain, 1.5f / 255);
        EXPECT_NEAR(painted->at(7, 7, 1), 0.25f - gain, 1.5f / 255);
        EXPECT_NEAR(painted->at(7, 7, 2), 0.25f - gain, 1.5f / 255);
        QuellinEngine::Object::DestroyImmediate(deformer);
    }
}

TEST_F(TerrainDeformerTest, ACraterOnUnevenGroundOnlyLowersTheSamplesUnderItsSquare)
{
    // Heights rising along x and splats changing along z: a block written back anywhere but where
    // it was read raises samples or moves weights.
    Ref<TerrainDeformer> deformer = Deformer(TerrainDeformer::kPacingLockstep);
    Ref<Heights> ramp = Heights::New(33, 33);
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x)
            ramp->at(z, x) = 0.2f + 0.01f * float(x);
    deformer->terrainData->SetHeights(0, 0, ramp);
    Ref<Splats> bands = Splats::New(16, 16, 3);
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
        {
            bands->at(z, x, 0) = 0.3f + 0.02f * float(z);
            bands->at(z, x, 1) = 0.7f - 0.02f * float(z);
            bands->at(z, x, 2) = 0.0f;
        }
    deformer->terrainData->SetAlphamaps(0, 0, bands);
    const Ref<Heights> before = AllHeights(deformer);
    const Ref<Splats> splats_before = AllSplats(deformer);
    deformer->craterSize = 16;
    LogRecorder log;
    deformer->AddCrater(Vector3{12, 0, 44}, 5); // columns 2 to 9, rows 18 to 25
    Frame();
    EXPECT_EQ(log.Count("[battle] crater on Terrain at sample (2, 18) size 8x8 deepest "), 1u)
        << "the turn log's line names the block written";
    const Ref<Heights> after = AllHeights(deformer);
    const Ref<Splats> splats_after = AllSplats(deformer);
    int lowered = 0;
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x)
        {
            const float drop = before->at(z, x) - after->at(z, x);
            const bool inside = x >= 2 && x < 10 && z >= 18 && z < 26;
            if (!inside)
                EXPECT_NEAR(drop, 0, 1e-4f) << "row " << z << " column " << x;
            else
            {
                EXPECT_GE(drop, -1e-4f) << "row " << z << " column " << x;
                EXPECT_LE(drop, 0.05f + 1e-4f) << "row " << z << " column " << x;
                lowered += drop > 1e-3f;
            }
        }
    EXPECT_GT(lowered, 0);
    // Splats: 16 texels over 64, the square is columns 1 to 4, rows 9 to 12.
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
        {
            const bool inside = x >= 1 && x < 5 && z >= 9 && z < 13;
            const float gain = splats_after->at(z, x, 0) - splats_before->at(z, x, 0);
            if (!inside)
                EXPECT_NEAR(gain, 0, 1.5f / 255) << "texel row " << z << " column " << x;
            else
                EXPECT_GE(gain, -1.5f / 255) << "texel row " << z << " column " << x;
        }
}

TEST_F(TerrainDeformerTest, DestroyingTheDeformerPutsTheTerrainBackExactly)
{
    struct Case
    {
        int32_t craters;
        bool written; // a frame runs after the craters finish
        const char* what;
    };
    for (const Case& c :
         {Case{0, false, "no crater"}, Case{3, true, "craters written"}, Case{40, false, "craters still queued"}})
    {
        SCOPED_TRACE(c.what);
        Ref<TerrainDeformer> deformer = Deformer(TerrainDeformer::kPacingPolling);
        Ref<TerrainData> data = deformer->terrainData;
        const std::vector<float> heights = Copy(AllHeights(deformer));
        const std::vector<float> splats = Copy(AllSplats(deformer));
        deformer->craterSize = 30;
        for (int32_t i = 0; i < c.craters; ++i)
            deformer->AddCrater(Vector3{float(10 + i % 40), 0, 30}, 15);
        if (c.written)
        {
            ASSERT_TRUE(WaitFor([&] { return deformer->CratersFinished() == c.craters; }));
            Frame();
            EXPECT_NE(Copy(AllHeights(deformer)), heights);
        }
        LogRecorder log;
        QuellinEngine::Object::DestroyImmediate(deformer);
        EXPECT_EQ(Copy(data->GetHeights(0, 0, 33, 33)), heights);
        EXPECT_EQ(Copy(data->GetAlphamaps(0, 0, 16, 16)), splats);
        EXPECT_EQ(log.Count("TerrainDeformer: the crater worker ended: stopped"), 1u);
        // Nothing queued before the destruction reaches the terrain afterwards.
        Frame();
        Frame();
        EXPECT_EQ(Copy(data->GetHeights(0, 0, 33, 33)), heights);
    }
}

TEST_F(TerrainDeformerTest, AStreamOfCratersAndADestructionHalfWayLoseNoWriteAndRestore)
{
    Ref<TerrainDeformer> deformer = Deformer(TerrainDeformer::kPacingPolling);
    Ref<TerrainData> data = deformer->terrainData;
    const std::vector<float> heights = Copy(AllHeights(deformer));
    const std::vector<float> splats = Copy(AllSplats(deformer));
    deformer->craterSize = 6;
    for (int32_t i = 0; i < 1000; ++i)
    {
        deformer->AddCrater(Vector3{float(4 + (i * 7) % 56), 0, float(4 + (i * 13) % 56)}, 0.01f);
        if (i % 50 == 49)
            Frame();
    }
    ASSERT_TRUE(WaitFor([&] { return deformer->CratersFinished() == deformer->CratersInFlight(); }));
    Frame();
    EXPECT_EQ(deformer->CratersInFlight(), 0) << "every crater finished before the destruction is written";
    // The second half is queued while the worker computes; the destruction comes in the middle.
    for (int32_t i = 0; i < 1000; ++i)
        deformer->AddCrater(Vector3{float(4 + (i * 11) % 56), 0, float(4 + (i * 5) % 56)}, 0.01f);
    {
        LogRecorder quiet;
        QuellinEngine::Object::DestroyImmediate(deformer);
    }
    EXPECT_EQ(Copy(data->GetHeights(0, 0, 33, 33)), heights);
    EXPECT_EQ(Copy(data->GetAlphamaps(0, 0, 16, 16)), splats);
}

TEST_F(TerrainDeformerTest, TheWorkerEndsOnItsFirstExceptionAndLogsIt)
{
    Ref<TerrainDeformer> deformer = Deformer(TerrainDeformer::kPacingLockstep);
    const std::vector<float> before = Copy(AllHeights(deformer));
    deformer->brushPixels = scriptrt::Array<Color>::New(3); // too few for the brush's size
    LogRecorder log;
    deformer->craterSize = 10;
    deformer->AddCrater(Vector3{32, 0, 32}, 5);
    ASSERT_TRUE(WaitFor([&] { return !deformer->WorkerRunning(); }));
    Frame();
    EXPECT_EQ(log.Count("TerrainDeformer: the crater worker ended: the crater brush's pixels are missing"), 1u);
    deformer->AddCrater(Vector3{20, 0, 20}, 5);
    Frame();
    Frame();
    EXPECT_EQ(Copy(AllHeights(deformer)), before) << "no crater is written once the worker ended";
    QuellinEngine::Object::DestroyImmediate(deformer);
    EXPECT_EQ(log.Count("the crater worker ended"), 1u) << "one line, not one more at the destruction";
}

TEST_F(TerrainDeformerTest, RefusedCratersQueueNothingAndWarnOnce)
{
    struct Case
    {
        Vector3 at;
        float size, depth;
        bool queued;
        const char* warning;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {{32, 0, 32}, 10, 5, true, nullptr},
        {{-2, 0, 63}, 10, 5, true, nullptr}, // reaches over the corner: clipped
        {{200, 0, 32}, 10, 5, false, "lies outside the terrain"},
        {{32, 0, -40}, 10, 5, false, "lies outside the terrain"},
        {{32, 0, 32}, 0, 5, false, "is dropped"},
        {{32, 0, 32}, nan, 5, false, "is dropped"},
        {{32, 0, 32}, 10, 0, false, "is dropped"},
        {{32, 0, 32}, 10, -3, false, "is dropped"},
        {{32, 0, 32}, 10, nan, false, "is dropped"},
    };
    Ref<TerrainDeformer> deformer = Deformer(TerrainDeformer::kPacingLockstep);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z << " size " << c.size << " depth " << c.depth);
        const std::vector<float> before = Copy(AllHeights(deformer));
        LogRecorder log;
        deformer->craterSize = c.size;
        deformer->AddCrater(c.at, c.depth);
        EXPECT_EQ(deformer->CratersInFlight(), c.queued ? 1 : 0);
        Frame();
        EXPECT_EQ(Copy(AllHeights(deformer)) != before, c.queued);
        if (c.warning)
        {
            EXPECT_EQ(log.Count(kLogTypeWarning, c.warning), 1u);
            EXPECT_EQ(log.lines.size(), 1u);
        }
        else
        {
            // A written crater's one line, in the turn log's form.
            EXPECT_EQ(log.Count("[battle] crater on Terrain at sample "), 1u);
            EXPECT_EQ(log.lines.size(), 1u);
        }
    }
}

TEST_F(TerrainDeformerTest, TheHitReceiverSizesCratersByTheHitsStrength)
{
    struct Case
    {
        int32_t damage, kind;
        float size, depth;
    };
    for (const Case& c : {Case{3, 0, 7, 2}, Case{10, 0, 35, 10}, Case{10, 2, 17.5f, 5}, Case{10, 3, 17.5f, 5},
                          Case{20, 0, 140, 40}, Case{50, 0, 200, 40}, Case{0, 0, 0, 0}, Case{19, 1, 98, 28}})
    {
        SCOPED_TRACE(testing::Message() << c.damage << " of kind " << c.kind);
        float size = -1, depth = -1;
        Game::TerrainHitReceiver::CraterFor(c.damage, c.kind, size, depth);
        EXPECT_FLOAT_EQ(size, c.size);
        EXPECT_FLOAT_EQ(depth, c.depth);
    }
    // Delivered by the damage message: the deformer gets the size and a crater of that depth.
    Ref<TerrainDeformer> deformer = Deformer(TerrainDeformer::kPacingLockstep);
    deformer->get_gameObject()->AddComponent<Game::TerrainHitReceiver>();
    const std::vector<float> before = Copy(AllHeights(deformer));
    Game::DamagePackage hit{};
    hit.damage = 10;
    hit.hitPoint = Vector3{32, 0, 32};
    hit.damageObject = deformer->get_gameObject();
    Game::BattleManager::ApplyDamage(hit);
    EXPECT_FLOAT_EQ(deformer->craterSize, 35);
    EXPECT_EQ(deformer->CratersInFlight(), 1);
    Frame();
    EXPECT_NE(Copy(AllHeights(deformer)), before);
    // Without a deformer: a warning naming the object.
    Ref<GameObject> bare = Make("Bare shore");
    Ref<Game::TerrainHitReceiver> lost = bare->AddComponent<Game::TerrainHitReceiver>();
    LogRecorder log;
    lost->TakeDamage(hit);
    EXPECT_EQ(log.Count(kLogTypeWarning, "finds no terrain deformer on Bare shore"), 1u);
}

class TerrainSetSamplerTest : public TerrainScene
{
};

TEST_F(TerrainSetSamplerTest, EachTerrainOwnsItsAreaFromItsStartEdges)
{
    Ref<GameObject> root = Make("Terrains");
    Ref<GameObject> west = Land(Vector3{0, 0, 0}, 0.1f);
    Ref<GameObject> east = Land(Vector3{64, 0, 0}, 0.3f);
    west->get_transform()->SetParent(root->get_transform());
    east->get_transform()->SetParent(root->get_transform());
    Ref<Game::TerrainSetSampler> sampler = root->AddComponent<Game::TerrainSetSampler>();
    sampler->terrainRoot = root;
    Frame(); // Start
    ASSERT_EQ(sampler->terrains->get_Count(), 2);
    Ref<Terrain> w = west->GetComponent<Terrain>(), e = east->GetComponent<Terrain>();
    struct Case
    {
        float x, z;
        Ref<Terrain> owner;
        float height;
    };
    for (const Case& c : {Case{0, 0, w, 10}, Case{63.9f, 20, w, 10}, Case{64, 20, e, 30}, Case{127.9f, 63.9f, e, 30},
                          Case{128, 20, nullptr, -1}, Case{-0.1f, 20, nullptr, -1}, Case{20, 64, nullptr, -1}})
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        EXPECT_EQ(sampler->FindTerrainAt(c.x, c.z).get(), c.owner.get());
        EXPECT_NEAR(sampler->SampleHeight(Vector3{c.x, 0, c.z}), c.height, 0.01f);
    }
    sampler->probe = west->get_transform();
    LogRecorder log;
    sampler->LogSample();
    EXPECT_EQ(log.Count("Terrain sample at (0.0, 0.0, 0.0): 10"), 1u);
}

class TerrainClickProbeTest : public TerrainScene
{
};

TEST_F(TerrainClickProbeTest, ATapMakesACraterWhereItsRayMeetsAColliderWithinReach)
{
    Ref<TerrainDeformer> deformer = Deformer(TerrainDeformer::kPacingLockstep);
    Ref<Game::TerrainClickProbe> probe = deformer->get_gameObject()->AddComponent<Game::TerrainClickProbe>();
    ASSERT_EQ(probe->deformer.get(), deformer.get());
    Frame();
    struct Case
    {
        float height;    // of the ray's start over the terrain's surface (50)
        Vector3 towards; // its direction
        bool crater;
    };
    for (const Case& c : {Case{100, Vector3{0, -1, 0}, true}, Case{990, Vector3{0, -1, 0}, true},
                          Case{1010, Vector3{0, -1, 0}, false}, Case{100, Vector3{0, 1, 0}, false}})
    {
        SCOPED_TRACE(testing::Message() << c.height << " towards y " << c.towards.y);
        QuellinEngine::Ray ray{};
        ray.m_Origin = Vector3{32, 50 + c.height, 32};
        ray.m_Direction = c.towards;
        const std::vector<float> before = Copy(AllHeights(deformer));
        EXPECT_EQ(probe->ProbeAt(ray), c.crater);
        EXPECT_EQ(deformer->CratersInFlight(), c.crater ? 1 : 0);
        Frame();
        EXPECT_EQ(Copy(AllHeights(deformer)) != before, c.crater);
    }
}

class TerrainFrustumCullerTest : public TerrainScene
{
};

TEST_F(TerrainFrustumCullerTest, TerrainsOutsideTheViewAreSwitchedOffAndBackOn)
{
    Ref<GameObject> ahead = Land(Vector3{-32, 0, 200});
    Ref<GameObject> behind = Land(Vector3{-32, 0, -264});
    Ref<GameObject> eye = Make("Eye");
    eye->get_transform()->set_position(Vector3{0, 50, 0});
    eye->AddComponent<QuellinEngine::Camera>();
    eye->AddComponent<Game::TerrainFrustumCuller>();
    Frame(); // Start and the first Update
    Ref<Terrain> a = ahead->GetComponent<Terrain>(), b = behind->GetComponent<Terrain>();
    EXPECT_TRUE(a->get_enabled());
    EXPECT_FALSE(b->get_enabled());
    eye->get_transform()->set_eulerAngles(Vector3{0, 180, 0});
    Frame();
    EXPECT_FALSE(a->get_enabled());
    EXPECT_TRUE(b->get_enabled());
}

// ---- The terrain steps of the units, the set-up and the air strikes ----

class TerrainSteps : public TerrainScene
{
protected:
    Ref<Game::GroundUnitHull> Tank(Vector3 at)
    {
        Ref<Game::GroundUnitHull> unit = AddBattleUnit<Game::GroundUnitHull>(0, "Tank", 1);
        unit->data->kind = 3;
        unit->data->maxSpeed = 40;
        unit->data->turningArc = 90;
        unit->get_transform()->set_position(at);
        return unit;
    }
    static Game::OrderPackage Move(float power)
    {
        Game::OrderPackage order = Game::OrderPackage::Zeroed(0);
        order.kind = Game::OrderPackage::kShipMove;
        order.power = power;
        return order;
    }
};

TEST_F(TerrainSteps, AGroundUnitStandsOnTheActiveTerrainAndFollowsItWhileMoving)
{
    // Terrain object at y 5 sampling 12 (0.12 of 100).
    Ref<GameObject> land = Land(Vector3{-100, 5, -100}, 0.12f, Vector3{200, 100, 200});
    Ref<Game::GroundUnitHull> unit = Tank(Vector3{0, 3, 0});
    unit->Init();
    EXPECT_NEAR(unit->get_transform()->get_position().y, 17, 0.01f);
    manager->interactive = true;
    unit->SendMessage("ExecuteOrder"_s, scriptrt::Box(Move(1)));
    ASSERT_TRUE(unit->isMoving);
    Frame();
    Ref<Heights> raised = Heights::New(33, 33);
    Fill(raised, 0.2f);
    land->GetComponent<Terrain>()->get_terrainData()->SetHeights(0, 0, raised);
    Frame();
    EXPECT_NEAR(unit->get_transform()->get_position().y, 25, 0.01f) << "within the frame";
    // Standing still it no longer follows the ground.
    Run(6);
    ASSERT_FALSE(unit->isMoving);
    Fill(raised, 0.3f);
    land->GetComponent<Terrain>()->get_terrainData()->SetHeights(0, 0, raised);
    Frame();
    EXPECT_NEAR(unit->get_transform()->get_position().y, 25, 0.01f);
}

TEST_F(TerrainSteps, WithoutTerrainAGroundUnitKeepsItsPrefabHeight)
{
    Ref<Game::GroundUnitHull> unit = Tank(Vector3{0, 3, 0});
    unit->Init();
    EXPECT_FLOAT_EQ(unit->get_transform()->get_position().y, 3);
    manager->interactive = true;
    unit->SendMessage("ExecuteOrder"_s, scriptrt::Box(Move(1)));
    Run(1);
    EXPECT_FLOAT_EQ(unit->get_transform()->get_position().y, 3);
}

TEST_F(TerrainSteps, TheMoveEffectEmitsOnlyWhileTheUnitMoves)
{
    Ref<Game::GroundUnitHull> unit = Tank(Vector3{0, 0, 0});
    Ref<GameObject> dust = Make("Dust");
    dust->get_transform()->SetParent(unit->get_transform());
    Ref<QuellinEngine::ParticleSystem> effect = dust->AddComponent<QuellinEngine::ParticleSystem>();
    effect->set_emissionRate(50);
    unit->moveEffect = effect;
    unit->Init();
    Run(0.5);
    EXPECT_EQ(effect->get_particleCount(), 0) << "standing still";
    manager->interactive = true;
    unit->SendMessage("ExecuteOrder"_s, scriptrt::Box(Move(1)));
    Run(0.5);
    EXPECT_GT(effect->get_particleCount(), 0) << "moving";
    Run(5.5);
    ASSERT_FALSE(unit->isMoving);
    const int32_t after_move = effect->get_particleCount();
    Run(1);
    EXPECT_LE(effect->get_particleCount(), after_move) << "no new particles once the move ended";
}

TEST_F(TerrainSteps, TheSetUpTunesEveryTerrainsPixelErrorByTier)
{
    struct Case
    {
        bool vr;
        int32_t tier;
        float error;
    };
    for (const Case& c : {Case{false, 5, 2}, Case{false, 4, 2}, Case{false, 3, 4}, Case{false, 2, 8},
                          Case{false, 1, 10}, Case{false, 0, 10}, Case{false, -1, 10}, Case{true, 0, 5}})
    {
        SCOPED_TRACE(c.tier);
        EXPECT_FLOAT_EQ(Game::BattleSetupRoutine::PixelErrorFor(c.vr, c.tier), c.error);
    }
    Ref<GameObject> one = Land(Vector3{0, 0, 0});
    Ref<GameObject> two = Land(Vector3{64, 0, 0});
    const int32_t saved = state->qualityLevel;
    state->qualityLevel = 2;
    Game::BattleSetupRoutine::TuneTerrain();
    state->qualityLevel = saved;
    EXPECT_FLOAT_EQ(one->GetComponent<Terrain>()->get_heightmapPixelError(), 8);
    EXPECT_FLOAT_EQ(two->GetComponent<Terrain>()->get_heightmapPixelError(), 8);
}

TEST_F(TerrainSteps, APickupNeedsTheSeaFloorBelowMinusFiveUnderEveryTerrain)
{
    EXPECT_TRUE(Game::BattleSetup::PickupPlaceIsSea(Vector3{10, 0, 10})) << "no terrain";
    struct Case
    {
        float terrainY, sampled; // sampled height in world units (size.y 100)
        bool sea;
    };
    for (const Case& c : {Case{-5, 0, false}, Case{-6, 0.9f, true}, Case{-20, 16, false}, Case{-20, 10, true}})
    {
        SCOPED_TRACE(testing::Message() << c.terrainY << " + " << c.sampled);
        Ref<GameObject> floor = Land(Vector3{0, c.terrainY, 0}, c.sampled / 100);
        EXPECT_EQ(Game::BattleSetup::PickupPlaceIsSea(Vector3{10, 0, 10}), c.sea);
        terrains->Remove(floor);
        QuellinEngine::Object::DestroyImmediate(floor);
    }
}

TEST_F(TerrainSteps, AircraftClimbOverLandAndDropOntoIt)
{
    using Game::AirStrikeController;
    const Vector3 target{10, 0, 10};
    EXPECT_FLOAT_EQ(AirStrikeController::AltitudeOver(target, 50, 40, false), 50) << "no terrain";
    // A sunken sea floor (y -30, sampling 20: not above 30) and a hill (y 0, sampling 60).
    Land(Vector3{0, -30, 0}, 0.2f);
    EXPECT_FLOAT_EQ(AirStrikeController::AltitudeOver(target, 50, 40, false), 50) << "water area";
    EXPECT_FLOAT_EQ(AirStrikeController::DropPointOnSurface(target).y, 0);
    Land(Vector3{0, 2, 0}, 0.6f);
    EXPECT_NEAR(AirStrikeController::AltitudeOver(target, 50, 40, false), 60 + 2 + 40, 0.01f) << "strike";
    EXPECT_FLOAT_EQ(AirStrikeController::AltitudeOver(target, 200, 40, false), 200) << "never below cruise";
    EXPECT_NEAR(AirStrikeController::DropPointOnSurface(target).y, 62, 0.01f) << "a drop lies on the surface";
    // A flyover takes the last land terrain, without the margin; a strike the first.
    Land(Vector3{0, 1, 0}, 0.8f);
    EXPECT_NEAR(AirStrikeController::AltitudeOver(target, 50, 0, true), 81, 0.01f);
    EXPECT_NEAR(AirStrikeController::AltitudeOver(target, 50, 40, false), 102, 0.01f);
}
} // namespace UnitTest
