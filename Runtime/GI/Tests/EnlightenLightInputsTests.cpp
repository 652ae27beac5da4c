// What the solver receives for a light (bounce colour, direction) and for an environment face.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
#include "Runtime/GI/EnlightenLightInputs.h"

TEST(EnlightenLightInputs, DirectionIsZeroForPointLightsAndTheForwardAxisOtherwise)
{
    const Quaternionf identity = {0, 0, 0, 1};
    EXPECT_EQ(Vector4f(0, 0, 0, 0), ComputeLightDirection(2, identity));
    EXPECT_EQ(Vector4f(0, 0, 1, 0), ComputeLightDirection(1, identity));
    EXPECT_EQ(Vector4f(0, 0, 1, 0), ComputeLightDirection(0, identity));

    LightScope s;
    EXPECT_EQ(Vector4f(0, 0, 0, 0), GetLightDirection(*s.Add(kLightPoint, Vector3f(1, 2, 3), Vector3f(0, 90, 0))));
    EXPECT_EQ(Vector4f(0, 0, 1, 0), GetLightDirection(*s.Add(kLightDirectional, Vector3f(5, 5, 5))));
    // Turned 90 degrees about y, the forward axis points along +x.
    const Vector4f turned = GetLightDirection(*s.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, 90, 0)));
    EXPECT_NEAR(1.0f, turned.x, 1e-5f);
    EXPECT_NEAR(0.0f, turned.z, 1e-5f);
}

TEST(EnlightenLightInputs, BounceColourIsLinearisedExceptAlpha)
{
    struct Case
    {
        float intensity, bounce;
        Vector4f expected;
    };
    const float half = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    const Case cases[] = {
        {1.0f, 1.0f, Vector4f(1, 1, 1, 1)},
        {0.5f, 1.0f, Vector4f(half, half, half, 0.5f)},
        {1.0f, 0.5f, Vector4f(half, half, half, 0.5f)},
        {0.0f, 1.0f, Vector4f(0, 0, 0, 0)},
        // Above white the curve continues as v^2.2.
        {2.0f, 1.0f, Vector4f(std::pow(2.0f, 2.2f), std::pow(2.0f, 2.2f), std::pow(2.0f, 2.2f), 2.0f)},
    };
    for (const Case& c : cases)
    {
        const Vector4f colour = ComputeLightBounceColour(1, 1, 1, 1, c.intensity, c.bounce);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.expected[i], colour[i]) << c.intensity << " " << c.bounce << " " << i;
    }

    LightScope s;
    Light* light = s.Add(kLightPoint, Vector3f(0, 0, 0));
    light->SetColor(ColorRGBAf(1, 1, 1, 1));
    light->SetIntensity(0.5f);
    light->SetBounceIntensity(1.0f);
    EXPECT_FLOAT_EQ(half, GetLightColour(*light).x);
    EXPECT_FLOAT_EQ(0.5f, GetLightColour(*light).w);
}

namespace
{
struct FaceFixture
{
    static constexpr int32_t n = 2;
    std::vector<float> buffer = std::vector<float>(6 * n * n * 4, -7.0f);
    EnvironmentFaceTarget Target(float scale) { return {buffer.data(), n, scale}; }
    const float* Texel(int face, int row, int column) const
    {
        return &buffer[size_t(4 * (face * n * n + row * n + column))];
    }
};
} // namespace

TEST(EnlightenLightInputs, WhiteFaceConvertsToWhiteInBothFlagModes)
{
    for (uint32_t flags : {0u, uint32_t(kEnvironmentFaceLinearInput)})
    {
        FaceFixture f;
        const uint8_t argb[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        ConvertEnvironmentFace(f.Target(1.0f), {kEnvironmentFaceFormatARGB32, 8, argb}, 3, flags);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                for (int c = 0; c < 4; ++c)
                    EXPECT_FLOAT_EQ(1.0f, f.Texel(3, row, column)[c]) << flags;
        // Other faces are untouched.
        EXPECT_EQ(-7.0f, f.Texel(2, 1, 1)[0]);
        EXPECT_EQ(-7.0f, f.Texel(4, 0, 0)[0]);
    }
}

TEST(EnlightenLightInputs, FaceTexelsAreLaidOutByRowAndColumnAndAlphaIsIgnored)
{
    FaceFixture f;
    // Float A, R, G, B: row 0 = (0.5, 0, 0), (0, 0.25, 0); row 1 = (0, 0, 1), (0.2, 0.2, 0.2); alpha 0.
    const float argb[4 * 4] = {0, 0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 0.2f, 0.2f, 0.2f};
    ConvertEnvironmentFace(f.Target(2.0f),
                           {kEnvironmentFaceFormatARGBFloat, 32, reinterpret_cast<const uint8_t*>(argb)}, 1,
                           kEnvironmentFaceLinearInput);
    EXPECT_FLOAT_EQ(LineariseColourChannel(1.0f), f.Texel(1, 0, 0)[0]);
    EXPECT_FLOAT_EQ(LineariseColourChannel(0.5f), f.Texel(1, 0, 1)[1]);
    EXPECT_FLOAT_EQ(LineariseColourChannel(2.0f), f.Texel(1, 1, 0)[2]);
    EXPECT_FLOAT_EQ(1.0f, f.Texel(1, 1, 0)[3]);

    // A face in another format is skipped.
    FaceFixture g;
    ConvertEnvironmentFace(g.Target(1.0f), {4, 8, reinterpret_cast<const uint8_t*>(argb)}, 0, 0);
    EXPECT_EQ(-7.0f, g.Texel(0, 0, 0)[0]);
}
