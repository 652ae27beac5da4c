#include "Kits/Metal/Metal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
struct KitFixture : ::testing::Test
{
    KitFixture() { mtl::ClearTrace(); }
    ~KitFixture() override { device->release(); }
    mtl::Device* device = new mtl::Device("Test GPU");
};

TEST_F(KitFixture, BuffersHoldRealMemoryAndCallsAreTraced)
{
    const float ones[4] = {1, 1, 1, 1};
    mtl::Buffer* buffer = device->newBufferWithBytes(ones, sizeof(ones), 0);
    ASSERT_EQ(buffer->length(), 16u);
    EXPECT_EQ(std::memcmp(buffer->contents(), ones, 16), 0);
    buffer->setLabel("Ones");
    mtl::Buffer* empty = device->newBufferWithLength(0, 0);
    EXPECT_NE(empty->contents(), nullptr);

    const std::vector<std::string> trace = mtl::TraceLines();
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_NE(trace[0].find("newBufferWithBytes:length:16 options:0"), std::string::npos) << trace[0];
    EXPECT_EQ(trace[1], "MTLBuffer\"Ones\" setLabel:\"Ones\"");
    buffer->release();
    empty->release();
}

TEST_F(KitFixture, TexturesRoundTripRegionsPerLevelAndSlice)
{
    mtl::TextureDescriptor* d =
        static_cast<mtl::TextureDescriptor*>(mtl::ClassNamed("MTLTextureDescriptor")->alloc_init());
    d->textureType = mtl::TextureTypeCube;
    d->width = d->height = 4;
    d->mipmapLevelCount = 3;
    mtl::Texture* texture = device->newTextureWithDescriptor(d);
    ASSERT_NE(texture, nullptr);

    // A 2x2 block into level 1 of face 5 at (1, 1) must come back unchanged and leave the
    // rest of that level zero.
    const uint32_t pixels[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    texture->replaceRegion({{1, 1, 0}, {1, 1, 1}}, 1, 5, &pixels[3], 4, 0);
    uint32_t level[4] = {};
    texture->getBytes(level, 8, 0, {{0, 0, 0}, {2, 2, 1}}, 1, 5);
    EXPECT_EQ(level[3], 0x44444444u);
    EXPECT_EQ(level[0], 0u);
    uint32_t other[4] = {1, 1, 1, 1};
    texture->getBytes(other, 8, 0, {{0, 0, 0}, {2, 2, 1}}, 1, 4);
    EXPECT_EQ(other[3], 0u);
    EXPECT_EQ(texture->levelBytes(2, 5).size(), 4u);

    // Out-of-range levels and slices are ignored rather than written past the storage.
    texture->replaceRegion({{0, 0, 0}, {4, 4, 1}}, 3, 0, pixels, 16, 0);
    texture->replaceRegion({{0, 0, 0}, {4, 4, 1}}, 0, 6, pixels, 16, 0);

    d->width = 0;
    EXPECT_EQ(device->newTextureWithDescriptor(d), nullptr);
    texture->release();
    d->release();
}

TEST_F(KitFixture, CompressedTexturesStoreWholeLevelsByBlockSize)
{
    struct Case
    {
        uint32_t pixelFormat, width, height;
        uint64_t bytes;
    };
    const Case cases[] = {
        {162, 4, 4, 32},                  // PVRTC 4 bpp: at least 8x8
        {164, 8, 8, 32},                  // PVRTC 2 bpp: at least 16x8
        {180, 6, 6, 32},                  // ETC2: four 8-byte blocks
        {178, 4, 4, 16},                  // EAC RGBA8: one 16-byte block
        {208, 13, 7, 96},                 // ASTC 6x6: 3x2 blocks of 16 bytes
        {200, 12, 12, 16}, {70, 4, 4, 0}, // not compressed
    };
    for (const Case& c : cases)
        EXPECT_EQ(mtl::CompressedImageBytes(c.pixelFormat, c.width, c.height), c.bytes) << c.pixelFormat;

    mtl::TextureDescriptor d;
    d.pixelFormat = 162;
    d.width = d.height = 16;
    d.mipmapLevelCount = 2;
    mtl::Texture* texture = device->newTextureWithDescriptor(&d);
    ASSERT_EQ(texture->levelBytes(0, 0).size(), 128u);
    ASSERT_EQ(texture->levelBytes(1, 0).size(), 32u);
    // PVRTC writes carry no pitches: the level's size decides how much is read.
    std::vector<uint8_t> blocks(128);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = uint8_t(i);
    texture->replaceRegion({{0, 0, 0}, {16, 16, 1}}, 0, 0, blocks.data(), 0, 0);
    EXPECT_EQ(texture->levelBytes(0, 0), blocks);
    texture->release();
}

TEST_F(KitFixture, SingleSliceWritesAndLabelledSamplers)
{
    mtl::TextureDescriptor d;
    d.width = d.height = 2;
    mtl::Texture* texture = device->newTextureWithDescriptor(&d);
    const uint32_t pixel = 0xAABBCCDDu;
    texture->replaceRegion({{1, 0, 0}, {1, 1, 1}}, 0, &pixel, 4);
    uint32_t read[4] = {};
    texture->getBytes(read, 8, 0, {{0, 0, 0}, {2, 2, 1}}, 0, 0);
    EXPECT_EQ(read[1], pixel);
    const std::vector<std::string> trace = mtl::TraceLines();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_NE(trace[1].find("replaceRegion:(1,0,0 1x1x1) mipmapLevel:0 withBytes bytesPerRow:4"), std::string::npos)
        << trace[1];

    auto* descriptor = static_cast<mtl::SamplerDescriptor*>(mtl::ClassNamed("MTLSamplerDescriptor")->alloc_init());
    descriptor->setLabel("Sampler_flt1_wrap0");
    mtl::SamplerState* sampler = device->newSamplerStateWithDescriptor(descriptor);
    EXPECT_EQ(sampler->label(), "Sampler_flt1_wrap0");
    EXPECT_NE(mtl::TraceLines().back().find("-> MTLSamplerState\"Sampler_flt1_wrap0\""), std::string::npos);
    EXPECT_EQ(mtl::MetalFrameworkBundle()->classNamed("MTLSamplerDescriptor"), mtl::ClassNamed("MTLSamplerDescriptor"));
    sampler->release();
    descriptor->release();
    texture->release();
}

TEST_F(KitFixture, BlitsCopyBufferAndTextureBytes)
{
    mtl::Buffer* a = device->newBufferWithLength(8, 0);
    mtl::Buffer* b = device->newBufferWithLength(8, 0);
    std::memcpy(a->contents(), "abcdefgh", 8);
    mtl::TextureDescriptor* d = new mtl::TextureDescriptor();
    d->width = d->height = 2;
    mtl::Texture* source = device->newTextureWithDescriptor(d);
    mtl::Texture* target = device->newTextureWithDescriptor(d);
    const uint32_t pixels[4] = {1, 2, 3, 4};
    source->replaceRegion({{0, 0, 0}, {2, 2, 1}}, 0, 0, pixels, 8, 0);

    mtl::CommandQueue* queue = device->newCommandQueue();
    mtl::CommandBuffer* commands = queue->commandBuffer();
    mtl::BlitCommandEncoder* blit = commands->blitCommandEncoder();
    blit->copyFromBuffer(a, 2, b, 0, 4);
    blit->copyFromBuffer(a, 6, b, 0, 4); // past the end: refused
    blit->copyFromTexture(source, 0, 0, {0, 1, 0}, {2, 1, 1}, target, 0, 0, {0, 0, 0});
    blit->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ(commands->status(), 4u);

    EXPECT_EQ(std::memcmp(b->contents(), "cdef", 4), 0);
    uint32_t copied[4] = {};
    target->getBytes(copied, 8, 0, {{0, 0, 0}, {2, 2, 1}}, 0, 0);
    EXPECT_EQ(copied[0], 3u);
    EXPECT_EQ(copied[1], 4u);
    EXPECT_EQ(copied[2], 0u);
    for (mtl::Object* o : std::initializer_list<mtl::Object*>{a, b, d, source, target, queue, commands})
        o->release();
}

TEST_F(KitFixture, CompletionHandlersRunOnTheKitThreadInCommitOrder)
{
    mtl::CommandQueue* queue = device->newCommandQueue();
    device->SetHoldCompletion(true);
    std::vector<int> order;
    std::atomic<int> otherThread{0};
    const std::thread::id self = std::this_thread::get_id();
    std::vector<mtl::CommandBuffer*> buffers;
    for (int i = 0; i < 3; ++i)
    {
        mtl::CommandBuffer* commands = queue->commandBuffer();
        commands->addCompletedHandler([&, i, self](mtl::CommandBuffer*) {
            order.push_back(i);
            if (std::this_thread::get_id() != self)
                ++otherThread;
        });
        commands->commit();
        buffers.push_back(commands);
    }
    EXPECT_TRUE(order.empty()); // held: nothing completed
    EXPECT_EQ(device->CompleteHeld(2), 2);
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(buffers[2]->status(), 2u);
    device->SetHoldCompletion(false);
    buffers[2]->waitUntilCompleted();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(otherThread.load(), 3);
    for (mtl::CommandBuffer* b : buffers)
        b->release();
    queue->release();
}

TEST_F(KitFixture, PassDescriptorsDescribeTheirAttachments)
{
    mtl::TextureDescriptor d;
    d.width = d.height = 8;
    mtl::Texture* colour = device->newTextureWithDescriptor(&d);
    colour->setLabel("Cam");
    mtl::RenderPassDescriptor* pass =
        static_cast<mtl::RenderPassDescriptor*>(mtl::ClassNamed("MTLRenderPassDescriptor")->alloc_init());
    pass->colorAttachments[0]->setTexture(colour);
    pass->colorAttachments[0]->loadAction = mtl::LoadActionClear;
    pass->colorAttachments[0]->storeAction = mtl::StoreActionStore;
    pass->colorAttachments[0]->clearColor = {0.5, 0, 0, 1};
    pass->colorAttachments[0]->slice = 5;
    EXPECT_EQ(pass->describe(), " c0=MTLTexture\"Cam\" clear/store level=0 slice=5 plane=0 (0.5,0,0,1)");
    pass->release();
    colour->release();
}

TEST_F(KitFixture, ClassesAreFoundByNameOnly)
{
    static const char* names[] = {"MTLDepthStencilDescriptor",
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
                                  "MTLCompileOptions"};
    for (const char* name : names)
    {
        const mtl::Class* c = mtl::ClassNamed(name);
        ASSERT_NE(c, nullptr) << name;
        mtl::Object* instance = c->alloc_init();
        EXPECT_STREQ(instance->className(), name);
        instance->release();
    }
    EXPECT_EQ(mtl::ClassNamed("MTLNoSuchDescriptor"), nullptr);
    EXPECT_EQ(mtl::ClassNamed(nullptr), nullptr);
}

TEST_F(KitFixture, LibrariesAnswerTheFunctionsTheirSourceDeclares)
{
    const std::string source = "#include <metal_stdlib>\n"
                               "vertex VertexOut xlatMtlMain(VertexIn in [[stage_in]]) { }\n"
                               "fragment half4 frag_main(VertexOut in [[stage_in]]) { }\n"
                               "kernel void CSMain(uint3 id [[thread_position_in_grid]]) { }\n"
                               "float helper(float x) { return x; } // not an entry point\n";
    mtl::Error* error = nullptr;
    mtl::Library* library = device->newLibraryWithSource(source, nullptr, &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error, nullptr);
    struct Case
    {
        const char* name;
        uint32_t type; // 0: not found
    } cases[] = {{"xlatMtlMain", 1}, {"frag_main", 2}, {"CSMain", 3}, {"helper", 0}, {"", 0}};
    for (const Case& c : cases)
    {
        mtl::Function* f = library->newFunctionWithName(c.name);
        if (c.type == 0)
            EXPECT_EQ(f, nullptr) << c.name;
        else
        {
            ASSERT_NE(f, nullptr) << c.name;
            EXPECT_EQ(f->functionType(), c.type);
            f->release();
        }
    }
    library->release();
}

TEST_F(KitFixture, ScriptedFailuresComeBackAsErrors)
{
    device->ScriptCompileError("program_source:3:1: error: unknown type name 'flaot'");
    mtl::Error* error = nullptr;
    EXPECT_EQ(device->newLibraryWithSource("kernel void k() {}", nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedDescription(), "program_source:3:1: error: unknown type name 'flaot'");
    error->release();
    error = nullptr;
    // The scripted error is used once.
    mtl::Library* library = device->newLibraryWithSource("kernel void k() {}", nullptr, &error);
    ASSERT_NE(library, nullptr);
    mtl::Function* kernel = library->newFunctionWithName("k");

    device->ScriptPipelineRefusal("Fragment input(s) `user(locn0)` mismatching vertex shader output type(s)");
    EXPECT_EQ(device->newComputePipelineStateWithFunction(kernel, &error), nullptr);
    ASSERT_NE(error, nullptr);
    error->release();
    error = nullptr;
    mtl::RenderPipelineDescriptor pipeline;
    EXPECT_EQ(device->newRenderPipelineStateWithDescriptor(&pipeline, &error), nullptr);
    ASSERT_NE(error, nullptr);
    error->release();
    error = nullptr;
    device->ScriptPipelineRefusal("");
    device->SetMaxThreadsPerThreadgroup(256);
    mtl::ComputePipelineState* state = device->newComputePipelineStateWithFunction(kernel, &error);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->maxTotalThreadsPerThreadgroup(), 256u);
    // A render pipeline without a vertex function is refused, not created.
    EXPECT_EQ(device->newRenderPipelineStateWithDescriptor(&pipeline, &error), nullptr);
    ASSERT_NE(error, nullptr);
    error->release();
    state->release();
    kernel->release();
    library->release();
}

TEST_F(KitFixture, PipelineStatesRecordTheirDescriptorsAndDrawsTheirArguments)
{
    mtl::Error* error = nullptr;
    mtl::Library* library = device->newLibraryWithSource("vertex float4 v() {}\nkernel void k() {}", nullptr, &error);
    mtl::Function* vertex = library->newFunctionWithName("v");
    mtl::RenderPipelineDescriptor pipeline;
    pipeline.setVertexFunction(vertex);
    pipeline.colorAttachments[0]->pixelFormat = mtl::PixelFormatBGRA8Unorm;
    pipeline.colorAttachments[0]->blendingEnabled = true;
    pipeline.colorAttachments[0]->sourceRGBBlendFactor = 4;
    pipeline.colorAttachments[0]->writeMask = 7;
    pipeline.depthAttachmentPixelFormat = mtl::PixelFormatDepth32Float;
    mtl::VertexDescriptor* layout = new mtl::VertexDescriptor();
    layout->attributes[2]->format = 31;
    layout->attributes[2]->bufferIndex = 5;
    layout->layouts[5]->stride = 16;
    layout->layouts[5]->stepFunction = 0;
    pipeline.setVertexDescriptor(layout);
    layout->release();
    mtl::RenderPipelineState* state = device->newRenderPipelineStateWithDescriptor(&pipeline, &error);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->description(), "vertex=v fragment=nil c0=80 blend(4,0,0 1,0,0 mask=7) depth=252 samples=1 "
                                    "a2=(format=31 offset=0 buffer=5) l5=(stride=16 step=0 rate=1)");

    // A compute pipeline from a descriptor; a scripted failure carries its reason.
    mtl::ComputePipelineDescriptor compute;
    compute.setComputeFunction(library->newFunctionWithName("k"));
    compute.computeFunction()->release();
    mtl::ComputePipelineState* kernel = device->newComputePipelineStateWithDescriptor(&compute, 0, &error);
    EXPECT_NE(kernel, nullptr);
    device->ScriptCompileError("error: bad", "expected ';'");
    EXPECT_EQ(device->newLibraryWithSource("", nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedFailureReason(), "expected ';'");
    error->release();

    mtl::Buffer* arguments = device->newBufferWithLength(32, 0);
    mtl::CommandQueue* queue = device->newCommandQueue();
    mtl::CommandBuffer* commands = queue->commandBuffer();
    mtl::RenderPassDescriptor pass;
    mtl::RenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(&pass);
    mtl::ClearTrace();
    encoder->drawPrimitivesIndirect(3, arguments, 16);
    encoder->drawIndexedPrimitivesIndirect(1, 0, arguments, 4, arguments, 8);
    const std::vector<std::string> trace = mtl::TraceLines();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_NE(trace[0].find("drawPrimitives:3 indirectBuffer:" + arguments->traceName() + " indirectBufferOffset:16"),
              std::string::npos);
    EXPECT_NE(trace[1].find("indexBufferOffset:4 indirectBuffer:" + arguments->traceName() + " indirectBufferOffset:8"),
              std::string::npos);
    encoder->endEncoding();
    commands->release();
    queue->release();
    arguments->release();
    kernel->release();
    state->release();
    vertex->release();
    library->release();
}

TEST_F(KitFixture, FeatureSetAndSampleCountAnswersAreScriptable)
{
    // Unscripted, the device takes 1, 2, 4 and 8 samples and nothing else.
    for (uint32_t count : {1u, 2u, 4u, 8u})
        EXPECT_TRUE(device->supportsTextureSampleCount(count)) << count;
    for (uint32_t count : {3u, 16u, 32u})
        EXPECT_FALSE(device->supportsTextureSampleCount(count)) << count;
    device->SetFeatureSets(1u << 0);
    EXPECT_TRUE(device->supportsFeatureSet(0));
    EXPECT_FALSE(device->supportsFeatureSet(1));
    EXPECT_FALSE(device->supportsFeatureSet(40));
    device->SetSampleCountAnswers(true, 1u << 1); // only 4
    EXPECT_FALSE(device->supportsTextureSampleCount(2));
    EXPECT_TRUE(device->supportsTextureSampleCount(4));
    EXPECT_FALSE(device->supportsTextureSampleCount(8));
    EXPECT_FALSE(device->supportsTextureSampleCount(3));
    device->SetSampleCountAnswers(false, 0);
    EXPECT_FALSE(device->respondsToSupportsTextureSampleCount());
}
} // namespace

namespace
{
struct MetalLayerFixture : ::testing::Test
{
    MetalLayerFixture()
    {
        mtl::ClearTrace();
        layer->setLabel("view layer");
        mtl::ClearTrace();
    }
    ~MetalLayerFixture() override
    {
        layer->release();
        device->release();
    }
    mtl::Device* device = new mtl::Device("Test GPU");
    mtl::MetalLayer* layer = new mtl::MetalLayer();
};

TEST_F(MetalLayerFixture, DrawablesAreTexturesOfTheLayersSizeAndFormat)
{
    struct Case
    {
        bool withDevice;
        uint32_t width, height, format;
        bool expectDrawable;
    };
    const Case cases[] = {
        {true, 64, 32, mtl::PixelFormatBGRA8Unorm, true},   {true, 64, 32, mtl::PixelFormatBGRA8Unorm_sRGB, true},
        {false, 64, 32, mtl::PixelFormatBGRA8Unorm, false}, // no device: nothing to make it with
        {true, 0, 32, mtl::PixelFormatBGRA8Unorm, false},   // an empty layer has no drawable
        {true, 64, 32, mtl::PixelFormatInvalid, false},
    };
    for (const Case& c : cases)
    {
        mtl::MetalLayer* own = new mtl::MetalLayer();
        if (c.withDevice)
            own->setDevice(device);
        own->setDrawableSize(c.width, c.height);
        own->setPixelFormat(c.format);
        mtl::Drawable* drawable = own->nextDrawable();
        EXPECT_EQ(drawable != nullptr, c.expectDrawable) << c.width << "x" << c.height << " format " << c.format;
        if (drawable != nullptr)
        {
            ASSERT_NE(drawable->texture(), nullptr);
            EXPECT_EQ(drawable->texture()->width(), c.width);
            EXPECT_EQ(drawable->texture()->height(), c.height);
            EXPECT_EQ(drawable->texture()->pixelFormat(), c.format);
            EXPECT_EQ(drawable->layer(), own);
            drawable->release();
        }
        EXPECT_EQ(own->drawablesOut(), 0u);
        own->release();
    }
}

TEST_F(MetalLayerFixture, ThePoolRunsDryUntilADrawableGoes)
{
    layer->setDevice(device);
    layer->setDrawableSize(8, 8);
    std::vector<mtl::Drawable*> drawables;
    for (uint32_t i = 0; i < layer->maximumDrawableCount(); ++i)
        drawables.push_back(layer->nextDrawable());
    for (mtl::Drawable* drawable : drawables)
        ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(layer->nextDrawable(), nullptr);
    drawables[1]->release();
    mtl::Drawable* again = layer->nextDrawable();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->label(), "drawable 4");
    again->release();
    drawables[0]->release();
    drawables[2]->release();
    EXPECT_EQ(layer->drawablesOut(), 0u);
}

TEST_F(MetalLayerFixture, APresentShowsTheDrawableOnceItsBufferCompleted)
{
    layer->setDevice(device);
    layer->setDrawableSize(4, 2);
    mtl::Drawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    const uint32_t red = 0xFFFF0000u;
    std::vector<uint32_t> row(4, red);
    drawable->texture()->replaceRegion({{0, 0, 0}, {4, 1, 1}}, 0, row.data(), 16);

    mtl::CommandQueue* queue = device->newCommandQueue();
    device->SetHoldCompletion(true);
    mtl::CommandBuffer* commands = queue->commandBuffer();
    commands->presentDrawable(drawable);
    // The layer holds its drawable through the present: the caller may let go at once.
    drawable->release();
    commands->commit();
    EXPECT_EQ(layer->presentCount(), 0u);
    EXPECT_EQ(device->CompleteHeld(1), 1);
    device->SetHoldCompletion(false);
    commands->release();

    EXPECT_EQ(layer->presentCount(), 1u);
    mtl::Texture* shown = layer->lastPresentedTexture();
    ASSERT_NE(shown, nullptr);
    uint32_t pixel = 0;
    shown->getBytes(&pixel, 4, 0, {{3, 0, 0}, {1, 1, 1}}, 0, 0);
    EXPECT_EQ(pixel, red);
    EXPECT_EQ(layer->drawablesOut(), 0u);
    queue->release();
}

TEST_F(MetalLayerFixture, SettersAndDrawablesAreTraced)
{
    layer->setPresentsWithTransaction(false);
    layer->setDrawsAsynchronously(true);
    layer->setBackgroundColor({0, 0, 0, 1});
    layer->setDevice(device);
    layer->setPixelFormat(81);
    layer->setFramebufferOnly(false);
    layer->setDrawableSize(16, 8);
    mtl::Drawable* drawable = layer->nextDrawable();
    const std::vector<std::string> expected = {
        "CAMetalLayer\"view layer\" setPresentsWithTransaction:0",
        "CAMetalLayer\"view layer\" setDrawsAsynchronously:1",
        "CAMetalLayer\"view layer\" setBackgroundColor:(0,0,0,1)",
        "CAMetalLayer\"view layer\" setDevice:" + device->traceName(),
        "CAMetalLayer\"view layer\" setPixelFormat:81",
        "CAMetalLayer\"view layer\" setFramebufferOnly:0",
        "CAMetalLayer\"view layer\" setDrawableSize:(16,8)",
        "CAMetalLayer\"view layer\" nextDrawable -> CAMetalDrawable\"drawable 1\" (16x8 format=81)",
    };
    EXPECT_EQ(mtl::TraceLines(), expected);
    EXPECT_EQ(drawable->texture()->label(), "drawable 1 texture");
    drawable->release();
}

TEST(MetalFramework, LoadsOnlyWhileSwitchedOn)
{
    EXPECT_FALSE(mtl::FrameworkInstalled());
    mtl::SetFrameworkInstalled(true);
    EXPECT_TRUE(mtl::FrameworkInstalled());
    mtl::SetFrameworkInstalled(false);
    EXPECT_FALSE(mtl::FrameworkInstalled());
}
} // namespace
