#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <cstring>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// The engine's vertex input names by channel, as the GLSL programs bind them.
const char* const kChannelInputs[kVertexChannelCount][2] = {
    {"_glesVertex", "in_POSITION0"},
    {"_glesNormal", "in_NORMAL0"},
    {"_glesColor", "in_COLOR0"},
    {"_glesMultiTexCoord0", "in_TEXCOORD0"},
    {"_glesMultiTexCoord1", "in_TEXCOORD1"},
    {"_glesMultiTexCoord2", "in_TEXCOORD2"},
    {"_glesMultiTexCoord3", "in_TEXCOORD3"},
    {"_glesTANGENT", "in_TANGENT0"},
};

template<typename T>
std::string KeyOf(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

const char* LevelName(int32_t level)
{
    static const char* const kNames[] = {
        " <OpenGL>",     " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
        " <OpenGL 3.2>", " <OpenGL 3.3>",    " <OpenGL 4.0>",    " <OpenGL 4.1>",    " <OpenGL 4.2>",
        " <OpenGL 4.3>", " <OpenGL 4.4>",    " <OpenGL 4.5>"};
    return level >= 0 && level <= 12 ? kNames[level] : kNames[0];
}

int32_t RendererForLevel(int32_t level)
{
    if (level == kGlesLevelES2)
        return kGfxRendererOpenGLES20;
    if (level >= kGlesLevelES3 && level <= kGlesLevelES31AEP)
        return kGfxRendererOpenGLES3x;
    if (IsGlesLevelDesktop(level))
        return kGfxRendererOpenGLCore;
    return kGfxRendererNull;
}

void UploadMatrix(GlesApi& api, const BuiltinMatrixParam& param, const Matrix4x4f& matrix)
{
    if (param.gpuIndex < 0)
        return;
    if (param.rows == 4 && param.cols == 4)
        api.gl.glUniformMatrix4fv(param.gpuIndex, 1, GL_FALSE, matrix.m_Data);
    else if (param.rows == 3 && param.cols == 3)
    {
        const float m3[9] = {matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], matrix.m_Data[4], matrix.m_Data[5],
                             matrix.m_Data[6], matrix.m_Data[8], matrix.m_Data[9], matrix.m_Data[10]};
        api.gl.glUniformMatrix3fv(param.gpuIndex, 1, GL_FALSE, m3);
    }
}
} // namespace

// ---- Creation and teardown ----------------------------------------------------------------------

GfxDeviceGLES::GfxDeviceGLES() = default;

GfxDeviceGLES::~GfxDeviceGLES()
{
    // Destroyed directly as the main device: what the modules above made for it goes now, while
    // its buffers and declarations still exist (through a client, DestroyGfxDevice did it).
    if (GetGfxDevicePointer() == this)
        InvokeGfxDeviceCleanupCallbacks(*this);
    ReleaseContextBackBuffers();
    // The DynamicVBO's buffers are the device's: they go first.
    DeleteDynamicVBO();
    if (m_Level == 0)
    {
        ReleaseDeviceResources();
        return;
    }
    UnregisterGpuProgramCreatorsGLES();
    m_Skinning.Clear(m_Api);
    ReleaseDeviceResources();
    m_Blitter.Release(*this);
    for (auto& entry : m_ComputeBuffers)
    {
        entry.second.data->Release();
        if (entry.second.counter != nullptr)
            entry.second.counter->Release();
    }
    m_ComputeBuffers.clear();
    if (m_CounterBuffer != nullptr)
        m_CounterBuffer->Release();
    m_CounterBuffer = nullptr;
    std::fill(std::begin(m_CounterSlotOwners), std::end(m_CounterSlotOwners), 0);
    for (auto& entry : m_ComputeConstantBuffers)
        entry.second->Release();
    m_ComputeConstantBuffers.clear();
    // Vertex arrays are not shared: only the current context's can be deleted here (the others
    // go with their contexts).
    if (m_Ctx->vertexArray != 0 && m_Api.gl.glDeleteVertexArrays != nullptr)
        m_Api.gl.glDeleteVertexArrays(1, &m_Ctx->vertexArray);
    for (uint32_t& sampler : m_BuiltinSamplers)
        if (sampler != 0)
            m_Api.DeleteSampler(sampler);
    m_ConstantBuffers.Clear();
    // Only the current context's framebuffers can be deleted; the others go with their contexts.
    for (auto& entry : m_Ctx->framebuffers)
        if (!(entry.second == m_Ctx->defaultFramebuffer))
            m_Api.DeleteFramebuffer(entry.second, m_Ctx->defaultFramebuffer);
    m_Contexts.Clear();
    m_Ctx = &m_DetachedContext;
    for (auto& entry : m_Textures)
        m_Api.DeleteTexture(entry.second.name);
    m_Textures.clear();
    ReleaseBufferManagerGLES();
    m_Declarations.ClearDeclarations();
    if (GetCurrentGlesApi() == &m_Api)
        SetCurrentGlesApi(nullptr);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    // A context is current on one thread at a time: the giving thread has let go of it already.
    if (m_Context != nullptr && plat::GLContext::currentContext() != m_Context)
        plat::GLContext::setCurrentContext(m_Context);
    SetCurrentGlesApi(&m_Api);
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    if (m_Context != nullptr && plat::GLContext::currentContext() == m_Context)
        plat::GLContext::setCurrentContext(nullptr);
}

bool GfxDeviceGLES::Init(int32_t level)
{
    if (GetCurrentGLContextHandle() == kGlesNoContext)
        return false;
    m_Context = plat::GLContext::currentContext();
    m_Api.Init(level);
    m_Level = GetGlesCaps().level != 0 ? GetGlesCaps().level : level;
    // The shell makes the main display's buffers and leaves their framebuffer bound.
    GlesFramebuffer display = kGlesNullFramebuffer;
    int32_t displayWidth = 0, displayHeight = 0;
    if (m_Api.gl.glGetIntegerv != nullptr && GetGlesShellHooks().initMainDisplayRendering != nullptr &&
        GetGlesShellHooks().initMainDisplayRendering(2u | (m_Level != kGlesLevelES2 ? 1u : 0u)))
    {
        const GLint name = m_Api.GetInteger(GL_FRAMEBUFFER_BINDING);
        GLint type = 0, renderbuffer = 0;
        m_Api.gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                       GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        m_Api.gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                       GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &renderbuffer);
        if (name != 0 && type == GL_RENDERBUFFER)
        {
            m_Api.gl.glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
            m_Api.gl.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &displayWidth);
            m_Api.gl.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &displayHeight);
            m_Api.gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
            display = {GLuint(name), m_Api.GetCurrentContextHandle()};
        }
    }
    if (m_Api.gl.glDrawArrays == nullptr)
    {
        m_Level = 0;
        return false;
    }
    m_Renderer = RendererForLevel(m_Level);
    m_Ctx = &m_Contexts.MakeCurrent(m_Api.GetCurrentContextHandle());
    m_Api.InitCachedState();
    m_Api.DebugMessageInsert("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const GraphicsCaps& caps = GetGraphicsCaps();
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                 IsGlesLevelES(m_Level) ? " ES " : " ", caps.gles.majorVersion, caps.gles.minorVersion,
                 LevelName(m_Level), int32_t(GetCurrentGLContextHandle()));

    GfxDepthState depth = {0, 0};
    m_DefaultDepth = FindOrCreate(m_DepthStates, depth);
    GfxStencilState stencil = {0, 255, 255, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    m_DefaultStencil = FindOrCreate(m_StencilStates, stencil);
    GfxRasterState raster = {2, 0.0f, 0.0f};
    m_DefaultRaster = FindOrCreate(m_RasterStates, raster);
    GfxBlendState blend = {};
    for (GfxBlendTargetState& target : blend.targets)
        target = {15, 1, 0, 1, 0, 0, 0, 0};
    m_DefaultBlend = FindOrCreate(m_BlendStates, blend);
    for (GfxBlendTargetState& target : blend.targets)
        target.writeMask = 0;
    m_NoColorBlend = FindOrCreate(m_BlendStates, blend);

    InvalidateState();
    RegisterGpuProgramCreatorsGLES();
    if (!(display == kGlesNullFramebuffer) && displayWidth > 0 && displayHeight > 0)
        SetBackBufferWithFramebuffer(display, displayWidth, displayHeight);
    m_IsInitialized = true;
    return true;
}

GlesShellHooks& GetGlesShellHooks()
{
    static GlesShellHooks s_Hooks;
    return s_Hooks;
}

GfxDevice* CreateGfxDeviceGLES(int32_t rendererCode)
{
    const int32_t shellApi = GetGlesShellHooks().renderingValue != nullptr ? GetGlesShellHooks().renderingValue() : 3;
    int32_t level = 0;
    if (rendererCode == kGfxRendererOpenGLES3x)
        level = shellApi >= 2 && shellApi <= 5 ? shellApi - 1 : kGlesLevelES31AEP;
    else if (rendererCode == kGfxRendererOpenGLCore)
        level = kGlesLevelGL45;
    else if (rendererCode == kGfxRendererOpenGLES20)
        level = kGlesLevelES2;
    if (level == 0)
        return nullptr;
    auto* device = new GfxDeviceGLES();
    if (!device->Init(level))
    {
        delete device;
        return nullptr;
    }
    return device;
}

int32_t GfxDeviceGLES::GetDeviceLevel() const
{
    return m_Level;
}

size_t GfxDeviceGLES::GetLiveGLObjectCount() const
{
    size_t framebuffers = 0;
    for (const auto& entry : m_Contexts.GetAll())
        for (const auto& framebuffer : entry.second->framebuffers)
            framebuffers += framebuffer.second == entry.second->defaultFramebuffer ? 0 : 1;
    return m_LiveBuffers + m_LiveSurfaces + framebuffers + m_Textures.size();
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // An open immediate-mode primitive stays open; only its current vertex starts afresh.
    m_Immediate.ResetCurrentVertex();
    m_DirtyMatrices = 7;
    m_Api.InitCachedState();
    m_Program = nullptr;
    m_ProgramParameters = nullptr;
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
        SetBuiltinMatrixBindings(stage, nullptr);
    m_StencilRef = -1;
    m_OddNegativeScale = false;
    m_SRGBRequested = false;
    m_SRGBApplied = -1;
    m_TargetLinear = -1;
    m_ScissorEnabled = false;
    std::fill(std::begin(m_UnitSelectors), std::end(m_UnitSelectors), int8_t(-1));
    m_UnitsInUse = 0;
    // What InitCachedState left in GL: depth always without writes, blending off, all colour
    // written, stencil off, back faces culled, no bias.
    m_CurrentDepth = m_DefaultDepth;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = m_DefaultRaster;
    m_RequestedRaster = m_DefaultRaster;
    m_CurrentBlend = m_DefaultBlend;
    m_Api.gl.glPolygonOffset(0.0f, 0.0f);
    ApplyFrontFace();
    // GL's bindings were reset: the requested targets are bound again before the next draw.
    m_Ctx->boundValid = false;
    m_Ctx->boundFramebuffer = kGlesNullFramebuffer;
    if (m_Ctx->requestedValid)
        m_Ctx->pending = true;
    BindActiveFramebuffer();
    ApplyViewportAndScissor();
}

// ---- State objects ------------------------------------------------------------------------------

template<typename Record, typename Descriptor>
const Record* GfxDeviceGLES::FindOrCreate(std::map<std::string, std::unique_ptr<Record>>& set,
                                          const Descriptor& descriptor)
{
    std::unique_ptr<Record>& slot = set[KeyOf(descriptor)];
    if (slot == nullptr)
    {
        slot.reset(new Record());
        slot->sourceState = descriptor;
        if constexpr (std::is_same_v<Record, DepthStateGLES>)
            slot->glFunction = uint16_t(GlesTranslate::GetCompareFunction(descriptor.depthFunc));
        if constexpr (std::is_same_v<Record, StencilStateGLES>)
            slot->gl = {descriptor.stencilEnable,      descriptor.readMask,           descriptor.writeMask,
                        descriptor.stencilFuncFront,   descriptor.stencilFailOpFront, descriptor.stencilZFailOpFront,
                        descriptor.stencilPassOpFront, descriptor.stencilFuncBack,    descriptor.stencilFailOpBack,
                        descriptor.stencilZFailOpBack, descriptor.stencilPassOpBack};
        if constexpr (std::is_same_v<Record, BlendStateGLES>)
        {
            slot->enabled = descriptor.separateMRTBlend != 0;
            for (const GfxBlendTargetState& target : descriptor.targets)
                if (target.srcBlend != 1 || target.dstBlend != 0 || target.srcBlendAlpha != 1 ||
                    target.dstBlendAlpha != 0 || target.blendOp != 0 || target.blendOpAlpha != 0)
                    slot->enabled = true;
        }
    }
    return slot.get();
}

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return FindOrCreate(m_BlendStates, state);
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return FindOrCreate(m_DepthStates, state);
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return FindOrCreate(m_StencilStates, state);
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return FindOrCreate(m_RasterStates, state);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    if (state == nullptr)
        return;
    auto* blend = static_cast<const BlendStateGLES*>(state);
    if (blend->sourceState.targets[0].writeMask == 0)
        blend = m_NoColorBlend;
    if (blend == m_CurrentBlend)
        return;
    const GfxBlendTargetState& previous = m_CurrentBlend->sourceState.targets[0];
    const bool wasEnabled = m_CurrentBlend->enabled;
    const bool force = !wasEnabled;
    m_CurrentBlend = blend;
    const GfxBlendTargetState& target = blend->sourceState.targets[0];
    auto& gl = m_Api.gl;
    if (previous.writeMask != target.writeMask)
        gl.glColorMask((target.writeMask & 8) != 0, (target.writeMask & 4) != 0, (target.writeMask & 2) != 0,
                       (target.writeMask & 1) != 0);
    if (blend->enabled)
    {
        m_Api.Enable(kGlesCapBlend);
        if (force || previous.srcBlend != target.srcBlend || previous.dstBlend != target.dstBlend ||
            previous.srcBlendAlpha != target.srcBlendAlpha || previous.dstBlendAlpha != target.dstBlendAlpha)
            gl.glBlendFuncSeparate(GlesTranslate::GetBlendFactor(target.srcBlend),
                                   GlesTranslate::GetBlendFactor(target.dstBlend),
                                   GlesTranslate::GetBlendFactor(target.srcBlendAlpha),
                                   GlesTranslate::GetBlendFactor(target.dstBlendAlpha));
        if (force || previous.blendOp != target.blendOp || previous.blendOpAlpha != target.blendOpAlpha)
            gl.glBlendEquationSeparate(GlesTranslate::GetBlendOperation(target.blendOp),
                                       GlesTranslate::GetBlendOperation(target.blendOpAlpha));
    }
    else
        m_Api.Disable(kGlesCapBlend);
    if (blend->sourceState.alphaToMask != 0)
        m_Api.Enable(kGlesCapAlphaToCoverage);
    else
        m_Api.Disable(kGlesCapAlphaToCoverage);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == nullptr)
        return;
    auto* depth = static_cast<const DepthStateGLES*>(state);
    if (m_Ctx->requested.depth == nullptr &&
        !(m_Ctx->requested.color[0] != nullptr && m_Ctx->requested.color[0]->backBuffer))
        depth = m_DefaultDepth;
    if (depth == m_CurrentDepth)
        return;
    if (depth->glFunction != m_CurrentDepth->glFunction)
        m_Api.gl.glDepthFunc(depth->glFunction);
    if (depth->sourceState.depthWrite != m_CurrentDepth->sourceState.depthWrite)
        m_Api.gl.glDepthMask(depth->sourceState.depthWrite != 0 ? GL_TRUE : GL_FALSE);
    m_CurrentDepth = depth;
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (state == nullptr)
        return;
    auto* stencil = static_cast<const StencilStateGLES*>(state);
    if (stencil == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    m_Api.BindStencilState(&stencil->gl, uint32_t(stencilRef));
    m_CurrentStencil = stencil;
    m_StencilRef = stencilRef;
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    auto* raster = static_cast<const RasterStateGLES*>(state != nullptr ? state : m_RequestedRaster);
    if (raster == nullptr)
        return;
    m_RequestedRaster = raster;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        const GfxRasterState biased = {raster->sourceState.cullMode,
                                       float(int32_t(m_GlobalDepthBias + raster->sourceState.depthBias)),
                                       m_GlobalSlopeDepthBias + raster->sourceState.slopeScaledDepthBias};
        raster = FindOrCreate(m_RasterStates, biased);
    }
    if (m_ForceCullMode != -1)
    {
        const GfxRasterState forced = {m_ForceCullMode, raster->sourceState.depthBias,
                                       raster->sourceState.slopeScaledDepthBias};
        raster = FindOrCreate(m_RasterStates, forced);
    }
    if (raster == m_CurrentRaster)
        return;
    const GfxRasterState& next = raster->sourceState;
    const GfxRasterState& previous = m_CurrentRaster->sourceState;
    m_CurrentRaster = raster;
    if (next.cullMode != previous.cullMode)
        m_Api.SetCullMode(uint32_t(next.cullMode));
    if (next.depthBias != previous.depthBias || next.slopeScaledDepthBias != previous.slopeScaledDepthBias)
    {
        m_Api.gl.glPolygonOffset(next.slopeScaledDepthBias, next.depthBias);
        if (next.depthBias != 0.0f || next.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(kGlesCapPolygonOffsetFill);
        else
            m_Api.Disable(kGlesCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(int32_t cullMode)
{
    if (cullMode == m_ForceCullMode)
        return;
    m_ForceCullMode = cullMode;
    SetRasterState(m_RequestedRaster);
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_SRGBRequested = enable;
    ApplySRGBWrite();
}

void GfxDeviceGLES::ApplySRGBWrite()
{
    if (!GetGraphicsCaps().hasSRGBReadWrite)
        return;
    // Where the driver encodes only into targets that are not linear, the request follows the target.
    const bool effective = m_SRGBRequested && (!GetGlesCaps().srgbWriteFollowsTarget || m_TargetLinear == 0);
    if (int8_t(effective) == m_SRGBApplied || !GetGlesCaps().hasFramebufferSRGBToggle)
        return;
    if (effective)
        m_Api.Enable(kGlesCapFramebufferSRGB);
    else
        m_Api.Disable(kGlesCapFramebufferSRGB);
    m_SRGBApplied = int8_t(effective);
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    return GetGraphicsCaps().hasSRGBReadWrite && GetGlesCaps().hasFramebufferSRGBToggle && m_SRGBRequested;
}

void GfxDeviceGLES::ApplyFrontFace()
{
    m_Api.gl.glFrontFace(m_UserBackfaceMode == m_OddNegativeScale ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (enable == m_UserBackfaceMode)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetOddNegativeScale(bool oddNegativeScale)
{
    if (oddNegativeScale == m_OddNegativeScale)
        return;
    m_OddNegativeScale = oddNegativeScale;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    m_DirtyMatrices |= 1;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    m_DirtyMatrices |= 3;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    m_DirtyMatrices |= 4;
}

// ---- Viewport and scissor ----------------------------------------------------------------------

void GfxDeviceGLES::ApplyViewportAndScissor()
{
    m_Api.gl.glViewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
    m_Api.gl.glScissor(m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height);
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    if (rect == m_Viewport)
        return;
    m_Viewport = rect;
    m_Api.gl.glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kGlesCapScissorTest);
        m_ScissorEnabled = true;
    }
    if (rect == m_Scissor)
        return;
    m_Scissor = rect;
    m_Api.gl.glScissor(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    m_Api.Disable(kGlesCapScissorTest);
    m_ScissorEnabled = false;
}

// ---- Clear ------------------------------------------------------------------------------------

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    // A clear of the whole target covers the load clear it was waiting for.
    if (GetGlesCaps().isTileBased && m_Ctx->pending && m_Ctx->requested.color[0] != nullptr && m_Viewport.x == 0 &&
        m_Viewport.y == 0 &&
        m_Viewport.width == std::max(m_Ctx->requested.color[0]->width >> m_Ctx->requested.mipLevel, 1) &&
        m_Viewport.height == std::max(m_Ctx->requested.color[0]->height >> m_Ctx->requested.mipLevel, 1))
    {
        static_cast<RenderSurfaceGLES*>(m_Ctx->requested.color[0])->loadAction = 0;
        if (m_Ctx->requested.depth != nullptr)
            static_cast<RenderSurfaceGLES*>(m_Ctx->requested.depth)->loadAction = 0;
    }
    ApplyPending();
    BindActiveFramebuffer();
    uint32_t bits = 0;
    auto& gl = m_Api.gl;
    // Clearing writes every channel whatever the current masks say; the masks come back after.
    if ((clearFlags & kGfxClearColor) != 0)
    {
        bits |= GL_COLOR_BUFFER_BIT;
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if ((clearFlags & kGfxClearDepth) != 0)
    {
        bits |= GL_DEPTH_BUFFER_BIT;
        gl.glDepthMask(GL_TRUE);
    }
    if ((clearFlags & kGfxClearStencil) != 0)
    {
        bits |= GL_STENCIL_BUFFER_BIT;
        gl.glStencilMask(0xFF);
    }
    m_Api.Clear(bits, color, false, depth, int32_t(stencil));
    const uint8_t mask = m_CurrentBlend->sourceState.targets[0].writeMask;
    gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    gl.glDepthMask(m_CurrentDepth->sourceState.depthWrite != 0 ? GL_TRUE : GL_FALSE);
    gl.glStencilMask(m_CurrentStencil != nullptr ? m_CurrentStencil->gl.writeMask : 0xFF);
}

// ---- Programs -----------------------------------------------------------------------------------

void GfxDeviceGLES::SetShadersThreadable(const GpuProgram* const* programs,
                                         const GpuProgramParameters* const* parameters,
                                         const uint8_t* const* valueBuffers)
{
    GpuProgram* vertex = const_cast<GpuProgram*>(programs[1]);
    GlslGpuProgramGLES* glsl = vertex != nullptr ? vertex->AsGlslProgram() : nullptr;
    if (glsl == nullptr || parameters[1] == nullptr)
    {
        m_Program = nullptr;
        m_ProgramParameters = nullptr;
        SetBuiltinMatrixBindings(1, nullptr);
        return;
    }
    m_Program = glsl;
    m_ProgramParameters = parameters[1];
    GlslApplyContext context;
    context.api = &m_Api;
    context.constantBuffers = GetGlesCaps().hasUniformBuffer ? &m_ConstantBuffers : nullptr;
    context.device = this;
    if (valueBuffers[1] != nullptr)
        BindProgramBuffers(*parameters[1], glsl->ApplyGpuProgram(*parameters[1], valueBuffers[1], context));
    else
        m_Api.UseProgram(glsl->GetGLName(), false);
    SetBuiltinMatrixBindings(1, &parameters[1]->GetBuiltinMatrixParams());
    // A newly bound program has not seen this draw's matrices.
    m_DirtyMatrices = 7;
}

void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (m_Program == nullptr || m_ProgramParameters == nullptr)
        return;
    m_PropertyValues.clear();
    m_ProgramParameters->WriteSheetValues(properties, m_PropertyValues);
    if (m_PropertyValues.empty())
        return;
    GlslApplyContext context;
    context.api = &m_Api;
    context.constantBuffers = GetGlesCaps().hasUniformBuffer ? &m_ConstantBuffers : nullptr;
    context.device = this;
    BindProgramBuffers(*m_ProgramParameters,
                       m_Program->ApplyGpuProgram(*m_ProgramParameters, m_PropertyValues.data(), context));
}

bool GfxDeviceGLES::IsShaderActive(int32_t shaderStage) const
{
    if (m_Program == nullptr)
        return false;
    if (shaderStage == 1 || shaderStage == 2)
        return true;
    return shaderStage >= 3 && shaderStage <= 5 && m_Program->HasStage(shaderStage - 1);
}

void GfxDeviceGLES::DestroySubProgram(GfxSubProgram* subProgram)
{
    delete subProgram;
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr && program->AsGlslProgram() == m_Program)
    {
        m_Program = nullptr;
        m_ProgramParameters = nullptr;
        SetBuiltinMatrixBindings(1, nullptr);
    }
    if (program != nullptr)
    {
        const GlslGpuProgramGLES* glsl = program->AsGlslProgram();
        if (glsl != nullptr)
            m_AttribLocations.erase(glsl->GetGLName());
    }
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::UpdateConstantBuffer(int32_t bufferID, uint32_t size, const void* data)
{
    m_ConstantBuffers.Update(uint32_t(bufferID), size, data);
}

bool GfxDeviceGLES::FindTextureName(TextureID texture, uint32_t& name, int32_t& dimension) const
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        return false;
    name = found->second.name;
    dimension = found->second.dimension;
    return true;
}

void GfxDeviceGLES::UseProgramGLES(uint32_t program, bool tessellation, int32_t patchVertices)
{
    if (m_Api.GetCurrentProgram() != program)
        m_Api.UseProgram(program, tessellation);
    if (tessellation && GetGlesCaps().hasTessellationShader)
        m_Api.SetPatchVertices(patchVertices);
    // Whatever program runs next has not seen this draw's matrices.
    m_DirtyMatrices = 7;
}

void GfxDeviceGLES::BindTextureUnit(uint32_t name, uint32_t dimension, int32_t unit, int32_t samplerSelector)
{
    if (unit < 0 || unit >= int32_t(kGlesTextureUnits))
        return;
    m_Api.ActiveTextureUnit(unit);
    if (m_UnitSelectors[unit] != samplerSelector && GetGraphicsCaps().supportsComputeShaders)
    {
        uint32_t sampler = 0;
        if (samplerSelector >= 0 && samplerSelector <= 3)
        {
            uint32_t& builtin = m_BuiltinSamplers[samplerSelector];
            if (builtin == 0)
                builtin =
                    m_Api.CreateSampler((samplerSelector & 1) != 0 ? 1 : 0, (samplerSelector & 2) != 0 ? 0 : 1, 0);
            sampler = builtin;
        }
        m_Api.BindSampler(unit, sampler);
        m_UnitSelectors[unit] = int8_t(samplerSelector);
    }
    if (unit >= m_UnitsInUse)
        m_UnitsInUse = unit + 1;
    else if (m_Api.GetBoundTexture(unit) == name)
        return;
    m_Api.BindActiveTexture(name, dimension);
}

// ---- Buffers, declarations, draws --------------------------------------------------------------

GfxBufferGLES::~GfxBufferGLES()
{
    if (data != nullptr)
        data->Release();
}

void GfxBufferGLES::EnsureDataBuffer(uint32_t bytes)
{
    const int32_t size = int32_t(std::max(bytes, 1u));
    if (data != nullptr)
    {
        // Renaming: what the GPU may still read is left to it, and a fresh buffer takes the write.
        if (data->GetSize() < size || data->IsInUse())
        {
            data->Release();
            data = nullptr;
        }
        else if (usageIndex == kGlesUsageVertexGpuWritten)
            data->EnsureSize(size);
    }
    if (data == nullptr)
    {
        data = GetBufferManagerGLES().AcquireBuffer(size, usageIndex, false);
        // Transform-feedback output is written by the GPU: its storage must exist before it is.
        if (usageIndex == kGlesUsageVertexGpuWritten)
            data->EnsureSize(size);
    }
}

void GfxBufferGLES::Update(int32_t newUsage, int32_t newMode, uint32_t bytes, const void* contents)
{
    mode = newMode;
    if (newUsage != usage)
    {
        usage = newUsage;
        usageIndex = MapUsage(newUsage);
        if (data != nullptr)
            data->Release();
        data = nullptr;
    }
    SetBufferSize(bytes);
    EnsureDataBuffer(bytes);
    if (bytes != 0)
        data->Upload(0, int32_t(bytes), contents);
}

void* GfxBufferGLES::BeginWrite(uint32_t offset, uint32_t bytes)
{
    if (bytes == 0)
        bytes = GetBufferSize() > offset ? GetBufferSize() - offset : 0;
    writeOffset = offset;
    if (GetGlesCaps().hasMapBufferRange)
    {
        uint32_t access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        if (usage == 1)
        {
            // The whole buffer is invalidated: a renamed or orphaned store, never one being read.
            EnsureDataBuffer(offset + bytes);
            access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        }
        else if (usage == 2)
        {
            // A stream buffer is filled front to back: a write at offset 0 starts a new buffer
            // when the GPU may still read the old one, later writes append without waiting.
            if (offset == 0)
                EnsureDataBuffer(bytes);
            else if (data == nullptr)
                return nullptr;
        }
        else
            return nullptr;
        void* pointer = data->Map(int32_t(offset), int32_t(std::max(bytes, 1u)), access);
        mapped = pointer != nullptr;
        return pointer;
    }
    shadow.resize_uninitialized(std::max<size_t>(GetBufferSize(), size_t(offset) + bytes));
    return shadow.data() + offset;
}

void GfxBufferGLES::EndWrite(uint32_t bytesWritten)
{
    // A write past the end makes the buffer that long (the draw-range checks read the size).
    if (mapped)
    {
        if (bytesWritten != 0)
            data->FlushMappedRange(0, int32_t(bytesWritten));
        data->Unmap();
        mapped = false;
        SetBufferSize(std::max(GetBufferSize(), writeOffset + bytesWritten));
        return;
    }
    bytesWritten =
        uint32_t(std::min<size_t>(bytesWritten, shadow.size() - std::min<size_t>(shadow.size(), writeOffset)));
    if (bytesWritten == 0 && shadow.empty())
        return;
    SetBufferSize(std::max(GetBufferSize(), writeOffset + bytesWritten));
    EnsureDataBuffer(writeOffset + bytesWritten);
    if (bytesWritten != 0)
        data->Upload(int32_t(writeOffset), int32_t(bytesWritten), shadow.data() + writeOffset);
    if (usage == 0)
    {
        shadow.clear();
        shadow.shrink_to_fit();
    }
}

GfxBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    auto* buffer = new IndexBufferGLES(kGfxBufferIndex, kGlesUsageIndexStatic);
    RegisterBuffer(buffer);
    ++m_LiveBuffers;
    return buffer;
}

GfxBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    auto* buffer = new VertexBufferGLES(kGfxBufferVertex, kGlesUsageVertexStatic);
    RegisterBuffer(buffer);
    ++m_LiveBuffers;
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, uint32_t size, const void* data,
                                 uint32_t flags)
{
    if (buffer != nullptr)
        static_cast<GfxBufferGLES*>(buffer)->Update(usage, mode, size, data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    return buffer != nullptr ? static_cast<GfxBufferGLES*>(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    if (buffer != nullptr)
        static_cast<GfxBufferGLES*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    auto* gles = static_cast<GfxBufferGLES*>(buffer);
    UnregisterBuffer(gles);
    --m_LiveBuffers;
    delete gles;
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_Declarations.GetVertexDeclaration(channels);
}

const std::array<int8_t, kVertexChannelCount>& GfxDeviceGLES::GetAttribLocations(uint32_t program)
{
    auto found = m_AttribLocations.find(program);
    if (found != m_AttribLocations.end())
        return found->second;
    std::array<int8_t, kVertexChannelCount> locations;
    for (int32_t channel = 0; channel < kVertexChannelCount; ++channel)
    {
        GLint location = -1;
        for (const char* name : kChannelInputs[channel])
            if (location < 0)
                location = m_Api.gl.glGetAttribLocation(program, name);
        locations[size_t(channel)] = int8_t(location);
    }
    return m_AttribLocations.emplace(program, locations).first->second;
}

bool GfxDeviceGLES::CheckDrawRange(GfxBufferGLES* indexBuffer, const VertexDeclarationGLES& declaration,
                                   const VertexStreamSource* streams, int32_t streamCount,
                                   const DrawBuffersRange& range)
{
    if (range.topology < 0 || range.topology > kPrimitivePoints || range.topology == kPrimitiveQuads)
    {
        LogErrorMessage("DrawBuffers: unsupported primitive topology");
        return false;
    }
    const bool indexed = indexBuffer != nullptr;
    if (indexed && uint64_t(range.firstIndexByte) + uint64_t(range.indexCount) * 2 > indexBuffer->GetBufferSize())
    {
        LogErrorMessage("DrawBuffers: index range exceeds the index buffer");
        return false;
    }
    if (indexed)
        return true;
    for (const ChannelInfo& channel : declaration.channels.channels)
    {
        if (channel.dimension == 0)
            continue;
        // Channels past the streams read the default stream or stay unbound.
        if (channel.stream >= streamCount)
            continue;
        if (streams[channel.stream].buffer == nullptr)
        {
            LogErrorMessage("DrawBuffers: a vertex channel has no stream buffer");
            return false;
        }
        const uint64_t stride = streams[channel.stream].stride;
        const uint64_t end = uint64_t(range.firstVertex) + range.vertexCount;
        if (end != 0 && (end - 1) * stride + channel.offset > streams[channel.stream].buffer->GetBufferSize())
        {
            LogErrorMessage("DrawBuffers: vertex range exceeds the vertex buffer");
            return false;
        }
    }
    return true;
}

uint32_t GfxDeviceGLES::GetUsedChannels(uint32_t program)
{
    uint32_t used = 0;
    const auto& locations = GetAttribLocations(program);
    for (int32_t channel = 0; channel < kVertexChannelCount; ++channel)
        if (locations[size_t(channel)] >= 0)
            used |= 1u << channel;
    return used;
}

void GfxDeviceGLES::BindVertexInput(uint32_t usedChannels, const VertexDeclarationGLES& declaration,
                                    const VertexStreamSource* streams, int32_t streamCount, uint32_t firstVertex,
                                    uint32_t vertexCount)
{
    // Programs bind their inputs to locations in channel order: the n-th used channel reads
    // location n, whether or not the mesh has it.
    uint32_t bound = 0;
    const int32_t maxAttribs = std::min<int32_t>(GetGlesCaps().maxVertexAttribs, kGlesVertexAttribs);
    int32_t location = 0;
    for (int32_t c = 0; c < kVertexChannelCount && (usedChannels >> c) != 0; ++c)
    {
        if ((usedChannels & (1u << c)) == 0)
            continue;
        const int32_t channelLocation = location++;
        const ChannelInfo& channel = declaration.channels.channels[c];
        if (channel.dimension == 0 || channel.stream > streamCount)
            continue;
        GfxBuffer* source = nullptr;
        uint32_t stride = 0;
        if (channel.stream < streamCount)
        {
            source = streams[channel.stream].buffer;
            stride = streams[channel.stream].stride;
        }
        else if (vertexCount != 0)
        {
            // A channel the mesh lacks reads the device's default stream (normals and tangents
            // from the second one).
            source = GetDefaultVertexStream(c == 1 || c == 7 ? 1 : 0, vertexCount, &stride);
        }
        auto* buffer = static_cast<GfxBufferGLES*>(source);
        if (buffer == nullptr || buffer->data == nullptr)
            continue;
        if (channelLocation >= maxAttribs)
        {
            PrintConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n",
                         channelLocation + 1, maxAttribs);
            continue;
        }
        buffer->data->RecordUse();
        uint32_t kind = 0;
        uint32_t components = channel.dimension;
        if (channel.format == 2)
        {
            kind = 1;
            components = 4;
        }
        else if (channel.format == 4)
            kind = 2;
        const uintptr_t pointer = uintptr_t(channel.offset) + uintptr_t(firstVertex) * stride;
        m_Api.VertexAttribPointer(uint32_t(channelLocation), buffer->data->GetName(), kind, components, channel.format,
                                  stride, reinterpret_cast<const void*>(pointer));
        bound |= 1u << channelLocation;
    }
    // Location 0 stays enabled: some drivers misbehave with no attribute array at all.
    for (int32_t unused = 1; unused < maxAttribs; ++unused)
        if ((bound & (1u << unused)) == 0)
            m_Api.DisableVertexAttribArray(uint32_t(unused));
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                                const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    if (declaration == nullptr || ranges == nullptr || (vertexStreams == nullptr && streamCount > 0))
        return;
    if (m_Program == nullptr)
        return;
    auto& layout = *static_cast<VertexDeclarationGLES*>(declaration);
    auto* indices = static_cast<GfxBufferGLES*>(indexBuffer);
    if (indices != nullptr && indices->data == nullptr)
        return;
    BeforeDrawCall();
    const uint32_t usedChannels = GetUsedChannels(m_Program->GetGLName());
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        if (!CheckDrawRange(indices, layout, vertexStreams, streamCount, range))
            continue;
        const int32_t instances = std::max<int32_t>(int32_t(range.instanceCount), 1);
        if (indices != nullptr)
        {
            // Without base-vertex draws the attribute pointers start at the base vertex instead.
            const bool offsetPointers = range.baseVertex != 0 && !GetGlesCaps().hasBaseVertex;
            BindVertexInput(usedChannels, layout, vertexStreams, streamCount, offsetPointers ? range.baseVertex : 0,
                            range.vertexCount);
            m_Api.BindElementBuffer(indices->data->GetName());
            indices->data->RecordUse();
            m_Api.DrawElements(uint32_t(range.topology), range.firstIndexByte, int32_t(range.indexCount),
                               offsetPointers ? 0 : int32_t(range.baseVertex), instances);
        }
        else
        {
            BindVertexInput(usedChannels, layout, vertexStreams, streamCount, 0, range.firstVertex + range.vertexCount);
            m_Api.DrawArrays(uint32_t(range.topology), int32_t(range.firstVertex), int32_t(range.vertexCount),
                             instances);
        }
        ++m_Stats.GetDrawStats().calls;
    }
}

void GfxDeviceGLES::BeforeDrawCall()
{
    ApplyPending();
    BindActiveFramebuffer();
    // Building a program binds it to set its samplers: the bound program is made current again
    // (no GL call when it still is).
    if (m_Program != nullptr)
        m_Api.UseProgram(m_Program->GetGLName(), m_Program->HasStage(3) || m_Program->HasStage(4));
    const BuiltinMatrixParamIndices* bindings = GetBuiltinMatrixBindings(1);
    if (bindings != nullptr && m_DirtyMatrices != 0)
    {
        const Matrix4x4f& worldView = GetWorldViewMatrix();
        if ((m_DirtyMatrices & 7) != 0 && bindings->mat[kShaderMatMVP].gpuIndex >= 0)
        {
            Matrix4x4f mvp;
            MultiplyMatrices4x4(GetDeviceProjectionMatrix(), worldView, mvp);
            UploadMatrix(m_Api, bindings->mat[kShaderMatMVP], mvp);
        }
        if ((m_DirtyMatrices & 3) != 0)
        {
            UploadMatrix(m_Api, bindings->mat[kShaderMatMV], worldView);
            if (bindings->mat[kShaderMatTransMV].gpuIndex >= 0)
            {
                Matrix4x4f transposed = worldView;
                transposed.Transpose();
                UploadMatrix(m_Api, bindings->mat[kShaderMatTransMV], transposed);
            }
            if (bindings->mat[kShaderMatInvTransMV].gpuIndex >= 0)
            {
                Matrix4x4f inverse;
                Matrix4x4f::Invert_Full(worldView, inverse);
                inverse.Transpose();
                UploadMatrix(m_Api, bindings->mat[kShaderMatInvTransMV], inverse);
            }
        }
        if ((m_DirtyMatrices & 1) != 0)
        {
            UploadMatrix(m_Api, bindings->mat[kShaderMatObjectToWorld], m_WorldMatrix);
            if (bindings->mat[kShaderMatWorldToObject].gpuIndex >= 0)
            {
                Matrix4x4f inverse;
                Matrix4x4f::Invert_Full(m_WorldMatrix, inverse);
                UploadMatrix(m_Api, bindings->mat[kShaderMatWorldToObject], inverse);
            }
        }
    }
    m_DirtyMatrices = 0;
    if (GetGlesCaps().hasUniformBuffer)
        m_ConstantBuffers.Commit();
    BindRandomWriteTargets();
    FlushBarriers();
    StampWrites();
}

// ---- Dynamic batching: geometry goes through DrawBuffers on this device -------------------------

// ---- Render surfaces and targets ----------------------------------------------------------------

uint32_t GfxDeviceGLES::RenderSurfaceStructMemorySize(bool, const RenderSurfaceBase*) const
{
    return uint32_t(sizeof(RenderSurfaceGLES));
}

void GfxDeviceGLES::EnsureBackBuffer(GlesContext& context)
{
    if (context.backColor != nullptr)
        return;
    // Records the base made before any context had its own (an engine-set back buffer) are
    // adopted by the first context, rather than lost.
    if (&context == m_Contexts.GetMain() && m_BackBufferColor != nullptr && m_BackBufferDepth != nullptr)
    {
        context.backColor = m_BackBufferColor;
        context.backDepth = m_BackBufferDepth;
    }
    else
    {
        context.backColor = AllocRenderSurface(true, nullptr);
        context.backDepth = AllocRenderSurface(false, nullptr);
    }
    context.defaultFramebuffer = {0, context.handle};
    for (RenderSurfaceBase* surface : {context.backColor, context.backDepth})
    {
        auto* gles = static_cast<RenderSurfaceGLES*>(surface);
        gles->dim = kTexDim2D;
        gles->depth = 1;
        gles->backBuffer = 1;
        gles->framebuffer = context.defaultFramebuffer;
    }
    context.backColor->colorSurface = 1;
    context.backDepth->colorSurface = 0;
}

void GfxDeviceGLES::ReleaseContextBackBuffers()
{
    // The base frees the current slots: only the others go here.
    for (const auto& entry : m_Contexts.GetAll())
        for (RenderSurfaceBase* surface : {entry.second->backColor, entry.second->backDepth})
            if (surface != nullptr && surface != m_BackBufferColor && surface != m_BackBufferDepth)
                GfxDevice::DeallocRenderSurface(surface);
    for (const auto& entry : m_Contexts.GetAll())
        entry.second->backColor = entry.second->backDepth = nullptr;
}

void GfxDeviceGLES::SetBackBufferWithFramebuffer(GlesFramebuffer framebuffer, int32_t width, int32_t height)
{
    GlesContext* context = m_Contexts.Find(framebuffer.context);
    if (context == nullptr)
        context = m_Ctx;
    EnsureBackBuffer(*context);
    context->defaultFramebuffer = framebuffer;
    for (RenderSurfaceBase* surface : {context->backColor, context->backDepth})
    {
        auto* gles = static_cast<RenderSurfaceGLES*>(surface);
        // The shell's framebuffer: whatever render surface the records described before is not it.
        gles->textureID = 0;
        gles->texture = gles->renderbuffer = gles->stencilRenderbuffer = 0;
        gles->samples = 1;
        gles->width = width;
        gles->height = height;
        gles->depth = 1;
        gles->dim = kTexDim2D;
        gles->backBuffer = 1;
        gles->framebuffer = framebuffer;
    }
    if (context != m_Ctx)
        return;
    m_BackBufferColor = context->backColor;
    m_BackBufferDepth = context->backDepth;
    // The same records over a new framebuffer (a recreated display) are not the same target.
    const RenderTargetSetup back = MakeBackBufferSetup(m_BackBufferColor, m_BackBufferDepth);
    if (m_Ctx->requestedValid && MakeFramebufferKey(m_Ctx->requested) == MakeFramebufferKey(back))
        m_Ctx->requestedValid = false;
    SetRenderTargets(back);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Render surfaces drawn into as the back buffer: the context's default framebuffer becomes
    // theirs, and the back-buffer records take their description.
    EnsureBackBuffer(*m_Ctx);
    m_BackBufferColor = m_Ctx->backColor;
    m_BackBufferDepth = m_Ctx->backDepth;
    GlesFramebuffer framebuffer = m_Ctx->defaultFramebuffer;
    if (color != nullptr && !color->backBuffer)
    {
        RenderTargetSetup setup = MakeBackBufferSetup(color, depth != nullptr && !depth->backBuffer ? depth : nullptr);
        setup.depthSlice = -1;
        framebuffer = SetupFramebuffer(setup);
    }
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    for (RenderSurfaceBase* surface : {m_BackBufferColor, m_BackBufferDepth})
        static_cast<RenderSurfaceGLES*>(surface)->framebuffer = framebuffer;
    m_Ctx->defaultFramebuffer = framebuffer;
    // The same records over another framebuffer are not the same target.
    m_Ctx->requestedValid = false;
    SetRenderTargets(MakeBackBufferSetup(m_BackBufferColor, m_BackBufferDepth));
}

void GfxDeviceGLES::RegisterFramebuffer(const RenderTargetSetup& setup, uint32_t name, uint64_t contextHandle)
{
    if (GlesContext* context = m_Contexts.Find(contextHandle))
        context->RegisterFramebuffer(setup, name, contextHandle);
}

namespace
{
constexpr uint32_t kGlesStencilOnlyFormatRow = 32;
// The render texture's marks of a depth surface sampled with comparison (a shadow map) and of a
// surface that is never drawn or sampled (the colour of a depth-only texture).
constexpr uint32_t kSurfaceShadowMapFlag = 0x08;
constexpr uint32_t kSurfaceNeverUsedFlag = 0x40;
} // namespace

void GfxDeviceGLES::PrepareSurface(RenderSurfaceGLES& surface)
{
    if (surface.referenceCount == nullptr)
        surface.referenceCount = new std::atomic<int32_t>(1);
    const int32_t maxSamples = GetGlesCaps().maxSamples;
    if (maxSamples > 0 && surface.samples > maxSamples)
        surface.samples = maxSamples;
}

bool GfxDeviceGLES::ResolveByAppleGLES(GlesFramebuffer from, const RenderSurfaceGLES& source, GlesFramebuffer to)
{
    if (m_Level != kGlesLevelES2 || source.samples < 2 || m_Api.gl.glResolveMultisampleFramebufferAPPLE == nullptr)
        return false;
    // The resolve reads the whole read framebuffer into the draw framebuffer.
    const GlesFramebuffer draw = m_Api.GetBoundFramebuffer(0);
    const GlesFramebuffer read = m_Api.GetBoundFramebuffer(1);
    m_Api.BindFramebuffer(1, from);
    m_Api.BindFramebuffer(0, to);
    m_Api.gl.glResolveMultisampleFramebufferAPPLE();
    m_Api.BindFramebuffer(1, read);
    m_Api.BindFramebuffer(0, draw);
    return true;
}

void GfxDeviceGLES::InitPlaceholderSurfaceGLES(RenderSurfaceGLES& surface, bool color, const GlesSurfaceSize& size)
{
    std::atomic<int32_t>* count = surface.referenceCount;
    std::memset(static_cast<void*>(&surface), 0, sizeof(surface));
    surface.colorSurface = color ? 1 : 0;
    surface.width = size.width;
    surface.height = size.height;
    surface.depth = 1;
    surface.backBuffer = size.backBuffer ? 1 : 0;
    surface.samples = 1;
    surface.flags = kSurfaceNeverUsedFlag;
    surface.dim = kTexDim2D;
    surface.formatRow = kGlesNoFormatRow;
    surface.framebuffer = kGlesNullFramebuffer;
    surface.referenceCount = count != nullptr ? count : new std::atomic<int32_t>(1);
}

RenderSurfaceGLES* GfxDeviceGLES::CreatePlaceholderSurfaceGLES(bool color, const GlesSurfaceSize& size)
{
    auto* surface = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(color, nullptr));
    InitPlaceholderSurfaceGLES(*surface, color, size);
    return surface;
}

TextureID GfxDeviceGLES::RegisterNativeSurfaceTexture(RenderSurfaceGLES* surface, uint32_t name,
                                                      const GlesSurfaceSize& size)
{
    TextureID texture = surface != nullptr ? surface->textureID : 0;
    if (texture == 0 && name != 0)
        texture = CreateTextureID();
    if (texture == 0)
        return 0;
    auto found = m_Textures.try_emplace(texture, TextureRecordGLES{0, kTexDim2D}).first;
    TextureRecordGLES& record = found->second;
    record.name = name;
    record.formatRow = surface != nullptr ? surface->formatRow : 3;
    // Copies and mip generation read the size from the record: without a surface it is the
    // size the caller gives (a 1x1 record would make them read the wrong rectangle).
    record.width = std::max(surface != nullptr ? surface->width : size.width, 1);
    record.height = std::max(surface != nullptr ? surface->height : size.height, 1);
    record.depth = 1;
    record.mipCount = 1;
    record.hasStorage = name != 0;
    return texture;
}

RenderSurfaceGLES* GfxDeviceGLES::CreateSurfaceFromNativeGLES(RenderSurfaceGLES* surface, bool color, int32_t dimension,
                                                              TextureID texture, uint32_t renderbuffer,
                                                              uint32_t formatRow, uint32_t flags,
                                                              const GlesSurfaceSize& size)
{
    if ((flags & kSurfaceNeverUsedFlag) != 0)
    {
        if (surface == nullptr)
            surface = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(color, nullptr));
        InitPlaceholderSurfaceGLES(*surface, color, size);
        return surface;
    }
    const bool given = surface != nullptr;
    if (!given)
        surface = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(color, nullptr));
    surface->colorSurface = color ? 1 : 0;
    surface->textureID = texture;
    surface->flags = flags;
    surface->dim = dimension == 0 ? kTexDim2D : dimension;
    surface->width = size.width;
    surface->height = size.height;
    surface->depth = std::max(size.depth, 1);
    surface->samples = std::max(size.samples, 1);
    surface->backBuffer = size.backBuffer ? 1 : 0;
    if (surface->referenceCount == nullptr)
        surface->referenceCount = new std::atomic<int32_t>(1);
    const int32_t maxSamples = GetGlesCaps().maxSamples;
    if (maxSamples > 0 && surface->samples > maxSamples)
        surface->samples = maxSamples;
    surface->renderbuffer = renderbuffer;
    surface->formatRow = formatRow;
    surface->borrowedStorage = false;
    surface->stencilRenderbuffer = 0;
    surface->texture = 0;
    surface->loadAction = surface->storeAction = 0;
    // A screen surface draws into its context's own framebuffer.
    surface->framebuffer = surface->backBuffer ? m_Ctx->defaultFramebuffer : kGlesNullFramebuffer;
    if (texture != 0 && renderbuffer == 0)
    {
        auto found = m_Textures.try_emplace(texture, TextureRecordGLES{0, surface->dim}).first;
        TextureRecordGLES& record = found->second;
        if (record.name == 0)
        {
            record.name = m_Api.GenTexture();
            record.dimension = surface->dim;
        }
        record.formatRow = formatRow;
        record.width = std::max(size.width, 1);
        record.height = std::max(size.height, 1);
        record.depth = 1;
        record.mipCount = 1;
        surface->texture = record.name;
    }
    if (surface->texture != 0 || surface->renderbuffer != 0)
        ++m_LiveSurfaces;
    return surface;
}

RenderSurfaceGLES* GfxDeviceGLES::CreateDisplaySurfaceGLES(RenderSurfaceGLES* existing, bool color, uint32_t texture,
                                                           uint32_t renderbuffer, uint32_t internalFormat,
                                                           const GlesSurfaceSize& size)
{
    TextureID identifier = 0;
    if (existing != nullptr)
    {
        // Updated in place: framebuffers over its old objects are of no use any more (those the
        // shell registered are only forgotten), and the engine's pointer to it stays valid.
        if (m_Ctx->DestroySurface(m_Api, *existing, m_Contexts))
            RepairTargets();
        if (existing->texture != 0 || existing->renderbuffer != 0)
            --m_LiveSurfaces;
        identifier = existing->textureID;
        if (identifier != 0 && texture == 0)
            m_Textures.erase(identifier);
    }
    if (texture == 0 && renderbuffer == 0)
    {
        RenderSurfaceGLES* surface = existing;
        if (surface == nullptr)
            surface = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(color, nullptr));
        InitPlaceholderSurfaceGLES(*surface, color, size);
        return surface;
    }
    if (texture != 0)
    {
        // The identifier names the shell's texture, at the surface's new size.
        if (identifier == 0)
            identifier = CreateTextureID();
        TextureRecordGLES& record = m_Textures.try_emplace(identifier, TextureRecordGLES{0, kTexDim2D}).first->second;
        record.name = texture;
        record.dimension = kTexDim2D;
        record.hasStorage = true;
    }
    RenderSurfaceGLES* surface = CreateSurfaceFromNativeFormatGLES(
        existing, color, kTexDim2D, identifier, texture != 0 ? 0 : renderbuffer, internalFormat, 0, size);
    surface->borrowedStorage = true;
    return surface;
}

RenderSurfaceGLES* GfxDeviceGLES::CreateSurfaceFromNativeFormatGLES(RenderSurfaceGLES* surface, bool color,
                                                                    int32_t dimension, TextureID texture,
                                                                    uint32_t renderbuffer, uint32_t internalFormat,
                                                                    uint32_t flags, const GlesSurfaceSize& size)
{
    return CreateSurfaceFromNativeGLES(surface, color, dimension, texture, renderbuffer,
                                       GlesTranslate::FindFormatRow(internalFormat), flags, size);
}

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t format)
{
    if (surface == nullptr || surface->width <= 0 || surface->height <= 0)
        return false;
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    PrepareSurface(*gles);
    if (surface->textureID == 0 && surface->samples <= 1 && (surface->flags & kSurfaceNeverUsedFlag) != 0)
    {
        // The colour record of a depth-only texture: nothing behind it, the framebuffer has depth alone.
        gles->formatRow = kGlesNoFormatRow;
        gles->framebuffer = kGlesNullFramebuffer;
        return true;
    }
    const uint32_t row = m_Api.translate.GetRenderTextureFormatRow(format, (surface->flags & kSurfaceCreateSRGB) != 0);
    if (row == kGlesNoFormatRow)
        return false;
    const int32_t dimension = surface->dim == 0 ? kTexDim2D : surface->dim;
    if (dimension < kTexDim2D || dimension > kTexDim2DArray)
        return false;
    // Layered surfaces have one layer at least; a cube has six faces whatever the record says.
    const int32_t layers = dimension == kTexDim3D || dimension == kTexDim2DArray ? std::max(surface->depth, 1) : 1;
    gles->formatRow = row;
    gles->framebuffer = kGlesNullFramebuffer;
    if (surface->samples > 1 || surface->textureID == 0)
        gles->renderbuffer = m_Api.CreateRenderbuffer(surface->samples, row, surface->width, surface->height);
    if (surface->textureID != 0)
    {
        const int32_t mips = (surface->flags & kSurfaceCreateMipmap) != 0
                                 ? CalculateMipMapCount(uint32_t(surface->width), uint32_t(surface->height),
                                                        dimension == kTexDim3D ? uint32_t(layers) : 1u)
                                 : 1;
        gles->texture = m_Api.CreateTexture(uint32_t(dimension), row, mips, surface->width, surface->height, layers);
        m_Api.BindActiveTexture(gles->texture, uint32_t(dimension));
        m_Api.TextureSampler(uint32_t(dimension), 0, 1, 1, mips > 1, 0, 0.0f, 0);
        TextureRecordGLES record = {gles->texture, dimension, row};
        // Copies and mip generation read the size from the record.
        record.width = surface->width;
        record.height = surface->height;
        record.depth = dimension == kTexDimCube ? 6 : layers;
        record.mipCount = mips;
        record.hasStorage = true;
        m_Textures[surface->textureID] = record;
    }
    ++m_LiveSurfaces;
    return true;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat)
{
    if (surface == nullptr || surface->width <= 0 || surface->height <= 0)
        return false;
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    PrepareSurface(*gles);
    gles->framebuffer = kGlesNullFramebuffer;
    if (depthFormat <= 0 || depthFormat > 2)
    {
        // A colour-only target: the record exists, with nothing behind it.
        gles->formatRow = kGlesNoFormatRow;
        return true;
    }
    gles->formatRow = m_Api.translate.GetDepthFormatRow(uint32_t(depthFormat));
    const int32_t dimension = surface->dim == 0 ? kTexDim2D : surface->dim;
    // A depth surface with a texture identifier is sampled later (depth textures, shadow maps):
    // it lives in a texture, which shaders can read, where a renderbuffer could only be drawn to.
    // Multisampled and layered depth stays in a renderbuffer.
    if (surface->textureID != 0 && surface->samples <= 1 && (dimension == kTexDim2D || dimension == kTexDimCube) &&
        GetGraphicsCaps().hasNativeDepthTexture)
    {
        gles->texture =
            m_Api.CreateTexture(uint32_t(dimension), gles->formatRow, 1, surface->width, surface->height, 1);
        m_Api.BindActiveTexture(gles->texture, uint32_t(dimension));
        TextureRecordGLES record = {gles->texture, dimension, gles->formatRow};
        // Shadow maps compare in the sampler; plain depth textures return the stored depth.
        record.compare = (surface->flags & kSurfaceShadowMapFlag) != 0;
        m_Api.TextureSampler(uint32_t(dimension), 0, 1, 1, false, record.compare ? 0u : 1u, 0.0f, 0);
        record.width = surface->width;
        record.height = surface->height;
        record.depth = dimension == kTexDimCube ? 6 : 1;
        record.mipCount = 1;
        record.hasStorage = true;
        m_Textures[surface->textureID] = record;
    }
    else
    {
        gles->renderbuffer =
            m_Api.CreateRenderbuffer(surface->samples, gles->formatRow, surface->width, surface->height);
        // Without packed depth-stencil storage the stencil lives in a renderbuffer of its own.
        const GlesCaps& caps = GetGlesCaps();
        if (gles->stencilRenderbuffer == 0 && !caps.noDepthCubemap && !caps.hasPackedDepthStencil &&
            HasDepthAndStencil(gles->formatRow))
            gles->stencilRenderbuffer =
                m_Api.CreateRenderbuffer(surface->samples, kGlesStencilOnlyFormatRow, surface->width, surface->height);
    }
    ++m_LiveSurfaces;
    return true;
}

void GfxDeviceGLES::RepairTargets()
{
    const RenderTargetSetup back = MakeBackBufferSetup(m_BackBufferColor, m_BackBufferDepth);
    if (!m_Ctx->boundValid && m_Ctx->requestedValid)
    {
        m_Ctx->pending = true;
        ApplyPending();
    }
    else if (!m_Ctx->requestedValid && m_BackBufferColor != nullptr)
    {
        m_Ctx->requested = back;
        m_Ctx->requestedValid = true;
        m_Ctx->requestedFramebuffer = SetupFramebuffer(back);
        m_Ctx->pending = true;
        if (!m_Ctx->boundValid)
            ApplyPending();
        const int32_t width = std::max(m_BackBufferColor->width, 0);
        const int32_t height = std::max(m_BackBufferColor->height, 0);
        m_Viewport = {-1, -1, -1, -1};
        SetViewport({0, 0, width, height});
    }
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->backBuffer)
        return;
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    m_MipQueue.erase(std::remove(m_MipQueue.begin(), m_MipQueue.end(), surface), m_MipQueue.end());
    if (m_Ctx->DestroySurface(m_Api, *gles, m_Contexts))
        RepairTargets();
    RefreshTargetFramebuffers();
    ReleaseSurfaceGLES(*gles);
}

void GfxDeviceGLES::RefreshTargetFramebuffers()
{
    // An alias shares its source's GL names: the source's framebuffers may have gone with it.
    if (m_Ctx->requestedValid && m_Ctx->requestedFramebuffer == kGlesNullFramebuffer)
    {
        m_Ctx->requestedFramebuffer = SetupFramebuffer(m_Ctx->requested);
        m_Ctx->pending = true;
    }
    if (!m_Ctx->boundValid && m_Ctx->requestedValid)
        m_Ctx->pending = true;
}

void GfxDeviceGLES::AliasSurfaceTexture(RenderSurfaceBase* surface, TextureID sourceTexture)
{
    if (surface == nullptr)
        return;
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (gles->referenceCount == nullptr)
        gles->referenceCount = new std::atomic<int32_t>(0);
    gles->referenceCount->fetch_add(1);
    if (sourceTexture == 0 || surface->textureID == 0)
        return;
    auto found = m_Textures.find(sourceTexture);
    if (found != m_Textures.end())
    {
        const TextureRecordGLES copy = found->second;
        m_Textures[surface->textureID] = copy;
    }
}

void GfxDeviceGLES::ReleaseSurfaceGLES(RenderSurfaceGLES& surface)
{
    if (surface.referenceCount == nullptr)
    {
        LogErrorMessage("GLES: a render surface was released twice; nothing is released again.");
        return;
    }
    const int32_t left = surface.referenceCount->fetch_sub(1) - 1;
    std::atomic<int32_t>* counter = surface.referenceCount;
    surface.referenceCount = nullptr;
    if (left >= 1)
    {
        // Another surface still holds the storage: only this identifier goes.
        if (surface.textureID != 0)
            m_Textures.erase(surface.textureID);
        surface.texture = surface.renderbuffer = surface.stencilRenderbuffer = 0;
        return;
    }
    delete counter;
    const bool hadObjects = surface.texture != 0 || surface.renderbuffer != 0;
    if (surface.borrowedStorage)
    {
        if (surface.textureID != 0)
            m_Textures.erase(surface.textureID);
    }
    else
    {
        if (surface.texture != 0)
        {
            m_Textures.erase(surface.textureID);
            m_Api.DeleteTexture(surface.texture);
        }
        m_Api.DeleteRenderbuffer(surface.renderbuffer);
        m_Api.DeleteRenderbuffer(surface.stencilRenderbuffer);
    }
    surface.texture = 0;
    surface.renderbuffer = 0;
    surface.stencilRenderbuffer = 0;
    if (hadObjects)
        --m_LiveSurfaces;
}

GlesFramebuffer GfxDeviceGLES::SetupFramebuffer(const RenderTargetSetup& setup)
{
    return m_Ctx->SetupFramebuffer(m_Api, setup);
}

void GfxDeviceGLES::BindActiveFramebuffer()
{
    // Whatever a copy or resolve bound meanwhile, the bound targets' framebuffer comes back.
    ApplyPending();
    if (!m_Ctx->boundValid)
        return;
    m_Api.BindFramebuffer(0, m_Ctx->boundFramebuffer);
    m_Api.BindFramebuffer(1, m_Ctx->boundFramebuffer);
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    if (setup.colorCount < 1 || setup.color[0] == nullptr)
        return;
    const int32_t maxTargets = std::min<int32_t>(GetGraphicsCaps().maxMRTs, kMaxSupportedRenderTargets);
    if (setup.colorCount > maxTargets)
    {
        LogErrorMessage(FormatString("SetRenderTargets: %d colour targets, this device renders to at most %d",
                                     setup.colorCount, maxTargets));
        return;
    }
    for (int32_t i = 0; i < setup.colorCount; ++i)
        if (setup.color[i] == nullptr)
            return;
    constexpr uint32_t kApplyAtOnce = 1u << 4;
    if (m_Ctx->IsRequested(setup) && (setup.flags & kApplyAtOnce) == 0)
        return;
    // What was drawn into the targets being left is final: their mip chains are rebuilt from it.
    RunMipQueue();
    m_Ctx->SetRenderTargets(m_Api, setup);
    const int32_t width = std::max(setup.color[0]->width >> setup.mipLevel, 1);
    const int32_t height = std::max(setup.color[0]->height >> setup.mipLevel, 1);
    m_Viewport = {-1, -1, -1, -1};
    SetViewport({0, 0, width, height});
    if ((setup.flags & kApplyAtOnce) != 0)
        ApplyPending();
    // The colour target counts as linear unless a surface stores sRGB or it is the back buffer.
    bool srgbTarget = false;
    for (int32_t i = 0; i < setup.colorCount; ++i)
        srgbTarget = srgbTarget || (setup.color[i]->flags & kSurfaceCreateSRGB) != 0;
    if (!srgbTarget)
        srgbTarget = setup.color[0]->backBuffer != 0;
    m_TargetLinear = srgbTarget ? 0 : 1;
    ApplySRGBWrite();
}

void GfxDeviceGLES::ApplyPending()
{
    const uint32_t bits = m_Ctx->ApplyPending(m_Api, m_MipQueue);
    if (bits == 0)
        return;
    // Discarded contents start cleared: a tile-based GPU then need not load them from memory.
    auto& gl = m_Api.gl;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glDepthMask(GL_TRUE);
    gl.glStencilMask(0xFF);
    const bool scissor = m_ScissorEnabled;
    if (scissor)
        m_Api.Disable(kGlesCapScissorTest);
    m_Api.Clear(bits, black, false, 1.0f, 0);
    if (scissor)
        m_Api.Enable(kGlesCapScissorTest);
    const uint8_t mask = m_CurrentBlend->sourceState.targets[0].writeMask;
    gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    gl.glDepthMask(m_CurrentDepth->sourceState.depthWrite != 0 ? GL_TRUE : GL_FALSE);
    gl.glStencilMask(m_CurrentStencil != nullptr ? m_CurrentStencil->gl.writeMask : 0xFF);
}

void GfxDeviceGLES::Discard(const bool colors[kMaxSupportedRenderTargets], bool depth)
{
    m_Ctx->Discard(m_Api, colors, depth);
}

void GfxDeviceGLES::RunMipQueue()
{
    ::RunMipQueue(m_Api, m_MipQueue);
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_Ctx->requested.color[index] : nullptr;
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (source->colorSurface == 0 || destination->colorSurface == 0)
    {
        LogMessage("RenderTexture: Resolving non-color surfaces.", 0, __FILE__, __LINE__, kLogModeWarning, 0);
        return;
    }
    if (static_cast<RenderSurfaceGLES*>(source)->renderbuffer == 0 ||
        static_cast<RenderSurfaceGLES*>(destination)->texture == 0)
    {
        LogMessage("RenderTexture: Resolving NULL buffers.", 0, __FILE__, __LINE__, kLogModeWarning, 0);
        return;
    }
    // Where textures take multisampled rendering themselves there is nothing to resolve.
    if (!GetGraphicsCaps().hasMultiSample || GetGlesCaps().hasMSAARenderToTexture)
        return;
    RenderTargetSetup from = {};
    from.color[0] = source;
    from.colorCount = 1;
    from.cubemapFace = -1;
    RenderTargetSetup to = from;
    to.color[0] = destination;
    ApplyPending();
    const GlesFramebuffer read = SetupFramebuffer(from);
    const GlesFramebuffer draw = SetupFramebuffer(to);
    if (ResolveByAppleGLES(read, *static_cast<RenderSurfaceGLES*>(source), draw))
    {
        BindActiveFramebuffer();
        return;
    }
    m_Api.BindFramebuffer(1, read);
    m_Api.BindFramebuffer(0, draw);
    m_Api.gl.glBlitFramebuffer(0, 0, source->width, source->height, 0, 0, destination->width, destination->height,
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindActiveFramebuffer();
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* destination)
{
    auto* depth = static_cast<RenderSurfaceGLES*>(destination);
    if (depth == nullptr || !GetGlesCaps().hasBlitFramebuffer || IsPlaceholderSurface(depth))
        return;
    ApplyPending();
    if (!m_Ctx->boundValid)
        return;
    RenderTargetSetup setup = {};
    setup.depth = depth;
    setup.cubemapFace = -1;
    setup.depthSlice = -1;
    const GlesRect rect = {0, 0, depth->width, depth->height};
    m_Api.BlitFramebuffer(m_Ctx->boundFramebuffer, 1, SetupFramebuffer(setup), kGlesNullFramebuffer, rect, rect, 1);
    BindActiveFramebuffer();
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (gles == nullptr || name == nullptr || !GetGlesCaps().hasDebugLabel || IsPlaceholderSurface(gles) ||
        gles->backBuffer)
        return;
    if (gles->texture != 0)
        m_Api.ObjectLabel(7, gles->texture, -1, name);
    else
        m_Api.ObjectLabel(8, gles->renderbuffer, -1, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    auto* gles = static_cast<GfxBufferGLES*>(buffer);
    if (gles != nullptr && gles->data != nullptr && name != nullptr)
        m_Api.ObjectLabel(0, gles->data->GetName(), -1, name);
}

void* GfxDeviceGLES::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    auto* gles = static_cast<GfxBufferGLES*>(buffer);
    return gles != nullptr && gles->data != nullptr ? reinterpret_cast<void*>(uintptr_t(gles->data->GetName()))
                                                    : nullptr;
}

void* GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    return GetNativeIndexBufferPointer(buffer);
}

void GfxDeviceGLES::SetStereoTarget(int32_t eye)
{
    if (!IsGlesLevelDesktop(m_Level) || (eye != 0 && eye != 1))
        return;
    constexpr GLenum kBackLeft = 0x0402, kBackRight = 0x0403;
    const GLenum buffer = eye == 0 ? kBackLeft : kBackRight;
    m_Api.BindFramebuffer(0, m_Ctx->defaultFramebuffer);
    m_Api.DrawBuffers(1, &buffer);
    BindActiveFramebuffer();
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    const bool attached = surface->colorSurface != 0
                              ? std::find(m_Ctx->requested.color, m_Ctx->requested.color + m_Ctx->requested.colorCount,
                                          surface) != m_Ctx->requested.color + m_Ctx->requested.colorCount
                              : m_Ctx->requested.depth == surface;
    if (attached && GetGlesCaps().hasInvalidateFramebuffer)
        gles->storeAction = 1;
    gles->loadAction = GetGlesCaps().discardContentsClears ? 2 : 0;
}

uint32_t GfxDeviceGLES::GetSurfaceFormatRow(const RenderSurfaceGLES& surface) const
{
    if (surface.backBuffer)
        return m_Api.translate.GetRenderTextureFormatRow(GetGlesCaps().backbufferFormat,
                                                         (surface.flags & kSurfaceCreateSRGB) != 0);
    return surface.formatRow;
}

bool GfxDeviceGLES::GetFormatChannels(uint32_t row, int32_t& colors, bool& alpha) const
{
    if (row == kGlesNoFormatRow)
        return false;
    const GlesFormatRow& format = m_Api.translate.GetFormatRow(row);
    if ((format.flags & (kGlesFormatDepth | kGlesFormatStencil)) != 0)
    {
        colors = 0;
        alpha = false;
        return true;
    }
    switch (format.externalFormat)
    {
        case GL_RGB:
        case GL_RGB_INTEGER: colors = 3, alpha = false; return true;
        case GL_RGBA:
        case GL_RGBA_INTEGER: colors = 3, alpha = true; return true;
        case GL_RG:
        case GL_RG_INTEGER: colors = 2, alpha = false; return true;
        case GL_RED:
        case GL_RED_INTEGER: colors = 1, alpha = false; return true;
        case GL_ALPHA: colors = 0, alpha = true; return true;
        default: return false;
    }
}

bool GfxDeviceGLES::NeedsResolveGLES(const RenderSurfaceGLES& source, const RenderSurfaceGLES* other)
{
    if (!GetGraphicsCaps().hasMultiSample || GetGlesCaps().hasMSAARenderToTexture)
        return false;
    if (other != nullptr && GetGlesCaps().hasBlitFramebuffer &&
        IsFloatFormat(GetSurfaceFormatRow(source)) != IsFloatFormat(GetSurfaceFormatRow(*other)))
        return true;
    if (source.backBuffer)
        return m_Api.GetInteger(GL_SAMPLES) > 0;
    return source.samples > 1;
}

RenderSurfaceGLES* GfxDeviceGLES::MakeResolvedCopyGLES(RenderSurfaceGLES& source, uint32_t formatRow)
{
    auto* copy = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(true, nullptr));
    copy->textureID = CreateTextureID();
    copy->width = source.width;
    copy->height = source.height;
    copy->depth = 1;
    copy->samples = 1;
    copy->dim = kTexDim2D;
    PrepareSurface(*copy);
    copy->formatRow = formatRow;
    copy->texture = m_Api.CreateTexture(kTexDim2D, formatRow, 1, copy->width, copy->height, 1);
    const GlesFramebuffer framebuffer = SetupFramebuffer(MakeBackBufferSetup(copy, nullptr));
    const GlesRect whole = {0, 0, source.width, source.height};
    if (!ResolveByAppleGLES(m_Api.GetBoundFramebuffer(0), source, framebuffer))
        m_Api.BlitFramebuffer(m_Api.GetBoundFramebuffer(0), 1, framebuffer, kGlesNullFramebuffer, whole, whole, 0);
    m_Api.BindFramebuffer(1, framebuffer);
    ++m_LiveSurfaces;
    return copy;
}

void GfxDeviceGLES::ReleaseResolvedCopyGLES(GlesFramebuffer draw, RenderSurfaceGLES* copy)
{
    if (copy == nullptr)
        return;
    m_Api.BindFramebuffer(0, draw);
    RenderSurfaceBase* surface = copy;
    DestroyRenderSurface(surface);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width,
                                          int32_t height)
{
    auto* destination = static_cast<RenderSurfaceGLES*>(surface);
    if (destination == nullptr || destination->backBuffer || destination->texture == 0)
        return;
    ApplyPending();
    auto* source = static_cast<RenderSurfaceGLES*>(m_Ctx->requested.color[0]);
    if (source == nullptr || !m_Ctx->boundValid)
        return;
    const GlesFramebuffer draw = m_Ctx->boundFramebuffer;
    const GlesFramebuffer read = m_Api.GetBoundFramebuffer(1);
    m_Api.BindFramebuffer(0, draw);
    m_Api.BindFramebuffer(1, draw);
    const uint32_t sourceRow = GetSurfaceFormatRow(*source);
    const uint32_t destinationRow = destination->formatRow;
    int32_t sourceColors = 0, destinationColors = 0;
    bool sourceAlpha = false, destinationAlpha = false;
    const bool channels = GetFormatChannels(sourceRow, sourceColors, sourceAlpha) &&
                          GetFormatChannels(destinationRow, destinationColors, destinationAlpha) &&
                          sourceColors >= destinationColors && (sourceAlpha || !destinationAlpha);
    GlesFramebuffer from = draw;
    RenderSurfaceGLES* copy = nullptr;
    if (NeedsResolveGLES(*source, destination))
    {
        // A multisampled source cannot be copied from: the whole of it resolves straight into the
        // destination, a part of it through a resolved copy.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        if (whole && (sourceRow == destinationRow || channels))
        {
            const GlesRect rect = {0, 0, width, height};
            const GlesFramebuffer to = SetupFramebuffer(MakeBackBufferSetup(destination, nullptr));
            if (!ResolveByAppleGLES(draw, *source, to))
                m_Api.BlitFramebuffer(draw, 1, to, kGlesNullFramebuffer, rect, rect, 0);
            m_Api.BindFramebuffer(0, draw);
            m_Api.BindFramebuffer(1, read);
            return;
        }
        copy = MakeResolvedCopyGLES(*source, destinationRow);
        from = SetupFramebuffer(MakeBackBufferSetup(copy, nullptr));
    }
    const uint32_t copyRow = copy != nullptr ? copy->formatRow : sourceRow;
    const bool sameKind = IsIntegerFormat(copyRow) == IsIntegerFormat(destinationRow);
    const bool copyable =
        copyRow == destinationRow ||
        (sameKind && (IsGlesLevelDesktop(m_Level) || (!IsFloatFormat(copyRow) && !IsFloatFormat(destinationRow) &&
                                                      channels && destinationColors + (destinationAlpha ? 1 : 0) > 0)));
    m_Api.BindFramebuffer(1, from);
    if (copyable)
    {
        m_Api.BindActiveTexture(destination->texture, kTexDim2D);
        m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    }
    else if (GetGlesCaps().hasBlitFramebuffer && sameKind)
        m_Api.BlitFramebuffer(from, 1, SetupFramebuffer(MakeBackBufferSetup(destination, nullptr)),
                              kGlesNullFramebuffer, {x, y, width, height}, {0, 0, width, height}, 0);
    else if (destinationRow == 3)
    {
        // The last way: read 8-bit RGBA and upload it.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_Api.UploadTexture(destination->texture, kTexDim2D, 0, 3, 0, width, height, 1, 0, pixels.data());
    }
    else
        LogErrorMessage(FormatString("Unsupported render texture format :%d", int32_t(destinationRow)));
    m_Api.BindFramebuffer(1, read);
    ReleaseResolvedCopyGLES(draw, copy);
    m_Api.BindFramebuffer(0, draw);
}

// ---- Frames -----------------------------------------------------------------------------------

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    if (m_BackBufferColor != nullptr)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = m_BackBufferColor;
        setup.depth = m_BackBufferDepth;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        SetRenderTargets(setup);
    }
}

void GfxDeviceGLES::EndFrame()
{
    // The back buffer's depth and stencil are not presented: nothing needs to keep them.
    EndFrameDiscard();
    GetBufferManagerGLES().AdvanceFrame();
    m_UploadedThisFrame = false;
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrameOnDevice()
{
    if (GetGfxDeviceHooks().beforePresent != nullptr)
        GetGfxDeviceHooks().beforePresent(*this);
    m_Api.gl.glFlush();
    if (GetGlesShellHooks().presentMainDisplaySurface != nullptr)
        GetGlesShellHooks().presentMainDisplaySurface();
}

void GfxDeviceGLES::EndFrameDiscard()
{
    m_Ctx->EndFrameDiscard(m_Api);
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    const uint64_t handle = uint64_t(uintptr_t(context));
    if (context == nullptr || handle == kGlesNoContext)
        return;
    m_Ctx = &m_Contexts.MakeCurrent(m_Api, handle);
    EnsureBackBuffer(*m_Ctx);
    m_BackBufferColor = m_Ctx->backColor;
    m_BackBufferDepth = m_Ctx->backDepth;
    InvalidateState();
    RunMipQueue();
    if (m_Ctx->Activate(m_Api))
        RefreshTargetFramebuffers();
    RepairTargets();
    if (m_Ctx->requestedValid)
    {
        const RenderTargetSetup requested = m_Ctx->requested;
        m_Ctx->requestedValid = false;
        SetRenderTargets(requested);
    }
}

bool GfxDeviceGLES::HandleInvalidState()
{
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FlushCommands()
{
    m_Api.gl.glFlush();
}

void GfxDeviceGLES::FinishCommands()
{
    m_Api.gl.glFinish();
}

void GfxDeviceGLES::ReloadResources()
{
    // The context's framebuffers and vertex arrays went with it: the caches forget them without
    // GL calls, and the requested targets get a framebuffer again before the next draw.
    if (m_Ctx != &m_DetachedContext)
    {
        const uint64_t handle = m_Ctx->handle;
        m_Contexts.ResetAll(m_Api);
        m_Ctx = &m_Contexts.MakeCurrent(m_Api, handle);
        m_Ctx->boundValid = false;
        m_Ctx->boundFramebuffer = kGlesNullFramebuffer;
        if (m_Ctx->requestedValid)
        {
            m_Ctx->requestedFramebuffer = SetupFramebuffer(m_Ctx->requested);
            m_Ctx->pending = true;
        }
    }
    InvalidateState();
    // A fresh DynamicVBO is made on its next use; skinning programs are built again.
    DeleteDynamicVBO();
    m_Skinning.Clear(m_Api);
}

// ---- Read-back ----------------------------------------------------------------------------------

namespace
{
constexpr GLenum kImplementationColorReadType = 0x8B9A; // GL_IMPLEMENTATION_COLOR_READ_TYPE
constexpr GLenum kHalfFloatType = 0x140B;               // GL_HALF_FLOAT
constexpr GLenum kRgba16fFormat = 0x881A;               // GL_RGBA16F

// A float or half-float colour buffer can only be read as floats: a byte read is an error that
// leaves the destination untouched.
bool ReadsAsFloat(GlesApi& api)
{
    const GLint type = api.GetInteger(kImplementationColorReadType);
    return type == GL_FLOAT || type == GLint(kHalfFloatType);
}

// Where the driver says how it reads the bound colour buffer best, a read straight into an 8-bit
// RGBA image only when that is 8-bit RGBA itself; other reads are converted from 8-bit RGBA.
bool ReadsRgbaBytes(GlesApi& api)
{
    if (ReadsAsFloat(api))
        return false;
    if (!GetGlesCaps().hasColorReadFormatQuery)
        return true;
    return api.GetInteger(GL_IMPLEMENTATION_COLOR_READ_FORMAT) == GL_RGBA &&
           api.GetInteger(kImplementationColorReadType) == GL_UNSIGNED_BYTE;
}

uint8_t FloatToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 1.0f ? 255 : uint8_t(value * 255.0f + 0.5f);
}
} // namespace

bool GfxDeviceGLES::ReadActiveColor(int32_t left, int32_t bottom, int32_t width, int32_t height, void* out,
                                    bool& outFloats)
{
    outFloats = false;
    if (out == nullptr || width <= 0 || height <= 0 || left < 0 || bottom < 0)
        return false;
    RenderSurfaceBase* target = m_Ctx->requested.color[0];
    if (target == nullptr || left + width > target->width || bottom + height > target->height)
        return false;
    ApplyPending();
    BindActiveFramebuffer();
    auto& gl = m_Api.gl;
    // Errors left by earlier calls would be taken for the read's own.
    for (int32_t i = 0; i < 16 && gl.glGetError() != GL_NO_ERROR; ++i)
    {
    }
    // GL refuses to read a multisampled framebuffer: the rectangle is resolved into a staging
    // renderbuffer first, at its own place (a resolving blit cannot move pixels). A back
    // buffer's sample count is the shell's, known to GL only.
    const bool multisampled =
        target->samples > 1 || (target->backBuffer != 0 && m_Api.GetInteger(GL_SAMPLE_BUFFERS) > 0);
    outFloats = ReadsAsFloat(m_Api);
    const GLenum type = outFloats ? GL_FLOAT : GL_UNSIGNED_BYTE;
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (multisampled && gl.glBlitFramebuffer != nullptr)
    {
        GLuint color = 0;
        gl.glGenRenderbuffers(1, &color);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, color);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, outFloats ? kRgba16fFormat : GL_RGBA8, left + width, bottom + height);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        GlesFramebuffer staging = m_Api.CreateFramebuffer();
        m_Api.BindFramebuffer(0, staging);
        gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        m_Api.BindFramebuffer(0, m_Ctx->requestedFramebuffer);
        m_Api.BlitFramebuffer(m_Ctx->requestedFramebuffer, 1, staging, kGlesNullFramebuffer,
                              {left, bottom, width, height}, {left, bottom, width, height}, 0);
        m_Api.BindFramebuffer(1, staging);
        gl.glReadPixels(left, bottom, width, height, GL_RGBA, type, out);
        const bool read = gl.glGetError() == GL_NO_ERROR;
        m_Api.DeleteFramebuffer(staging, m_Ctx->requestedFramebuffer);
        m_Api.DeleteRenderbuffer(color);
        BindActiveFramebuffer();
        return read;
    }
    gl.glReadPixels(left, bottom, width, height, GL_RGBA, type, out);
    return gl.glGetError() == GL_NO_ERROR;
}

bool GfxDeviceGLES::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    std::vector<float> floats(size_t(width) * size_t(height) * 4);
    bool readFloats = false;
    // The float buffer is big enough for either kind of read; bytes go straight to the caller.
    if (!ReadActiveColor(left, bottom, width, height, floats.data(), readFloats))
        return false;
    if (readFloats)
        for (size_t i = 0; i < floats.size(); ++i)
            rgba32[i] = FloatToByte(floats[i]);
    else
        std::memcpy(rgba32, floats.data(), floats.size());
    return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                                  int32_t destX, int32_t destY)
{
    if (width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX + width > image.GetWidth() ||
        destY + height > image.GetHeight() || image.GetImageData() == nullptr)
        return false;
    const int32_t format = image.GetFormat();
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatARGBFloat:
        case kTexFormatRGB565:
        case kTexFormatRGBAHalf:
        case kTexFormatRGBAFloat: break;
        default: return false;
    }
    // An 8-bit RGBA image whose rows are exactly the rows read takes the pixels directly; any
    // other image goes through a converting read.
    ApplyPending();
    BindActiveFramebuffer();
    if (format == kTexFormatRGBA32 && destX == 0 && image.GetWidth() == width && image.GetRowBytes() == width * 4 &&
        ReadsRgbaBytes(m_Api))
    {
        bool floats = false;
        return ReadActiveColor(left, bottom, width, height, image.GetRowPtr(destY), floats) && !floats;
    }
    std::vector<float> pixels(size_t(width) * size_t(height) * 4);
    bool readFloats = false;
    if (!ReadActiveColor(left, bottom, width, height, pixels.data(), readFloats))
        return false;
    // Float targets keep their range into float images; byte images get them clamped.
    const ImageReference read = readFloats
                                    ? ImageReference(width, height, width * 16, kTexFormatRGBAFloat, pixels.data())
                                    : ImageReference(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    if (!readFloats && (format == kTexFormatRGBA32 || format == kTexFormatRGB24))
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
        const int32_t size = format == kTexFormatRGBA32 ? 4 : 3;
        for (int32_t y = 0; y < height; ++y)
        {
            uint8_t* out = image.GetRowPtr(destY + y) + size_t(destX) * size;
            const uint8_t* in = bytes + size_t(y) * size_t(width) * 4;
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(out + x * size, in + x * 4, size_t(size));
        }
        return true;
    }
    image.ClipImage(destX, destY, width, height).BlitImage(read, false, 0);
    return true;
}
