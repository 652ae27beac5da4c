// The client's wrappers for objects the real device creates on the render thread (buffers, skin
// pose buffers) and the commands that used to take the device from the worker: what reaches the
// device through the ring equals what reaches it directly, wrappers live until the worker is done
// with them, and a command naming an object the device refused is skipped with one log line.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const uint32_t kSmallRing = 64 * 1024;

struct TestPoseBuffer : GpuSkinPoseBuffer
{
    uint32_t GetBoneCount() const override { return 0; }
};

// The recording device with the operations the older commands did not need, GPU skinning, and
// switches for refusing creations or holding the render thread.
class TracingDevice : public RecordingGfxDevice
{
public:
    // Creations the device answers before it refuses them (-1: never refuses).
    int32_t poseBuffersBeforeRefusal = -1;
    bool refuseBuffers = false;
    // While set, InvalidateState keeps the render thread waiting.
    std::atomic<bool> hold{false};
    int32_t poseBufferDeletes = 0;

    void InvalidateState() override
    {
        while (hold.load())
            Thread::Sleep(0.0005);
        RecordingGfxDevice::InvalidateState();
    }
    GfxBuffer* CreateVertexBuffer() override
    {
        return refuseBuffers ? nullptr : RecordingGfxDevice::CreateVertexBuffer();
    }
    GfxBuffer* CreateIndexBuffer() override
    {
        return refuseBuffers ? nullptr : RecordingGfxDevice::CreateIndexBuffer();
    }
    GpuSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        if (poseBuffersBeforeRefusal == 0)
            return nullptr;
        if (poseBuffersBeforeRefusal > 0)
            --poseBuffersBeforeRefusal;
        poseBuffers.push_back(std::make_unique<TestPoseBuffer>());
        return poseBuffers.back().get();
    }
    void DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* pose) override
    {
        ++poseBufferDeletes;
        Rec("DeleteGPUSkinPoseBuffer", Pose(pose));
    }
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* pose, const Matrix4x4f* bones, uint32_t boneCount) override
    {
        Rec("UpdateSkinPoseBuffer", Pose(pose), Bytes(bones, boneCount * sizeof(Matrix4x4f)));
    }
    void SkinOnGPU(const GpuSkinningInfo& info, GfxBuffer* destination, GpuSkinPoseBuffer* pose,
                   GfxBuffer* source) override
    {
        Rec("SkinOnGPU", info.sourceStride, Buffer(info.skinBuffer), info.vertexCount, info.bonesPerVertex,
            info.channelFlags, info.lastThisFrame, Buffer(destination), Pose(pose), Buffer(source));
    }
    void ReleaseSharedMeshData(ThreadSharedObject* data) override
    {
        Rec("ReleaseSharedMeshData", data->GetRefCount());
        data->Release(kMemDefault);
    }
    void ReleaseThreadSharedObject(ThreadSharedObject* data) override
    {
        Rec("ReleaseThreadSharedObject", data->GetRefCount());
        data->Release(kMemDefault);
    }
    // Sheets by what they hold: the copy the worker reads is a view of the same bytes.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        Rec("SetShaderPropertiesCopied", sheet.GetPropertyCount(),
            Bytes(sheet.GetValueBuffer(), sheet.GetValueBufferSize()));
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet& sheet) override
    {
        Rec("SetShaderPropertiesShared", sheet.GetPropertyCount(),
            Bytes(sheet.GetValueBuffer(), sheet.GetValueBufferSize()));
    }
    void RegisterNativeTexture(TextureID texture, intptr_t native, int32_t dimension) override
    {
        Rec("RegisterNativeTexture", uint32_t(texture), int64_t(native), dimension);
    }
    void UnregisterNativeTexture(TextureID texture) override { Rec("UnregisterNativeTexture", uint32_t(texture)); }
    void InvokePluginRenderCallbacks(int32_t eventData) override { Rec("InvokePluginRenderCallbacks", eventData); }
    void IssuePluginEvent(GfxPluginRenderingEvent* callback, int32_t eventId) override
    {
        Rec("IssuePluginEvent", eventId);
        callback(eventId);
    }
    void SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size) override
    {
        Rec("SetComputeBufferData", id, Bytes(data, size));
        computeData.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    void GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size) override
    {
        Rec("GetComputeBufferData", id, size);
        std::memcpy(destination, computeData.data(), std::min<size_t>(size, computeData.size()));
    }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override
    {
        Rec("CopyComputeBufferCount", source, destination, offset);
    }
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override
    {
        Rec("SetRandomWriteTargetTexture", index, uint32_t(texture));
    }
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override
    {
        Rec("SetRandomWriteTargetBuffer", index, buffer);
    }
    void ClearRandomWriteTargets() override { Rec("ClearRandomWriteTargets"); }
    void CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags) override
    {
        Rec("CreateComputeBuffer", id, count, stride, flags);
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { Rec("DestroyComputeBuffer", id); }
    // Batched meshes as the batcher reads them: the vertex range from its first vertex, the
    // indices relative to it.
    void BeginDynamicBatching(const uint32_t* mask, uint32_t available, uint32_t stride, int32_t format,
                              uint32_t vertexCount, uint32_t indexCount, int32_t topology) override
    {
        Rec("BeginDynamicBatching", mask != nullptr ? int64_t(*mask) : int64_t(-1), available, stride, format,
            vertexCount, indexCount, topology);
    }
    void DynamicBatchMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices,
                          uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint32_t transformFlags) override
    {
        std::vector<uint16_t> relative(indices, indices + (indices != nullptr ? indexCount : 0u));
        for (uint16_t& index : relative)
            index = uint16_t(index - firstVertex);
        Rec("DynamicBatchMesh", Bytes(matrix.objectToWorld.m_Data, 64), vertices.stride,
            Bytes(&vertices.channels, sizeof(vertices.channels)),
            vertices.vertices != nullptr ? Bytes(vertices.vertices + size_t(firstVertex) * vertices.stride,
                                                 size_t(vertexCount) * vertices.stride)
                                         : std::string("no vertices"),
            vertexCount, Bytes(relative.data(), relative.size() * 2), indices != nullptr, transformFlags);
    }
    void EndDynamicBatching(uint32_t transformType) override { Rec("EndDynamicBatching", transformType); }
    // Constant buffers: identifiers of the device's own numbering, none while compute is refused.
    bool refuseConstantBuffers = false;
    uint32_t nextConstantBuffer = 500;
    void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, ComputeBufferID* outIDs) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            outIDs[i] = refuseConstantBuffers ? 0u : nextConstantBuffer++;
            Rec("CreateComputeConstantBuffer", sizes[i], outIDs[i]);
        }
    }
    void DestroyComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids) override
    {
        Rec("DestroyComputeConstantBuffers", count, Bytes(ids, count * sizeof(ComputeBufferID)));
    }
    void UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, const uint32_t* sizes,
                                      const uint8_t* data, const uint32_t* dirtyMasks) override
    {
        uint32_t total = 0;
        for (uint32_t i = 0; i < count; ++i)
            total += sizes[i];
        Rec("UpdateComputeConstantBuffers", count, Bytes(ids, count * sizeof(ComputeBufferID)), Bytes(sizes, count * 4),
            data != nullptr ? Bytes(data, total) : std::string("no values"),
            dirtyMasks != nullptr ? int64_t(*dirtyMasks) : int64_t(-1));
    }
    void UpdateComputeResources(uint32_t textureCount, const TextureID* textures, uint32_t samplerCount,
                                const uint32_t* samplers, uint32_t bufferCount, const ComputeBufferID* buffers) override
    {
        Rec("UpdateComputeResources", Bytes(textures, textureCount * 4), Bytes(samplers, samplerCount * 4),
            Bytes(buffers, bufferCount * 4));
    }
    void DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset) override
    {
        Rec("DrawNullGeometryIndirect", topology, arguments, offset);
    }
    void DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indices, int32_t indexCount, int32_t instanceCount,
                                 uint32_t startIndex) override
    {
        Rec("DrawIndexedNullGeometry", topology, Buffer(indices), indexCount, instanceCount, startIndex);
    }
    void DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indices, ComputeBufferID arguments,
                                         uint32_t offset) override
    {
        Rec("DrawIndexedNullGeometryIndirect", topology, Buffer(indices), arguments, offset);
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        Rec("DestroyGpuProgram", int64_t(reinterpret_cast<intptr_t>(program)));
    }
    void AsyncResourceUpload(int32_t timeSlice, uint32_t bufferSize, uint32_t flags) override
    {
        Rec("AsyncResourceUpload", timeSlice, bufferSize, flags);
    }
    void SyncAsyncResourceUpload(int32_t timeSlice, uint32_t request, uint32_t bufferSize, uint32_t flags) override
    {
        Rec("SyncAsyncResourceUpload", timeSlice, request, bufferSize, flags);
    }

    void CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format, int32_t mipCount,
                             int32_t& tileWidth, int32_t& tileHeight) override
    {
        Rec("CreateSparseTexture", uint32_t(texture), width, height, format, mipCount);
        tileWidth = 128;
        tileHeight = 64;
    }
    void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data,
                                 int32_t size, int32_t pitch) override
    {
        Rec("UploadSparseTextureTile", uint32_t(texture), tileX, tileY, mip, Bytes(data, size_t(size)), pitch);
    }
    // A second context has back buffers of its own.
    void SetActiveContext(void* context) override
    {
        Rec("SetActiveContext", int64_t(reinterpret_cast<intptr_t>(context)));
        if (contextColor == nullptr)
        {
            contextColor = AllocRenderSurface(true, nullptr);
            contextDepth = AllocRenderSurface(false, nullptr);
            firstColor = m_BackBufferColor;
            firstDepth = m_BackBufferDepth;
        }
        m_BackBufferColor = context != nullptr ? contextColor : firstColor;
        m_BackBufferDepth = context != nullptr ? contextDepth : firstDepth;
    }
    RenderSurfaceBase* contextColor = nullptr;
    RenderSurfaceBase* contextDepth = nullptr;
    RenderSurfaceBase* firstColor = nullptr;
    RenderSurfaceBase* firstDepth = nullptr;

    // Render surfaces: a format the device refuses.
    int32_t refusedFormat = -1;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t format) override
    {
        Rec("CreateColorRenderSurfacePlatform", Surface(surface), surface->flags, format);
        return format != refusedFormat;
    }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int32_t format) override
    {
        Rec("CreateDepthRenderSurfacePlatform", Surface(surface), format);
        return format != refusedFormat;
    }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override
    {
        Rec("DestroyRenderSurfacePlatform", Surface(surface));
    }
    void AliasSurfaceTexture(RenderSurfaceBase* surface, TextureID texture) override
    {
        Rec("AliasSurfaceTexture", Surface(surface), uint32_t(texture));
    }
    void AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override
    {
        Rec("AliasRenderSurface", Surface(destination), Surface(source), destination != source);
        RecordingGfxDevice::AliasRenderSurface(destination, source);
    }
    void DeallocRenderSurface(RenderSurfaceBase* surface) override
    {
        Rec("DeallocRenderSurface", Surface(surface));
        RecordingGfxDevice::DeallocRenderSurface(surface);
    }
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        Rec("ResolveDepthIntoTexture", Surface(color), Surface(depth));
    }

    // One declaration per layout, as a back end's cache hands out.
    std::atomic<int32_t> declarationLookups{0};
    std::map<std::string, std::unique_ptr<VertexDeclaration>> declarations;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        ++declarationLookups;
        std::unique_ptr<VertexDeclaration>& entry =
            declarations[std::string(reinterpret_cast<const char*>(&channels), sizeof(channels))];
        if (entry == nullptr)
            entry = std::make_unique<VertexDeclaration>();
        return entry.get();
    }

    // Compute programs: one fake program per compilation, named by its source's checksum.
    std::vector<std::unique_ptr<uint8_t>> programs;
    std::map<const ComputeProgram*, std::string> programNames;
    ComputeProgram* CompileComputeProgram(const uint8_t* data, uint32_t size) override
    {
        Rec("CompileComputeProgram", Bytes(data, size));
        if (size == 0)
            return nullptr;
        programs.push_back(std::make_unique<uint8_t>());
        auto* program = reinterpret_cast<ComputeProgram*>(programs.back().get());
        programNames[program] = "program" + std::to_string(programs.size());
        return program;
    }
    std::string Program(const ComputeProgram* program) { return programNames[program]; }
    void DestroyComputeProgram(ComputeProgram*& program) override
    {
        Rec("DestroyComputeProgram", Program(program));
        program = nullptr;
    }
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeProgramResources& resources) override
    {
        Rec("ResolveComputeProgramResources", Program(program));
        resources.update = true;
    }
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& param, const void* value) override
    {
        Rec("SetComputeUniform", Program(program), param.location, *static_cast<const float*>(value));
    }
    void BeginComputeEncoding(ComputeProgram* program) override { Rec("BeginComputeEncoding", Program(program)); }
    void DispatchComputeProgram(ComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) override
    {
        Rec("DispatchComputeProgram", Program(program), x, y, z);
    }
    void DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID arguments, uint32_t offset) override
    {
        Rec("DispatchComputeProgramIndirect", Program(program), arguments, offset);
    }

    void SendVRDeviceEvent(int32_t code, intptr_t data) override { Rec("SendVRDeviceEvent", code, int64_t(data)); }

    std::string Pose(const GpuSkinPoseBuffer* pose) const
    {
        for (size_t i = 0; i < poseBuffers.size(); ++i)
            if (poseBuffers[i].get() == pose)
                return "pose" + std::to_string(i);
        return pose != nullptr ? "foreign-pose" : "nopose";
    }

    std::vector<std::unique_ptr<TestPoseBuffer>> poseBuffers;
    std::vector<uint8_t> computeData;
};

struct ClientOverTracer
{
    explicit ClientOverTracer(bool threaded, uint32_t ringSize = kSmallRing)
        : device(std::make_unique<TracingDevice>())
        , client(std::make_unique<GfxDeviceClient>(threaded, threaded ? kGfxCreateThreaded : 0u, ringSize))
    {
        client->AttachRealDevice(device.get());
    }
    ~ClientOverTracer() { client.reset(); }
    std::vector<std::string> Sync()
    {
        client->FinishCommands();
        return device->record;
    }
    std::unique_ptr<TracingDevice> device;
    std::unique_ptr<GfxDeviceClient> client;
};

class CountedObject : public ThreadSharedObject
{
};

int s_PluginEvents = 0;
void CountPluginEvent(int32_t eventId)
{
    s_PluginEvents += eventId;
}

// A geometry job: its vertex memory filled with its size's low byte, its index memory with 0x5A.
void FillGeometry(GeometryJobData* data)
{
    if (data->vertexData != nullptr)
        std::memset(data->vertexData, int(data->vertexSize & 0xFF), data->vertexSize);
    if (data->indexData != nullptr)
        std::memset(data->indexData, 0x5A, data->indexSize);
}

struct ResourceCall
{
    const char* name;
    std::function<void(GfxDeviceClient&)> call;
};

const std::vector<ResourceCall>& ResourceCalls()
{
    static const std::vector<ResourceCall> calls = {
        {"Buffer life",
         [](GfxDeviceClient& d) {
             GfxBuffer* vertices = d.CreateVertexBuffer();
             GfxBuffer* indices = d.CreateIndexBuffer();
             const std::vector<uint8_t> bytes(300, 5);
             d.UpdateBuffer(vertices, 0, 1, 300, bytes.data(), 0);
             d.UpdateBuffer(indices, 1, 0, 12, bytes.data(), 0);
             auto* staging = static_cast<uint8_t*>(d.BeginBufferWrite(vertices, 100, 50));
             std::memset(staging, 9, 50);
             d.EndBufferWrite(vertices, 50);
             d.SetBufferName(vertices, "hull");
             const VertexStreamSource streams[2] = {{vertices, 12}, {nullptr, 4}};
             const DrawBuffersRange range = {0, 0, 6, 0, 0, 4, 1};
             d.DrawBuffers(indices, streams, 2, &range, 1, nullptr);
             d.DrawIndexedNullGeometry(0, indices, 6, 2, 1);
             d.DrawIndexedNullGeometryIndirect(1, indices, 7, 16);
             d.DeleteBuffer(vertices);
             d.DeleteBuffer(indices);
         }},
        {"GPU skinning",
         [](GfxDeviceClient& d) {
             GpuSkinPoseBuffer* pose = d.CreateGPUSkinPoseBuffer();
             ASSERT_NE(pose, nullptr);
             GfxBuffer* source = d.CreateVertexBuffer();
             GfxBuffer* destination = d.CreateVertexBuffer();
             GfxBuffer* skin = d.CreateVertexBuffer();
             Matrix4x4f bones[3];
             for (int i = 0; i < 3; ++i)
             {
                 bones[i].SetIdentity();
                 bones[i].m_Data[12] = float(i);
             }
             d.UpdateSkinPoseBuffer(pose, bones, 3);
             EXPECT_EQ(pose->GetBoneCount(), 3u);
             const GpuSkinningInfo info = {40, skin, 17, 2, kGpuSkinPosition | kGpuSkinNormal, true};
             d.SkinOnGPU(info, destination, pose, source);
             d.DeleteGPUSkinPoseBuffer(pose);
             for (GfxBuffer* buffer : {source, destination, skin})
                 d.DeleteBuffer(buffer);
         }},
        {"Shared data and native textures",
         [](GfxDeviceClient& d) {
             // Not from this thread's temporary stack: the render thread frees it.
             auto* mesh = new (LabeledNew(sizeof(CountedObject), kMemDefault, 16, __FILE__, __LINE__)) CountedObject();
             mesh->AddRef();
             d.ReleaseSharedMeshData(mesh); // one of its two references
             d.ReleaseThreadSharedObject(mesh);
             d.RegisterNativeTexture(70, 0x1234, kTexDim2D);
             d.UnregisterNativeTexture(70);
         }},
        {"Property sheets",
         [](GfxDeviceClient& d) {
             auto* sheet = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
                 ShaderPropertySheet(kMemShader);
             sheet->SetVector(FastPropertyName("_Tint"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f), 0);
             sheet->SetFloat(FastPropertyName("_Glow"), 0, 2.0f);
             d.SetShaderPropertiesCopied(*sheet);
             d.SetShaderPropertiesShared(*sheet);
             sheet->Release(kMemShader); // the worker's reference keeps it alive until it is done
         }},
        {"Plug-ins",
         [](GfxDeviceClient& d) {
             d.InvokePluginRenderCallbacks(5);
             d.IssuePluginEvent(&CountPluginEvent, 3);
         }},
        {"Compute",
         [](GfxDeviceClient& d) {
             d.CreateComputeBuffer(9, 64, 16, 2);
             std::vector<uint8_t> data(5000);
             for (size_t i = 0; i < data.size(); ++i)
                 data[i] = uint8_t(i * 13);
             d.SetComputeBufferData(9, data.data(), uint32_t(data.size())); // more than one chunk
             d.SetComputeBufferData(9, nullptr, 0);
             d.SetComputeBufferData(9, data.data(), uint32_t(data.size()));
             std::vector<uint8_t> back(5000);
             d.GetComputeBufferData(9, back.data(), uint32_t(back.size()));
             EXPECT_EQ(back, data);
             d.SetComputeBufferCounterValue(9, 4);
             d.CopyComputeBufferCount(9, 10, 8);
             d.SetRandomWriteTargetTexture(1, 71);
             d.SetRandomWriteTargetBuffer(2, 9);
             d.ClearRandomWriteTargets();
             d.DrawNullGeometryIndirect(2, 9, 12);
             d.DestroyComputeBuffer(9);
         }},
        {"Geometry jobs",
         [](GfxDeviceClient& d) {
             GfxBuffer* vertices = d.CreateVertexBuffer();
             GfxBuffer* indices = d.CreateIndexBuffer();
             const std::vector<uint8_t> zeros(256, 0);
             d.UpdateBuffer(vertices, 0, 1, 256, zeros.data(), 0);
             d.UpdateBuffer(indices, 1, 1, 64, zeros.data(), 0);
             // The jobs' outputs must outlive the render thread's use of them.
             static GeometryJobData outputs[3];
             const uint32_t first = d.AllocateGeometryJobHandle();
             const uint32_t second = d.AllocateGeometryJobHandle();
             const GeometryJobInstruction jobs[3] = {
                 {first, &outputs[0], vertices, 16, 96, indices, 8, 24},
                 {0xFFFFFFu, &outputs[1], vertices, 0, 16, nullptr, 0, 0}, // a handle never taken
                 {second, &outputs[2], vertices, 128, 40, nullptr, 0, 0},
             };
             d.ScheduleGeometryJobs(&FillGeometry, jobs, 3);
             d.EndGeometryJob(first);
             d.EndAllGeometryJobs();
             d.FinishCommands();
             EXPECT_EQ(outputs[1].vertexData, nullptr);
             EXPECT_EQ(outputs[1].vertexSize, 0u);
             // The jobs wrote into the device's buffers, each into its own window.
             const auto& written = static_cast<const TestGfxBuffer*>(RealBuffer(vertices))->bytes;
             ASSERT_GE(written.size(), 168u);
             EXPECT_EQ(written[15], 0);
             EXPECT_EQ(written[16], 96);
             EXPECT_EQ(written[111], 96);
             EXPECT_EQ(written[128], 40);
             EXPECT_EQ(static_cast<const TestGfxBuffer*>(RealBuffer(indices))->bytes[8], 0x5A);
             d.DeleteBuffer(vertices);
             d.DeleteBuffer(indices);
         }},
        {"Dynamic batching",
         [](GfxDeviceClient& d) {
             // Two meshes from the middle of their vertex arrays, one without indices.
             std::vector<uint8_t> vertices(20 * 16);
             for (size_t i = 0; i < vertices.size(); ++i)
                 vertices[i] = uint8_t(i * 3);
             DynamicBatchVertexData data = {vertices.data(), 16, {}};
             data.channels.channels[0] = {0, 0, 0, 3};
             data.channels.channels[2] = {0, 12, 2, 4};
             Matrix4x4f world;
             world.SetIdentity();
             world.m_Data[12] = 2.5f;
             const uint16_t indices[6] = {5, 6, 7, 5, 7, 8};
             const uint32_t mask = 5;
             d.BeginDynamicBatching(&mask, 5, 16, 0, 12, 6, kPrimitiveTriangles);
             d.DynamicBatchMesh({world}, data, 5, 4, indices, 6, 1);
             d.DynamicBatchMesh({world}, data, 0, 3, nullptr, 0, 0);
             d.EndDynamicBatching(2);
             d.BeginDynamicBatching(nullptr, 1, 12, 0, 3, 0, kPrimitiveTriangleStrip);
             d.EndDynamicBatching(0);
         }},
        {"Compute constant buffers and resources",
         [](GfxDeviceClient& d) {
             // Twenty buffers: two device calls of at most sixteen, the values sliced to match.
             std::vector<uint32_t> sizes(20);
             for (uint32_t i = 0; i < 20; ++i)
                 sizes[i] = 16 * (1 + i % 3);
             std::vector<ComputeBufferID> ids(20, 0);
             d.CreateComputeConstantBuffers(20, sizes.data(), ids.data());
             for (ComputeBufferID id : ids)
                 EXPECT_NE(id, 0u);
             std::vector<uint8_t> values;
             for (uint32_t size : sizes)
                 for (uint32_t b = 0; b < size; ++b)
                     values.push_back(uint8_t(values.size() * 7));
             const uint32_t dirty = 0x000A5F0Fu; // buffers 0-3, 8-12, 14, 17 and 19
             d.UpdateComputeConstantBuffers(20, ids.data(), sizes.data(), values.data(), &dirty);
             d.UpdateComputeConstantBuffers(2, ids.data() + 3, sizes.data() + 3, nullptr, nullptr);
             d.UpdateComputeConstantBuffers(0, ids.data(), sizes.data(), values.data(), &dirty);
             const TextureID textures[2] = {71, 72};
             const uint32_t samplers[1] = {3};
             const ComputeBufferID buffers[3] = {9, 10, 11};
             d.UpdateComputeResources(2, textures, 1, samplers, 3, buffers);
             d.UpdateComputeResources(0, nullptr, 0, nullptr, 1, buffers);
             // An identifier the client never handed out is passed over.
             const ComputeBufferID stray[2] = {ids[0], 99999};
             d.DestroyComputeConstantBuffers(2, stray);
             d.DestroyComputeConstantBuffers(19, ids.data() + 1);
         }},
        {"Render surfaces",
         [](GfxDeviceClient& d) {
             RenderSurfaceBase* color = d.CreateRenderColorSurface(90, 64, 32, 1, 1, kTexDim2D, 4, 0x10);
             RenderSurfaceBase* depth = d.CreateRenderDepthSurface(91, 64, 32, 1, kTexDim2D, 2, 0);
             RenderSurfaceBase* alias = d.CreateAliasRenderSurface(92, color);
             EXPECT_EQ(alias->width, 64);
             EXPECT_EQ(alias->textureID, 92);
             d.ResolveDepthIntoTexture(color, depth);
             RenderTargetSetup setup = {};
             setup.color[0] = alias;
             setup.colorCount = 1;
             setup.depth = depth;
             d.SetRenderTargetSetup(setup);
             for (RenderSurfaceBase* surface : {alias, depth, color})
                 d.DestroyRenderSurface(surface);
         }},
        {"Answers the caller waits for",
         [](GfxDeviceClient& d) {
             int32_t width = 0, height = 0;
             d.CreateSparseTexture(80, 1024, 512, 4, 3, width, height);
             EXPECT_EQ(width, 128);
             EXPECT_EQ(height, 64);
             const std::vector<uint8_t> tile(5000, 6);
             d.UploadSparseTextureTile(80, 1, 2, 0, tile.data(), int32_t(tile.size()), 512);
             d.UploadSparseTextureTile(80, 1, 2, 1, nullptr, 0, 0);
             uint8_t pixel[4] = {};
             EXPECT_TRUE(d.CaptureScreenshot(0, 0, 1, 1, pixel));
             // Two switches: the client's back-buffer records follow the context's surfaces.
             auto* device = static_cast<TracingDevice*>(static_cast<GfxDeviceClient&>(d).GetRealDevice());
             d.SetActiveContext(reinterpret_cast<void*>(uintptr_t(0x100)));
             EXPECT_EQ(d.GetRealRenderSurface(d.GetBackBufferColorSurface()), device->contextColor);
             EXPECT_EQ(d.GetRealRenderSurface(d.GetBackBufferDepthSurface()), device->contextDepth);
             d.SetActiveContext(nullptr);
             EXPECT_EQ(d.GetRealRenderSurface(d.GetBackBufferColorSurface()), device->firstColor);
         }},
        {"Compute programs",
         [](GfxDeviceClient& d) {
             std::vector<uint8_t> source(6000, 'k'); // streamed in two chunks
             ComputeProgram* program = d.CompileComputeProgram(source.data(), uint32_t(source.size()));
             ASSERT_NE(program, nullptr);
             ComputeProgramResources resources{nullptr, nullptr, nullptr, false};
             d.ResolveComputeProgramResources(program, resources);
             EXPECT_TRUE(resources.update); // answered before the call returned
             const ComputeUniformParam param = {0, 3, 0, 1, 1, 4};
             const float value = 2.5f;
             d.SetComputeUniform(program, param, &value);
             d.BeginComputeEncoding(program);
             d.DispatchComputeProgram(program, 4, 2, 1);
             d.DispatchComputeProgramIndirect(program, 9, 16);
             d.DestroyComputeProgram(program);
             EXPECT_EQ(program, nullptr);
         }},
        {"Programs and uploads",
         [](GfxDeviceClient& d) {
             d.DestroyGpuProgram(reinterpret_cast<GpuProgram*>(uintptr_t(0x40)));
             d.SendVRDeviceEvent(3, intptr_t(0x123456789ab)); // wider than 32 bits
             d.AsyncResourceUpload(2, 4096, 1);
             d.SyncAsyncResourceUpload(3, 77, 8192, 0);
         }},
    };
    return calls;
}

std::vector<std::string> RunResourceCalls(bool threaded, const std::vector<const ResourceCall*>& calls)
{
    ClientOverTracer pair(threaded);
    pair.Sync();
    pair.device->record.clear();
    for (const ResourceCall* call : calls)
        call->call(*pair.client);
    return pair.Sync();
}

TEST(ThreadedBuffer, EachResourceOperationArrivesAsWhenCalledDirectly)
{
    for (const ResourceCall& call : ResourceCalls())
    {
        SCOPED_TRACE(call.name);
        s_PluginEvents = 0;
        const std::vector<std::string> direct = RunResourceCalls(false, {&call});
        const int32_t directEvents = s_PluginEvents;
        const std::vector<std::string> threaded = RunResourceCalls(true, {&call});
        EXPECT_GT(direct.size(), 1u);
        EXPECT_EQ(threaded, direct);
        EXPECT_EQ(s_PluginEvents, 2 * directEvents);
    }
    std::vector<const ResourceCall*> all;
    for (const ResourceCall& call : ResourceCalls())
        all.push_back(&call);
    EXPECT_EQ(RunResourceCalls(true, all), RunResourceCalls(false, all));
}

TEST(ThreadedBuffer, ClientCallsBeforeTheWorkerRanReachTheBufferInOrder)
{
    ClientOverTracer pair(true);
    pair.Sync();
    pair.device->record.clear();
    // The render thread is held in the first command: everything after it is still in the ring
    // when the client has already deleted the buffer.
    pair.device->hold = true;
    pair.client->InvalidateState();
    pair.client->FlushCommands();
    GfxBuffer* buffer = pair.client->CreateVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(RealBuffer(buffer), nullptr); // not created yet
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 3 + 1);
    pair.client->UpdateBuffer(buffer, 0, 1, 4096, bytes.data(), 0);
    EXPECT_EQ(buffer->GetBufferSize(), 4096u); // the wrapper's own size, at once
    const VertexStreamSource stream = {buffer, 16};
    const DrawBuffersRange range = {0, 0, 0, 0, 0, 256, 1};
    pair.client->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr);
    pair.client->DeleteBuffer(buffer);
    pair.device->hold = false;
    const std::vector<std::string> record = pair.Sync();
    ASSERT_EQ(record.size(), 7u) << ::testing::PrintToString(record);
    EXPECT_EQ(record[0], "InvalidateState");
    EXPECT_EQ(record[1], "FlushCommands");
    EXPECT_EQ(record[2], "CreateVertexBuffer");
    EXPECT_EQ(record[3], "UpdateBuffer buffer0 0 1 0 " + RecordingGfxDevice::Bytes(bytes.data(), bytes.size()));
    EXPECT_EQ(record[4].rfind("DrawBuffers nobuffer buffer0:16;", 0), 0u) << record[4];
    EXPECT_EQ(record[5], "DeleteBuffer buffer0");
    EXPECT_EQ(pair.device->GetBufferCount(kGfxBufferVertex), 0u);
}

TEST(ThreadedBuffer, CommandsNamingARefusedBufferAreSkippedWithOneLinePerCommand)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        ClientOverTracer pair(threaded);
        pair.device->refuseBuffers = true;
        pair.Sync();
        pair.device->record.clear();
        LogRecorder log;
        GfxBuffer* buffer = pair.client->CreateVertexBuffer();
        ASSERT_NE(buffer, nullptr); // the wrapper is the caller's either way
        const std::vector<uint8_t> bytes(64, 1);
        const VertexStreamSource stream = {buffer, 16};
        const DrawBuffersRange range = {0, 0, 0, 0, 0, 4, 1};
        for (int i = 0; i < 3; ++i)
        {
            pair.client->UpdateBuffer(buffer, 0, 1, 64, bytes.data(), 0);
            pair.client->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr);
        }
        pair.client->DeleteBuffer(buffer);
        const std::vector<std::string> record = pair.Sync();
        for (const std::string& line : record)
        {
            EXPECT_EQ(line.find("UpdateBuffer"), std::string::npos);
            EXPECT_EQ(line.find("DrawBuffers"), std::string::npos);
            EXPECT_EQ(line.find("DeleteBuffer"), std::string::npos);
        }
        // The direct path checks before it calls; the worker says once per command what it left out.
        EXPECT_EQ(log.lines.size(), threaded ? 2u : 0u);
    }
}

TEST(ClientConstantBuffer, BuffersTheDeviceRefusedAreNamedOnceInTheLogAndTheirRecordsStillFreed)
{
    ClientOverTracer pair(true);
    pair.device->refuseConstantBuffers = true;
    const uint32_t sizes[2] = {16, 32};
    ComputeBufferID ids[2] = {};
    pair.client->CreateComputeConstantBuffers(2, sizes, ids);
    // The engine still holds identifiers: the client's records stand behind them.
    EXPECT_NE(ids[0], 0u);
    EXPECT_NE(ids[1], ids[0]);
    const std::vector<uint8_t> values(48, 1);
    LogRecorder log;
    for (int i = 0; i < 3; ++i)
        pair.client->UpdateComputeConstantBuffers(2, ids, sizes, values.data(), nullptr);
    pair.client->DestroyComputeConstantBuffers(2, ids);
    pair.Sync();
    EXPECT_EQ(log.Count("Gfx command 10157 names an object the device did not create; skipped"), 1u);
    // The destruction reached the device with the identifiers it gave: none.
    const std::vector<std::string>& record = pair.device->record;
    EXPECT_EQ(
        std::count_if(record.begin(), record.end(),
                      [](const std::string& line) { return line.rfind("DestroyComputeConstantBuffers", 0) == 0; }),
        1);
}

TEST(ClientRenderSurface, ARefusedCreationMarksBothRecordsAndTheCallerIsAnsweredAtOnce)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        ClientOverTracer pair(threaded);
        pair.device->refusedFormat = 7;
        RenderSurfaceBase* surface = pair.client->CreateRenderColorSurface(93, 16, 16, 1, 1, kTexDim2D, 7, 0);
        pair.Sync();
        EXPECT_NE(surface->flags & kSurfaceCreateFailed, 0u);
        EXPECT_NE(pair.client->GetRealRenderSurface(surface)->flags & kSurfaceCreateFailed, 0u);
        pair.client->DestroyRenderSurface(surface);
    }
}

TEST(ClientBlendState, OneRecordPerDescriptorAndOneCreationCommand)
{
    ClientOverTracer pair(true);
    GfxBlendState blend = {};
    blend.targets[0].writeMask = 15;
    const DeviceBlendState* first = pair.client->CreateBlendState(blend);
    EXPECT_EQ(pair.client->CreateBlendState(blend), first);
    // Depth descriptors differing only in their second byte are two records.
    const DeviceDepthState* less = pair.client->CreateDepthState(GfxDepthState{1, 2});
    const DeviceDepthState* more = pair.client->CreateDepthState(GfxDepthState{1, 4});
    EXPECT_NE(less, more);
    pair.Sync();
    EXPECT_EQ(pair.client->GetWorker()->GetCommandCount(kGfxCmdCreateBlendState), 1u);
    EXPECT_EQ(pair.client->GetWorker()->GetCommandCount(kGfxCmdCreateDepthState), 2u);
    EXPECT_NE(static_cast<const ClientBlendState*>(first)->internalState, nullptr);
}

VertexChannelsInfo Layout(uint8_t format)
{
    VertexChannelsInfo channels = {};
    channels.channels[0] = {0, 0, format, 3};
    return channels;
}

TEST(ThreadedVertexDeclaration, ADeclarationUsedByManyDrawsIsResolvedOnce)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        ClientOverTracer pair(threaded);
        VertexDeclaration* declaration = pair.client->GetVertexDeclaration(Layout(1));
        ASSERT_NE(declaration, nullptr);
        EXPECT_EQ(pair.client->GetVertexDeclaration(Layout(1)), declaration);
        GfxBuffer* buffer = pair.client->CreateVertexBuffer();
        pair.Sync();
        const int32_t before = pair.device->declarationLookups;
        const VertexStreamSource stream = {buffer, 12};
        const DrawBuffersRange range = {0, 0, 0, 0, 0, 3, 1};
        for (int i = 0; i < 50; ++i)
            pair.client->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
        pair.Sync();
        EXPECT_EQ(pair.device->declarationLookups - before, 1);
        auto* client = static_cast<ThreadedVertexDeclaration*>(declaration);
        EXPECT_EQ(client->realDeclaration, pair.device->declarations.begin()->second.get());
        pair.client->DeleteBuffer(buffer);
    }
}

TEST(ThreadedVertexDeclarationCache, AllClientsShareOneCacheUntilTheLastGoes)
{
    ASSERT_EQ(ThreadedVertexDeclarationCache::GetShared(), nullptr);
    auto first = std::make_unique<ClientOverTracer>(true);
    auto second = std::make_unique<ClientOverTracer>(false);
    ThreadedVertexDeclarationCache* cache = first->client->GetDeclarationCache();
    EXPECT_EQ(second->client->GetDeclarationCache(), cache);
    EXPECT_EQ(ThreadedVertexDeclarationCache::GetShared(), cache);
    EXPECT_EQ(cache->GetReferenceCount(), 2);

    VertexDeclaration* declaration = first->client->GetVertexDeclaration(Layout(2));
    EXPECT_EQ(cache->GetPendingCount(), 1u);
    first->client->BeginFrame();
    first->client->EndFrame(); // merged at the end of the frame
    EXPECT_EQ(cache->GetPendingCount(), 0u);
    VertexDeclaration* late = first->client->GetVertexDeclaration(Layout(3));
    first.reset(); // merges what it added before letting go
    EXPECT_EQ(cache->GetReferenceCount(), 1);
    EXPECT_EQ(cache->GetPendingCount(), 0u);
    EXPECT_EQ(second->client->GetVertexDeclaration(Layout(2)), declaration);
    EXPECT_EQ(second->client->GetVertexDeclaration(Layout(3)), late);
    second.reset();
    EXPECT_EQ(ThreadedVertexDeclarationCache::GetShared(), nullptr);
}

TEST(ThreadedGPUSkinPoseBuffer, NoneFromADeviceThatSkinsOnTheCPU)
{
    for (bool threaded : {false, true})
    {
        TracingDevice device;
        device.poseBuffersBeforeRefusal = 0;
        GfxDeviceClient client(threaded, threaded ? kGfxCreateThreaded : 0u, kSmallRing);
        client.AttachRealDevice(&device);
        EXPECT_EQ(client.CreateGPUSkinPoseBuffer(), nullptr); // the engine then skins on the CPU
    }
}

TEST(ThreadedGPUSkinPoseBuffer, ARefusedPoseBufferIsFreedWithoutTheDevicesDelete)
{
    ClientOverTracer pair(true);
    pair.Sync();
    pair.device->poseBuffersBeforeRefusal = 0; // the device could skin, but refuses this one
    const int32_t deletesBefore = pair.device->poseBufferDeletes;
    GpuSkinPoseBuffer* pose = pair.client->CreateGPUSkinPoseBuffer();
    ASSERT_NE(pose, nullptr);
    pair.client->DeleteGPUSkinPoseBuffer(pose);
    pair.Sync();
    EXPECT_EQ(pair.device->poseBufferDeletes, deletesBefore);
}

TEST(ThreadedBuffer, ManyMixedCommandsThroughASmallRingNeverDeadlock)
{
    ClientOverTracer pair(true);
    GfxBuffer* buffer = pair.client->CreateVertexBuffer();
    std::vector<uint8_t> bytes(40 * 1024, 3); // more than half the ring: streamed
    const uint32_t constantSizes[2] = {16, 32};
    ComputeBufferID constants[2] = {};
    pair.client->CreateComputeConstantBuffers(2, constantSizes, constants);
    DynamicBatchVertexData meshData = {bytes.data(), 16, {}};
    meshData.channels.channels[0] = {0, 0, 0, 3};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    uint32_t sent = 0;
    for (int i = 0; sent < 100000; ++i)
    {
        pair.client->SetViewport({i, 0, 10, 10});
        pair.client->UpdateBuffer(buffer, 0, 1, (i % 7 == 0) ? uint32_t(bytes.size()) : 64u, bytes.data(), 0);
        const VertexStreamSource stream = {buffer, 16};
        const DrawBuffersRange range = {0, 0, 0, 0, 0, 4, 1};
        pair.client->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr);
        pair.client->SetComputeBufferCounterValue(1, uint32_t(i));
        sent += 4;
        if (i % 5 == 0)
        {
            // The variable-length commands: constant values streamed, batched meshes copied.
            const uint32_t sizes[2] = {16, uint32_t(i % 3) * 16};
            const uint32_t dirty = 3;
            pair.client->UpdateComputeConstantBuffers(2, constants, sizes, bytes.data(), &dirty);
            pair.client->BeginDynamicBatching(nullptr, 1, 16, 0, 4, 6, 0);
            pair.client->DynamicBatchMesh({Matrix4x4f::identity}, meshData, 0, 4, indices, 6, 0);
            pair.client->EndDynamicBatching(0);
            sent += 4;
        }
        if (i % 1000 == 999)
        {
            pair.Sync();
            pair.device->record.clear(); // the worker has nothing left to record
        }
    }
    pair.client->DeleteBuffer(buffer);
    pair.client->DestroyComputeConstantBuffers(2, constants);
    pair.Sync();
    EXPECT_GE(pair.client->GetWorker()->GetCommandCount(kGfxCmdDrawBuffers), 20000u);
    EXPECT_GE(pair.client->GetWorker()->GetCommandCount(kGfxCmdDynamicBatchMesh), 4000u);
}
} // namespace
