// Mesh editing: vertex channels, resizing and re-laying out the vertices, indices and sub-meshes
// with their topologies, triangles read back as lists, bounds, normals and the script accessors.
// Refusals log one line with the mesh's instance identifier and change nothing.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"

namespace
{
const char* const kChannelNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                        "uv2",      "uv3",     "uv4",    "tangents"};

void LogMeshError(const Mesh& mesh, const std::string& text)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
}

void LogOutOfBounds(const Mesh& mesh, int32_t channel)
{
    LogMeshError(mesh, FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                                    "Mesh.vertices array.",
                                    kChannelNames[channel]));
}
} // namespace

// ---- Vertex channels ---------------------------------------------------------------------------

VertexStreamsLayout Mesh::GetStreamsLayout() const
{
    if (!m_SharedMeshData->m_Skin.empty() || !m_Shapes.channels.empty())
        return kVertexStreamsSkinned;
    VertexStreamsLayout layout = m_SharedMeshData->m_VertexData.GetStreamMasks();
    layout.channelMasks[0] =
        kShaderChannelsAll & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

void Mesh::ResizeVerticesAndChannels(uint32_t count, uint32_t wanted, uint32_t reformat,
                                     const VertexChannelFormats formats, const VertexStreamsLayout& streams)
{
    VertexData& vertices = m_SharedMeshData->m_VertexData;
    if (count == vertices.GetVertexCount() && wanted == vertices.GetChannelMask() && reformat == 0)
        return;
    UnshareMeshData();
    VertexData& data = m_SharedMeshData->m_VertexData;
    const uint32_t present = data.GetChannelMask();
    if ((reformat & present & (1u << kShaderChannelColor)) &&
        formats[kShaderChannelColor].format != kChannelFormatUNorm8)
        UnswizzleColors(true);
    const uint32_t add = (wanted & ~present) | (reformat & wanted);
    const uint32_t remove = present & ~wanted;
    data.Resize(count, add, remove, streams, formats);
    if (!m_SharedMeshData->m_Skin.empty())
    {
        BoneInfluence zero = {};
        m_SharedMeshData->m_Skin.resize_initialized(count, zero);
    }
    m_StateFlags |= kMeshVerticesDirty;
}

void Mesh::ResizeVertices(uint32_t count, uint32_t channelMask)
{
    ResizeVerticesAndChannels(count, channelMask, 0, kDefaultChannelFormats, GetStreamsLayout());
}

void Mesh::AddChannel(int32_t channel)
{
    const VertexData& v = GetVertexData();
    if (v.HasChannel(channel))
        return;
    ResizeVerticesAndChannels(v.GetVertexCount(), v.GetChannelMask() | (1u << channel), 0, kDefaultChannelFormats,
                              GetStreamsLayout());
}

void Mesh::SetChannelFormat(int32_t channel, uint8_t format, uint8_t dimension)
{
    const VertexData& v = GetVertexData();
    VertexChannelFormats formats;
    v.GetChannelFormats(formats);
    if (v.HasChannel(channel) && formats[channel].format == format && formats[channel].dimension == dimension)
        return;
    formats[channel] = {format, dimension};
    ResizeVerticesAndChannels(v.GetVertexCount(), v.GetChannelMask() | (1u << channel), 1u << channel, formats,
                              GetStreamsLayout());
}

void Mesh::RemoveChannel(int32_t channel)
{
    const VertexData& v = GetVertexData();
    if (!v.HasChannel(channel))
        return;
    ResizeVerticesAndChannels(v.GetVertexCount(), v.GetChannelMask() & ~(1u << channel), 0, kDefaultChannelFormats,
                              GetStreamsLayout());
}

bool Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    if (count >= 65536)
    {
        LogMeshError(*this, "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    const uint32_t oldCount = GetVertexCount();
    if (count < oldCount)
    {
        const uint16_t* indices = m_SharedMeshData->GetIndexData();
        for (uint32_t i = 0; i < m_SharedMeshData->GetIndexCount(); ++i)
            if (indices[i] >= count)
            {
                LogMeshError(*this, "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                    "referenced by the triangles array.");
                return false;
            }
    }
    UnshareMeshData();
    if (count != oldCount)
    {
        const VertexData& v = GetVertexData();
        ResizeVerticesAndChannels(count, v.GetChannelMask() | 1u, 0, kDefaultChannelFormats, GetStreamsLayout());
        VertexData& data = m_SharedMeshData->m_VertexData;
        if (oldCount > 0 && oldCount < count && (data.GetChannelMask() & ~1u) != 0)
            data.SetChannelsToDefault(oldCount, count - oldCount, data.GetChannelMask() & ~1u);
    }
    AddChannel(kShaderChannelVertex);
    if (GetVertexData().GetChannel(kShaderChannelVertex).format != kChannelFormatFloat ||
        GetVertexData().GetChannel(kShaderChannelVertex).dimension != 3)
        SetChannelFormat(kShaderChannelVertex, kChannelFormatFloat, 3);
    ChannelIterator it = m_SharedMeshData->m_VertexData.GetChannelIterator(kShaderChannelVertex, 0);
    if (it.pointer != nullptr)
        CopyStridedElements(it.pointer, it.stride, reinterpret_cast<const uint8_t*>(positions), sizeof(Vector3f), 12,
                            count);
    SetChannelsDirty(1u << kShaderChannelVertex, false);
    if (count != oldCount)
        RecalculateBounds();
    return true;
}

namespace
{
// Puts the channel into (format, dimension), adding it when missing, then copies `elementSize`
// bytes per vertex from packed input.
void FillChannel(Mesh& mesh, int32_t channel, uint8_t format, uint8_t dimension, const void* input,
                 uint32_t elementSize)
{
    mesh.SetChannelFormat(channel, format, dimension);
    const VertexData& v = mesh.GetVertexData();
    ChannelIterator it = v.GetChannelIterator(channel, 0);
    if (it.pointer == nullptr)
        return;
    CopyStridedElements(it.pointer, it.stride, static_cast<const uint8_t*>(input), elementSize, elementSize,
                        v.GetVertexCount());
}

// The state flags once colours were written: bytes are in the device's order when the device
// reads mesh colours in its own; floats never are.
uint32_t FlagsAfterColorsWritten(uint32_t flags, bool bytes)
{
    return bytes && GetDeviceUsesMeshColorOrder() ? (flags | kMeshColorsInDeviceOrder)
                                                  : (flags & ~kMeshColorsInDeviceOrder);
}
} // namespace

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    UnshareMeshData();
    if (normals == nullptr || count == 0)
        RemoveChannel(kShaderChannelNormal);
    else if (count != GetVertexCount())
    {
        LogOutOfBounds(*this, kShaderChannelNormal);
        return;
    }
    else
        FillChannel(*this, kShaderChannelNormal, kChannelFormatFloat, 3, normals, 12);
    m_StateFlags |= kMeshVerticesDirty;
    SendToUsers(kOnDidModifyMesh);
}

void Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    UnshareMeshData();
    if (tangents == nullptr || count == 0)
        RemoveChannel(kShaderChannelTangent);
    else if (count != GetVertexCount())
    {
        LogOutOfBounds(*this, kShaderChannelTangent);
        return;
    }
    else
        FillChannel(*this, kShaderChannelTangent, kChannelFormatFloat, 4, tangents, 16);
    m_StateFlags |= kMeshVerticesDirty;
    SendToUsers(kOnDidModifyMesh);
}

void Mesh::SetUVs(int32_t set, const float* data, int32_t components, uint32_t count)
{
    if (set < 0 || set > 3 || components < 1 || components > 4)
        return;
    UnshareMeshData();
    const int32_t channel = kShaderChannelTexCoord0 + set;
    if (data == nullptr || count == 0)
        RemoveChannel(channel);
    else if (count != GetVertexCount())
    {
        LogOutOfBounds(*this, channel);
        return;
    }
    else
        FillChannel(*this, channel, kChannelFormatFloat, static_cast<uint8_t>(components), data,
                    uint32_t(components) * 4);
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    UnshareMeshData();
    if (colors == nullptr || count == 0)
    {
        RemoveChannel(kShaderChannelColor);
        m_StateFlags &= ~kMeshColorsInDeviceOrder;
    }
    else if (count != GetVertexCount())
    {
        LogOutOfBounds(*this, kShaderChannelColor);
        return;
    }
    else
    {
        FillChannel(*this, kShaderChannelColor, kChannelFormatUNorm8, 4, colors, 4);
        m_StateFlags = FlagsAfterColorsWritten(m_StateFlags, true);
    }
    m_StateFlags |= kMeshVerticesDirty;
    SendToUsers(kOnDidModifyMesh);
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    UnshareMeshData();
    if (colors == nullptr || count == 0)
    {
        RemoveChannel(kShaderChannelColor);
        m_StateFlags &= ~kMeshColorsInDeviceOrder;
    }
    else if (count != GetVertexCount())
    {
        LogOutOfBounds(*this, kShaderChannelColor);
        return;
    }
    else
    {
        FillChannel(*this, kShaderChannelColor, kChannelFormatFloat, 4, colors, 16);
        m_StateFlags = FlagsAfterColorsWritten(m_StateFlags, false);
    }
    m_StateFlags |= kMeshVerticesDirty;
    SendToUsers(kOnDidModifyMesh);
}

namespace
{
// Copies one channel, converted, into packed memory of (format, dimension).
void ExtractChannel(const VertexData& source, int32_t channel, ChannelFormat format, void* destination)
{
    VertexData view;
    view.InitSingleChannelView(destination, source.GetVertexCount(), static_cast<ShaderChannel>(channel), format);
    VertexData::ConvertChannelsFrom(source.GetVertexCount(), 1u << channel, source, view);
    view.ReleaseView();
}
} // namespace

void Mesh::GetVerticesAsFloat3(Vector3f* destination) const
{
    if (GetVertexData().HasChannel(kShaderChannelVertex))
        ExtractChannel(GetVertexData(), kShaderChannelVertex, {kChannelFormatFloat, 3}, destination);
}

void Mesh::GetColors32(ColorRGBA32* destination) const
{
    if (GetVertexData().HasChannel(kShaderChannelColor))
        ExtractChannel(GetVertexData(), kShaderChannelColor, {kChannelFormatUNorm8, 4}, destination);
}

void Mesh::MarkDynamic()
{
    if (m_StateFlags & kMeshDynamic)
        return;
    m_StateFlags |= kMeshDynamic;
    SetChannelsDirty(GetAvailableChannels(), true);
}

// ---- Indices and sub-meshes ----------------------------------------------------------------------

namespace
{
// Narrows `count` indices into `out`; with positions, measures the box of the positions they reach,
// in index order, asking for each a few indices ahead (they come in any order).
template<class T>
void CopyIndices(const T* indices, uint32_t count, uint16_t* out, const ChannelIterator& positions, MinMaxAABB& box)
{
    if (positions.pointer == nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<uint16_t>(indices[i]);
        return;
    }
    constexpr uint32_t kAhead = 16;
    const uint32_t ahead = count > kAhead ? count - kAhead : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i < ahead)
            __builtin_prefetch(positions.pointer +
                               size_t(static_cast<uint16_t>(indices[i + kAhead])) * positions.stride);
        const uint16_t index = static_cast<uint16_t>(indices[i]);
        out[i] = index;
        const uint8_t* p = positions.pointer + size_t(index) * positions.stride;
        float x, y, z;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + 4, 4);
        std::memcpy(&z, p + 8, 4);
        box.Encapsulate(Vector3f(x, y, z));
    }
}
} // namespace

namespace
{
// The smallest and largest of `count` indices, folded into `lo` and `hi`.
template<class T>
void IndexRange(const T* indices, uint32_t count, uint32_t& lo, uint32_t& hi)
{
    uint32_t l = lo, h = hi;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t index = indices[i];
        l = index < l ? index : l;
        h = index > h ? index : h;
    }
    lo = l;
    hi = h;
}
} // namespace

bool Mesh::SetIndices32(const uint32_t* indices, uint32_t count, int32_t subMesh, int32_t topology,
                        bool calculateBounds)
{
    return SetIndices(indices, count, subMesh, topology,
                      kMarkCollisionStale | (calculateBounds ? 0u : uint32_t(kKeepSubMeshBounds)));
}

bool Mesh::SetIndices16(const uint16_t* indices, uint32_t count, int32_t subMesh, int32_t topology,
                        bool calculateBounds)
{
    return SetIndices(indices, count, subMesh, topology,
                      kIndices16Bit | kMarkCollisionStale | (calculateBounds ? 0u : uint32_t(kKeepSubMeshBounds)));
}

bool Mesh::SetIndices(const void* indices, uint32_t count, int32_t s, int32_t topology, uint32_t options)
{
    return SetIndicesMeasured(indices, count, s, topology, options, nullptr);
}

bool Mesh::SetIndicesMeasured(const void* indices, uint32_t count, int32_t s, int32_t topology, uint32_t options,
                              const MinMaxAABB* measuredBox)
{
    UnshareMeshData();
    if (indices == nullptr && count > 0)
    {
        LogMeshError(*this, "failed setting triangles. triangles is NULL");
        return false;
    }
    if (s < 0 || s >= GetSubMeshCount())
    {
        LogMeshError(*this, "Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        LogMeshError(*this,
                     "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool sixteen = (options & kIndices16Bit) != 0;
    const uint32_t vertexCount = GetVertexCount();
    // One read of the input finds the vertex range the sub-mesh uses; an index past the vertices
    // shows as the range's top. In range, every index fits 16 bits (vertexCount <= 65535).
    uint32_t lo = 65535, hi = 0;
    if (sixteen)
        IndexRange(static_cast<const uint16_t*>(indices), count, lo, hi);
    else
        IndexRange(static_cast<const uint32_t*>(indices), count, lo, hi);
    if (count != 0 && hi >= vertexCount)
    {
        LogMeshError(*this, FormatString("Failed setting triangles. Some indices are referencing out of bounds "
                                         "vertices. IndexCount: %d, VertexCount: %d",
                                         count, vertexCount));
        return false;
    }
    SharedMeshData& data = *m_SharedMeshData;
    dynamic_array<SubMesh>& subMeshes = data.m_SubMeshes;
    SubMesh& target = subMeshes[s];
    const size_t oldBytes = size_t(target.indexCount) * 2;
    const size_t newBytes = size_t(count) * 2;
    const size_t start = std::min<size_t>(target.firstByte, data.m_IndexBuffer.size());
    const size_t oldEnd = std::min(start + oldBytes, data.m_IndexBuffer.size());
    if (newBytes > oldEnd - start)
    {
        const size_t grow = newBytes - (oldEnd - start);
        const size_t oldSize = data.m_IndexBuffer.size();
        // The grown stretch [oldEnd, oldEnd + grow) is the end of the new indices, written below.
        data.m_IndexBuffer.resize_uninitialized(oldSize + grow);
        uint8_t* bytes = data.m_IndexBuffer.data();
        std::memmove(bytes + oldEnd + grow, bytes + oldEnd, oldSize - oldEnd);
    }
    else if (newBytes < oldEnd - start)
        data.m_IndexBuffer.erase(data.m_IndexBuffer.begin() + start + newBytes, data.m_IndexBuffer.begin() + oldEnd);
    target.firstByte = static_cast<uint32_t>(start);
    target.indexCount = count;
    target.topology = topology;
    for (size_t i = size_t(s) + 1; i < subMeshes.size(); ++i)
        subMeshes[i].firstByte = subMeshes[i - 1].firstByte + 2 * subMeshes[i - 1].indexCount;
    uint16_t* out = reinterpret_cast<uint16_t*>(data.m_IndexBuffer.data() + start);
    // The sub-mesh's bounds (the positions its indices reach, in index order, as
    // ComputeSubMeshBounds measures them) taken in the same pass as the copy.
    const bool measure = !(options & kWholeMeshRange) && !(options & kKeepSubMeshBounds);
    const ChannelIterator positions = measure && count != 0
                                          ? GetTypedChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3)
                                          : ChannelIterator{nullptr, 0};
    MinMaxAABB box;
    const ChannelIterator measured = measuredBox != nullptr ? ChannelIterator{nullptr, 0} : positions;
    if (measuredBox != nullptr)
        box = *measuredBox;
    if (sixteen)
        CopyIndices(static_cast<const uint16_t*>(indices), count, out, measured, box);
    else
        CopyIndices(static_cast<const uint32_t*>(indices), count, out, measured, box);
    if (options & kWholeMeshRange)
    {
        subMeshes[0].firstVertex = 0;
        subMeshes[0].vertexCount = vertexCount;
        subMeshes[0].localAABB = m_LocalAABB;
    }
    else
    {
        // RecalculateSubMeshVertexRange's and RecalculateSubMeshBounds's results, from the passes above.
        target.firstVertex = count == 0 ? 0 : lo;
        target.vertexCount = count == 0 ? 0 : hi - lo + 1;
        if (measure)
        {
            target.localAABB = positions.pointer != nullptr && box.IsValid()
                                   ? AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f)
                                   : AABB::zero();
            NotifyBoundsChanged();
        }
    }
    if (options & kMarkCollisionStale)
        m_CollisionDataStale = true;
    SetChannelsDirty(0, true);
    return true;
}

void Mesh::GetIndices(int32_t s, std::vector<uint32_t>& out) const
{
    out.clear();
    if (s < 0 || s >= GetSubMeshCount())
    {
        LogMeshError(*this, "Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    const uint16_t* indices = GetSubMeshIndexData(s);
    if (indices == nullptr)
        return;
    out.assign(indices, indices + GetSubMesh(s).indexCount);
}

namespace
{
bool AppendSubMeshTriangles(const Mesh& mesh, int32_t s, std::vector<uint32_t>& out)
{
    if (s < 0 || s >= mesh.GetSubMeshCount())
    {
        LogMeshError(mesh, "Failed getting triangles. Submesh index is out of bounds.");
        return false;
    }
    const SubMesh& subMesh = mesh.GetSubMesh(s);
    const uint16_t* idx = mesh.GetSubMeshIndexData(s);
    const uint32_t n = idx != nullptr ? subMesh.indexCount : 0;
    switch (subMesh.topology)
    {
        case kPrimitiveTriangles: out.insert(out.end(), idx, idx + n); return true;
        case kPrimitiveQuads:
            for (uint32_t q = 0; q + 4 <= n; q += 4)
                out.insert(out.end(), {idx[q], idx[q + 1], idx[q + 2], idx[q], idx[q + 2], idx[q + 3]});
            return true;
        case kPrimitiveTriangleStrip:
            for (uint32_t j = 0; j + 2 < n; ++j)
            {
                const uint32_t a = idx[j], b = idx[j + 1], c = idx[j + 2];
                if (a == b || b == c || a == c)
                    continue;
                if (j & 1)
                    out.insert(out.end(), {b, a, c});
                else
                    out.insert(out.end(), {a, b, c});
            }
            return true;
        default: LogMeshError(mesh, "Failed getting triangles. Submesh topology is lines or points."); return false;
    }
}
} // namespace

void Mesh::GetTriangles(int32_t s, std::vector<uint32_t>& out) const
{
    out.clear();
    AppendSubMeshTriangles(*this, s, out);
}

void Mesh::AppendTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    for (int32_t s = 0; s < GetSubMeshCount(); ++s)
        AppendSubMeshTriangles(*this, s, out);
}

void Mesh::SetSubMeshCount(int32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedMeshData;
    const int32_t old = GetSubMeshCount();
    if (count < 0 || count == old)
        return;
    if (count == 0)
    {
        data.m_IndexBuffer.clear_dealloc();
        data.m_SubMeshes.clear();
    }
    else if (count < old)
    {
        const size_t cut = std::min<size_t>(data.m_SubMeshes[count].firstByte, data.m_IndexBuffer.size());
        data.m_IndexBuffer.resize_uninitialized(cut);
        data.m_SubMeshes.resize_uninitialized(count);
    }
    else
    {
        SubMesh added;
        added.firstByte = static_cast<uint32_t>(data.m_IndexBuffer.size());
        data.m_SubMeshes.resize_initialized(count, added);
        if (recalculateBounds)
            RecalculateBounds();
    }
    SetChannelsDirty(0, true);
}

void Mesh::SwapIndexBytes()
{
    uint8_t* bytes = m_SharedMeshData->m_IndexBuffer.data();
    for (size_t i = 0; i + 1 < m_SharedMeshData->m_IndexBuffer.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// ---- Bounds and normals ------------------------------------------------------------------------

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateBounds()
{
    UnshareMeshData();
    ComputeBounds();
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(int32_t index)
{
    ComputeSubMeshBounds(index);
    NotifyBoundsChanged();
}

void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    if (GetVertexCount() != 0)
    {
        AddChannel(kShaderChannelVertex);
        AddChannel(kShaderChannelNormal);
        std::vector<uint32_t> triangles;
        AppendTriangles(triangles);
        const ChannelIterator p = GetTypedChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
        const ChannelIterator n = GetTypedChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
        if (p.pointer != nullptr && n.pointer != nullptr)
            RecalculateNormalsStrided(p.pointer, p.stride, triangles.data(), GetVertexCount(),
                                      static_cast<uint32_t>(triangles.size() / 3), n.pointer, n.stride);
    }
    m_StateFlags |= kMeshVerticesDirty;
    SendToUsers(kOnDidModifyMesh);
}

// ---- Script accessors --------------------------------------------------------------------------

namespace
{
// The (format, dimension) a script reader receives a channel in; false for a channel or dimension
// no reader takes.
bool ScriptReadFormat(int32_t channel, int32_t channelType, int32_t dimension, ChannelFormat& format)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return false;
    if (channel == kShaderChannelColor)
        format = channelType != 0 ? ChannelFormat{kChannelFormatUNorm8, 4} : ChannelFormat{kChannelFormatFloat, 4};
    else if (dimension >= 2 && dimension <= 4)
        format = {kChannelFormatFloat, static_cast<uint8_t>(dimension)};
    else
        return false;
    return true;
}
} // namespace

bool Mesh::GetChannelFormatForScript(int32_t channel, int32_t channelType, int32_t dimension,
                                     uint32_t& elementSize) const
{
    ChannelFormat format;
    if (!ScriptReadFormat(channel, channelType, dimension, format))
        return false;
    elementSize = GetVertexFormatSize(format.format) * format.dimension;
    return true;
}

void Mesh::ExtractChannelForScript(int32_t channel, int32_t channelType, int32_t dimension, void* destination) const
{
    ChannelFormat format;
    const VertexData& v = GetVertexData();
    if (ScriptReadFormat(channel, channelType, dimension, format) && v.HasChannel(channel))
        ExtractChannel(v, channel, format, destination);
}

bool Mesh::ExtractChannelWritesAllForScript(int32_t channel, int32_t channelType, int32_t dimension) const
{
    ChannelFormat format;
    const VertexData& v = GetVertexData();
    // A channel in the format read is copied whole, components past the stored ones zeroed.
    return ScriptReadFormat(channel, channelType, dimension, format) && v.HasChannel(channel) &&
           v.GetData() != nullptr && v.GetChannel(channel).format == format.format;
}

bool Mesh::GetChannelForScript(int32_t channel, int32_t channelType, int32_t dimension, std::vector<uint8_t>& out,
                               uint32_t& elementSize) const
{
    out.clear();
    if (!GetChannelFormatForScript(channel, channelType, dimension, elementSize))
        return false;
    const VertexData& v = GetVertexData();
    out.resize(size_t(v.GetVertexCount()) * elementSize + 16);
    ExtractChannelForScript(channel, channelType, dimension, out.data());
    out.resize(size_t(v.GetVertexCount()) * elementSize);
    return true;
}

void Mesh::SetChannelFromScript(int32_t channel, int32_t channelType, int32_t dimension, const void* data,
                                uint32_t count)
{
    if (data == nullptr)
        count = 0;
    switch (channel)
    {
        case kShaderChannelVertex: SetVertices(static_cast<const Vector3f*>(data), count); break;
        case kShaderChannelNormal: SetNormals(static_cast<const Vector3f*>(data), count); break;
        case kShaderChannelColor:
            if (channelType != 0)
                SetColors32(static_cast<const ColorRGBA32*>(data), count);
            else
                SetColors(static_cast<const ColorRGBAf*>(data), count);
            break;
        case kShaderChannelTexCoord0:
        case kShaderChannelTexCoord1:
        case kShaderChannelTexCoord2:
        case kShaderChannelTexCoord3:
            if (dimension >= 2 && dimension <= 4)
                SetUVs(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension, count);
            break;
        case kShaderChannelTangent: SetTangents(static_cast<const Vector4f*>(data), count); break;
    }
}

namespace
{
// The (format, dimension) a script setter puts its channel into; false when the setter ignores
// the call (an unknown channel, texture coordinates of another dimension).
bool ScriptChannelFormat(int32_t channel, int32_t channelType, int32_t dimension, ChannelFormat& out)
{
    switch (channel)
    {
        case kShaderChannelVertex:
        case kShaderChannelNormal: out = {kChannelFormatFloat, 3}; return true;
        case kShaderChannelColor:
            out = channelType != 0 ? ChannelFormat{kChannelFormatUNorm8, 4} : ChannelFormat{kChannelFormatFloat, 4};
            return true;
        case kShaderChannelTexCoord0:
        case kShaderChannelTexCoord1:
        case kShaderChannelTexCoord2:
        case kShaderChannelTexCoord3:
            if (dimension < 2 || dimension > 4)
                return false;
            out = {kChannelFormatFloat, static_cast<uint8_t>(dimension)};
            return true;
        case kShaderChannelTangent: out = {kChannelFormatFloat, 4}; return true;
    }
    return false;
}
} // namespace

void Mesh::SetChannelsFromScript(const ScriptChannelData* channels, uint32_t channelCount)
{
    // Each setter that adds or reformats a channel re-lays the whole vertex block. When every
    // setter of the run will go through (nothing removed, every count accepted, no channel given
    // twice, no shrinking vertex set that the indices could refuse), the layout they end with
    // depends only on the final channels and formats: it is made first, in one re-lay, and each
    // setter then finds its channel in place. Any other run goes through the setters as it is.
    const VertexData& v = GetVertexData();
    uint32_t count = v.GetVertexCount();
    const uint32_t present = v.GetChannelMask();
    VertexChannelFormats formats;
    v.GetChannelFormats(formats);
    uint32_t seen = 0;
    uint32_t add = 0;
    uint32_t reformat = 0;
    bool plain = true;
    for (uint32_t i = 0; i < channelCount && plain; ++i)
    {
        const ScriptChannelData& c = channels[i];
        ChannelFormat format;
        if (!ScriptChannelFormat(c.channel, c.channelType, c.dimension, format))
            continue;
        const uint32_t bit = 1u << c.channel;
        if (c.data == nullptr || c.count == 0 || (seen & bit) != 0)
            plain = false;
        else if (c.channel == kShaderChannelVertex)
        {
            if (c.count >= 65536 || c.count < count)
                plain = false;
            count = c.count;
        }
        else if (c.count != count)
            plain = false;
        seen |= bit;
        if (!plain)
            break;
        if ((present & bit) == 0)
            add |= bit;
        else if (formats[c.channel].format != format.format || formats[c.channel].dimension != format.dimension)
            reformat |= bit;
        else
            continue;
        formats[c.channel] = format;
    }
    // A mesh without vertices keeps nothing of its block; when the run gives every channel the mesh
    // will have, the block need not be cleared nor filled channel by channel. Users and bounds
    // listeners hear of each setter in turn, between the copies: for them the setters run as they are.
    if (plain && (seen & 1u) != 0 && v.GetVertexCount() == 0 && ((present | add) & ~seen) == 0 && m_Users.empty() &&
        m_BoundsCallbacks.empty())
    {
        FillNewVerticesFromScript(channels, channelCount, count, add, reformat, formats);
        return;
    }
    if (plain && (add | reformat) != 0)
        ResizeVerticesAndChannels(v.GetVertexCount(), present | add, reformat, formats, GetStreamsLayout());
    for (uint32_t i = 0; i < channelCount; ++i)
        SetChannelFromScript(channels[i].channel, channels[i].channelType, channels[i].dimension, channels[i].data,
                             channels[i].count);
}

namespace
{
// One channel's part of a vertex in its stream, and its packed input.
struct StreamFill
{
    uint32_t offset;
    uint32_t size;
    const uint8_t* input;
};

// Every vertex of one stream, its channels one after another, a short run of vertices at a time:
// the run's bytes stay in the nearest cache while each channel's copy fills its part of them, so
// the stream is written once, in order, by tight per-channel loops.
// With `positions` (the packed input of the stream's positions) their box is measured on the way,
// vertex by vertex in order.
void FillStream(uint8_t* stream, uint32_t stride, const StreamFill* fills, uint32_t fillCount, uint32_t vertexCount,
                const uint8_t* positions, MinMaxAABB& box)
{
    constexpr uint32_t kRun = 64;
    for (uint32_t first = 0; first < vertexCount; first += kRun)
    {
        const uint32_t n = vertexCount - first < kRun ? vertexCount - first : kRun;
        uint8_t* vertices = stream + size_t(first) * stride;
        for (uint32_t k = 0; k < fillCount; ++k)
            CopyStridedElements(vertices + fills[k].offset, stride, fills[k].input + size_t(first) * fills[k].size,
                                fills[k].size, fills[k].size, n);
        if (positions != nullptr)
            for (uint32_t i = first; i < first + n; ++i)
            {
                float p[3];
                std::memcpy(p, positions + size_t(i) * 12, 12);
                box.Encapsulate(Vector3f(p[0], p[1], p[2]));
            }
    }
}
} // namespace

bool Mesh::LayOutNewVerticesForOverwrite(uint32_t vertexCount, uint32_t add, uint32_t reformat,
                                         const VertexChannelFormats formats)
{
    // The layout the setters would end with: the channels laid out first, as for any run, then
    // the vertex count SetVertices gives them, on a block left uncleared for the copies.
    if ((add | reformat) != 0)
        ResizeVerticesAndChannels(0, GetVertexData().GetChannelMask() | add, reformat, formats, GetStreamsLayout());
    UnshareMeshData();
    VertexData& data = m_SharedMeshData->m_VertexData;
    data.ResizeForOverwrite(vertexCount, GetStreamsLayout());
    if (!m_SharedMeshData->m_Skin.empty())
    {
        BoneInfluence zero = {};
        m_SharedMeshData->m_Skin.resize_initialized(vertexCount, zero);
    }
    m_StateFlags |= kMeshVerticesDirty;
    return data.GetData() != nullptr;
}

void Mesh::FinishNewVerticesFromScript(const ScriptChannelData* channels, uint32_t channelCount, bool filled,
                                       const MinMaxAABB& vertexBox)
{
    // What the setters do besides copying, in their order (no users hear of it).
    for (uint32_t i = 0; i < channelCount; ++i)
    {
        const ScriptChannelData& c = channels[i];
        ChannelFormat format;
        if (!ScriptChannelFormat(c.channel, c.channelType, c.dimension, format))
            continue;
        switch (c.channel)
        {
            case kShaderChannelVertex:
                SetChannelsDirty(1u << kShaderChannelVertex, false);
                if (filled)
                {
                    // RecalculateBounds, with the positions' part measured by the copies.
                    ComputeBounds(vertexBox);
                    NotifyBoundsChanged();
                }
                else
                    RecalculateBounds();
                break;
            case kShaderChannelColor:
                m_StateFlags = FlagsAfterColorsWritten(m_StateFlags, c.channelType != 0) | kMeshVerticesDirty;
                break;
            case kShaderChannelTexCoord0:
            case kShaderChannelTexCoord1:
            case kShaderChannelTexCoord2:
            case kShaderChannelTexCoord3: SetChannelsDirty(1u << c.channel, false); break;
            default: m_StateFlags |= kMeshVerticesDirty; break;
        }
    }
}

void Mesh::FillNewVerticesFromScript(const ScriptChannelData* channels, uint32_t channelCount, uint32_t vertexCount,
                                     uint32_t add, uint32_t reformat, const VertexChannelFormats formats)
{
    const bool filled = LayOutNewVerticesForOverwrite(vertexCount, add, reformat, formats);
    VertexData& data = m_SharedMeshData->m_VertexData;

    // The setters' copies, one pass per stream. Each channel of the run is in the format the
    // setter gives it, so its element is as long as the input's. The positions' box, which
    // SetVertices's bounds recalculation measures over the block, is measured from the input.
    MinMaxAABB vertexBox;
    if (filled)
        for (int32_t s = 0; s < 4; ++s)
        {
            const StreamInfo& stream = data.GetStream(s);
            StreamFill fills[kShaderChannelCount];
            uint32_t fillCount = 0;
            const uint8_t* positions = nullptr;
            for (uint32_t i = 0; i < channelCount; ++i)
            {
                const ScriptChannelData& c = channels[i];
                ChannelFormat format;
                if (!ScriptChannelFormat(c.channel, c.channelType, c.dimension, format) ||
                    (stream.channelMask & (1u << c.channel)) == 0)
                    continue;
                if (c.channel == kShaderChannelVertex)
                    positions = static_cast<const uint8_t*>(c.data);
                const ChannelInfo& info = data.GetChannel(c.channel);
                fills[fillCount++] = {info.offset, GetVertexFormatSize(info.format) * info.dimension,
                                      static_cast<const uint8_t*>(c.data)};
            }
            if (fillCount != 0)
                FillStream(data.GetData() + stream.offset, stream.stride, fills, fillCount, vertexCount, positions,
                           vertexBox);
        }
    FinishNewVerticesFromScript(channels, channelCount, filled, vertexBox);
}

void Mesh::GetTrianglesForScript(int32_t subMesh, std::vector<uint32_t>& out) const
{
    if (subMesh == -1)
        AppendTriangles(out);
    else
        GetTriangles(subMesh, out);
}

void Mesh::GetIndicesForScript(int32_t subMesh, std::vector<uint32_t>& out) const
{
    if (subMesh == -1)
    {
        out.clear();
        std::vector<uint32_t> part;
        for (int32_t s = 0; s < GetSubMeshCount(); ++s)
        {
            GetIndices(s, part);
            out.insert(out.end(), part.begin(), part.end());
        }
    }
    else
        GetIndices(subMesh, out);
}

bool Mesh::SetTrianglesFromScript(int32_t subMesh, int32_t topology, const int32_t* indices, uint32_t count,
                                  bool calculateBounds)
{
    if (subMesh == -1)
    {
        SetSubMeshCount(1, false);
        subMesh = 0;
    }
    return SetIndices32(reinterpret_cast<const uint32_t*>(indices), count, subMesh, topology, calculateBounds);
}

// ---- Combining ------------------------------------------------------------------------------------

namespace
{
// Components of each channel as a combine writes it, all floats.
constexpr uint8_t kCombinedDimensions[kShaderChannelCount] = {3, 3, 4, 2, 2, 2, 2, 4};

// A point through `m` with the divide by w, a direction through `m` then normalised: the script
// math types' MultiplyPoint, MultiplyVector and Vector3.normalized, operation for operation. Each
// lane of the column sums adds in the scalar code's order, and divisions and square roots are
// correctly rounded in either form, so (with contraction off) these are the same bits.
struct Columns
{
    __m128 c0, c1, c2, c3;
    explicit Columns(const Matrix4x4f& m)
        : c0(_mm_loadu_ps(m.m_Data))
        , c1(_mm_loadu_ps(m.m_Data + 4))
        , c2(_mm_loadu_ps(m.m_Data + 8))
        , c3(_mm_loadu_ps(m.m_Data + 12))
    {
    }
    // ((c0 x + c1 y) + c2 z) in every lane.
    __m128 Sum(const float* v) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(v[0])), _mm_mul_ps(c1, _mm_set1_ps(v[1]))),
                          _mm_mul_ps(c2, _mm_set1_ps(v[2])));
    }
};

inline void StoreXYZ(uint8_t* out, __m128 v)
{
    float lanes[4];
    _mm_storeu_ps(lanes, v);
    std::memcpy(out, lanes, 12);
}

// The point's x, y, z divided by its w (lane 3 of the same sums).
inline __m128 TransformPoint(const Columns& m, const float* v)
{
    const __m128 r = _mm_add_ps(m.Sum(v), m.c3);
    const __m128 w = _mm_div_ss(_mm_set_ss(1.0f), _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 3, 3, 3)));
    return _mm_mul_ps(r, _mm_shuffle_ps(w, w, 0));
}

// The direction's x, y, z over its length, or zeros when the length is at most 1e-5 (lane 3 is
// not meaningful).
inline __m128 TransformDirection(const Columns& m, const float* v)
{
    const __m128 d = m.Sum(v);
    const __m128 squares = _mm_mul_ps(d, d);
    const float sum = (_mm_cvtss_f32(squares) + _mm_cvtss_f32(_mm_shuffle_ps(squares, squares, 1))) +
                      _mm_cvtss_f32(_mm_shuffle_ps(squares, squares, 2));
    const float length = std::sqrt(sum);
    if (length > 1e-05f)
        return _mm_div_ps(d, _mm_set1_ps(length));
    return _mm_setzero_ps();
}

// Zeros `count` elements of `size` bytes (8, 12 or 16: the combined channels') a stride apart,
// with fixed-size stores rather than a call per element.
void ZeroStridedElements(uint8_t* out, uint32_t stride, uint32_t size, uint32_t count)
{
    static const uint8_t kZeros[16] = {};
    switch (size)
    {
        case 8:
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(out + size_t(i) * stride, kZeros, 8);
            break;
        case 12:
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(out + size_t(i) * stride, kZeros, 12);
            break;
        case 16:
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(out + size_t(i) * stride, kZeros, 16);
            break;
        default:
            for (uint32_t i = 0; i < count; ++i)
                std::memset(out + size_t(i) * stride, 0, size);
            break;
    }
}

// One source's channel as the script getter reads it: in place when stored as read, else
// converted into `scratch`; null when the source lacks it (its vertices get zeros).
ChannelIterator ReadForCombine(const Mesh& source, int32_t channel, std::vector<uint8_t>& scratch)
{
    const VertexData& v = source.GetVertexData();
    const uint32_t size = 4u * kCombinedDimensions[channel];
    if (!v.HasChannel(channel) || source.GetVertexCount() == 0)
        return {nullptr, size};
    const ChannelInfo& info = v.GetChannel(channel);
    if (v.GetData() != nullptr && info.format == kChannelFormatFloat && info.dimension == kCombinedDimensions[channel])
        return v.GetChannelIterator(channel, 0);
    scratch.assign(size_t(source.GetVertexCount()) * size + 16, 0);
    source.ExtractChannelForScript(channel, 0, kCombinedDimensions[channel], scratch.data());
    return {scratch.data(), size};
}

// Writes one source's vertices of the channels of `mask` at vertex `first` of `to` (one iterator
// per channel), measuring the written positions into `box` when given.
void WriteCombinedSource(const Mesh& source, const Matrix4x4f& matrix, uint32_t mask, const ChannelIterator* to,
                         uint32_t first, MinMaxAABB* box, std::vector<uint8_t>& scratch)
{
    const uint32_t n = source.GetVertexCount();
    // The normal matrix as the script side makes it: Inverse (zero when singular), then Transpose.
    Matrix4x4f normalMatrix;
    if (mask & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent)))
    {
        const Matrix4x4f copy = matrix;
        Matrix4x4f::Invert_Full(copy, normalMatrix);
        normalMatrix.Transpose();
    }
    // Read in the order the merge's script getters read a piece (a conversion that fails logs as
    // they do, in the same order), the other texture coordinates last.
    static const int32_t kReadOrder[kShaderChannelCount] = {
        kShaderChannelVertex,    kShaderChannelNormal, kShaderChannelTangent,   kShaderChannelTexCoord0,
        kShaderChannelTexCoord1, kShaderChannelColor,  kShaderChannelTexCoord2, kShaderChannelTexCoord3};
    for (int32_t channel : kReadOrder)
    {
        if ((mask & (1u << channel)) == 0)
            continue;
        const uint32_t size = 4u * kCombinedDimensions[channel];
        const ChannelIterator from = ReadForCombine(source, channel, scratch);
        uint8_t* out = to[channel].pointer + size_t(first) * to[channel].stride;
        const uint32_t stride = to[channel].stride;
        if (from.pointer == nullptr)
        {
            ZeroStridedElements(out, stride, size, n);
            if (channel == kShaderChannelVertex && box != nullptr && n > 0)
                box->Encapsulate(Vector3f(0, 0, 0));
            continue;
        }
        switch (channel)
        {
            case kShaderChannelVertex:
            {
                // The box in registers. minps and maxps give the first operand when it is below
                // (above) the second, else the second: Min and Max of Vector3f, lane by lane.
                const MinMaxAABB start = box != nullptr ? *box : MinMaxAABB();
                __m128 lo = _mm_setr_ps(start.m_Min.x, start.m_Min.y, start.m_Min.z, 0);
                __m128 hi = _mm_setr_ps(start.m_Max.x, start.m_Max.y, start.m_Max.z, 0);
                const Columns columns(matrix);
                for (uint32_t i = 0; i < n; ++i)
                {
                    float v[3];
                    std::memcpy(v, from.pointer + size_t(i) * from.stride, 12);
                    const __m128 p = TransformPoint(columns, v);
                    StoreXYZ(out + size_t(i) * stride, p);
                    lo = _mm_min_ps(lo, p);
                    hi = _mm_max_ps(hi, p);
                }
                if (box != nullptr && n > 0)
                {
                    float l[4], h[4];
                    _mm_storeu_ps(l, lo);
                    _mm_storeu_ps(h, hi);
                    box->m_Min = Vector3f(l[0], l[1], l[2]);
                    box->m_Max = Vector3f(h[0], h[1], h[2]);
                }
                break;
            }
            case kShaderChannelNormal:
            {
                const Columns columns(normalMatrix);
                for (uint32_t i = 0; i < n; ++i)
                {
                    float v[3];
                    std::memcpy(v, from.pointer + size_t(i) * from.stride, 12);
                    StoreXYZ(out + size_t(i) * stride, TransformDirection(columns, v));
                }
                break;
            }
            case kShaderChannelTangent:
            {
                const Columns columns(normalMatrix);
                for (uint32_t i = 0; i < n; ++i)
                {
                    float v[4];
                    std::memcpy(v, from.pointer + size_t(i) * from.stride, 16);
                    uint8_t* to = out + size_t(i) * stride;
                    StoreXYZ(to, TransformDirection(columns, v));
                    std::memcpy(to + 12, &v[3], 4);
                }
                break;
            }
            default: CopyStridedElements(out, stride, from.pointer, from.stride, size, n); break;
        }
    }
}
} // namespace

bool Mesh::CombineTransformed(const CombineSource* sources, uint32_t sourceCount, uint32_t channelMask)
{
    if (sources == nullptr && sourceCount > 0)
    {
        LogMeshError(*this, "Failed combining meshes. The sources are NULL.");
        return false;
    }
    if ((channelMask & (1u << kShaderChannelVertex)) == 0 || (channelMask & ~uint32_t(kShaderChannelsAll)) != 0)
    {
        LogMeshError(*this, FormatString("Failed combining meshes. Channel mask 0x%x must name the vertices and no "
                                         "more than the eight channels.",
                                         channelMask));
        return false;
    }
    uint64_t vertexCount = 0;
    bool fromItself = false;
    for (uint32_t s = 0; s < sourceCount; ++s)
    {
        const Mesh* mesh = sources[s].mesh;
        if (mesh == nullptr)
        {
            LogMeshError(*this, FormatString("Failed combining meshes. Source %u has no mesh.", s));
            return false;
        }
        if (!mesh->GetIsReadable())
        {
            LogMeshError(*this,
                         FormatString("Failed combining meshes. Not allowed to access mesh '%s'.", mesh->GetName()));
            return false;
        }
        if (sources[s].subMesh < -1 || sources[s].subMesh >= mesh->GetSubMeshCount())
        {
            LogMeshError(*this, FormatString("Failed combining meshes. Submesh index %d of source %u is out of "
                                             "bounds.",
                                             sources[s].subMesh, s));
            return false;
        }
        vertexCount += mesh->GetVertexCount();
        fromItself = fromItself || mesh == this;
    }
    if (vertexCount > 65535)
    {
        LogMeshError(*this, FormatString("Failed combining meshes. %llu vertices are more than 16-bit indices "
                                         "reach (65535).",
                                         static_cast<unsigned long long>(vertexCount)));
        return false;
    }
    const uint32_t total = static_cast<uint32_t>(vertexCount);

    // The triangles, each source's offset by the vertices before it, counted first (sub-meshes of
    // other topologies read as triangles, in source order, logging as they do) so that each index
    // is written once.
    std::vector<std::vector<uint32_t>> converted(sourceCount);
    size_t triangleCount = 0;
    for (uint32_t s = 0; s < sourceCount; ++s)
    {
        const Mesh& mesh = *sources[s].mesh;
        const int32_t subMesh = sources[s].subMesh;
        if (subMesh < 0)
            continue;
        if (mesh.GetSubMesh(subMesh).topology != kPrimitiveTriangles)
            mesh.GetTriangles(subMesh, converted[s]);
        else if (mesh.GetSubMeshIndexData(subMesh) != nullptr)
            triangleCount += mesh.GetSubMesh(subMesh).indexCount;
        triangleCount += converted[s].size();
    }
    std::unique_ptr<int32_t[]> triangles(new int32_t[triangleCount > 0 ? triangleCount : 1]);
    std::vector<size_t> trianglesEnd(sourceCount);
    {
        size_t at = 0;
        uint32_t offset = 0;
        for (uint32_t s = 0; s < sourceCount; ++s)
        {
            const Mesh& mesh = *sources[s].mesh;
            const int32_t subMesh = sources[s].subMesh;
            if (subMesh >= 0 && mesh.GetSubMesh(subMesh).topology == kPrimitiveTriangles)
            {
                const uint16_t* indices = mesh.GetSubMeshIndexData(subMesh);
                const uint32_t count = indices != nullptr ? mesh.GetSubMesh(subMesh).indexCount : 0;
                for (uint32_t i = 0; i < count; ++i)
                    triangles[at + i] = int32_t(offset + indices[i]);
                at += count;
            }
            for (uint32_t index : converted[s])
                triangles[at++] = int32_t(offset + index);
            trianglesEnd[s] = at;
            offset += mesh.GetVertexCount();
        }
    }

    // The setters' run: the channels of the mask in channel order, each given every vertex.
    ScriptChannelData channels[kShaderChannelCount];
    uint32_t channelCount = 0;
    for (int32_t c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            channels[channelCount++] = {c, 0, kCombinedDimensions[c], nullptr, total};

    std::vector<uint8_t> scratch;
    const VertexData& v = GetVertexData();
    const uint32_t present = v.GetChannelMask();
    const bool empty = GetVertexCount() == 0 && GetTotalIndexCount() == 0;
    if (empty && !fromItself && total > 0 && (present & ~channelMask) == 0 && m_Users.empty() &&
        m_BoundsCallbacks.empty())
    {
        // SetChannelsFromScript's run on a mesh without vertices given all its channels: the layout
        // made once, then the sources written into the block where the copies of the joined arrays
        // would go.
        VertexChannelFormats formats;
        v.GetChannelFormats(formats);
        uint32_t add = 0, reformat = 0;
        for (uint32_t i = 0; i < channelCount; ++i)
        {
            const uint32_t bit = 1u << channels[i].channel;
            const ChannelFormat format = {kChannelFormatFloat, kCombinedDimensions[channels[i].channel]};
            if ((present & bit) == 0)
                add |= bit;
            else if (formats[channels[i].channel].format != format.format ||
                     formats[channels[i].channel].dimension != format.dimension)
                reformat |= bit;
            else
                continue;
            formats[channels[i].channel] = format;
        }
        const bool filled = LayOutNewVerticesForOverwrite(total, add, reformat, formats);
        MinMaxAABB vertexBox;
        // The box the triangles' indices reach, which setting them measures over the block: taken
        // source by source, in index order, while each source's positions are still in the cache.
        MinMaxAABB triangleBox;
        if (filled)
        {
            const VertexData& data = GetVertexData();
            ChannelIterator to[kShaderChannelCount] = {};
            for (uint32_t i = 0; i < channelCount; ++i)
                to[channels[i].channel] = data.GetChannelIterator(channels[i].channel, 0);
            uint32_t first = 0;
            size_t index = 0;
            const uint8_t* positions = to[kShaderChannelVertex].pointer;
            const size_t positionStride = to[kShaderChannelVertex].stride;
            for (uint32_t s = 0; s < sourceCount; ++s)
            {
                WriteCombinedSource(*sources[s].mesh, sources[s].matrix, channelMask, to, first, &vertexBox, scratch);
                // Encapsulate lane by lane (minps and maxps as Min and Max of Vector3f); the block's
                // 16 spare bytes keep a 16-byte load at any vertex inside it.
                __m128 lo = _mm_setr_ps(triangleBox.m_Min.x, triangleBox.m_Min.y, triangleBox.m_Min.z, 0);
                __m128 hi = _mm_setr_ps(triangleBox.m_Max.x, triangleBox.m_Max.y, triangleBox.m_Max.z, 0);
                for (; index < trianglesEnd[s]; ++index)
                    if (static_cast<uint32_t>(triangles[index]) < total)
                    {
                        const __m128 p = _mm_loadu_ps(
                            reinterpret_cast<const float*>(positions + size_t(triangles[index]) * positionStride));
                        lo = _mm_min_ps(lo, p);
                        hi = _mm_max_ps(hi, p);
                    }
                float l[4], h[4];
                _mm_storeu_ps(l, lo);
                _mm_storeu_ps(h, hi);
                triangleBox.m_Min = Vector3f(l[0], l[1], l[2]);
                triangleBox.m_Max = Vector3f(h[0], h[1], h[2]);
                first += sources[s].mesh->GetVertexCount();
            }
        }
        FinishNewVerticesFromScript(channels, channelCount, filled, vertexBox);
        // SetTrianglesFromScript(-1, ...): one sub-mesh, the triangles with bounds.
        if (filled)
        {
            SetSubMeshCount(1, false);
            return SetIndicesMeasured(triangles.get(), uint32_t(triangleCount), 0, kPrimitiveTriangles,
                                      kMarkCollisionStale, &triangleBox);
        }
    }
    else
    {
        // Any other mesh takes the joined arrays through the setters.
        std::vector<uint8_t> arrays[kShaderChannelCount];
        ChannelIterator to[kShaderChannelCount] = {};
        for (uint32_t i = 0; i < channelCount; ++i)
        {
            const int32_t c = channels[i].channel;
            const uint32_t size = 4u * kCombinedDimensions[c];
            arrays[c].resize(size_t(total) * size);
            to[c] = {arrays[c].data(), size};
            channels[i].data = total > 0 ? arrays[c].data() : nullptr;
            channels[i].count = total;
        }
        uint32_t first = 0;
        for (uint32_t s = 0; s < sourceCount; ++s)
        {
            WriteCombinedSource(*sources[s].mesh, sources[s].matrix, channelMask, to, first, nullptr, scratch);
            first += sources[s].mesh->GetVertexCount();
        }
        if (!empty)
        {
            // Clearing keeps the bounds; with no vertices coming, nothing else would measure them.
            Clear(false);
            if (total == 0)
                RecalculateBounds();
        }
        SetChannelsFromScript(channels, channelCount);
    }
    return SetTrianglesFromScript(-1, kPrimitiveTriangles, triangles.get(), uint32_t(triangleCount), true);
}
