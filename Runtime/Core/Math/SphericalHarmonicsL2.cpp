#include "Runtime/Core/Math/SphericalHarmonicsL2.h"

void SphericalHarmonicsL2::SetZero()
{
    for (float& v : sh)
        v = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    sh[0] += color.r;
    sh[9] += color.g;
    sh[18] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBAf& color)
{
    const float basis[kCoefficientCount] = {
        0.2820948f,
        -d.y * 0.48860252f,
        d.z * 0.48860252f,
        -d.x * 0.48860252f,
        d.x * d.y * 1.0925485f,
        -d.y * d.z * 1.0925485f,
        (d.z * d.z - 0.33333334f) * 0.9461747f,
        -d.x * d.z * 1.0925485f,
        (d.x * d.x - d.y * d.y) * 0.54627424f,
    };
    const float factors[kCoefficientCount] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                              -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f};
    const float k[kChannelCount] = {color.r * 2.956793f, color.g * 2.956793f, color.b * 2.956793f};
    for (int ch = 0; ch < kChannelCount; ++ch)
        for (int i = 0; i < kCoefficientCount; ++i)
            sh[ch * kCoefficientCount + i] += basis[i] * factors[i] * k[ch];
}

bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& o) const
{
    for (int i = 0; i < kFloatCount; ++i)
        if (sh[i] != o.sh[i])
            return false;
    return true;
}
