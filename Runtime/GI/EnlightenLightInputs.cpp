#include "Runtime/GI/EnlightenLightInputs.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"

float LineariseColourChannel(float value)
{
    return GammaToLinearSpace(value);
}

Vector4f ComputeLightBounceColour(float r, float g, float b, float a, float intensity, float bounceIntensity)
{
    return Vector4f(LineariseColourChannel(r * intensity * bounceIntensity),
                    LineariseColourChannel(g * intensity * bounceIntensity),
                    LineariseColourChannel(b * intensity * bounceIntensity), a * intensity * bounceIntensity);
}

Vector4f GetLightColour(const Light& light)
{
    const ColorRGBAf& c = light.GetColor();
    return ComputeLightBounceColour(c.r, c.g, c.b, c.a, light.GetIntensity(), light.GetBounceIntensity());
}

Vector4f ComputeLightDirection(int32_t lightType, const Quaternionf& q)
{
    if (lightType == 2)
        return Vector4f(0, 0, 0, 0);
    return Vector4f(2.0f * q.x * q.z + 2.0f * q.w * q.y, 2.0f * q.y * q.z - 2.0f * q.w * q.x,
                    1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y, 0.0f);
}

Vector4f GetLightDirection(const Light& light)
{
    Quaternionf rotation = {0, 0, 0, 1};
    if (GameObject* go = light.GetGameObjectPtr())
        if (Transform* transform = go->QueryComponent<Transform>())
            rotation = transform->GetRotation();
    return ComputeLightDirection(light.GetLightType(), rotation);
}

void ConvertEnvironmentFace(const EnvironmentFaceTarget& target, const EnvironmentFaceImage& image, int32_t face,
                            uint32_t flags)
{
    if (image.format != kEnvironmentFaceFormatARGB32 && image.format != kEnvironmentFaceFormatARGBFloat)
        return;
    if (target.buffer == nullptr || image.pixels == nullptr || target.resolution <= 0 || face < 0 || face > 5)
        return;
    const int32_t n = target.resolution;
    const bool linearInput = (flags & kEnvironmentFaceLinearInput) != 0;
    const float s = target.scale;
    float* out = target.buffer + size_t(4) * size_t(face) * size_t(n) * size_t(n);
    for (int32_t i = 0; i < n; ++i)
    {
        const uint8_t* row = image.pixels + size_t(i) * size_t(image.rowBytes);
        for (int32_t j = 0; j < n; ++j)
        {
            float rgb[3];
            if (image.format == kEnvironmentFaceFormatARGB32)
            {
                const uint8_t* p = row + size_t(j) * 4;
                for (int c = 0; c < 3; ++c)
                    rgb[c] = float(p[1 + c]) * 0.003921569f;
            }
            else
            {
                float argb[4];
                std::memcpy(argb, row + size_t(j) * 16, sizeof(argb));
                for (int c = 0; c < 3; ++c)
                    rgb[c] = argb[1 + c];
            }
            float* texel = out + size_t(4) * (size_t(i) * size_t(n) + size_t(j));
            for (int c = 0; c < 3; ++c)
                texel[c] = linearInput ? LineariseColourChannel(s * rgb[c])
                                       : LineariseColourChannel(s * LinearToGammaSpace(rgb[c]));
            texel[3] = 1.0f;
        }
    }
}
