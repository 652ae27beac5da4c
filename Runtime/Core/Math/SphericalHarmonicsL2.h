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

    // Serialized as "SphericalHarmonicsL2": 27 floats "sh[ 0]" ... "sh[ 9]", "sh[10]" ... "sh[26]".
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }
};
