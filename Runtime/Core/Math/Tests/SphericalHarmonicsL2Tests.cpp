#include "Runtime/Core/Math/SphericalHarmonicsL2.h"

#include <gtest/gtest.h>

TEST(SphericalHarmonicsL2, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1));
    const float dc = 0.2820948f * 0.28209478f * (1.0f * 2.956793f);
    const float z = (1.0f * 0.48860252f) * 0.32573497f * 2.956793f;
    const float zz = ((1.0f - 0.33333334f) * 0.9461747f) * 0.07884789f * 2.956793f;
    for (int ch = 0; ch < 3; ++ch)
    {
        EXPECT_EQ(dc, sh.GetCoefficient(ch, 0)) << ch;
        EXPECT_EQ(z, sh.GetCoefficient(ch, 2)) << ch;
        EXPECT_EQ(zz, sh.GetCoefficient(ch, 6)) << ch;
        for (int i : {1, 3, 4, 5, 7, 8})
            EXPECT_EQ(0.0f, sh.GetCoefficient(ch, i)) << ch << " " << i;
    }
    EXPECT_EQ(dc, sh.sh[9]);
    EXPECT_EQ(dc, sh.sh[18]);
}

TEST(SphericalHarmonicsL2, ColourChannelsAndSigns)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddDirectionalLight(Vector3f(1, 0, 0), ColorRGBAf(1, 0.5f, 0));
    EXPECT_GT(sh.GetCoefficient(0, 3), 0.0f); // -x · -factor
    EXPECT_EQ(0.0f, sh.GetCoefficient(2, 3));
    EXPECT_FLOAT_EQ(sh.GetCoefficient(0, 8) * 0.5f, sh.GetCoefficient(1, 8));
}

TEST(SphericalHarmonicsL2, AddAmbientAddAndWeighted)
{
    SphericalHarmonicsL2 a, b;
    a.SetZero();
    a.AddAmbient(ColorRGBAf(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(0.1f, a.sh[0]);
    EXPECT_EQ(0.2f, a.sh[9]);
    EXPECT_EQ(0.3f, a.sh[18]);
    EXPECT_EQ(0.0f, a.sh[1]);

    b.SetZero();
    b.AddDirectionalLight(Vector3f(0.6f, 0.8f, 0), ColorRGBAf(1, 1, 1));
    SphericalHarmonicsL2 before = a;
    a.AddWeighted(b, 0.0f);
    EXPECT_EQ(before, a);
    a.AddWeighted(b, 2.0f);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(before.sh[i] + b.sh[i] * 2.0f, a.sh[i]);
    SphericalHarmonicsL2 c = before;
    c.Add(b);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(before.sh[i] + b.sh[i], c.sh[i]);
}
