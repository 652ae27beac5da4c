// The shape module's mesh sources: the triangle cache of a mesh, a mesh renderer's or a skinned
// mesh renderer's mesh, the snapshot an update holds, and vertex, edge and triangle placement.

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/TriStripper.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleFastMath.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

template<class T>
T* ResolveAs(const PPtr<Object>& reference)
{
    Object* object = reference.Resolve();
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}

Mesh* MeshOfID(int32_t instanceID)
{
    Object* object = ResolvePPtrInstanceID(instanceID);
    return object != nullptr && object->IsDerivedFrom<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

// "_Color", else "_TintColor", of the renderer's material j; white without either.
ColorRGBA32 MaterialColor(Renderer& renderer, int32_t j)
{
    if (j >= renderer.GetMaterialCount())
        return kWhite;
    Object* object = ResolvePPtrInstanceID(renderer.GetMaterialInstanceID(j));
    if (object == nullptr || !object->IsDerivedFrom<Material>())
        return kWhite;
    Material& material = *static_cast<Material*>(object);
    static const FastPropertyName kColor("_Color"), kTintColor("_TintColor");
    if (material.HasProperty(kColor))
        return ColorRGBA32(material.GetColor(kColor));
    if (material.HasProperty(kTintColor))
        return ColorRGBA32(material.GetColor(kTintColor));
    return kWhite;
}

// The mesh's streams as the samplers read them: positions always, normals and colours when the
// mesh has them in the formats the samplers read.
struct MeshStreams
{
    ChannelIterator position, normal, color;
    bool hasNormals, hasColors;

    explicit MeshStreams(const VertexData& vertices)
    {
        position = vertices.GetChannelIterator(kShaderChannelVertex, 0);
        const ChannelInfo& n = vertices.GetChannel(kShaderChannelNormal);
        hasNormals = vertices.HasChannel(kShaderChannelNormal) && n.format == kChannelFormatFloat && n.dimension >= 3;
        normal = vertices.GetChannelIterator(kShaderChannelNormal, 0);
        const ChannelInfo& c = vertices.GetChannel(kShaderChannelColor);
        hasColors = vertices.HasChannel(kShaderChannelColor) && c.format == kChannelFormatUNorm8 && c.dimension == 4;
        color = vertices.GetChannelIterator(kShaderChannelColor, 0);
    }
};

inline const float* At(const ChannelIterator& it, uint32_t vertex)
{
    return reinterpret_cast<const float*>(it.pointer + size_t(vertex) * it.stride);
}

// M = Σ weight · bone over the vertex's influences (1, 2 or 4 as the record says).
void SkinMatrix(const SkinMeshInfo& info, uint32_t vertex, float m[16])
{
    std::memset(m, 0, 16 * sizeof(float));
    auto add = [&](int32_t bone, float weight) {
        if (bone < 0 || bone >= info.boneCount)
            return;
        const float* b = info.boneMatrices[bone].GetPtr();
        for (int e = 0; e < 16; ++e)
            m[e] += b[e] * weight;
    };
    if (info.bonesPerVertex == 1)
        add(static_cast<const int32_t*>(info.boneInfluences)[vertex], 1.0f);
    else if (info.bonesPerVertex == 2)
    {
        const TwoBoneInfluence& i = static_cast<const TwoBoneInfluence*>(info.boneInfluences)[vertex];
        add(i.boneIndex0, i.weight0);
        add(i.boneIndex1, i.weight1);
    }
    else
    {
        const BoneInfluence& i = static_cast<const BoneInfluence*>(info.boneInfluences)[vertex];
        for (int k = 0; k < 4; ++k)
            add(i.boneIndex[k], i.weight[k]);
    }
}

// One channel of the blended colour: Σ corner · trunc(w · 255) / 255 rounded, saturating.
uint8_t BlendChannel(const uint8_t corner[3], const int factor[3])
{
    uint32_t sum = 0;
    for (int k = 0; k < 3; ++k)
    {
        const uint32_t p = uint32_t(corner[k]) * uint32_t(factor[k]) + 128u;
        sum = std::min<uint32_t>(sum + ((p + (p >> 8)) >> 8), 255u);
    }
    return static_cast<uint8_t>(sum);
}
} // namespace

void ShapeModule::ClampMaterialIndex()
{
    if (m_CachedMesh == nullptr)
        return;
    const int32_t subMeshes = m_CachedMesh->GetSubMeshCount();
    if (subMeshes == 0)
        meshMaterialIndex = meshMaterialIndex >= 0 ? -1 : meshMaterialIndex;
    else
        meshMaterialIndex = std::min(std::max(meshMaterialIndex, 0), subMeshes - 1);
}

void ShapeModule::UnlinkMeshUser()
{
    if (m_UserOfMeshID != 0 && m_Owner != nullptr)
        if (Mesh* linked = MeshOfID(m_UserOfMeshID))
            linked->RemoveUser(m_Owner);
    m_UserOfMeshID = 0;
}

void ShapeModule::RefreshMeshSource()
{
    m_CachedMesh = nullptr;
    meshBoundsCenter = meshBoundsExtents = Vector3f(0, 0, 0);
    Renderer* renderer = nullptr;
    if (type == kShapeMeshRenderer)
    {
        if (MeshRenderer* source = ResolveAs<MeshRenderer>(meshRenderer))
        {
            renderer = source;
            m_CachedMesh = MeshOfID(source->GetSharedMesh());
        }
    }
    else if (type == kShapeSkinnedMeshRenderer)
    {
        if (SkinnedMeshRenderer* source = ResolveAs<SkinnedMeshRenderer>(skinnedMeshRenderer))
        {
            renderer = source;
            m_CachedMesh = source->GetMesh();
        }
    }
    else
    {
        m_CachedMesh = ResolveAs<Mesh>(mesh);
        // A mesh without sub-meshes has no stored bounds: the zero box.
        if (m_CachedMesh != nullptr && m_CachedMesh->GetSubMeshCount() > 0)
        {
            const AABB& bounds = m_CachedMesh->GetSubMesh(0).localAABB;
            meshBoundsCenter = bounds.m_Center;
            meshBoundsExtents = bounds.m_Extent;
        }
    }
    if (renderer != nullptr)
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        meshBoundsCenter = bounds.m_Center;
        meshBoundsExtents = bounds.m_Extent;
    }
    if (m_CachedMesh != nullptr)
    {
        UnlinkMeshUser();
        if (m_Owner != nullptr)
        {
            m_CachedMesh->AddUser(m_Owner);
            m_UserOfMeshID = m_CachedMesh->GetInstanceID();
        }
        ClampMaterialIndex();
    }
    UpdateMeshCache();
}

void ShapeModule::UpdateMeshCache()
{
    m_Triangles.resize_uninitialized(0);
    m_TotalTriangleArea = 0.0f;
    if (m_CachedMesh == nullptr)
        return;
    Mesh& source = *m_CachedMesh;
    const int32_t subMeshes = source.GetSubMeshCount();
    auto selected = [&](int32_t j) { return !useMeshMaterialIndex || j == meshMaterialIndex; };
    // Counting pass: a sub-mesh without indices or of another topology gives the mesh up.
    size_t total = 0;
    for (int32_t j = 0; j < subMeshes; ++j)
    {
        if (!selected(j))
            continue;
        const SubMesh& sub = source.GetSubMesh(j);
        const uint16_t* indices = source.GetSubMeshIndexData(j);
        if (indices == nullptr || (sub.topology != kPrimitiveTriangles && sub.topology != kPrimitiveTriangleStrip))
        {
            m_CachedMesh = nullptr;
            return;
        }
        total += sub.topology == kPrimitiveTriangles ? sub.indexCount / 3
                                                     : size_t(CountTrianglesInStrip(indices, int(sub.indexCount)));
    }
    ChannelIterator positions = source.GetTypedChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (positions.pointer == nullptr)
    {
        m_CachedMesh = nullptr;
        return;
    }
    if (m_Triangles.capacity() < total)
        m_Triangles.reserve(total);
    m_Triangles.resize_uninitialized(total);
    const bool materialColors = useMeshColors && (type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer);
    Renderer* renderer = nullptr;
    if (materialColors)
        renderer = type == kShapeMeshRenderer
                       ? static_cast<Renderer*>(ResolveAs<MeshRenderer>(meshRenderer))
                       : static_cast<Renderer*>(ResolveAs<SkinnedMeshRenderer>(skinnedMeshRenderer));
    auto point = [&](uint16_t v) {
        const float* p = At(positions, v);
        return Vector3f(p[0], p[1], p[2]);
    };
    size_t next = 0;
    dynamic_array<uint16_t> strip(kMemTempAlloc);
    for (int32_t j = 0; j < subMeshes; ++j)
    {
        if (!selected(j))
            continue;
        const SubMesh& sub = source.GetSubMesh(j);
        const ColorRGBA32 color = renderer != nullptr ? MaterialColor(*renderer, j) : kWhite;
        const uint16_t* list = source.GetSubMeshIndexData(j);
        size_t triangles = sub.indexCount / 3;
        if (sub.topology == kPrimitiveTriangleStrip)
        {
            strip.resize_uninitialized(0);
            DestripifyToArray(list, int(sub.indexCount), strip);
            list = strip.data();
            triangles = strip.size() / 3;
        }
        // AppendTriangles: one record a triangle, in order, their areas added up.
        for (size_t t = 0; t < triangles && next < total; ++t, ++next)
        {
            ShapeTriangle& record = m_Triangles[next];
            record.color = color;
            record.index[0] = list[3 * t];
            record.index[1] = list[3 * t + 1];
            record.index[2] = list[3 * t + 2];
            record.area = TriangleArea3D(point(record.index[0]), point(record.index[1]), point(record.index[2]));
            m_TotalTriangleArea += record.area;
        }
    }
    std::stable_sort(m_Triangles.begin(), m_Triangles.end(),
                     [](const ShapeTriangle& a, const ShapeTriangle& b) { return a.area > b.area; });
}

void ShapeModule::ResolveMeshSource(const Matrix4x4f& worldToLocal)
{
    if (!IsMeshType() || m_SharedMeshData != nullptr)
        return;
    if (type == kShapeMeshRenderer && ResolveAs<MeshRenderer>(meshRenderer) == nullptr)
    {
        m_CachedMesh = nullptr;
        meshBoundsCenter = meshBoundsExtents = Vector3f(0, 0, 0);
    }
    SkinnedMeshRenderer* skinned =
        type == kShapeSkinnedMeshRenderer ? ResolveAs<SkinnedMeshRenderer>(skinnedMeshRenderer) : nullptr;
    if (type == kShapeSkinnedMeshRenderer && skinned == nullptr)
    {
        m_CachedMesh = nullptr;
        meshBoundsCenter = meshBoundsExtents = Vector3f(0, 0, 0);
    }
    if (m_CachedMesh == nullptr)
        RefreshMeshSource();
    if (m_CachedMesh != nullptr)
        m_SharedMeshData = m_CachedMesh->AcquireSharedMeshData();
    if (skinned != nullptr)
        m_SkinInfo = SkinnedMeshRenderer::PrepareSkinningForShape(*skinned, worldToLocal);
}

void ShapeModule::Clear()
{
    if (m_SharedMeshData != nullptr)
        m_SharedMeshData->Release(kMemVertexData);
    m_SharedMeshData = nullptr;
    if (m_SkinInfo != nullptr)
        SkinMeshInfo::Free(m_SkinInfo);
    m_SkinInfo = nullptr;
}

void ShapeModule::Cleanup()
{
    UnlinkMeshUser();
}

// ---- Sampling -----------------------------------------------------------------------------

void ShapeModule::ReadTriangleCorner(const uint32_t record[4], const uint32_t corner[4], float position[12],
                                     float normal[12], ColorRGBA32 color[4]) const
{
    const MeshStreams streams(m_SharedMeshData->m_VertexData);
    uint32_t vertex[4];
    for (int k = 0; k < 4; ++k)
    {
        vertex[k] = m_Triangles[record[k]].index[corner[k]];
        const float* p = At(streams.position, vertex[k]);
        for (int c = 0; c < 3; ++c)
        {
            position[4 * c + k] = p[c];
            normal[4 * c + k] = streams.hasNormals ? At(streams.normal, vertex[k])[c] : 0.0f;
        }
        if (streams.hasColors)
            std::memcpy(&color[k], streams.color.pointer + size_t(vertex[k]) * streams.color.stride, 4);
        else
            color[k] = kWhite;
    }
    if (m_SkinInfo == nullptr)
        return;
    const SkinMeshInfo& info = *m_SkinInfo;
    if (info.blendShapeCount > 0 && info.blendShapes != nullptr)
        ApplyBlendShapesToFourVertices(info, vertex, position, normal);
    if (info.boneCount <= 0 || info.boneInfluences == nullptr)
        return;
    for (int k = 0; k < 4; ++k)
    {
        float m[16];
        SkinMatrix(info, vertex[k], m);
        const float px = position[k], py = position[4 + k], pz = position[8 + k];
        const float nx = normal[k], ny = normal[4 + k], nz = normal[8 + k];
        for (int c = 0; c < 3; ++c)
        {
            position[4 * c + k] = m[c] * px + m[4 + c] * py + m[8 + c] * pz + m[12 + c];
            normal[4 * c + k] = m[c] * nx + m[4 + c] * ny + m[8 + c] * nz;
        }
    }
}

void ShapeModule::PickByArea(uint32_t record[4])
{
    const float4 u = Random01(random.Get4());
    const float4 target = m_TotalTriangleArea * (1.0f - u);
    // Rounding can leave the running sum below a target (the total was summed in another
    // order): the last record then.
    const uint32_t last = uint32_t(m_Triangles.size() - 1);
    for (int k = 0; k < 4; ++k)
        record[k] = last;
    // One scan for the four lanes: a lane takes the first record whose running sum reaches its
    // target; the scan ends when every lane has one.
    int open = 0xF;
    float sum = 0.0f;
    const ShapeTriangle* triangles = m_Triangles.data();
    for (uint32_t t = 0; t <= last; ++t)
    {
        sum += triangles[t].area;
        const int reached = _mm_movemask_ps(_mm_cmpge_ps(_mm_set1_ps(sum), ToM128(target))) & open;
        if (reached == 0)
            continue;
        for (int k = 0; k < 4; ++k)
            if (reached & (1 << k))
                record[k] = t;
        open &= ~reached;
        if (open == 0)
            break;
    }
}

void ShapeModule::FinishSample(const float position[12], const float normal[12], float4 P[3], float4 D[3]) const
{
    for (int c = 0; c < 3; ++c)
    {
        float4 p, n;
        std::memcpy(&p, position + 4 * c, sizeof(p));
        std::memcpy(&n, normal + 4 * c, sizeof(n));
        P[c] = p * meshScale + n * meshNormalOffset;
        D[c] = n;
    }
}

void ShapeModule::SampleMeshVertex(float4 P[3], float4 D[3], ColorRGBA32 color[4])
{
    const uint4 w1 = random.Get4(), w2 = random.Get4();
    const uint32_t count = uint32_t(m_Triangles.size());
    uint32_t record[4], corner[4];
    for (int k = 0; k < 4; ++k)
    {
        record[k] = w1[k] % count;
        corner[k] = w2[k] % 3u;
    }
    float position[12], normal[12];
    ColorRGBA32 vertexColor[4];
    ReadTriangleCorner(record, corner, position, normal, vertexColor);
    const bool meshColors = useMeshColors && MeshStreams(m_SharedMeshData->m_VertexData).hasColors;
    for (int k = 0; k < 4; ++k)
        color[k] = meshColors ? vertexColor[k] : m_Triangles[record[k]].color;
    FinishSample(position, normal, P, D);
}

namespace
{
// Blends the three corners' values with the weights w[corner][lane].
void BlendCorners(const float corners[3][12], const float4 w[3], float out[12])
{
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k)
            out[4 * c + k] =
                corners[0][4 * c + k] * w[0][k] + corners[1][4 * c + k] * w[1][k] + corners[2][4 * c + k] * w[2][k];
}
} // namespace

// The corners of the picked records blended by the weights w[corner]: position, normal and,
// with mesh colours, the colour; shared by edge and triangle placement.
void ShapeModule::BlendCornerSample(const uint32_t record[4], const float4 w[3], float4 P[3], float4 D[3],
                                    ColorRGBA32 color[4]) const
{
    float cornerPosition[3][12], cornerNormal[3][12], position[12], normal[12];
    ColorRGBA32 cornerColor[3][4];
    for (uint32_t j = 0; j < 3; ++j)
    {
        const uint32_t corner[4] = {j, j, j, j};
        ReadTriangleCorner(record, corner, cornerPosition[j], cornerNormal[j], cornerColor[j]);
    }
    BlendCorners(cornerPosition, w, position);
    BlendCorners(cornerNormal, w, normal);
    const bool meshColors = useMeshColors && MeshStreams(m_SharedMeshData->m_VertexData).hasColors;
    for (int k = 0; k < 4; ++k)
    {
        if (!meshColors)
        {
            color[k] = m_Triangles[record[k]].color;
            continue;
        }
        const int factor[3] = {ColorFactor(w[0][k]), ColorFactor(w[1][k]), ColorFactor(w[2][k])};
        for (int ch = 0; ch < 4; ++ch)
        {
            const uint8_t channel[3] = {cornerColor[0][k][ch], cornerColor[1][k][ch], cornerColor[2][k][ch]};
            color[k][ch] = BlendChannel(channel, factor);
        }
    }
    FinishSample(position, normal, P, D);
}

void ShapeModule::SampleMeshEdge(float4 P[3], float4 D[3], ColorRGBA32 color[4])
{
    uint32_t record[4];
    PickByArea(record);
    const float4 s = 3.0f * (1.0f - Random01(random.Get4()));
    auto clamp01 = [](float4 x) { return Select(x < 0.0f, Splat(0.0f), Select(x > 1.0f, Splat(1.0f), x)); };
    // s from 0 to 1 runs from corner 0 to 1, on to corner 2 up to 2, and back to 0 up to 3.
    const float4 w[3] = {clamp01(1.0f - s) + clamp01(s - 2.0f), clamp01(s) - clamp01(s - 1.0f),
                         clamp01(s - 1.0f) - clamp01(s - 2.0f)};
    BlendCornerSample(record, w, P, D, color);
}

void ShapeModule::SampleMeshTriangle(float4 P[3], float4 D[3], ColorRGBA32 color[4])
{
    uint32_t record[4];
    PickByArea(record);
    float4 a = Random01(random.Get4()), b = Random01(random.Get4());
    const int4 over = (a + b) > 1.0f;
    a = Select(over, 1.0f - a, a);
    b = Select(over, 1.0f - b, b);
    const float4 w[3] = {a, b, 1.0f - a - b};
    BlendCornerSample(record, w, P, D, color);
}
