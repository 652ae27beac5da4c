#pragma once
// Fixtures of the material tests: shaders built from a stored form (properties, passes with
// render state reading properties), and an OpenGL ES-coded test device that records the device
// states and program bindings pass application makes and whose programs come from a fake
// factory ("bad" in a program's text: unsupported; "glsl": a linked GLSL program).

#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Tests/RecordingDynamicDevice.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

struct RecordedStates
{
    std::vector<std::unique_ptr<DeviceBlendState>> blends;
    std::vector<std::unique_ptr<DeviceDepthState>> depths;
    std::vector<std::unique_ptr<DeviceStencilState>> stencils;
    std::vector<std::unique_ptr<DeviceRasterState>> rasters;
};

class RecordingShaderDevice : public RecordingDynamicDevice
{
public:
    RecordingShaderDevice();
    ~RecordingShaderDevice() override;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override { blend = state; }
    void SetDepthState(const DeviceDepthState* state) override { depth = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t reference) override
    {
        stencil = state;
        stencilRef = reference;
    }
    void SetShadersMainThread(const GfxShadersSetup& shaders, const ShaderPropertySheet* local,
                              const ShaderPropertySheet* global) override;

    RecordedStates created;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    int32_t stencilRef = -1;
    GfxShadersSetup bound = {};
    int bindCount = 0;
    // Set: the next raster-state change throws (a failing application).
    bool throwOnRaster = false;
};

// Installs the device and the fake program factory for the scope.
class ShaderDeviceScope
{
public:
    ShaderDeviceScope();
    ~ShaderDeviceScope();
    RecordingShaderDevice device;
};

struct TestProperty
{
    const char* name;
    int32_t type; // SerializedPropertyType
    float value[4];
    const char* defaultTexture = "";
    uint32_t flags = 0;
};

SerializedSubProgram FakeVariant(const char* code, std::initializer_list<const char*> keywords = {});
// A pass with one vertex and one fragment variant.
SerializedPass FakePass(const char* name, const char* lightMode = nullptr);
SerializedShader ShaderForm(const char* name, const std::vector<TestProperty>& properties,
                            std::vector<SerializedPass> passes = {FakePass("P")});
// A shader read from its stored bytes and awoken (built).
Shader* MakeShader(const SerializedShader& parsed);
