#pragma once
// ColorRangeSet: the colour ranges of an image source, each a coloured curve, with a weighted choice
// parallel to them and three curves (red, green, blue) through the ranges' start colours.
//
//     Ref<ColorRangeSet> set = ColorRangeSet::New(0, false);
//     set->RangesFromTexture(texture);   // one exact-colour range per distinct texel colour
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class ColorRangeSet : public System::Object
{
    SCRIPT_CLASS(ColorRangeSet, System::Object);

public:
    bool flagA = true;
    bool allWeightsFlag = true;
    bool flagC = true;
    Ref<AnimationCurve> redCurve;
    Ref<AnimationCurve> greenCurve;
    Ref<AnimationCurve> blueCurve;
    Ref<CurveUtility> curveUtility;
    bool flagD = true;
    int32_t number = 0;
    bool initialFlag;
    Text caption;
    int32_t maxRanges = 8;
    Ref<List<Ref<ColoredCurve>>> ranges;
    Ref<WeightedChoice> choice;

    void ctor(int32_t count, bool flag);
    void InsertRange(int32_t index, bool flag);
    void RemoveRange(int32_t index);
    void ClearRanges();
    // Two ranges after range `a` that cover the colours between it and its neighbours.
    void FillGapsAround(int32_t a);
    void UpdateCaption();
    void SwapRanges(int32_t i, int32_t j);
    // One exact-colour range per texel colour no range starts with yet, at most `maxRanges`.
    void RangesFromTexture(Ref<Texture2D> texture);
    void BuildCurves();
};
} // namespace Game::ScriptAssembly
