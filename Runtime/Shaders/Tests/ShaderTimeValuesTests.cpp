#include "Runtime/Shaders/ShaderTimeValues.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"

namespace
{
ShaderTimeInputs s_Inputs;

ShaderTimeInputs ReadInputs()
{
    return s_Inputs;
}

class ShaderTimeValuesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Device.GetBuiltinParamValues().Reset();
        SetGfxDevice(&m_Device);
        SetShaderTimeInputsFunction(&ReadInputs);
        s_Inputs = ShaderTimeInputs();
    }
    void TearDown() override
    {
        SetShaderTimeInputsFunction(nullptr);
        SetGfxDevice(nullptr);
    }
    const Vector4f& Vector(int index) const { return m_Device.GetBuiltinParamValues().vectors[index]; }

    TestGfxDevice m_Device;
};

TEST_F(ShaderTimeValuesTest, TimeVectorsComeFromTheTimeSinceTheLevelLoaded)
{
    s_Inputs.timeSinceLevelLoad = 10.0;
    SetShaderTimeValues(-1.0f);
    EXPECT_EQ(Vector(70), Vector4f(10.0f * 0.05f, 10, 20, 30));
    EXPECT_NEAR(Vector(73).x, 10.0f - 3.0f * 3.14159274f, 1e-5f);
    EXPECT_EQ(Vector(71), Vector4f(std::sin(1.25f), std::sin(2.5f), std::sin(5.0f), std::sin(10.0f)));
    EXPECT_EQ(Vector(72).w, std::cos(10.0f));

    // A time of 0 is a time; any negative one asks the time manager.
    SetShaderTimeValues(0.0f);
    EXPECT_EQ(Vector(70), Vector4f(0, 0, 0, 0));
    SetShaderTimeValues(-0.5f);
    EXPECT_EQ(Vector(70).y, 10.0f);
    SetShaderTimeValues(2.0f);
    EXPECT_EQ(Vector(70).y, 2.0f);
}

TEST_F(ShaderTimeValuesTest, DeltaTimesAreClampedBeforeTheirInverses)
{
    struct Case
    {
        float dt, sdt;
        Vector4f expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, Vector4f(0.005f, 1.0f / 0.005f, 0.2f, 5.0f)},
        {0.02f, -3.0f, Vector4f(0.02f, 1.0f / 0.02f, 0.005f, 1.0f / 0.005f)},
        {1.0f, 0.1f, Vector4f(0.2f, 5.0f, 0.1f, 10.0f)},
    };
    for (const Case& c : cases)
    {
        s_Inputs.deltaTime = c.dt;
        s_Inputs.smoothDeltaTime = c.sdt;
        SetShaderTimeValues(1.0f);
        EXPECT_EQ(Vector(74), c.expected);
    }
}

TEST_F(ShaderTimeValuesTest, NothingHappensWithoutADeviceOrInputs)
{
    SetShaderTimeInputsFunction(nullptr);
    SetShaderTimeValues(-1.0f); // every input 0
    EXPECT_EQ(Vector(74), Vector4f(0.005f, 200.0f, 0.005f, 200.0f));
    SetGfxDevice(nullptr);
    SetShaderTimeValues(5.0f);
    EXPECT_EQ(Vector(70).y, 0.0f);
}
} // namespace
