#pragma once
// SplatOutput: the splat-map output of a layer: entries for splat prototypes with, parallel to
// them, a blend width, a blend curve, a name, a spread and the weighted choice's entry. A new
// output has entries for the prototypes 0, 1 and 2.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class SplatOutput : public System::Object
{
    SCRIPT_CLASS(SplatOutput, System::Object);

public:
    bool flagA = false;
    bool flagB = true;
    Color displayColor = Color(2, 2, 2, 1);
    float factor = 1.0f;
    Ref<List<float>> blendWidths;
    bool allSpreadFlag = true;
    Text caption;
    int32_t blendMode = 0;
    Ref<List<Ref<TerrainCurve>>> entryCurves;
    Ref<CurveUtility> curveUtility;
    Ref<List<int32_t>> prototypeIndices;
    Ref<WeightedChoice> choice;
    Ref<List<Text>> entryNames;
    Ref<List<Ref<SplatSpread>>> spreads;

    void ctor();
    // One spread per entry, each with `n` weights.
    void ResizeSpreads(int32_t n);
    void SetAllSpreadFlags(bool toggle);
    void InsertEntry(int32_t index, int32_t prototype, int32_t n);
    void RemoveEntry(int32_t index);
    void ClearEntries();
    void SwapEntries(int32_t a, int32_t b);
    void BuildBlendCurves();
    void UpdateCaption();
};
} // namespace Game::ScriptAssembly
