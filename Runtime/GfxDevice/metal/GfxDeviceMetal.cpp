#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/DisplaySurfacesMetal.h"

#include <algorithm>
#include <new>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NativePluginList.h"
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"

namespace
{
// The descriptor classes, looked up by name once: every descriptor the back end makes comes
// from these class objects.
const char* const kMetalClassNames[] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLComputePipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
    "MTLCompileOptions",
};
const mtl::Class* s_MetalClasses[sizeof(kMetalClassNames) / sizeof(kMetalClassNames[0])];

void LoadMetalClasses()
{
    for (size_t i = 0; i < sizeof(kMetalClassNames) / sizeof(kMetalClassNames[0]); ++i)
        s_MetalClasses[i] = mtl::ClassNamed(kMetalClassNames[i]);
}

uint32_t RoundUpPow2(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result != 0x80000000u)
        result <<= 1;
    return result;
}
} // namespace

const mtl::Class* MetalClass(const char* name)
{
    for (size_t i = 0; i < sizeof(kMetalClassNames) / sizeof(kMetalClassNames[0]); ++i)
        if (std::strcmp(kMetalClassNames[i], name) == 0)
            return s_MetalClasses[i];
    return nullptr;
}

// ---- Capabilities ---------------------------------------------------------------------------------

void InitMetalGraphicsCaps(GraphicsCaps& caps, mtl::Device* device)
{
    PrintConsole("Initializing Metal device caps: %s\n", device->name().c_str());
    caps.rendererName = EngineString(device->name().c_str());
    caps.vendorName = EngineString("Apple");
    caps.driverName = EngineString("Metal");
    caps.driverVersion = EngineString("Metal");
    caps.deviceVersion = EngineString("Metal");
    caps.vendorID = caps.rendererID = 0;

    caps.shaderLevel = 40;
    // Normal, colour and tangent may be asked for although a mesh lacks them.
    caps.alwaysPresentVertexChannels = 0x86;
    caps.activeTier = 1;
    caps.videoMemoryMB =
        static_cast<float>(RoundUpPow2(static_cast<uint32_t>(std::max(GetPhysicalMemoryMB(), 1)))) / 4.0f;
    caps.maxTextureSize = 4096;
    caps.maxCubeMapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxMRTs = 4;
    caps.maxAnisoLevel = 16;
    caps.maxTexImageUnits = 16;
    caps.maxRandomWriteTargets = 8;
    caps.npotSupport = 2;
    caps.npotRenderTextureSupport = 2;
    caps.supportsImageEffects = true;

    // Reversed depth: the projection adjustment maps near to 1 and far to 0.
    caps.flipsProjectionY = false;
    caps.hasAnisoFilter = caps.hasMipLevelBias = caps.hasMipMaxLevel = true;
    caps.supports3DTextures = caps.supports2DArrayTextures = caps.supports3DRenderTextures = true;
    caps.supportsInstancing = caps.hasSRGBReadWrite = caps.hasMultiSample = true;
    caps.hasHalfFloatVertices = caps.hasNativeDepthTexture = caps.hasStencilInDepthTexture = true;
    caps.hasSeparateMRTBlend = caps.hasBlendMinMax = true;
    caps.hasResolveStoreAction = true;
    caps.hasTimerQuery = false;
    caps.isDesktopClassGPU = false;
    caps.isOpenGLES2 = false;

    // Texture formats by the engine's codes; the others stay unsupported so uploads decompress.
    for (int code = 0; code < kTexFormatCount; ++code)
    {
        const bool listed = (code >= 1 && code <= 8) || (code >= 13 && code <= 21) || (code >= 30 && code <= 33) ||
                            (code >= 41 && code <= 47);
        if (listed)
            caps.supportsTextureFormat[code] = true;
        if (code >= 48 && code <= 59)
            caps.supportsTextureFormat[code] = device->supportsFeatureSet(1);
    }
    caps.supportsTextureFormat[9] = false;
    static const int kRenderFormats[] = {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22};
    for (int code : kRenderFormats)
        caps.supportsRenderTextureFormat[code] = true;

    uint32_t mask = 0;
    const uint32_t candidates[] = {2, 4, 8};
    for (uint32_t n : candidates)
        if (!device->respondsToSupportsTextureSampleCount() || device->supportsTextureSampleCount(n))
            mask |= 1u << n;
    for (int i = 0; i < kRTFormatCount; ++i)
        caps.sampleCountMaskLinear[i] = caps.sampleCountMaskSRGB[i] = mask;
    for (int i = 0; i < kDepthFormatCount; ++i)
        caps.sampleCountMaskDepth[i] = mask;
}

// ---- Creation -------------------------------------------------------------------------------------

GfxDeviceMetal* CreateGfxDeviceMetal(MetalDisplay& display)
{
    LoadMetalClasses();
    PrintConsole("Init: screen size %ux%u\n", static_cast<unsigned>(display.GetWidth()),
                 static_cast<unsigned>(display.GetHeight()));
    if (display.GetDevice() == nullptr)
        return nullptr;
    InitMetalGraphicsCaps(GetGraphicsCaps(), display.GetDevice());
    RegisterGpuProgramCreatorsMetal();
    return new GfxDeviceMetal(display);
}

namespace
{
GfxDeviceMetal* s_CurrentMetalDevice = nullptr;
} // namespace

GfxDeviceMetal* GfxDeviceMetal::Current()
{
    return s_CurrentMetalDevice;
}

GfxDeviceMetal::GfxDeviceMetal(MetalDisplay& display) : m_Display(display)
{
    s_CurrentMetalDevice = this;
    if (s_MetalClasses[0] == nullptr)
        LoadMetalClasses();
    m_Renderer = kGfxRendererMetal;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_MaxBufferedFrames = 4;
    m_UserBackfaceMode = false;
    m_CanResolveDepth = display.GetDevice()->supportsFeatureSet(4);
    // Four permits: the fifth frame presented while four are still on the GPU waits.
    m_InFlight.Signal(m_MaxBufferedFrames);

    m_BackBufferColor = AllocRenderSurface(true, nullptr);
    m_BackBufferDepth = AllocRenderSurface(false, nullptr);
    for (RenderSurfaceBase* record : {m_BackBufferColor, m_BackBufferDepth})
    {
        record->samples = 1;
        record->dim = 2;
        record->backBuffer = 1;
    }
    m_BackBufferColor->colorSurface = 1;
    static_cast<RenderSurfaceMetal*>(m_BackBufferDepth)->depthFormat = 2;

    m_ConstantRing.SetDevice(display.GetDevice());
    m_ConstantRing.StartFrame(m_FrameNumber.load(), m_LastCompletedFrame.load());
    InvalidateState();
    m_Stats.ResetFrame();
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultStream = display.GetDevice()->newBufferWithBytes(ones, sizeof(ones), 0);

    m_Active.color[0] = m_BackBufferColor;
    m_Active.depth = m_BackBufferDepth;
    m_Active.colorCount = 1;
    m_Active.cubemapFace = -1;
    InvokeGfxDeviceEventCallbacks(GetMetalDevice(), kGfxRendererMetal, kGfxDeviceEventInitialize);
    PublishMetalPluginInterface();
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    ReleaseDisplayBlitMetal();
    InvokeGfxDeviceEventCallbacks(nullptr, kGfxRendererMetal, kGfxDeviceEventShutdown);
    if (m_RenderEncoder != nullptr || m_ParallelEncoder != nullptr)
        EndRenderEncoding();
    EndComputeEncoding();
    if (m_CommandBuffer != nullptr)
        CommitCommandBuffer(false);
    // Completion handlers of frames still on the GPU signal this device: wait for all of them
    // (every permit back) before it goes away.
    for (int32_t i = 0; i < 4; ++i)
        m_InFlight.WaitForSignal();
    m_Display.ReleaseSurfaces(*this);
    // The DynamicVBO is this device's own and its buffers are the device's: they go while the
    // device can still delete them (the base release only forgets the pointer).
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
    ReleaseDeviceResources();
    ReleaseTextureResources();
    // The back-buffer records hold references to the display's textures.
    for (RenderSurfaceBase* record : {m_BackBufferColor, m_BackBufferDepth})
        if (record != nullptr)
        {
            auto* metal = static_cast<RenderSurfaceMetal*>(record);
            mtl::ReleaseAndClear(metal->texture);
            mtl::ReleaseAndClear(metal->secondTexture);
            if (!record->colorSurface)
            {
                mtl::ReleaseAndClear(metal->depthResolveTexture);
                mtl::ReleaseAndClear(metal->stencilResolveTexture);
            }
        }
    ReleaseClearResources();
    ReleaseDrawResources();
    mtl::ReleaseAndClear(m_DefaultStream);
    mtl::ReleaseAndClear(m_Queue);
    for (auto& entry : m_BlendCache)
        delete entry.second;
    for (auto& entry : m_DepthCache)
        delete entry.second;
    for (auto& entry : m_StencilCache)
        delete entry.second;
    for (auto& entry : m_RasterCache)
        delete entry.second;
    if (s_CurrentMetalDevice == this)
        s_CurrentMetalDevice = nullptr;
}

// ---- Command context ------------------------------------------------------------------------------

void GfxDeviceMetal::BeginCommandBuffer()
{
    m_CommandBuffer = m_Queue->commandBuffer();
    m_CommandBuffer->enqueue();
}

void GfxDeviceMetal::CommitCommandBuffer(bool wait)
{
    EndComputeEncoding();
    if (m_CommandBuffer == nullptr)
        return;
    m_CommandBuffer->commit();
    if (wait)
        m_CommandBuffer->waitUntilCompleted();
    mtl::ReleaseAndClear(m_CommandBuffer);
}

void GfxDeviceMetal::EndComputeEncoding()
{
    if (m_ComputeEncoder != nullptr)
        m_ComputeEncoder->endEncoding();
    mtl::ReleaseAndClear(m_ComputeEncoder);
}

void GfxDeviceMetal::BeginRenderEncoding(mtl::RenderPassDescriptor* descriptor, bool parallel)
{
    mtl::ReleaseAndClear(m_PassDescriptor);
    m_PassDescriptor = mtl::Retain(descriptor);
    m_UsesParallelEncoder = parallel;
    if (parallel)
        m_ParallelEncoder = mtl::Retain(m_CommandBuffer->parallelRenderCommandEncoderWithDescriptor(descriptor));
    else
        m_RenderEncoder = mtl::Retain(m_CommandBuffer->renderCommandEncoderWithDescriptor(descriptor));
}

void GfxDeviceMetal::EndRenderEncoding()
{
    mtl::ReleaseAndClear(m_PassDescriptor);
    if (m_UsesParallelEncoder)
    {
        if (m_ParallelEncoder != nullptr)
            m_ParallelEncoder->endEncoding();
        mtl::ReleaseAndClear(m_ParallelEncoder);
    }
    else
    {
        if (m_RenderEncoder != nullptr)
            m_RenderEncoder->endEncoding();
        mtl::ReleaseAndClear(m_RenderEncoder);
    }
    m_UsesParallelEncoder = false;
}

void GfxDeviceMetal::AcquireCommandBuffer()
{
    mtl::CommandQueue* queue = m_Display.GetCommandQueue();
    if (queue != m_Queue)
    {
        mtl::Retain(queue);
        mtl::ReleaseAndClear(m_Queue);
        m_Queue = queue;
    }
    if (m_CommandBuffer == nullptr && m_Queue != nullptr)
        BeginCommandBuffer();
}

// ---- Frame cycle ----------------------------------------------------------------------------------

void GfxDeviceMetal::BeginFrame()
{
    const uint32_t frame = m_FrameNumber.load();
    if (static_cast<int64_t>(frame) != m_LastBackBufferFrame)
    {
        m_Display.StartFrameRendering(*this);
        AliasRenderSurface(m_BackBufferColor, GetRealRenderSurface(m_Display.GetColorSurface()));
        AliasRenderSurface(m_BackBufferDepth, GetRealRenderSurface(m_Display.GetDepthSurface()));
        m_BackBufferColor->backBuffer = m_BackBufferDepth->backBuffer = 1;
        m_LastBackBufferFrame = frame;
        // The back buffer was bound before the first drawable gave it a size: a first frame that
        // sets no viewport would otherwise draw into an empty one.
        if (!m_PassActive && m_Active.color[0] == m_BackBufferColor && m_Viewport.width == 0 && m_Viewport.height == 0)
            m_Viewport = m_Scissor = m_RequestedViewport =
                m_RequestedScissor = {0, 0, m_BackBufferColor->width, m_BackBufferColor->height};
    }
    m_InsideFrame = true;
    AcquireCommandBuffer();
}

void GfxDeviceMetal::PresentFrameOnDevice()
{
    EndRenderPass();
    m_Display.Present(*this);
    InvalidateState();
    m_Display.EndFrameRendering();
    SubmitFrame();

    // The next frame.
    m_FrameNumber.fetch_add(1, std::memory_order_seq_cst);
    AcquireCommandBuffer();
    auto* color = static_cast<RenderSurfaceMetal*>(m_BackBufferColor);
    auto* depth = static_cast<RenderSurfaceMetal*>(m_BackBufferDepth);
    color->pendingLoadAction = depth->pendingLoadAction = 1;
    if (m_CanResolveDepth)
    {
        color->metalFlags &= ~RenderSurfaceMetal::kResolved;
        depth->metalFlags &= ~RenderSurfaceMetal::kResolved;
    }
    SetRenderTargets(BackBufferSetup(1));
    m_ConstantRing.StartFrame(m_FrameNumber.load(), m_LastCompletedFrame.load());
}

RenderTargetSetup GfxDeviceMetal::BackBufferSetup(int32_t loadAction) const
{
    RenderTargetSetup setup = {};
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    setup.colorCount = 1;
    setup.colorLoadAction[0] = setup.depthLoadAction = loadAction;
    setup.cubemapFace = -1;
    return setup;
}

void GfxDeviceMetal::SubmitFrame()
{
    m_ConstantRing.EndFrameConstantRing(m_LastCompletedFrame.load());
    // With four frames on the GPU, wait here until the oldest completes.
    m_InFlight.WaitForSignal();
    if (m_CommandBuffer != nullptr)
    {
        const uint32_t frame = m_FrameNumber.load();
        m_CommandBuffer->addCompletedHandler([this, frame](mtl::CommandBuffer*) {
            m_LastCompletedFrame.store(frame);
            m_InFlight.Signal();
        });
    }
    else
        m_InFlight.Signal();
    CommitCommandBuffer(false);
}

void GfxDeviceMetal::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_RasterDirty = m_DepthStencilDirty = m_TexturesDirty = true;
    m_StencilRef = -1;
    m_CurrentPipeline = nullptr;
}

// ---- Recorded state ---------------------------------------------------------------------------------

void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_TransformDirty |= kProjMatrixDirty;
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable == m_UserBackfaceMode)
        return;
    m_UserBackfaceMode = enable;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetForceCullMode(int32_t cullMode)
{
    if (cullMode == m_ForceCullMode)
        return;
    m_ForceCullMode = cullMode;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool enable)
{
    if (enable == m_Wireframe)
        return;
    m_Wireframe = enable;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetOddNegativeScale(bool oddNegativeScale)
{
    if (oddNegativeScale == m_OddNegativeScale)
        return;
    m_OddNegativeScale = oddNegativeScale;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    m_GlobalDepthBias = depthBias;
    m_GlobalSlopeDepthBias = slopeDepthBias;
    m_RasterDirty = true;
}

const DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    DeviceBlendState*& record = m_BlendCache[state];
    if (record == nullptr)
        record = new DeviceBlendState{state};
    return record;
}

const DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    DeviceDepthState*& record = m_DepthCache[state];
    if (record == nullptr)
        record = new DeviceDepthState{state};
    return record;
}

const DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    DeviceStencilState*& record = m_StencilCache[state];
    if (record == nullptr)
        record = new DeviceStencilState{state};
    return record;
}

const DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    DeviceRasterState*& record = m_RasterCache[state];
    if (record == nullptr)
        record = new DeviceRasterState{state};
    return record;
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state != m_RasterState)
        m_RasterDirty = true;
    m_RasterState = state;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_DepthState)
        m_DepthStencilDirty = true;
    m_DepthState = state;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    // A new reference value alone must reach the encoder too.
    if (state != m_StencilState || stencilRef != m_StencilRef)
        m_DepthStencilDirty = true;
    m_StencilState = state;
    m_StencilRef = stencilRef;
}
