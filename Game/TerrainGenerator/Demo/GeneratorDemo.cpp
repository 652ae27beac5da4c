#include "Game/TerrainGenerator/Demo/GeneratorDemo.h"

#include <initializer_list>
#include <utility>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/Demo/GeneratorReport.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/DetailPrototype.h"
#include "ScriptAPI/TreePrototype.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::GeneratorDemo, "Game.ScriptAssembly", SCRIPT_FIELD(rockTexture),
               SCRIPT_FIELD(sandTexture), SCRIPT_FIELD(grassTexture), SCRIPT_FIELD(grassDetailTexture),
               SCRIPT_FIELD(flowerDetailTexture), SCRIPT_FIELD(treePrefab), SCRIPT_FIELD(bushPrefab),
               SCRIPT_FIELD(rockPrefab), SCRIPT_FIELD(seed), SCRIPT_FIELD(framesPerSecond), SCRIPT_FIELD(tileWidth),
               SCRIPT_FIELD(tileHeight), SCRIPT_FIELD(heightmapResolution), SCRIPT_FIELD(alphamapResolution),
               SCRIPT_FIELD(detailResolution), SCRIPT_FIELD(detailPerPatch), SCRIPT_FIELD(linePrefix),
               SCRIPT_FIELD(generator), SCRIPT_FIELD(host), SCRIPT_FIELD(layerKinds), SCRIPT_FIELD(phase),
               SCRIPT_FIELD(finished), SCRIPT_FIELD(allLayers), SCRIPT_FIELD(groupArea), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(Build), SCRIPT_METHOD(Step));

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

namespace
{
// A straight-segment curve through the points.
Ref<AnimationCurve> Polyline(std::initializer_list<std::pair<float, float>> points)
{
    Ref<TerrainCurve> c = TerrainCurve::New();
    c->curve = AnimationCurve::New(Array<QuellinEngine::Keyframe>::New(0));
    for (const auto& [t, v] : points)
        c->SetValueAt(t, v);
    c->MakeLinear();
    return c->curve;
}

// A stage of `kind` (0 curve, 2 noise) whose curve is `curve`.
Ref<TerrainCurve> Stage(int32_t kind, Ref<AnimationCurve> curve)
{
    Ref<TerrainCurve> s = TerrainCurve::WithCurve(curve);
    s->presetKind = kind;
    return s;
}

Ref<GeneratorLayer> AddDemoLayer(Ref<TerrainGenerator> g, Ref<LayerGroup> group, int32_t kind)
{
    const int32_t folderCount = group->folders->folders->get_Item(0)->indices->get_Count();
    const int32_t index = g->FolderLayerPosition(folderCount, 0, group);
    g->InsertLayer(group, index, kind, 0, folderCount, false, true, false);
    Ref<GeneratorLayer> layer = group->layers->get_Item(index);
    g->AddFilter(layer->filterIndices->indices->get_Count(), layer->filterIndices);
    return layer;
}

Ref<TerrainFilter> FirstFilter(Ref<TerrainGenerator> g, Ref<GeneratorLayer> layer)
{
    Ref<TerrainFilter> f = g->filters->get_Item(layer->filterIndices->indices->get_Item(0));
    f->stages->Clear();
    return f;
}

// A mask on the filter that is 1 on flat ground and falls to 0 from `from` to `to` degrees.
void AddSteepnessMask(Ref<TerrainGenerator> g, Ref<TerrainFilter> f, float from, float to)
{
    g->AddMask(f->maskIndices->indices->get_Count(), f->maskIndices);
    Ref<TerrainMask> m =
        g->masks->get_Item(f->maskIndices->indices->get_Item(f->maskIndices->indices->get_Count() - 1));
    m->stages->Clear();
    m->sourceKind = 1;
    // The run's check starts a filter with ordinary masks from 0, and this one raises it.
    m->blendMode = 0;
    m->strength = 1;
    m->stages->Add(Stage(0, Polyline({{0, 1}, {from / 90.0f, 1}, {to / 90.0f, 0}, {1, 0}})));
}
} // namespace

void GeneratorDemo::Awake()
{
    if (host)
        Build();
}

void GeneratorDemo::Start()
{
    if (!host)
        Build();
}

void GeneratorDemo::Update()
{
    if (!finished && !host)
        Step();
}

void GeneratorDemo::Build()
{
    generator = (host ? host : get_gameObject())->AddComponent<TerrainGenerator>();
    Ref<TerrainGenerator> g = generator;
    g->seed = seed;
    g->framesPerSecond = framesPerSecond;
    if (g->layerGroups->get_Count() == 0)
        g->AddLayerGroup(false);
    g->terrainTiles->Clear();
    Ref<Array<Ref<QuellinEngine::SplatPrototype>>> splats = Array<Ref<QuellinEngine::SplatPrototype>>::New(3);
    Ref<Texture2D> splatTextures[3] = {rockTexture, sandTexture, grassTexture};
    for (int32_t i = 0; i < 3; ++i)
    {
        (*splats)[i] = QuellinEngine::SplatPrototype::New();
        (*splats)[i]->set_texture(splatTextures[i]);
        (*splats)[i]->set_tileSize(Vector2(8, 8));
    }
    Ref<Array<Ref<QuellinEngine::TreePrototype>>> trees = Array<Ref<QuellinEngine::TreePrototype>>::New(2);
    Ref<GameObject> treePrefabs[2] = {bushPrefab, treePrefab};
    for (int32_t i = 0; i < 2; ++i)
    {
        (*trees)[i] = QuellinEngine::TreePrototype::New();
        (*trees)[i]->set_prefab(treePrefabs[i]);
    }
    Ref<Array<Ref<QuellinEngine::DetailPrototype>>> details = Array<Ref<QuellinEngine::DetailPrototype>>::New(2);
    Ref<Texture2D> detailTextures[2] = {grassDetailTexture, flowerDetailTexture};
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<QuellinEngine::DetailPrototype> d = QuellinEngine::DetailPrototype::New();
        d->set_prototypeTexture(detailTextures[i]);
        d->set_renderMode(QuellinEngine::DetailRenderMode::GrassBillboard);
        d->set_minWidth(0.8f);
        d->set_maxWidth(1.4f);
        d->set_minHeight(0.6f + 0.3f * float(i));
        d->set_maxHeight(1.1f + 0.3f * float(i));
        d->set_noiseSpread(0.3f);
        (*details)[i] = d;
    }
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 2; ++c)
        {
            Ref<TerrainData> data = TerrainData::New();
            data->set_heightmapResolution(heightmapResolution);
            data->set_size(Vector3(tileWidth, tileHeight, tileWidth));
            data->set_alphamapResolution(alphamapResolution);
            data->SetDetailResolution(detailResolution, detailPerPatch);
            data->set_splatPrototypes(splats);
            data->set_treePrototypes(trees);
            data->set_detailPrototypes(details);
            Ref<GameObject> o = Terrain::CreateTerrainGameObject(data);
            o->set_name(Str("Generated tile " + std::to_string(r * 2 + c)));
            o->get_transform()->set_position(Vector3(float(c) * tileWidth, 0, float(r) * tileWidth));
            Ref<Terrain> terrain = o->GetComponent<Terrain>();
            terrain->set_detailObjectDistance(120);
            terrain->set_treeDistance(600);
            terrain->set_basemapDistance(1000);
            Ref<TerrainTile> tile = TerrainTile::New();
            tile->terrain = terrain;
            g->terrainTiles->Add(tile);
            g->RefreshTileFromTerrain(tile, Str("[all][area-reset]"));
            // Each run picks its output's own resolution for the area.
            tile->area->resolutionChoice = 0;
            if (host)
            {
                // The streamer reads the grid's width from the first tile.
                tile->gridX = float(c);
                tile->gridY = float(r);
                tile->gridCount = Vector2(2, 2);
                // The splat prototypes in the record too: a grid built from it gives them on.
                g->ReadTileSplats(tile);
            }
        }
    // A streamer that builds the grid itself makes it from the first tile, two by two.
    g->gridTilesX = g->gridTilesZ = 2;
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    group->area->enabled = false;
    groupArea = group->area;

    // Heights: 0.3, plus 4 octaves of noise of amplitude 0.28 over 90 units, remapped to flatten
    // the valleys and lift the tops.
    if ((layerKinds & (1 << 0)) != 0)
    {
        Ref<GeneratorLayer> layer = AddDemoLayer(g, group, 0);
        Ref<TerrainFilter> f = FirstFilter(g, layer);
        f->sourceKind = 6;
        f->constant = 0.3f;
        Ref<TerrainCurve> noise = Stage(2, AnimationCurve::Linear(0, 0.28f, 1, 0.28f));
        noise->viewSize = 90;
        noise->viewSteps = 4;
        noise->viewFactor = 2;
        noise->viewOffset = Vector2(float(seed) * 37.0f, float(seed) * 11.0f);
        f->stages->Add(noise);
        f->stages->Add(Stage(0, Polyline({{0, 0}, {0.3f, 0.15f}, {0.5f, 0.4f}, {0.7f, 0.75f}, {1, 1}})));
    }
    // Splat map by height over sand (1) and grass (2), rock (0) on the tops; steep texels are
    // masked out and keep the rock they start with.
    if ((layerKinds & (1 << 2)) != 0)
    {
        Ref<GeneratorLayer> layer = AddDemoLayer(g, group, 2);
        Ref<TerrainFilter> f = FirstFilter(g, layer);
        f->sourceKind = 0;
        Ref<SplatOutput> out = layer->splatOutput;
        out->ClearEntries();
        const int32_t prototypes[3] = {1, 2, 0};
        for (int32_t i = 0; i < 3; ++i)
            out->InsertEntry(i, prototypes[i], 3);
        out->choice->selectionCurve = AnimationCurve::Linear(0, 0, 1, 1);
        out->entryCurves->get_Item(0)->curve = Polyline({{0, 1}, {0.1f, 1}, {0.16f, 0}, {1, 0}});
        out->entryCurves->get_Item(1)->curve = Polyline({{0, 0}, {0.1f, 0}, {0.16f, 1}, {0.3f, 1}, {0.38f, 0}, {1, 0}});
        out->entryCurves->get_Item(2)->curve = Polyline({{0, 0}, {0.3f, 0}, {0.38f, 1}, {1, 1}});
        AddSteepnessMask(g, f, 25, 35);
    }
    // Trees: bushes low, trees higher, sized by a random entry value, spaced by boxes.
    if ((layerKinds & (1 << 3)) != 0)
    {
        Ref<GeneratorLayer> layer = AddDemoLayer(g, group, 3);
        layer->seeded = true;
        layer->strength = 0.02f;
        Ref<TerrainFilter> f = FirstFilter(g, layer);
        f->sourceKind = 0;
        Ref<TreeOutput> out = layer->treeOutput;
        out->entries->Clear();
        for (int32_t i = 0; i < 2; ++i)
        {
            out->InsertEntry(i, g, true);
            Ref<TreeEntry> e = out->entries->get_Item(i);
            e->prototypeIndex = i;
            e->randomOffset = true;
            e->heightMin = i == 0 ? 0.6f : 1.0f;
            e->heightMax = i == 0 ? 1.0f : 1.8f;
            e->widthMin = e->heightMin;
            e->widthMax = e->heightMax;
            e->boxList = 1;
            e->boxSize = Vector3(3, 3, 3);
            Ref<TerrainFilter> size = g->filters->get_Item(e->filterIndices->indices->get_Item(0));
            size->stages->Clear();
            size->sourceKind = 4;
        }
        out->choice->selectionCurve = Polyline({{0, 0}, {0.15f, 0.2f}, {0.25f, 0.8f}, {1, 1}});
    }
    // Grass: two kinds by height, off the slopes, exclusive.
    if ((layerKinds & (1 << 4)) != 0)
    {
        Ref<GeneratorLayer> layer = AddDemoLayer(g, group, 4);
        layer->exclusive = true;
        layer->strength = 0.1f;
        Ref<TerrainFilter> f = FirstFilter(g, layer);
        f->sourceKind = 0;
        Ref<GrassOutput> out = layer->grassOutput;
        out->ClearEntries();
        out->InsertEntry(0);
        out->InsertEntry(1);
        out->entries->get_Item(0)->prototypeIndex = 0;
        out->entries->get_Item(1)->prototypeIndex = 1;
        out->choice->selectionCurve = AnimationCurve::Linear(0, 0, 1, 1);
        out->curves->get_Item(0)->curve = Polyline({{0, 0}, {0.1f, 0}, {0.16f, 1}, {0.3f, 1}, {0.36f, 0}, {1, 0}});
        out->curves->get_Item(1)->curve = Polyline({{0, 0}, {0.18f, 0}, {0.23f, 1}, {0.28f, 0}, {1, 0}});
        AddSteepnessMask(g, f, 15, 25);
    }
    // Rocks: seeded, on the ground, turned and scaled at random, spaced by boxes.
    if ((layerKinds & (1 << 5)) != 0)
    {
        Ref<GeneratorLayer> layer = AddDemoLayer(g, group, 5);
        layer->seeded = true;
        layer->strength = 0.12f;
        Ref<TerrainFilter> f = FirstFilter(g, layer);
        f->sourceKind = 6;
        f->constant = 0.5f;
        Ref<ObjectOutput> out = layer->objectOutput;
        out->items->Clear();
        out->choice->ClearEntries();
        g->InsertObjectItem(out, 0);
        Ref<ObjectItem> rock = out->items->get_Item(0);
        rock->prefab = rockPrefab;
        rock->parent = get_transform();
        rock->placeOnGround = true;
        rock->randomJitter = true;
        rock->scaleMin = Vector3(0.8f, 0.6f, 0.8f);
        rock->scaleMax = Vector3(2.2f, 1.6f, 2.2f);
        rock->rotationMax = Vector3(0, 360, 0);
        rock->offsetMin = Vector3(0, -0.15f, 0);
        rock->boxList = 1;
        rock->boxSize = Vector3(2, 2, 2);
    }
    allLayers = group->layers;
}

bool GeneratorDemo::StartPhase(int32_t kind)
{
    Ref<TerrainGenerator> g = generator;
    g->generateHeights = kind == 0;
    g->generateColorMap = false;
    g->generateSplatMap = kind == 2;
    g->generateTrees = kind == 3;
    g->generateGrass = kind == 4;
    g->generateObjects = kind == 5;
    // Each phase holds only its own layers and starts from the tiles' own areas, as a fresh copy
    // of the generator would.
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    // A run binds the group to each tile's area in turn; the next phase starts from the group's own
    // area again, which spans no tiles.
    group->area = groupArea;
    Ref<List<Ref<GeneratorLayer>>> layers = List<Ref<GeneratorLayer>>::New();
    for (int32_t l = 0; l < allLayers->get_Count(); ++l)
        if (allLayers->get_Item(l)->kind == kind)
            layers->Add(allLayers->get_Item(l));
    group->layers = layers;
    for (int32_t i = 0; i < g->terrainTiles->get_Count(); ++i)
    {
        g->RefreshTileFromTerrain(g->terrainTiles->get_Item(i), Str("[all][area-reset]"));
        g->terrainTiles->get_Item(i)->area->resolutionChoice = 0;
    }
    g->heightsOnly = false;
    g->pendingGroups->Clear();
    const int32_t code = g->StartRun();
    if (code != 1)
    {
        Log("The terrain generator demo could not start phase " + std::to_string(kind) + ": code " +
            std::to_string(code));
        return false;
    }
    g->generating = true;
    return true;
}

bool GeneratorDemo::Step()
{
    if (finished)
        return false;
    Ref<TerrainGenerator> g = generator;
    if (!g->generating)
    {
        static const int32_t kPhases[] = {0, 2, 3, 4, 5};
        int32_t next = -1;
        for (int32_t i = 0; i < 5; ++i)
            if (kPhases[i] == phase)
                next = i + 1 < 5 ? kPhases[i + 1] : -2;
        if (phase == -1)
            next = kPhases[0];
        if (next == -2 || !StartPhase(next))
        {
            Finish();
            return false;
        }
        phase = next;
    }
    g->GenerateStep(g->activeGroup);
    if (!g->generating && phase == 5)
    {
        Finish();
        return false;
    }
    return true;
}

std::string GeneratorDemo::ReportLine(int32_t tile)
{
    return GeneratorReport::TileLine(generator, tile);
}

void GeneratorDemo::Finish()
{
    finished = true;
    generator->layerGroups->get_Item(0)->layers = allLayers;
    const std::string prefix = linePrefix ? linePrefix->ToUTF8() : std::string();
    for (int32_t i = 0; i < generator->terrainTiles->get_Count(); ++i)
        Log(prefix + ReportLine(i));
}
} // namespace Game::ScriptAssembly
