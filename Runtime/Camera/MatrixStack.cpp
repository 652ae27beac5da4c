#include "Runtime/Camera/MatrixStack.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

MatrixStack::MatrixStack() : m_Depth(1)
{
    for (Matrix4x4f& slot : m_Slots)
        slot.SetIdentity();
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kSlotCount)
    {
        LogMessage("Matrix stack full depth reached", 0, "", __LINE__, kLogModeError, 0);
        return;
    }
    // The pushed matrix goes into the current top slot, then the top moves up: after a pop the
    // top holds it again.
    m_Slots[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        LogMessage("Matrix stack empty", 0, "", __LINE__, kLogModeError, 0);
        return;
    }
    --m_Depth;
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setView)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    if (setView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadFullScreenPixelMatrix(GfxDevice& device, int32_t screenWidth, int32_t screenHeight)
{
    const Rectf rect(0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    device.SetViewport(RectfToRectInt(rect));
    LoadPixelMatrix(rect, device, true);
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    device.SetViewport(RectfToRectInt(rect));
}

SavedDeviceMatrices::SavedDeviceMatrices(GfxDevice& device)
    : m_Device(device)
    , m_World(device.GetWorldMatrix())
    , m_View(device.GetViewMatrix())
    , m_Projection(device.GetProjectionMatrix())
{
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    Camera::SetClipPlanes(m_Device);
}

SavedViewProjection::SavedViewProjection(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

SavedViewProjection::~SavedViewProjection()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    Camera::SetClipPlanes(m_Device);
}

MatrixStack& GetScriptWorldStack()
{
    static MatrixStack s_Stack;
    return s_Stack;
}

MatrixStack& GetScriptViewStack()
{
    static MatrixStack s_Stack;
    return s_Stack;
}

MatrixStack& GetScriptProjectionStack()
{
    static MatrixStack s_Stack;
    return s_Stack;
}

void ScriptPushMatrices(GfxDevice& device)
{
    GetScriptViewStack().Push(device.GetViewMatrix());
    GetScriptWorldStack().Push(device.GetWorldMatrix());
    GetScriptProjectionStack().Push(device.GetProjectionMatrix());
}

void ScriptPopMatrices(GfxDevice& device)
{
    GetScriptWorldStack().Pop();
    GetScriptViewStack().Pop();
    GetScriptProjectionStack().Pop();
    device.SetProjectionMatrix(GetScriptProjectionStack().GetMatrix());
    device.SetViewMatrix(GetScriptViewStack().GetMatrix());
    device.SetWorldMatrix(GetScriptWorldStack().GetMatrix());
}
