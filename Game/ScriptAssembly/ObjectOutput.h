#pragma once
// ObjectOutput: the object output of a layer: its items (prefabs), the weighted choice that picks
// one per sample, the colour key of its image, and what was placed. The four copy operations
// copy one group of an item's settings into the other items taking part.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ObjectOutput : public System::Object
{
    SCRIPT_CLASS(ObjectOutput, System::Object);

public:
    bool enabled = true;
    Color displayColor = Color(2, 2, 2, 1);
    bool flagA = true;
    bool allWeightsFlag = true;
    bool allEntriesFlag = true;
    float factor = 1.0f;
    bool flagB = true;
    Text caption;
    float scaleFactor = 1.0f;
    float neighbourWindowX = 0.0f;
    float neighbourWindowZ = 0.0f;
    bool alignToNeighbour = false;
    bool snapNeighbourRotation = false;
    float neighbourStepX = 0.0f;
    float neighbourStepY = 0.0f;
    float neighbourStepZ = 0.0f;
    Ref<List<Vector3>> positions;
    int32_t placedCount = 0;
    Ref<List<Vector3>> rotations;
    Ref<List<Ref<ObjectItem>>> items;
    Ref<WeightedChoice> choice;
    Ref<ColorKeyInput> colorKey;
    Ref<Transform> sourceParent;
    bool removeDuplicates;
    int32_t pointsMode;
    int32_t pointCount;
    bool runMark = false;

    void ctor();
    // Parenting and limits; reads every processed item's mesh statistics first.
    void CopyItemSettingsA(Ref<ObjectItem> source, int32_t sourceIndex, bool includeDisabled);
    // Jitter, scale, rotation, offset and ground probe.
    void CopyItemSettingsB(Ref<ObjectItem> source, int32_t sourceIndex, bool includeDisabled);
    // Rotation snapping.
    void CopyItemSettingsC(Ref<ObjectItem> source, int32_t sourceIndex, bool includeDisabled);
    // The box of the spacing check.
    void CopyItemSettingsD(Ref<ObjectItem> source, int32_t sourceIndex, bool includeDisabled);
    void SwapItems(int32_t i, int32_t j);
    void UpdateCaption();
    // An independent copy of a rotation source, made by cloning it through a holder behaviour.
    static Ref<ColorKeyInput> DeepCopy(Ref<ColorKeyInput> value);
};
} // namespace Game::ScriptAssembly
