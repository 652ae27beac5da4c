// The device's vertex and index buffers and vertex input binding, on the recording fake GL
// (a device started with the fake's entry points while the Mesa context is current): renaming,
// mapped writes, the shadow copy of devices without mapping, and attribute locations.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

namespace
{
constexpr double kDynamicAccess =
    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
constexpr double kStreamAccess = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;

class GfxBufferGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlesCaps();
        if (MesaContext() == nullptr)
            GTEST_SKIP() << "no surfaceless Mesa context";
        device = std::make_unique<GfxDeviceGLES>();
        device->GetApi().SetProcLookup(&fake);
        ASSERT_TRUE(device->Init(kGlesLevelES3));
        GetGlesCaps().hasMapBufferRange = true;
        GetGlesCaps().maxVertexAttribs = 16;
        fake.Clear();
    }
    void TearDown() override
    {
        device.reset();
        ResetGlesCaps();
    }

    GfxBufferGLES* Vertices(int32_t usage, uint32_t size, const void* data = nullptr)
    {
        GfxBuffer* buffer = device->CreateVertexBuffer();
        device->UpdateBuffer(buffer, usage, 0, size, data, 0);
        return static_cast<GfxBufferGLES*>(buffer);
    }

    FakeGl fake;
    std::unique_ptr<GfxDeviceGLES> device;
};

TEST(DrawBufferGLES, UsageMappers)
{
    struct Case
    {
        int32_t engine, index, vertex;
    };
    const Case cases[] = {{0, 4, 0}, {1, 5, 1}, {2, 6, 2}, {3, 5, 3}, {4, 5, 1}, {-1, 5, 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.index, IndexBufferUsageMapperGLES::Map(c.engine)) << c.engine;
        EXPECT_EQ(c.vertex, VertexBufferUsageMapperGLES::Map(c.engine)) << c.engine;
    }
}

TEST_F(GfxBufferGLESTest, UpdatingABufferTheGpuReadsTakesAnotherPooledBuffer)
{
    const std::vector<uint8_t> bytes(256, 7);
    GfxBufferGLES* buffer = Vertices(0, 256, bytes.data());
    DataBufferGLES* first = buffer->data;
    ASSERT_NE(nullptr, first);
    // Not read yet: the same buffer takes the next update.
    device->UpdateBuffer(buffer, 0, 0, 256, bytes.data(), 0);
    EXPECT_EQ(first, buffer->data);
    // Read by a draw of this frame: two updates take two more buffers, the read ones wait.
    first->RecordUse();
    device->UpdateBuffer(buffer, 0, 0, 256, bytes.data(), 0);
    DataBufferGLES* second = buffer->data;
    EXPECT_NE(first, second);
    second->RecordUse();
    device->UpdateBuffer(buffer, 0, 0, 256, bytes.data(), 0);
    EXPECT_NE(first, buffer->data);
    EXPECT_NE(second, buffer->data);
    EXPECT_EQ(2u, GetBufferManagerGLES().GetPendingCount());
    EXPECT_EQ(0u, fake.Count("glMapBufferRange"));
    // A new usage changes the pool the storage comes from.
    device->UpdateBuffer(buffer, 1, 0, 256, bytes.data(), 0);
    EXPECT_EQ(kGlesUsageVertexDynamic, buffer->data->GetUsage());
    device->DeleteBuffer(buffer);
}

TEST_F(GfxBufferGLESTest, MappedWritesByUsage)
{
    // Dynamic: the whole store is invalidated and written without waiting.
    GfxBufferGLES* dynamic = Vertices(1, 1024);
    void* memory = device->BeginBufferWrite(dynamic, 64, 128);
    ASSERT_NE(nullptr, memory);
    std::memset(memory, 1, 128);
    device->EndBufferWrite(dynamic, 100);
    ASSERT_EQ(1u, fake.Count("glMapBufferRange"));
    const FakeGl::Call map = fake.CallsOf("glMapBufferRange")[0];
    EXPECT_EQ(64.0, map.args[1]);
    EXPECT_EQ(128.0, map.args[2]);
    EXPECT_EQ(kDynamicAccess, map.args[3]);
    ASSERT_EQ(1u, fake.Count("glFlushMappedBufferRange"));
    EXPECT_EQ(0.0, fake.CallsOf("glFlushMappedBufferRange")[0].args[1]);
    EXPECT_EQ(100.0, fake.CallsOf("glFlushMappedBufferRange")[0].args[2]);
    EXPECT_EQ(1u, fake.Count("glUnmapBuffer"));
    EXPECT_EQ(0u, fake.Count("glBufferSubData"));
    EXPECT_TRUE(dynamic->shadow.empty());

    // Stream: a write at offset 0 while the GPU reads the buffer starts a fresh one; a later
    // write appends to it; neither invalidates.
    GfxBufferGLES* stream = Vertices(2, 1024);
    DataBufferGLES* read = stream->data;
    read->RecordUse();
    fake.Clear();
    ASSERT_NE(nullptr, device->BeginBufferWrite(stream, 0, 512));
    device->EndBufferWrite(stream, 512);
    DataBufferGLES* fresh = stream->data;
    EXPECT_NE(read, fresh);
    fresh->RecordUse();
    ASSERT_NE(nullptr, device->BeginBufferWrite(stream, 512, 0));
    device->EndBufferWrite(stream, 512);
    EXPECT_EQ(fresh, stream->data);
    const std::vector<FakeGl::Call> maps = fake.CallsOf("glMapBufferRange");
    ASSERT_EQ(2u, maps.size());
    EXPECT_EQ(kStreamAccess, maps[0].args[3]);
    EXPECT_EQ(kStreamAccess, maps[1].args[3]);
    EXPECT_EQ(512.0, maps[1].args[1]);
    EXPECT_EQ(512.0, maps[1].args[2]);

    // Static: not written in place.
    GfxBufferGLES* fixed = Vertices(0, 64);
    EXPECT_EQ(nullptr, device->BeginBufferWrite(fixed, 0, 64));
    for (GfxBufferGLES* buffer : {dynamic, stream, fixed})
        device->DeleteBuffer(buffer);
}

TEST_F(GfxBufferGLESTest, WithoutMappingADynamicWriteUploadsExactlyTheBytesWritten)
{
    GetGlesCaps().hasMapBufferRange = false;
    const std::vector<uint8_t> zeros(64, 0);
    GfxBufferGLES* buffer = Vertices(1, 64, zeros.data());
    fake.Clear();
    auto* memory = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 16, 32));
    ASSERT_NE(nullptr, memory);
    for (int i = 0; i < 32; ++i)
        memory[i] = uint8_t(100 + i);
    device->EndBufferWrite(buffer, 32);
    EXPECT_EQ(0u, fake.Count("glMapBufferRange"));
    const std::vector<FakeGl::Call> uploads = fake.CallsOf("glBufferSubData");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(16.0, uploads[0].args[1]);
    EXPECT_EQ(32.0, uploads[0].args[2]);
    const auto* sent = reinterpret_cast<const uint8_t*>(uintptr_t(uploads[0].args[3]));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(uint8_t(100 + i), sent[i]) << i;
    // A dynamic buffer keeps its shadow for the next write.
    EXPECT_EQ(64u, buffer->shadow.size());
    device->DeleteBuffer(buffer);
}

TEST_F(GfxBufferGLESTest, WithoutMappingAStaticBuffersShadowIsFreedAfterItsWrite)
{
    GetGlesCaps().hasMapBufferRange = false;
    GfxBufferGLES* buffer = Vertices(0, 48);
    void* memory = device->BeginBufferWrite(buffer, 0, 0);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(48u, buffer->shadow.size());
    std::memset(memory, 3, 48);
    device->EndBufferWrite(buffer, 48);
    EXPECT_TRUE(buffer->shadow.empty());
    EXPECT_EQ(0u, buffer->shadow.capacity());
    device->DeleteBuffer(buffer);
}

TEST_F(GfxBufferGLESTest, VertexInputLocationsFollowTheUsedChannels)
{
    GfxBufferGLES* vertices = Vertices(0, 1024);
    VertexChannelsInfo layout = {};
    layout.channels[0] = {0, 0, 0, 3};  // position
    layout.channels[3] = {0, 12, 0, 2}; // texture coordinate 0
    layout.channels[1] = {1, 0, 0, 3};  // normal: stream index 1 of 1, the mesh lacks it
    auto* declaration = static_cast<VertexDeclarationGLES*>(device->GetVertexDeclaration(layout));
    const VertexStreamSource stream = {vertices, 20};
    struct Case
    {
        const char* name;
        uint32_t used;
        uint32_t vertexCount;
        std::vector<double> locations; // attribute pointers set, in order
    };
    const Case cases[] = {
        {"position and uv", (1u << 0) | (1u << 3), 4, {0, 1}},
        {"position, missing normal, uv", (1u << 0) | (1u << 1) | (1u << 3), 4, {0, 1, 2}},
        {"missing normal without vertices", (1u << 0) | (1u << 1) | (1u << 3), 0, {0, 2}},
        {"a channel the layout lacks keeps its location", (1u << 0) | (1u << 2) | (1u << 3), 4, {0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device->InvalidateState();
        fake.Clear();
        device->BindVertexInput(c.used, *declaration, &stream, 1, 0, c.vertexCount);
        std::vector<double> set;
        for (const FakeGl::Call& call : fake.CallsOf("glVertexAttribPointer"))
            set.push_back(call.args[0]);
        EXPECT_EQ(c.locations, set);
        for (const FakeGl::Call& call : fake.CallsOf("glDisableVertexAttribArray"))
            EXPECT_NE(0.0, call.args[0]);
    }
    device->DeleteBuffer(vertices);
}

TEST_F(GfxBufferGLESTest, UsedChannelsBeyondTheAttributeLimitWarnAndAreSkipped)
{
    GetGlesCaps().maxVertexAttribs = 2;
    GfxBufferGLES* vertices = Vertices(0, 1024);
    VertexChannelsInfo layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[2] = {0, 12, 2, 4};
    layout.channels[3] = {0, 16, 0, 2};
    auto* declaration = static_cast<VertexDeclarationGLES*>(device->GetVertexDeclaration(layout));
    const VertexStreamSource stream = {vertices, 24};
    testing::internal::CaptureStdout();
    device->BindVertexInput((1u << 0) | (1u << 2) | (1u << 3), *declaration, &stream, 1, 0, 4);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(2u, fake.Count("glVertexAttribPointer"));
    EXPECT_NE(std::string::npos,
              printed.find("OpenGL warning: Trying to bind too many vertex attributes (got 3 max is 2).\n"));
    device->DeleteBuffer(vertices);
}
} // namespace
