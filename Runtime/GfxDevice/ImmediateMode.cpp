#include "Runtime/GfxDevice/ImmediateMode.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Offsets in floats of the channels of the immediate vertex.
constexpr uint8_t kOffsets[7] = {0, 3, 6, 10, 13, 16, 19};
constexpr uint8_t kDimensions[7] = {3, 3, 4, 3, 3, 3, 3};

int32_t PrimitiveCount(int32_t topology, uint32_t n)
{
    const int32_t v = int32_t(n);
    switch (topology)
    {
        case kPrimitiveTriangles: return v / 3;
        case kPrimitiveTriangleStrip: return v - 2;
        case kPrimitiveQuads: return v / 4;
        case kPrimitiveLines: return v / 2;
        case kPrimitiveLineStrip: return v - 1;
        case kPrimitivePoints: return v;
        default: return 0;
    }
}
} // namespace

ImmediateMode::ImmediateMode(GfxDevice& device) : m_Device(device)
{
    ResetCurrentVertex();
    std::memcpy(m_Saved, m_Current, sizeof(m_Saved));
}

VertexChannelsInfo ImmediateMode::ChannelsForMask(uint32_t mask)
{
    VertexChannelsInfo info = {};
    for (int32_t c = 0; c < 7; ++c)
        if ((mask & (1u << c)) != 0)
            info.channels[c] = {0, uint8_t(kOffsets[c] * 4), 0, kDimensions[c]};
    return info;
}

void ImmediateMode::ResetCurrentVertex()
{
    std::memset(m_Current, 0, sizeof(m_Current));
    for (int32_t i = 0; i < 4; ++i)
        m_Current[kOffsets[2] + i] = 1.0f;
}

bool ImmediateMode::BeginChunk()
{
    m_Write = nullptr;
    m_Count = 0;
    DynamicVBO* vbo = m_Device.GetDynamicVBO();
    if (vbo == nullptr)
        return false;
    if (!vbo->GetChunk(kVertexBytes, kChunkVertices, 0, uint32_t(m_Topology), &m_Chunk))
        return false;
    m_Write = static_cast<uint8_t*>(m_Chunk.vertexData);
    return m_Write != nullptr;
}

void ImmediateMode::Begin(int32_t topology, const VertexChannelsInfo* channels)
{
    if (m_Write != nullptr)
        return;
    if (topology < kPrimitiveTriangles || topology > kPrimitivePoints)
        return;
    if (channels != nullptr)
    {
        m_ChannelMask = 0;
        for (int32_t c = 0; c < 7; ++c)
            if (channels->channels[c].dimension != 0)
                m_ChannelMask |= 1u << c;
    }
    else
        m_ChannelMask = kDefaultChannelMask;
    m_Topology = topology;
    BeginChunk();
    ResetCurrentVertex();
}

void ImmediateMode::DrawAndReleaseChunk()
{
    DynamicVBO* vbo = m_Device.GetDynamicVBO();
    const int32_t primitives = PrimitiveCount(m_Topology, m_Count);
    vbo->ReleaseChunk(m_Chunk, m_Count, 0);
    if (primitives > 0)
    {
        const VertexChannelsInfo channels = ChannelsForMask(m_ChannelMask);
        vbo->DrawChunk(m_Chunk, m_ChannelMask, m_ChannelMask, m_Device.GetVertexDeclaration(channels));
    }
    m_Write = nullptr;
    m_Count = 0;
}

void ImmediateMode::Vertex(float x, float y, float z)
{
    if (m_Write == nullptr)
        return;
    m_Current[0] = x;
    m_Current[1] = y;
    m_Current[2] = z;
    std::memcpy(m_Write, m_Current, kVertexBytes);
    m_Write += kVertexBytes;
    ++m_Count;
    if (m_Count == kChunkVertices - 1 && m_Topology == kPrimitiveTriangleStrip)
        std::memcpy(m_Saved, m_Current, sizeof(m_Saved));
    if (m_Count < kChunkVertices)
        return;
    DrawAndReleaseChunk();
    if (!BeginChunk())
        return;
    // Strips go on from their last vertices so the seam loses no triangle or segment.
    if (m_Topology == kPrimitiveTriangleStrip)
    {
        std::memcpy(m_Write, m_Saved, kVertexBytes);
        std::memcpy(m_Write + kVertexBytes, m_Current, kVertexBytes);
        m_Write += 2 * kVertexBytes;
        m_Count = 2;
    }
    else if (m_Topology == kPrimitiveLineStrip)
    {
        std::memcpy(m_Write, m_Current, kVertexBytes);
        m_Write += kVertexBytes;
        m_Count = 1;
    }
}

void ImmediateMode::Normal(float x, float y, float z)
{
    m_Current[3] = x;
    m_Current[4] = y;
    m_Current[5] = z;
}

void ImmediateMode::Color(float r, float g, float b, float a)
{
    m_Current[6] = r;
    m_Current[7] = g;
    m_Current[8] = b;
    m_Current[9] = a;
}

void ImmediateMode::TexCoord(int32_t unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    float* uv = m_Current + kOffsets[3 + unit];
    uv[0] = x;
    uv[1] = y;
    uv[2] = z;
}

void ImmediateMode::TexCoordAll(float x, float y, float z)
{
    for (int32_t unit = 0; unit < 4; ++unit)
        TexCoord(unit, x, y, z);
}

void ImmediateMode::End()
{
    if (m_Write == nullptr)
        return;
    DrawAndReleaseChunk();
}

void ImmediateMode::Shape(float x, float y, float z, float size, int32_t shape)
{
    const float c = size;
    if (shape == 0)
    {
        Begin(kPrimitiveQuads, nullptr);
        Normal(0, 0, 0);
        const float lo = -c, hi = c;
        // z - c, z + c
        Vertex(x + hi, y + lo, z + lo), Vertex(x + lo, y + lo, z + lo), Vertex(x + lo, y + hi, z + lo),
            Vertex(x + hi, y + hi, z + lo);
        Vertex(x + lo, y + lo, z + hi), Vertex(x + hi, y + lo, z + hi), Vertex(x + hi, y + hi, z + hi),
            Vertex(x + lo, y + hi, z + hi);
        // x - c, x + c: (y, z) pairs
        Vertex(x + lo, y + hi, z + lo), Vertex(x + lo, y + lo, z + lo), Vertex(x + lo, y + lo, z + hi),
            Vertex(x + lo, y + hi, z + hi);
        Vertex(x + hi, y + lo, z + lo), Vertex(x + hi, y + hi, z + lo), Vertex(x + hi, y + hi, z + hi),
            Vertex(x + hi, y + lo, z + hi);
        // y - c, y + c: (x, z) pairs
        Vertex(x + lo, y + lo, z + lo), Vertex(x + hi, y + lo, z + lo), Vertex(x + hi, y + lo, z + hi),
            Vertex(x + lo, y + lo, z + hi);
        Vertex(x + hi, y + hi, z + lo), Vertex(x + lo, y + hi, z + lo), Vertex(x + lo, y + hi, z + hi),
            Vertex(x + hi, y + hi, z + hi);
        End();
        return;
    }
    if (shape == 1)
    {
        const float r = 1.2584079504f * c;
        // Rings A, B (angles 0, 72, ...), C, D (angles 36, 108, ...), in units of r.
        const float ringZ[4] = {0.795f, 0.188f, -0.188f, -0.795f};
        const float ringRadius[4] = {0.607f, 0.982f, 0.982f, 0.607f};
        float v[4][5][3];
        for (int32_t ring = 0; ring < 4; ++ring)
            for (int32_t k = 0; k < 5; ++k)
            {
                const double degrees = 72.0 * k + (ring >= 2 ? 36.0 : 0.0);
                const double radians = degrees * 3.14159265358979323846 / 180.0;
                v[ring][k][0] = x + r * ringRadius[ring] * float(std::cos(radians));
                v[ring][k][1] = y + r * ringRadius[ring] * float(std::sin(radians));
                v[ring][k][2] = z + r * ringZ[ring];
            }
        // The 12 faces as (ring, index) corners in order around the face.
        int32_t faces[12][5][2];
        int32_t f = 0;
        for (int32_t k = 0; k < 5; ++k)
            faces[f][k][0] = 0, faces[f][k][1] = k;
        ++f;
        for (int32_t k = 0; k < 5; ++k)
            faces[f][k][0] = 3, faces[f][k][1] = k;
        ++f;
        for (int32_t k = 0; k < 5; ++k, ++f)
        {
            const int32_t n = (k + 1) % 5;
            const int32_t upper[5][2] = {{0, k}, {0, n}, {1, n}, {2, k}, {1, k}};
            const int32_t lower[5][2] = {{2, k}, {1, n}, {2, n}, {3, n}, {3, k}};
            std::memcpy(faces[f], upper, sizeof(upper));
            std::memcpy(faces[f + 5], lower, sizeof(lower));
        }
        Begin(kPrimitiveTriangles, nullptr);
        Normal(0, 0, 0);
        for (f = 0; f < 12; ++f)
        {
            const float* p[5];
            for (int32_t i = 0; i < 5; ++i)
                p[i] = v[faces[f][i][0]][faces[f][i][1]];
            // Same winding as the box: the right-hand normal points away from the centre.
            const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
            const float out = n[0] * (p[0][0] - x) + n[1] * (p[0][1] - y) + n[2] * (p[0][2] - z);
            if (out < 0.0f)
                std::swap(p[1], p[4]), std::swap(p[2], p[3]);
            for (int32_t t = 1; t < 4; ++t)
            {
                Vertex(p[0][0], p[0][1], p[0][2]);
                Vertex(p[t][0], p[t][1], p[t][2]);
                Vertex(p[t + 1][0], p[t + 1][1], p[t + 1][2]);
            }
        }
        End();
        return;
    }
    LogMessage("Unknown ImmediateShape", 0, __FILE__, __LINE__, 0x8011, 0);
}
