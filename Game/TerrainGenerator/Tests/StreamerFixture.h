#pragma once
// The fixture of the terrain streamer's tests: a played world on the virtual clock with an input
// manager, a root object "TerrainGenerator" whose generator holds a 2 x 2 grid of 64-unit tiles
// (33 height samples), and a ship to track. Every scene object goes after the test.
#include <functional>
#include <string>

#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "Game/TerrainGenerator/TerrainStreamer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Player/InputManager.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace TerrainGeneratorTests
{
class StreamerFixture : public GeneratorFixture
{
public:
    void SetUp() override
    {
        world.Start(false);
        if (GetInputManager() == nullptr)
        {
            input = static_cast<InputManager*>(
                ::Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            input->ResetToDefaults();
            SetManagerPtrInContext(ManagerContext::kInputManager, input);
        }
    }
    void TearDown() override
    {
        objects.clear();
        ReplaceSceneAsSingleLoad();
        if (input != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
            ::Object::Destroy(input);
        }
        QuellinEngine::Time::set_timeScale(1.0f);
        world.Stop();
    }

    // The root object and its generator over four terrains at x, z in {0, 64}, tile i at column
    // i % 2, row i / 2.
    Ref<Generator> NewRoot()
    {
        Ref<GameObject> o = GameObject::New(System::String::FromUTF8(TerrainStreamer::kRootName));
        Ref<Generator> g = o->AddComponent<Generator>();
        g->AddLayerGroup(false);
        g->layerGroups->get_Item(0)->area->enabled = false;
        for (int32_t i = 0; i < 4; ++i)
        {
            Ref<Terrain> t = NewTerrain(Vector3(float(i % 2) * 64, 0, float(i / 2) * 64), Vector3(64, 20, 64), 33);
            Ref<TerrainTile> tile = TerrainTile::New();
            tile->terrain = t;
            g->terrainTiles->Add(tile);
            g->RefreshTileFromTerrain(tile, System::String::FromUTF8("[all][area-reset]"));
            tile->area->resolutionChoice = 0;
            tile->gridX = float(i % 2);
            tile->gridY = float(i / 2);
            tile->gridCount = Vector2(2, 2);
        }
        return g;
    }

    Ref<GameObject> NewShip(Vector3 at)
    {
        Ref<GameObject> ship = GameObject::New(System::String::FromUTF8("Ship"));
        ship->get_transform()->set_position(at);
        return ship;
    }

    // A streamer left disabled, so that the test calls Start itself, or enabled for the next frame.
    Ref<TerrainStreamer> NewStreamer(bool enabled)
    {
        Ref<GameObject> o = GameObject::New(System::String::FromUTF8("Streamer"));
        Ref<TerrainStreamer> s = o->AddComponent<TerrainStreamer>();
        s->set_enabled(enabled);
        return s;
    }

    static float TileX(Ref<Generator> g, int32_t i)
    {
        return g->terrainTiles->get_Item(i)->terrain->get_transform()->get_position().x;
    }
    static float TileZ(Ref<Generator> g, int32_t i)
    {
        return g->terrainTiles->get_Item(i)->terrain->get_transform()->get_position().z;
    }

    // Frames of 0.02 s until `done` holds, at most `limit`; the frames run.
    int32_t FramesUntil(const std::function<bool()>& done, int32_t limit)
    {
        int32_t n = 0;
        while (!done() && n < limit)
        {
            world.Frame();
            ++n;
        }
        return n;
    }

    VirtualFrameWorld world;
    InputManager* input = nullptr;
};
} // namespace TerrainGeneratorTests
