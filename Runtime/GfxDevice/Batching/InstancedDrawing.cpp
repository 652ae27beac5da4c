#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/Batching/RenderNodeBatches.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Shaders/GpuPrograms/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
typedef ShaderPropertySheet Sheet;

const uint32_t kElementBytes[3] = {4, 16, 64}; // float, vector, matrix

// The odd-negative-scale bit of a node's transform type.
bool OddNegativeScale(const RenderNode& node)
{
    return (node.rendererData.m_TransformType & 4) != 0;
}

struct SheetRun
{
    uint32_t first;
    uint32_t count;
    uint32_t position;
};

struct DrawRecord
{
    uint32_t first;
    uint32_t count;
    uint32_t baseInstance;
    bool meshChanged;
};

uint32_t SheetSize(const Sheet* sheet)
{
    return sheet != nullptr ? uint32_t(sheet->GetValueBufferSize()) : 0;
}

uint32_t SheetLayout(const Sheet* sheet)
{
    return sheet != nullptr ? sheet->GetLayoutHash() : 0;
}

Sheet::PropertyType TypeOfIndex(const Sheet& sheet, int32_t index)
{
    for (int32_t t = Sheet::kFloatType; t < Sheet::kTypeCount; ++t)
        if (index < sheet.GetRangeEnd(Sheet::PropertyType(t)))
            return Sheet::PropertyType(t);
    return Sheet::kTypeCount;
}

// A writable pointer to the elements of an array property of a sheet this code made.
uint8_t* ArrayElements(Sheet& sheet, int32_t index)
{
    int32_t count = 0;
    return static_cast<uint8_t*>(const_cast<void*>(sheet.GetArrayValues(index, count)));
}

// The fallback value of a per-instance property: the layout's defaults sheet, else the type's own.
void DefaultValue(const InstancingLayout& layout, FastPropertyName name, Sheet::PropertyType type, uint8_t* out)
{
    const uint32_t bytes = kElementBytes[type];
    if (layout.defaults != nullptr)
    {
        const int32_t offset = layout.defaults->FindProperty(name, type) >= 0
                                   ? (type == Sheet::kFloatType    ? layout.defaults->FindFloat(name)
                                      : type == Sheet::kVectorType ? layout.defaults->FindVector(name)
                                                                   : layout.defaults->FindMatrix(name))
                                   : -1;
        if (offset >= 0)
        {
            std::memcpy(out, layout.defaults->GetValueBuffer() + offset, bytes);
            return;
        }
    }
    if (type == Sheet::kMatrixType)
        std::memcpy(out, GetInstancingDefaultMatrix().m_Data, 64);
    else
        std::memset(out, 0, bytes);
}

int32_t FindOffsetOfType(const Sheet& sheet, FastPropertyName name, Sheet::PropertyType type)
{
    switch (type)
    {
        case Sheet::kFloatType: return sheet.FindFloat(name);
        case Sheet::kVectorType: return sheet.FindVector(name);
        case Sheet::kMatrixType: return sheet.FindMatrix(name);
        default: return -1;
    }
}

void SetBaseInstance(Sheet& sheet, float value)
{
    sheet.SetFloat(kSLPropQuellinBaseInstanceID, 0, value);
}
} // namespace

float InstanceLODFadeValue(float fade)
{
    if (fade <= 0.0f)
        return -fade;
    return std::min(std::floor(fade * 16.0f), 15.0f) / 16.0f;
}

ShaderPropertySheet* CreateInstanceSheet(const InstancingLayout& layout, uint32_t instances)
{
    auto* sheet = new Sheet(kMemShader);
    sheet->ReserveProperties(size_t(layout.perInstancePropertyCount) + 3);
    sheet->ReserveValueBuffer(size_t(instances) * size_t(std::max(layout.bytesPerInstance, 0)));
    const int32_t count = int32_t(instances);
    for (const InstancingLayout::Property& property : layout.properties)
        if (property.kind >= InstancingLayout::kPerInstanceFloat &&
            property.kind <= InstancingLayout::kPerInstanceMatrix)
            sheet->AddArrayProperty(property.name, Sheet::PropertyType(property.kind - 1), count);
    if (layout.hasLODFade)
        sheet->AddArrayProperty(kSLPropQuellinLODFadeArray, Sheet::kFloatType, count);
    if (layout.hasObjectToWorld)
        sheet->AddArrayProperty(kSLPropQuellinObjectToWorldArray, Sheet::kMatrixType, count);
    if (layout.hasWorldToObject)
        sheet->AddArrayProperty(kSLPropQuellinWorldToObjectArray, Sheet::kMatrixType, count);
    return sheet;
}

void FillInstanceRun(const InstancingLayout& layout, ShaderPropertySheet& sheet, uint32_t first,
                     const RenderNodeBatchItem* items, uint32_t count, const RenderNodeQueue& queue)
{
    if (count == 0)
        return;
    const Sheet* source = queue.GetNode(items[0].nodeIndex).rendererData.m_CustomProperties;
    const int32_t properties = sheet.GetPropertyCount();
    for (int32_t index = 0; index < properties; ++index)
    {
        const Sheet::PropertyType type = TypeOfIndex(sheet, index);
        if (type > Sheet::kMatrixType)
            continue;
        int32_t capacity = 0;
        sheet.GetArrayValues(index, capacity);
        if (capacity <= 0 || first >= uint32_t(capacity))
            continue;
        const uint32_t n = std::min(count, uint32_t(capacity) - first);
        uint8_t* out = ArrayElements(sheet, index) + size_t(first) * kElementBytes[type];
        const FastPropertyName name = sheet.GetName(index);
        if (type == Sheet::kFloatType && name == kSLPropQuellinLODFadeArray)
        {
            for (uint32_t j = 0; j < n; ++j)
            {
                const float value = InstanceLODFadeValue(queue.GetNode(items[j].nodeIndex).lodFade);
                std::memcpy(out + j * 4, &value, 4);
            }
            continue;
        }
        if (type == Sheet::kMatrixType && name == kSLPropQuellinObjectToWorldArray)
        {
            // The world-to-object array directly follows: both are filled from one read.
            const bool inverse = index + 1 < properties && sheet.GetName(index + 1) == kSLPropQuellinWorldToObjectArray;
            uint8_t* inverseOut =
                inverse ? ArrayElements(sheet, index + 1) + size_t(first) * kElementBytes[type] : nullptr;
            for (uint32_t j = 0; j < n; ++j)
            {
                const Matrix4x4f& world = queue.GetNode(items[j].nodeIndex).rendererData.m_WorldMatrix;
                std::memcpy(out + j * 64, world.m_Data, 64);
                if (inverse)
                {
                    Matrix4x4f inverted;
                    Matrix4x4f::InvertAffine(world, inverted);
                    std::memcpy(inverseOut + j * 64, inverted.m_Data, 64);
                }
            }
            if (inverse)
                ++index;
            continue;
        }
        if (type == Sheet::kMatrixType && name == kSLPropQuellinWorldToObjectArray)
        {
            for (uint32_t j = 0; j < n; ++j)
            {
                Matrix4x4f inverted;
                Matrix4x4f::InvertAffine(queue.GetNode(items[j].nodeIndex).rendererData.m_WorldMatrix, inverted);
                std::memcpy(out + j * 64, inverted.m_Data, 64);
            }
            continue;
        }
        const uint32_t bytes = kElementBytes[type];
        const int32_t offset = source != nullptr ? FindOffsetOfType(*source, name, type) : -1;
        if (offset >= 0)
        {
            for (uint32_t j = 0; j < n; ++j)
            {
                const Sheet* own = queue.GetNode(items[j].nodeIndex).rendererData.m_CustomProperties;
                // Items of one run share the first item's layout, so the offset holds for each.
                if (own != nullptr && size_t(offset) + bytes <= own->GetValueBufferSize())
                    std::memcpy(out + j * bytes, own->GetValueBuffer() + offset, bytes);
                else
                    DefaultValue(layout, name, type, out + j * bytes);
            }
            continue;
        }
        uint8_t fallback[64];
        DefaultValue(layout, name, type, fallback);
        for (uint32_t j = 0; j < n; ++j)
            std::memcpy(out + j * bytes, fallback, bytes);
    }
}

void DrawInstancedNodes(const InstancingLayout& layout, const RenderNodeQueue& queue, const RenderNodeBatchItem* items,
                        uint32_t n, uint32_t channels)
{
    if (n == 0 || items == nullptr || layout.maxInstances <= 0 || !IsGfxDevice())
        return;
    for (uint32_t i = 0; i < n; ++i)
        if (items[i].nodeIndex >= queue.GetNodeCount())
        {
            LogErrorMessage("Instanced drawing: a run names render nodes outside its queue; it is not drawn");
            return;
        }
    GfxDevice& device = GetGfxDevice();
    const uint32_t max = uint32_t(layout.maxInstances);

    // Partition into sheet runs (items whose renderer sheets share a layout, within one batch) and
    // draws (items of one batch with the same batch key, sub-mesh and winding).
    dynamic_array<SheetRun> runs(kMemTempAlloc);
    dynamic_array<DrawRecord> draws(kMemTempAlloc);
    runs.push_back({0, 0, 0});
    draws.push_back({0, 0, 0, true});
    for (uint32_t i = 1; i < n; ++i)
    {
        const RenderNode& node = queue.GetNode(items[i].nodeIndex);
        SheetRun& run = runs.back();
        DrawRecord& draw = draws.back();
        const RenderNode& runNode = queue.GetNode(items[run.first].nodeIndex);
        const RenderNode& drawNode = queue.GetNode(items[draw.first].nodeIndex);
        const uint32_t k = i - run.first + run.position;
        const Sheet* sheet = node.rendererData.m_CustomProperties;
        const Sheet* runSheet = runNode.rendererData.m_CustomProperties;
        const bool sheetChange = SheetSize(sheet) != SheetSize(runSheet) || SheetLayout(sheet) != SheetLayout(runSheet);
        const bool full = k == max;
        const bool drawChange = node.meshBatchingID != drawNode.meshBatchingID ||
                                items[i].subMesh != items[draw.first].subMesh ||
                                OddNegativeScale(node) != OddNegativeScale(drawNode);
        if (sheetChange || full)
        {
            run.count = i - run.first;
            runs.push_back({i, 0, full ? 0 : k});
        }
        if (full || drawChange)
        {
            DrawRecord& closed = draws.back();
            closed.count = i - closed.first;
            draws.push_back({i, 0, full ? 0 : closed.baseInstance + closed.count, drawChange});
        }
    }
    runs.back().count = n - runs.back().first;
    draws.back().count = n - draws.back().first;

    Sheet baseSheet(kMemTempAlloc);
    SetBaseInstance(baseSheet, 0.0f);
    size_t nextRun = 0;
    MeshBuffers buffers;
    SubMeshDrawRange range = {};
    bool rangeOk = false;
    bool oddNegative = false;
    for (size_t d = 0; d < draws.size(); ++d)
    {
        const DrawRecord& draw = draws[d];
        if (draw.baseInstance == 0)
        {
            const uint32_t batchSize = std::min(max, n - draw.first);
            Sheet* instances = CreateInstanceSheet(layout, batchSize);
            uint32_t used = 0;
            while (nextRun < runs.size() && used < batchSize)
            {
                const SheetRun& run = runs[nextRun++];
                FillInstanceRun(layout, *instances, run.position, items + run.first, run.count, queue);
                used = run.position + run.count;
            }
            device.SetShaderPropertiesShared(*instances);
            instances->Release(kMemShader);
        }
        const RenderNode& node = queue.GetNode(items[draw.first].nodeIndex);
        if (d == 0 || OddNegativeScale(node) != oddNegative)
        {
            oddNegative = OddNegativeScale(node);
            device.SetOddNegativeScale(oddNegative);
        }
        if (draw.meshChanged)
        {
            const auto* data = static_cast<const MeshRenderingData*>(node.kindData);
            buffers = MeshBuffers();
            rangeOk = data != nullptr &&
                      GetSubMeshDrawRange(*data, channels, int32_t(items[draw.first].subMesh), buffers, range, 0);
        }
        if (!rangeOk)
            continue;
        SetBaseInstance(baseSheet, float(draw.baseInstance) + 0.5f);
        device.SetShaderPropertiesCopied(baseSheet);
        // The device's ranges carry no first instance: the shader adds "quellin_BaseInstanceID".
        const DrawBuffersRange drawRange = {range.topology,    range.firstIndexByte, range.indexCount, 0,
                                            range.firstVertex, range.vertexCount,    draw.count};
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &drawRange, 1,
                           buffers.vertexDeclaration);
    }
}

void DrawMeshInstancedFromBlock(const InstancingLayout& layout, const ShaderPropertySheet& block,
                                const InstancedMeshDrawData& mesh, const DrawBuffersRange& rangeTemplate,
                                uint32_t channels)
{
    if (layout.maxInstances <= 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const uint32_t max = uint32_t(layout.maxInstances);
    const int32_t worldIndex = block.FindProperty(kSLPropQuellinObjectToWorldArray, Sheet::kMatrixType);
    int32_t worldCount = 0;
    const Matrix4x4f* world =
        worldIndex >= 0 ? static_cast<const Matrix4x4f*>(block.GetArrayValues(worldIndex, worldCount)) : nullptr;
    uint32_t total = world != nullptr ? uint32_t(std::max(worldCount, 0)) : 0;

    Sheet baseSheet(kMemTempAlloc);
    SetBaseInstance(baseSheet, 0.0f);
    device.SetShaderPropertiesCopied(baseSheet);

    struct Provided
    {
        FastPropertyName name;
        Sheet::PropertyType type;
        const uint8_t* values;
        uint32_t size;
    };
    dynamic_array<Provided> provided(kMemTempAlloc);
    dynamic_array<const InstancingLayout::Property*> missing(kMemTempAlloc);
    uint32_t providedBytes = 0;
    for (const InstancingLayout::Property& property : layout.properties)
    {
        if (property.kind < InstancingLayout::kPerInstanceFloat || property.kind > InstancingLayout::kPerInstanceMatrix)
            continue;
        const auto type = Sheet::PropertyType(property.kind - 1);
        const int32_t index = block.FindProperty(property.name, type);
        if (index < 0)
        {
            missing.push_back(&property);
            continue;
        }
        int32_t size = 0;
        const void* values = block.GetArrayValues(index, size);
        if (values == nullptr)
        {
            values = block.GetValuePtr(index);
            size = 1;
        }
        provided.push_back({property.name, type, static_cast<const uint8_t*>(values), uint32_t(size)});
        providedBytes += kElementBytes[type];
    }
    // A block whose arrays hold fewer instances than its matrices draws only what they all hold.
    uint32_t held = total;
    for (const Provided& p : provided)
        held = std::min(held, p.size);
    if (held < total)
    {
        LogWarningMessage("Instanced drawing: the property block's arrays hold fewer instances than its matrices; "
                          "only the instances they all hold are drawn");
        total = held;
    }

    if (!missing.empty())
    {
        const uint32_t h = std::max<uint32_t>(std::min(total, max), 1);
        auto* defaults = new Sheet(kMemShader);
        for (const InstancingLayout::Property* property : missing)
        {
            const auto type = Sheet::PropertyType(property->kind - 1);
            const int32_t index = defaults->AddArrayProperty(property->name, type, int32_t(h));
            (void)index;
        }
        for (const InstancingLayout::Property* property : missing)
        {
            const auto type = Sheet::PropertyType(property->kind - 1);
            uint8_t value[64];
            DefaultValue(layout, property->name, type, value);
            uint8_t* out = ArrayElements(*defaults, defaults->FindProperty(property->name, type));
            for (uint32_t e = 0; e < h; ++e)
                std::memcpy(out + e * kElementBytes[type], value, kElementBytes[type]);
        }
        device.SetShaderPropertiesShared(*defaults);
        defaults->Release(kMemShader);
    }

    for (uint32_t start = 0; start < total; start += max)
    {
        const uint32_t m = std::min(total - start, max);
        bool useBlock = start == 0;
        if (useBlock)
        {
            device.SetShaderPropertiesShared(block);
            useBlock = !layout.hasWorldToObject;
        }
        if (!useBlock)
        {
            auto* sheet = new Sheet(kMemShader);
            sheet->ReserveProperties(provided.size() + 2);
            sheet->ReserveValueBuffer(size_t(m) * (providedBytes + 128));
            const bool ownArrays = start != 0;
            if (ownArrays)
            {
                for (const Provided& p : provided)
                    sheet->AddArrayProperty(p.name, p.type, int32_t(m));
                if (layout.hasObjectToWorld)
                    sheet->AddArrayProperty(kSLPropQuellinObjectToWorldArray, Sheet::kMatrixType, int32_t(m));
            }
            if (layout.hasWorldToObject)
                sheet->AddArrayProperty(kSLPropQuellinWorldToObjectArray, Sheet::kMatrixType, int32_t(m));
            if (ownArrays)
            {
                for (const Provided& p : provided)
                {
                    const uint32_t bytes = kElementBytes[p.type];
                    uint8_t* out = ArrayElements(*sheet, sheet->FindProperty(p.name, p.type));
                    for (uint32_t e = 0; e < m; ++e)
                    {
                        if (start + e < p.size)
                            std::memcpy(out + e * bytes, p.values + size_t(start + e) * bytes, bytes);
                        else
                            DefaultValue(layout, p.name, p.type, out + e * bytes);
                    }
                }
                if (layout.hasObjectToWorld)
                    std::memcpy(ArrayElements(
                                    *sheet, sheet->FindProperty(kSLPropQuellinObjectToWorldArray, Sheet::kMatrixType)),
                                world + start, size_t(m) * 64);
            }
            if (layout.hasWorldToObject)
            {
                auto* out = reinterpret_cast<Matrix4x4f*>(
                    ArrayElements(*sheet, sheet->FindProperty(kSLPropQuellinWorldToObjectArray, Sheet::kMatrixType)));
                for (uint32_t e = 0; e < m; ++e)
                {
                    Matrix4x4f inverted;
                    Matrix4x4f::InvertAffine(world[start + e], inverted);
                    std::memcpy(out[e].m_Data, inverted.m_Data, 64);
                }
            }
            device.SetShaderPropertiesShared(*sheet);
            sheet->Release(kMemShader);
        }
        DrawBuffersRange range = rangeTemplate;
        range.instanceCount = m;
        device.DrawBuffers(mesh.indexBuffer, mesh.streams, mesh.streamCount, &range, 1, mesh.declaration);
    }
}
