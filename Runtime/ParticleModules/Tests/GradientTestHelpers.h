#pragma once
// A gradient of two keys, from one colour (and alpha) at time 0 to another at time 1, for the
// particle tests and benchmarks.

#include "Runtime/Core/Math/Gradient.h"

inline void SetTwoKeyGradient(Gradient& g, ColorRGBA32 from, ColorRGBA32 to)
{
    g.SetNumColorKeys(2);
    g.SetNumAlphaKeys(2);
    g.GetKeyForEdit(0) = from;
    g.GetKeyForEdit(1) = to;
    g.SetColorTime(0, 0);
    g.SetColorTime(1, 65535);
    g.SetAlphaTime(0, 0);
    g.SetAlphaTime(1, 65535);
}
