// The Metal device's state objects: vertex declarations, the translation of the engine's state
// codes to Metal's, the render pipeline and depth-stencil caches, and the state a draw binds.
#include "Runtime/GfxDevice/metal/PipelinesMetal.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

const mtl::Class* MetalClass(const char* name);

namespace
{
template<class T>
T* NewMetalObject(const char* className)
{
    return static_cast<T*>(MetalClass(className)->alloc_init());
}

// The channel a declaration lacks reads the default stream: four floats (1, 1, 1, 1).
const ChannelInfo kDefaultChannel = {4, 0, 0, 4};
const uint32_t kDefaultStream = 4;

// The texture a pass renders a colour surface into (the resolve texture once resolved).
mtl::Texture* ColorAttachmentTexture(const RenderSurfaceMetal* surface)
{
    if (surface == nullptr)
        return nullptr;
    if ((surface->metalFlags & RenderSurfaceMetal::kResolved) != 0 && surface->secondTexture != nullptr)
        return surface->secondTexture;
    return surface->texture;
}
} // namespace

// ---- Translation tables -----------------------------------------------------------------------------

uint32_t TranslateDepthCompareMetal(uint32_t code)
{
    static const uint8_t kTable[] = {7, 0, 4, 2, 6, 1, 5, 3, 7};
    return code < sizeof(kTable) ? kTable[code] : 7u;
}

uint32_t TranslateStencilCompareMetal(uint32_t code)
{
    return code >= 1 && code <= 8 ? code - 1 : 7u;
}

uint32_t TranslateStencilOperationMetal(uint32_t code)
{
    return code <= 7 ? code : 0u;
}

uint32_t TranslateBlendFactorMetal(uint32_t code)
{
    static const uint8_t kTable[] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    return code < sizeof(kTable) ? kTable[code] : 1u;
}

uint32_t TranslateBlendOperationMetal(uint32_t code)
{
    return code <= 4 ? code : 0u;
}

uint32_t TranslateCullModeMetal(int32_t code)
{
    return code == 1 ? 1u : code == 2 ? 2u : 0u;
}

uint32_t TranslatePrimitiveTypeMetal(int32_t topology)
{
    switch (topology)
    {
        case kPrimitiveTriangleStrip: return 4;
        case kPrimitiveLines: return 1;
        case kPrimitiveLineStrip: return 2;
        case kPrimitivePoints: return 0;
        default: return 3; // triangles, and quads drawn as triangles
    }
}

uint32_t VertexFormatMetal(uint32_t format, uint32_t dimension)
{
    switch (format)
    {
        case 0: return dimension >= 1 && dimension <= 4 ? 27 + dimension : 0;
        case 1: return dimension >= 2 && dimension <= 4 ? 23 + dimension : 0;
        case 2: return 9;
        case 3: return dimension >= 2 && dimension <= 4 ? dimension - 1 : 0;
        default: return 0;
    }
}

// ---- Vertex declarations ----------------------------------------------------------------------------

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_Declarations.GetVertexDeclaration(channels);
}

// ---- Pipeline states --------------------------------------------------------------------------------

mtl::RenderPipelineState* GfxDeviceMetal::GetRenderPipelineState(const RenderPipelineKeyMetal& key)
{
    uint64_t hash;
    if (mtl::RenderPipelineState* const* found = m_PipelineCache.Find(key, hash))
        return *found;
    return CreateRenderPipelineState(key, hash);
}

mtl::RenderPipelineState* GfxDeviceMetal::CreateRenderPipelineState(const RenderPipelineKeyMetal& key, uint64_t hash)
{
    auto* descriptor = NewMetalObject<mtl::RenderPipelineDescriptor>("MTLRenderPipelineDescriptor");
    descriptor->depthAttachmentPixelFormat = static_cast<uint32_t>(key.depthFormat);
    descriptor->stencilAttachmentPixelFormat = static_cast<uint32_t>(key.stencilFormat);
    descriptor->sampleCount = static_cast<uint32_t>(std::max(key.sampleCount, 1));
    const GfxBlendState* blend = key.blendState != nullptr ? &key.blendState->sourceState : nullptr;
    if (key.sampleCount > 1 && blend != nullptr)
        descriptor->alphaToCoverageEnabled = blend->alphaToMask != 0;

    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        auto* attachment =
            NewMetalObject<mtl::RenderPipelineColorAttachmentDescriptor>("MTLRenderPipelineColorAttachmentDescriptor");
        attachment->pixelFormat = static_cast<uint32_t>(key.colorFormats[i]);
        if (blend != nullptr && key.colorFormats[i] != 0)
        {
            const GfxBlendTargetState& entry = blend->targets[blend->separateMRTBlend != 0 ? i : 0];
            const bool identity = entry.srcBlend == 1 && entry.dstBlend == 0 && entry.srcBlendAlpha == 1 &&
                                  entry.dstBlendAlpha == 0 && entry.blendOp == 0 && entry.blendOpAlpha == 0 &&
                                  entry.writeMask == 15;
            if (!identity)
            {
                attachment->blendingEnabled = true;
                attachment->rgbBlendOperation = TranslateBlendOperationMetal(entry.blendOp);
                attachment->alphaBlendOperation = TranslateBlendOperationMetal(entry.blendOpAlpha);
                attachment->sourceRGBBlendFactor = TranslateBlendFactorMetal(entry.srcBlend);
                attachment->destinationRGBBlendFactor = TranslateBlendFactorMetal(entry.dstBlend);
                attachment->sourceAlphaBlendFactor = TranslateBlendFactorMetal(entry.srcBlendAlpha);
                attachment->destinationAlphaBlendFactor = TranslateBlendFactorMetal(entry.dstBlendAlpha);
                // The engine's mask bits are Metal's: red 8, green 4, blue 2, alpha 1.
                attachment->writeMask = entry.writeMask;
            }
        }
        mtl::ReleaseAndClear(descriptor->colorAttachments[i]);
        descriptor->colorAttachments[i] = attachment;
    }

    const GpuProgramMetal* vertex = key.vertexProgram;
    const GpuProgramMetal* fragment = key.fragmentProgram;
    descriptor->setVertexFunction(vertex != nullptr ? vertex->function : nullptr);
    descriptor->setFragmentFunction(fragment != nullptr ? fragment->function : nullptr);
    if (fragment != nullptr && !fragment->name.empty())
        descriptor->setLabel(fragment->name);

    auto* vertexDescriptor = NewMetalObject<mtl::VertexDescriptor>("MTLVertexDescriptor");
    bool streamUsed[5] = {};
    const uint32_t base = static_cast<uint32_t>(std::max(key.vertexBufferBase, 0));
    for (int32_t channel = 0; channel < kVertexChannelCount && vertex != nullptr; ++channel)
    {
        if ((key.channelMask & (1u << channel)) == 0)
            continue;
        ChannelInfo info = key.declaration != nullptr ? key.declaration->channels.channels[channel] : kDefaultChannel;
        if (info.dimension == 0)
            info = kDefaultChannel;
        const int32_t attribute = vertex->AttributeIndex(channel);
        if (attribute < 0 || attribute >= mtl::VertexDescriptor::kMaxAttributes || info.stream > kDefaultStream)
            continue;
        auto* attributeDescriptor = NewMetalObject<mtl::VertexAttributeDescriptor>("MTLVertexAttributeDescriptor");
        attributeDescriptor->format = VertexFormatMetal(info.format, info.dimension);
        attributeDescriptor->offset = info.offset;
        attributeDescriptor->bufferIndex = base + info.stream;
        mtl::ReleaseAndClear(vertexDescriptor->attributes[attribute]);
        vertexDescriptor->attributes[attribute] = attributeDescriptor;
        streamUsed[info.stream] = true;
    }
    for (uint32_t stream = 0; stream <= kDefaultStream; ++stream)
    {
        const bool isDefault = stream == kDefaultStream;
        if (!streamUsed[stream] || (!isDefault && key.streamStrides[stream] == 0) ||
            base + stream >= static_cast<uint32_t>(mtl::VertexDescriptor::kMaxAttributes))
            continue;
        auto* layout = NewMetalObject<mtl::VertexBufferLayoutDescriptor>("MTLVertexBufferLayoutDescriptor");
        // The default stream is one constant vertex.
        layout->stride = isDefault ? 16 : key.streamStrides[stream];
        layout->stepFunction = isDefault ? 0 : 1;
        layout->stepRate = isDefault ? 0 : 1;
        mtl::ReleaseAndClear(vertexDescriptor->layouts[base + stream]);
        vertexDescriptor->layouts[base + stream] = layout;
    }
    descriptor->setVertexDescriptor(vertexDescriptor);
    vertexDescriptor->release();

    mtl::Error* error = nullptr;
    mtl::RenderPipelineState* state = GetMetalDevice()->newRenderPipelineStateWithDescriptor(descriptor, &error);
    if (error != nullptr)
    {
        LogErrorMessage(FormatString("Metal: Error creating pipeline state: %s\n%s\n",
                                     error->localizedDescription().c_str(), error->localizedFailureReason().c_str()));
        error->release();
    }
    descriptor->release();
    m_PipelineCache.Insert(key, hash, state);
    return state;
}

mtl::DepthStencilState* GfxDeviceMetal::GetDepthStencilState(const DepthStencilKeyMetal& key)
{
    uint64_t hash;
    if (mtl::DepthStencilState* const* found = m_DepthStencilCache.Find(key, hash))
        return *found;
    return CreateDepthStencilState(key, hash);
}

mtl::DepthStencilState* GfxDeviceMetal::CreateDepthStencilState(const DepthStencilKeyMetal& key, uint64_t hash)
{
    mtl::StencilDescriptor* front = nullptr;
    mtl::StencilDescriptor* back = nullptr;
    if (key.stencilState != nullptr && key.hasStencil)
    {
        const GfxStencilState& stencil = key.stencilState->sourceState;
        auto make = [&](uint8_t compare, uint8_t pass, uint8_t fail, uint8_t depthFail) {
            auto* descriptor = NewMetalObject<mtl::StencilDescriptor>("MTLStencilDescriptor");
            descriptor->stencilCompareFunction = TranslateStencilCompareMetal(compare);
            descriptor->stencilFailureOperation = TranslateStencilOperationMetal(fail);
            descriptor->depthFailureOperation = TranslateStencilOperationMetal(depthFail);
            descriptor->depthStencilPassOperation = TranslateStencilOperationMetal(pass);
            descriptor->readMask = stencil.readMask;
            descriptor->writeMask = stencil.writeMask;
            return descriptor;
        };
        if (stencil.stencilFuncFront != 0)
            front = make(stencil.stencilFuncFront, stencil.stencilPassOpFront, stencil.stencilFailOpFront,
                         stencil.stencilZFailOpFront);
        if (stencil.stencilFuncBack != 0)
            back = make(stencil.stencilFuncBack, stencil.stencilPassOpBack, stencil.stencilFailOpBack,
                        stencil.stencilZFailOpBack);
    }

    auto* descriptor = NewMetalObject<mtl::DepthStencilDescriptor>("MTLDepthStencilDescriptor");
    const GfxDepthState* depth = key.depthState != nullptr ? &key.depthState->sourceState : nullptr;
    descriptor->depthCompareFunction = TranslateDepthCompareMetal(depth != nullptr ? depth->depthFunc : 0);
    descriptor->depthWriteEnabled = key.hasDepth && depth != nullptr && depth->depthWrite != 0;
    // The platform versions this back end runs on keep front and back apart whatever the
    // projection does.
    descriptor->setFrontFaceStencil(front);
    descriptor->setBackFaceStencil(back);
    mtl::ReleaseAndClear(front);
    mtl::ReleaseAndClear(back);
    descriptor->setLabel(FormatString("DepthState_#%i", static_cast<int>(m_DepthStencilCache.size())));
    mtl::DepthStencilState* state = GetMetalDevice()->newDepthStencilStateWithDescriptor(descriptor);
    descriptor->release();
    m_DepthStencilCache.Insert(key, hash, state);
    return state;
}

// ---- Draw-time state --------------------------------------------------------------------------------

uint32_t GfxDeviceMetal::DrawChannelMask(const VertexDeclarationMetal* declaration) const
{
    uint32_t mask = 0;
    const GpuProgramMetal* vertex = m_Programs[1];
    for (int32_t channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (declaration != nullptr && declaration->channels.channels[channel].dimension != 0)
            mask |= 1u << channel;
        if (vertex != nullptr && vertex->AttributeIndex(channel) >= 0)
            mask |= 1u << channel;
    }
    return mask;
}

namespace
{
// The first buffer index free for vertex streams: past every constant buffer and buffer parameter
// the vertex program binds.
int32_t VertexBufferBase(const GpuProgramParameters* parameters)
{
    if (parameters == nullptr)
        return 0;
    int32_t firstFree = 0;
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters->GetConstantBuffers())
        firstFree = std::max(firstFree, buffer.bindIndex + 1);
    for (const GpuProgramParameters::BufferParameter& buffer : parameters->GetBufferParams())
        firstFree = std::max(firstFree, buffer.index + 1);
    return firstFree;
}
} // namespace

bool GfxDeviceMetal::ApplyDrawState(const VertexDeclarationMetal* declaration, const VertexStreamSource* streams,
                                    int32_t streamCount, uint32_t channelMask, RenderPipelineKeyMetal& key)
{
    key.Clear();
    key.vertexProgram = m_Programs[1];
    key.fragmentProgram = m_Programs[2];
    key.declaration = declaration;
    key.blendState = m_BlendState;
    key.channelMask = channelMask;
    for (int32_t i = 0; i < streamCount && i < 4 && streams != nullptr; ++i)
        key.streamStrides[i] = static_cast<uint8_t>(streams[i].stride);
    for (int32_t i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (mtl::Texture* texture = ColorAttachmentTexture(static_cast<RenderSurfaceMetal*>(m_Active.color[i])))
            key.colorFormats[i] = texture->pixelFormat();
    bool hasDepth = false, hasStencil = false;
    if (auto* depth = static_cast<RenderSurfaceMetal*>(m_Active.depth))
    {
        hasDepth = depth->texture != nullptr && depth->texture->pixelFormat() != 0;
        hasStencil = !depth->colorSurface && depth->secondTexture != nullptr;
        if (hasDepth)
            key.depthFormat = depth->texture->pixelFormat();
        if (hasStencil)
            key.stencilFormat = depth->secondTexture->pixelFormat();
    }
    mtl::Texture* first = ColorAttachmentTexture(static_cast<RenderSurfaceMetal*>(m_Active.color[0]));
    key.sampleCount = first != nullptr ? static_cast<int32_t>(first->sampleCount()) : 1;
    key.depthWrite = hasDepth && m_DepthState != nullptr ? m_DepthState->sourceState.depthWrite : 0;
    key.hasStencil = hasStencil ? 1 : 0;
    for (int32_t channel = 0; channel < kVertexChannelCount && declaration != nullptr; ++channel)
        if ((channelMask & (1u << channel)) != 0 && declaration->channels.channels[channel].dimension == 0)
            key.needsDefaultStream = 1;
    key.vertexBufferBase = VertexBufferBase(m_Parameters[1]);

    // A draw needs a vertex function: without one Metal has nothing to run.
    if (key.vertexProgram == nullptr || key.vertexProgram->function == nullptr)
        return false;
    mtl::RenderPipelineState* pipeline = GetRenderPipelineState(key);
    BeforeDrawCall();
    if (m_RenderEncoder == nullptr || pipeline == nullptr)
        return false;
    if (pipeline != m_CurrentPipeline)
    {
        m_CurrentPipeline = pipeline;
        m_RenderEncoder->setRenderPipelineState(pipeline);
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        DepthStencilKeyMetal depthKey;
        depthKey.Clear();
        depthKey.depthState = m_DepthState;
        depthKey.stencilState = m_StencilState;
        depthKey.invertProjection = m_InvertProjectionMatrix ? 1 : 0;
        depthKey.hasDepth = hasDepth ? 1 : 0;
        depthKey.hasStencil = hasStencil ? 1 : 0;
        mtl::DepthStencilState* state = GetDepthStencilState(depthKey);
        if (hasDepth)
            m_RenderEncoder->setDepthStencilState(state);
        m_RenderEncoder->setStencilReferenceValue(static_cast<uint32_t>(std::max(m_StencilRef, 0)));
    }
    if (m_RasterDirty && m_RasterState != nullptr)
    {
        m_RasterDirty = false;
        ApplyRasterState();
    }
    if (m_TexturesDirty)
    {
        // A new pass starts without textures: the ones last bound for drawing are bound again.
        m_TexturesDirty = false;
        for (int32_t stage = kMetalStageVertex; stage < kMetalTextureStages; ++stage)
            for (int32_t slot = 0; slot < kMetalTextureSlots; ++slot)
            {
                uint64_t& bound = m_BoundTextures[stage][slot];
                if (bound != 0 && bound != kNoBoundTexture &&
                    !BindTextureAndSampler(stage, slot, slot, static_cast<TextureID>(bound), m_RenderEncoder))
                    bound = kNoBoundTexture;
            }
    }
    return true;
}

void GfxDeviceMetal::ApplyRasterState()
{
    const GfxRasterState& raster = m_RasterState->sourceState;
    const int32_t cull = m_ForceCullMode != -1 ? m_ForceCullMode : raster.cullMode;
    m_RenderEncoder->setCullMode(TranslateCullModeMetal(cull));
    const bool counterClockwise = cull != 0 && ((m_OddNegativeScale == m_UserBackfaceMode) == m_InvertProjectionMatrix);
    m_RenderEncoder->setFrontFacingWinding(counterClockwise ? 1u : 0u);
    // Reversed depth: biases push towards 0.
    m_RenderEncoder->setDepthBias(-(raster.depthBias + m_GlobalDepthBias),
                                  -(raster.slopeScaledDepthBias + m_GlobalSlopeDepthBias), 0.0f);
    m_RenderEncoder->setTriangleFillMode(m_Wireframe ? 1u : 0u);
}
