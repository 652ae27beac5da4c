#include "Runtime/ParticleModules/UVModule.h"

#include <algorithm>
#include <cmath>

namespace
{
// The last frame ends just short of the sheet's end, so that no particle shows the tile after it.
const float kLastFrame = 0.9999f;

float ClampShare(float share)
{
    return share < 0.0f ? 0.0f : std::min(share, 1.0f);
}
} // namespace

void UVModule::Reset()
{
    enabled = false;
    tilesX = 1;
    tilesY = 1;
    animationType = kWholeSheet;
    rowIndex = 0;
    cycles = 1.0f;
    uvChannelMask = -1;
    randomRow = true;
    flipU = 0.0f;
    flipV = 0.0f;
    frameOverTime.minMaxState = kMinMaxStateCurve;
    frameOverTime.scalar = kLastFrame;
    frameOverTime.maxCurve.SetLinearRamp();
    frameOverTime.minCurve.SetLinearRamp();
    frameOverTime.Rebuild();
    startFrame.scalar = 0.0f;
    startFrame.Rebuild();
}

void UVModule::CheckConsistency()
{
    animationType = animationType < kWholeSheet ? kWholeSheet : std::min<int32_t>(animationType, kSingleRow);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    // trunc on the float itself: a huge or NaN count has no int to pass through, and NaN
    // becomes one cycle rather than frames that are not numbers.
    const float whole = std::trunc(cycles);
    cycles = whole >= 1.0f ? whole : 1.0f;
    rowIndex = rowIndex < 0 ? 0 : std::min(rowIndex, tilesY - 1);
    frameOverTime.ClampScalar(0.0f, kLastFrame);
    startFrame.ClampScalar(0.0f, kLastFrame);
    flipU = ClampShare(flipU);
    flipV = ClampShare(flipV);
}
