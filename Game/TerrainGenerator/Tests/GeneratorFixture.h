#pragma once
// The fixture of the generator's editing tests: a generator on a game object of its own, with
// small builders of groups, layers, filters, masks and object items, and terrains when a test
// needs real ones. Everything made is destroyed after the test.
#include <string>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/GC.h"

namespace TerrainGeneratorTests
{
using namespace Game::ScriptAssembly;
using Generator = Game::ScriptAssembly::TerrainGenerator;

class GeneratorFixture : public testing::Test
{
public:
    void TearDown() override
    {
        for (Ref<GameObject>& o : objects)
            if (o)
                QuellinEngine::Object::DestroyImmediate(o);
    }

    Ref<Generator> NewGenerator(int32_t groups = 1)
    {
        Ref<GameObject> o = GameObject::New(System::String::FromUTF8("Generator"));
        objects.push_back(o);
        Ref<Generator> g = o->AddComponent<Generator>();
        for (int32_t i = 0; i < groups; ++i)
            g->AddLayerGroup(false);
        g->terrainTiles->Add(TerrainTile::New());
        return g;
    }

    // A layer of `kind` appended to the group's folder, with `filters` new filters of its own.
    static Ref<GeneratorLayer> AddLayer(Ref<Generator> g, Ref<LayerGroup> group, int32_t kind, int32_t folder = 0,
                                        int32_t filterCount = 0)
    {
        const int32_t folderCount = group->folders->folders->get_Item(folder)->indices->get_Count();
        const int32_t index = g->FolderLayerPosition(folderCount, folder, group);
        g->InsertLayer(group, index, kind, folder, folderCount, false, true, false);
        Ref<GeneratorLayer> layer = group->layers->get_Item(index);
        for (int32_t i = 0; i < filterCount; ++i)
            g->AddFilter(layer->filterIndices->indices->get_Count(), layer->filterIndices);
        return layer;
    }

    static Ref<ObjectItem> AddItemReferring(Ref<Generator> g, Ref<GeneratorLayer> layer, int32_t group)
    {
        Ref<ObjectOutput> out = layer->objectOutput;
        g->InsertObjectItem(out, out->items->get_Count());
        Ref<ObjectItem> item = out->items->get_Item(out->items->get_Count() - 1);
        item->hasChildGroup = true;
        item->childGroup = group;
        return item;
    }

    Ref<Terrain> NewTerrain(Vector3 position, Vector3 size, int32_t heightmapResolution = 33)
    {
        Ref<QuellinEngine::TerrainData> data = QuellinEngine::TerrainData::New();
        data->set_heightmapResolution(heightmapResolution);
        data->set_size(size);
        Ref<GameObject> o = Terrain::CreateTerrainGameObject(data);
        o->get_transform()->set_position(position);
        objects.push_back(o);
        return o->GetComponent<Terrain>();
    }

    // The terrain objects the generator made for its tiles, destroyed with the test's own.
    void KeepTileTerrains(Ref<Generator> g)
    {
        for (int32_t i = 0; i < g->terrainTiles->get_Count(); ++i)
            if (Ref<Terrain> t = g->terrainTiles->get_Item(i)->terrain; QuellinEngine::Object::op_Implicit(t))
                objects.push_back(t->get_gameObject());
    }

    static std::string Str(Text text) { return text ? text->ToUTF8() : std::string("<null>"); }

    scriptrt::vector<Ref<GameObject>> objects;
};

// The suite of the generator's own operations.
class TerrainGenerator : public GeneratorFixture
{
};
} // namespace TerrainGeneratorTests
