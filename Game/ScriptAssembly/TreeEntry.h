#pragma once
// TreeEntry: one tree of a tree output: its prototype, scale ranges, colours, box and ground
// probe, and the statistics of its prefab's mesh.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TreeEntry : public System::Object
{
    SCRIPT_CLASS(TreeEntry, System::Object);

public:
    bool flagA = false;
    bool flagB = true;
    int32_t prototypeIndex = 0;
    int32_t placedCount = 0;
    Text caption;
    bool markA = false;
    bool markB = false;
    Color displayColor = Color(1, 1, 1, 1);
    Ref<ColorRangeSet> colorRanges;
    bool placeFlagA = true;
    bool placeFlagB = true;
    float widthMin = 1.0f;
    float widthMax = 2.5f;
    float heightMin = 1.0f;
    float heightMax = 2.5f;
    float heightOffset = 0.0f;
    float widthSpread = 0.25f;
    bool randomOffset = true;
    Vector3 boxSize = Vector3(0, 0, 0);
    int32_t boxList = 0;
    int32_t boxValueA = 0;
    int32_t boxValueB = 0;
    bool boxByScale = true;
    bool boxByOutput = true;
    int32_t vertexCount = 0;
    int32_t triangleIndexCount = 0;
    int32_t meshBudget = 0;
    Vector3 boundsSize = Vector3(0, 0, 0);
    Ref<List<Ref<PlacementBox>>> boxRecords;
    Ref<FilterIndexList> filterIndices;
    bool groundProbe = false;
    int32_t probeLayerMask = 0;
    float probeDistance = 20.0f;
    float probeHeight = 20.0f;
    float probeRadius = 1.0f;
    Vector3 probeDirection = Vector3(0, -1, 0);
    int32_t probeRay = 0;
    bool runMark = false;
    bool foundMark = false;

    void ctor();
    // With a filter: the generator gets a new filter for the entry (tree colours, source kind 4)
    // with one mask of its own that colours trees.
    void ctor(Ref<TerrainGenerator> generator, bool withFilter);
    // The mesh statistics of `prefab`: bounds, vertex and index counts, and how many copies fit
    // into 64000 vertices; zeros without a live prefab.
    void ReadMeshStats(Ref<GameObject> prefab);
};
} // namespace Game::ScriptAssembly
