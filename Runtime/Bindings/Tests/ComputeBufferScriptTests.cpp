// QuellinEngine.ComputeBuffer as script code uses it over a device that keeps its buffers in
// memory: the data in whole elements and ranges, what the command buffer, material, shader and
// Graphics members hand on, the refusals as one table, and released buffers.
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Bindings/ComputeBufferBindings.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptAPI/CommandBuffer.h"
#include "ScriptAPI/ComputeBuffer.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Vector4.h"
#include "Tests/Support/StoredRecords.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

using scriptrt::Ref;

namespace
{
namespace Q = QuellinEngine;
namespace R = QuellinEngine::Rendering;

// Compute buffers as bytes, and the indirect draws that reach the device.
class BufferDevice : public TestGfxDevice
{
public:
    void CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags) override
    {
        buffers[id] = std::vector<uint8_t>(size_t(count) * stride);
        this->flags[id] = flags;
    }
    void DestroyComputeBuffer(ComputeBufferID id) override
    {
        buffers.erase(id);
        destroyed.insert(id);
    }
    void FreeComputeBufferID(ComputeBufferID id) override { freed.push_back(id); }
    // Like the OpenGL ES device: the whole size replaces the storage from its start.
    void SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size) override
    {
        auto found = buffers.find(id);
        ASSERT_NE(found, buffers.end());
        ASSERT_EQ(size, found->second.size()) << "writes cover the whole buffer";
        std::memcpy(found->second.data(), data, size);
        ++writes;
    }
    void GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size) override
    {
        auto found = buffers.find(id);
        ASSERT_NE(found, buffers.end());
        std::memcpy(destination, found->second.data(), std::min<size_t>(size, found->second.size()));
    }
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override { counters[id] = value; }
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset) override
    {
        indirect.push_back({topology, arguments, offset});
    }
    struct Indirect
    {
        int32_t topology;
        ComputeBufferID buffer;
        uint32_t offset;
    };
    std::map<ComputeBufferID, std::vector<uint8_t>> buffers;
    std::map<ComputeBufferID, uint32_t> flags;
    std::map<ComputeBufferID, uint32_t> counters;
    std::set<ComputeBufferID> destroyed;
    std::vector<ComputeBufferID> freed;
    std::vector<Indirect> indirect;
    int writes = 0;
};

class ComputeBufferScript : public testing::Test
{
protected:
    void SetUp() override
    {
        previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
        caps = GetGraphicsCaps();
        GetGraphicsCaps().supportsComputeShaders = true;
        GetGraphicsCaps().supportsInstancing = true;
        ownsState = GetGlobalShaderState() == nullptr;
        if (ownsState)
            GlobalShaderState::Create();
    }
    void TearDown() override
    {
        if (ownsState)
            GlobalShaderState::Destroy();
        GetGraphicsCaps() = caps;
        SetGfxDevice(previous);
    }
    static ComputeBufferID IdOf(const Ref<Q::ComputeBuffer>& buffer)
    {
        const ComputeBufferRecord* record = GetComputeBufferRecord(Engine(buffer.get()));
        return record != nullptr ? record->id : 0;
    }
    template<class T>
    std::vector<T> DeviceValues(const Ref<Q::ComputeBuffer>& buffer)
    {
        const std::vector<uint8_t>& bytes = device.buffers.at(IdOf(buffer));
        std::vector<T> values(bytes.size() / sizeof(T));
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
        return values;
    }
    BufferDevice device;
    GfxDevice* previous = nullptr;
    GraphicsCaps caps;
    bool ownsState = false;
};

template<class T>
Ref<scriptrt::Array<T>> ArrayOf(std::initializer_list<T> values)
{
    auto array = scriptrt::Array<T>::New(int64_t(values.size()));
    int64_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

TEST_F(ComputeBufferScript, DataMovesInWholeElementsAndARangeLeavesTheRestAlone)
{
    Ref<Q::ComputeBuffer> buffer = Q::ComputeBuffer::New(4, 16);
    ASSERT_TRUE(buffer->IsValid());
    EXPECT_EQ(4, buffer->get_count());
    EXPECT_EQ(16, buffer->get_stride());
    ASSERT_EQ(1u, device.buffers.count(IdOf(buffer)));
    EXPECT_EQ(64u, device.buffers[IdOf(buffer)].size());

    // Four vectors fill the buffer; floats read them back as they lie in memory.
    buffer->SetData(ArrayOf<Q::Vector4>({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}));
    auto floats = scriptrt::Array<float>::New(16);
    buffer->GetData(floats);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(float(i + 1), (*floats)[i]) << i;

    // Element 2 from the second vector of the array: elements 0, 1 and 3 keep their values.
    buffer->SetData(ArrayOf<Q::Vector4>({{0, 0, 0, 0}, {-1, -2, -3, -4}}), 1, 2, 1);
    const std::vector<float> after = DeviceValues<float>(buffer);
    const std::vector<float> expected = {1, 2, 3, 4, 5, 6, 7, 8, -1, -2, -3, -4, 13, 14, 15, 16};
    EXPECT_EQ(expected, after);

    // A range read lands at its array index; the rest of the array is untouched.
    auto vectors = scriptrt::Array<Q::Vector4>::New(3);
    (*vectors)[0] = Q::Vector4(7, 7, 7, 7);
    buffer->GetData(vectors, 1, 2, 2);
    EXPECT_EQ(7.0f, (*vectors)[0].x);
    EXPECT_EQ(-1.0f, (*vectors)[1].x);
    EXPECT_EQ(16.0f, (*vectors)[2].w);

    // Bytes count in the array's elements: four 32-bit words are one element of 16 bytes.
    auto words = ArrayOf<uint32_t>({9, 8, 7, 6});
    buffer->SetData(words, 0, 4, 4);
    EXPECT_EQ(9u, DeviceValues<uint32_t>(buffer)[4]);
    EXPECT_EQ(1.0f, DeviceValues<float>(buffer)[0]);
    buffer->Release();
}

TEST_F(ComputeBufferScript, CommandsMaterialsAndGlobalsTakeTheDevicesHandle)
{
    Ref<Q::ComputeBuffer> args = Q::ComputeBuffer::New(2, 16, Q::ComputeBufferType::IndirectArguments);
    EXPECT_EQ(256u, device.flags[IdOf(args)]) << "the type reaches the device";
    Ref<Q::ComputeBuffer> lights = Q::ComputeBuffer::New(8, 32);

    // A global buffer from a command buffer lands in the pass context's sheet when it runs; null
    // records no buffer.
    Ref<R::CommandBuffer> commands = R::CommandBuffer::New();
    commands->SetGlobalBuffer("_Lights"_s, lights);
    commands->SetGlobalBuffer("_Unset"_s, nullptr);
    EXPECT_EQ(2 * (4 + 8), commands->get_sizeInBytes());
    auto* native = static_cast<RenderingCommandBuffer*>(ScriptingObjectGetRecordPtr(Engine(commands.get())));
    native->Prepare(nullptr);
    native->Execute(*GetGlobalShaderState());
    native->Reset();
    const ShaderPropertySheet& sheet = GetGlobalShaderState()->properties;
    const int32_t set = sheet.FindProperty(FastPropertyName("_Lights"), ShaderPropertySheet::kBufferType);
    ASSERT_GE(set, 0);
    EXPECT_EQ(IdOf(lights), sheet.GetBuffer(set));
    const int32_t unset = sheet.FindProperty(FastPropertyName("_Unset"), ShaderPropertySheet::kBufferType);
    ASSERT_GE(unset, 0);
    EXPECT_EQ(0u, sheet.GetBuffer(unset));

    // Shader.SetGlobalBuffer writes the global sheet at once.
    Q::Shader::SetGlobalBuffer("_Args"_s, args);
    const int32_t global = sheet.FindProperty(FastPropertyName("_Args"), ShaderPropertySheet::kBufferType);
    ASSERT_GE(global, 0);
    EXPECT_EQ(IdOf(args), sheet.GetBuffer(global));

    // Graphics.DrawProceduralIndirect hands the handle and offset to the device.
    Q::Graphics::DrawProceduralIndirect(Q::MeshTopology::Lines, args, 16);
    ASSERT_EQ(1u, device.indirect.size());
    EXPECT_EQ(kPrimitiveLines, device.indirect[0].topology);
    EXPECT_EQ(IdOf(args), device.indirect[0].buffer);
    EXPECT_EQ(16u, device.indirect[0].offset);

    // An indirect draw command holds pointers: 8-byte aligned, and longer than the opcode.
    ::Material* material = NewObject<::Material>();
    Ref<Q::Material> scriptMaterial(static_cast<Q::Material*>(WrapperOf(material)));
    Ref<R::CommandBuffer> draws = R::CommandBuffer::New();
    draws->DrawProceduralIndirect(Q::Matrix4x4::get_identity(), scriptMaterial, 0, Q::MeshTopology::Triangles, args, 0);
    EXPECT_GT(draws->get_sizeInBytes(), 8);
    EXPECT_EQ(0, draws->get_sizeInBytes() % 8);

    // A counter buffer's counter goes to the device.
    Ref<Q::ComputeBuffer> appended = Q::ComputeBuffer::New(4, 4, Q::ComputeBufferType::Append);
    appended->SetCounterValue(3);
    EXPECT_EQ(3u, device.counters[IdOf(appended)]);

    draws->Release();
    commands->Release();
    Object::Destroy(material);
    args->Release();
    lights->Release();
    appended->Release();
}

TEST_F(ComputeBufferScript, BadSizesRangesAndArgumentsAreRefused)
{
    Ref<Q::ComputeBuffer> buffer = Q::ComputeBuffer::New(4, 16);
    Ref<Q::ComputeBuffer> args = Q::ComputeBuffer::New(1, 16, Q::ComputeBufferType::IndirectArguments);
    Ref<R::CommandBuffer> commands = R::CommandBuffer::New();
    ::Material* material = NewObject<::Material>();
    Ref<Q::Material> scriptMaterial(static_cast<Q::Material*>(WrapperOf(material)));
    const Q::Matrix4x4 identity = Q::Matrix4x4::get_identity();
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* raised; // the start of "Class: message"
    } cases[] = {
        {"no elements", [] { Q::ComputeBuffer::New(0, 16); },
         "System.ArgumentException: A compute buffer needs at least one element, not 0"},
        {"stride off 4", [] { Q::ComputeBuffer::New(4, 6); },
         "System.ArgumentException: A compute buffer's stride is a multiple of 4 from 4 to 2048 bytes, not 6"},
        {"stride 0", [] { Q::ComputeBuffer::New(4, 0); }, "System.ArgumentException: A compute buffer's stride"},
        {"stride 4096", [] { Q::ComputeBuffer::New(4, 4096); }, "System.ArgumentException: A compute buffer's stride"},
        {"over 2 GB", [] { Q::ComputeBuffer::New(1 << 20, 2048); },
         "System.ArgumentException: A compute buffer holds at most 2 GB"},
        {"null data", [&] { buffer->SetData(nullptr); }, "System.ArgumentNullException"},
        {"null data to read", [&] { buffer->GetData(nullptr, 0, 0, 1); }, "System.ArgumentNullException"},
        {"references", [&] { buffer->SetData(scriptrt::Array<Ref<System::String>>::New(4)); },
         "System.ArgumentException: ComputeBuffer.SetData takes arrays of plain values"},
        {"part of an element", [&] { buffer->SetData(scriptrt::Array<float>::New(3)); },
         "System.ArgumentException: ComputeBuffer.SetData: 12 bytes at byte 0 are not whole elements of 16 bytes"},
        {"off an element's start", [&] { buffer->SetData(scriptrt::Array<float>::New(8), 0, 1, 4); },
         "System.ArgumentException: ComputeBuffer.SetData: 16 bytes at byte 4 are not whole elements of 16 bytes"},
        {"more than the buffer", [&] { buffer->SetData(scriptrt::Array<float>::New(20)); },
         "System.ArgumentException: ComputeBuffer.SetData: 80 bytes at byte 0 do not fit in a buffer of 64 bytes"},
        {"read past the end", [&] { buffer->GetData(scriptrt::Array<Q::Vector4>::New(2), 0, 3, 2); },
         "System.ArgumentException: ComputeBuffer.GetData: 32 bytes at byte 48 do not fit in a buffer of 64 bytes"},
        {"negative array index", [&] { buffer->SetData(scriptrt::Array<Q::Vector4>::New(2), -1, 0, 1); },
         "System.ArgumentOutOfRangeException"},
        {"negative count", [&] { buffer->GetData(scriptrt::Array<Q::Vector4>::New(2), 0, 0, -1); },
         "System.ArgumentOutOfRangeException"},
        {"past the array", [&] { buffer->SetData(scriptrt::Array<Q::Vector4>::New(2), 1, 0, 2); },
         "System.ArgumentOutOfRangeException"},
        {"negative buffer index", [&] { buffer->GetData(scriptrt::Array<Q::Vector4>::New(2), 0, -2, 1); },
         "System.ArgumentOutOfRangeException"},
        {"no counter", [&] { buffer->SetCounterValue(1); },
         "System.InvalidOperationException: ComputeBuffer.SetCounterValue: the buffer has no counter"},
        {"count from no counter", [&] { Q::ComputeBuffer::CopyCount(buffer, args, 0); },
         "System.ArgumentException: ComputeBuffer.CopyCount: the source buffer has no counter"},
        {"null arguments", [&] { commands->DrawProceduralIndirect(identity, scriptMaterial, 0, 0, nullptr, 0); },
         "System.ArgumentNullException"},
        {"null material", [&] { commands->DrawProceduralIndirect(identity, nullptr, 0, 0, args, 0); },
         "System.ArgumentNullException"},
        {"offset off a word", [&] { commands->DrawProceduralIndirect(identity, scriptMaterial, 0, 0, buffer, 2); },
         "System.ArgumentException: DrawProceduralIndirect: the arguments at byte 2 need four 32-bit words"},
        {"negative offset", [&] { commands->DrawProceduralIndirect(identity, scriptMaterial, 0, 0, buffer, -4); },
         "System.ArgumentException: DrawProceduralIndirect: the arguments at byte -4"},
        {"fewer than four words left",
         [&] { commands->DrawProceduralIndirect(identity, scriptMaterial, 0, 0, args, 4); },
         "System.ArgumentException: DrawProceduralIndirect: the arguments at byte 4"},
        {"immediate, past the end", [&] { Q::Graphics::DrawProceduralIndirect(0, buffer, 52); },
         "System.ArgumentException: DrawProceduralIndirect: the arguments at byte 52"},
        {"immediate, null", [&] { Q::Graphics::DrawProceduralIndirect(0, nullptr, 0); },
         "System.ArgumentNullException"},
        {"negative procedural count", [&] { Q::Graphics::DrawProcedural(0, -3, 1); },
         "System.ArgumentException: DrawProcedural needs counts of 0 or more (-3 vertices, 1 instances)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string raised = RaisedBy(c.call);
        EXPECT_EQ(0u, raised.rfind(c.raised, 0)) << raised;
    }
    EXPECT_EQ(0, commands->get_sizeInBytes()) << "a refused command records nothing";
    EXPECT_TRUE(device.indirect.empty()) << "a refused draw reaches no device";
    EXPECT_EQ(0, device.writes) << "a refused write changes nothing";

    // Without compute buffers on the device the constructor refuses.
    GetGraphicsCaps().supportsComputeShaders = false;
    const std::string unsupported = RaisedBy([] { Q::ComputeBuffer::New(4, 16); });
    EXPECT_EQ(0u, unsupported.rfind("System.NotSupportedException: ComputeBuffer: this graphics device has no compute "
                                    "buffers",
                                    0))
        << unsupported;
    GetGraphicsCaps().supportsComputeShaders = true;

    commands->Release();
    Object::Destroy(material);
    buffer->Release();
    args->Release();
}

TEST_F(ComputeBufferScript, AReleasedBufferIsRefusedAndItsDeviceBufferFreedOnce)
{
    Ref<Q::ComputeBuffer> buffer = Q::ComputeBuffer::New(2, 16);
    const ComputeBufferID id = IdOf(buffer);
    buffer->Release();
    EXPECT_FALSE(buffer->IsValid());
    EXPECT_EQ(1u, device.destroyed.count(id));
    EXPECT_EQ(std::vector<ComputeBufferID>{id}, device.freed);
    buffer->Release(); // a second release frees nothing
    buffer->Dispose();
    EXPECT_EQ(1u, device.freed.size());

    Ref<R::CommandBuffer> commands = R::CommandBuffer::New();
    ::Material* material = NewObject<::Material>();
    Ref<Q::Material> scriptMaterial(static_cast<Q::Material*>(WrapperOf(material)));
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    } cases[] = {
        {"count", [&] { buffer->get_count(); }, "System.NullReferenceException: The compute buffer has been released"},
        {"stride", [&] { buffer->get_stride(); }, "System.NullReferenceException"},
        {"write", [&] { buffer->SetData(scriptrt::Array<Q::Vector4>::New(2)); }, "System.NullReferenceException"},
        {"read", [&] { buffer->GetData(scriptrt::Array<Q::Vector4>::New(2)); }, "System.NullReferenceException"},
        {"native pointer", [&] { buffer->GetNativeBufferPtr(); }, "System.NullReferenceException"},
        {"indirect command",
         [&] { commands->DrawProceduralIndirect(Q::Matrix4x4::get_identity(), scriptMaterial, 0, 0, buffer, 0); },
         "System.ArgumentException: The compute buffer bufferWithArgs has been released"},
        {"global command", [&] { commands->SetGlobalBuffer("_Lights"_s, buffer); },
         "System.ArgumentException: The compute buffer value has been released"},
        {"immediate indirect", [&] { Q::Graphics::DrawProceduralIndirect(0, buffer, 0); },
         "System.ArgumentException: The compute buffer bufferWithArgs has been released"},
        {"material", [&] { scriptMaterial->SetBuffer("_Lights"_s, buffer); },
         "System.ArgumentException: The compute buffer value has been released"},
        {"global", [&] { Q::Shader::SetGlobalBuffer("_Lights"_s, buffer); },
         "System.ArgumentException: The compute buffer value has been released"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string raised = RaisedBy(c.call);
        EXPECT_EQ(0u, raised.rfind(c.raised, 0)) << raised;
    }
    EXPECT_EQ(0, commands->get_sizeInBytes());
    commands->Release();
    Object::Destroy(material);
}

// Made in a frame of its own, so no reference to the buffers stays on the caller's stack.
__attribute__((noinline)) void MakeUnreachableBuffers(std::vector<uint32_t>& weak, std::vector<ComputeBufferID>& ids)
{
    for (int i = 0; i < 8; ++i)
    {
        Ref<Q::ComputeBuffer> buffer = Q::ComputeBuffer::New(1, 4);
        ids.push_back(GetComputeBufferRecord(Engine(buffer.get()))->id);
        weak.push_back(scriptrt::GCHandleNewWeak(buffer.object()));
    }
}

TEST_F(ComputeBufferScript, ABufferNobodyReleasesIsFreedByItsFinaliser)
{
    std::vector<uint32_t> weak;
    std::vector<ComputeBufferID> ids;
    MakeUnreachableBuffers(weak, ids);
    // Until none is pending: a buffer a collection finds while finalisers run is finalised too.
    scriptrt::GCCollect();
    for (int round = 0; round < 5 && scriptrt::HasPendingFinalizers(); ++round)
        scriptrt::RunPendingFinalizers();
    int collected = 0;
    for (size_t i = 0; i < weak.size(); ++i)
    {
        if (scriptrt::GCHandleGetTarget(weak[i]) == nullptr)
        {
            ++collected;
            EXPECT_EQ(1u, device.destroyed.count(ids[i])) << "buffer " << i;
        }
        scriptrt::GCHandleFree(weak[i]);
    }
    EXPECT_GT(collected, 0);
}
} // namespace
