#pragma once
// High-quality image scaling (blit mode 3) through the image-resizing library: both images in one
// of the working formats Alpha8, RGB24, BGR24, RGBA32, BGRA32, ARGB32, RGBFloat, ARGBFloat or
// RGBAFloat. Reducing an axis uses the Mitchell filter (a non-negative Mitchell variant for float
// data, so bright pixels cannot ring into negative values); enlarging uses the cubic B-spline.
// Edges clamp; alpha is taken as already premultiplied. Scratch memory comes from the temporary
// label.
//
//     ResizeImageHighQuality(source, destination, /*sRGB*/ true);

#include "Runtime/Textures/Image/ImageReference.h"

// False (destination untouched) when the formats differ or are not working formats.
bool ResizeImageHighQuality(const ImageReference& source, const ImageReference& destination, bool sRGB);

// The non-negative Mitchell kernel at x: (m(x) + 2/27) x 27/35 for |x| < 2, else 0.
float NonNegativeMitchellKernel(float x);
