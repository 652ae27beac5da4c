#pragma once
// ParentGroupSet: the materials and generated parents of an object item, with a weighted choice
// that picks the material of each placed object.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ParentGroupSet : public System::Object
{
    SCRIPT_CLASS(ParentGroupSet, System::Object);

public:
    bool randomMaterial = false;
    Ref<List<Ref<Material>>> materials;
    Ref<List<int32_t>> counts;
    Ref<List<Ref<GameObject>>> parents;
    Ref<WeightedChoice> choice;

    void ctor();
    // Gives `target`'s renderer the material the choice picks for a random value; returns its
    // index, or 0 without a change when there is nothing to give or nothing to give it to.
    int32_t PickMaterial(Ref<GameObject> target);
    void InsertEntry(int32_t index);
    void RemoveEntry(int32_t index);
    void ClearEntries();
};
} // namespace Game::ScriptAssembly
