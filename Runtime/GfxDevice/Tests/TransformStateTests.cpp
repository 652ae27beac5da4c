#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"

namespace
{
bool BitEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Clip-space z and w of the view-space point (0, 0, z).
void ClipDepth(const Matrix4x4f& m, float viewZ, float& outZ, float& outW)
{
    outZ = m[2 + 4 * 2] * viewZ + m[2 + 4 * 3];
    outW = m[3 + 4 * 2] * viewZ + m[3 + 4 * 3];
}

class TransformState : public testing::Test
{
protected:
    TransformState() : device(false, kGfxCreateNoRealDevice, 0) { device.AttachRealDevice(nullptr); }
    void TearDown() override { GetGraphicsCaps().ResetToDefaults(); }
    GfxDeviceClient device;
};

TEST_F(TransformState, ViewMatrixResetsTheWorldMatrix)
{
    device.SetWorldMatrix(Translation(5, 6, 7));
    const Matrix4x4f view = Translation(1, 2, 3);
    device.SetViewMatrix(view);
    EXPECT_TRUE(BitEqual(device.GetWorldMatrix(), Matrix4x4f::identity));
    EXPECT_TRUE(device.GetWorldViewMatrix().CompareApproximately(view, 0.0f));
    EXPECT_TRUE(device.GetBuiltinParamValues().matrices[2].CompareApproximately(Translation(-1, -2, -3), 1e-6f));
}

TEST_F(TransformState, InvertingTwiceRestoresTheProjectionBitForBit)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    device.SetProjectionMatrix(projection);
    const Matrix4x4f before = device.GetDeviceProjectionMatrix();
    device.SetInvertProjectionMatrix(true);
    device.SetInvertProjectionMatrix(true); // unchanged: flips once
    EXPECT_EQ(device.GetDeviceProjectionMatrix()[5], -before[5]);
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[kShaderVecProjectionParams].x, -1.0f);
    device.SetInvertProjectionMatrix(false);
    EXPECT_TRUE(BitEqual(device.GetDeviceProjectionMatrix(), before));
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[kShaderVecProjectionParams].x, 1.0f);
}

TEST_F(TransformState, OpenGLClipSpaceLeavesTheMatrixUnchanged)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    Matrix4x4f adjusted = projection;
    device.CalculateDeviceProjectionMatrix(adjusted, true, true);
    EXPECT_TRUE(BitEqual(adjusted, projection));
}

TEST_F(TransformState, NearAndFarPlanesMapToDeviceDepth)
{
    const float n = 1.0f, f = 100.0f;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, n, f);
    for (bool reversed : {false, true})
    {
        GetGraphicsCaps().flipsProjectionY = reversed;
        Matrix4x4f m = projection;
        device.CalculateDeviceProjectionMatrix(m, false, false);
        float z, w;
        ClipDepth(m, -n, z, w);
        EXPECT_NEAR(z / w, reversed ? 1.0f : 0.0f, 1e-5f) << "near, reversed " << reversed;
        ClipDepth(m, -f, z, w);
        EXPECT_NEAR(z / w, reversed ? 0.0f : 1.0f, 1e-5f) << "far, reversed " << reversed;
    }
}

TEST_F(TransformState, ViewProjectionStaysStaleUntilUpdated)
{
    device.SetViewMatrix(Translation(0, 0, -5));
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    const Matrix4x4f stale = device.GetBuiltinParamValues().matrices[kShaderMatViewProj];
    device.SetProjectionMatrix(projection);
    EXPECT_TRUE(BitEqual(device.GetBuiltinParamValues().matrices[kShaderMatViewProj], stale));
    device.UpdateViewProjectionMatrix();
    Matrix4x4f expected;
    MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), device.GetViewMatrix(), expected);
    EXPECT_TRUE(BitEqual(device.GetBuiltinParamValues().matrices[kShaderMatViewProj], expected));
    EXPECT_TRUE(BitEqual(device.GetProjectionMatrix(), projection));
}

TEST_F(TransformState, StereoEyeIndexIsShaderVisible)
{
    Vector4f& eye = device.GetBuiltinParamValues().vectors[kShaderVecStereoEyeIndex];
    eye.y = 7.0f;
    device.SetStereoEyeIndex(2);
    EXPECT_EQ(eye.x, 1.0f);
    EXPECT_EQ(eye.y, 7.0f); // other components are left alone
    device.SetStereoEyeIndex(0);
    EXPECT_EQ(eye.x, 0.0f);
}

TEST(TransformStateBase, WorldMatrixTypeCarriesOddNegativeScale)
{
    TestGfxDevice device;
    device.SetWorldMatrixAndType(Translation(1, 0, 0), kOddNegativeScaleTransform);
    EXPECT_TRUE(device.oddNegativeScale);
    EXPECT_TRUE(device.GetWorldMatrix().CompareApproximately(Translation(1, 0, 0), 0.0f));
    EXPECT_NE(device.GetTransformDirtyFlags() & 1u, 0u);
    device.SetWorldMatrixAndType(Translation(1, 0, 0), 0);
    EXPECT_FALSE(device.oddNegativeScale);
}
} // namespace
