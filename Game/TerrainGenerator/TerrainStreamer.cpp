// TerrainStreamer: the phase machine on clones of the generator's object, and the tracking that
// moves tiles by whole grid widths behind a moving target.
#include "Game/TerrainGenerator/TerrainStreamer.h"

#include <cmath>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/Demo/StreamerLog.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::TerrainStreamer, "Game.ScriptAssembly", SCRIPT_FIELD(root),
               SCRIPT_FIELD(generator), SCRIPT_FIELD(instanceObject), SCRIPT_FIELD(instance), SCRIPT_FIELD(frameRate),
               SCRIPT_FIELD(phase), SCRIPT_FIELD(tracking), SCRIPT_FIELD(checkInterval), SCRIPT_FIELD(target),
               SCRIPT_FIELD(runAtStart), SCRIPT_FIELD(createGrid), SCRIPT_FIELD(instanceFlag),
               SCRIPT_FIELD(instanceFrameRate), SCRIPT_FIELD(instanceRowLimit), SCRIPT_FIELD(doHeights),
               SCRIPT_FIELD(doSplat), SCRIPT_FIELD(doTrees), SCRIPT_FIELD(doGrass), SCRIPT_FIELD(doObjects),
               SCRIPT_FIELD(seed), SCRIPT_FIELD(randomSeed), SCRIPT_FIELD(callSeedHook), SCRIPT_FIELD(seedRange),
               SCRIPT_FIELD(rangeA), SCRIPT_FIELD(rangeB), SCRIPT_FIELD(rangeC), SCRIPT_FIELD(tileSize),
               SCRIPT_FIELD(gridWidth), SCRIPT_FIELD(startPositions), SCRIPT_FIELD(snappedX), SCRIPT_FIELD(snappedZ),
               SCRIPT_FIELD(halfTile), SCRIPT_FIELD(lastDelta), SCRIPT_FIELD(newPosition), SCRIPT_FIELD(shiftOffset),
               SCRIPT_FIELD(movedTiles), SCRIPT_FIELD(clearedOnce), SCRIPT_FIELD(moved), SCRIPT_FIELD(busy),
               SCRIPT_FIELD(startCode), SCRIPT_FIELD(logRuns), SCRIPT_FIELD(linePrefix), SCRIPT_FIELD(runCount),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(CreateGrid), SCRIPT_METHOD(Check), SCRIPT_METHOD(ClearActiveOnce),
               SCRIPT_METHOD(Pump), SCRIPT_METHOD(RunPhases), SCRIPT_METHOD(DestroyInstance), SCRIPT_METHOD(Step),
               SCRIPT_METHOD(CreateInstance), SCRIPT_METHOD(FlushAll), SCRIPT_METHOD(ParentTiles),
               SCRIPT_METHOD(InitTracking), SCRIPT_METHOD(UpdateX), SCRIPT_METHOD(UpdateZ), SCRIPT_METHOD(Main));

namespace Game::ScriptAssembly
{
using namespace Generator;

void TerrainStreamer::ctor()
{
    movedTiles = List<Ref<TerrainTile>>::New();
}

void TerrainStreamer::Start()
{
    root = GameObject::Find(Str(kRootName));
    // Without the root object (or without a generator on it) the null-reference error ends the start.
    generator = root->GetComponent<TerrainGenerator>();
    generator->generateHeights = false;
    generator->generateSplatMap = false;
    if (createGrid)
        CreateGrid();
    if (tracking)
    {
        if (!target)
        {
            Log(kNoTargetLine);
            QuellinEngine::Debug::Break();
        }
        InitTracking();
        InvokeRepeating(Str(kCheckMethod), 0.0f, checkInterval);
    }
    if (runAtStart)
        StartCoroutine(RunPhases());
}

void TerrainStreamer::CreateGrid()
{
    Ref<TerrainTile> first = generator->terrainTiles->get_Item(0);
    generator->CreateTerrainGrid(first, generator->gridTilesX, generator->gridTilesZ);
    generator->ArrangeTilesInSquare(generator->terrainTiles->get_Item(0), true);
    ParentTiles();
}

void TerrainStreamer::Check()
{
    if (busy)
        return;
    clearedOnce = false;
    moved = false;
    ClearActiveOnce();
    UpdateX();
    UpdateZ();
    if (moved)
        StartCoroutine(RunPhases());
}

void TerrainStreamer::ClearActiveOnce()
{
    if (clearedOnce)
        return;
    for (int32_t i = 0; i < generator->terrainTiles->get_Count(); ++i)
        generator->terrainTiles->get_Item(i)->active = false;
    clearedOnce = true;
}

Ref<System::Collections::IEnumerator> TerrainStreamer::Pump()
{
    const float dt = QuellinEngine::Time::get_deltaTime();
    frameRate = dt > 0 ? 1.0f / dt : 0.0f;
    if (!Live(instance))
        co_return;
    // The clone's active group: a child group opened by an object takes over the scan until it is
    // done, and the step has to scan that group's area, not the first group's.
    while (instance->generating)
    {
        try
        {
            instance->GenerateStep(instance->activeGroup);
        }
        catch (scriptrt::Catch<System::Exception>)
        {
            // The phase is over with the error (which the engine logs): the run goes on with the
            // next phase instead of waiting for a step that will never come.
            instance->generating = false;
            throw;
        }
        co_yield nullptr;
    }
}

Ref<System::Collections::IEnumerator> TerrainStreamer::RunPhases()
{
    // One run at a time: a second one would drive a clone of its own over the same tiles.
    if (busy)
        co_return;
    busy = true;
    phase = 0;
    for (;;)
    {
        if (!Step())
        {
            DestroyInstance();
            co_return;
        }
        if (startCode != 1)
        {
            // A clone whose run did not start has nothing to step through: the next phase.
            Log("The terrain streamer could not start phase " + std::to_string(phase - 1) + ": code " +
                std::to_string(startCode));
            continue;
        }
        instance->generating = true;
        StartCoroutine(Pump());
        while (instance->generating)
            co_yield nullptr;
        if (instance->generateSplatMap)
            instance->MatchTileSeamAlphamaps();
    }
}

void TerrainStreamer::DestroyInstance()
{
    if (instanceObject)
        QuellinEngine::Object::Destroy(instanceObject);
    if (phase != 5)
        return;
    if (logRuns)
        StreamerLog::LogRun(linePrefix, ++runCount, generator, movedTiles);
    else
        ++runCount;
    for (int32_t i = 0; i < movedTiles->get_Count(); ++i)
        movedTiles->get_Item(i)->terrain->get_gameObject()->SetActive(true);
    movedTiles->Clear();
    busy = false;
}

bool TerrainStreamer::Step()
{
    generator->ClearOutputFlags();
    if (randomSeed)
        seed = int32_t(QuellinEngine::Time::get_realtimeSinceStartup() * 2000.0f);
    switch (phase)
    {
        case 0:
            phase = 1;
            if (doHeights)
            {
                generator->generateHeights = true;
                CreateInstance();
                // The per-tile hook takes the seed when a linked component wants one; the
                // generator's own hook has nothing to do with it.
                if (callSeedHook)
                    instance->RefreshLinkedObject(instance->terrainTiles->get_Item(0));
                return true;
            }
            [[fallthrough]];
        case 1:
            generator->terrainTiles->get_Item(0)->LinkAllNeighbours(generator->terrainTiles);
            phase = 2;
            if (doSplat)
            {
                generator->generateSplatMap = true;
                CreateInstance();
                return true;
            }
            [[fallthrough]];
        case 2:
            phase = 3;
            if (doTrees)
            {
                generator->generateTrees = true;
                CreateInstance();
                return true;
            }
            [[fallthrough]];
        case 3:
            phase = 4;
            if (doGrass)
            {
                generator->generateGrass = true;
                CreateInstance();
                return true;
            }
            [[fallthrough]];
        case 4:
            phase = 5;
            if (doObjects)
            {
                generator->generateObjects = true;
                CreateInstance();
                return true;
            }
            [[fallthrough]];
        default: return false;
    }
}

void TerrainStreamer::CreateInstance()
{
    // Only the clone goes: the run's end (showing the moved tiles, clearing `busy`) belongs to the
    // last phase, and the objects phase starts with `phase` already 5.
    if (Live(instance) && instanceObject)
        QuellinEngine::Object::Destroy(instanceObject);
    instanceObject = QuellinEngine::Object::Instantiate<GameObject>(root);
    instanceObject->set_name(Str(kInstanceName));
    instance = instanceObject->GetComponent<TerrainGenerator>();
    instance->previewViewer = generator;
    instance->instanceFlag = instanceFlag;
    instance->rowLimit = instanceRowLimit;
    instance->framesPerSecond = instanceFrameRate;
    instance->readTileColorMaps = true;
    // The clone is thrown away after its phase: it keeps only the layers of the phase's output. A
    // layer of another output would write into buffers that this run does not make.
    const bool on[6] = {instance->generateHeights, instance->generateColorMap, instance->generateSplatMap,
                        instance->generateTrees,   instance->generateGrass,    instance->generateObjects};
    for (int32_t g = 0; g < instance->layerGroups->get_Count(); ++g)
    {
        Ref<LayerGroup> group = instance->layerGroups->get_Item(g);
        Ref<List<Ref<GeneratorLayer>>> kept = List<Ref<GeneratorLayer>>::New();
        for (int32_t l = 0; l < group->layers->get_Count(); ++l)
        {
            Ref<GeneratorLayer> layer = group->layers->get_Item(l);
            if (layer->kind >= 0 && layer->kind < 6 && on[layer->kind])
                kept->Add(layer);
        }
        group->layers = kept;
    }
    try
    {
        startCode = instance->StartRun();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        // A start that fails is a phase that did not start: logged, and the run goes on.
        QuellinEngine::Debug::LogException(e.get());
        startCode = 0;
    }
}

void TerrainStreamer::FlushAll()
{
    for (int32_t i = 0; i < generator->terrainTiles->get_Count(); ++i)
        generator->terrainTiles->get_Item(i)->terrain->Flush();
}

void TerrainStreamer::ParentTiles()
{
    Ref<GameObject> parent = GameObject::New(Str(kTileParentName));
    for (int32_t i = 0; i < generator->terrainTiles->get_Count(); ++i)
        generator->terrainTiles->get_Item(i)->terrain->get_transform()->set_parent(parent->get_transform());
}

void TerrainStreamer::InitTracking()
{
    Ref<List<Ref<TerrainTile>>> tiles = generator->terrainTiles;
    tileSize = tiles->get_Item(0)->size.x;
    gridWidth = tiles->get_Item(0)->gridCount.x * tileSize;
    halfTile = tileSize * 0.5f;
    startPositions = Array<Vector3>::New(tiles->get_Count());
    for (int32_t i = 0; i < tiles->get_Count(); ++i)
        (*startPositions)[i] = tiles->get_Item(i)->terrain->get_transform()->get_position();
    shiftOffset = tileSize * 0.5f;
    UpdateX();
    UpdateZ();
    if (moved)
        StartCoroutine(RunPhases());
}

void TerrainStreamer::UpdateAxis(int32_t axis)
{
    const Vector3 at = target->get_position();
    const float t = axis == 0 ? at.x : at.z;
    Ref<List<Ref<TerrainTile>>> tiles = generator->terrainTiles;
    for (int32_t i = 0; i < tiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = tiles->get_Item(i);
        const Vector3 start = (*startPositions)[i];
        const float s = axis == 0 ? start.x : start.z;
        lastDelta = t - s;
        const float k = QuellinEngine::Mathf::Round((lastDelta - shiftOffset) / gridWidth);
        newPosition = k * gridWidth + s;
        Ref<Transform> transform = tile->terrain->get_transform();
        Vector3 p = transform->get_position();
        const float old = axis == 0 ? p.x : p.z;
        if (old == newPosition)
            continue;
        (axis == 0 ? p.x : p.z) = newPosition;
        transform->set_position(p);
        tile->terrain->get_gameObject()->SetActive(false);
        movedTiles->Add(tile);
        tile->active = true;
        moved = true;
        if (logRuns)
            StreamerLog::LogMove(linePrefix, i, axis == 0 ? 'x' : 'z', old, newPosition);
    }
    const float snapped = QuellinEngine::Mathf::Round(t / tileSize) * tileSize;
    (axis == 0 ? snappedX : snappedZ) = snapped;
}

void TerrainStreamer::UpdateX()
{
    UpdateAxis(0);
}

void TerrainStreamer::UpdateZ()
{
    UpdateAxis(2);
}

void TerrainStreamer::Main()
{
}
} // namespace Game::ScriptAssembly
