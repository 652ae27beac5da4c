// The demo's seeded 2 x 2 run of every output (heights, splat map, trees, grass, objects): one
// seed gives one terrain wherever the time budget cuts the steps, another seed another one.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Game/TerrainGenerator/Demo/GeneratorDemo.h"
#include "Game/TerrainGenerator/Demo/GeneratorReport.h"
#include "Game/TerrainGenerator/Tests/SampleFixture.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/DetailPrototype.h"
#include "ScriptAPI/MeshRenderer.h"

namespace TerrainGeneratorTests
{
namespace
{
float gCuttingClock = 0;
// Passes any frame budget at every read: each step covers exactly one sample.
float CuttingClock()
{
    return gCuttingClock += 10.0f;
}

struct DemoRun
{
    std::vector<std::string> lines;
    std::vector<float> heights;
    std::vector<float> texels;
    std::vector<int32_t> details;
    std::vector<float> trees;
    std::vector<float> objects;
    int32_t steps = 0;
};

DemoRun RunDemo(GeneratorFixture& fixture, int32_t seed, bool oneSamplePerStep)
{
    using Game::ScriptAssembly::Generator::RunClock;
    Ref<GameObject> o = GameObject::New(System::String::FromUTF8("Demo"));
    fixture.objects.push_back(o);
    Ref<Game::ScriptAssembly::GeneratorDemo> demo = o->AddComponent<Game::ScriptAssembly::GeneratorDemo>();
    demo->rockTexture = Texture2D::New(4, 4);
    demo->sandTexture = Texture2D::New(4, 4);
    demo->grassTexture = Texture2D::New(4, 4);
    demo->grassDetailTexture = Texture2D::New(4, 4);
    demo->flowerDetailTexture = Texture2D::New(4, 4);
    for (Ref<GameObject>* prefab : {&demo->treePrefab, &demo->bushPrefab, &demo->rockPrefab})
    {
        *prefab = MeshObject(fixture, BoxMesh(Vector3(1, 2, 1)));
        (*prefab)->AddComponent<QuellinEngine::MeshRenderer>();
    }
    demo->seed = seed;
    demo->Build();
    fixture.KeepTileTerrains(demo->generator);
    DemoRun run;
    if (oneSamplePerStep)
        RunClock() = &CuttingClock;
    try
    {
        while (demo->Step() && run.steps < 1000000)
            ++run.steps;
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        ADD_FAILURE() << scriptrt::ClassGetFullName(e->GetClassInfo()) << " at step " << run.steps << " of phase "
                      << demo->phase;
    }
    RunClock() = &Game::ScriptAssembly::Generator::DefaultRunClock;
    EXPECT_TRUE(demo->finished);
    Ref<Generator> g = demo->generator;
    for (int32_t i = 0; i < g->terrainTiles->get_Count(); ++i)
    {
        run.lines.push_back(demo->ReportLine(i));
        Ref<QuellinEngine::TerrainData> data = g->terrainTiles->get_Item(i)->terrain->get_terrainData();
        const int32_t r = data->get_heightmapResolution();
        Ref<scriptrt::Array2<float>> h = data->GetHeights(0, 0, r, r);
        run.heights.insert(run.heights.end(), h->data(), h->data() + r * r);
        Ref<Array<Ref<Texture2D>>> textures = data->get_alphamapTextures();
        for (int32_t t = 0; t < textures->get_Length(); ++t)
            for (int32_t y = 0; y < (*textures)[t]->get_height(); ++y)
                for (int32_t x = 0; x < (*textures)[t]->get_width(); ++x)
                {
                    const Color c = (*textures)[t]->GetPixel(x, y);
                    run.texels.insert(run.texels.end(), {c.r, c.g, c.b, c.a});
                }
        const int32_t d = data->get_detailResolution();
        for (int32_t layer = 0; layer < 2; ++layer)
        {
            Ref<scriptrt::Array2<int32_t>> counts = data->GetDetailLayer(0, 0, d, d, layer);
            run.details.insert(run.details.end(), counts->data(), counts->data() + d * d);
        }
        Ref<Array<QuellinEngine::TreeInstance>> trees = data->get_treeInstances();
        for (int32_t k = 0; k < trees->get_Length(); ++k)
        {
            const QuellinEngine::TreeInstance& t = (*trees)[k];
            run.trees.insert(run.trees.end(), {t.position.x, t.position.y, t.position.z, t.widthScale, t.heightScale,
                                               t.rotation, float(t.prototypeIndex)});
        }
    }
    for (int32_t k = 0; k < g->placedRecords->get_Count(); ++k)
    {
        Ref<Transform> t = g->placedRecords->get_Item(k)->object->get_transform();
        const Vector3 p = t->get_position(), s = t->get_localScale();
        const QuellinEngine::Quaternion q = t->get_rotation();
        run.objects.insert(run.objects.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z});
    }
    return run;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

// Bounded: four runs of the demo's 2 x 2 grid, one of them one sample a step (about 90,000
// steps); some seconds in all.
TEST_F(TerrainGenerator, TheDemoRunGivesOneTerrainForOneSeedWhereverTheStepsAreCut)
{
    const DemoRun whole = RunDemo(*this, 7, false);
    const DemoRun cut = RunDemo(*this, 7, true);
    const DemoRun again = RunDemo(*this, 7, false);
    const DemoRun other = RunDemo(*this, 8, false);
    // A few steps a phase and tile; the cut run one a sample.
    EXPECT_LT(whole.steps, 40);
    EXPECT_GT(cut.steps, 4 * 65 * 65);
    EXPECT_TRUE(SameBits(whole.heights, cut.heights));
    EXPECT_TRUE(SameBits(whole.texels, cut.texels));
    EXPECT_EQ(whole.details, cut.details);
    EXPECT_TRUE(SameBits(whole.trees, cut.trees));
    EXPECT_TRUE(SameBits(whole.objects, cut.objects));
    EXPECT_EQ(whole.lines, cut.lines);
    EXPECT_EQ(whole.lines, again.lines);
    EXPECT_TRUE(SameBits(whole.objects, again.objects));
    EXPECT_NE(whole.lines, other.lines);
    EXPECT_FALSE(SameBits(whole.heights, other.heights));
    EXPECT_FALSE(SameBits(whole.trees, other.trees));
    // Every output was written.
    EXPECT_GT(whole.trees.size(), 7u * 40);
    EXPECT_GT(whole.objects.size(), 10u * 40);
    int64_t grass = 0;
    for (int32_t d : whole.details)
        grass += d;
    EXPECT_GT(grass, 1000);
    ASSERT_EQ(whole.lines.size(), 4u);
    EXPECT_EQ(whole.lines[2].rfind("[terrain] tile 2 heights ", 0), 0u) << whole.lines[2];
}
} // namespace TerrainGeneratorTests
