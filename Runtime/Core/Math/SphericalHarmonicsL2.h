#pragma once
// SphericalHarmonicsL2: order-2 lighting coefficients, 9 per colour channel, channel-major:
// the float for channel ch (0 red, 1 green, 2 blue) and coefficient i (0-8) is sh[ch * 9 + i].
//
//     SphericalHarmonicsL2 probe;
//     probe.SetZero();
//     probe.AddAmbient(ColorRGBAf(0.2f, 0.2f, 0.25f));
//     probe.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(1, 1, 1));   // unit direction

#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Vector3.h"

class SphericalHarmonicsL2
{
public:
    enum
    {
        kCoefficientCount = 9,
        kChannelCount = 3,
        kFloatCount = 27
    };

    float sh[kFloatCount];

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void SetZero();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds the colour's red, green and blue to coefficient 0 of each channel.
    void AddAmbient(const ColorRGBAf& color);
    // The direction is used as given: pass a unit vector.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);

    bool operator==(const SphericalHarmonicsL2& o) const;
};
