#include "Runtime/Terrain/TerrainRenderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/TerrainData.h"

// ==== Shared buffers ============================================================================

TerrainPatchBuffer* TerrainPatchBuffer::Create(bool vertices)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    GfxBuffer* buffer = vertices ? device.CreateVertexBuffer() : device.CreateIndexBuffer();
    if (buffer == nullptr)
        return nullptr;
    return new (LabeledNew(sizeof(TerrainPatchBuffer), kMemGfxDevice, 16, __FILE__, __LINE__))
        TerrainPatchBuffer(buffer, &device, vertices);
}

TerrainPatchBuffer::~TerrainPatchBuffer()
{
    if (m_Buffer != nullptr && IsGfxDevice() && &GetGfxDevice() == m_Device)
        m_Device->DeleteBuffer(m_Buffer);
}

TerrainPatchBuffer* TerrainPatchBuffer::Unshare(TerrainPatchBuffer* holder)
{
    if (holder == nullptr || holder->GetRefCount() <= 1)
        return holder;
    const bool vertices = holder->m_Vertices;
    holder->Release(kMemGfxDevice);
    return Create(vertices);
}

// ==== Index patterns ============================================================================

namespace
{
constexpr int32_t kSide = TerrainRenderer::kPatchVertices - 1; // 16 cells

struct GridPoint
{
    int32_t i, j;
};

// The patterns are written for the left side and the left-top corner and mapped to the others;
// each mapped triangle gets the winding of the plain quad split.
struct PatternBuilder
{
    std::vector<uint16_t> indices;
    bool mirrorI = false, mirrorJ = false, transpose = false;

    GridPoint Map(GridPoint p) const
    {
        if (transpose)
            std::swap(p.i, p.j);
        if (mirrorI)
            p.i = kSide - p.i;
        if (mirrorJ)
            p.j = kSide - p.j;
        return p;
    }
    void Triangle(GridPoint a, GridPoint b, GridPoint c)
    {
        a = Map(a);
        b = Map(b);
        c = Map(c);
        // The quad split (i, j), (i, j + 1), (i + 1, j + 1) has a negative signed area in (i, j).
        const int32_t area = (b.i - a.i) * (c.j - a.j) - (b.j - a.j) * (c.i - a.i);
        if (area > 0)
            std::swap(b, c);
        for (const GridPoint& p : {a, b, c})
            indices.push_back(uint16_t(p.i * TerrainRenderer::kPatchVertices + p.j));
    }
};

// The stitched column along a side: six fans around the inner vertices at odd positions, using
// the side's even vertices only (left side: columns 0 and 1).
void StitchedSide(PatternBuilder& b)
{
    for (int32_t s = 0; s < 6; ++s)
    {
        const int32_t j = 2 * s;
        b.Triangle({1, j + 2}, {0, j + 2}, {1, j + 3});
        b.Triangle({0, j + 2}, {0, j + 4}, {1, j + 3});
        b.Triangle({0, j + 4}, {1, j + 4}, {1, j + 3});
    }
}

// The left-top corner (columns 0..2, rows 14..16) for the stitched sides.
void Corner(PatternBuilder& b, bool leftStitched, bool topStitched)
{
    if (leftStitched && topStitched)
    {
        b.Triangle({0, 14}, {1, 15}, {1, 14});
        b.Triangle({1, 15}, {2, 16}, {2, 15});
        b.Triangle({0, 16}, {1, 15}, {0, 14});
        b.Triangle({2, 16}, {1, 15}, {0, 16});
    }
    else if (topStitched)
    {
        b.Triangle({0, 16}, {1, 15}, {0, 15});
        b.Triangle({1, 15}, {2, 16}, {2, 15});
        b.Triangle({2, 16}, {1, 15}, {0, 16});
    }
    else if (leftStitched)
    {
        b.Triangle({1, 15}, {1, 14}, {0, 14});
        b.Triangle({0, 16}, {1, 15}, {0, 14});
        b.Triangle({1, 15}, {0, 16}, {1, 16});
    }
}

std::vector<uint16_t> BuildPattern(int32_t mask)
{
    const bool full[4] = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0};
    const bool left = !full[0], right = !full[1], top = !full[2], bottom = !full[3];
    PatternBuilder b;
    // Sides, in the order left, right, top, bottom.
    const struct
    {
        bool stitched, mirrorI, mirrorJ, transpose;
    } sides[4] = {{left, false, false, false},
                  {right, true, false, false},
                  {top, false, true, true},
                  {bottom, false, false, true}};
    for (const auto& side : sides)
    {
        if (!side.stitched)
            continue;
        b.mirrorI = side.mirrorI;
        b.mirrorJ = side.mirrorJ;
        b.transpose = side.transpose;
        StitchedSide(b);
    }
    // Corners: left-top, right-top, left-bottom, right-bottom.
    const struct
    {
        bool horizontal, vertical, mirrorI, mirrorJ;
    } corners[4] = {
        {left, top, false, false}, {right, top, true, false}, {left, bottom, false, true}, {right, bottom, true, true}};
    for (const auto& corner : corners)
    {
        if (!corner.horizontal && !corner.vertical)
            continue;
        b.mirrorI = corner.mirrorI;
        b.mirrorJ = corner.mirrorJ;
        b.transpose = false;
        Corner(b, corner.horizontal, corner.vertical);
    }
    // The interior: every quad not beside a stitched side, rows outer, columns inner.
    b.mirrorI = b.mirrorJ = b.transpose = false;
    const int32_t i0 = left ? 1 : 0, i1 = right ? kSide - 1 : kSide;
    const int32_t j0 = bottom ? 1 : 0, j1 = top ? kSide - 1 : kSide;
    for (int32_t j = j0; j < j1; ++j)
        for (int32_t i = i0; i < i1; ++i)
        {
            b.Triangle({i, j}, {i, j + 1}, {i + 1, j + 1});
            b.Triangle({i, j}, {i + 1, j + 1}, {i + 1, j});
        }
    return b.indices;
}

struct PatternCache
{
    std::mutex lock;
    std::vector<uint16_t> patterns[16];
    bool built[16] = {};
};

PatternCache& GetPatternCache()
{
    static PatternCache* s_Cache = new PatternCache();
    return *s_Cache;
}

// ==== Node renderer pool and the live list =======================================================

struct NodeRendererPool
{
    std::mutex lock;
    MemoryPool pool{true, "QuadTreeNodeRenderer", int(sizeof(QuadTreeNodeRenderer)), 65536, kMemTerrain};
    // The renderers of this frame, so that a terrain renderer that goes can unhook them.
    std::vector<QuadTreeNodeRenderer*> live;
};

NodeRendererPool& GetNodeRendererPool()
{
    static NodeRendererPool* s_Pool = new NodeRendererPool();
    return *s_Pool;
}

// What a patch's render node draws from: its own references, so the renderer may go first.
struct PatchNodeData
{
    VertexDeclaration* declaration;
    TerrainPatchBuffer* vertexBuffer;
    TerrainPatchBuffer* indexBuffer;
    int32_t vertexStride;
    uint32_t indexCount;
};

void DrawPatchRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void*, int32_t)
{
    const auto* data = static_cast<const PatchNodeData*>(queue.GetNode(nodeIndex).kindData);
    if (data == nullptr || !IsGfxDevice() || data->vertexBuffer == nullptr || data->indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const VertexStreamSource stream = {data->vertexBuffer->GetBuffer(), uint32_t(data->vertexStride)};
    DrawBuffersRange range = {};
    range.topology = 0; // triangles
    range.firstIndexByte = 0;
    range.indexCount = data->indexCount;
    range.baseVertex = 0;
    range.firstVertex = 0;
    range.vertexCount = uint32_t(TerrainRenderer::kVertexCount);
    range.instanceCount = 1;
    device.DrawBuffers(data->indexBuffer->GetBuffer(), &stream, 1, &range, 1, data->declaration);
}

void ReleasePatchRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    auto* data = static_cast<PatchNodeData*>(node.kindData);
    if (data == nullptr)
        return;
    if (data->vertexBuffer != nullptr)
        data->vertexBuffer->Release(kMemGfxDevice);
    if (data->indexBuffer != nullptr)
        data->indexBuffer->Release(kMemGfxDevice);
    node.kindData = nullptr;
}

float SquaredDistance(const Vector3f& point, const AABB& box)
{
    return CalculateSqrDistancePointAABB(point, box);
}
} // namespace

PatchIndices GetPatchIndices(int32_t mask)
{
    PatternCache& cache = GetPatternCache();
    mask &= 15;
    std::lock_guard<std::mutex> hold(cache.lock);
    if (!cache.built[mask])
    {
        cache.patterns[mask] = BuildPattern(mask);
        cache.built[mask] = true;
    }
    return PatchIndices{uint32_t(cache.patterns[mask].size()), cache.patterns[mask].data()};
}

// ==== Terrain renderer ==========================================================================

TerrainRenderer::TerrainRenderer(int32_t terrainDataID, const Vector3f& terrainPosition)
    : m_Nodes(kMemTerrain)
    , m_TerrainPosition(terrainPosition)
    , m_TerrainData(terrainDataID)
    , m_FreeVertexBuffers(kMemTerrain)
{
    VertexChannelsLayout layout = {};
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);
    BuildVertexChannelsLayout(mask, kDefaultChannelFormats, layout);
    // Lightmap coordinates are the patch coordinates: the second set reads the same bytes.
    layout.channels[kShaderChannelTexCoord1] = layout.channels[kShaderChannelTexCoord0];
    m_VertexLayout = layout;
    RebuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    ForgetQuadTreeNodeRenderers(*this);
    for (QuadTreeNode& node : m_Nodes)
        ReturnBuffers(node);
    ReleasePooledBuffers();
}

void TerrainRenderer::ReleasePooledBuffers()
{
    for (TerrainPatchBuffer* buffer : m_FreeVertexBuffers)
        buffer->Release(kMemGfxDevice);
    m_FreeVertexBuffers.clear();
    for (TerrainPatchBuffer*& buffer : m_IndexBuffers)
    {
        if (buffer != nullptr)
            buffer->Release(kMemGfxDevice);
        buffer = nullptr;
    }
}

TerrainData* TerrainRenderer::GetData() const
{
    Object* object = Object::IDToPointer(m_TerrainData);
    return object != nullptr && object->IsDerivedFrom<TerrainData>() ? static_cast<TerrainData*>(object) : nullptr;
}

int32_t TerrainRenderer::NodeIndex(int32_t x, int32_t z, int32_t level) const
{
    return m_LevelOffsets[level] + x + z * (1 << (m_Levels - level));
}

void TerrainRenderer::RebuildNodes()
{
    // Renderers of this frame point into the old array.
    ForgetQuadTreeNodeRenderers(*this);
    for (QuadTreeNode& node : m_Nodes)
        ReturnBuffers(node);
    m_Nodes.clear();
    TerrainData* data = GetData();
    m_Levels = data != nullptr ? data->GetHeightmap().GetLevels() : 0;
    if (data == nullptr || data->GetHeightmap().GetMinMaxPatchHeights().empty())
    {
        m_Levels = 0;
        return;
    }
    const Heightmap& map = data->GetHeightmap();
    m_Levels = std::min(m_Levels, kMaxLevels);
    int32_t offset = 0;
    for (int32_t l = 0; l <= m_Levels; ++l)
    {
        m_LevelOffsets[l] = offset;
        offset += 1 << (2 * (m_Levels - l));
    }
    m_Nodes.resize_initialized(size_t(map.GetNodeCount()));
    for (int32_t l = 0; l <= m_Levels; ++l)
    {
        const int32_t n = 1 << (m_Levels - l);
        for (int32_t z = 0; z < n; ++z)
            for (int32_t x = 0; x < n; ++x)
            {
                QuadTreeNode& node = m_Nodes[size_t(NodeIndex(x, z, l))];
                node = QuadTreeNode();
                node.x = x;
                node.z = z;
                node.level = l;
                node.error = map.GetPatchError(x, z, l);
                node.bounds = map.GetPatchBounds(x, z, l);
                node.bounds.m_Center = node.bounds.m_Center + m_TerrainPosition;
            }
    }
}

QuadTreeNode* TerrainRenderer::Child(const QuadTreeNode& node, int32_t i)
{
    if (node.level == 0)
        return nullptr;
    return &m_Nodes[size_t(NodeIndex(2 * node.x + (i & 1), 2 * node.z + (i >> 1), node.level - 1))];
}

float TerrainRenderer::ComputeLODScale(float nearClip, float fieldOfView, float viewportHeight, float pixelError)
{
    // K = n / |n tan(fov / 2)| / (2E / h): a patch is drawn where its error, projected at its
    // nearest point, covers at most E pixels.
    const float halfAngle = 2.0f * ((fieldOfView * 0.5f) / 360.0f) * 3.1415927f;
    return nearClip / std::fabs(nearClip * std::tan(halfAngle)) / ((pixelError + pixelError) / viewportHeight);
}

void TerrainRenderer::SelectLOD(const Camera& camera, int32_t maximumLevel, float pixelError, float baseMapDistance)
{
    const float height = camera.GetScreenViewportRect().height;
    const float scale = ComputeLODScale(camera.GetNear(), camera.GetFov(), height, pixelError);
    Vector3f position(0, 0, 0);
    if (const GameObject* go = camera.GetGameObjectPtr())
        if (const Transform* transform = go->QueryComponent<Transform>())
            position = transform->GetPosition();
    SelectLOD(position, scale, maximumLevel, baseMapDistance);
}

void TerrainRenderer::SelectLOD(const Vector3f& cameraPosition, float lodScale, int32_t maximumLevel,
                                float baseMapDistance)
{
    m_MaximumLevel = maximumLevel < 0 ? 0 : std::min(m_Levels, maximumLevel);
    m_LODScale = lodScale;
    m_CameraPosition = cameraPosition;
    m_BaseMapDistanceSquared = baseMapDistance * baseMapDistance;
    if (!m_Nodes.empty())
        Mark(GetRoot());
}

void TerrainRenderer::SetNear(QuadTreeNode& node) const
{
    SetNear(node, SquaredDistance(m_CameraPosition, node.bounds));
}

void TerrainRenderer::SetNear(QuadTreeNode& node, float d2) const
{
    if (d2 < m_BaseMapDistanceSquared)
        node.flags |= QuadTreeNode::kNear;
    else
        node.flags &= uint8_t(~QuadTreeNode::kNear);
}

void TerrainRenderer::Mark(QuadTreeNode& node)
{
    const float d2 = SquaredDistance(m_CameraPosition, node.bounds);
    const float reach = m_LODScale * node.error;
    if (d2 > reach * reach || node.level == m_MaximumLevel)
    {
        node.state = QuadTreeNode::kDrawn;
        SetNear(node, d2);
        for (int32_t i = 0; i < 4; ++i)
            if (QuadTreeNode* child = Child(node, i))
                HideDescendants(*child);
        return;
    }
    node.state = QuadTreeNode::kSplit;
    for (int32_t i = 0; i < 4; ++i)
        if (QuadTreeNode* child = Child(node, i))
            Mark(*child);
}

void TerrainRenderer::HideDescendants(QuadTreeNode& node)
{
    if (node.state == QuadTreeNode::kHidden)
        return;
    node.state = QuadTreeNode::kHidden;
    for (int32_t i = 0; i < 4; ++i)
        if (QuadTreeNode* child = Child(node, i))
            HideDescendants(*child);
}

QuadTreeNode* TerrainRenderer::FindNode(int32_t x, int32_t z, int32_t level)
{
    if (level < 0 || level > m_Levels || m_Nodes.empty())
        return nullptr;
    TerrainRenderer* at = this;
    int32_t d = 1 << (m_Levels - level);
    if (x == -1 || x == d)
    {
        at = x == -1 ? m_Left : m_Right;
        if (at == nullptr || level > at->m_Levels || at->m_Nodes.empty())
            return nullptr;
        d = 1 << (at->m_Levels - level);
        x = x == -1 ? d - 1 : 0;
    }
    if (z == -1 || z == d)
    {
        TerrainRenderer* next = z == d ? at->m_Top : at->m_Bottom;
        if (next == nullptr || level > next->m_Levels || next->m_Nodes.empty())
            return nullptr;
        const int32_t nd = 1 << (next->m_Levels - level);
        z = z == d ? 0 : nd - 1;
        at = next;
        d = nd;
    }
    if (x < 0 || x >= d || z < 0 || z >= d)
        return nullptr;
    return &at->m_Nodes[size_t(at->NodeIndex(x, z, level))];
}

QuadTreeNode* TerrainRenderer::FindSideNeighbour(const QuadTreeNode& node, int32_t side, TerrainRenderer** owner)
{
    static const int32_t kStep[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    const int32_t d = 1 << (m_Levels - node.level);
    const int32_t x = node.x + kStep[side][0], z = node.z + kStep[side][1];
    TerrainRenderer* at = this;
    if (x < 0)
        at = m_Left;
    else if (x >= d)
        at = m_Right;
    else if (z >= d)
        at = m_Top;
    else if (z < 0)
        at = m_Bottom;
    if (at == nullptr)
        return nullptr;
    QuadTreeNode* found = FindNode(x, z, node.level);
    if (owner != nullptr)
        *owner = at;
    return found;
}

void TerrainRenderer::EnforceNeighbourLevels()
{
    if (!m_Nodes.empty())
        ApplyOneLevelRule(GetRoot());
}

void TerrainRenderer::ApplyOneLevelRule(QuadTreeNode& node)
{
    if (node.state == QuadTreeNode::kHidden)
        return;
    if (node.state == QuadTreeNode::kSplit)
    {
        for (int32_t i = 0; i < 4; ++i)
            if (QuadTreeNode* child = Child(node, i))
                ApplyOneLevelRule(*child);
        return;
    }
    for (int32_t side = 0; side < 4; ++side)
    {
        TerrainRenderer* owner = nullptr;
        QuadTreeNode* neighbour = FindSideNeighbour(node, side, &owner);
        if (neighbour == nullptr || owner == nullptr || neighbour->state != QuadTreeNode::kHidden ||
            neighbour->level == owner->m_Levels)
            continue;
        QuadTreeNode& parent =
            owner->m_Nodes[size_t(owner->NodeIndex(neighbour->x / 2, neighbour->z / 2, neighbour->level + 1))];
        if (parent.state == QuadTreeNode::kHidden)
            owner->ForceSplit(parent);
    }
}

void TerrainRenderer::ForceSplit(QuadTreeNode& node)
{
    if (node.level >= m_Levels)
        return;
    QuadTreeNode& parent = m_Nodes[size_t(NodeIndex(node.x / 2, node.z / 2, node.level + 1))];
    if (parent.state == QuadTreeNode::kHidden)
        ForceSplit(parent);
    if (parent.state != QuadTreeNode::kDrawn)
        return;
    for (int32_t i = 0; i < 4; ++i)
    {
        QuadTreeNode* child = Child(parent, i);
        child->state = QuadTreeNode::kDrawn;
        SetNear(*child);
        for (int32_t k = 0; k < 4; ++k)
            if (QuadTreeNode* grandChild = Child(*child, k))
                HideDescendants(*grandChild);
    }
    for (int32_t i = 0; i < 4; ++i)
        ApplyOneLevelRule(*Child(parent, i));
    parent.state = QuadTreeNode::kSplit;
}

int32_t TerrainRenderer::ComputeStitchMask(const QuadTreeNode& node)
{
    int32_t mask = 0;
    for (int32_t side = 0; side < 4; ++side)
    {
        const QuadTreeNode* neighbour = FindSideNeighbour(node, side, nullptr);
        if (neighbour == nullptr || neighbour->state != QuadTreeNode::kHidden)
            mask |= 1 << side;
    }
    return mask;
}

void TerrainRenderer::SubmitNodes(const TerrainSubmitContext& context)
{
    if (!m_Nodes.empty())
        Submit(GetRoot(), context);
}

void TerrainRenderer::Submit(QuadTreeNode& node, const TerrainSubmitContext& context)
{
    switch (node.state)
    {
        case QuadTreeNode::kDrawn:
        {
            const int32_t mask = ComputeStitchMask(node);
            if (node.previousState != QuadTreeNode::kDrawn)
                node.flags |= QuadTreeNode::kRebuildVertices;
            if (mask != node.stitchMask)
            {
                node.stitchMask = mask;
                node.flags |= QuadTreeNode::kRechooseIndices;
            }
            if (node.previousState == QuadTreeNode::kSplit)
                for (int32_t i = 0; i < 4; ++i)
                    if (QuadTreeNode* child = Child(node, i))
                        Hide(*child);
            AddRenderers(node, context);
            break;
        }
        case QuadTreeNode::kSplit:
            if (node.previousState == QuadTreeNode::kDrawn)
                ReturnBuffers(node);
            for (int32_t i = 0; i < 4; ++i)
                if (QuadTreeNode* child = Child(node, i))
                    Submit(*child, context);
            break;
        default:
            if (node.previousState == QuadTreeNode::kDrawn)
                ReturnBuffers(node);
            else if (node.previousState == QuadTreeNode::kSplit)
                for (int32_t i = 0; i < 4; ++i)
                    if (QuadTreeNode* child = Child(node, i))
                        Hide(*child);
            break;
    }
    node.previousState = node.state;
}

void TerrainRenderer::Hide(QuadTreeNode& node)
{
    if (node.previousState == QuadTreeNode::kSplit)
    {
        for (int32_t i = 0; i < 4; ++i)
            if (QuadTreeNode* child = Child(node, i))
                Hide(*child);
    }
    else if (node.previousState == QuadTreeNode::kDrawn)
        ReturnBuffers(node);
    node.previousState = QuadTreeNode::kHidden;
}

void TerrainRenderer::ReturnBuffers(QuadTreeNode& node)
{
    if (node.vertexBuffer != nullptr)
        m_FreeVertexBuffers.push_back(node.vertexBuffer);
    node.vertexBuffer = nullptr;
    node.indexBuffer = nullptr;
    node.flags &= uint8_t(~(QuadTreeNode::kRebuildVertices | QuadTreeNode::kRechooseIndices));
}

void TerrainRenderer::AddRenderers(QuadTreeNode& node, const TerrainSubmitContext& context)
{
    // The buffers are made here, on the main thread, not when render nodes are filled, which may
    // happen on jobs.
    if (!UpdateNodeBuffers(node))
        return;
    if ((node.flags & QuadTreeNode::kNear) != 0 && context.passCount > 0)
    {
        for (int32_t i = 0; i < context.passCount; ++i)
            QuadTreeNodeRenderer::Create(*this, node, context.passMaterials[i], context);
    }
    else
        QuadTreeNodeRenderer::Create(*this, node, context.baseMapMaterial, context);
}

void TerrainRenderer::ReleaseDrawnNodes()
{
    for (QuadTreeNode& node : m_Nodes)
    {
        if (node.state == QuadTreeNode::kDrawn || node.previousState == QuadTreeNode::kDrawn)
            ReturnBuffers(node);
        node.state = node.previousState = QuadTreeNode::kHidden;
    }
}

void TerrainRenderer::ReleaseRenderResources()
{
    ForgetQuadTreeNodeRenderers(*this);
    for (QuadTreeNode& node : m_Nodes)
    {
        ReturnBuffers(node);
        node.flags |= QuadTreeNode::kRebuildVertices | QuadTreeNode::kRechooseIndices;
    }
    ReleasePooledBuffers();
    m_VertexFormat = nullptr;
    m_VertexFormatDevice = nullptr;
}

float TerrainRenderer::ReadSample(const Heightmap& map, int32_t x, int32_t z) const
{
    // Past a border the linked neighbour's samples are read, the shared border sample skipped;
    // a diagonal corner is reached through the X neighbour first.
    const TerrainRenderer* at = this;
    const Heightmap* heights = &map;
    const auto Resolve = [](const TerrainRenderer* r) -> const Heightmap* {
        const TerrainData* data = r != nullptr ? r->GetData() : nullptr;
        return data != nullptr && !data->GetHeightmap().GetRawHeights().empty() ? &data->GetHeightmap() : nullptr;
    };
    if (x < 0)
    {
        if (const Heightmap* other = Resolve(m_Left))
        {
            at = m_Left;
            heights = other;
            x += other->GetWidth() - 1;
        }
    }
    else if (x >= heights->GetWidth())
    {
        if (const Heightmap* other = Resolve(m_Right))
        {
            x += 1 - heights->GetWidth();
            at = m_Right;
            heights = other;
        }
    }
    if (z < 0)
    {
        if (const Heightmap* other = Resolve(at->m_Bottom))
        {
            heights = other;
            z += other->GetHeight() - 1;
        }
    }
    else if (z >= heights->GetHeight())
    {
        if (const Heightmap* other = Resolve(at->m_Top))
        {
            z += 1 - heights->GetHeight();
            heights = other;
        }
    }
    x = std::clamp(x, 0, heights->GetWidth() - 1);
    z = std::clamp(z, 0, heights->GetHeight() - 1);
    return heights->GetScale().y / Heightmap::kMaxHeight * float(heights->GetRawHeight(x, z));
}

void TerrainRenderer::GeneratePatchVertices(int32_t px, int32_t pz, int32_t level, TerrainPatchVertex* out) const
{
    const TerrainData* data = GetData();
    if (data == nullptr || data->GetHeightmap().GetRawHeights().empty())
        return;
    const Heightmap& map = data->GetHeightmap();
    const Vector3f& scale = map.GetScale();
    const int32_t e = 1 << level;
    const float heightScale = scale.y / Heightmap::kMaxHeight;
    const float du = 1.0f / float(map.GetWidth() - 1), dv = 1.0f / float(map.GetHeight() - 1);
    const float u0 = float(16 * px * e) / float(map.GetWidth() - 1);
    const float v0 = float(16 * pz * e) / float(map.GetHeight() - 1);
    for (int32_t i = 0; i < kPatchVertices; ++i)
        for (int32_t j = 0; j < kPatchVertices; ++j)
        {
            TerrainPatchVertex& v = out[i * kPatchVertices + j];
            const int32_t a = 16 * px + i, w = 16 * pz + j;
            const int32_t sx = a * e, sz = w * e;
            v.position = Vector3f(float(e) * (scale.x * float(a)), heightScale * float(map.GetRawHeight(sx, sz)),
                                  float(e) * (scale.z * float(w)));
            v.uv = Vector2f(u0 + float(e) * du * float(i), v0 + float(e) * dv * float(j));
            // The Sobel normal of the heightmap, its samples read across the borders.
            const auto S = [&](int32_t x, int32_t z) { return ReadSample(map, x, z); };
            const float gx = (S(sx + 1, sz - 1) + 2 * S(sx + 1, sz) + S(sx + 1, sz + 1)) -
                             (S(sx - 1, sz - 1) + 2 * S(sx - 1, sz) + S(sx - 1, sz + 1));
            const float gz = (S(sx - 1, sz + 1) + 2 * S(sx, sz + 1) + S(sx + 1, sz + 1)) -
                             (S(sx - 1, sz - 1) + 2 * S(sx, sz - 1) + S(sx + 1, sz - 1));
            const float dx = gx / scale.x, dz = gz / scale.z;
            const float length = std::sqrt(dx * dx + 64.0f + dz * dz);
            v.normal = Vector3f(-dx / length, 8.0f / length, -dz / length);
        }
}

Mesh* TerrainRenderer::CreatePatchMesh(int32_t x, int32_t z, int32_t level) const
{
    const TerrainData* data = GetData();
    if (data == nullptr || data->GetHeightmap().GetRawHeights().empty() || level < 0 || level > m_Levels)
        return nullptr;
    std::vector<TerrainPatchVertex> vertices(static_cast<size_t>(kVertexCount));
    GeneratePatchVertices(x, z, level, vertices.data());
    std::vector<Vector3f> positions(vertices.size()), normals(vertices.size());
    std::vector<float> uvs(vertices.size() * 2);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        positions[i] = vertices[i].position;
        normals[i] = vertices[i].normal;
        uvs[2 * i] = vertices[i].uv.x;
        uvs[2 * i + 1] = vertices[i].uv.y;
    }
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->SetHideFlags(61);
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetUVs(0, uvs.data(), 2, uint32_t(vertices.size()));
    const PatchIndices pattern = GetPatchIndices(15);
    mesh->SetIndices16(pattern.indices, pattern.count, 0, 0, true);
    mesh->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    return mesh;
}

bool TerrainRenderer::UpdateNodeBuffers(QuadTreeNode& node)
{
    if ((node.flags & QuadTreeNode::kRebuildVertices) != 0 && node.vertexBuffer != nullptr)
    {
        m_FreeVertexBuffers.push_back(node.vertexBuffer);
        node.vertexBuffer = nullptr;
    }
    if ((node.flags & QuadTreeNode::kRebuildVertices) != 0 || node.vertexBuffer == nullptr)
    {
        TerrainPatchBuffer* buffer = nullptr;
        if (!m_FreeVertexBuffers.empty())
        {
            buffer = m_FreeVertexBuffers[0];
            m_FreeVertexBuffers.erase(m_FreeVertexBuffers.begin());
            buffer = TerrainPatchBuffer::Unshare(buffer);
        }
        else
            buffer = TerrainPatchBuffer::Create(true);
        if (buffer == nullptr)
            return false;
        alignas(32) static thread_local TerrainPatchVertex vertices[kVertexCount];
        GeneratePatchVertices(node.x, node.z, node.level, vertices);
        GetGfxDevice().UpdateBuffer(buffer->GetBuffer(), 1, 0, uint32_t(sizeof(vertices)), vertices, 0);
        node.vertexBuffer = buffer;
        node.flags &= uint8_t(~QuadTreeNode::kRebuildVertices);
    }
    if ((node.flags & QuadTreeNode::kRechooseIndices) != 0 || node.indexBuffer == nullptr)
    {
        const int32_t mask = node.stitchMask & 15;
        if (m_IndexBuffers[mask] == nullptr)
        {
            const PatchIndices pattern = GetPatchIndices(mask);
            TerrainPatchBuffer* buffer = TerrainPatchBuffer::Create(false);
            if (buffer == nullptr)
                return false;
            GetGfxDevice().UpdateBuffer(buffer->GetBuffer(), 0, 0, pattern.count * 2u, pattern.indices, 0);
            m_IndexBuffers[mask] = buffer;
            m_IndexCounts[mask] = pattern.count;
        }
        node.indexBuffer = m_IndexBuffers[mask];
        node.flags &= uint8_t(~QuadTreeNode::kRechooseIndices);
    }
    return true;
}

VertexDeclaration* TerrainRenderer::GetVertexDeclaration()
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    if (m_VertexFormat == nullptr || m_VertexFormatDevice != &device)
    {
        m_VertexFormat = device.GetVertexDeclaration(m_VertexLayout);
        m_VertexFormatDevice = &device;
    }
    return m_VertexFormat;
}

// ==== Node renderers ============================================================================

QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create(TerrainRenderer& terrain, QuadTreeNode& node, int32_t materialID,
                                                   const TerrainSubmitContext& context)
{
    NodeRendererPool& pool = GetNodeRendererPool();
    void* memory;
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        memory = pool.pool.AllocateDefault();
    }
    if (memory == nullptr)
        return nullptr;
    auto* renderer = new (memory) QuadTreeNodeRenderer();
    Matrix4x4f matrix;
    matrix.SetTranslate(terrain.GetTerrainPosition());
    AABB local = node.bounds;
    local.m_Center = local.m_Center - terrain.GetTerrainPosition();
    renderer->Initialize(matrix, local, materialID, context.layer, context.castShadows ? 2u : 0u, true);
    renderer->m_Terrain = &terrain;
    renderer->m_Node = &node;
    renderer->SetReflectionProbeUsage(uint32_t(context.reflectionProbeUsage));
    renderer->m_ProbeAnchor = context.probeAnchor;
    RendererData& data = renderer->GetRendererData();
    data.m_LightmapIndex = terrain.m_LightmapIndex;
    data.m_LightmapIndexDynamic = terrain.m_LightmapIndexDynamic;
    data.m_LightmapST = terrain.m_LightmapST;
    data.m_LightmapSTDynamic = terrain.m_LightmapSTDynamic;
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.live.push_back(renderer);
    }
    AddIntermediateRenderer(renderer, context.camera);
    return renderer;
}

void QuadTreeNodeRenderer::Destroy()
{
    NodeRendererPool& pool = GetNodeRendererPool();
    this->~QuadTreeNodeRenderer();
    std::lock_guard<std::mutex> hold(pool.lock);
    auto it = std::find(pool.live.begin(), pool.live.end(), this);
    if (it != pool.live.end())
    {
        *it = pool.live.back();
        pool.live.pop_back();
    }
    pool.pool.Deallocate(this);
}

void QuadTreeNodeRenderer::OnAssetDeleted()
{
    Forget();
}

int32_t QuadTreeNodeRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (m_Terrain == nullptr || m_Node == nullptr || m_Node->vertexBuffer == nullptr || m_Node->indexBuffer == nullptr)
        return -1;
    auto* data = static_cast<PatchNodeData*>(request.cursor->Allocate(sizeof(PatchNodeData)));
    if (data == nullptr)
        return -1;
    const int32_t index = BaseRenderer::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(uint32_t(index));
    data->declaration = m_Terrain->GetVertexDeclaration();
    data->vertexBuffer = m_Node->vertexBuffer;
    data->indexBuffer = m_Node->indexBuffer;
    data->vertexBuffer->AddRef();
    data->indexBuffer->AddRef();
    data->vertexStride = TerrainRenderer::kVertexStride;
    data->indexCount = GetPatchIndices(m_Node->stitchMask).count;
    node.kindData = data;
    node.drawOne = &DrawPatchRenderNode;
    node.cleanup = &ReleasePatchRenderNode;
    return index;
}

void ForgetQuadTreeNodeRenderers(TerrainRenderer& terrain)
{
    NodeRendererPool& pool = GetNodeRendererPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    for (QuadTreeNodeRenderer* renderer : pool.live)
        if (renderer->GetTerrainRenderer() == &terrain)
            renderer->Forget();
}
