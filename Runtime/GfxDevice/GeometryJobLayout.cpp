#include "Runtime/GfxDevice/GeometryJobLayout.h"

namespace
{
uint64_t GreatestCommonDivisor(uint64_t a, uint64_t b)
{
    while (b != 0)
    {
        const uint64_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}
} // namespace

uint32_t AppendBatchIndices(uint16_t* dst, const uint16_t* src, uint32_t count, uint32_t firstVertex,
                            uint32_t baseVertex, bool isStrip)
{
    if (dst == nullptr || src == nullptr || count == 0)
        return 0;
    uint16_t* out = dst;
    const uint32_t offset = baseVertex - firstVertex;
    if (baseVertex != 0 && isStrip)
    {
        // Degenerate triangles join this strip to the previous one.
        const uint16_t previous = dst[-1];
        *out++ = previous;
        *out++ = static_cast<uint16_t>(src[0] + offset);
    }
    for (uint32_t i = 0; i < count; ++i)
        *out++ = static_cast<uint16_t>(src[i] + offset);
    if (isStrip && (count & 1) != 0)
    {
        const uint16_t last = out[-1];
        *out++ = last;
    }
    return static_cast<uint32_t>(out - dst);
}

int32_t PrimitiveCountForIndices(int32_t topology, int32_t indexCount)
{
    int32_t primitives;
    switch (topology)
    {
        case kPrimitiveTriangles: primitives = indexCount / 3; break;
        case kPrimitiveTriangleStrip: primitives = indexCount - 2; break;
        case kPrimitiveQuads: primitives = (indexCount / 4) * 2; break;
        case kPrimitiveLines: primitives = indexCount / 2; break;
        case kPrimitiveLineStrip: primitives = indexCount - 1; break;
        case kPrimitivePoints: primitives = indexCount; break;
        default: primitives = 0; break;
    }
    return primitives > 0 ? primitives : 0;
}

void LayoutDynamicVBOGeometryJobs(const DynamicVBOGeometryJobData* jobs, uint32_t count, uint32_t* outVertexByteOffsets,
                                  uint32_t* outFirstIndices, uint32_t& outChunkStride, uint32_t& outVertexCount,
                                  uint32_t& outIndexCount)
{
    uint64_t stride = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t jobStride = jobs[i].stride;
        if (jobStride == 0)
            continue;
        stride = stride == 0 ? jobStride : stride / GreatestCommonDivisor(stride, jobStride) * jobStride;
    }
    uint64_t end = 0;
    uint32_t indices = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t jobStride = jobs[i].stride;
        uint64_t start = end;
        if (jobStride != 0)
            start = (end + jobStride - 1) / jobStride * jobStride;
        if (outVertexByteOffsets != nullptr)
            outVertexByteOffsets[i] = static_cast<uint32_t>(start);
        if (outFirstIndices != nullptr)
            outFirstIndices[i] = indices;
        end = start + jobStride * jobs[i].vertexCount;
        indices += jobs[i].indexCount;
    }
    outChunkStride = static_cast<uint32_t>(stride);
    outVertexCount = stride != 0 ? static_cast<uint32_t>((end + stride - 1) / stride) : 0;
    outIndexCount = indices;
}
