// Generation runs on real terrains: the starts and their codes, the step's codes, cells and map
// writes, tile preparation, the run's box and point bookkeeping, and a seeded 2 x 2 run that must
// give the same terrain wherever the time budget cuts its steps.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Game/TerrainGenerator/Demo/GeneratorReport.h"
#include "Game/TerrainGenerator/Tests/SampleFixture.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Random.h"

namespace TerrainGeneratorTests
{
using QuellinEngine::TerrainData;
namespace
{
Text T(const char* text)
{
    return System::String::FromUTF8(text);
}

// A clock that passes any frame budget at every read: each step covers exactly one sample.
float gSteppingClock = 0;
float SteppingClock()
{
    return gSteppingClock += 10.0f;
}

struct ClockScope
{
    explicit ClockScope(Game::ScriptAssembly::Generator::RunClockFunction clock)
    {
        Game::ScriptAssembly::Generator::RunClock() = clock;
    }
    ~ClockScope() { Game::ScriptAssembly::Generator::RunClock() = &Game::ScriptAssembly::Generator::DefaultRunClock; }
};

struct GridSpec
{
    int32_t columns = 1;
    int32_t rows = 1;
    float side = 32;
    int32_t heightmap = 33;
    int32_t alphamap = 32;
    int32_t splats = 2;
    int32_t details = 0;
};

void SetPrototypes(Ref<TerrainData> data, int32_t splats, int32_t details)
{
    Ref<Array<Ref<QuellinEngine::SplatPrototype>>> s = Array<Ref<QuellinEngine::SplatPrototype>>::New(splats);
    for (int32_t i = 0; i < splats; ++i)
    {
        (*s)[i] = QuellinEngine::SplatPrototype::New();
        (*s)[i]->set_texture(Texture2D::New(4, 4));
    }
    data->set_splatPrototypes(s);
    Ref<Array<Ref<QuellinEngine::DetailPrototype>>> d = Array<Ref<QuellinEngine::DetailPrototype>>::New(details);
    for (int32_t i = 0; i < details; ++i)
    {
        (*d)[i] = QuellinEngine::DetailPrototype::New();
        (*d)[i]->set_prototypeTexture(Texture2D::New(2, 2));
    }
    data->set_detailPrototypes(d);
}

// Runs the steps until `generating` clears; answers the number of steps.
int32_t Drive(Ref<Generator> g, int32_t limit = 1000000)
{
    g->generating = true;
    int32_t n = 0;
    while (g->generating && n < limit)
    {
        g->GenerateStep(g->activeGroup);
        ++n;
    }
    return n;
}

void OnlyOutput(Ref<Generator> g, int32_t kind)
{
    g->generateHeights = kind == 0;
    g->generateColorMap = kind == 1;
    g->generateSplatMap = kind == 2;
    g->generateTrees = kind == 3;
    g->generateGrass = kind == 4;
    g->generateObjects = kind == 5;
}
} // namespace

namespace
{
// A generator over a grid of real terrains, each tile read back from its terrain, the group's area
// bound to one tile at a time.
Ref<Generator> NewRunGenerator(GeneratorFixture& fixture, const GridSpec& spec)
{
    Ref<Generator> g = fixture.NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t r = 0; r < spec.rows; ++r)
        for (int32_t c = 0; c < spec.columns; ++c)
        {
            Ref<Terrain> t = fixture.NewTerrain(Vector3(float(c) * spec.side, 0, float(r) * spec.side),
                                                Vector3(spec.side, 40, spec.side), spec.heightmap);
            Ref<TerrainData> data = t->get_terrainData();
            data->set_alphamapResolution(spec.alphamap);
            data->SetDetailResolution(spec.alphamap, 8);
            SetPrototypes(data, spec.splats, spec.details);
            Ref<TerrainTile> tile = TerrainTile::New();
            tile->terrain = t;
            g->terrainTiles->Add(tile);
            g->RefreshTileFromTerrain(tile, T("[all][area-reset]"));
        }
    g->layerGroups->get_Item(0)->area->enabled = false;
    return g;
}

// A layer of `kind` whose one filter hands on `source` (stages removed).
Ref<TerrainFilter> AddSourceLayer(Ref<Generator> g, int32_t kind, int32_t source, float constant = 0)
{
    Ref<GeneratorLayer> layer = GeneratorFixture::AddLayer(g, g->layerGroups->get_Item(0), kind, 0, 1);
    Ref<TerrainFilter> f = g->filters->get_Item(layer->filterIndices->indices->get_Item(0));
    f->stages->Clear();
    f->sourceKind = source;
    f->constant = constant;
    // Outputs matched to the grid's two splat prototypes and first detail prototype.
    if (kind == 2)
    {
        Ref<SplatOutput> out = layer->splatOutput;
        out->ClearEntries();
        out->InsertEntry(0, 0, 2);
        out->InsertEntry(1, 1, 2);
        out->choice->selectionCurve = Line(0, 1);
        for (int32_t i = 0; i < out->entryCurves->get_Count(); ++i)
            out->entryCurves->get_Item(i)->curve = Line(0, 1);
    }
    if (kind == 4)
    {
        Ref<GrassOutput> out = layer->grassOutput;
        out->ClearEntries();
        out->InsertEntry(0);
        out->choice->selectionCurve = Line(0, 1);
        out->curves->get_Item(0)->curve = Line(0, 1);
    }
    return f;
}
} // namespace

TEST_F(TerrainGenerator, StartsAnswerTheirCodesAndNameTheOffendingTile)
{
    struct Case
    {
        const char* name;
        int32_t splatsFirst, splatsSecond, detailsFirst, detailsSecond;
        bool splat, grass, layers;
        int32_t code;
        int32_t offending; // -1: currentTile is the first active tile
    };
    const Case cases[] = {
        {"fine", 2, 2, 1, 1, true, true, true, 1, -1},
        {"second tile one splat prototype fewer", 3, 2, 0, 0, true, false, true, -7, 1},
        {"one splat prototype on the first tile", 1, 1, 0, 0, true, false, true, -5, 0},
        {"no splat prototype", 0, 0, 0, 0, true, false, true, -3, 0},
        {"splat checks only with the splat map on", 1, 0, 0, 0, false, false, true, 1, -1},
        {"fewer detail prototypes", 2, 2, 2, 1, false, true, true, -8, 1},
        {"more detail prototypes", 2, 2, 1, 2, false, true, true, 1, -1},
        {"no layers and no sources", 2, 2, 0, 0, true, false, false, -2, -1},
    };
    for (const Case& c : cases)
    {
        Ref<Generator> g = NewRunGenerator(*this, {2, 1});
        SetPrototypes(g->terrainTiles->get_Item(0)->terrain->get_terrainData(), c.splatsFirst, c.detailsFirst);
        SetPrototypes(g->terrainTiles->get_Item(1)->terrain->get_terrainData(), c.splatsSecond, c.detailsSecond);
        if (c.layers)
            AddSourceLayer(g, 2, 6, 0.5f);
        OnlyOutput(g, 2);
        g->generateSplatMap = c.splat;
        g->generateGrass = c.grass;
        EXPECT_EQ(g->StartRun(), c.code) << c.name;
        if (c.offending >= 0)
        {
            EXPECT_EQ(g->currentTile, g->terrainTiles->get_Item(c.offending)) << c.name;
        }
        else if (c.code == 1)
        {
            EXPECT_EQ(g->currentTile, g->terrainTiles->get_Item(0)) << c.name;
        }
    }
}

TEST_F(TerrainGenerator, HeightsAloneSetHeightsOnlyAndStartsStackTheFirstGroup)
{
    for (bool alone : {true, false})
    {
        Ref<Generator> g = NewRunGenerator(*this, {});
        AddSourceLayer(g, 0, 6, 0.5f);
        OnlyOutput(g, 0);
        g->generateSplatMap = !alone;
        g->heightsOnly = false;
        ASSERT_EQ(g->StartRun(), 1);
        EXPECT_EQ(g->heightsOnly, alone);
        // The height layer makes the check keep the heights switch on.
        EXPECT_TRUE(g->generateHeights);
        ASSERT_EQ(g->StartQuickRun(), 1);
        EXPECT_TRUE(g->heightsOnly);
        ASSERT_EQ(g->pendingGroups->get_Count(), 2);
        EXPECT_EQ(g->pendingGroups->get_Item(0), 0);
        EXPECT_EQ(g->pendingGroups->get_Item(1), 0);
    }
}

TEST_F(TerrainGenerator, ADeletedTerrainLeavesTheListRenumbered)
{
    Ref<Generator> g = NewRunGenerator(*this, {3, 1});
    AddSourceLayer(g, 2, 6, 0.5f);
    OnlyOutput(g, 2);
    Ref<TerrainTile> last = g->terrainTiles->get_Item(2);
    g->terrainTiles->get_Item(1)->terrain = nullptr;
    ASSERT_EQ(g->StartRun(), 1);
    ASSERT_EQ(g->terrainTiles->get_Count(), 2);
    EXPECT_EQ(g->terrainTiles->get_Item(1), last);
    EXPECT_EQ(last->index, 1);
    EXPECT_EQ(last->sequenceNumber, 2);
}

TEST_F(TerrainGenerator, ATerrainStartMovesTheTileAreaIntoTheWorldAndGrowsItByHalfAStep)
{
    Ref<Generator> g = NewRunGenerator(*this, {2, 1});
    AddSourceLayer(g, 2, 6, 0.5f);
    OnlyOutput(g, 2);
    ASSERT_EQ(g->StartRun(), 1);
    Ref<TerrainArea> a = g->terrainTiles->get_Item(1)->area;
    EXPECT_EQ(a->resolutionChoice, 2);
    EXPECT_FLOAT_EQ(a->gridStepX, 1);
    EXPECT_FLOAT_EQ(a->area.get_xMin(), 32);
    EXPECT_FLOAT_EQ(a->area.get_xMax(), 64.5f);
    EXPECT_FLOAT_EQ(a->area.get_yMin(), -0.5f);
    EXPECT_EQ(g->activeGroup->area, g->terrainTiles->get_Item(0)->area);
    EXPECT_FLOAT_EQ(g->activeGroup->startRow, 32);
    EXPECT_TRUE(g->terrainTiles->get_Item(0)->current);
    EXPECT_FALSE(g->terrainTiles->get_Item(1)->current);
    EXPECT_EQ(g->terrainTiles->get_Item(0)->splatTotals->get_Length(), 4);
}

TEST_F(TerrainGenerator, SnapGroupAreaShrinksTheMeshRectangleToTheGridInside)
{
    Ref<Generator> g = NewGenerator();
    g->activeGroup = g->layerGroups->get_Item(0);
    Ref<MeshSource> source = MeshSource::New();
    source->mesh = BuildMesh({Vector3(3, 0, 7), Vector3(48, 0, 52), Vector3(3, 0, 52)}, {0, 1, 2});
    source->gameObject = MeshObject(*this, source->mesh);
    g->meshSources->Add(source);
    g->snapSize = 10;
    g->SnapGroupArea();
    const Rect r = g->activeGroup->area->area;
    EXPECT_FLOAT_EQ(r.get_xMin(), 10);
    EXPECT_FLOAT_EQ(r.get_yMin(), 10);
    EXPECT_FLOAT_EQ(r.get_xMax(), 40);
    EXPECT_FLOAT_EQ(r.get_yMax(), 50);
    EXPECT_FLOAT_EQ(g->activeGroup->startRow, 50);
    EXPECT_EQ(g->currentMeshSource, source);
}

TEST_F(TerrainGenerator, StepCodes)
{
    ClockScope clock(&SteppingClock);
    struct Case
    {
        const char* name;
        void (*setup)(Ref<Generator>);
        int32_t code;
        bool generating;
    };
    const Case cases[] = {
        {"zero grid step", [](Ref<Generator> g) { g->activeGroup->area->gridStepY = 0; }, -1, false},
        {"time budget spent after one sample", [](Ref<Generator>) {}, 4, true},
        {"a group whose start row lies below its area finishes without scanning",
         [](Ref<Generator> g) { g->activeGroup->startRow = -10; }, 2, false},
        {"row guard",
         [](Ref<Generator> g) {
             // Rows far above every tile: their samples lie in no tile and are skipped unscanned.
             g->activeGroup->number = 1;
             g->activeGroup->area->area = Rect(0, 0, 1, 20000);
             g->activeGroup->startRow = 20000;
         },
         1, true},
        {"a child group returns to its parent",
         [](Ref<Generator> g) {
             g->pendingGroups->Add(0);
             g->activeGroup->startRow = -10;
         },
         2, true},
    };
    for (const Case& c : cases)
    {
        Ref<Generator> g = NewRunGenerator(*this, {});
        AddSourceLayer(g, 2, 6, 0.5f);
        OnlyOutput(g, 2);
        ASSERT_EQ(g->StartRun(), 1) << c.name;
        g->generating = true;
        c.setup(g);
        EXPECT_EQ(g->GenerateStep(g->activeGroup), c.code) << c.name;
        EXPECT_EQ(g->generating, c.generating) << c.name;
        EXPECT_FALSE(g->stepRunning) << c.name;
        if (std::strcmp(c.name, "row guard") == 0)
        {
            EXPECT_FLOAT_EQ(g->activeGroup->startRow, 20000 - 10001) << c.name;
        }
    }
}

TEST_F(TerrainGenerator, CellsRoundHalvesToEvenClampAtTheEdgeAndGrassFloors)
{
    ClockScope clock(&SteppingClock);
    struct Case
    {
        float x, z;
        int32_t kind;
        int32_t cellX, cellZ;
    };
    // Spacing 1 on the heightmap and alphamap of a 32-wide tile (33 samples each); the detail map
    // keeps 32 cells, spacing 32 / 31.
    const Case cases[] = {
        {2.5f, 3.5f, 0, 2, 4}, {2.5f, 3.5f, 2, 2, 4}, {40, 31, 0, 32, 31},
        {40, 31, 2, 32, 31},   {2.5f, 3.5f, 4, 2, 3}, {31.9f, 40, 4, 30, 31},
    };
    for (const Case& c : cases)
    {
        Ref<Generator> g = NewRunGenerator(*this, {1, 1, 32, 33, 33, 2, 1});
        AddSourceLayer(g, c.kind, 6, 0.5f);
        OnlyOutput(g, c.kind);
        ASSERT_EQ(g->StartRun(), 1);
        g->generateHeights = c.kind == 0;
        Ref<LayerGroup> group = g->activeGroup;
        group->area->area = Rect(c.x, c.z - 1, 10, 1);
        group->startRow = c.z;
        group->resumeOffset = 0;
        ASSERT_EQ(g->GenerateStep(group), 4);
        const int32_t x = c.kind == 0 ? g->heightX : c.kind == 2 ? g->mapX : g->grassX;
        const int32_t z = c.kind == 0 ? g->heightZ : c.kind == 2 ? g->mapZ : g->grassZ;
        EXPECT_EQ(x, c.cellX) << "kind " << c.kind << " at " << c.x;
        EXPECT_EQ(z, c.cellZ) << "kind " << c.kind << " at " << c.z;
    }
}

TEST_F(TerrainGenerator, ATimeoutOnARowsLastSampleFinishesThatRowAtOnce)
{
    ClockScope clock(&SteppingClock);
    Ref<Generator> g = NewRunGenerator(*this, {});
    AddSourceLayer(g, 2, 6, 0.5f);
    OnlyOutput(g, 2);
    ASSERT_EQ(g->StartRun(), 1);
    Ref<LayerGroup> group = g->activeGroup;
    group->area->area = Rect(0.1f, 0, 0.7f, 10);
    group->startRow = 10;
    group->resumeOffset = 0;
    ASSERT_EQ(g->GenerateStep(group), 4); // (0.1, 10): the next sample lies beyond the row
    EXPECT_FLOAT_EQ(group->startRow, 10);
    ASSERT_EQ(g->GenerateStep(group), 4); // the row is finished unscanned, the next row's first sample
    EXPECT_FLOAT_EQ(group->startRow, 9);
    EXPECT_EQ(g->mapZ, 9);
}

TEST_F(TerrainGenerator, FiveSplatPrototypesWriteTwoTexturesWhoseSharesSumToOne)
{
    Ref<Generator> g = NewRunGenerator(*this, {1, 1, 8, 9, 16, 5, 0});
    Ref<TerrainFilter> f = AddSourceLayer(g, 2, 6, 1);
    Ref<SplatOutput> out = g->layerGroups->get_Item(0)->layers->get_Item(0)->splatOutput;
    out->ClearEntries();
    for (int32_t p = 0; p < 5; ++p)
        out->InsertEntry(p, p, 5);
    OnlyOutput(g, 2);
    ASSERT_EQ(g->StartRun(), 1);
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    EXPECT_EQ(tile->splatTotals->get_Length(), 8);
    // Hand the five shares straight in: the step adds them up and writes them.
    for (int32_t p = 0; p < 5; ++p)
        (*tile->splatWeights)[p] = float(p + 1);
    f->strength = 0; // the filter adds nothing of its own
    g->mapX = g->mapZ = 0;
    ClockScope clock(&SteppingClock);
    Ref<LayerGroup> group = g->activeGroup;
    group->area->area = Rect(0, 0, 1, 0);
    group->startRow = 0;
    ASSERT_EQ(g->GenerateStep(group), 4);
    const Color a = scriptrt::Cast<Texture2D>((*tile->reflectedArray)[0])->GetPixel(0, 0);
    const Color b = scriptrt::Cast<Texture2D>((*tile->reflectedArray)[1])->GetPixel(0, 0);
    EXPECT_NEAR(a.r + a.g + a.b + a.a + b.r, 1, 1e-5f);
    EXPECT_NEAR(b.r, 5.0f / 15.0f, 1e-5f);
    EXPECT_FLOAT_EQ(b.g, 0);
    EXPECT_FLOAT_EQ(b.b, 0);
    EXPECT_FLOAT_EQ(b.a, 0);
    EXPECT_NEAR(a.r, 1.0f / 15.0f, 1e-5f);
}

TEST_F(TerrainGenerator, GrassStaysWithinZeroToSixteen)
{
    for (float weight : {10.0f, -10.0f, 0.1f})
    {
        Ref<Generator> g = NewRunGenerator(*this, {1, 1, 32, 33, 32, 2, 1});
        AddSourceLayer(g, 4, 6, 1);
        OnlyOutput(g, 4);
        ASSERT_EQ(g->StartRun(), 1);
        Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
        ClockScope clock(&SteppingClock);
        Ref<LayerGroup> group = g->activeGroup;
        group->area->area = Rect(0, 0, 1, 0);
        group->startRow = 0;
        (*g->detailLayerBuffers)[0]->values->at(0, 0) = 3;
        // The filter's own grass distribution runs first; the weight is set through a mask-free
        // constant, so the cell sees the filter's weights plus ours.
        (*tile->grassWeights)[0] = weight;
        g->maskValue = 1;
        g->GenerateStep(group);
        const int32_t d = (*g->detailLayerBuffers)[0]->values->at(0, 0);
        EXPECT_GE(d, 0) << weight;
        EXPECT_LE(d, 16) << weight;
    }
}

TEST_F(TerrainGenerator, PreparationPassesOverInactiveTiles)
{
    Ref<Generator> g = NewRunGenerator(*this, {4, 1});
    g->activeGroup = g->layerGroups->get_Item(0);
    const bool active[] = {true, false, false, true};
    for (int32_t i = 0; i < 4; ++i)
        g->terrainTiles->get_Item(i)->active = active[i];
    g->activeGroup->tileCounter = 1;
    EXPECT_TRUE(g->PrepareNextTile(true));
    EXPECT_EQ(g->activeGroup->tileCounter, 3);
    g->terrainTiles->get_Item(3)->active = false;
    g->activeGroup->tileCounter = 1;
    EXPECT_FALSE(g->PrepareNextTile(true));
}

TEST_F(TerrainGenerator, PreparationSizesTheBuffersUnlessAskedToKeepThem)
{
    Ref<Generator> g = NewRunGenerator(*this, {1, 1, 32, 33, 32, 2, 2});
    g->activeGroup = g->layerGroups->get_Item(0);
    OnlyOutput(g, 0);
    g->generateGrass = true;
    g->heightBuffer = scriptrt::Array2<float>::New(4, 4);
    g->detailLayerBuffers = Array<Ref<DetailMap>>::New(1);
    g->terrainTiles->get_Item(0)->detailResolution = 32;
    ASSERT_TRUE(g->PrepareNextTile(true));
    EXPECT_EQ(g->heightBuffer->get_Length(), 16);
    EXPECT_EQ(g->detailLayerBuffers->get_Length(), 1);
    ASSERT_TRUE(g->PrepareNextTile(false));
    EXPECT_EQ(g->heightBuffer->get_Length(), 33 * 33);
    ASSERT_EQ(g->detailLayerBuffers->get_Length(), 2);
    EXPECT_EQ((*g->detailLayerBuffers)[1]->values->get_Length(), 32 * 32);
}

TEST_F(TerrainGenerator, BoxesPointsAndImageChoices)
{
    Ref<Generator> g = NewGenerator();
    // A box inside another's radius but outside its own is accepted; inside both, refused.
    Ref<List<Ref<PlacementBox>>> boxes = List<Ref<PlacementBox>>::New();
    g->candidateBox->position = Vector3(0, 0, 0);
    g->candidateBox->size = Vector3(5, 1, 1);
    EXPECT_EQ(g->TryAddBox(boxes), 1);
    g->candidateBox->position = Vector3(3, 0, 0);
    g->candidateBox->size = Vector3(2, 1, 1);
    EXPECT_EQ(g->TryAddBox(boxes), 1);
    g->candidateBox->position = Vector3(1, 0, 0);
    g->candidateBox->size = Vector3(4, 1, 1);
    EXPECT_EQ(g->TryAddBox(boxes), 0);
    EXPECT_EQ(boxes->get_Count(), 2);
    EXPECT_EQ(boxes->get_Item(1)->position.x, 3);

    Ref<List<Vector3>> points = List<Vector3>::New();
    points->Add(Vector3(5, 9, 5));
    points->Add(Vector3(1, 0, 2));
    EXPECT_EQ(Generator::FindNearbyPoint(points, 0, 0, Vector3(1, 7, 2)), 1);
    EXPECT_EQ(Generator::FindNearbyPoint(points, 0, 0, Vector3(1.5f, 0, 2)), -1);
    EXPECT_EQ(Generator::FindNearbyPoint(points, 4, 3, Vector3(1.5f, 0, 2)), 0);

    // Every texture of an image in random selection can be drawn, the last one too.
    Ref<TerrainFilter> filter = TerrainFilter::New();
    filter->sourceKind = 3;
    filter->image->selectionMode = 1;
    filter->image->textures->Clear();
    filter->image->textures->Add(Texture2D::New(1, 1));
    filter->image->textures->Add(Texture2D::New(1, 1));
    bool seen[2] = {false, false};
    QuellinEngine::Random::set_seed(3);
    for (int32_t i = 0; i < 50; ++i)
    {
        g->PickRandomImage(filter);
        seen[filter->image->currentTexture] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

namespace
{
struct Snapshot
{
    std::vector<float> heights;
    std::vector<float> texels;
    std::vector<std::string> lines;
};

Snapshot Take(Ref<Generator> g)
{
    Snapshot s;
    for (int32_t i = 0; i < g->terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = g->terrainTiles->get_Item(i);
        s.lines.push_back(Game::ScriptAssembly::GeneratorReport::TileLine(g, i));
        Ref<TerrainData> data = tile->terrain->get_terrainData();
        const int32_t r = data->get_heightmapResolution();
        Ref<scriptrt::Array2<float>> h = data->GetHeights(0, 0, r, r);
        for (int32_t k = 0; k < r * r; ++k)
            s.heights.push_back(h->data()[k]);
        for (int32_t t = 0; t < tile->reflectedArray->get_Length(); ++t)
        {
            Ref<Texture2D> tex = scriptrt::Cast<Texture2D>((*tile->reflectedArray)[t]);
            for (int32_t y = 0; y < tex->get_height(); ++y)
                for (int32_t x = 0; x < tex->get_width(); ++x)
                {
                    const Color c = tex->GetPixel(x, y);
                    s.texels.insert(s.texels.end(), {c.r, c.g, c.b, c.a});
                }
        }
    }
    return s;
}
} // namespace

// A run over tiles lends group 0 each tile's area in turn; the next start gives the group its own
// area back, or that run would take the last tile's area for one spanning every tile.
TEST_F(TerrainGenerator, ASecondRunStartsFromTheGroupsOwnArea)
{
    Ref<Generator> g = NewRunGenerator(*this, {2, 2, 16, 17, 16, 2, 0});
    AddSourceLayer(g, 0, 4)->strength = 0.5f;
    OnlyOutput(g, 0);
    ASSERT_FALSE(g->layerGroups->get_Item(0)->area->enabled);
    for (int32_t run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE(run);
        ASSERT_EQ(g->StartRun(), 1);
        EXPECT_FALSE(g->areaSpansTiles);
        // The run begins on its first tile, whose area the group holds while it is scanned.
        EXPECT_EQ(g->layerGroups->get_Item(0)->area.object(), g->terrainTiles->get_Item(0)->area.object());
        Drive(g);
        EXPECT_FALSE(g->generating);
    }
}

// Bounded: two 2 x 2 runs of 17 x 17 samples a tile, one of them one sample a step (a few thousand
// steps), and two more whole runs; well under a second.
TEST_F(TerrainGenerator, OneSeedGivesOneTerrainWhereverTheTimeBudgetCutsTheSteps)
{
    auto run = [this](int32_t seed, bool oneSamplePerStep) {
        Ref<Generator> g = NewRunGenerator(*this, {2, 2, 16, 17, 16, 2, 0});
        g->seed = seed;
        g->framesPerSecond = 1;
        // Heights: random values, so that the seed shows; splat: by height, over two prototypes.
        AddSourceLayer(g, 0, 4)->strength = 0.5f;
        AddSourceLayer(g, 2, 0);
        Ref<List<Ref<GeneratorLayer>>> all = g->layerGroups->get_Item(0)->layers;
        std::unique_ptr<ClockScope> clock;
        if (oneSamplePerStep)
            clock = std::make_unique<ClockScope>(&SteppingClock);
        int32_t steps = 0;
        for (int32_t kind : {0, 2})
        {
            OnlyOutput(g, kind);
            // Each phase holds only its own layers, as the streamer's copies of a generator do; the
            // second run on the same generator must scan every tile again, not only the one the
            // first run ended on.
            Ref<LayerGroup> group = g->layerGroups->get_Item(0);
            Ref<List<Ref<GeneratorLayer>>> phase = List<Ref<GeneratorLayer>>::New();
            for (int32_t l = 0; l < all->get_Count(); ++l)
                if (all->get_Item(l)->kind == kind)
                    phase->Add(all->get_Item(l));
            group->layers = phase;
            // Each phase starts from the tiles' own areas, as a fresh copy of the generator would.
            for (int32_t i = 0; i < g->terrainTiles->get_Count(); ++i)
            {
                g->RefreshTileFromTerrain(g->terrainTiles->get_Item(i), T("[all][area-reset]"));
                g->terrainTiles->get_Item(i)->area->resolutionChoice = 0;
            }
            g->heightsOnly = false;
            EXPECT_EQ(g->StartRun(), 1);
            steps += Drive(g);
            EXPECT_FALSE(g->generating);
        }
        return std::make_pair(Take(g), steps);
    };
    const auto [whole, wholeSteps] = run(7, false);
    const auto [cut, cutSteps] = run(7, true);
    const auto [again, againSteps] = run(7, false);
    const auto [other, otherSteps] = run(8, false);
    EXPECT_LT(wholeSteps, 20);
    EXPECT_GT(cutSteps, 4 * 17 * 17);
    ASSERT_EQ(whole.heights.size(), cut.heights.size());
    EXPECT_EQ(0, std::memcmp(whole.heights.data(), cut.heights.data(), whole.heights.size() * sizeof(float)));
    ASSERT_EQ(whole.texels.size(), cut.texels.size());
    EXPECT_EQ(0, std::memcmp(whole.texels.data(), cut.texels.data(), whole.texels.size() * sizeof(float)));
    EXPECT_EQ(whole.lines, cut.lines);
    EXPECT_EQ(whole.lines, again.lines);
    EXPECT_NE(whole.lines, other.lines);
    EXPECT_EQ(whole.lines[3].rfind("[terrain] tile 3 heights ", 0), 0u) << whole.lines[3];
    EXPECT_EQ(whole.heights, again.heights);
    EXPECT_EQ(whole.texels, again.texels);
    EXPECT_NE(whole.heights, other.heights);
    float spread = 0;
    for (float h : whole.heights)
        spread = std::max(spread, h);
    EXPECT_GT(spread, 0.1f) << "the heights were written";
}
} // namespace TerrainGeneratorTests

namespace TerrainGeneratorTests
{
namespace
{
struct TreeSetup
{
    Ref<Generator> g;
    Ref<GeneratorLayer> layer;
    Ref<TreeOutput> out;
};

// A one-tile run's tree layer with `entries` entries, each with one filter of its own handing on
// `size` as the entry value, the generator standing at the tile-local sample (8, 8).
TreeSetup NewTreeSetup(GeneratorFixture& fixture, int32_t entries, float size)
{
    TreeSetup s;
    s.g = NewRunGenerator(fixture, {1, 1, 16, 17, 16, 2, 0});
    AddSourceLayer(s.g, 3, 6, 0.5f);
    OnlyOutput(s.g, 3);
    s.g->activeGroup = s.g->layerGroups->get_Item(0);
    s.g->currentTile = s.g->terrainTiles->get_Item(0);
    s.g->activeGroup->area->gridStepX = s.g->activeGroup->area->gridStepY = 1;
    s.layer = s.g->activeGroup->layers->get_Item(0);
    s.g->currentLayer = s.layer;
    s.out = s.layer->treeOutput;
    s.out->entries->Clear();
    for (int32_t i = 0; i < entries; ++i)
    {
        s.out->InsertEntry(i, s.g, true);
        Ref<TreeEntry> e = s.out->entries->get_Item(i);
        e->prototypeIndex = i;
        e->randomOffset = false;
        Ref<TerrainFilter> f = s.g->filters->get_Item(e->filterIndices->indices->get_Item(0));
        f->stages->Clear();
        f->sourceKind = 6;
        f->constant = size;
    }
    s.out->choice->selectionCurve = Line(0, 1);
    s.g->treeInstances->Clear();
    s.g->localX = s.g->localZ = 8;
    s.g->maskValue = 1;
    s.g->sampleOccupied = false;
    return s;
}

bool Place(TreeSetup& s, float value, float x = 8, float z = 8)
{
    s.g->sampleValue = value;
    const int32_t before = s.g->treeInstances->get_Count();
    s.g->PlaceTree(s.g->activeGroup, s.layer, 0, x, z, x == 0 || z == 0, (z + 1) * (x + 1), z * x);
    return s.g->treeInstances->get_Count() > before;
}
} // namespace

TEST_F(TerrainGenerator, TreesTakeTheirSizeFromTheEntryValue)
{
    struct Case
    {
        const char* name;
        float size, heightMin, heightMax;
        float expectHeight; // < 0: not checked
        float widthLow, widthHigh;
    };
    const Case cases[] = {
        {"t = 0: the lowest height and exactly the smallest width", 0, 1, 2.5f, 1, 1, 1},
        {"t = 1: the greatest height", 1, 1, 2.5f, 2.5f, 2.5f - 0.375f, 2.5f},
        {"equal height bounds draw the whole width range", 0.5f, 2, 2, 2, 1, 2.5f},
    };
    for (const Case& c : cases)
    {
        float lowest = 10, highest = -10;
        TreeSetup s = NewTreeSetup(*this, 1, c.size);
        Ref<TreeEntry> e = s.out->entries->get_Item(0);
        e->heightMin = c.heightMin;
        e->heightMax = c.heightMax;
        s.layer->seeded = false;
        for (int32_t seed = 0; seed < 40; ++seed)
        {
            s.g->treeInstances->Clear();
            QuellinEngine::Random::set_seed(seed);
            ASSERT_TRUE(Place(s, 0.5f)) << c.name;
            const QuellinEngine::TreeInstance t = s.g->treeInstances->get_Item(0);
            EXPECT_FLOAT_EQ(t.heightScale, c.expectHeight) << c.name;
            EXPECT_GE(t.widthScale, c.widthLow - 1e-6f) << c.name;
            EXPECT_LE(t.widthScale, c.widthHigh + 1e-6f) << c.name;
            lowest = std::min(lowest, t.widthScale);
            highest = std::max(highest, t.widthScale);
        }
        if (c.widthHigh - c.widthLow > 1)
        {
            EXPECT_GT(highest - lowest, 1) << c.name << ": the draws cover the range";
        }
    }
}

TEST_F(TerrainGenerator, TreesChooseTheirEntryAndRespectOccupiedSamples)
{
    {
        TreeSetup s = NewTreeSetup(*this, 3, 0.5f);
        ASSERT_TRUE(Place(s, 1.0f));
        EXPECT_EQ(s.g->treeInstances->get_Item(0).prototypeIndex, 2) << "curve value 1 picks the last entry";
        ASSERT_TRUE(Place(s, 0.0f));
        EXPECT_EQ(s.g->treeInstances->get_Item(1).prototypeIndex, 0);
    }
    {
        TreeSetup s = NewTreeSetup(*this, 1, 0.5f);
        s.g->sampleOccupied = true;
        EXPECT_FALSE(Place(s, 0.5f)) << "an occupied sample gets no tree";
        s.g->sampleOccupied = false;
        s.g->maskValue = 0;
        EXPECT_FALSE(Place(s, 0.5f)) << "a zero mask gets no tree";
    }
    {
        // An exclusive tree layer occupies its sample.
        TreeSetup s = NewTreeSetup(*this, 1, 0.5f);
        s.layer->exclusive = true;
        ASSERT_TRUE(Place(s, 0.5f));
        EXPECT_TRUE(s.g->sampleOccupied);
    }
}

TEST_F(TerrainGenerator, SeededTreeLayersGiveTheSameTreeWhateverWasDrawnBefore)
{
    auto tree = [this](int32_t drawsBefore, float x, float z) {
        TreeSetup s = NewTreeSetup(*this, 2, 0.5f);
        s.out->entries->get_Item(0)->randomOffset = true;
        QuellinEngine::Random::set_seed(99);
        for (int32_t i = 0; i < drawsBefore; ++i)
            QuellinEngine::Random::get_value();
        EXPECT_TRUE(Place(s, 0.3f, x, z));
        return s.g->treeInstances->get_Item(0);
    };
    for (auto [x, z] : {std::pair<float, float>(8, 8), std::pair<float, float>(0, 5)})
    {
        const QuellinEngine::TreeInstance a = tree(0, x, z), b = tree(17, x, z);
        EXPECT_EQ(a.widthScale, b.widthScale) << x << ", " << z;
        EXPECT_EQ(a.rotation, b.rotation) << x << ", " << z;
        EXPECT_EQ(a.position.x, b.position.x) << x << ", " << z;
        EXPECT_EQ(a.position.z, b.position.z) << x << ", " << z;
    }
    const QuellinEngine::TreeInstance here = tree(0, 8, 8), there = tree(0, 9, 8);
    EXPECT_NE(here.rotation, there.rotation);
}
} // namespace TerrainGeneratorTests

namespace TerrainGeneratorTests
{
TEST_F(TerrainGenerator, TreeGroundProbesSetTheHeightOrRefuseTheTree)
{
    // A box on layer 9 whose top is at 5.5, under the probe from the sample (8, 8): cast from
    // x + half a step along the active group's row.
    Ref<GameObject> box = GameObject::CreatePrimitive(QuellinEngine::PrimitiveType::Cube);
    objects.push_back(box);
    box->set_layer(9);
    box->get_transform()->set_position(Vector3(8.5f, 5, 8));
    struct Case
    {
        const char* name;
        int32_t ray;
        int32_t mask;
        bool placed;
        float y; // world height of the tree; < 0: the terrain's own
    };
    const Case cases[] = {
        {"a ray hit sets the world height", 1, 1 << 9, true, 5.5f},
        {"a ray past other layers leaves the surface", 1, 1 << 4, true, -1},
        {"a sphere hit refuses the tree", 0, 1 << 9, false, 0},
        {"a sphere past other layers keeps it", 0, 1 << 4, true, -1},
    };
    for (const Case& c : cases)
    {
        TreeSetup s = NewTreeSetup(*this, 1, 0.5f);
        s.layer->seeded = false;
        s.g->activeGroup->row = 8;
        Ref<TreeEntry> e = s.out->entries->get_Item(0);
        e->groundProbe = true;
        e->probeRay = c.ray;
        e->probeLayerMask = c.mask;
        e->probeHeight = 20;
        e->probeDistance = 40;
        e->probeRadius = 0.5f;
        ASSERT_EQ(Place(s, 0.5f), c.placed) << c.name;
        if (!c.placed)
            continue;
        const QuellinEngine::TreeInstance t = s.g->treeInstances->get_Item(0);
        EXPECT_NEAR(t.position.y * 40, c.y < 0 ? 0.0f : c.y, 1e-3f) << c.name;
    }
}
} // namespace TerrainGeneratorTests
