#include "Runtime/UI/CanvasBatchJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Jobs/JobUtilities.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
CanvasColorSpaceQuery* s_LinearQuery = nullptr;
VertexDeclaration* s_Declaration = nullptr;
GfxDevice* s_DeclarationDevice = nullptr;

FastPropertyName s_MainTex("_MainTex");
FastPropertyName s_AlphaTex("_AlphaTex");
FastPropertyName s_MainTexTexelSize("_MainTex_TexelSize");
FastPropertyName s_TextureSampleAdd("_TextureSampleAdd");
FastPropertyName s_UseClipRect("_UseClipRect");
FastPropertyName s_ClipRect("_ClipRect");

constexpr float kInf = __builtin_huge_valf();
// Records spanning more grid cells than this keep their order like a rotated record: the walk
// over their cells stays bounded whatever their size.
constexpr int64_t kMaxCellsPerRecord = 256;

// A device buffer held by reference count between the canvas and the render nodes that draw it;
// the last holder deletes the device buffer (when the device that made it still exists).
class CanvasGfxBuffer : public CanvasSharedBuffer
{
public:
    CanvasGfxBuffer(GfxBuffer* buffer, GfxDevice* device) : m_Buffer(buffer), m_Device(device) {}
    GfxBuffer* GetBuffer() const override { return m_Buffer; }
    void Forget() { m_Buffer = nullptr; }

protected:
    ~CanvasGfxBuffer() override
    {
        if (m_Buffer != nullptr && IsGfxDevice() && &GetGfxDevice() == m_Device)
            m_Device->DeleteBuffer(m_Buffer);
    }

private:
    GfxBuffer* m_Buffer;
    GfxDevice* m_Device;
};

CanvasSharedBuffer* MakeSharedBuffer(GfxDevice& device, bool vertices)
{
    GfxBuffer* buffer = vertices ? device.CreateVertexBuffer() : device.CreateIndexBuffer();
    if (buffer == nullptr)
        return nullptr;
    return new (LabeledNew(sizeof(CanvasGfxBuffer), kMemGfxDevice, 16, __FILE__, __LINE__))
        CanvasGfxBuffer(buffer, &device);
}

struct Block
{
    int32_t visible;
    int32_t vertexTotal;
    int32_t indexTotal;
    MinMaxAABB bounds;
};

} // namespace

// Shared by the four jobs of one canvas and freed by the geometry job, the last of them. The
// device fills `output` (the first member) and hands it to the geometry job.
struct CanvasBatchJobData
{
    GeometryJobData output = {nullptr, nullptr, 0, 0};
    const CanvasElement* elements = nullptr;
    int32_t elementCount = 0;
    dynamic_array<uint8_t> liveMaterials{kMemTempJobAlloc}; // bit k: material k of the element lives
    bool notWorldSpace = true;
    float normalizedBucketSize = 0.1f;
    int32_t canvasBucketSize = 120;
    ColorRGBAf tint = ColorRGBAf(1, 1, 1, 1);
    bool linear = false;
    CanvasBatchData* batch = nullptr;
    BlockRange ranges[kMaxJobsPerSplit] = {};
    Block blocks[kMaxJobsPerSplit] = {};
    int32_t rangeCount = 0;
    int32_t count = 0;
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    MinMaxAABB contentBounds;
    dynamic_array<CanvasBatchElement> prepared{kMemTempJobAlloc};
    dynamic_array<CanvasBatchElement> sorted{kMemTempJobAlloc};
    dynamic_array<CanvasBatchEntry> entries{kMemTempJobAlloc};
    JobFence batchFence;
};

namespace
{
void PrepareCanvasBatchElement(const CanvasElement& element, int32_t k, bool notWorldSpace, bool materialLives,
                               CanvasBatchElement& out)
{
    const bool inUse = k < element.usedCount;
    out.materialID = inUse ? element.materials[k] : 0;
    out.textureID = element.textureID;
    out.alphaTextureID = element.alphaTextureID;
    out.textureInfo = element.textureInfo;
    out.meshData = element.meshData;
    out.submesh = inUse ? element.submeshes[k] : SubMesh();
    out.matrix = element.matrix;
    out.rect0 = element.rect0;
    out.rect1 = element.rect1;
    out.canvasBounds = element.canvasBounds;
    out.color = element.color;
    out.inheritedAlpha = element.inheritedAlpha;
    out.clipRect = element.clipRect;
    out.clipEnabled = element.clipEnabled;
    out.alphaOnlyTexture = element.alphaOnlyTexture;
    out.nestedCanvasMarker = element.nestedCanvasMarker;
    out.flat = element.flat;
    out.cull = element.cull;
    if (out.nestedCanvasMarker)
    {
        out.visible = 1;
        return;
    }
    bool visible = true;
    if (notWorldSpace)
        visible = out.rect0.x < out.rect1.x && out.rect0.y < out.rect1.y && out.rect0.z < out.rect1.z &&
                  out.rect0.w < out.rect1.w;
    visible = visible && out.meshData != nullptr && out.submesh.vertexCount != 0 && out.submesh.indexCount != 0;
    visible = visible && !out.cull && out.inheritedAlpha > 0.0f && out.color.a > 0.0f && materialLives;
    out.visible = visible ? 1 : 0;
}

void PrepareCanvasElementsJob(void* userData, uint32_t index)
{
    CanvasBatchJobData& data = *static_cast<CanvasBatchJobData*>(userData);
    const BlockRange& range = data.ranges[index];
    Block& block = data.blocks[index];
    block = Block{0, 0, 0, MinMaxAABB()};
    CanvasBatchElement* out = data.prepared.data() + 8 * range.start;
    for (int64_t e = range.start; e < range.start + range.count; ++e)
    {
        const CanvasElement& element = data.elements[e];
        const int32_t records = std::max(1, element.usedCount);
        for (int32_t k = 0; k < records; ++k)
        {
            CanvasBatchElement& record = out[block.visible];
            PrepareCanvasBatchElement(element, k, data.notWorldSpace, (data.liveMaterials[e] >> k) & 1, record);
            record.sequenceIndex = block.visible;
            if (!record.visible)
            {
                if (record.meshData != nullptr)
                    record.meshData->Release(kMemVertexData);
                record.meshData = nullptr;
                continue;
            }
            block.vertexTotal += int32_t(record.submesh.vertexCount);
            block.indexTotal += int32_t(record.submesh.indexCount);
            block.bounds.Encapsulate(record.canvasBounds);
            ++block.visible;
        }
    }
}

void CombinePreparedElementsJob(void* userData)
{
    CanvasBatchJobData& data = *static_cast<CanvasBatchJobData*>(userData);
    int32_t next = 0;
    for (int32_t b = 0; b < data.rangeCount; ++b)
    {
        const Block& block = data.blocks[b];
        CanvasBatchElement* source = data.prepared.data() + 8 * data.ranges[b].start;
        for (int32_t i = 0; i < block.visible; ++i)
        {
            if (source + i != data.prepared.data() + next)
                data.prepared[next] = source[i];
            data.prepared[next].sequenceIndex = next;
            ++next;
        }
        data.vertexTotal += block.vertexTotal;
        data.indexTotal += block.indexTotal;
        data.contentBounds.Encapsulate(block.bounds);
    }
    data.count = next;
}

struct GridEntry
{
    int32_t sequenceIndex;
    int32_t depth;
};

struct GridCell
{
    std::vector<GridEntry> entries;
};

struct BucketGrid
{
    std::unordered_map<uint64_t, GridCell> cells;
    int32_t baseDepth = 0;
    void Clear(int32_t base)
    {
        cells.clear();
        baseDepth = base;
    }
};

int32_t FloorToInt(float v)
{
    const int32_t t = int32_t(v);
    return float(t) > v ? t - 1 : t;
}

int32_t CeilToInt(float v)
{
    const int32_t t = int32_t(v);
    return float(t) < v ? t + 1 : t;
}

bool Overlaps(const CanvasBatchElement& a, const CanvasBatchElement& r)
{
    return a.rect0.x < r.rect1.x && a.rect0.y < r.rect1.y && a.rect0.z < r.rect1.z && a.rect0.w < r.rect1.w;
}

int32_t ComputeCellDepth(const GridCell& cell, const CanvasBatchElement& r, const CanvasBatchElement* records)
{
    int32_t greatest = -1;
    bool joins = true;
    for (const GridEntry& entry : cell.entries)
    {
        const CanvasBatchElement& other = records[entry.sequenceIndex];
        if (!Overlaps(other, r))
            continue;
        const bool differs = CanvasBatchElementsDiffer(other, r);
        if (entry.depth > greatest)
        {
            greatest = entry.depth;
            joins = !differs;
        }
        else if (entry.depth == greatest)
            joins = joins && !differs;
    }
    if (greatest < 0)
        return 0;
    return joins ? greatest : greatest + 1;
}

// False when the record's cells cannot be walked (no finite size, or too many of them).
bool CellRange(const CanvasBatchElement& r, int32_t s, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1)
{
    const MinMaxAABB& b = r.canvasBounds;
    if (!std::isfinite(b.m_Min.x) || !std::isfinite(b.m_Min.y) || !std::isfinite(b.m_Max.x) ||
        !std::isfinite(b.m_Max.y))
        return false;
    const float fs = float(s);
    const float limit = 1.0e9f;
    if (std::fabs(b.m_Min.x / fs) > limit || std::fabs(b.m_Max.x / fs) > limit || std::fabs(b.m_Min.y / fs) > limit ||
        std::fabs(b.m_Max.y / fs) > limit)
        return false;
    x0 = FloorToInt(b.m_Min.x / fs);
    x1 = CeilToInt(b.m_Max.x / fs) - 1;
    y0 = FloorToInt(b.m_Min.y / fs);
    y1 = CeilToInt(b.m_Max.y / fs) - 1;
    const int64_t cells = int64_t(std::max(0, x1 - x0 + 1)) * int64_t(std::max(0, y1 - y0 + 1));
    return cells <= kMaxCellsPerRecord;
}

int32_t ComputeBucketedDepth(BucketGrid& grid, const CanvasBatchElement& r, const CanvasBatchElement* records,
                             int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    int32_t maximum = 0;
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
        {
            const uint64_t key = (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
            maximum = std::max(maximum, ComputeCellDepth(grid.cells[key], r, records));
        }
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
        {
            const uint64_t key = (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
            grid.cells[key].entries.push_back(GridEntry{r.sequenceIndex, maximum + grid.baseDepth});
        }
    return maximum + grid.baseDepth;
}

void SortCanvasElementsJob(void* userData)
{
    CanvasBatchJobData& data = *static_cast<CanvasBatchJobData*>(userData);
    data.sorted.resize_uninitialized(data.count);
    int32_t bucket = 120;
    const MinMaxAABB& b = data.contentBounds;
    const bool empty = (b.m_Min.x == kInf && b.m_Min.y == kInf && b.m_Min.z == kInf) ||
                       (b.m_Max.x == -kInf && b.m_Max.y == -kInf && b.m_Max.z == -kInf);
    if (data.count >= 2 && !empty)
    {
        const float extent = std::max(b.m_Max.x - b.m_Min.x, b.m_Max.y - b.m_Min.y);
        const float scaled = data.normalizedBucketSize * extent;
        bucket = std::isfinite(scaled) && scaled < 1.0e9f ? int32_t(scaled) : 120;
    }
    bucket = std::max(bucket, data.canvasBucketSize);
    SortCanvasBatchElements(data.prepared.data(), data.count, bucket, data.sorted.data());
    data.prepared.clear_dealloc();
}

ShaderPropertySheet* TakePooledSheet(CanvasBatchData& batch)
{
    for (ShaderPropertySheet* sheet : batch.sheetPool)
        if (sheet->GetRefCount() == 1)
        {
            sheet->AddRef();
            return sheet;
        }
    auto* sheet = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
        ShaderPropertySheet(kMemShader);
    batch.sheetPool.push_back(sheet);
    sheet->AddRef();
    return sheet;
}

void FillSheet(ShaderPropertySheet& sheet, const CanvasBatchElement& r)
{
    sheet.Clear(true);
    sheet.ReserveProperties(6);
    // A record without a texture keeps the material's own.
    if (r.textureID != 0)
        sheet.SetTextureID(s_MainTex, TextureID(r.textureID), 2, 0);
    sheet.SetVector(s_MainTexTexelSize, r.textureInfo, 0);
    if (r.alphaTextureID != 0)
        sheet.SetTextureID(s_AlphaTex, TextureID(r.alphaTextureID), 2, 0);
    sheet.SetVector(s_TextureSampleAdd, r.alphaOnlyTexture ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0), 0);
    sheet.SetFloat(s_UseClipRect, 0, r.clipEnabled ? 1.0f : 0.0f);
    sheet.SetVector(s_ClipRect,
                    r.clipEnabled
                        ? Vector4f(r.clipRect.x, r.clipRect.y, r.clipRect.x + r.clipRect.z, r.clipRect.y + r.clipRect.w)
                        : Vector4f(-kInf, -kInf, kInf, kInf),
                    0);
}

bool SameDrawState(const CanvasBatchElement& first, const CanvasBatchElement& r)
{
    if (r.materialID != first.materialID || r.clipEnabled != first.clipEnabled || r.textureID != first.textureID ||
        r.alphaOnlyTexture != first.alphaOnlyTexture)
        return false;
    if (!first.clipEnabled)
        return true;
    return std::fabs(r.clipRect.x - first.clipRect.x) <= 0.000001f &&
           std::fabs(r.clipRect.y - first.clipRect.y) <= 0.000001f &&
           std::fabs(r.clipRect.z - first.clipRect.z) <= 0.000001f &&
           std::fabs(r.clipRect.w - first.clipRect.w) <= 0.000001f;
}

ColorRGBAf ToLinear(ColorRGBAf c, bool linear)
{
    if (!linear)
        return c;
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

void GenerateCanvasBatches(CanvasBatchJobData& data)
{
    CanvasBatchData& batch = *data.batch;
    const CanvasBatchElement* records = data.sorted.data();
    const int32_t count = data.count;
    const ColorRGBAf tint = ToLinear(ColorRGBA32(data.tint).ToColorRGBAf(), data.linear);
    data.entries.reserve(count);
    uint32_t vertices = 0, indices = 0;
    MinMaxAABB bounds;
    int32_t i = 0;
    while (i < count)
    {
        CanvasDrawCommand command;
        const CanvasBatchElement& head = records[i];
        if (head.nestedCanvasMarker)
        {
            command.nestedCanvasMarker = 1;
            batch.commands.push_back(command);
            ++i;
            continue;
        }
        command.materialID = head.materialID;
        command.firstDrawCall = int32_t(batch.drawCalls.size());
        while (i < count && !records[i].nestedCanvasMarker && records[i].materialID == command.materialID)
        {
            const CanvasBatchElement& first = records[i];
            CanvasDrawCall call;
            call.indexOffsetBytes = 2 * indices;
            call.firstVertex = vertices;
            for (; i < count && !records[i].nestedCanvasMarker && SameDrawState(first, records[i]); ++i)
            {
                const CanvasBatchElement& r = records[i];
                if (!r.visible)
                    continue;
                const uint32_t inCall = vertices - call.firstVertex;
                if (r.submesh.vertexCount >= 65536)
                {
                    // 16-bit indices cannot address it relative to any draw call: it is left out.
                    ++batch.oversizedRecords;
                    if (r.meshData != nullptr)
                        r.meshData->Release(kMemVertexData);
                    continue;
                }
                if (inCall + r.submesh.vertexCount >= 65536)
                    break;
                CanvasBatchEntry entry;
                entry.meshData = r.meshData;
                entry.firstVertex = r.submesh.firstVertex;
                entry.vertexCount = r.submesh.vertexCount;
                entry.indexOffsetBytes = r.submesh.firstByte;
                entry.indexCount = r.submesh.indexCount;
                entry.matrix = r.matrix;
                const ColorRGBAf c = ToLinear(r.color, data.linear);
                entry.color = ColorRGBAf(tint.r * c.r, tint.g * c.g, tint.b * c.b, tint.a * c.a * r.inheritedAlpha);
                entry.drawCallFirstVertex = call.firstVertex;
                entry.valid = 1;
                data.entries.push_back(entry);
                vertices += r.submesh.vertexCount;
                indices += r.submesh.indexCount;
                bounds.Encapsulate(r.canvasBounds);
            }
            call.vertexCount = vertices - call.firstVertex;
            call.indexCount = indices - call.indexOffsetBytes / 2;
            if (call.indexCount == 0)
                continue;
            call.properties = TakePooledSheet(batch);
            FillSheet(*call.properties, first);
            batch.drawCalls.push_back(call);
        }
        command.drawCallCount = int32_t(batch.drawCalls.size()) - command.firstDrawCall;
        batch.commands.push_back(command);
    }
    batch.bounds = bounds;
}

void GenerateCanvasBatchesJob(void* userData)
{
    CanvasBatchJobData& data = *static_cast<CanvasBatchJobData*>(userData);
    GenerateCanvasBatches(data);
    data.sorted.clear_dealloc();
}

// A canvas whose elements fit one range runs the first three steps back to back on one worker:
// the order is the same, without two hand-offs between workers.
void BuildCanvasBatchesInOneJob(void* userData)
{
    PrepareCanvasElementsJob(userData, 0);
    CombinePreparedElementsJob(userData);
    SortCanvasElementsJob(userData);
    GenerateCanvasBatchesJob(userData);
}

void FreeJobData(CanvasBatchJobData* data)
{
    for (CanvasBatchEntry& entry : data->entries)
        if (entry.valid && entry.meshData != nullptr)
            entry.meshData->Release(kMemVertexData);
    data->~CanvasBatchJobData();
    LabeledFree(data, kMemTempJobAlloc);
}

float ReadComponent(const uint8_t* p, uint32_t format, uint32_t component)
{
    switch (format)
    {
        case kChannelFormatFloat:
        {
            float v;
            std::memcpy(&v, p + 4 * component, 4);
            return v;
        }
        case kChannelFormatFloat16:
        {
            uint16_t h;
            std::memcpy(&h, p + 2 * component, 2);
            const uint32_t sign = uint32_t(h & 0x8000) << 16, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
            uint32_t bits;
            if (exponent == 0)
            {
                const float v = std::ldexp(float(mantissa), -24);
                return sign ? -v : v;
            }
            bits = exponent == 31 ? (sign | 0x7F800000u | (mantissa << 13))
                                  : (sign | ((exponent + 112) << 23) | (mantissa << 13));
            float v;
            std::memcpy(&v, &bits, 4);
            return v;
        }
        case kChannelFormatUNorm8: return p[component] / 255.0f;
        case kChannelFormatSNorm8: return std::max(-1.0f, int8_t(p[component]) / 127.0f);
        default: return 0.0f;
    }
}

// Reads up to `dimension` components of a channel into out (missing ones keep out's values).
void ReadChannel(const VertexData& vertices, int32_t channel, const ChannelIterator& it, uint32_t vertex, float* out,
                 uint32_t wanted)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    const uint8_t* p = it.pointer + size_t(vertex) * it.stride;
    const uint32_t n = std::min<uint32_t>(wanted, info.dimension);
    for (uint32_t c = 0; c < n; ++c)
        out[c] = ReadComponent(p, info.format, c);
}

void WriteCanvasGeometryJob(GeometryJobData* output)
{
    CanvasBatchJobData* data = reinterpret_cast<CanvasBatchJobData*>(output);
    WaitForJobFenceKeep(data->batchFence);
    auto* vertexOut = static_cast<uint8_t*>(output->vertexData);
    auto* indexOut = static_cast<uint16_t*>(output->indexData);
    const uint32_t vertexCapacity = vertexOut != nullptr ? output->vertexSize / kCanvasVertexStride : 0;
    const uint32_t indexCapacity = indexOut != nullptr ? output->indexSize / 2 : 0;
    uint32_t v = 0, i = 0;
    for (const CanvasBatchEntry& entry : data->entries)
    {
        if (!entry.valid || entry.meshData == nullptr)
            continue;
        if (v + entry.vertexCount > vertexCapacity || i + entry.indexCount > indexCapacity)
            break;
        const SharedMeshData& mesh = *entry.meshData;
        const VertexData& vd = mesh.m_VertexData;
        const Matrix4x4f& m = entry.matrix;
        const float axisLength = Magnitude(m.GetAxisX());
        const float scale = axisLength > 0.000001f ? 1.0f / axisLength : 1.0f;
        const ChannelIterator its[8] = {vd.GetChannelIterator(kShaderChannelVertex, 0),
                                        vd.GetChannelIterator(kShaderChannelNormal, 0),
                                        vd.GetChannelIterator(kShaderChannelColor, 0),
                                        vd.GetChannelIterator(kShaderChannelTexCoord0, 0),
                                        vd.GetChannelIterator(kShaderChannelTexCoord1, 0),
                                        {nullptr, 1},
                                        {nullptr, 1},
                                        vd.GetChannelIterator(kShaderChannelTangent, 0)};
        const uint32_t meshVertices = vd.GetVertexCount();
        for (uint32_t j = 0; j < entry.vertexCount; ++j)
        {
            const uint32_t source = entry.firstVertex + j;
            float position[3] = {0, 0, 0}, normal[3] = {0, 0, -1}, uv0[2] = {0, 0}, uv1[2] = {0, 0},
                  tangent[4] = {1, 0, 0, -1}, color[4] = {1, 1, 1, 1};
            if (source < meshVertices)
            {
                if (its[0].pointer)
                    ReadChannel(vd, kShaderChannelVertex, its[0], source, position, 3);
                if (its[1].pointer)
                    ReadChannel(vd, kShaderChannelNormal, its[1], source, normal, 3);
                if (its[2].pointer)
                    ReadChannel(vd, kShaderChannelColor, its[2], source, color, 4);
                if (its[3].pointer)
                    ReadChannel(vd, kShaderChannelTexCoord0, its[3], source, uv0, 2);
                if (its[4].pointer)
                    ReadChannel(vd, kShaderChannelTexCoord1, its[4], source, uv1, 2);
                if (its[7].pointer)
                    ReadChannel(vd, kShaderChannelTangent, its[7], source, tangent, 4);
            }
            const Vector3f p = m.MultiplyPoint3(Vector3f(position[0], position[1], position[2]));
            const Vector3f n = m.MultiplyVector3(Vector3f(normal[0], normal[1], normal[2])) * scale;
            const Vector3f t = m.MultiplyVector3(Vector3f(tangent[0], tangent[1], tangent[2])) * scale;
            ColorRGBAf c(color[0], color[1], color[2], color[3]);
            c = ToLinear(c, data->linear);
            c = ColorRGBAf(c.r * entry.color.r, c.g * entry.color.g, c.b * entry.color.b, c.a * entry.color.a);
            const ColorRGBA32 c32(c);
            uint8_t* out = vertexOut + size_t(v + j) * kCanvasVertexStride;
            const float block[3] = {p.x, p.y, p.z};
            std::memcpy(out + 0, block, 12);
            const float nb[3] = {n.x, n.y, n.z};
            std::memcpy(out + 12, nb, 12);
            const uint8_t cb[4] = {c32.r, c32.g, c32.b, c32.a};
            std::memcpy(out + 24, cb, 4);
            std::memcpy(out + 28, uv0, 8);
            std::memcpy(out + 36, uv1, 8);
            const float tb[4] = {t.x, t.y, t.z, tangent[3]};
            std::memcpy(out + 44, tb, 16);
        }
        const uint16_t* sourceIndices = mesh.GetIndexData();
        const uint32_t meshIndices = mesh.GetIndexCount();
        const uint32_t firstIndex = entry.indexOffsetBytes / 2;
        const int32_t rebase = int32_t(v) - int32_t(entry.firstVertex) - int32_t(entry.drawCallFirstVertex);
        for (uint32_t k = 0; k < entry.indexCount; ++k)
        {
            const uint32_t at = firstIndex + k;
            const int32_t index = at < meshIndices ? int32_t(sourceIndices[at]) : int32_t(entry.firstVertex);
            indexOut[i + k] = uint16_t(index + rebase);
        }
        v += entry.vertexCount;
        i += entry.indexCount;
    }
    FreeJobData(data);
}

} // namespace

bool CanvasBatchElementsDiffer(const CanvasBatchElement& a, const CanvasBatchElement& b)
{
    if (&a == &b || a.sequenceIndex == b.sequenceIndex)
        return false;
    if (!b.flat || b.nestedCanvasMarker || a.materialID != b.materialID)
        return true;
    if (a.clipEnabled != b.clipEnabled || a.textureID != b.textureID || a.alphaOnlyTexture != b.alphaOnlyTexture)
        return true;
    if (!a.clipEnabled)
        return false;
    return std::fabs(a.clipRect.x - b.clipRect.x) > 0.000001f || std::fabs(a.clipRect.y - b.clipRect.y) > 0.000001f ||
           std::fabs(a.clipRect.z - b.clipRect.z) > 0.000001f || std::fabs(a.clipRect.w - b.clipRect.w) > 0.000001f;
}

void SortCanvasBatchElements(const CanvasBatchElement* records, int32_t count, int32_t bucketSize,
                             CanvasBatchElement* sorted)
{
    const int32_t s = std::max(1, bucketSize);
    BucketGrid grid;
    std::vector<CanvasSortKey> keys(size_t(std::max(0, count)));
    int32_t highest = 0;
    for (int32_t i = 0; i < count;)
    {
        const CanvasBatchElement& r = records[i];
        int32_t x0, x1, y0, y1;
        if (r.flat && !r.nestedCanvasMarker && CellRange(r, s, x0, x1, y0, y1))
        {
            const int32_t d = ComputeBucketedDepth(grid, r, records, x0, x1, y0, y1);
            highest = std::max(highest, d);
            keys[i] = CanvasSortKey{r.sequenceIndex, d, r.materialID, r.textureID, r.textureInfo};
            ++i;
            continue;
        }
        // A rotated record, a marker or one the grid cannot place: above everything before it, and
        // every such record after it above that one.
        for (; i < count &&
               !(records[i].flat && !records[i].nestedCanvasMarker && CellRange(records[i], s, x0, x1, y0, y1));
             ++i)
        {
            ++highest;
            keys[i] = CanvasSortKey{records[i].sequenceIndex, highest, records[i].materialID, records[i].textureID,
                                    records[i].textureInfo};
        }
        // The grid starts again one depth above them, so nothing after them sorts before them.
        ++highest;
        grid.Clear(highest);
    }
    std::sort(keys.begin(), keys.end(), [](const CanvasSortKey& a, const CanvasSortKey& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.materialID != b.materialID)
            return a.materialID < b.materialID;
        if (a.textureID != b.textureID)
            return uint32_t(a.textureID) < uint32_t(b.textureID);
        return a.sequenceIndex < b.sequenceIndex;
    });
    for (int32_t i = 0; i < count; ++i)
        sorted[i] = records[keys[i].sequenceIndex];
}

void SetCanvasLinearColorSpaceQuery(CanvasColorSpaceQuery* query)
{
    s_LinearQuery = query;
}

VertexDeclaration* GetCanvasVertexDeclaration()
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    if (s_Declaration == nullptr || s_DeclarationDevice != &device)
    {
        VertexChannelsLayout layout = {};
        BuildVertexChannelsLayout(kCanvasVertexChannelMask, kDefaultChannelFormats, layout);
        s_Declaration = device.GetVertexDeclaration(layout);
        s_DeclarationDevice = &device;
    }
    return s_Declaration;
}

namespace
{
// Makes the holder private before it is written: a render node still drawing last frame's
// contents keeps the old buffer and the canvas takes a new one.
void UnshareBuffer(GfxDevice& device, CanvasSharedBuffer*& holder, uint32_t& size, bool vertices)
{
    if (holder != nullptr && holder->GetRefCount() > 1)
    {
        holder->Release(kMemGfxDevice);
        holder = nullptr;
        size = 0;
    }
    if (holder == nullptr)
        holder = MakeSharedBuffer(device, vertices);
}

void PrepareCanvasGeometryBuffers(CanvasBatchData& batch, int32_t vertexTotal, int32_t indexTotal)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    batch.vertexDeclaration = GetCanvasVertexDeclaration();
    UnshareBuffer(device, batch.vertexBuffer, batch.vertexBufferSize, true);
    UnshareBuffer(device, batch.indexBuffer, batch.indexBufferSize, false);
    const uint32_t vertexBytes = uint32_t(std::max(0, vertexTotal)) * kCanvasVertexStride;
    const uint32_t indexBytes = uint32_t(std::max(0, indexTotal)) * 2;
    // Buffers only grow: a canvas that shrinks keeps its memory for the next growth.
    if (batch.vertexBuffer != nullptr && vertexBytes > batch.vertexBufferSize)
    {
        device.UpdateBuffer(batch.vertexBuffer->GetBuffer(), 1, 0, vertexBytes, nullptr, 0);
        batch.vertexBufferSize = vertexBytes;
    }
    if (batch.indexBuffer != nullptr && indexBytes > batch.indexBufferSize)
    {
        device.UpdateBuffer(batch.indexBuffer->GetBuffer(), 1, 0, indexBytes, nullptr, 0);
        batch.indexBufferSize = indexBytes;
    }
}
} // namespace

void ScheduleCanvasBatchJobs(CanvasBatchData& batch, int32_t elementCount, const CanvasElement* elements,
                             int32_t vertexTotal, int32_t indexTotal, const CanvasBatchSettings& settings,
                             float canvasAlpha)
{
    if (batch.hasGeometryJob && IsGfxDevice())
        GetGfxDevice().EndGeometryJob(batch.geometryJobHandle);
    batch.hasGeometryJob = false;
    if (batch.batchFence.HasGroup())
        WaitForJobFence(batch.batchFence);
    batch.ClearDrawCalls();
    batch.bounds.Init();
    batch.oversizedRecords = 0;
    PrepareCanvasGeometryBuffers(batch, vertexTotal, indexTotal);
    if (elementCount <= 0 || vertexTotal <= 0 || indexTotal <= 0 || elements == nullptr)
        return;

    float scaled = canvasAlpha * 255.0f + 0.5f;
    scaled = std::min(255.0f, std::max(0.0f, scaled));
    const uint8_t alphaByte = uint8_t(std::floor(scaled));

    auto* data =
        new (LabeledNew(sizeof(CanvasBatchJobData), kMemTempJobAlloc, 16, __FILE__, __LINE__)) CanvasBatchJobData();
    data->elements = elements;
    data->elementCount = elementCount;
    data->notWorldSpace = settings.notWorldSpace;
    data->normalizedBucketSize = settings.normalizedBucketSize == 0.0f ? 0.1f : settings.normalizedBucketSize;
    data->canvasBucketSize = settings.canvasBucketSize;
    data->tint = ColorRGBAf(1, 1, 1, alphaByte / 255.0f);
    data->linear = s_LinearQuery != nullptr && s_LinearQuery();
    data->batch = &batch;
    data->prepared.resize_uninitialized(size_t(elementCount) * 8);
    data->liveMaterials.resize_initialized(size_t(elementCount), 0);
    for (int32_t e = 0; e < elementCount; ++e)
    {
        const CanvasElement& element = elements[e];
        const int32_t records = std::max(1, element.usedCount);
        uint8_t mask = 0;
        for (int32_t k = 0; k < records && k < kCanvasMaxSubmeshes; ++k)
        {
            const int32_t id = k < element.usedCount ? element.materials[k] : 0;
            Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
            if (object != nullptr && object->IsDerivedFrom<Material>())
                mask |= uint8_t(1u << k);
        }
        data->liveMaterials[e] = mask;
        // One reference for every record the prepare job makes of the element.
        if (element.meshData != nullptr)
            for (int32_t k = 0; k < records; ++k)
                element.meshData->AddRef();
    }
    data->rangeCount = SplitIntoBlockRangesForJobs(data->ranges, elementCount, 1024);

    JobFence prepared, sorted;
    if (data->rangeCount == 1)
        ScheduleJob(batch.batchFence, &BuildCanvasBatchesInOneJob, data);
    else
    {
        ScheduleJobForEach(prepared, &PrepareCanvasElementsJob, data, data->rangeCount, &CombinePreparedElementsJob);
        ScheduleJobDepends(sorted, &SortCanvasElementsJob, data, prepared);
        ScheduleJobDepends(batch.batchFence, &GenerateCanvasBatchesJob, data, sorted);
    }
    data->batchFence = batch.batchFence;

    const uint32_t vertexBytes = uint32_t(vertexTotal) * kCanvasVertexStride;
    const uint32_t indexBytes = uint32_t(indexTotal) * 2;
    bool scheduled = false;
    if (IsGfxDevice() && batch.vertexBuffer != nullptr && batch.indexBuffer != nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        batch.geometryJobHandle = device.AllocateGeometryJobHandle();
        batch.hasGeometryJob = true;
        GeometryJobInstruction job = {batch.geometryJobHandle,
                                      &data->output,
                                      batch.vertexBuffer->GetBuffer(),
                                      0,
                                      vertexBytes,
                                      batch.indexBuffer->GetBuffer(),
                                      0,
                                      indexBytes};
        device.ScheduleGeometryJobs(reinterpret_cast<GeometryJobFunc*>(&WriteCanvasGeometryJob), &job, 1);
        scheduled = device.IsGeometryJobHandleValid(batch.geometryJobHandle);
    }
    if (!scheduled)
    {
        // Nothing to write into: the records' references still go once the batches are built.
        WaitForJobFence(batch.batchFence);
        data->output = GeometryJobData{nullptr, nullptr, 0, 0};
        WriteCanvasGeometryJob(&data->output);
        batch.hasGeometryJob = false;
    }
    prepared.Clear();
    sorted.Clear();
}

// ---- CanvasBatchData ----------------------------------------------------------------------

CanvasBatchData::CanvasBatchData()
    : commands(kMemDynamicArray), drawCalls(kMemDynamicArray), sheetPool(kMemDynamicArray)
{
}

CanvasBatchData::~CanvasBatchData()
{
    Release();
}

void CanvasBatchData::ClearDrawCalls()
{
    for (CanvasDrawCall& call : drawCalls)
        if (call.properties != nullptr)
            call.properties->Release(kMemShader);
    drawCalls.clear();
    commands.clear();
}

void CanvasBatchData::Release()
{
    if (batchFence.HasGroup())
        WaitForJobFence(batchFence);
    if (hasGeometryJob && IsGfxDevice())
        GetGfxDevice().EndGeometryJob(geometryJobHandle);
    hasGeometryJob = false;
    geometryJobHandle = 0;
    ClearDrawCalls();
    for (ShaderPropertySheet* sheet : sheetPool)
        sheet->Release(kMemShader);
    sheetPool.clear();
    if (owner != nullptr)
        owner->NotifyUsersAssetDeleted();
    if (vertexBuffer != nullptr)
        vertexBuffer->Release(kMemGfxDevice);
    if (indexBuffer != nullptr)
        indexBuffer->Release(kMemGfxDevice);
    vertexBuffer = indexBuffer = nullptr;
    vertexBufferSize = indexBufferSize = 0;
    vertexDeclaration = nullptr;
    bounds.Init();
}
