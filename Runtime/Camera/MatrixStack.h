#pragma once
// Immediate matrices: simple transforms put on the device for immediate drawing (full-screen
// passes, GUI, blits), guards that save and restore the device's matrices around such drawing, and
// the fixed-depth stacks behind the script-level push and pop of the device matrices.
//
//     {
//         SavedDeviceMatrices saved(device);      // restored (and clip planes re-derived) on exit
//         LoadPixelMatrix(Rectf(0, 0, 640, 480), device, true);
//         ...
//     }
//     ScriptPushMatrices(device);  ...  ScriptPopMatrices(device);
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

class GfxDevice;

// 16 slots; construction leaves depth 1 with the identity on top. Up to 15 pushes can be
// outstanding; overflow and underflow are refused with a logged error.
class MatrixStack
{
public:
    enum
    {
        kSlotCount = 16
    };
    MatrixStack();
    void Push(const Matrix4x4f& matrix);
    void Pop();
    const Matrix4x4f& GetMatrix() const { return m_Slots[m_Depth - 1]; }
    int32_t GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Slots[kSlotCount];
    int32_t m_Depth;
};

// Projection: orthographic over the rectangle, near -1, far 100; with setView the view becomes the
// identity. The world matrix is not touched.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setView);
// Orthographic 0..1 in x and y; view identity.
void LoadOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane);
// The screen's rectangle as the viewport, then LoadPixelMatrix over it.
void LoadFullScreenPixelMatrix(GfxDevice& device, int32_t screenWidth, int32_t screenHeight);
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);

class SavedDeviceMatrices
{
public:
    explicit SavedDeviceMatrices(GfxDevice& device);
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

class SavedViewProjection
{
public:
    explicit SavedViewProjection(GfxDevice& device);
    ~SavedViewProjection();
    SavedViewProjection(const SavedViewProjection&) = delete;
    SavedViewProjection& operator=(const SavedViewProjection&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};

// The three script stacks (world, view, projection).
MatrixStack& GetScriptWorldStack();
MatrixStack& GetScriptViewStack();
MatrixStack& GetScriptProjectionStack();
void ScriptPushMatrices(GfxDevice& device);
void ScriptPopMatrices(GfxDevice& device);
