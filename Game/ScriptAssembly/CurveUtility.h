#pragma once
// CurveUtility: straightens curves: a copy of a curve's keys with every tangent the slope of its
// segment (0 at the two ends).
//
//     Ref<AnimationCurve> straight = CurveUtility::New()->LinearCopy(curve);   // curve unchanged
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class CurveUtility : public System::Object
{
    SCRIPT_CLASS(CurveUtility, System::Object);

public:
    Ref<AnimationCurve> LinearCopy(Ref<AnimationCurve> source);
    // The same rule as a plain function, for the records that straighten their own curves.
    static Ref<AnimationCurve> Straighten(Ref<AnimationCurve> source);
};
} // namespace Game::ScriptAssembly
