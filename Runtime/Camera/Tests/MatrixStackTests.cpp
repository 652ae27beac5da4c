// Immediate matrices: the fixed-depth stacks and the pixel matrix.
#include <gtest/gtest.h>

#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 0, 0));
    return m;
}

TEST(MatrixStack, PopWithoutPushIsRefusedAndLeavesTheIdentity)
{
    MatrixStack stack;
    LogRecorder log;
    stack.Pop();
    EXPECT_EQ(1, log.Count(kLogTypeError, "Matrix stack empty"));
    EXPECT_EQ(1, stack.GetDepth());
    EXPECT_TRUE(stack.GetMatrix() == Matrix4x4f::identity);
}

TEST(MatrixStack, TheSixteenthPushIsRefusedAndEarlierOnesSurvive)
{
    MatrixStack stack;
    LogRecorder log;
    for (int i = 1; i <= 15; ++i)
        stack.Push(Translation(float(i)));
    EXPECT_EQ(0, log.Count(kLogTypeError, "Matrix stack full depth reached"));
    stack.Push(Translation(16));
    EXPECT_EQ(1, log.Count(kLogTypeError, "Matrix stack full depth reached"));
    // Popping walks back down through the pushed matrices.
    for (int i = 15; i >= 1; --i)
    {
        stack.Pop();
        EXPECT_FLOAT_EQ(float(i), stack.GetMatrix().GetPosition().x);
    }
    EXPECT_EQ(0, log.Count(kLogTypeError, "Matrix stack empty"));
}

TEST(MatrixStack, AScriptPopWithoutPushSetsTheDeviceToTheTops)
{
    TestGfxDevice device;
    device.SetViewMatrix(Translation(7));
    LogRecorder log;
    ScriptPopMatrices(device);
    EXPECT_EQ(3, log.Count(kLogTypeError, "Matrix stack empty"));
    EXPECT_TRUE(device.GetViewMatrix() == Matrix4x4f::identity);

    device.SetViewMatrix(Translation(3));
    ScriptPushMatrices(device);
    device.SetViewMatrix(Translation(9));
    ScriptPopMatrices(device);
    EXPECT_FLOAT_EQ(3, device.GetViewMatrix().GetPosition().x);
}

TEST(MatrixStack, ThePixelMatrixMapsTheRectangleOntoClipSpace)
{
    TestGfxDevice device;
    LoadPixelMatrix(Rectf(0, 0, 640, 480), device, true);
    const Matrix4x4f& p = device.GetProjectionMatrix();
    EXPECT_NEAR(-1.0f, p.MultiplyPoint3(Vector3f(0, 0, 0)).x, 1e-6f);
    EXPECT_NEAR(1.0f, p.MultiplyPoint3(Vector3f(640, 480, 0)).x, 1e-6f);
    EXPECT_NEAR(1.0f, p.MultiplyPoint3(Vector3f(640, 480, 0)).y, 1e-6f);
    // Depth -1 .. 100 (view-space z = -near .. -far) maps onto -1 .. 1.
    EXPECT_NEAR(-1.0f, p.MultiplyPoint3(Vector3f(0, 0, 1)).z, 1e-5f);
    EXPECT_NEAR(1.0f, p.MultiplyPoint3(Vector3f(0, 0, -100)).z, 1e-5f);
    EXPECT_TRUE(device.GetViewMatrix() == Matrix4x4f::identity);
}
} // namespace
