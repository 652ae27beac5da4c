#pragma once
// Fixtures of the camera tests: a renderer kind with settable local bounds, a behaviour that logs
// the camera and renderer messages it receives ("<name> OnPreRender") and may act on them, a
// recording device that keeps each clear, and helpers that build cameras and renderers on game
// objects.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"

class TestRenderer : public Renderer
{
    QUELLIN_OBJECT_CLASS(TestRenderer, Renderer)
public:
    TestRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(1, label, mode) {}
    void UpdateLocalAABB() override { m_Data.m_LocalAABB = localBounds; }
    // With a mesh, the renderer's node draws that mesh's sub-mesh (the base node draws nothing).
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    class Mesh* nodeMesh = nullptr;
    int32_t nodesAdded = 0;
};

class CameraProbe : public Behaviour
{
    QUELLIN_OBJECT_CLASS(CameraProbe, Behaviour)
public:
    CameraProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Tells the game object a component wants OnWillRenderObject.
    uint32_t GetSupportedMessages() override { return wantsWillRender ? 0x10u : 0u; }

    std::string name = "probe";
    bool wantsWillRender = true;
    // Runs after the message is logged, with the message's name.
    std::function<void(const char*)> onMessage;

    static void InitializeClass();
};

// What the probes received, in order.
std::vector<std::string>& ProbeLog();

void RegisterCameraTestClasses();

// A device that keeps the flags and colour of every clear.
class ClearRecordingDevice : public TestGfxDevice
{
public:
    struct ClearCall
    {
        uint32_t flags;
        float color[4];
        RectInt scissor;
    };
    void Clear(uint32_t flags, const float color[4], float, uint32_t) override
    {
        clears.push_back(ClearCall{flags, {color[0], color[1], color[2], color[3]}, scissorOn ? scissor : RectInt{}});
    }
    void SetScissorRect(const RectInt& rect) override
    {
        scissor = rect;
        scissorOn = true;
    }
    void DisableScissor() override { scissorOn = false; }
    bool IsScissorEnabled() const override { return scissorOn; }
    RectInt GetScissorRect() const override { return scissor; }
    RectInt scissor = {};
    bool scissorOn = false;
    std::vector<ClearCall> clears;
};

// Installs an 800 x 600 screen for the scope (and takes the hooks away after).
struct ScreenScope
{
    explicit ScreenScope(int32_t width = 800, int32_t height = 600);
    ~ScreenScope();
};

// Fresh render settings installed as the active scene's for the scope (the previous ones put back
// after).
struct SceneSettingsScope
{
    SceneSettingsScope();
    ~SceneSettingsScope();
    RenderSettings* settings;
    Object* previous;
};

GameObject* MakeCameraObject(const char* name, Camera** outCamera, float depth = 0);
TestRenderer* MakeRenderer(const char* name, const Vector3f& position, uint32_t layer = 0);
// Destroys the game object with everything on it.
void DestroyObject(GameObject* go);
