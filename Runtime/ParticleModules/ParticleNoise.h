#pragma once
// The noise field of the noise module: improved gradient noise in one, two or three dimensions,
// four points at a time, giving not the noise value but its two partial derivatives along the
// point's first two coordinates (frequency included), and the octave sum of them. Pure functions
// over fixed tables, safe on any number of threads.
//
//     NoisePoint p = {x4, y4, z4};
//     NoiseDerivatives d = SampleNoiseOctaves<3>(p, Splat(0.5f), 2, Splat(2.0f), Splat(0.5f));
//     // d.d0: ∂noise/∂c0, d.d1: ∂noise/∂c1 (0 for the one-dimensional noise)

#include <cstdint>

#include "Runtime/ParticleModules/PolynomialCurve.h"

struct NoisePoint
{
    float4 c0, c1, c2;
};

struct NoiseDerivatives
{
    float4 d0, d1;
};

// The 512 entries of the permutation (the reference 256 twice).
const int32_t* GetNoisePermutationTable();

// Dimensions 1, 2 or 3; reads c0, c0 and c1, or all three coordinates.
template<int kDimensions>
NoiseDerivatives PerlinNoiseDerivatives(const NoisePoint& point, float4 frequency);

template<>
NoiseDerivatives PerlinNoiseDerivatives<1>(const NoisePoint& point, float4 frequency);
template<>
NoiseDerivatives PerlinNoiseDerivatives<2>(const NoisePoint& point, float4 frequency);
template<>
NoiseDerivatives PerlinNoiseDerivatives<3>(const NoisePoint& point, float4 frequency);

// The first octave at frequency, then octaves − 1 more, each at octaveScale times the frequency
// and octaveMultiplier times the amplitude of the one before, divided by the sum of amplitudes.
template<int kDimensions>
NoiseDerivatives SampleNoiseOctaves(const NoisePoint& point, float4 frequency, int32_t octaves, float4 octaveScale,
                                    float4 octaveMultiplier);
