#pragma once
// WeightedChoiceB: the weights-only variant of the weighted choice, kept for stored settings; its
// curve is built as the weighted choice's in weight mode.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class WeightedChoiceB : public System::Object
{
    SCRIPT_CLASS(WeightedChoiceB, System::Object);

public:
    Ref<List<float>> weights;
    Ref<List<float>> midpoints;
    Ref<List<bool>> enabled;
    Ref<List<Text>> labels;
    float total = 0.0f;
    int32_t enabledCount = 0;
    Ref<AnimationCurve> selectionCurve;
    Ref<CurveUtility> curveUtility;

    void ctor();
    void BuildCurve();
    void InsertEntry(int32_t i, float weight);
    void RemoveEntry(int32_t i);
    void ClearEntries();
    void SwapEntries(int32_t a, int32_t b);
    void PadMidpoints();
};
} // namespace Game::ScriptAssembly
