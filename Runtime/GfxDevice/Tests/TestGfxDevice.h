#pragma once
// TestGfxDevice: a device for tests that answers every back-end operation plainly, makes vertex
// and index buffers in memory, and counts the calls tests check.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

class TestGfxBuffer : public GfxBuffer
{
public:
    explicit TestGfxBuffer(GfxBufferKind kind) : GfxBuffer(kind) {}
    std::vector<uint8_t> bytes;
};

// Base: GfxDevice, or GfxThreadableDevice for a device the render thread may drive.
template<class Base>
class TestGfxDeviceOn : public Base
{
public:
    explicit TestGfxDeviceOn(int32_t renderer = kGfxRendererOpenGLES3x) { this->m_Renderer = renderer; }
    ~TestGfxDeviceOn() override
    {
        this->ReleaseDeviceResources();
        FreeDepthStates();
        for (TestGfxBuffer* buffer : buffers)
            delete buffer;
    }

    // What the tests count.
    std::vector<std::string> calls;
    int beginPluginRendering = 0;
    int endPluginRendering = 0;
    int endBufferWrites = 0;
    bool failColorSurfaces = false;
    bool valid = true;
    bool recovers = true;
    RectInt viewport = {0, 0, 0, 0};
    std::vector<TestGfxBuffer*> buffers;

    void BeginPluginRendering() override
    {
        ++beginPluginRendering;
        calls.push_back("BeginPluginRendering");
    }
    void EndPluginRendering() override
    {
        ++endPluginRendering;
        calls.push_back("EndPluginRendering");
    }

    GfxBuffer* CreateVertexBuffer() override { return MakeBuffer(kGfxBufferVertex); }
    GfxBuffer* CreateIndexBuffer() override { return MakeBuffer(kGfxBufferIndex); }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                      uint32_t flags) override
    {
        auto* test = static_cast<TestGfxBuffer*>(buffer);
        test->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        test->SetBufferSize(size);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override
    {
        auto* test = static_cast<TestGfxBuffer*>(buffer);
        if (test->bytes.size() < offset + size)
            test->bytes.resize(offset + size);
        return test->bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override
    {
        ++endBufferWrites;
        calls.push_back("EndBufferWrite " + std::to_string(bytesWritten));
    }
    void DeleteBuffer(GfxBuffer* buffer) override { this->UnregisterBuffer(buffer); }

    void Clear(uint32_t, const float[4], float, uint32_t) override { calls.push_back("Clear"); }
    const DeviceBlendState* CreateBlendState(const GfxBlendState&) override { return &m_Blend; }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        calls.push_back("CreateDepthState");
        m_Depth.push_back(new DeviceDepthState{state});
        return m_Depth.back();
    }
    const DeviceStencilState* CreateStencilState(const GfxStencilState&) override { return &m_Stencil; }
    const DeviceRasterState* CreateRasterState(const GfxRasterState&) override { return &m_Raster; }
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState* state) override { lastDepthState = state; }
    void SetStencilState(const DeviceStencilState*, int32_t) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool) override {}
    void SetForceCullMode(int32_t) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetOddNegativeScale(bool odd) override { oddNegativeScale = odd; }
    void SetViewport(const RectInt& rect) override { viewport = rect; }
    RectInt GetViewport() const override { return viewport; }
    void SetScissorRect(const RectInt&) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return {}; }
    void SetTextures(int32_t, int32_t, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureID, int32_t, int32_t, int32_t, int32_t, float, bool, int32_t) override {}
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override { ++propertiesCopied; }
    void SetShadersMainThread(const GfxShadersSetup&, const ShaderPropertySheet*, const ShaderPropertySheet*) override
    {
    }
    bool IsShaderActive(int32_t) const override { return false; }
    void DestroySubProgram(GfxSubProgram* subProgram) override { delete subProgram; }
    void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc*, DynamicVBOGeometryJobReleaseFunc*,
                                        DynamicVBOGeometryJobSet*, uint32_t, int32_t, DynamicVBOChunkHandle*) override
    {
    }
    void BeginDynamicBatching(const uint32_t*, uint32_t, uint32_t, int32_t, uint32_t, uint32_t, int32_t) override {}
    void DynamicBatchMesh(const DynamicBatchMatrix&, const DynamicBatchVertexData&, uint32_t, uint32_t, const uint16_t*,
                          uint32_t, uint32_t) override
    {
    }
    void EndDynamicBatching(uint32_t) override {}
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t) const override { return nullptr; }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return nullptr; }
    int32_t GetActiveRenderTargetCount() const override { return 1; }
    uint32_t RenderSurfaceStructMemorySize(bool, const RenderSurfaceBase*) const override
    {
        return sizeof(RenderSurfaceBase) + 16;
    }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase*, int32_t) override { return !failColorSurfaces; }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, int32_t) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase*) override { calls.push_back("DestroyRenderSurfacePlatform"); }
    void SetRenderSurfaceFlags(RenderSurfaceBase*, uint32_t, uint32_t) override {}
    void UploadTexture2D(TextureID, int32_t, const uint8_t*, uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                         int32_t) override
    {
    }
    void UploadTextureSubData2D(TextureID, const uint8_t*, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t) override
    {
    }
    void UploadTextureCube(TextureID, const uint8_t*, uint32_t, uint32_t, int32_t, int32_t, int32_t, uint32_t,
                           int32_t) override
    {
    }
    void UploadTexture3D(TextureID, const uint8_t*, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override
    {
    }
    void DeleteTexture(TextureID) override {}
    int32_t GetFramePresentMode() override { return 1; }
    void BeginFrame() override
    {
        this->m_InsideFrame = true;
        calls.push_back("BeginFrame");
    }
    void EndFrame() override
    {
        this->m_InsideFrame = false;
        calls.push_back("EndFrame");
    }
    void PresentFrameOnDevice() override {}
    void DynamicVBONewFrame(uint16_t) override {}
    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override
    {
        calls.push_back("HandleInvalidState");
        valid = recovers;
        return recovers;
    }
    void FinishCommands() override {}
    void ImmediateShape(float, float, float, float, int32_t) override {}
    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int32_t, float, float, float) override {}
    void ImmediateBegin(int32_t, const VertexChannelsInfo*) override {}
    void ImmediateEnd() override {}
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return true; }
    bool ReadbackImage(ImageReference&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return true; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, int32_t, int32_t, int32_t, int32_t) override {}
    void BeforeDrawCall() override {}
    void ReloadResources() override {}
    DynamicVBO* CreateDynamicVBO() override { return nullptr; }
    void SetRenderTargets(const RenderTargetSetup&) override {}

    const DeviceDepthState* lastDepthState = nullptr;
    bool oddNegativeScale = false;
    int propertiesCopied = 0;

private:
    GfxBuffer* MakeBuffer(GfxBufferKind kind)
    {
        auto* buffer = new TestGfxBuffer(kind);
        buffers.push_back(buffer);
        this->RegisterBuffer(buffer);
        return buffer;
    }

    DeviceBlendState m_Blend = {};
    std::vector<DeviceDepthState*> m_Depth;
    DeviceStencilState m_Stencil = {};
    DeviceRasterState m_Raster = {};

public:
    void FreeDepthStates()
    {
        for (DeviceDepthState* state : m_Depth)
            delete state;
        m_Depth.clear();
    }
};

using TestGfxDevice = TestGfxDeviceOn<GfxDevice>;
