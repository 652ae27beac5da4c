#pragma once
// Conversion of one colour channel between gamma (sRGB-encoded) and linear space, as the script
// API's Mathf and Color use it. Values above 1 (high dynamic range) use a plain power curve, so
// the conversions stay monotonic past white.
//
//     float linear = GammaToLinearSpace(0.5f);   // about 0.214
//     float gamma = LinearToGammaSpace(linear);  // back to about 0.5

// sRGB decoding: 1 gives exactly 1, 2 gives 2^2.2; NaN stays NaN.
float GammaToLinearSpace(float value);
// sRGB encoding: at most 0 gives 0; 1 gives exactly 1; NaN stays NaN.
float LinearToGammaSpace(float value);
