// The base device's own behaviour, on a test device that answers the back-end calls.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
TEST(BaseDeviceBookkeeping, DepthSurfaceDepthFollowsTheDimension)
{
    TestGfxDevice device;
    struct Case
    {
        int32_t dimension;
        int32_t depth;
    };
    for (const Case& c : {Case{kTexDim2DArray, 2}, Case{kTexDim2D, 1}, Case{kTexDimCube, 1}})
    {
        RenderSurfaceBase* surface = device.CreateRenderDepthSurface(11, 64, 32, 1, c.dimension, 2, 0);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->depth, c.depth) << "dimension " << c.dimension;
        EXPECT_EQ(surface->colorSurface, 0);
        EXPECT_EQ(surface->flags & kSurfaceCreateFailed, 0u);
        device.DestroyRenderSurface(surface);
        EXPECT_EQ(surface, nullptr);
    }
}

TEST(BaseDeviceBookkeeping, FailedPlatformCreationStillReturnsTheSurface)
{
    TestGfxDevice device;
    device.failColorSurfaces = true;
    RenderSurfaceBase* surface = device.CreateRenderColorSurface(12, 16, 16, 1, 1, kTexDim2D, 0, 0x3);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->flags, 0x3u | kSurfaceCreateFailed);
    EXPECT_EQ(surface->width, 16);
    EXPECT_EQ(surface->colorSurface, 1);
    device.DestroyRenderSurface(surface);
}

TEST(BaseDeviceBookkeeping, BackBufferRecordsAreNeverDestroyed)
{
    TestGfxDevice device;
    // The back end's own records, of its full size.
    RenderSurfaceBase* color = device.AllocRenderSurface(true, nullptr);
    color->width = 640;
    RenderSurfaceBase* depth = device.AllocRenderSurface(false, nullptr);
    depth->height = 480;
    device.SetBackBufferColorDepthSurface(color, depth);
    device.DeallocRenderSurface(color);
    device.DeallocRenderSurface(depth);
    RenderSurfaceBase* backColor = device.GetBackBufferColorSurface();
    RenderSurfaceBase* backDepth = device.GetBackBufferDepthSurface();
    ASSERT_NE(backColor, nullptr);
    EXPECT_EQ(backColor->width, 640);
    EXPECT_EQ(backColor->backBuffer, 1);
    EXPECT_EQ(backDepth->height, 480);
    device.DestroyRenderSurface(backColor);
    device.DestroyRenderSurface(backDepth);
    EXPECT_EQ(backColor, device.GetBackBufferColorSurface());
    EXPECT_EQ(backDepth, device.GetBackBufferDepthSurface());
    RenderSurfaceBase* none = nullptr;
    device.DestroyRenderSurface(none);
    EXPECT_TRUE(device.calls.empty());
}

TEST(BaseDeviceBookkeeping, AliasSurfaceTakesANewTextureIdentifier)
{
    TestGfxDevice device;
    RenderSurfaceBase* surface = device.CreateRenderColorSurface(20, 8, 4, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* alias = device.CreateAliasRenderSurface(21, surface);
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->textureID, 21u);
    EXPECT_EQ(alias->width, 8);
    EXPECT_EQ(device.CreateAliasRenderSurface(22, nullptr), nullptr);
    device.DestroyRenderSurface(alias);
    device.DestroyRenderSurface(surface);
}

TEST(BaseDeviceBookkeeping, DefaultVertexStreams)
{
    TestGfxDevice device;
    uint32_t stride = 0;
    auto* stream1 = static_cast<TestGfxBuffer*>(device.GetDefaultVertexStream(1, 100, &stride));
    ASSERT_NE(stream1, nullptr);
    EXPECT_EQ(stride, 8u);
    EXPECT_EQ(stream1->GetBufferSize(), 1024u); // 128 elements
    uint32_t words[2];
    std::memcpy(words, stream1->bytes.data() + 8 * 127, 8);
    EXPECT_EQ(words[0], 0x00FF0000u);
    EXPECT_EQ(words[1], 0x000000FFu);
    EXPECT_EQ(device.GetDefaultVertexStream(1, 100), stream1);
    EXPECT_EQ(stream1->GetBufferSize(), 1024u);
    device.GetDefaultVertexStream(1, 129);
    EXPECT_EQ(stream1->GetBufferSize(), 256u * 8u);

    auto* stream0 = static_cast<TestGfxBuffer*>(device.GetDefaultVertexStream(0, 0));
    ASSERT_NE(stream0, nullptr);
    EXPECT_EQ(stream0->GetBufferSize(), 8u);
    std::memcpy(words, stream0->bytes.data(), 8);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(device.GetBufferCount(kGfxBufferVertex), 2u);

    EXPECT_EQ(device.GetDefaultVertexStream(2, 10), nullptr);
    EXPECT_EQ(device.GetDefaultVertexStream(-1, 10), nullptr);
}

TEST(BaseDeviceBookkeeping, BufferListsFollowCreationAndDeletion)
{
    TestGfxDevice device;
    GfxBuffer* vb = device.CreateVertexBuffer();
    GfxBuffer* ib = device.CreateIndexBuffer();
    EXPECT_EQ(device.GetBufferCount(kGfxBufferVertex), 1u);
    EXPECT_EQ(device.GetBufferCount(kGfxBufferIndex), 1u);
    device.RegisterBuffer(vb); // again: still listed once
    EXPECT_EQ(device.GetBufferCount(kGfxBufferVertex), 1u);
    device.DeleteBuffer(vb);
    device.DeleteBuffer(ib);
    EXPECT_EQ(device.GetBufferCount(kGfxBufferVertex), 0u);
    EXPECT_EQ(device.GetBufferCount(kGfxBufferIndex), 0u);
}

TEST(BaseDeviceBookkeeping, FlipRectVertically)
{
    struct Case
    {
        RectInt in;
        int32_t height;
        RectInt out;
    };
    const Case cases[] = {
        {{5, 10, 30, 20}, 100, {5, 70, 30, 20}},
        {{5, 90, 30, 20}, 100, {5, 0, 30, 10}},
        {{0, 0, 10, 100}, 100, {0, 0, 10, 100}},
        {{0, 120, 10, 10}, 100, {0, 0, 10, 0}}, // wholly outside: empty
    };
    for (const Case& c : cases)
    {
        RectInt rect = c.in;
        GfxDevice::FlipRectVertically(rect, c.height);
        EXPECT_EQ(rect, c.out) << "y " << c.in.y << " h " << c.in.height;
    }
}

void WriteJob(GeometryJobData* data)
{
    if (data->vertexData != nullptr)
        std::memset(data->vertexData, 0xAB, data->vertexSize);
}

TEST(BaseDeviceBookkeeping, GeometryJobSlotsEndOnce)
{
    TestGfxDevice device;
    GfxBuffer* vb = device.CreateVertexBuffer();
    GfxBuffer* ib = device.CreateIndexBuffer();
    GeometryJobData output = {};
    const uint32_t handle = device.AllocateGeometryJobHandle();
    GeometryJobInstruction job = {handle, &output, vb, 16, 32, ib, 0, 12};
    device.ScheduleGeometryJobs(&WriteJob, &job, 1);
    EXPECT_EQ(output.vertexSize, 32u);
    EXPECT_EQ(output.indexSize, 12u);
    device.EndGeometryJob(handle);
    EXPECT_EQ(device.endBufferWrites, 2);
    EXPECT_EQ(static_cast<TestGfxBuffer*>(vb)->bytes[16], 0xAB); // the job ran before the unmap
    device.EndGeometryJob(handle);                               // stale: nothing
    EXPECT_EQ(device.endBufferWrites, 2);
    EXPECT_FALSE(device.IsGeometryJobHandleValid(handle));

    // EndAllGeometryJobs ends what is left and frees every handle.
    const uint32_t second = device.AllocateGeometryJobHandle();
    GeometryJobInstruction vertexOnly = {second, &output, vb, 0, 8, nullptr, 0, 0};
    device.ScheduleGeometryJobs(&WriteJob, &vertexOnly, 1);
    EXPECT_EQ(output.indexData, nullptr);
    device.EndAllGeometryJobs();
    EXPECT_EQ(device.endBufferWrites, 3);
    EXPECT_FALSE(device.IsGeometryJobHandleValid(second));

    // A handle the device never gave out schedules nothing, however large its slot index.
    GeometryJobInstruction forged = {0x00FFFFF0, &output, vb, 0, 8, nullptr, 0, 0};
    output.vertexData = &output;
    device.ScheduleGeometryJobs(&WriteJob, &forged, 1);
    EXPECT_EQ(output.vertexData, nullptr);
    device.EndAllGeometryJobs();
    EXPECT_EQ(device.endBufferWrites, 3);
    device.DeleteBuffer(vb);
    device.DeleteBuffer(ib);
}

TEST(BaseDeviceBookkeeping, NativeTexturesGoThroughTheIdentifierMap)
{
    TestGfxDevice device;
    device.RegisterNativeTexture(50, 0x1234, kTexDim2D); // no map yet: ignored
    CreateTextureIdMap();
    device.RegisterNativeTexture(50, 0x1234, kTexDim2D);
    ASSERT_NE(GetTextureIdMap()->Find(50), nullptr);
    EXPECT_EQ(GetTextureIdMap()->Find(50)->value, reinterpret_cast<void*>(0x1234));
    device.UnregisterNativeTexture(50);
    EXPECT_EQ(GetTextureIdMap()->Find(50), nullptr);
    DestroyTextureIdMap();
}

TEST(BaseDeviceBookkeeping, BaseDefaults)
{
    TestGfxDevice device;
    int32_t tileWidth = 0, tileHeight = 0;
    device.CreateSparseTexture(1, 256, 256, 4, 1, tileWidth, tileHeight);
    EXPECT_EQ(tileWidth, 1);
    EXPECT_EQ(tileHeight, 1);
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), 2);
    EXPECT_EQ(device.GetDefaultRTFormat(), 0);
    EXPECT_EQ(device.GetForceCullMode(), -1);
    GetGraphicsCaps().maxMRTs = 4;
    EXPECT_TRUE(device.IsRenderTargetCountSupported(4, 2));
    EXPECT_FALSE(device.IsRenderTargetCountSupported(5, 1));
    GetGraphicsCaps().ResetToDefaults();
    device.SetActiveTier(1);
    EXPECT_EQ(GetGraphicsCaps().activeTier, 1);
    GetGraphicsCaps().ResetToDefaults();
    // Out-of-range stages read the empty per-draw bindings.
    EXPECT_EQ(device.GetBuiltinMatrixBindings(9)->mat[0].gpuIndex, -1);
    EXPECT_EQ(device.GetBuiltinMatrixBindings(0)->mat[5].gpuIndex, -1);
    BuiltinMatrixParamIndices bindings = {};
    device.SetBuiltinMatrixBindings(3, &bindings);
    EXPECT_EQ(device.GetBuiltinMatrixBindings(3), &bindings);
    device.SetBuiltinMatrixBindings(3, nullptr);
    EXPECT_EQ(device.GetBuiltinMatrixBindings(3)->mat[0].gpuIndex, -1);
    device.SetBuiltinMatrixBindings(7, &bindings); // no such stage: ignored
}

TEST(BaseDeviceBookkeeping, SharedPropertiesApplyTheSheetOnce)
{
    TestGfxDevice device;
    const ShaderPropertySheet* sheet = reinterpret_cast<const ShaderPropertySheet*>(&device);
    device.SetShaderPropertiesShared(*sheet);
    EXPECT_EQ(device.propertiesCopied, 1);
}

struct CountingScratch : GfxDeviceAsyncCommand::ArgScratch
{
    std::vector<std::string>* log;
    std::string name;
    void Release() override { log->push_back("release " + name); }
};

TEST(BaseDeviceBookkeeping, ExecuteAsyncRunsEachCommandThenReleasesIt)
{
    TestGfxDevice device;
    std::vector<std::string> log;
    CountingScratch scratches[3];
    GfxDeviceAsyncCommand::ArgScratch* pointers[3];
    for (int i = 0; i < 3; ++i)
    {
        scratches[i].log = &log;
        scratches[i].name = std::to_string(i);
        pointers[i] = &scratches[i];
    }
    static GfxDevice* s_Expected;
    s_Expected = &device;
    device.ExecuteAsync(
        3,
        [](GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg*) {
            auto* counting = static_cast<CountingScratch*>(scratch);
            EXPECT_EQ(scratch->device, s_Expected);
            counting->log->push_back("run " + counting->name);
        },
        pointers, nullptr, JobFence());
    EXPECT_EQ(log, (std::vector<std::string>{"run 0", "release 0", "run 1", "release 1", "run 2", "release 2"}));
}

class Shared : public ThreadSharedObject
{
public:
    explicit Shared(int* destroyed) : m_Destroyed(destroyed) {}
    ~Shared() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

TEST(BaseDeviceBookkeeping, SharedDataReleasedWithItsLabel)
{
    TestGfxDevice device;
    int destroyed = 0;
    Shared* mesh = new (LabeledNew(sizeof(Shared), kMemVertexData, 16, "", 0)) Shared(&destroyed);
    mesh->AddRef();
    device.ReleaseSharedMeshData(mesh);
    EXPECT_EQ(destroyed, 0);
    device.ReleaseSharedMeshData(mesh);
    EXPECT_EQ(destroyed, 1);
    device.ReleaseSharedMeshData(nullptr);
}
} // namespace
