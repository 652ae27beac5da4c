#include "Runtime/GfxDevice/metal/FinalBlitMetal.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

const mtl::Class* MetalClass(const char* name);

namespace
{
const char kBlitSource[] = "#include <metal_stdlib>\n"
                           "using namespace metal;\n"
                           "struct AppData\n"
                           "{\n"
                           "    float4 in_pos [[attribute(0)]];\n"
                           "};\n"
                           "struct VProgOutput\n"
                           "{\n"
                           "    float4 out_pos [[position]];\n"
                           "    float2 texcoord;\n"
                           "};\n"
                           "struct FShaderOutput\n"
                           "{\n"
                           "    half4 frag_data [[color(0)]];\n"
                           "};\n"
                           "vertex VProgOutput vprog(AppData input [[stage_in]])\n"
                           "{\n"
                           "    VProgOutput output = {float4(input.in_pos.xy, 0, 1), input.in_pos.zw};\n"
                           "    return output;\n"
                           "}\n"
                           "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
                           "fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex "
                           "[[texture(0)]])\n"
                           "{\n"
                           "    FShaderOutput output = {tex.sample(blit_tex_sampler, input.texcoord)};\n"
                           "    return output;\n"
                           "}\n";

// x, y, u, v of the four corners; the image's top row lands at the top of the drawable.
const float kCorners[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
constexpr uint32_t kVertexFormatFloat4 = 31;
constexpr uint32_t kPrimitiveTypeTriangle = 3;
constexpr uint32_t kIndexTypeUInt16 = 0;

template<class T>
T* NewKitObject(const char* className)
{
    return static_cast<T*>(MetalClass(className)->alloc_init());
}

void CreateBlitResources(MetalFinalBlit& blit, GfxDeviceMetal& device)
{
    if (mtl::Library* library = device.CompileMetalLibrary(kBlitSource, sizeof(kBlitSource) - 1))
    {
        blit.vertexFunction = library->newFunctionWithName("vprog");
        blit.fragmentFunction = library->newFunctionWithName("fshader");
        library->release();
    }
    mtl::Device* kit = device.GetMetalDevice();
    blit.vertexBuffer = kit->newBufferWithBytes(kCorners, sizeof(kCorners), 0);
    blit.indexBuffer = kit->newBufferWithBytes(kIndices, sizeof(kIndices), 0);
    blit.vertexDescriptor = NewKitObject<mtl::VertexDescriptor>("MTLVertexDescriptor");
    auto* attribute = NewKitObject<mtl::VertexAttributeDescriptor>("MTLVertexAttributeDescriptor");
    attribute->format = kVertexFormatFloat4;
    attribute->offset = 0;
    attribute->bufferIndex = 0;
    blit.vertexDescriptor->attributes[0] = attribute;
    auto* layout = NewKitObject<mtl::VertexBufferLayoutDescriptor>("MTLVertexBufferLayoutDescriptor");
    layout->stride = 16;
    layout->stepFunction = 1;
    layout->stepRate = 1;
    blit.vertexDescriptor->layouts[0] = layout;
}
} // namespace

bool PrepareFinalBlit(MetalFinalBlit& blit, GfxDeviceMetal& device, mtl::Texture* target)
{
    if (target == nullptr)
        return false;
    if (blit.vertexDescriptor == nullptr)
        CreateBlitResources(blit, device);
    const bool samePixelFormat =
        blit.pipeline != nullptr && blit.target != nullptr && blit.target->pixelFormat() == target->pixelFormat();
    mtl::Retain(target);
    mtl::ReleaseAndClear(blit.target);
    blit.target = target;
    if (samePixelFormat)
        return true;

    mtl::ReleaseAndClear(blit.pipeline);
    auto* descriptor = NewKitObject<mtl::RenderPipelineDescriptor>("MTLRenderPipelineDescriptor");
    descriptor->depthAttachmentPixelFormat = 0;
    descriptor->stencilAttachmentPixelFormat = 0;
    descriptor->sampleCount = 1;
    auto* attachment =
        NewKitObject<mtl::RenderPipelineColorAttachmentDescriptor>("MTLRenderPipelineColorAttachmentDescriptor");
    attachment->pixelFormat = target->pixelFormat();
    attachment->blendingEnabled = false;
    mtl::ReleaseAndClear(descriptor->colorAttachments[0]);
    descriptor->colorAttachments[0] = attachment;
    descriptor->setVertexFunction(blit.vertexFunction);
    descriptor->setFragmentFunction(blit.fragmentFunction);
    descriptor->setVertexDescriptor(blit.vertexDescriptor);
    descriptor->setLabel("Final Blit");
    mtl::Error* error = nullptr;
    blit.pipeline = device.GetMetalDevice()->newRenderPipelineStateWithDescriptor(descriptor, &error);
    if (error != nullptr)
    {
        LogErrorMessage(FormatString("Metal: Error creating pipeline state: %s\n%s\n",
                                     error->localizedDescription().c_str(), error->localizedFailureReason().c_str()));
        error->release();
    }
    descriptor->release();
    return blit.vertexFunction != nullptr;
}

void DrawFinalBlit(MetalFinalBlit& blit, GfxDeviceMetal& device, TextureID source)
{
    if (blit.target == nullptr || device.GetCurrentCommandBuffer() == nullptr)
        return;
    if (device.GetRenderEncoder() != nullptr)
        device.EndRenderEncoding();
    auto* pass = NewKitObject<mtl::RenderPassDescriptor>("MTLRenderPassDescriptor");
    auto* attachment = NewKitObject<mtl::RenderPassColorAttachmentDescriptor>("MTLRenderPassColorAttachmentDescriptor");
    attachment->setTexture(blit.target);
    attachment->loadAction = mtl::LoadActionDontCare;
    attachment->storeAction = mtl::StoreActionStore;
    pass->colorAttachments[0] = attachment;
    device.BeginRenderEncoding(pass, false);
    pass->release();

    mtl::RenderCommandEncoder* encoder = device.GetRenderEncoder();
    const TextureRecordMetal* record = device.FindTextureRecord(source);
    if (encoder != nullptr)
    {
        encoder->setRenderPipelineState(blit.pipeline);
        encoder->setCullMode(0);
        encoder->setVertexBuffer(blit.vertexBuffer, 0, 0);
        encoder->setFragmentTexture(record != nullptr ? record->texture : nullptr, 0);
        encoder->drawIndexedPrimitives(kPrimitiveTypeTriangle, 6, kIndexTypeUInt16, blit.indexBuffer, 0, 1);
    }
    // A pass of the blit's own: the device's pass state is not touched.
    device.EndRenderEncoding();
}

void ReleaseFinalBlit(MetalFinalBlit& blit)
{
    mtl::ReleaseAndClear(blit.vertexFunction);
    mtl::ReleaseAndClear(blit.fragmentFunction);
    mtl::ReleaseAndClear(blit.vertexBuffer);
    mtl::ReleaseAndClear(blit.indexBuffer);
    mtl::ReleaseAndClear(blit.vertexDescriptor);
    mtl::ReleaseAndClear(blit.pipeline);
    mtl::ReleaseAndClear(blit.target);
}
