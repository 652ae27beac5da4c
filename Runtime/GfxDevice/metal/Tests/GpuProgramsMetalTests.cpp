// GPU programs and compute on the Metal device: the program factory's blobs, compile failures,
// constant values as the programs read them, the per-draw matrices, compute programs, buffers,
// their CPU reads after GPU writes and dispatches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalDrawFixture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// A compute blob: the source, then the threadgroup size.
std::vector<uint8_t> ComputeBlob(uint32_t x, uint32_t y, uint32_t z)
{
    const char* source = MetalTestShaderSource();
    std::vector<uint8_t> blob(source, source + std::strlen(source));
    for (uint32_t size : {x, y, z})
        blob.insert(blob.end(), reinterpret_cast<uint8_t*>(&size), reinterpret_cast<uint8_t*>(&size) + 4);
    return blob;
}

struct RealDeviceScope
{
    explicit RealDeviceScope(GfxDevice* device) { SetRealGfxDevice(device); }
    ~RealDeviceScope() { SetRealGfxDevice(nullptr); }
};

// ---- Programs ---------------------------------------------------------------------------------------

TEST_F(MetalDrawFixture, TheFactoryMakesProgramsFromBlobs)
{
    RealDeviceScope real(device);
    LogRecorder log;
    struct Case
    {
        int32_t type;
        const char* entry;
        const char* compileError;
        bool supported;
        const char* logged;
    };
    const Case cases[] = {
        {kGpuProgramMetalVertex, "vert", nullptr, true, nullptr},
        {kGpuProgramMetalFragment, "frag", nullptr, true, nullptr},
        {kGpuProgramMetalFragment, "missing", nullptr, false, "Metal: Failed to get shader entry point 'missing'"},
        {kGpuProgramMetalVertex, "vert", "program_source:3:5: error: use of undeclared identifier", false,
         "program_source:3:5: error: use of undeclared identifier\nexpected ';'\n\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        if (c.compileError != nullptr)
            kit->ScriptCompileError(c.compileError, "expected ';'");
        const std::vector<uint8_t> blob = MetalProgramBlob(c.entry, MetalTestShaderSource());
        CreateGpuProgramOutput output;
        GpuProgram* program = CreateGpuProgram(c.type, blob.data(), uint32_t(blob.size()), output);
        ASSERT_NE(program, nullptr);
        auto* metal = dynamic_cast<GpuProgramMetal*>(program);
        ASSERT_NE(metal, nullptr);
        EXPECT_EQ(metal->stage, c.type == kGpuProgramMetalVertex ? 1 : 2);
        EXPECT_EQ(program->IsSupported(), c.supported);
        EXPECT_EQ(metal->function != nullptr, c.supported);
        if (c.supported)
        {
            EXPECT_EQ(metal->function->name(), c.entry);
        }
        if (c.logged != nullptr)
        {
            EXPECT_EQ(log.Count(kLogTypeError, c.logged), 1u);
        }
        device->DestroyGpuProgram(program);
    }
}

TEST_F(MetalDrawFixture, BlobsThatDoNotHoldTheirPartsMakeUnsupportedPrograms)
{
    RealDeviceScope real(device);
    std::vector<uint8_t> outside = MetalProgramBlob("vert", MetalTestShaderSource());
    const uint32_t past = uint32_t(outside.size() + 10);
    std::memcpy(outside.data(), &past, 4);
    const std::vector<uint8_t> unterminated = {12, 0, 0, 0, 'v', 'e', 'r', 't', 'v', 'e', 'r', 't', 'x'};
    const std::vector<uint8_t> tiny = {1, 0};
    for (const std::vector<uint8_t>* blob : {&static_cast<const std::vector<uint8_t>&>(outside), &unterminated, &tiny})
    {
        CreateGpuProgramOutput output;
        GpuProgram* program = CreateGpuProgram(kGpuProgramMetalVertex, blob->data(), uint32_t(blob->size()), output);
        ASSERT_NE(program, nullptr);
        EXPECT_FALSE(program->IsSupported());
        device->DestroyGpuProgram(program);
    }
}

TEST_F(MetalDrawFixture, NamedFragmentProgramsLabelTheirPipelineStates)
{
    device->SetGpuProgramName(fragment, "Hidden/Blit");
    DrawTriangle();
    EXPECT_EQ(Lines("MTLRenderPipelineDescriptor\"Hidden/Blit\" setLabel:\"Hidden/Blit\"").size(), 1u);
    EXPECT_TRUE(device->IsShaderActive(1));
    EXPECT_TRUE(device->IsShaderActive(2));
    EXPECT_FALSE(device->IsShaderActive(3));
    // Destroying a bound program unbinds it.
    device->DestroyGpuProgram(fragment);
    fragment = nullptr;
    EXPECT_FALSE(device->IsShaderActive(2));
}

// ---- Values --------------------------------------------------------------------------------------

TEST_F(MetalDrawFixture, ValuesAreWrittenInTheParametersTypes)
{
    GpuProgramParameters layout;
    layout.AddConstantBuffer("Props", 144, 0, GpuProgramParameters::kConstantBufferOrdinary);
    layout.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, 0, nullptr);
    layout.AddVectorParam("_Half", 16, 0, kShaderParamHalf, 3, 0, nullptr);
    layout.AddVectorParam("_Flags", 24, 0, kShaderParamBool, 2, 0, nullptr);
    layout.AddVectorParam("_Count", 28, 0, kShaderParamInt, 1, 0, nullptr);
    layout.AddVectorParam("_Short", 32, 0, kShaderParamShort, 2, 0, nullptr);
    layout.AddMatrixParam("_Matrix", 64, 0, kShaderParamFloat, 4, 4, 0, nullptr);
    // A value that would end past the buffer is not written.
    layout.AddVectorParam("_Outside", 136, 0, kShaderParamFloat, 4, 0, nullptr);
    layout.FinishLayout();

    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f), 0);
    sheet.SetVector(FastPropertyName("_Half"), Vector4f(0.5f, 1.0f, -2.0f, 9.0f), 0);
    sheet.SetVector(FastPropertyName("_Flags"), Vector4f(0.0f, 3.0f, 0.0f, 0.0f), 0);
    sheet.SetFloat(FastPropertyName("_Count"), 0, 7.9f);
    sheet.SetVector(FastPropertyName("_Short"), Vector4f(-3.5f, 40000.0f, 0.0f, 0.0f), 0);
    sheet.SetVector(FastPropertyName("_Outside"), Vector4f(5.0f, 5.0f, 5.0f, 5.0f), 0);
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = float(i);
    sheet.SetMatrix(FastPropertyName("_Matrix"), matrix, 0);
    dynamic_array<uint8_t> values;
    layout.WriteAllValues(&sheet, nullptr, values, 0, nullptr, nullptr);

    const GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, fragment};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, &vertexParameters, &layout};
    const uint8_t* buffers[kShaderStageCount] = {nullptr, nullptr, values.data()};
    device->SetShadersThreadable(programs, parameters, buffers);
    const uint8_t* block = device->GetConstantRing().BlockPointer(2, 0);
    ASSERT_NE(block, nullptr);

    float color[4];
    std::memcpy(color, block, 16);
    EXPECT_EQ(color[1], 0.5f);
    EXPECT_EQ(color[3], 1.0f);
    uint16_t halves[4];
    std::memcpy(halves, block + 16, 8);
    EXPECT_EQ(halves[0], 0x3800); // 0.5
    EXPECT_EQ(halves[2], 0xC000); // -2, three columns written as four
    EXPECT_EQ(halves[3], 0x4880); // 9
    EXPECT_EQ(block[24], 0);
    EXPECT_EQ(block[25], 1);
    int32_t count;
    std::memcpy(&count, block + 28, 4);
    EXPECT_EQ(count, 7);
    int16_t shorts[2];
    std::memcpy(shorts, block + 32, 4);
    EXPECT_EQ(shorts[0], -3);
    float written[16];
    std::memcpy(written, block + 64, 64);
    EXPECT_EQ(written[5], 5.0f);
    EXPECT_EQ(written[15], 15.0f);
    float outside[2];
    std::memcpy(outside, block + 136, 8);
    EXPECT_EQ(outside[0], 0.0f);
}

TEST_F(MetalDrawFixture, DrawsBindTheirBlockWithThePerDrawMatrices)
{
    Matrix4x4f world, view, projection;
    world.SetIdentity();
    view.SetIdentity();
    projection.SetIdentity();
    world.m_Data[12] = 3.0f; // a translation
    projection.m_Data[0] = 2.0f;
    // Setting the view resets the world matrix: the world comes last.
    device->SetViewMatrix(view);
    device->SetProjectionMatrix(projection);
    device->SetWorldMatrix(world);
    Matrix4x4f expected;
    MultiplyMatrices4x4(device->GetDeviceProjectionMatrix(), world, expected);

    Bind();
    const int32_t cursor = device->GetConstantRing().GetCursor();
    DrawTriangle();
    const std::vector<std::string> binds = Lines("setVertexBuffer:MTLBuffer\"ConstBuffer_");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_NE(binds[0].find("offset:" + std::to_string(cursor) + " atIndex:0"), std::string::npos) << binds[0];
    EXPECT_EQ(Lines("setFragmentBuffer:MTLBuffer\"ConstBuffer_").size(), 1u);
    const uint8_t* contents = static_cast<uint8_t*>(device->GetConstantRing().CurrentBuffer()->contents());
    float mvp[16];
    std::memcpy(mvp, contents + cursor, 64);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(mvp[i], expected.m_Data[i]) << i;
    // The bound block is frozen: the next draw works on a copy 128 bytes on (64 + 16, aligned).
    EXPECT_EQ(device->GetConstantRing().GetCursor(), cursor + 128);
}

TEST_F(MetalDrawFixture, ADrawKeepingItsProgramsStartsFromTheLastDrawsValues)
{
    Matrix4x4f world, identity;
    world.SetIdentity();
    identity.SetIdentity();
    device->SetViewMatrix(identity);
    device->SetProjectionMatrix(identity);
    device->SetWorldMatrix(world);
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f), 0);
    device->SetShaderPropertiesCopied(sheet);
    ConstantRingMetal& ring = device->GetConstantRing();
    const int32_t first = ring.GetCursor();
    DrawTriangle();

    // Only the world matrix changes: the second draw's block is the first one carried forward.
    world.m_Data[12] = 5.0f;
    device->SetWorldMatrix(world);
    DrawTriangle();
    const std::vector<std::string> binds = Lines("setFragmentBuffer:MTLBuffer\"ConstBuffer_");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_NE(binds[1].find("offset:" + std::to_string(first + 128 + 64) + " "), std::string::npos) << binds[1];
    const uint8_t* contents = static_cast<uint8_t*>(ring.CurrentBuffer()->contents());
    for (int32_t block : {first, first + 128})
    {
        float color[4];
        std::memcpy(color, contents + block + 64, 16);
        EXPECT_EQ(color[2], 0.75f) << block;
    }
    Matrix4x4f expected;
    MultiplyMatrices4x4(device->GetDeviceProjectionMatrix(), world, expected);
    float mvp[16];
    std::memcpy(mvp, contents + first + 128, 64);
    EXPECT_FLOAT_EQ(mvp[12], expected.m_Data[12]);
    std::memcpy(mvp, contents + first, 64);
    EXPECT_FLOAT_EQ(mvp[12], 0.0f); // the first draw's block is frozen

    // Binding programs again lays out a new block after the carried one.
    Bind();
    EXPECT_EQ(ring.GetCursor(), first + 3 * 128);
}

// ---- Compute ---------------------------------------------------------------------------------------

struct ComputeSupport
{
    ComputeSupport() { GetGraphicsCaps().supportsComputeShaders = true; }
    ~ComputeSupport() { GetGraphicsCaps().supportsComputeShaders = false; }
};

TEST_F(MetalDrawFixture, ComputeProgramsNeedSupportAndAFittingThreadgroup)
{
    const std::vector<uint8_t> fits = ComputeBlob(8, 8, 1);
    EXPECT_EQ(device->CompileComputeProgram(fits.data(), uint32_t(fits.size())), nullptr);

    ComputeSupport support;
    LogRecorder log;
    ComputeProgram* program = device->CompileComputeProgram(fits.data(), uint32_t(fits.size()));
    ASSERT_NE(program, nullptr);
    const std::vector<uint8_t> tooMany = ComputeBlob(32, 32, 2);
    EXPECT_EQ(device->CompileComputeProgram(tooMany.data(), uint32_t(tooMany.size())), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Metal: Compute shader has 2048 threads in a threadgroup which is more than "
                                       "the supported max of 512 in this device"),
              1u);
    kit->ScriptCompileError("bad kernel");
    EXPECT_EQ(device->CompileComputeProgram(fits.data(), uint32_t(fits.size())), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Metal: Failed to create compute library"), 1u);

    device->DispatchComputeProgram(program, 4, 2, 1);
    EXPECT_EQ(Lines("dispatchThreadgroups:(4,2,1) threadsPerThreadgroup:(8,8,1)").size(), 1u);
    device->DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
}

TEST_F(MetalDrawFixture, ComputeBuffersOfNoSizeGetOneByteAndCountersFourMore)
{
    LogRecorder log;
    device->CreateComputeBuffer(1, 0, 16, 0);
    device->CreateComputeBuffer(2, 0, 16, kComputeBufferCounter);
    device->CreateComputeBuffer(3, 10, 4, kComputeBufferAppend);
    EXPECT_EQ(log.Count("Metal: compute buffer with 0 size was requested"), 2u);
    EXPECT_EQ(device->FindComputeBuffer(1)->buffer->length(), 1u);
    EXPECT_EQ(device->FindComputeBuffer(2)->buffer->length(), 5u);
    EXPECT_EQ(device->FindComputeBuffer(3)->buffer->length(), 44u);
    EXPECT_EQ(device->FindComputeBuffer(3)->dataOffset, 4u);
    // A second creation under a live identifier keeps the first buffer.
    mtl::Buffer* first = device->FindComputeBuffer(3)->buffer;
    device->CreateComputeBuffer(3, 100, 4, 0);
    EXPECT_EQ(device->FindComputeBuffer(3)->buffer, first);
    device->DestroyComputeBuffer(3);
    EXPECT_EQ(device->FindComputeBuffer(3), nullptr);
    // Unknown identifiers do nothing.
    uint32_t untouched = 0xABCD;
    device->GetComputeBufferData(3, &untouched, 4);
    device->SetComputeBufferData(3, &untouched, 4);
    device->SetComputeBufferCounterValue(3, 1);
    device->CopyComputeBufferCount(3, 1, 0);
    EXPECT_EQ(untouched, 0xABCDu);
}

TEST_F(MetalDrawFixture, ReadingWhatTheFrameWroteCommitsWaitsAndReturnsIt)
{
    device->CreateComputeBuffer(1, 4, 4, kComputeBufferAppend);
    device->CreateComputeBuffer(2, 4, 4, 0);
    device->SetComputeBufferCounterValue(1, 42);
    DrawTriangle(); // a pass is open: the copy must close it
    mtl::CommandBuffer* frameCommands = device->GetCurrentCommandBuffer();
    const std::string frameName = frameCommands->traceName();
    device->CopyComputeBufferCount(1, 2, 4);
    mtl::ClearTrace();

    // The GPU holds the frame back until the read is seen waiting for it.
    kit->SetHoldCompletion(true);
    uint32_t read[4] = {};
    std::thread reader([&] { device->GetComputeBufferData(2, read, sizeof(read)); });
    while (Lines(frameName + " waitUntilCompleted").empty())
        std::this_thread::yield();
    EXPECT_EQ(read[1], 0u);
    EXPECT_EQ(kit->CompleteHeld(1), 1);
    reader.join();
    kit->SetHoldCompletion(false);
    EXPECT_EQ(read[1], 42u);
    EXPECT_EQ(Lines(frameName + " commit").size(), 1u);
    EXPECT_NE(device->GetCurrentCommandBuffer(), nullptr);
    EXPECT_NE(device->GetCurrentCommandBuffer()->traceName(), frameName);
    // Nothing is pending any more: a second read waits for nothing.
    mtl::ClearTrace();
    device->GetComputeBufferData(2, read, sizeof(read));
    EXPECT_EQ(Lines("commit").size(), 0u);

    // A larger read copies only what the buffer holds.
    uint32_t large[8];
    std::memset(large, 0xEE, sizeof(large));
    device->GetComputeBufferData(2, large, sizeof(large));
    EXPECT_EQ(large[1], 42u);
    EXPECT_EQ(large[4], 0xEEEEEEEEu);
}

TEST_F(MetalDrawFixture, IndirectDispatchesReadTheirCountsAtTheCall)
{
    ComputeSupport support;
    const std::vector<uint8_t> blob = ComputeBlob(4, 4, 1);
    ComputeProgram* program = device->CompileComputeProgram(blob.data(), uint32_t(blob.size()));
    ASSERT_NE(program, nullptr);
    device->CreateComputeBuffer(5, 4, 4, 0);
    const uint32_t counts[4] = {0, 2, 3, 4};
    device->SetComputeBufferData(5, counts, sizeof(counts));
    device->BeginComputeEncoding(program);
    device->DispatchComputeProgramIndirect(program, 5, 4);
    const uint32_t later[4] = {0, 7, 1, 1};
    device->SetComputeBufferData(5, later, sizeof(later));
    device->DispatchComputeProgramIndirect(program, 5, 4);
    // Arguments that would be read past the buffer dispatch nothing.
    device->DispatchComputeProgramIndirect(program, 5, 8);
    const std::vector<std::string> dispatches = Lines("dispatchThreadgroups:");
    ASSERT_EQ(dispatches.size(), 2u);
    EXPECT_NE(dispatches[0].find("(2,3,4)"), std::string::npos);
    EXPECT_NE(dispatches[1].find("(7,1,1)"), std::string::npos);
    device->DestroyComputeProgram(program);
}

// Records the texture bindings the compute path asks for.
struct TextureRecordingDevice : GfxDeviceMetal
{
    using GfxDeviceMetal::GfxDeviceMetal;
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* textures) override
    {
        for (int32_t i = 0; i < count; ++i)
            bound.push_back(textures[i]);
    }
    std::vector<GfxTextureBinding> bound;
};

TEST(MetalCompute, RandomWriteTargetsWithTheTopBitBindTextures)
{
    mtl::Device* kit = new mtl::Device("Compute GPU");
    CreateTextureIdMap();
    {
        MetalDisplay display(kit, 16, 16);
        TextureRecordingDevice device(display);
        device.BeginFrame();
        device.CreateComputeBuffer(4, 4, 4, 0);
        ComputeProgramMetal record = {nullptr, {1, 1, 1}};
        device.BeginComputeEncoding(reinterpret_cast<ComputeProgram*>(&record));
        const ComputeBindingMetal writes[] = {{21, 3u | kComputeBindingIsTexture}, {4, 2}};
        device.UpdateComputeResourceBindings(nullptr, 0, nullptr, 0, writes, 2);
        ASSERT_EQ(device.bound.size(), 1u);
        EXPECT_EQ(device.bound[0].unit, 3);
        EXPECT_EQ(device.bound[0].texture, 21u);
        // The buffer the dispatch writes makes the next CPU read wait for it.
        EXPECT_TRUE(device.FindComputeBuffer(4)->pending);
        EXPECT_NE(device.FindComputeBuffer(4)->lastWrite, nullptr);
        device.EndComputeEncoding();
    }
    DestroyTextureIdMap();
    kit->WaitIdle();
    kit->release();
}
} // namespace
