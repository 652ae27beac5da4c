#pragma once
// WeightedChoice: picks one of its owner's entries per sample. Parallel to the owner's entry list
// it keeps a weight (or, in range mode, a percentage range) and an enabled flag per entry, and
// builds the selection curve: a piecewise linear curve from input value to the entry's rank, the
// k-th of n enabled entries reaching (k + 1) / n at the end of its interval.
//
//     choice->InsertEntry(0, 1.0f); choice->InsertEntry(1, 3.0f);
//     // selectionCurve keys (0, 0), (0.25, 0.5), (1, 1)
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class WeightedChoice : public System::Object
{
    SCRIPT_CLASS(WeightedChoice, System::Object);

public:
    Ref<List<float>> weights;
    Ref<List<Vector2>> ranges;
    Ref<List<float>> midpoints;
    Ref<List<bool>> enabled;
    Ref<List<Vector4>> extras;
    Ref<List<Text>> labels;
    bool allEnabledFlag = true;
    float total = 0.0f;
    int32_t enabledCount = 0;
    Ref<AnimationCurve> selectionCurve;
    Ref<CurveUtility> curveUtility;
    bool rangeMode = false;
    bool markA;
    bool markB;
    bool runMark = false;

    void ctor();
    // Adds the enabled weights to `total` (which it does not clear) and counts the enabled entries.
    void ComputeTotal();
    int32_t CountEnabledBefore(int32_t n);
    void Refresh(int32_t a);
    float PreviousEnabledEnd(int32_t n);
    int32_t PreviousEnabledIndex(int32_t n);
    float NextEnabledStart(int32_t a);
    int32_t NextEnabledIndex(int32_t a);
    void BuildCurve();
    // Range mode: keeps the enabled ranges contiguous after range `a` was edited.
    void AdjustRanges(int32_t a);
    void ResetAll();
    void EvenRanges();
    void ResetEntry(int32_t i);
    void SetAllEnabled(bool toggle);
    void InsertEntry(int32_t i, float weight);
    void RemoveEntry(int32_t i);
    void ClearEntries();
    // Pads `ranges` and `extras` of a record stored before they existed.
    void SyncRanges();
    // Exchanges weights, midpoints and flags; the ranges stay where they are.
    void SwapEntries(int32_t a, int32_t b);
};
} // namespace Game::ScriptAssembly
