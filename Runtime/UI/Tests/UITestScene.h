#pragma once
// The UI tests' fixture: a device that keeps buffer bytes and draws, a 320 x 240 screen through
// the camera hooks, and helpers that build rect-transform objects with canvases, renderers,
// quads and materials. Everything made is destroyed at the end of the test, before the engine's
// own device is put back.

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

class UITestDevice : public TestGfxDevice
{
public:
    struct Draw
    {
        GfxBuffer* indices;
        DrawBuffersRange range;
    };
    void UpdateBuffer(GfxBuffer* buffer, int32_t, int32_t, uint32_t size, const void* data, uint32_t) override
    {
        auto* test = static_cast<TestGfxBuffer*>(buffer);
        if (data != nullptr)
            test->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        else
            test->bytes.resize(size);
        test->SetBufferSize(size);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo&) override
    {
        return reinterpret_cast<VertexDeclaration*>(&m_Declaration);
    }
    void DrawBuffers(GfxBuffer* indices, const VertexStreamSource*, int32_t, const DrawBuffersRange* ranges,
                     int32_t count, VertexDeclaration*) override
    {
        for (int32_t i = 0; i < count; ++i)
            draws.push_back(Draw{indices, ranges[i]});
    }
    std::vector<Draw> draws;

private:
    int m_Declaration = 0;
};

class UIScene : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a rect transform under `parent` (none: a root), anchored at the parent's
    // lower-left corner with its pivot there too, at `position` with `size`.
    GameObject* MakeUIObject(const char* name, GameObject* parent, Vector2f position = Vector2f(0, 0),
                             Vector2f size = Vector2f(100, 100));
    // mode < 0 leaves the render mode alone (a nested canvas's setter would change its root's).
    UI::Canvas* AddCanvas(GameObject* go, int32_t mode);
    UI::CanvasRenderer* AddRenderer(GameObject* go, Mesh* mesh, Material* material);
    UI::CanvasGroup* AddGroup(GameObject* go, float alpha);
    // A quad of w x h from (0, 0), four vertices and six indices.
    Mesh* Quad(float w, float h);
    Material* NewMaterial();
    // The UI work of one frame: layout, the will-render step and the end of every batch build.
    void Frame();
    RectTransform& Rect(GameObject* go) { return *go->QueryComponent<RectTransform>(); }
    static void Complete(UI::Canvas& canvas);
    const std::vector<uint8_t>& VertexBytes(UI::Canvas& canvas);
    const std::vector<uint8_t>& IndexBytes(UI::Canvas& canvas);

    UITestDevice device;
    std::vector<GameObject*> roots;
    std::vector<Object*> assets;

private:
    SavedGfxDevices m_Saved;
};
