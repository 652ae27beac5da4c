// Placed objects on a real terrain: scales, snapped rotations, counting without objects, generated
// parents, recorded positions, hidden objects and a child group scanned over a placed object;
// tile preparation's tree and grass importers over source components of another script, and the
// layer filter of mesh sources.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "Game/TerrainGenerator/Tests/SampleFixture.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Reflect.h"

namespace TerrainGeneratorTests
{
// The shapes of the source components of another script, with the fields the importers read.
class TreeSourceItem : public System::Object
{
    SCRIPT_CLASS(TreeSourceItem, System::Object);

public:
    Vector3 position;
    float width = 1;
    float height = 1;
    Color color = Color(1, 1, 1, 1);
    Color lightmapColor = Color(1, 1, 1, 1);
    int32_t slot = 0;
};

class TreeSourceTile : public System::Object
{
    SCRIPT_CLASS(TreeSourceTile, System::Object);

public:
    Ref<Array<Ref<TreeSourceItem>>> trees;
};

class TerrainTreeSource : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainTreeSource, QuellinEngine::CodeBehaviour);

public:
    Ref<Array<Ref<TreeSourceTile>>> tiles;
};

class GrassSourceTile : public System::Object
{
    SCRIPT_CLASS(GrassSourceTile, System::Object);

public:
    int32_t resolution = 0;
    Ref<Array<Ref<Array<int32_t>>>> layers;
};

class TerrainGrassSource : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainGrassSource, QuellinEngine::CodeBehaviour);

public:
    Ref<Array<Ref<GrassSourceTile>>> tiles;
};
} // namespace TerrainGeneratorTests

SCRIPT_REFLECT(TerrainGeneratorTests::TreeSourceItem, "TerrainGeneratorTests", SCRIPT_FIELD(position),
               SCRIPT_FIELD(width), SCRIPT_FIELD(height), SCRIPT_FIELD(color), SCRIPT_FIELD(lightmapColor),
               SCRIPT_FIELD(slot));
SCRIPT_REFLECT(TerrainGeneratorTests::TreeSourceTile, "TerrainGeneratorTests", SCRIPT_FIELD(trees));
SCRIPT_REFLECT(TerrainGeneratorTests::TerrainTreeSource, "TerrainGeneratorTests", SCRIPT_FIELD(tiles));
SCRIPT_REFLECT(TerrainGeneratorTests::GrassSourceTile, "TerrainGeneratorTests", SCRIPT_FIELD(resolution),
               SCRIPT_FIELD(layers));
SCRIPT_REFLECT(TerrainGeneratorTests::TerrainGrassSource, "TerrainGeneratorTests", SCRIPT_FIELD(tiles));

namespace TerrainGeneratorTests
{
namespace
{
Text T(const char* text)
{
    return System::String::FromUTF8(text);
}

std::string RaisedClass(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return scriptrt::ClassGetFullName(e->GetClassInfo());
    }
    return "";
}

// One 16 x 16 tile of a real terrain, the generator standing at its sample (8, 8) with one object
// layer (not seeded, its value 0.5, the mask full) whose one item clones `prefab` without jitter.
struct Placing
{
    Ref<Generator> g;
    Ref<LayerGroup> group;
    Ref<GeneratorLayer> layer;
    Ref<ObjectOutput> out;
    Ref<ObjectItem> item;
    Ref<TerrainTile> tile;
    Ref<GameObject> home;

    // True when an object (or a record-only count) was added.
    bool Place(float x = 8, float z = 8)
    {
        g->localX = x - tile->worldRect.get_x();
        g->localZ = z - tile->worldRect.get_y();
        g->sampleValue = 0.5f;
        g->maskValue = 1;
        g->filterStrength = 1;
        g->sampleOccupied = false;
        const int32_t before = item->placedCount;
        g->PlaceObject(group, layer, 0, x, z, x == 0 || z == 0, (z + 1) * (x + 1), z * x);
        return item->placedCount > before;
    }
};

void OnlyObjects(Ref<Generator> g)
{
    g->generateHeights = g->generateColorMap = g->generateSplatMap = false;
    g->generateTrees = g->generateGrass = false;
    g->generateObjects = true;
}

Placing NewPlacing(GeneratorFixture& fixture)
{
    Placing s;
    s.g = fixture.NewGenerator();
    s.g->terrainTiles->Clear();
    Ref<Terrain> terrain = fixture.NewTerrain(Vector3(0, 0, 0), Vector3(16, 10, 16), 17);
    s.tile = TerrainTile::New();
    s.tile->terrain = terrain;
    s.g->terrainTiles->Add(s.tile);
    s.g->RefreshTileFromTerrain(s.tile, T("[all][area-reset]"));
    s.g->UpdateTileRects();
    OnlyObjects(s.g);
    s.group = s.g->layerGroups->get_Item(0);
    s.group->area = s.tile->area;
    s.group->area->gridStepX = s.group->area->gridStepY = 1;
    s.g->activeGroup = s.group;
    s.g->currentTile = s.tile;
    s.g->pendingGroups->Clear();
    s.g->pendingGroups->Add(0);
    s.layer = GeneratorFixture::AddLayer(s.g, s.group, 5, 0, 1);
    s.layer->seeded = false;
    Ref<TerrainFilter> f = s.g->filters->get_Item(s.layer->filterIndices->indices->get_Item(0));
    f->stages->Clear();
    f->sourceKind = 6;
    f->constant = 0.5f;
    s.g->currentLayer = s.layer;
    s.out = s.layer->objectOutput;
    s.out->items->Clear();
    s.out->choice->ClearEntries();
    s.g->InsertObjectItem(s.out, 0);
    s.item = s.out->items->get_Item(0);
    s.item->prefab = GameObject::New(T("Rock"));
    fixture.objects.push_back(s.item->prefab);
    s.item->randomJitter = false;
    s.home = GameObject::New(T("Home"));
    fixture.objects.push_back(s.home);
    s.item->parent = s.home->get_transform();
    return s;
}

Ref<GameObject> Placed(const Placing& s, int32_t i)
{
    return s.g->placedRecords->get_Item(i)->object;
}
} // namespace

TEST_F(TerrainGenerator, ObjectScalesAndSnappedRotations)
{
    {
        // Equal x bounds: y and z from their whole ranges, whatever the spreads.
        Placing s = NewPlacing(*this);
        s.item->scaleMin = Vector3(2, 0, 10);
        s.item->scaleMax = Vector3(2, 4, 20);
        float lowY = 100, highY = -100, lowZ = 100, highZ = -100;
        for (int32_t seed = 0; seed < 60; ++seed)
        {
            QuellinEngine::Random::set_seed(seed);
            ASSERT_TRUE(s.Place());
            lowY = std::min(lowY, s.g->placeScale.y);
            highY = std::max(highY, s.g->placeScale.y);
            lowZ = std::min(lowZ, s.g->placeScale.z);
            highZ = std::max(highZ, s.g->placeScale.z);
            EXPECT_FLOAT_EQ(s.g->placeScale.x, 2);
        }
        EXPECT_LT(lowY, 0.5f);
        EXPECT_GT(highY, 3.5f);
        EXPECT_LT(lowZ, 11);
        EXPECT_GT(highZ, 19);
    }
    struct Case
    {
        float angle;
        float snapped;
    };
    for (const Case c : {Case{45, 0}, Case{135, 180}, Case{100, 90}})
    {
        Placing s = NewPlacing(*this);
        s.item->rotationMin = s.item->rotationMax = Vector3(0, c.angle, 0);
        s.item->snapRotation = true;
        s.item->snapStep = Vector3(0, 90, 0);
        ASSERT_TRUE(s.Place());
        const Vector3 e = Placed(s, 0)->get_transform()->get_eulerAngles();
        EXPECT_NEAR(std::fmod(e.y + 360.0f, 360.0f), c.snapped, 1e-3f) << c.angle;
        EXPECT_NEAR(std::fmod(e.x + 360.0f, 360.0f), 0, 1e-3f) << c.angle;
    }
}

TEST_F(TerrainGenerator, ObjectsStayHiddenUntilTheRunEndsAndAreRecordedOnlyWithABoxCheck)
{
    Placing s = NewPlacing(*this);
    ASSERT_TRUE(s.Place());
    Ref<GameObject> first = Placed(s, 0);
    EXPECT_FALSE(first->get_activeSelf());
    EXPECT_EQ(s.g->hiddenObjects->get_Count(), 1);
    EXPECT_TRUE(first->get_transform()->get_parent() == s.home->get_transform());
    EXPECT_EQ(first->get_name()->ToUTF8(), "Rock 0");
    EXPECT_EQ(s.item->lastPlaced, first);
    EXPECT_EQ(s.out->positions->get_Count(), 0) << "no box check, no recorded position";
    EXPECT_EQ(s.g->objectsThisStep, 1);

    s.item->boxSize = Vector3(1, 1, 1);
    ASSERT_TRUE(s.Place(3, 3));
    ASSERT_EQ(s.out->positions->get_Count(), 1);
    EXPECT_FLOAT_EQ(s.out->positions->get_Item(0).x, 3);
    EXPECT_FALSE(s.Place(3.5f, 3)) << "a second box within both radii is refused";
    EXPECT_EQ(s.out->positions->get_Count(), 1);
    EXPECT_EQ(Placed(s, 1)->get_name()->ToUTF8(), "Rock 1");

    s.g->ShowHiddenObjects();
    EXPECT_TRUE(first->get_activeSelf());
    EXPECT_EQ(s.g->hiddenObjects->get_Count(), 0);
}

TEST_F(TerrainGenerator, ObjectPlacementRefusals)
{
    struct Case
    {
        const char* name;
        std::function<void(Placing&)> setup;
        float x, z;
    };
    const Case cases[] = {
        {"an occupied sample", [](Placing& s) { s.g->sampleOccupied = true; }, 8, 8},
        {"outside the tile's area", [](Placing&) {}, 20, 8},
        {"the item at its count limit",
         [](Placing& s) {
             s.item->limitCount = true;
             s.item->maxCount = 0;
         },
         8, 8},
        {"a clearance sphere that meets a collider",
         [](Placing& s) {
             // The terrain's own collider lies under the sample.
             s.item->clearRadius = 2;
         },
         8, 8},
    };
    for (const Case& c : cases)
    {
        Placing s = NewPlacing(*this);
        c.setup(s);
        const bool occupied = s.g->sampleOccupied;
        s.g->localX = c.x;
        s.g->localZ = c.z;
        s.g->sampleValue = 0.5f;
        s.g->maskValue = 1;
        s.g->filterStrength = 1;
        s.g->sampleOccupied = occupied;
        s.g->PlaceObject(s.group, s.layer, 0, c.x, c.z, false, 0, 0);
        EXPECT_EQ(s.item->placedCount, 0) << c.name;
        EXPECT_EQ(s.g->placedRecords->get_Count(), 0) << c.name;
    }
}

TEST_F(TerrainGenerator, RecordOnlyItemsCountAndBlockWithoutAnObject)
{
    Placing s = NewPlacing(*this);
    s.item->recordOnly = true;
    s.layer->exclusive = true;
    ASSERT_TRUE(s.Place());
    EXPECT_EQ(s.g->placedRecords->get_Count(), 0);
    EXPECT_EQ(s.g->hiddenObjects->get_Count(), 0);
    EXPECT_EQ(s.item->placedCount, 1);
    EXPECT_EQ(s.out->placedCount, 1);
    EXPECT_EQ(s.g->objectsThisStep, 1);
    EXPECT_TRUE(s.g->sampleOccupied);
    EXPECT_FALSE(s.item->lastPlaced);
}

TEST_F(TerrainGenerator, GeneratedParentsHoldAtMostTheirShare)
{
    // Seven placements, three a parent: 3, 3, 1; with the counts not kept, a reset starts anew.
    struct Case
    {
        bool keepCounts;
        int32_t resetAfter; // the item's count is cleared after this many placements (-1: never)
        std::vector<int32_t> sizes;
    };
    const Case cases[] = {{true, -1, {3, 3, 1}}, {false, 2, {2, 3, 2}}, {true, 2, {3, 3, 1}}};
    for (const Case& c : cases)
    {
        Placing s = NewPlacing(*this);
        s.item->groupIntoParents = true;
        s.item->maxPerParent = 3;
        s.item->keepParentCounts = c.keepCounts;
        for (int32_t i = 0; i < 7; ++i)
        {
            if (i == c.resetAfter)
                s.item->placedCount = 0;
            s.Place(1 + float(i), 8);
        }
        Ref<Transform> home = s.home->get_transform();
        std::vector<int32_t> sizes;
        for (int32_t i = 0; i < home->get_childCount(); ++i)
            sizes.push_back(home->GetChild(i)->get_childCount());
        EXPECT_EQ(sizes, c.sizes) << "keep counts " << c.keepCounts;
        EXPECT_EQ(home->GetChild(0)->get_name()->ToUTF8(), "Rock");
    }
}

// Bounded: nine samples of one child group, one step.
TEST_F(TerrainGenerator, AChildGroupIsScannedOverThePlacedObjectAndThenItsParentResumes)
{
    Placing s = NewPlacing(*this);
    s.g->AddLayerGroup(false);
    Ref<LayerGroup> child = s.g->layerGroups->get_Item(1);
    child->area->enabled = true;
    child->area->placementRect = Rect(-1, -1, 2, 2);
    child->area->extentX = 2; // grid steps of 0.5 * |(2, 0)| = 1
    child->area->extentZ = 0;
    Ref<GeneratorLayer> childLayer = GeneratorFixture::AddLayer(s.g, child, 5, 0, 1);
    Ref<TerrainFilter> cf = s.g->filters->get_Item(childLayer->filterIndices->indices->get_Item(0));
    cf->stages->Clear();
    cf->sourceKind = 6;
    cf->constant = 0.5f;
    Ref<ObjectOutput> childOut = childLayer->objectOutput;
    childOut->items->Clear();
    childOut->choice->ClearEntries();
    s.g->InsertObjectItem(childOut, 0);
    Ref<ObjectItem> childItem = childOut->items->get_Item(0);
    childItem->prefab = GameObject::New(T("Pebble"));
    objects.push_back(childItem->prefab);
    childItem->randomJitter = false;

    s.item->hasChildGroup = true;
    s.item->childGroup = 1;
    s.item->rotationMin = s.item->rotationMax = Vector3(0, 30, 0);
    s.g->CollectChildEntries(s.item);
    s.group->scanX = 8;
    s.group->row = 8;
    s.g->localX = s.g->localZ = 8;
    s.g->sampleValue = 0.5f;
    s.g->maskValue = s.g->filterStrength = 1;
    s.g->sampleOccupied = false;
    ASSERT_TRUE(s.g->PlaceObject(s.group, s.layer, 0, 8, 8, false, 81, 64));
    // The parent resumes one step to the right on the same row.
    EXPECT_FLOAT_EQ(s.group->scanX, 9);
    EXPECT_FLOAT_EQ(s.group->startRow, 8);
    EXPECT_FLOAT_EQ(s.group->resumeOffset, 9 - s.group->area->area.get_x());
    ASSERT_EQ(s.g->pendingGroups->get_Count(), 2);
    EXPECT_EQ(s.g->pendingGroups->get_Item(1), 1);
    EXPECT_EQ(s.g->activeGroup, child);
    EXPECT_TRUE(child->area->rotated);
    EXPECT_NEAR(child->area->rotation.y, 30, 1e-3f);
    EXPECT_FLOAT_EQ(child->area->area.get_xMin(), 7);
    EXPECT_FLOAT_EQ(child->area->area.get_yMax(), 9);
    EXPECT_FLOAT_EQ(child->area->gridStepX, 1);
    EXPECT_FLOAT_EQ(child->startRow, 9);

    EXPECT_EQ(s.g->GenerateStep(s.g->activeGroup), 2);
    EXPECT_EQ(s.g->activeGroup, s.group);
    EXPECT_EQ(s.g->pendingGroups->get_Count(), 1);
    Ref<Transform> parent = s.item->lastPlaced->get_transform();
    ASSERT_EQ(parent->get_childCount(), 9);
    // The children stand on the 3 x 3 grid turned by 30 degrees about the parent: the corners
    // sqrt(2) away, and apart from the centre none keeps whole coordinates.
    float farthest = 0;
    int32_t whole = 0;
    for (int32_t i = 0; i < 9; ++i)
    {
        const Vector3 p = parent->GetChild(i)->get_position();
        farthest = std::max(farthest, std::sqrt((p.x - 8) * (p.x - 8) + (p.z - 8) * (p.z - 8)));
        if (std::fabs(p.x - std::round(p.x)) < 1e-3f && std::fabs(p.z - std::round(p.z)) < 1e-3f)
            ++whole;
    }
    EXPECT_NEAR(farthest, std::sqrt(2.0f), 1e-3f);
    EXPECT_EQ(whole, 1);
}

TEST_F(TerrainGenerator, AChildGroupAlreadyBeingGeneratedIsNotOpenedAgain)
{
    Placing s = NewPlacing(*this);
    s.item->hasChildGroup = true;
    s.item->childGroup = 0; // the group itself
    s.group->area->enabled = true;
    EXPECT_TRUE(s.Place()) << "the object is placed";
    EXPECT_EQ(s.g->placedRecords->get_Count(), 1);
    EXPECT_EQ(s.g->pendingGroups->get_Count(), 1);
    EXPECT_EQ(s.g->activeGroup, s.group);
}

namespace
{
Ref<TreeSourceItem> TreeItem(float x, float z, int32_t slot)
{
    Ref<TreeSourceItem> item = TreeSourceItem::New();
    item->position = Vector3(x, 0.9f, z);
    item->width = 2;
    item->height = 3;
    item->color = Color(1, 0.5f, 0, 1);
    item->slot = slot;
    return item;
}
} // namespace

TEST_F(TerrainGenerator, TreeImportKeepsItemsByProbabilityOnTheSurface)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    Ref<TerrainTile> tile = TerrainTile::New();
    tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 600, 100), 17);
    Ref<scriptrt::Array2<float>> flat = scriptrt::Array2<float>::New(17, 17);
    for (int32_t i = 0; i < 17 * 17; ++i)
        flat->data()[i] = 0.25f; // 150 of 600
    tile->terrain->get_terrainData()->SetHeights(0, 0, flat);
    g->terrainTiles->Add(tile);

    Ref<GameObject> holder = GameObject::New(T("Trees"));
    objects.push_back(holder);
    Ref<TerrainTreeSource> source = holder->AddComponent<TerrainTreeSource>();
    source->tiles = Array<Ref<TreeSourceTile>>::New(1);
    (*source->tiles)[0] = TreeSourceTile::New();
    Ref<Array<Ref<TreeSourceItem>>> items = Array<Ref<TreeSourceItem>>::New(20);
    for (int32_t i = 0; i < 20; ++i)
        (*items)[i] = TreeItem(0.5f, 0.5f, i % 2);
    (*source->tiles)[0]->trees = items;
    Ref<TreeSourceLayer> layer = TreeSourceLayer::New();
    layer->sourceObject = holder;
    layer->enabled = true;
    for (float probability : {1.0f, 0.0f})
    {
        Ref<TreeSourceEntry> e = TreeSourceEntry::New();
        e->probability = probability;
        e->scale = 0.5f;
        e->prototypeIndex = probability > 0 ? 4 : 9;
        layer->entries->Add(e);
    }
    g->settings->treeSources->Add(layer);

    QuellinEngine::Random::set_seed(5);
    g->ImportTreesFromSource(0, 0);
    ASSERT_EQ(g->treeInstances->get_Count(), 10) << "slot 0 always kept, slot 1 never";
    const QuellinEngine::TreeInstance t = g->treeInstances->get_Item(0);
    EXPECT_NEAR(t.position.y, 0.25f, 1e-4f) << "150 of 600, as the 16-bit heights hold it";
    EXPECT_FLOAT_EQ(t.position.x, 0.5f);
    EXPECT_FLOAT_EQ(t.widthScale, 1);
    EXPECT_FLOAT_EQ(t.heightScale, 1.5f);
    EXPECT_EQ(t.prototypeIndex, 4);
    EXPECT_EQ(t.color.g, 127);
    // One draw an item, kept or not.
    QuellinEngine::Random::set_seed(5);
    for (int32_t i = 0; i < 20; ++i)
        QuellinEngine::Random::Range(0.0f, 1.0f);
    const float next = QuellinEngine::Random::get_value();
    g->treeInstances->Clear();
    QuellinEngine::Random::set_seed(5);
    g->ImportTreesFromSource(0, 0);
    EXPECT_EQ(QuellinEngine::Random::get_value(), next);

    // A tile index past the source's tiles imports nothing; a source object without the
    // component raises the null-reference error and leaves the source empty.
    g->treeInstances->Clear();
    g->ImportTreesFromSource(0, 3);
    EXPECT_EQ(g->treeInstances->get_Count(), 0);
    Ref<GameObject> bare = GameObject::New(T("Bare"));
    objects.push_back(bare);
    layer->sourceObject = bare;
    EXPECT_EQ(RaisedClass([&] { g->ImportTreesFromSource(0, 0); }), "System.NullReferenceException");
    EXPECT_FALSE(g->treeSource);
}

TEST_F(TerrainGenerator, GrassImportAddsScaledDensitiesCellByCell)
{
    struct Case
    {
        int32_t sourceResolution, tileResolution;
        float strength;
    };
    for (const Case c : {Case{16, 16, 0.5f}, Case{32, 16, 1.0f}})
    {
        Ref<Generator> g = NewGenerator();
        g->terrainTiles->Clear();
        Ref<TerrainTile> tile = TerrainTile::New();
        tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(16, 10, 16), 17);
        Ref<Array<Ref<QuellinEngine::DetailPrototype>>> d = Array<Ref<QuellinEngine::DetailPrototype>>::New(1);
        (*d)[0] = QuellinEngine::DetailPrototype::New();
        (*d)[0]->set_prototypeTexture(Texture2D::New(2, 2));
        tile->terrain->get_terrainData()->set_detailPrototypes(d);
        tile->detailResolution = float(c.tileResolution);
        g->terrainTiles->Add(tile);
        g->detailLayerBuffers = Array<Ref<DetailMap>>::New(1);
        (*g->detailLayerBuffers)[0] = DetailMap::New();
        const int32_t q = c.tileResolution;
        (*g->detailLayerBuffers)[0]->values = scriptrt::Array2<int32_t>::New(q, q);
        (*g->detailLayerBuffers)[0]->values->at(1, 0) = 2; // what the grid held is kept

        Ref<GameObject> holder = GameObject::New(T("Grass"));
        objects.push_back(holder);
        Ref<TerrainGrassSource> source = holder->AddComponent<TerrainGrassSource>();
        source->tiles = Array<Ref<GrassSourceTile>>::New(1);
        Ref<GrassSourceTile> s = GrassSourceTile::New();
        s->resolution = c.sourceResolution;
        s->layers = Array<Ref<Array<int32_t>>>::New(1);
        const int32_t m = c.sourceResolution;
        (*s->layers)[0] = Array<int32_t>::New(m * m);
        for (int32_t j = 0; j < m * m; ++j)
            (*(*s->layers)[0])[j] = j % 7;
        (*source->tiles)[0] = s;
        Ref<GrassSourceLayer> layer = GrassSourceLayer::New();
        layer->sourceObject = holder;
        layer->enabled = true;
        Ref<GrassSourceEntry> e = GrassSourceEntry::New();
        e->gridIndex = 0;
        e->strength = c.strength;
        layer->entries->Add(e);
        g->settings->grassSources->Add(layer);

        g->ImportGrassFromSource(0, 0);
        Ref<scriptrt::Array2<int32_t>> G = (*g->detailLayerBuffers)[0]->values;
        const float ratio = float(m) / float(q) * (float(m) / float(q));
        for (int32_t j : {0, 1, 5, 17, q * q - 1})
        {
            const int32_t held = j == 1 ? 2 : 0;
            const int32_t v = int32_t(ratio * float(j)) % 7;
            EXPECT_EQ(G->at(j % q, j / q), int32_t(float(held) + float(v) * c.strength))
                << "cell " << j << " from " << m << " into " << q;
        }
    }
}

TEST_F(TerrainGenerator, PreparationImportsFromEnabledSourcesOnly)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    Ref<TerrainTile> tile = TerrainTile::New();
    tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(16, 10, 16), 17);
    g->terrainTiles->Add(tile);
    g->activeGroup = g->layerGroups->get_Item(0);
    Ref<GameObject> holder = GameObject::New(T("Trees"));
    objects.push_back(holder);
    Ref<TerrainTreeSource> source = holder->AddComponent<TerrainTreeSource>();
    source->tiles = Array<Ref<TreeSourceTile>>::New(1);
    (*source->tiles)[0] = TreeSourceTile::New();
    (*source->tiles)[0]->trees = Array<Ref<TreeSourceItem>>::New(1);
    (*(*source->tiles)[0]->trees)[0] = TreeItem(0.2f, 0.3f, 0);
    Ref<TreeSourceLayer> layer = TreeSourceLayer::New();
    layer->sourceObject = holder;
    Ref<TreeSourceEntry> e = TreeSourceEntry::New();
    e->probability = 1;
    e->scale = 1;
    layer->entries->Add(e);
    g->settings->treeSources->Add(layer);
    struct Case
    {
        bool trees, enabled;
        int32_t count;
    };
    for (const Case c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}})
    {
        OnlyObjects(g);
        g->generateObjects = false;
        g->generateTrees = c.trees;
        layer->enabled = c.enabled;
        g->activeGroup->tileCounter = 0;
        g->treeInstances->Add(QuellinEngine::TreeInstance{});
        ASSERT_TRUE(g->PrepareNextTile(true));
        EXPECT_EQ(g->treeInstances->get_Count(), c.count) << "trees " << c.trees << " enabled " << c.enabled;
    }
}

TEST_F(TerrainGenerator, MeshSourcesPassTheLayerFilter)
{
    struct Case
    {
        int32_t filter;
        std::vector<int32_t> accepted;
    };
    const int32_t layers[] = {0, 4, 5, 7, 13, 15, 1};
    for (const Case& c : {Case{0, {0, 4, 5, 7, 13, 15, 1}}, Case{5, {5, 7, 13, 15}}})
    {
        Ref<Generator> g = NewGenerator();
        Ref<GameObject> root = GameObject::New(T("Root"));
        objects.push_back(root);
        for (int32_t layer : layers)
        {
            Ref<GameObject> o = MeshObject(*this, SquareMesh(2));
            o->set_layer(layer);
            o->get_transform()->set_parent(root->get_transform());
        }
        g->meshRoot = root->get_transform();
        g->layerFilter = c.filter;
        g->CollectMeshSources();
        std::vector<int32_t> accepted;
        for (int32_t i = 0; i < g->meshSources->get_Count(); ++i)
            accepted.push_back(g->meshSources->get_Item(i)->gameObject->get_layer());
        EXPECT_EQ(accepted, c.accepted) << "filter " << c.filter;
    }
}
} // namespace TerrainGeneratorTests
