#pragma once
// The values the GI solver receives for an engine light and for one face of the environment
// cube: a light's bounce colour (linear, scaled by intensity and bounce intensity), its direction,
// and the conversion of a rendered or solid-colour face into the float environment buffer.
//
//     Vector4f colour = GetLightColour(*light);          // rgb linear, alpha not linearised
//     Vector4f direction = GetLightDirection(*light);    // (0, 0, 0, 0) for point lights
//     EnvironmentFaceTarget target = {buffer, 8, ambientIntensity};
//     ConvertEnvironmentFace(target, face, faceIndex, kEnvironmentFaceLinearInput);
//
// Pure functions; any thread.

#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector4.h"

class Light;

// Pixel layouts the environment conversion takes: 8-bit A, R, G, B and float32 A, R, G, B.
enum : int32_t
{
    kEnvironmentFaceFormatARGB32 = 5,
    kEnvironmentFaceFormatARGBFloat = 6,
};

// Flag bit 0: the face already holds linear values (else they are gamma values made linear).
enum : uint32_t
{
    kEnvironmentFaceLinearInput = 1,
};

// The environment buffer: six faces (+X, -X, +Y, -Y, +Z, -Z) of resolution x resolution texels of
// four float32 (linear red, green, blue, alpha 1), and the scale applied to every channel.
struct EnvironmentFaceTarget
{
    float* buffer;
    int32_t resolution;
    float scale;
};

// One source face of resolution x resolution pixels; row i starts at i x rowBytes.
struct EnvironmentFaceImage
{
    int32_t format;
    int32_t rowBytes;
    const uint8_t* pixels;
};

// sRGB to linear: v <= 0.04045: v / 12.92; v < 1: ((v + 0.055) / 1.055)^2.4; 1: 1; above: v^2.2.
float LineariseColourChannel(float value);

// Intensity x bounce intensity x colour; red, green and blue made linear, alpha as it comes.
Vector4f ComputeLightBounceColour(float r, float g, float b, float a, float intensity, float bounceIntensity);
Vector4f GetLightColour(const Light& light);

// The forward axis of a rotation (x, y, z, w): (2xz + 2wy, 2yz - 2wx, 1 - 2x^2 - 2y^2, 0).
Vector4f ComputeLightDirection(int32_t lightType, const Quaternionf& rotation);
// Zero for point lights (type 2), else the forward axis of the light transform's world rotation.
Vector4f GetLightDirection(const Light& light);

// Writes face `face` of the target from `image`. Formats other than 5 and 6 leave it as it is.
void ConvertEnvironmentFace(const EnvironmentFaceTarget& target, const EnvironmentFaceImage& image, int32_t face,
                            uint32_t flags);
