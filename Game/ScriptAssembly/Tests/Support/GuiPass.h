#pragma once
// GUI passes for the drawing tests: a behaviour whose OnGUI runs the test's drawing function, a
// graphics device that records the immediate-mode calls (vertex lines) it receives, and a fixture
// that installs both, feeds input events through the GUI manager and repaints.
//
//     class LineDrawingTest : public GuiPassTest {};
//     TEST_F(LineDrawingTest, ...) { Draw([] { LineDrawing::DrawGLLine(a, b, c, 4); }); Repaint(); }
//
// Drawing functions are plain functions (no captures): what they need lives in static fields.
#include <vector>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/IMGUI/InputEvent.h"

namespace ScriptAssemblyTests
{
using DrawFunction = void (*)();

// One OnGUI call per pass (no automatic layout), running `draw` when set.
class GuiPassProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(GuiPassProbe, QuellinEngine::CodeBehaviour);

public:
    int32_t passes;
    void OnGUI();

    static inline DrawFunction draw = nullptr;
};

struct RecordedShape
{
    int32_t topology;
    float color[4];
    std::vector<Vector3f> vertices;
};

class ImmediateRecordingDevice : public TestGfxDevice
{
public:
    void ImmediateBegin(int32_t topology, const VertexChannelsInfo*) override
    {
        shapes.push_back(RecordedShape{topology, {1, 1, 1, 1}, {}});
        open = true;
    }
    void ImmediateColor(float r, float g, float b, float a) override
    {
        if (!shapes.empty())
        {
            float* c = shapes.back().color;
            c[0] = r, c[1] = g, c[2] = b, c[3] = a;
        }
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        if (!shapes.empty())
            shapes.back().vertices.push_back(Vector3f(x, y, z));
    }
    void ImmediateEnd() override { open = false; }
    // The GUI puts its matrix into the projection on every change in a repaint.
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        TestGfxDevice::SetProjectionMatrix(matrix);
        projections.push_back(matrix);
    }

    std::vector<RecordedShape> shapes;
    std::vector<Matrix4x4f> projections;
    bool open = false;
};

class GuiPassTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The drawing of every following pass.
    static void Draw(DrawFunction function) { GuiPassProbe::draw = function; }
    // A repaint of display 0 (the recorded shapes of earlier passes are dropped first).
    void Repaint();
    // One input event through the manager, then the repaint.
    void Send(InputEvent event);
    void DoubleClick(float x, float y);
    void Key(uint16_t keyCode);

    ImmediateRecordingDevice device;
    SavedGfxDevices saved;
    static inline scriptrt::Ref<QuellinEngine::GameObject> holder;
    static inline scriptrt::Ref<GuiPassProbe> probe;
    static inline scriptrt::Ref<QuellinEngine::Material> material;
};
} // namespace ScriptAssemblyTests
