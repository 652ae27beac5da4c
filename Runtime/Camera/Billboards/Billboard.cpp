#include "Runtime/Camera/Billboards/Billboard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr float kTwoPi = 6.28318530718f;
constexpr uint32_t kInstancesPerJob = 512;

int32_t s_FaceCameraKeyword = -1;
int32_t s_NormalIndex = -1, s_TangentIndex = -1, s_CameraParamsIndex = -1;
std::atomic<uint32_t> s_BatchDraws{0};

void EnsureInitialized()
{
    if (s_FaceCameraKeyword < 0)
        Billboard::Initialize();
}

VertexDeclaration* BillboardDeclaration(GfxDevice& device)
{
    VertexChannelsInfo info = {};
    info.channels[0] = {0, 0, 0, 3};  // instance position
    info.channels[3] = {0, 12, 0, 2}; // polygon vertex
    info.channels[4] = {0, 20, 0, 4}; // instance parameters
    return device.GetVertexDeclaration(info);
}
constexpr uint32_t kBillboardChannels = (1u << 0) | (1u << 3) | (1u << 4);

// One batched draw's instances, shared by its jobs.
struct BatchBlock
{
    std::atomic<int32_t> refs{1};
    BillboardInstance* instances;
    void Release()
    {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            LabeledFree(this, kMemTempJobAlloc);
    }
};

struct BatchJob
{
    BillboardData* data;
    BatchBlock* block;
    uint32_t first, end, baseVertex;
};

struct BatchJobSet
{
    DynamicVBOGeometryJobSet set;
    DynamicVBOGeometryJobData entries[64];
    BatchJob jobs[64];
};

void RunBatchJob(DynamicVBOGeometryJobSet* set, uint32_t index)
{
    auto* owner = static_cast<BatchJobSet*>(set->userData);
    BatchJob& job = owner->jobs[index];
    const DynamicVBOGeometryJobData& entry = set->entries[index];
    if (entry.vertexData != nullptr && entry.indexData != nullptr)
        Billboard::FillGeometry(static_cast<BillboardVertex*>(entry.vertexData),
                                static_cast<uint16_t*>(entry.indexData), *job.data, job.block->instances, job.first,
                                job.end, job.baseVertex);
    job.data->Release(job.data->GetLabel());
    job.block->Release();
}

void FreeBatchJobs(DynamicVBOGeometryJobSet* set)
{
    LabeledFree(set->userData, kMemTempJobAlloc);
}

bool Drawable(const float params[4])
{
    return params[0] > 0.0f && params[1] > 0.0f;
}

void ApplyDataProperties(GfxDevice& device, const BillboardData& data)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    Billboard::SetDataProperties(sheet, data);
    device.SetShaderPropertiesCopied(sheet);
}

void DrawSingle(const BillboardRenderNodeData& node)
{
    if (!Drawable(node.params) || node.data == nullptr || !IsGfxDevice())
        return;
    const BillboardData& data = *node.data;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const uint32_t vertices = uint32_t(data.vertices.size()), indices = uint32_t(data.indices.size());
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    if (vbo == nullptr || vertices == 0 ||
        !vbo->GetChunk(sizeof(BillboardVertex), vertices, indices, kPrimitiveTriangles, &chunk))
        return;
    const BillboardInstance one = {node.data, 0, 0, 0, {1.0f, 1.0f, node.params[2], node.params[3]}};
    Billboard::FillGeometry(static_cast<BillboardVertex*>(chunk.vertexData), static_cast<uint16_t*>(chunk.indexData),
                            data, &one, 0, 1, 0);
    vbo->ReleaseChunk(chunk, vertices, indices);
    ApplyDataProperties(device, data);
    vbo->DrawChunk(chunk, kBillboardChannels, kBillboardChannels, BillboardDeclaration(device));
}
} // namespace

BillboardData* BillboardData::Create(MemLabelIdentifier label)
{
    void* memory = LabeledNew(sizeof(BillboardData), label, alignof(BillboardData), __FILE__, __LINE__);
    return new (memory) BillboardData(label);
}

namespace Billboard
{
void Initialize()
{
    s_FaceCameraKeyword = ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS");
    int index = -1;
    s_NormalIndex = FindBuiltinVectorParam("quellin_BillboardNormal", index) ? index : -1;
    s_TangentIndex = FindBuiltinVectorParam("quellin_BillboardTangent", index) ? index : -1;
    s_CameraParamsIndex = FindBuiltinVectorParam("quellin_BillboardCameraParams", index) ? index : -1;
}

void Cleanup()
{
    s_FaceCameraKeyword = -1;
}

void SetupCameraValues(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                       const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    EnsureInitialized();
    if (faceCameraPosition)
        keywords.Enable(s_FaceCameraKeyword);
    else
        keywords.Disable(s_FaceCameraKeyword);
    // The rows of V are the camera's axes in world space.
    const Vector3f z(worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2));
    const Vector3f x(worldToCamera.Get(0, 0), worldToCamera.Get(0, 1), worldToCamera.Get(0, 2));
    Vector3f tangent(-z.z, 0.0f, z.x);
    const float len2 = tangent.x * tangent.x + tangent.z * tangent.z;
    if (len2 <= 0.000001f)
        tangent = x; // looking straight up or down
    else
        tangent = tangent / std::sqrt(len2);
    Vector3f normal(tangent.z, 0.0f, -tangent.x);
    const float n2 = normal.x * normal.x + normal.z * normal.z;
    if (n2 > 0.0f)
        normal = normal / std::sqrt(n2);
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += kTwoPi;
    if (s_NormalIndex >= 0)
        values.vectors[s_NormalIndex] = Vector4f(normal.x, normal.y, normal.z, 0.0f);
    if (s_TangentIndex >= 0)
        values.vectors[s_TangentIndex] = Vector4f(tangent.x, tangent.y, tangent.z, 0.0f);
    if (s_CameraParamsIndex >= 0)
        values.vectors[s_CameraParamsIndex] = Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, angle);
}

void SetDataProperties(ShaderPropertySheet& sheet, const BillboardData& data)
{
    const size_t images = data.imageTexCoords.size();
    sheet.ReserveProperties(images + 2);
    const float count = float(images);
    sheet.SetVector(FastPropertyName("quellin_BillboardInfo"), Vector4f(count, 1.0f / (kTwoPi / count), 0, 0), 0);
    sheet.SetVector(FastPropertyName("quellin_BillboardSize"), Vector4f(data.width, data.height, data.bottom, 0), 0);
    if (images > 0)
        sheet.SetArrayProperty(FastPropertyName("quellin_BillboardImageTexCoords"), ShaderPropertySheet::kVectorType,
                               data.imageTexCoords.data(), sizeof(Vector4f), images);
}

uint32_t PlanRuns(BillboardInstance* instances, uint32_t count, dynamic_array<uint32_t>& runLengths)
{
    runLengths.clear();
    // Drop the instances that draw nothing, keeping the order of the rest.
    uint32_t live = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (instances[i].data != nullptr && !instances[i].data->vertices.empty() && Drawable(instances[i].params))
            instances[live++] = instances[i];
    uint32_t f = 0;
    while (f < live)
    {
        const BillboardData* data = instances[f].data;
        const uint32_t limit = std::max<uint32_t>(1, 65535u / uint32_t(data->vertices.size()));
        uint32_t end = f + 1;
        for (uint32_t j = f + 1; j < live && end - f < limit; ++j)
            if (instances[j].data == data)
                std::swap(instances[end++], instances[j]);
        runLengths.push_back(end - f);
        f = end;
    }
    return uint32_t(runLengths.size());
}

void FillGeometry(BillboardVertex* vertices, uint16_t* indices, const BillboardData& data,
                  const BillboardInstance* instances, uint32_t first, uint32_t end, uint32_t baseVertex)
{
    const uint32_t vcount = uint32_t(data.vertices.size());
    const uint32_t icount = uint32_t(data.indices.size());
    uint16_t base = uint16_t(baseVertex);
    for (uint32_t i = first; i < end; ++i)
    {
        for (uint32_t k = 0; k < icount; ++k)
            *indices++ = uint16_t(data.indices[k] + base);
        base = uint16_t(base + vcount);
        const BillboardInstance& in = instances[i];
        for (uint32_t k = 0; k < vcount; ++k)
            *vertices++ = BillboardVertex{in.x,
                                          in.y,
                                          in.z,
                                          data.vertices[k].x,
                                          data.vertices[k].y,
                                          {in.params[0], in.params[1], in.params[2], in.params[3]}};
    }
}

void DrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void*, int32_t)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const BillboardRenderNodeData*>(node.kindData);
    if (data == nullptr || !IsGfxDevice())
        return;
    if (node.rendererData.m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesShared(*node.rendererData.m_CustomProperties);
    DrawSingle(*data);
}

void DrawNodes(const RenderNodeQueue& queue, const void* items, uint32_t count, void* drawState)
{
    if (count == 0 || !IsGfxDevice())
        return;
    const auto* list = static_cast<const uint32_t*>(items); // (node index, sub-mesh) pairs
    GfxDevice& device = GetGfxDevice();
    const RenderNode& firstNode = queue.GetNode(list[0]);
    if (firstNode.rendererData.m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*firstNode.rendererData.m_CustomProperties);
    if (count == 1)
    {
        device.SetWorldMatrixAndType(firstNode.rendererData.m_WorldMatrix,
                                     uint32_t(firstNode.rendererData.m_TransformType));
        if (const auto* data = static_cast<const BillboardRenderNodeData*>(firstNode.kindData))
            DrawSingle(*data);
        return;
    }
    (void)drawState;
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    device.SetWorldMatrix(Matrix4x4f::identity);
    auto* block = static_cast<BatchBlock*>(LabeledMalloc(sizeof(BatchBlock) + sizeof(BillboardInstance) * count, 16,
                                                         kMemTempJobAlloc, 0, __FILE__, __LINE__));
    new (block) BatchBlock();
    block->instances = reinterpret_cast<BillboardInstance*>(block + 1);
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(list[i * 2]);
        const auto* data = static_cast<const BillboardRenderNodeData*>(node.kindData);
        const Vector3f p = node.rendererData.m_WorldMatrix.GetPosition();
        block->instances[i] = BillboardInstance{data != nullptr ? data->data : nullptr, p.x, p.y, p.z, {0, 0, 0, 0}};
        if (data != nullptr)
            std::copy(data->params, data->params + 4, block->instances[i].params);
    }
    dynamic_array<uint32_t> runs(kMemTempAlloc);
    PlanRuns(block->instances, count, runs);
    uint32_t start = 0;
    for (uint32_t r : runs)
    {
        BillboardData* data = block->instances[start].data;
        const uint32_t vcount = uint32_t(data->vertices.size()), icount = uint32_t(data->indices.size());
        const uint32_t jobs = std::min<uint32_t>(r < kInstancesPerJob ? 1 : r / kInstancesPerJob, 64);
        auto* set =
            static_cast<BatchJobSet*>(LabeledMalloc(sizeof(BatchJobSet), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        new (set) BatchJobSet();
        const uint32_t per = r / jobs;
        for (uint32_t j = 0; j < jobs; ++j)
        {
            const uint32_t first = start + j * per;
            const uint32_t end = j + 1 == jobs ? start + r : first + per;
            data->AddRef();
            block->refs.fetch_add(1, std::memory_order_relaxed);
            set->jobs[j] = BatchJob{data, block, first, end, (first - start) * vcount};
            set->entries[j] = {nullptr, nullptr, (end - first) * vcount, (end - first) * icount,
                               uint32_t(sizeof(BillboardVertex))};
        }
        set->set.entries = set->entries;
        set->set.userData = set;
        set->set.handle = device.AllocateGeometryJobHandle();
        const uint32_t handle = set->set.handle;
        DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
        device.ScheduleDynamicVBOGeometryJobs(&RunBatchJob, &FreeBatchJobs, &set->set, jobs, kPrimitiveTriangles,
                                              &chunk);
        device.EndGeometryJob(handle);
        ApplyDataProperties(device, *data);
        const DynamicVBODrawRange range = {uint32_t(sizeof(BillboardVertex)), 0, vcount * r, 0, icount * r};
        if (vbo->IsHandleValid(chunk))
        {
            vbo->DrawChunk(chunk, kBillboardChannels, kBillboardChannels, BillboardDeclaration(device), &range, 1);
            s_BatchDraws.fetch_add(1, std::memory_order_relaxed);
        }
        start += r;
    }
    block->Release();
}

void ReleaseNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    auto* data = static_cast<BillboardRenderNodeData*>(node.kindData);
    if (data != nullptr && data->data != nullptr)
    {
        data->data->Release(data->data->GetLabel());
        data->data = nullptr;
    }
}

uint32_t GetBatchDrawCount()
{
    return s_BatchDraws.load(std::memory_order_relaxed);
}

} // namespace Billboard

BillboardCameraValuesScope::BillboardCameraValuesScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values)
    : m_Keywords(keywords), m_Values(values)
{
    EnsureInitialized();
    m_Keyword = keywords.IsEnabled(s_FaceCameraKeyword);
    const int32_t indices[3] = {s_NormalIndex, s_TangentIndex, s_CameraParamsIndex};
    for (int i = 0; i < 3; ++i)
        m_Saved[i] = indices[i] >= 0 ? values.vectors[indices[i]] : Vector4f(0, 0, 0, 0);
}

BillboardCameraValuesScope::~BillboardCameraValuesScope()
{
    if (!m_Changed)
        return;
    if (m_Keyword)
        m_Keywords.Enable(s_FaceCameraKeyword);
    else
        m_Keywords.Disable(s_FaceCameraKeyword);
    const int32_t indices[3] = {s_NormalIndex, s_TangentIndex, s_CameraParamsIndex};
    for (int i = 0; i < 3; ++i)
        if (indices[i] >= 0)
            m_Values.vectors[indices[i]] = m_Saved[i];
}

void BillboardCameraValuesScope::Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                                     const Vector3f& cameraPosition)
{
    Billboard::SetupCameraValues(m_Keywords, m_Values, faceCameraPosition, worldToCamera, cameraPosition);
    m_Changed = true;
}

void BillboardCameraValuesScope::SetView(bool faceCameraPosition, const Matrix4x4f& worldToView)
{
    Matrix4x4f viewToWorld;
    Matrix4x4f::InvertAffine(worldToView, viewToWorld);
    Set(faceCameraPosition, worldToView, viewToWorld.GetPosition());
}
