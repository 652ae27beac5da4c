#pragma once
// GrassOutput: the grass output of a layer: its entries (detail prototypes) with, parallel to them,
// a blend curve, a blend width, the amount of the current sample and the weighted choice's entry.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GrassOutput : public System::Object
{
    SCRIPT_CLASS(GrassOutput, System::Object);

public:
    bool flagA = true;
    bool flagB = true;
    Color displayColor = Color(2, 2, 2, 1);
    float factor = 1.0f;
    Text caption;
    Ref<List<float>> blendWidths;
    int32_t blendMode = 0;
    Ref<CurveUtility> curveUtility;
    Ref<List<Ref<TerrainCurve>>> curves;
    Ref<List<Ref<GrassOutputEntry>>> entries;
    Ref<WeightedChoice> choice;
    Ref<List<float>> entryAmounts;

    void ctor();
    void InsertEntry(int32_t index);
    void RemoveEntry(int32_t index);
    void ClearEntries();
    // Exchanges the entries and the choice's weights and flags; false when `b` is out of range.
    bool SwapEntries(int32_t a, int32_t b);
    void BuildBlendCurves();
    void UpdateCaption();
};
} // namespace Game::ScriptAssembly
