#pragma once
// The blend curves of the grass and splat outputs: the enabled entries share the unit interval in
// list order with linear cross-fades, so their curves sum to 1 everywhere; a disabled entry's
// curve is 0 everywhere, and a single enabled entry's is constant 1.
//
//     BuildBlendCurves(curves, choice->enabled, blendWidths, blendMode, curveUtility);
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
// `widths`: each entry's cross-fade width (0 a hard edge, 1 the widest). `mode` 1: a transition
// takes the width of the entry after it; any other mode: every transition takes the first width.
void BuildBlendCurves(Ref<List<Ref<TerrainCurve>>> curves, Ref<List<bool>> enabled, Ref<List<float>> widths,
                      int32_t mode, Ref<CurveUtility> utility);
} // namespace Game::ScriptAssembly
