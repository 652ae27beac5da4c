#pragma once
// TreeOutput: the tree output of a layer: its tree entries and the weighted choice that picks one per sample.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TreeOutput : public System::Object
{
    SCRIPT_CLASS(TreeOutput, System::Object);

public:
    Color displayColor = Color(2, 2, 2, 1);
    bool flagA = true;
    float factor = 1.0f;
    bool flagB = true;
    bool flagC = true;
    bool allWeightsFlag = true;
    bool allEntriesFlag = true;
    Text caption;
    float scaleFactor = 1.0f;
    Ref<List<Ref<TreeEntry>>> entries;
    Ref<WeightedChoice> choice;
    int32_t placedCount = 0;
    bool runMark = false;
    bool foundMark = false;

    void ctor();
    // Copies the placement settings of `source` into every entry taking part (enabled, or all with
    // `all`) but `sourceIndex`, and highlights every entry taking part.
    void CopyPlacementSettings(Ref<TreeEntry> source, int32_t sourceIndex, bool all);
    void CopyBoxSettings(Ref<TreeEntry> source, int32_t sourceIndex, bool all);
    // A new entry without filters of its own.
    void InsertEntry(int32_t index);
    void InsertEntry(int32_t index, Ref<TerrainGenerator> generator, bool withFilter);
    // The entry's filters leave the generator's pool with it.
    void RemoveEntry(int32_t index, Ref<TerrainGenerator> generator);
    void RemoveAllEntries(Ref<TerrainGenerator> generator);
    void SwapEntries(int32_t a, int32_t b);
    void UpdateCaption();
};
} // namespace Game::ScriptAssembly
