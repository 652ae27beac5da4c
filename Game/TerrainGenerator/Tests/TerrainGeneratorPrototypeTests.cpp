// Splat, tree and detail prototype lists moved between tile records and their terrains, the sync
// flags of the comparisons, the colour map in the first splat slot, and the texture arrays of a
// linked shading component reached by field name.
#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "ScriptAPI/DetailPrototype.h"
#include "ScriptAPI/TreePrototype.h"
#include "scriptrt/Reflect.h"

namespace TerrainGeneratorTests
{
// The shape of a linked shading component: a texture set holding three texture arrays.
class LinkedTextureSet : public System::Object
{
    SCRIPT_CLASS(LinkedTextureSet, System::Object);

public:
    Ref<Array<Ref<Texture2D>>> mainTextures;
    Ref<Array<Ref<Texture2D>>> secondTextures;
    Ref<Array<Ref<Texture2D>>> thirdTextures;
};

class LinkedShading : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(LinkedShading, QuellinEngine::CodeBehaviour);

public:
    Ref<LinkedTextureSet> textureSet;
};
} // namespace TerrainGeneratorTests

SCRIPT_REFLECT(TerrainGeneratorTests::LinkedTextureSet, "TerrainGeneratorTests", SCRIPT_FIELD(mainTextures),
               SCRIPT_FIELD(secondTextures), SCRIPT_FIELD(thirdTextures));
SCRIPT_REFLECT(TerrainGeneratorTests::LinkedShading, "TerrainGeneratorTests", SCRIPT_FIELD(textureSet));

namespace TerrainGeneratorTests
{
namespace
{
using QuellinEngine::DetailPrototype;
using QuellinEngine::SplatPrototype;
using QuellinEngine::TreePrototype;

Ref<SplatTextureEntry> Entry(Ref<Texture2D> texture)
{
    Ref<SplatTextureEntry> e = SplatTextureEntry::New();
    e->texture = texture;
    return e;
}

class PrototypeFixture
{
public:
    explicit PrototypeFixture(GeneratorFixture& f) : fixture(f) {}

    Ref<TerrainTile> Tile(Ref<Generator> g, float size = 1000)
    {
        Ref<TerrainTile> t = TerrainTile::New();
        t->terrain = fixture.NewTerrain(Vector3(0, 0, 0), Vector3(size, 10, size));
        g->terrainTiles->Add(t);
        return t;
    }

    GeneratorFixture& fixture;
};

TEST_F(TerrainGenerator, SplatSlotsWithoutTextureAreDroppedAndTheColourMapSlotKept)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    PrototypeFixture p(*this);
    Ref<TerrainTile> s = p.Tile(g), t = p.Tile(g);
    Ref<Texture2D> a = Texture2D::New(2, 2), b = Texture2D::New(2, 2), c = Texture2D::New(2, 2);
    s->splatTextures->Add(Entry(a));
    s->splatTextures->Add(Entry(nullptr));
    s->splatTextures->Add(Entry(b));
    g->ApplyTileSplats(s, s);
    ASSERT_EQ(s->splatTextures->get_Count(), 2);
    Ref<Array<Ref<SplatPrototype>>> onTerrain = s->terrain->get_terrainData()->get_splatPrototypes();
    ASSERT_EQ(onTerrain->get_Length(), 2);
    EXPECT_TRUE((*onTerrain)[0]->get_texture() == a);
    EXPECT_TRUE((*onTerrain)[1]->get_texture() == b);

    t->splatTextures->Add(Entry(c));
    t->splatTextures->get_Item(0)->tileSize = Vector2(1000, 1000);
    g->settings->colorMapInFirstSplat = true;
    g->ApplyTileSplats(s, t);
    onTerrain = t->terrain->get_terrainData()->get_splatPrototypes();
    ASSERT_EQ(onTerrain->get_Length(), 2);
    EXPECT_TRUE((*onTerrain)[0]->get_texture() == c);
    EXPECT_EQ((*onTerrain)[0]->get_tileSize(), Vector2(1000, 1000));
    EXPECT_TRUE((*onTerrain)[1]->get_texture() == b);
}

TEST_F(TerrainGenerator, GeneratorSplatsKeepEveryPlaceOfTheSettingsList)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    PrototypeFixture p(*this);
    Ref<TerrainTile> tile = p.Tile(g);
    Ref<Texture2D> a = Texture2D::New(2, 2), b = Texture2D::New(2, 2);
    Ref<Array<Ref<SplatTextureEntry>>> entries = g->settings->splatTextures;
    ASSERT_EQ(entries->get_Length(), 3);
    (*entries)[0] = Entry(a);
    (*entries)[0]->tileSize = Vector2(40, 40);
    (*entries)[2] = Entry(b);
    g->ApplyGeneratorSplats(tile);
    Ref<Array<Ref<SplatPrototype>>> onTerrain = tile->terrain->get_terrainData()->get_splatPrototypes();
    ASSERT_EQ(onTerrain->get_Length(), 3);
    EXPECT_TRUE((*onTerrain)[0]->get_texture() == a);
    EXPECT_EQ((*onTerrain)[0]->get_tileSize(), Vector2(40, 40));
    // An empty place keeps the engine's defaults.
    EXPECT_FALSE((*onTerrain)[1]->get_texture());
    EXPECT_EQ((*onTerrain)[1]->get_tileSize(), Vector2(15, 15));
    EXPECT_TRUE((*onTerrain)[2]->get_texture() == b);
    g->CheckGeneratorSplats(tile);
    EXPECT_TRUE(tile->splatsSynced);
    (*entries)[2]->tileOffset = Vector2(0, 2);
    g->CheckGeneratorSplats(tile);
    EXPECT_FALSE(tile->splatsSynced);
}

TEST_F(TerrainGenerator, TheColourMapSlotShiftsEverySplatIndex)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    PrototypeFixture p(*this);
    Ref<TerrainTile> tile = p.Tile(g, 2000);
    Ref<Texture2D> a = Texture2D::New(2, 2), map = Texture2D::New(2, 2);
    tile->splatTextures->Add(Entry(a));
    tile->colorMapEntry->texture = map;
    Ref<GeneratorLayer> layer = AddLayer(g, g->layerGroups->get_Item(0), 2);
    Ref<SplatOutput> out = layer->splatOutput;
    out->ClearEntries();
    out->InsertEntry(0, 0, 1);
    out->InsertEntry(1, 2, 1);
    out->choice->enabled->set_Item(0, false);

    g->SetColorMapLayer(true, true);
    ASSERT_EQ(tile->splatTextures->get_Count(), 2);
    EXPECT_TRUE(tile->splatTextures->get_Item(0)->texture == map);
    EXPECT_EQ(tile->splatTextures->get_Item(0)->tileSize, Vector2(2000, 2000));
    Ref<Array<Ref<SplatPrototype>>> onTerrain = tile->terrain->get_terrainData()->get_splatPrototypes();
    ASSERT_EQ(onTerrain->get_Length(), 2);
    EXPECT_EQ((*onTerrain)[0]->get_tileSize(), Vector2(2000, 2000));
    EXPECT_EQ(out->prototypeIndices->get_Item(0), 1);
    EXPECT_EQ(out->prototypeIndices->get_Item(1), 3);
    EXPECT_TRUE(out->choice->enabled->get_Item(0));

    out->prototypeIndices->set_Item(1, 0);
    g->SetColorMapLayer(false, false);
    ASSERT_EQ(tile->splatTextures->get_Count(), 1);
    EXPECT_TRUE(tile->splatTextures->get_Item(0)->texture == a);
    EXPECT_TRUE(tile->colorMapEntry->texture == map);
    EXPECT_EQ(out->prototypeIndices->get_Item(0), 0);
    EXPECT_TRUE(out->choice->enabled->get_Item(0));
    // The entry that named the colour map slot itself is switched off.
    EXPECT_EQ(out->prototypeIndices->get_Item(1), 0);
    EXPECT_FALSE(out->choice->enabled->get_Item(1));
}

TEST_F(TerrainGenerator, SplatSyncFlagFallsOnEachComparedDifference)
{
    enum Change
    {
        kNone,
        kTexture,
        kNormalMap,
        kOffset,
        kTileSize,
        kCount
    };
    const bool synced[] = {true, false, false, false, true, false};
    for (int change = kNone; change <= kCount; ++change)
    {
        SCOPED_TRACE(change);
        Ref<Generator> g = NewGenerator();
        g->terrainTiles->Clear();
        PrototypeFixture p(*this);
        Ref<TerrainTile> tile = p.Tile(g);
        tile->splatTextures->Add(Entry(Texture2D::New(2, 2)));
        g->ApplyTileSplats(tile, tile);
        Ref<SplatTextureEntry> e = tile->splatTextures->get_Item(0);
        switch (change)
        {
            case kTexture: e->texture = Texture2D::New(2, 2); break;
            case kNormalMap: e->normalMap = Texture2D::New(2, 2); break;
            case kOffset: e->tileOffset = Vector2(1, 0); break;
            case kTileSize: e->tileSize = Vector2(3, 3); break;
            case kCount: tile->splatTextures->Add(Entry(nullptr)); break;
            default: break;
        }
        g->CheckTileSplats(tile);
        EXPECT_EQ(tile->splatsSynced, synced[change]);
    }
}

TEST_F(TerrainGenerator, LinkedComponentArraysGoOutAndComeBack)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    PrototypeFixture p(*this);
    Ref<TerrainTile> tile = p.Tile(g);
    Ref<LinkedShading> shading = tile->terrain->get_gameObject()->AddComponent<LinkedShading>();
    shading->textureSet = LinkedTextureSet::New();
    tile->linkedObject = shading;
    Ref<Texture2D> a = Texture2D::New(2, 2), a2 = Texture2D::New(2, 2), a3 = Texture2D::New(2, 2);
    Ref<Texture2D> b = Texture2D::New(2, 2);
    tile->splatTextures->Add(Entry(a));
    tile->splatTextures->get_Item(0)->secondTexture = a2;
    tile->splatTextures->get_Item(0)->thirdTexture = a3;
    tile->splatTextures->Add(Entry(b));
    g->ApplyTileSplats(tile, tile);
    Ref<LinkedTextureSet> set = shading->textureSet;
    ASSERT_TRUE(set->mainTextures);
    ASSERT_EQ(set->mainTextures->get_Length(), 2);
    EXPECT_TRUE((*set->mainTextures)[0] == a);
    EXPECT_TRUE((*set->secondTextures)[0] == a2);
    EXPECT_TRUE((*set->thirdTextures)[0] == a3);
    EXPECT_TRUE((*set->mainTextures)[1] == b);
    g->CheckTileSplats(tile);
    EXPECT_TRUE(tile->splatsSynced);

    tile->splatTextures->get_Item(0)->secondTexture = nullptr;
    g->CheckTileSplats(tile);
    EXPECT_FALSE(tile->splatsSynced);
    g->ReadTileSplats(tile);
    EXPECT_TRUE(tile->splatTextures->get_Item(0)->secondTexture == a2);
    g->CheckTileSplats(tile);
    EXPECT_TRUE(tile->splatsSynced);
}

TEST_F(TerrainGenerator, SettlingAllTilesKeepsMarkedColours)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    PrototypeFixture p(*this);
    Ref<TerrainTile> source = p.Tile(g), marked = p.Tile(g);
    source->splatTextures->Add(Entry(Texture2D::New(2, 2)));
    marked->displayColor = Color(1.5f, 1.5f, 1.5f, 1);
    source->displayColor = Color(1, 1, 1, 1);
    g->ApplySplatsToAllTiles(source, true, true);
    EXPECT_EQ(marked->displayColor, Color(1.5f, 1.5f, 1.5f, 1));
    EXPECT_EQ(source->displayColor, Color(0.5f, 1, 0.5f, 1));
    EXPECT_EQ(marked->splatTextures->get_Count(), 1);
    EXPECT_EQ(marked->terrain->get_terrainData()->get_splatPrototypes()->get_Length(), 1);
}

TEST_F(TerrainGenerator, TreePrototypesSkipEntriesWithoutPrefabAndCompareBendFactors)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    PrototypeFixture p(*this);
    Ref<TerrainTile> tile = p.Tile(g), other = p.Tile(g);
    Ref<GameObject> p1 = GameObject::New(), p2 = GameObject::New();
    objects.push_back(p1);
    objects.push_back(p2);
    for (Ref<GameObject> prefab : {Ref<GameObject>(), p1, p2})
    {
        Ref<TreePrototypeSettings> e = TreePrototypeSettings::New();
        e->prefab = prefab;
        tile->treePrototypes->Add(e);
    }
    tile->treePrototypes->get_Item(2)->bendFactor = 0.7f;
    g->ApplyTreePrototypes(tile);
    Ref<Array<Ref<TreePrototype>>> onTerrain = tile->terrain->get_terrainData()->get_treePrototypes();
    ASSERT_EQ(onTerrain->get_Length(), 2);
    EXPECT_TRUE((*onTerrain)[0]->get_prefab() == p1);
    EXPECT_TRUE((*onTerrain)[1]->get_prefab() == p2);
    EXPECT_EQ((*onTerrain)[1]->get_bendFactor(), 0.7f);
    g->CheckTreePrototypes(tile);
    EXPECT_FALSE(tile->treesSynced);

    g->ShareTreePrototypes(tile);
    for (Ref<TerrainTile> t : {tile, other})
    {
        ASSERT_EQ(t->treePrototypes->get_Count(), 2);
        EXPECT_TRUE(t->treesSynced);
        EXPECT_EQ(t->terrain->get_terrainData()->get_treePrototypes()->get_Length(), 2);
    }
    other->treePrototypes->get_Item(0)->bendFactor = 0.31f;
    g->CheckTreePrototypes(other);
    EXPECT_FALSE(other->treesSynced);
}

TEST_F(TerrainGenerator, MeshDetailSizesRoundTripThroughTheTerrain)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    PrototypeFixture p(*this);
    Ref<TerrainTile> tile = p.Tile(g);
    Ref<GameObject> bush = GameObject::New();
    objects.push_back(bush);
    Ref<DetailPrototypeSettings> mesh = DetailPrototypeSettings::New();
    mesh->usePrototypeMesh = true;
    mesh->prototype = bush;
    mesh->maxWidth = 2;
    mesh->maxHeight = 4;
    tile->detailPrototypes->Add(mesh);
    tile->detailPrototypes->Add(DetailPrototypeSettings::New()); // neither object nor texture
    Ref<DetailPrototypeSettings> grass = DetailPrototypeSettings::New();
    grass->prototypeTexture = Texture2D::New(2, 2);
    grass->maxWidth = 1.5f;
    tile->detailPrototypes->Add(grass);
    tile->detailScale = 3;
    g->ApplyDetailPrototypes(tile);
    EXPECT_EQ(tile->detailScale, 1.0f);
    Ref<Array<Ref<DetailPrototype>>> onTerrain = tile->terrain->get_terrainData()->get_detailPrototypes();
    ASSERT_EQ(onTerrain->get_Length(), 2);
    EXPECT_EQ((*onTerrain)[0]->get_minWidth(), -1.0f);
    EXPECT_EQ((*onTerrain)[0]->get_maxWidth(), 3.0f);
    EXPECT_EQ((*onTerrain)[0]->get_maxHeight(), 5.0f);
    EXPECT_TRUE((*onTerrain)[0]->get_prototype() == bush);
    EXPECT_EQ((*onTerrain)[1]->get_maxWidth(), 1.5f);

    tile->detailPrototypes->RemoveAt(1);
    g->ReadDetailPrototypes(tile);
    EXPECT_EQ(mesh->maxWidth, 2.0f);
    EXPECT_EQ(mesh->minWidth, -1.0f);
    g->CheckDetailPrototypes(tile);
    EXPECT_TRUE(tile->detailsSynced);
    grass->healthyColor = Color(0, 1, 0, 1);
    g->CheckDetailPrototypes(tile);
    EXPECT_FALSE(tile->detailsSynced);

    // Doubling scales the sizes the terrain holds; the next apply resets the scale.
    tile->detailScale = 2;
    g->ScaleDetailSizes(tile);
    EXPECT_EQ(mesh->maxWidth, 6.0f);
    EXPECT_EQ(grass->maxWidth, 3.0f);
    g->ApplyDetailPrototypes(tile);
    EXPECT_EQ(tile->detailScale, 1.0f);
}

TEST_F(TerrainGenerator, ReadingDetailsTrimsTheRecordToTheTerrain)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    PrototypeFixture p(*this);
    Ref<TerrainTile> tile = p.Tile(g);
    Ref<Array<Ref<DetailPrototype>>> three = Array<Ref<DetailPrototype>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        (*three)[i] = DetailPrototype::New();
        (*three)[i]->set_prototypeTexture(Texture2D::New(2, 2));
        (*three)[i]->set_maxWidth(float(10 + i));
    }
    tile->terrain->get_terrainData()->set_detailPrototypes(three);
    for (int32_t i = 0; i < 5; ++i)
        tile->detailPrototypes->Add(DetailPrototypeSettings::New());
    g->ReadDetailPrototypes(tile);
    ASSERT_EQ(tile->detailPrototypes->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(tile->detailPrototypes->get_Item(i)->maxWidth, float(10 + i));

    tile->terrain->get_terrainData()->set_detailPrototypes(Array<Ref<DetailPrototype>>::New(0));
    g->ReadDetailPrototypes(tile);
    EXPECT_EQ(tile->detailPrototypes->get_Count(), 0);
}
} // namespace
} // namespace TerrainGeneratorTests
