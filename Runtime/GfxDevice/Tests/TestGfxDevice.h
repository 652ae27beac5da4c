#pragma once
// TestGfxDevice: a device for tests that answers every back-end operation plainly, makes vertex
// and index buffers in memory, and counts the calls tests check. RecordingGfxDevice (at the end)
// records every operation with its arguments.

#include <cstring>
#include <string>
#include <type_traits>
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
        // Buffers still alive leave the device's list before they go.
        for (TestGfxBuffer* buffer : buffers)
        {
            if (buffer->m_ListNode.IsInList())
                this->UnregisterBuffer(buffer);
            delete buffer;
        }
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
    void SetTextureParams(TextureID, int32_t, int32_t, int32_t, int32_t, float, bool, int32_t, int32_t) override {}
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

// The main and real devices as they were when made (the engine start-up's device client, in a test
// program that starts the engine); a fixture that puts its own device in gives them back with
// Restore, so that the engine's shut-down still finds and destroys its own.
struct SavedGfxDevices
{
    GfxDevice* main = GetGfxDevicePointer();
    // The real-device pointer falls back to the main device when none is registered; that
    // fallback is not a registration to give back.
    GfxDevice* real = GetRealGfxDevicePointer() != main ? GetRealGfxDevicePointer() : nullptr;

    void Restore() const
    {
        SetRealGfxDevice(real);
        SetGfxDevice(main);
    }
};

// RecordingGfxDevice: a test device the render thread may drive, recording every operation it
// receives with its arguments (payloads as size and checksum, surfaces and states by what they
// describe, so that two devices given the same calls keep equal records). The threaded device
// tests compare what arrives through the command stream with what arrives directly.
class RecordingGfxDevice : public TestGfxDeviceOn<GfxThreadableDevice>
{
public:
    using Base = TestGfxDeviceOn<GfxThreadableDevice>;

    // A 640 x 480 back buffer.
    RecordingGfxDevice()
    {
        m_BackBufferColor = AllocRenderSurface(true, nullptr);
        m_BackBufferDepth = AllocRenderSurface(false, nullptr);
        for (RenderSurfaceBase* surface : {m_BackBufferColor, m_BackBufferDepth})
        {
            surface->width = 640;
            surface->height = 480;
            surface->backBuffer = 1;
        }
        m_BackBufferColor->colorSurface = 1;
    }

    std::vector<std::string> record;
    // The last texture payload's address (by-pointer uploads keep the caller's memory).
    const uint8_t* lastUploadData = nullptr;

    template<class... Args>
    void Rec(const char* name, const Args&... args)
    {
        std::string line = name;
        ((line += ' ', line += Text(args)), ...);
        record.push_back(line);
    }
    static std::string Text(const std::string& value) { return value; }
    static std::string Text(const char* value) { return value != nullptr ? value : "(null)"; }
    static std::string Text(bool value) { return value ? "true" : "false"; }
    static std::string Text(float value) { return std::to_string(value); }
    template<class T>
    static std::string Text(const T& value)
    {
        if constexpr (std::is_pointer_v<T>)
            return value != nullptr ? "ptr" : "null";
        else
            return std::to_string(value);
    }
    // Size and checksum of a block of bytes.
    static std::string Bytes(const void* data, size_t size)
    {
        if (data == nullptr)
            return "null/" + std::to_string(size);
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 16777619u;
        return std::to_string(size) + "#" + std::to_string(hash);
    }
    static std::string Surface(const RenderSurfaceBase* surface)
    {
        if (surface == nullptr)
            return "nosurface";
        return "surface(" + std::to_string(surface->textureID) + "," + std::to_string(surface->width) + "x" +
               std::to_string(surface->height) + (surface->backBuffer ? ",back" : "") + ")";
    }
    template<class T>
    static std::string State(const T* state)
    {
        return state != nullptr ? Bytes(&state->sourceState, sizeof(state->sourceState)) : "nostate";
    }
    std::string Buffer(const GfxBuffer* buffer) const
    {
        for (size_t i = 0; i < buffers.size(); ++i)
            if (buffers[i] == buffer)
                return "buffer" + std::to_string(i);
        return buffer != nullptr ? "foreign-buffer" : "nobuffer";
    }

    void InvalidateState() override { Rec("InvalidateState"); }
    void SetMaxBufferedFrames(int32_t frames) override
    {
        Base::SetMaxBufferedFrames(frames);
        Rec("SetMaxBufferedFrames", frames);
    }
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override
    {
        Rec("Clear", flags, Bytes(color, 16), depth, stencil);
    }
    void SetInvertProjectionMatrix(bool enable) override { Rec("SetInvertProjectionMatrix", enable); }
    void BlendBarrier() override { Rec("BlendBarrier"); }
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        Rec("CreateBlendState", Bytes(&state, sizeof(state)));
        return Base::CreateBlendState(state);
    }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        Rec("CreateDepthState", Bytes(&state, sizeof(state)));
        return Base::CreateDepthState(state);
    }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        Rec("CreateStencilState", Bytes(&state, sizeof(state)));
        return Base::CreateStencilState(state);
    }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        Rec("CreateRasterState", Bytes(&state, sizeof(state)));
        return Base::CreateRasterState(state);
    }
    void SetBlendState(const DeviceBlendState* state) override { Rec("SetBlendState", State(state)); }
    void SetRasterState(const DeviceRasterState* state) override { Rec("SetRasterState", State(state)); }
    void SetDepthState(const DeviceDepthState* state) override
    {
        Base::SetDepthState(state);
        Rec("SetDepthState", State(state));
    }
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override
    {
        Rec("SetStencilState", State(state), stencilRef);
    }
    void SetSRGBWrite(bool enable) override { Rec("SetSRGBWrite", enable); }
    void SetUserBackfaceMode(bool enable) override { Rec("SetUserBackfaceMode", enable); }
    void SetForceCullMode(int32_t mode) override { Rec("SetForceCullMode", mode); }
    void SetWireframe(bool enable) override { Rec("SetWireframe", enable); }
    void SetWorldMatrix(const Matrix4x4f& matrix) override { Rec("SetWorldMatrix", Bytes(&matrix, 64)); }
    void SetViewMatrix(const Matrix4x4f& matrix) override { Rec("SetViewMatrix", Bytes(&matrix, 64)); }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { Rec("SetProjectionMatrix", Bytes(&matrix, 64)); }
    void UpdateViewProjectionMatrix() override { Rec("UpdateViewProjectionMatrix"); }
    void SetOddNegativeScale(bool odd) override
    {
        Base::SetOddNegativeScale(odd);
        Rec("SetOddNegativeScale", odd);
    }
    void SetViewport(const RectInt& rect) override
    {
        Base::SetViewport(rect);
        Rec("SetViewport", rect.x, rect.y, rect.width, rect.height);
    }
    void SetScissorRect(const RectInt& rect) override
    {
        Rec("SetScissorRect", rect.x, rect.y, rect.width, rect.height);
    }
    void DisableScissor() override { Rec("DisableScissor"); }
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* textures) override
    {
        Rec("SetTextures", stage, count, Bytes(textures, static_cast<size_t>(count) * 12));
    }
    void SetTextureParams(TextureID texture, int32_t dimension, int32_t filter, int32_t wrap, int32_t aniso,
                          float mipBias, bool hasMips, int32_t colorSpace, int32_t depthCompareMode) override
    {
        Rec("SetTextureParams", texture, dimension, filter, wrap, aniso, mipBias, hasMips, colorSpace,
            depthCompareMode);
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override { Rec("SetShaderPropertiesCopied"); }
    void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* values) override
    {
        std::string text;
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
            text += std::to_string(reinterpret_cast<uintptr_t>(programs[stage])) + "/" +
                    std::to_string(reinterpret_cast<uintptr_t>(parameters[stage])) + "/" +
                    (values[stage] != nullptr ? "v" : "-") + ";";
        Rec("SetShadersThreadable", text);
    }
    void DestroySubProgram(GfxSubProgram* subProgram) override
    {
        Rec("DestroySubProgram");
        Base::DestroySubProgram(subProgram);
    }
    void UpdateConstantBuffer(int32_t id, uint32_t size, const void* data) override
    {
        Rec("UpdateConstantBuffer", id, Bytes(data, size));
    }
    void AddSetPassCallStat() override
    {
        Base::AddSetPassCallStat();
        Rec("AddSetPassCallStat");
    }
    GfxBuffer* CreateVertexBuffer() override
    {
        Rec("CreateVertexBuffer");
        return Base::CreateVertexBuffer();
    }
    GfxBuffer* CreateIndexBuffer() override
    {
        Rec("CreateIndexBuffer");
        return Base::CreateIndexBuffer();
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                      uint32_t flags) override
    {
        Rec("UpdateBuffer", Buffer(buffer), usage, mode, flags, Bytes(data, size));
        if (data != nullptr)
            Base::UpdateBuffer(buffer, usage, mode, size, data, flags);
        else
            buffer->SetBufferSize(size);
    }
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override
    {
        auto* test = static_cast<TestGfxBuffer*>(buffer);
        Rec("EndBufferWrite", Buffer(buffer), bytesWritten, Bytes(test->bytes.data(), test->bytes.size()));
        Base::EndBufferWrite(buffer, bytesWritten);
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        Rec("DeleteBuffer", Buffer(buffer));
        Base::DeleteBuffer(buffer);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        std::string text;
        for (int32_t i = 0; i < streamCount; ++i)
            text += Buffer(streams[i].buffer) + ":" + std::to_string(streams[i].stride) + ";";
        Rec("DrawBuffers", Buffer(indexBuffer), text, Bytes(ranges, static_cast<size_t>(rangeCount) * 28), declaration);
    }
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override
    {
        Rec("ResolveColorSurface", Surface(source), Surface(destination));
    }
    void DiscardContents(RenderSurfaceBase* surface) override { Rec("DiscardContents", Surface(surface)); }
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t setBits, uint32_t keepMask) override
    {
        Rec("SetRenderSurfaceFlags", Surface(surface), setBits, keepMask);
    }
    void GenerateMips(RenderSurfaceBase* surface) override { Rec("GenerateMips", Surface(surface)); }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        std::string text;
        for (int32_t i = 0; i < setup.colorCount; ++i)
            text += Surface(setup.color[i]) + ";";
        Rec("SetRenderTargets", setup.colorCount, text, Surface(setup.depth), setup.mipLevel, setup.cubemapFace);
    }
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, uint32_t size, int32_t width,
                         int32_t height, int32_t format, int32_t mips, uint32_t flags, int32_t colorSpace) override
    {
        lastUploadData = data;
        Rec("UploadTexture2D", texture, dimension, Bytes(data, size), width, height, format, mips, flags, colorSpace);
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t size, int32_t mip, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t format, int32_t colorSpace) override
    {
        lastUploadData = data;
        Rec("UploadTextureSubData2D", texture, Bytes(data, size), mip, x, y, width, height, format, colorSpace);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t size, uint32_t faceSize, int32_t edge,
                           int32_t format, int32_t mips, uint32_t flags, int32_t colorSpace) override
    {
        lastUploadData = data;
        Rec("UploadTextureCube", texture, Bytes(data, size), faceSize, edge, format, mips, flags, colorSpace);
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t size, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mips, uint32_t flags) override
    {
        lastUploadData = data;
        Rec("UploadTexture3D", texture, Bytes(data, size), width, height, depth, format, mips, flags);
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, uint32_t size, uint32_t sliceSize, int32_t width,
                              int32_t height, int32_t depth, int32_t format, int32_t mips, uint32_t flags,
                              int32_t colorSpace) override
    {
        lastUploadData = data;
        Rec("UploadTexture2DArray", texture, Bytes(data, size), sliceSize, width, height, depth, format, mips, flags,
            colorSpace);
    }
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint32_t size, uint32_t faceSize, int32_t edge,
                                int32_t count, int32_t format, int32_t mips, uint32_t flags,
                                int32_t colorSpace) override
    {
        lastUploadData = data;
        Rec("UploadTextureCubeArray", texture, Bytes(data, size), faceSize, edge, count, format, mips, flags,
            colorSpace);
    }
    void DeleteTexture(TextureID texture) override { Rec("DeleteTexture", texture); }
    void CopyTexture(TextureID source, TextureID destination) override { Rec("CopyTexture", source, destination); }
    void CopyTextureElement(TextureID source, int32_t element, int32_t mip, TextureID destination,
                            int32_t destinationElement, int32_t destinationMip) override
    {
        Rec("CopyTextureElement", source, element, mip, destination, destinationElement, destinationMip);
    }
    void CopyTextureRegion(TextureID source, int32_t element, int32_t mip, int32_t x, int32_t y, int32_t width,
                           int32_t height, TextureID destination, int32_t destinationElement, int32_t destinationMip,
                           int32_t destinationX, int32_t destinationY) override
    {
        Rec("CopyTextureRegion", source, element, mip, x, y, width, height, destination, destinationElement,
            destinationMip, destinationX, destinationY);
    }
    void BeginFrame() override
    {
        Base::BeginFrame();
        Rec("BeginFrame");
    }
    void EndFrame() override
    {
        Base::EndFrame();
        Rec("EndFrame");
    }
    void PresentFrame() override { Rec("PresentFrame"); }
    void PresentFrameOnDevice() override { Rec("PresentFrameOnDevice"); }
    void FlushCommands() override { Rec("FlushCommands"); }
    void FinishCommands() override { Rec("FinishCommands"); }
    void ImmediateVertex(float x, float y, float z) override { Rec("ImmediateVertex", x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { Rec("ImmediateNormal", x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { Rec("ImmediateColor", r, g, b, a); }
    void ImmediateTexCoordAll(float x, float y, float z) override { Rec("ImmediateTexCoordAll", x, y, z); }
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override
    {
        Rec("ImmediateTexCoord", unit, x, y, z);
    }
    void ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels) override
    {
        Rec("ImmediateBegin", topology, Bytes(channels, sizeof(VertexChannelsInfo)));
    }
    void ImmediateEnd() override { Rec("ImmediateEnd"); }
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        Rec("GrabIntoRenderTexture", Surface(surface), x, y, width, height);
    }
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba) override
    {
        Rec("CaptureScreenshot", left, bottom, width, height);
        rgba[0] = 42;
        return true;
    }
    void ResetFrameStats() override { Rec("ResetFrameStats"); }
    void BeginFrameStats() override { Rec("BeginFrameStats"); }
    void EndFrameStats() override { Rec("EndFrameStats"); }
    void SaveStats() override { Rec("SaveStats"); }
    void RestoreStats() override { Rec("RestoreStats"); }
    void SetGlobalDepthBias(float bias, float slope) override { Rec("SetGlobalDepthBias", bias, slope); }
    void DynamicVBONewFrame(uint16_t frame) override { Rec("DynamicVBONewFrame", frame); }
    void DrawNullGeometry(int32_t topology, int32_t vertices, int32_t instances) override
    {
        Rec("DrawNullGeometry", topology, vertices, instances);
    }
    void SetStereoTarget(int32_t eye) override { Rec("SetStereoTarget", eye); }
    void SetSinglePassStereo(int32_t mode) override { Rec("SetSinglePassStereo", mode); }
    void SetActiveDisplay(uint32_t display) override { Rec("SetActiveDisplay", display); }
    void SetTextureName(TextureID texture, const char* name) override { Rec("SetTextureName", texture, name); }
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override
    {
        Rec("SetRenderSurfaceName", Surface(surface), name);
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override { Rec("SetBufferName", Buffer(buffer), name); }
    void SetGpuProgramName(GpuProgram* program, const char* name) override
    {
        Rec("SetGpuProgramName", reinterpret_cast<uintptr_t>(program), name);
    }
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override
    {
        Rec("SetComputeBufferCounterValue", id, value);
    }
};
