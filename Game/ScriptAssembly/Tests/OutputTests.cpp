// Object, tree and colour outputs: settings copies, exchanges, mesh statistics, material picks,
// colour ranges from textures and around a range, and texture counts.
#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "ScriptAPI/MeshRenderer.h"

namespace
{
using namespace Game::ScriptAssembly;
using QuellinEngine::Mesh;
using QuellinEngine::MeshFilter;

Ref<ObjectOutput> ThreeItems()
{
    Ref<ObjectOutput> output = ObjectOutput::New();
    for (int32_t i = 0; i < 3; ++i)
    {
        output->items->Add(ObjectItem::New());
        output->choice->InsertEntry(i, 50.0f);
    }
    return output;
}

TEST(ObjectOutput, CopiesSkipDisabledItemsAndMarkEveryProcessedOne)
{
    struct Case
    {
        const char* what;
        void (ObjectOutput::*copy)(Ref<ObjectItem>, int32_t, bool);
    };
    for (const Case& c : {Case{"A", &ObjectOutput::CopyItemSettingsA}, Case{"B", &ObjectOutput::CopyItemSettingsB},
                          Case{"C", &ObjectOutput::CopyItemSettingsC}, Case{"D", &ObjectOutput::CopyItemSettingsD}})
        for (bool includeDisabled : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.what << (includeDisabled ? " with" : " without") << " disabled");
            Ref<ObjectOutput> output = ThreeItems();
            output->choice->enabled->set_Item(2, false);
            Ref<ObjectItem> source = output->items->get_Item(0);
            source->maxCount = 9;
            source->scaleSpreadY = 0.75f;
            source->snapStep = Vector3(0, 45, 0);
            source->boxList = 2;
            source->scaleCurve = AnimationCurve::Linear(0, 1, 1, 0);
            (output.get()->*c.copy)(source, 0, includeDisabled);
            Ref<ObjectItem> enabled = output->items->get_Item(1);
            Ref<ObjectItem> disabled = output->items->get_Item(2);
            const bool a = c.copy == &ObjectOutput::CopyItemSettingsA, b = c.copy == &ObjectOutput::CopyItemSettingsB;
            const bool cc = c.copy == &ObjectOutput::CopyItemSettingsC, d = c.copy == &ObjectOutput::CopyItemSettingsD;
            EXPECT_EQ(enabled->maxCount, a ? 9 : 1);
            EXPECT_EQ(enabled->scaleSpreadY, b ? 0.75f : 0.25f);
            EXPECT_EQ(enabled->snapStep.y, cc ? 45.0f : 0.0f);
            EXPECT_EQ(enabled->boxList, d ? 2 : 0);
            if (b)
            {
                EXPECT_FLOAT_EQ(enabled->scaleCurve->Evaluate(0.0f), 1.0f);
                EXPECT_NE(enabled->scaleCurve.object(), source->scaleCurve.object()); // a curve of its own
            }
            // The source and the enabled item are marked; the disabled one only when included.
            EXPECT_EQ(source->displayColor, Color(1.5f, 2, 1.5f, 1));
            EXPECT_EQ(enabled->displayColor, Color(1.5f, 2, 1.5f, 1));
            EXPECT_EQ(disabled->displayColor, includeDisabled ? Color(1.5f, 2, 1.5f, 1) : Color(2, 2, 2, 1));
            EXPECT_EQ(disabled->maxCount, includeDisabled && a ? 9 : 1);
        }
}

TEST(ObjectOutput, SwapItemsExchangesItemsAndChoiceAndIgnoresOutOfRange)
{
    Ref<ObjectOutput> output = ThreeItems();
    Ref<ObjectItem> first = output->items->get_Item(0);
    output->choice->weights->set_Item(0, 10);
    output->SwapItems(0, 3);
    output->SwapItems(0, -1);
    EXPECT_EQ(output->items->get_Item(0).object(), first.object());
    EXPECT_EQ(first->displayColor, Color(2, 2, 2, 1));
    output->SwapItems(0, 2);
    EXPECT_EQ(output->items->get_Item(2).object(), first.object());
    EXPECT_FLOAT_EQ(output->choice->weights->get_Item(2), 10);
    EXPECT_EQ(first->displayColor, Color(1.5f, 2, 1.5f, 1));
}

Ref<GameObject> PrefabWithVertices(int32_t count)
{
    Ref<GameObject> prefab = GameObject::New("Prefab"_s);
    Ref<Mesh> mesh = Mesh::New();
    Ref<Array<Vector3>> vertices = Array<Vector3>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*vertices)[i] = Vector3(float(i % 100), float(i / 100), 0);
    mesh->set_vertices(vertices);
    prefab->AddComponent<MeshFilter>()->set_sharedMesh(mesh);
    return prefab;
}

TEST(ObjectItem, ReadMeshStatsFitsCopiesOfThePrefabIntoAParent)
{
    struct Case
    {
        int32_t vertices, perParent;
    };
    for (const Case& c : {Case{63001, 0}, Case{630, 100}, Case{63000, 1}})
    {
        SCOPED_TRACE(c.vertices);
        Ref<ObjectItem> item = ObjectItem::New();
        item->prefab = PrefabWithVertices(c.vertices);
        item->ReadMeshStats();
        EXPECT_EQ(item->vertexCount, c.vertices);
        EXPECT_EQ(item->maxPerParent, c.perParent);
        QuellinEngine::Object::DestroyImmediate(item->prefab);
        // A prefab gone: everything back to zero.
        item->ReadMeshStats();
        EXPECT_EQ(item->vertexCount, 0);
        EXPECT_EQ(item->maxPerParent, 0);
    }
}

TEST(TreeEntry, ReadMeshStatsBudgetsCopiesInto64000Vertices)
{
    struct Case
    {
        int32_t vertices, budget;
    };
    for (const Case& c : {Case{64001, 0}, Case{32000, 2}})
    {
        SCOPED_TRACE(c.vertices);
        Ref<TreeEntry> entry = TreeEntry::New();
        Ref<GameObject> prefab = PrefabWithVertices(c.vertices);
        entry->ReadMeshStats(prefab);
        EXPECT_EQ(entry->vertexCount, c.vertices);
        EXPECT_EQ(entry->meshBudget, c.budget);
        QuellinEngine::Object::DestroyImmediate(prefab);
    }
    Ref<TreeEntry> entry = TreeEntry::New();
    entry->meshBudget = 5;
    entry->ReadMeshStats(GameObject::New("No mesh filter"_s)); // logged, unchanged
    EXPECT_EQ(entry->meshBudget, 5);
    entry->ReadMeshStats(nullptr);
    EXPECT_EQ(entry->meshBudget, 0);
}

TEST(ParentGroupSet, PickMaterialTakesTheMaterialTheCurvePicks)
{
    Ref<GameObject> target = GameObject::New("Target"_s);
    Ref<QuellinEngine::MeshRenderer> renderer = target->AddComponent<QuellinEngine::MeshRenderer>();
    Ref<Material> before = Material::New(System::String::Empty());
    renderer->set_sharedMaterial(before);

    Ref<ParentGroupSet> groups = ParentGroupSet::New();
    groups->ClearEntries();
    EXPECT_EQ(groups->PickMaterial(target), 0); // none: nothing changes
    EXPECT_EQ(renderer->get_sharedMaterial().object(), before.object());

    Ref<Material> last = Material::New(before);
    for (int32_t i = 0; i < 3; ++i)
        groups->InsertEntry(i);
    groups->materials->set_Item(0, Material::New(before));
    groups->materials->set_Item(1, Material::New(before));
    groups->materials->set_Item(2, last);
    groups->choice->selectionCurve = AnimationCurve::Linear(0, 1, 1, 1);
    EXPECT_EQ(groups->PickMaterial(target), 2);
    EXPECT_EQ(renderer->get_sharedMaterial().object(), last.object());
    QuellinEngine::Object::DestroyImmediate(target);
}

TEST(TreeOutput, PlacementCopiesLeaveDisabledEntriesAndHighlightTheSource)
{
    Ref<TreeOutput> trees = TreeOutput::New();
    for (int32_t i = 0; i < 3; ++i)
        trees->InsertEntry(i);
    trees->choice->enabled->set_Item(2, false);
    Ref<TreeEntry> source = trees->entries->get_Item(0);
    source->widthMax = 4;
    source->boxSize = Vector3(1, 2, 3);
    trees->CopyPlacementSettings(source, 0, false);
    EXPECT_EQ(trees->entries->get_Item(1)->widthMax, 4.0f);
    EXPECT_EQ(trees->entries->get_Item(2)->widthMax, 2.5f);
    EXPECT_EQ(source->displayColor, Color(1.5f, 1.5f, 1.5f, 1));
    EXPECT_EQ(trees->entries->get_Item(2)->displayColor, Color(1, 1, 1, 1));
    trees->CopyBoxSettings(source, 0, true);
    EXPECT_EQ(trees->entries->get_Item(2)->boxSize, Vector3(1, 2, 3));
    EXPECT_EQ(source->displayColor, Color(1.5f, 1.5f, 1.5f, 1)); // 1.5 or more: left alone
    trees->SwapEntries(0, 5);
    EXPECT_EQ(trees->entries->get_Item(0).object(), source.object());
}

Ref<Texture2D> TextureOf(std::initializer_list<Color> colors)
{
    Ref<Texture2D> texture = Texture2D::New(int32_t(colors.size()), 1);
    int32_t x = 0;
    for (Color c : colors)
        texture->SetPixel(x++, 0, c);
    texture->Apply();
    return texture;
}

TEST(ColorRangeSet, RangesFromTextureAddsEachNewColourUpToTheLimit)
{
    const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    struct Case
    {
        const char* what;
        Ref<Texture2D> texture;
        int32_t maxRanges;
        int32_t existing; // ranges starting with red before the call
        int32_t ranges;
    };
    const Case cases[] = {
        {"one colour", TextureOf({red, red, red}), 8, 0, 1},
        {"more colours than the limit", TextureOf({red, green, blue, white}), 3, 0, 3},
        {"limit 0", TextureOf({red, green}), 0, 0, 1},
        {"limit 1", TextureOf({red, green}), 1, 0, 1},
        {"a known colour", TextureOf({red}), 8, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<ColorRangeSet> set = ColorRangeSet::New(0, false);
        set->maxRanges = c.maxRanges;
        if (c.existing)
        {
            set->InsertRange(0, false);
            set->ranges->get_Item(0)->rangeStart = red;
        }
        set->RangesFromTexture(c.texture);
        ASSERT_EQ(set->ranges->get_Count(), c.ranges);
        EXPECT_EQ(set->choice->weights->get_Count(), c.ranges);
        EXPECT_EQ(set->ranges->get_Item(0)->rangeStart, red);
        if (!c.existing)
        {
            EXPECT_TRUE(set->ranges->get_Item(0)->rangeFlag);
        }
    }
    // The derived curves: one range gives constant curves; two run between their colours. They
    // are built as a range is inserted, before its colour is set: rebuilt here.
    Ref<ColorRangeSet> set = ColorRangeSet::New(0, false);
    set->RangesFromTexture(TextureOf({red}));
    EXPECT_FLOAT_EQ(set->redCurve->Evaluate(0.5f), 0.0f);
    set->BuildCurves();
    EXPECT_FLOAT_EQ(set->redCurve->Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(set->greenCurve->Evaluate(0.5f), 0.0f);
    set->RangesFromTexture(TextureOf({blue}));
    set->BuildCurves();
    EXPECT_FLOAT_EQ(set->redCurve->Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(set->blueCurve->Evaluate(1.0f), 1.0f);
}

void ExpectColor(Color actual, Color expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-6f);
    EXPECT_NEAR(actual.g, expected.g, 1e-6f);
    EXPECT_NEAR(actual.b, expected.b, 1e-6f);
    EXPECT_NEAR(actual.a, expected.a, 1e-6f);
}

TEST(ColorRangeSet, FillGapsAroundCoversTheColoursBesideARange)
{
    const float s = 1.0f / 255.0f;
    Ref<ColorRangeSet> set = ColorRangeSet::New(3, false);
    set->ranges->get_Item(1)->rangeEnd = Color(0.2f, 0.2f, 0.2f, 1);
    set->ranges->get_Item(2)->rangeStart = Color(0.4f, 0.4f, 0.4f, 1);
    set->ranges->get_Item(2)->rangeEnd = Color(0.5f, 0.5f, 0.5f, 1);
    set->ranges->get_Item(2)->displayColor = Color(2, 2, 2, 1);
    set->FillGapsAround(2);
    ASSERT_EQ(set->ranges->get_Count(), 5);
    EXPECT_FALSE(set->choice->enabled->get_Item(2));
    // Before: from just after range 1 to just before range 2 (the alpha sums as all channels do).
    ExpectColor(set->ranges->get_Item(3)->rangeStart, Color(0.2f + s, 0.2f + s, 0.2f + s, 2));
    ExpectColor(set->ranges->get_Item(3)->rangeEnd, Color(0.4f - s, 0.4f - s, 0.4f - s, 2));
    // After: from just after range 2 to white, range 4 being the last.
    ExpectColor(set->ranges->get_Item(4)->rangeStart, Color(0.5f + s, 0.5f + s, 0.5f + s, 2));
    ExpectColor(set->ranges->get_Item(4)->rangeEnd, Color(1, 1, 1, 1));

    // A range starting at black and ending at white leaves both new ranges as they were made.
    Ref<ColorRangeSet> whole = ColorRangeSet::New(1, false);
    whole->ranges->get_Item(0)->rangeEnd = Color(1, 1, 1, 1);
    whole->FillGapsAround(0);
    ExpectColor(whole->ranges->get_Item(1)->rangeStart, Color(0, 0, 0, 1));
    ExpectColor(whole->ranges->get_Item(2)->rangeEnd, Color(0, 0, 0, 1));
}

TEST(ColorRangeSet, SwapsAndRemovalsOutOfRangeOrOnNothingChangeNothing)
{
    Ref<ColorRangeSet> set = ColorRangeSet::New(2, false);
    Ref<ColoredCurve> first = set->ranges->get_Item(0);
    set->SwapRanges(0, 2);
    set->SwapRanges(0, -1);
    EXPECT_EQ(set->ranges->get_Item(0).object(), first.object());
    first->displayColor = Color(0.5f, 0.5f, 0.5f, 1);
    set->SwapRanges(0, 1);
    EXPECT_EQ(set->ranges->get_Item(1).object(), first.object());
    EXPECT_EQ(first->displayColor, Color(1.5f, 1.5f, 1.5f, 2));
    set->ClearRanges();
    set->RemoveRange(0);
    EXPECT_EQ(set->ranges->get_Count(), 0);
    EXPECT_EQ(set->redCurve->get_length(), 0);
}

TEST(ImageInput, SetTextureCountGrowsAndShrinksTheTextureList)
{
    Ref<ImageInput> input = ImageInput::New();
    ASSERT_EQ(input->textures->get_Count(), 1);
    EXPECT_FALSE(input->textures->get_Item(0));
    input->textureCount = 3;
    input->SetTextureCount();
    ASSERT_EQ(input->textures->get_Count(), 3);
    EXPECT_EQ(input->textures->get_Item(2)->get_width(), 1);
    input->textureCount = 0;
    input->SetTextureCount();
    EXPECT_EQ(input->textures->get_Count(), 0);
}

TEST(ImageInput, UpdatePixelSizeMeasuresOneTexelByTheSizeMode)
{
    Ref<TerrainTile> tile = TerrainTile::New();
    Ref<QuellinEngine::TerrainData> data = QuellinEngine::TerrainData::New();
    data->set_size(Vector3(100, 20, 50));
    Ref<GameObject> terrain = Terrain::CreateTerrainGameObject(data);
    tile->terrain = terrain->GetComponent<Terrain>();
    tile->gridCount = Vector2(2, 3);
    Ref<ImageInput> input = ImageInput::New();
    input->textures->set_Item(0, Texture2D::New(11, 6));
    struct Case
    {
        int32_t mode;
        Vector2 size;
    };
    for (const Case& c : {Case{0, {10, 10}}, Case{1, {20, 30}}, Case{2, {4, 2}}, Case{3, {4, 2}}})
    {
        input->sizeMode = c.mode;
        input->UpdatePixelSize(tile, 0, Rect(0, 0, 40, 10));
        EXPECT_EQ(input->pixelSize, c.size) << c.mode;
    }
    input->UpdatePixelSize(tile, 1, Rect(0, 0, 1, 1)); // no such texture: nothing
    EXPECT_EQ(input->pixelSize, Vector2(4, 2));
    QuellinEngine::Object::DestroyImmediate(terrain);
}
} // namespace
