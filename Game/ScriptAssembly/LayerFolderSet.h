#pragma once
// LayerFolderSet: the folders that order a layer group's layers: each folder lists layer indices,
// kept true by shifting them when a layer is inserted or removed before them.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class LayerFolderSet : public System::Object
{
    SCRIPT_CLASS(LayerFolderSet, System::Object);

public:
    Ref<List<Ref<GroupEntry>>> folders;
    Ref<Array<Text>> names;
    int32_t selected = 0;
    int32_t foundPosition = 0;
    int32_t foundFolder = 0;

    void ctor();
    void AddFolder(int32_t index);
    // Never removes the last folder.
    void RemoveFolder(int32_t index);
    // Shifts the stored indices first, so the new index itself is not shifted.
    void InsertLayerIndex(int32_t layer, int32_t position, int32_t folder);
    // Shifts first, so the removed element is shifted too before it goes.
    void RemoveLayerIndex(int32_t layer, int32_t position, int32_t folder);
    void ShiftIndices(int32_t threshold, int32_t delta);
    // Sets foundPosition and foundFolder to the first place holding `layer`, or both to -1.
    void FindLayer(int32_t layer);
    void BuildNames();
};
} // namespace Game::ScriptAssembly
