// Mesh upload: dirty vertex streams and index data go into device buffers held by the mesh's
// SharedMeshRenderingData; strip and quad sub-meshes get triangle-list copies appended to the
// uploaded indices; draws take the buffers and vertex declaration from GetMeshBuffers.

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"

void Mesh::UploadMeshData()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t usage = (m_StateFlags & kMeshDynamic) ? 1 : 0;
    const int32_t mode = (m_StateFlags & kMeshStreamHint) ? 1 : 0;
    SharedMeshData* data = AcquireSharedMeshData();
    UnshareRenderingData();
    SharedMeshRenderingData& rendering = *m_RenderingData;

    if (m_StateFlags & kMeshVerticesDirty)
    {
        const VertexData& vertices = data->m_VertexData;
        const uint32_t n = vertices.GetVertexCount();
        ReleaseGPUSkinBuffers();
        for (int s = 0; s < 4; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            if (stream.channelMask != 0 && n >= 1 && vertices.GetData() != nullptr)
            {
                if (rendering.m_VertexStreams[s].buffer == nullptr)
                    rendering.m_VertexStreams[s].buffer = device.CreateVertexBuffer();
                if (rendering.m_VertexStreams[s].buffer != nullptr)
                {
                    device.UpdateBuffer(rendering.m_VertexStreams[s].buffer, usage, mode, uint32_t(stream.stride) * n,
                                        vertices.GetData() + stream.offset, 1);
                    device.SetBufferName(rendering.m_VertexStreams[s].buffer, GetName());
                }
                rendering.m_VertexStreams[s].stride = stream.stride;
            }
            else
                rendering.ReleaseVertexStream(s);
        }
        rendering.m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertices.GetLayout());
    }

    if (m_StateFlags & kMeshIndicesDirty)
    {
        const uint32_t c = data->GetIndexCount();
        if (c < 1)
            rendering.ReleaseIndexBuffer();
        else
        {
            if (rendering.m_IndexBuffer == nullptr)
                rendering.CreateIndexBuffer();
            bool needsCopies = false;
            for (const SubMesh& s : data->m_SubMeshes)
                needsCopies |= s.topology == kPrimitiveQuads || s.topology == kPrimitiveTriangleStrip;
            if (rendering.m_IndexBuffer != nullptr)
            {
                if (needsCopies)
                {
                    const uint16_t* source = data->GetIndexData();
                    std::vector<uint16_t> indices(source, source + c);
                    for (SubMesh& s : data->m_SubMeshes)
                    {
                        const uint32_t e = static_cast<uint32_t>(indices.size());
                        if (uint64_t(s.firstByte) + uint64_t(s.indexCount) * 2 > uint64_t(c) * 2)
                            continue;
                        const uint16_t* sub = source + s.firstByte / 2;
                        if (s.topology == kPrimitiveTriangleStrip && s.indexCount > 2)
                        {
                            for (uint32_t j = 0; j + 2 < s.indexCount; ++j)
                            {
                                const uint16_t a = sub[j], b = sub[j + 1], d = sub[j + 2];
                                if (a == b || b == d || a == d)
                                    continue;
                                if (j & 1)
                                    indices.insert(indices.end(), {b, a, d});
                                else
                                    indices.insert(indices.end(), {a, b, d});
                            }
                            s.trianglesFirstByte = 2 * e;
                            s.trianglesIndexCount = static_cast<uint32_t>(indices.size()) - e;
                        }
                        else if (s.topology == kPrimitiveQuads && s.indexCount / 4 > 0)
                        {
                            const uint32_t q = s.indexCount / 4;
                            for (uint32_t k = 0; k < q; ++k)
                            {
                                const uint16_t* quad = sub + 4 * k;
                                indices.insert(indices.end(), {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
                            }
                            s.trianglesFirstByte = 2 * e;
                            s.trianglesIndexCount = 6 * q;
                        }
                    }
                    device.UpdateBuffer(rendering.m_IndexBuffer, usage, mode, static_cast<uint32_t>(indices.size() * 2),
                                        indices.data(), 0);
                }
                else
                    device.UpdateBuffer(rendering.m_IndexBuffer, usage, mode, c * 2, data->GetIndexData(), 1);
                device.SetBufferName(rendering.m_IndexBuffer, GetName());
            }
        }
    }
    device.ReleaseSharedMeshData(data);
    m_StateFlags &= ~(kMeshVerticesDirty | kMeshIndicesDirty);
    ReleaseGPUSkinBuffers();
}

bool Mesh::GetMeshBuffers(MeshBuffers& out, uint32_t requiredChannels, Mesh* extraMesh, bool append)
{
    if ((m_IsReadable || m_KeepVertices) && (m_StateFlags & (kMeshVerticesDirty | kMeshIndicesDirty)))
        UploadMeshData();
    const SharedMeshRenderingData& rendering = *m_RenderingData;
    if (rendering.m_VertexFormat == nullptr || GetVertexCount() == 0)
    {
        out = MeshBuffers();
        return false;
    }
    if (!append)
    {
        out.indexBuffer = rendering.m_IndexBuffer;
        out.streamCount = 0;
    }
    for (int s = 0; s < 4 && out.streamCount < 4; ++s)
        if (rendering.m_VertexStreams[s].buffer != nullptr)
            out.streams[out.streamCount++] = {rendering.m_VertexStreams[s].buffer, rendering.m_VertexStreams[s].stride};
    uint32_t available = GetAvailableChannels();
    MeshVertexFormat* extraFormat = nullptr;
    if (extraMesh != nullptr)
    {
        const SharedMeshRenderingData& extra = *extraMesh->m_RenderingData;
        int appended = 0;
        for (int s = 0; s < 4 && out.streamCount < 4; ++s)
            if (extra.m_VertexStreams[s].buffer != nullptr)
            {
                out.streams[out.streamCount++] = {extra.m_VertexStreams[s].buffer, extra.m_VertexStreams[s].stride};
                ++appended;
            }
        if (appended > 0)
        {
            available |= extraMesh->GetAvailableChannels();
            extraFormat = extra.m_VertexFormat;
        }
    }
    if (!append)
    {
        if (IsGfxDevice())
            AddDefaultStreamsToMeshBuffers(GetGfxDevice(), out, GetVertexCount(), requiredChannels, available);
        out.vertexDeclaration = rendering.m_VertexFormat->GetVertexFormat(requiredChannels, extraFormat);
    }
    return out.indexBuffer != nullptr || out.streamCount != 0;
}

GfxBuffer* Mesh::GetGPUSkinBuffer(int32_t quality)
{
    const void* skin = GetSkinData(quality);
    if (skin == nullptr)
        return nullptr;
    MeshBuffers buffers;
    GetMeshBuffers(buffers, GetAvailableChannels(), nullptr, false);
    if (buffers.indexBuffer == nullptr || !IsGfxDevice())
        return nullptr;
    const int slot = quality == 4 ? 0 : (quality == 2 ? 1 : 2);
    if (m_GPUSkinBuffers[slot] != nullptr)
        return m_GPUSkinBuffers[slot];
    uint32_t elementSize = 1;
    switch (quality)
    {
        case 1: elementSize = 4; break;
        case 2: elementSize = 16; break;
        case 4: elementSize = 32; break;
    }
    GfxDevice& device = GetGfxDevice();
    m_GPUSkinBuffers[slot] = device.CreateVertexBuffer();
    if (m_GPUSkinBuffers[slot] != nullptr)
        device.UpdateBuffer(m_GPUSkinBuffers[slot], 0, 0, elementSize * GetVertexCount(), skin, 0);
    return m_GPUSkinBuffers[slot];
}

void Mesh::ReleaseGPUSkinBuffers()
{
    for (GfxBuffer*& buffer : m_GPUSkinBuffers)
        if (buffer != nullptr)
        {
            if (IsGfxDevice())
                GetGfxDevice().DeleteBuffer(buffer);
            buffer = nullptr;
        }
}
