#include "Runtime/Terrain/Trees/TreeBillboards.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TreeDatabase.h"

const Vector3f kTreeSortDirections[9] = {
    Vector3f(-1, 0, 1), Vector3f(0, 0, 1),   Vector3f(1, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 0, 0),
    Vector3f(1, 0, 0),  Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1),
};

int32_t TreeSortDirectionIndex(const Vector3f& camera, const Vector3f& boundsMin, const Vector3f& boundsMax)
{
    const int32_t column = camera.x > boundsMax.x ? 2 : (camera.x > boundsMin.x ? 1 : 0);
    const int32_t row = camera.z > boundsMax.z ? 0 : (camera.z > boundsMin.z ? 3 : 6);
    return column + row;
}

ColorRGBA32 TreeBillboardColor(const ColorRGBA32& color, const ColorRGBA32& lightmapColor, bool linear)
{
    const uint8_t c[4] = {color.r, color.g, color.b, color.a};
    const uint8_t l[4] = {lightmapColor.r, lightmapColor.g, lightmapColor.b, lightmapColor.a};
    uint8_t out[4];
    for (int i = 0; i < 4; ++i)
    {
        float v = (float(c[i]) / 255.0f) * (float(l[i]) / 255.0f);
        if (linear && i < 3)
            v = GammaToLinearSpace(v);
        v = std::clamp(v, 0.0f, 1.0f);
        out[i] = uint8_t(std::lround(v * 255.0f));
    }
    return ColorRGBA32(out[0], out[1], out[2], out[3]);
}

Vector3f TreeWorldPosition(const TreeInstance& tree, const Vector3f& size, const Vector3f& position)
{
    return Vector3f(tree.position.x * size.x + position.x, tree.position.y * size.y + position.y,
                    tree.position.z * size.z + position.z);
}

bool MakeTreeBillboardQuad(const TreeBillboardContext& context, const TreeInstance& tree,
                           TreeBillboardVertex corners[4], AABB* bounds)
{
    const std::vector<TreeDatabase::Prototype>& prototypes = context.database->GetPrototypes();
    if (tree.index < 0 || size_t(tree.index) >= prototypes.size() || size_t(tree.index) >= context.rectangles->size())
        return false;
    const TreeDatabase::Prototype& p = prototypes[size_t(tree.index)];
    const Vector4f& rect = (*context.rectangles)[size_t(tree.index)];
    const float S = tree.widthScale * p.scale.x, H = tree.heightScale * p.scale.y;
    const float h = p.treeHeight, top = p.treeVisibleHeight, w = p.treeWidth;
    const float largest = std::max(h, w);
    const float pad = (largest - h) * 0.5f;
    const Vector3f world = TreeWorldPosition(tree, context.terrainSize, context.terrainPosition);
    const ColorRGBA32 tint = TreeBillboardColor(tree.color, tree.lightmapColor, context.linearColorSpace);
    for (int k = 0; k < 4; ++k)
    {
        const bool right = (k & 1) != 0, upper = (k & 2) != 0;
        TreeBillboardVertex& v = corners[k];
        v.position = world;
        v.color = tint;
        v.uv0 = Vector2f(right ? rect.x + rect.z : rect.x, (upper ? 0.5f : -0.5f) * S * largest);
        v.uv1 = Vector2f((right ? 0.5f : -0.5f) * S * w, upper ? H * (top + pad) : -H * (h - top + pad));
    }
    if (bounds != nullptr)
        *bounds = AABB(Vector3f(world.x, world.y + H * (top - h * 0.5f), world.z),
                       Vector3f(0.5f * S * w, 0.5f * H * h, 0.5f * S * w));
    return true;
}

Mesh* CreateTreeBillboardMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    mesh->SetHideFlags(61);
    mesh->SetName(name);
    return mesh;
}

namespace
{
constexpr size_t kMaxQuads = 16383;

void SetQuadIndices(Mesh& mesh, const std::vector<uint32_t>& order)
{
    std::vector<uint16_t> indices;
    indices.reserve(order.size() * 6);
    for (uint32_t k : order)
    {
        const uint16_t b = uint16_t(k * 4);
        const uint16_t quad[6] = {
            b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)};
        indices.insert(indices.end(), quad, quad + 6);
    }
    const AABB bounds = mesh.GetBounds();
    mesh.SetIndices16(indices.empty() ? nullptr : indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles,
                      false);
    // The quads' own box, not the box of their shared base points.
    mesh.SetBounds(bounds);
}
} // namespace

void FillTreeBillboardMesh(Mesh& mesh, const TreeBillboardContext& context, const int32_t* instances, size_t count,
                           bool withIndices)
{
    count = std::min(count, kMaxQuads);
    const dynamic_array<TreeInstance>& trees = context.database->GetInstances();
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colours;
    std::vector<Vector2f> uv0, uv1;
    positions.reserve(count * 4);
    colours.reserve(count * 4);
    uv0.reserve(count * 4);
    uv1.reserve(count * 4);
    bool any = false;
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    for (size_t i = 0; i < count; ++i)
    {
        TreeBillboardVertex quad[4];
        AABB box;
        const TreeInstance* tree =
            instances[i] >= 0 && size_t(instances[i]) < trees.size() ? &trees[size_t(instances[i])] : nullptr;
        if (tree == nullptr || !MakeTreeBillboardQuad(context, *tree, quad, &box))
        {
            // A quad of no size keeps the slots of the others.
            for (TreeBillboardVertex& v : quad)
                v = TreeBillboardVertex{Vector3f(0, 0, 0), ColorRGBA32(0, 0, 0, 0), Vector2f(0, 0), Vector2f(0, 0)};
        }
        else
        {
            const Vector3f bmin = box.GetCenter() - box.GetExtent(), bmax = box.GetCenter() + box.GetExtent();
            if (!any)
            {
                lo = bmin;
                hi = bmax;
                any = true;
            }
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = std::min(lo[a], bmin[a]);
                hi[a] = std::max(hi[a], bmax[a]);
            }
        }
        for (const TreeBillboardVertex& v : quad)
        {
            positions.push_back(v.position);
            colours.push_back(v.color);
            uv0.push_back(v.uv0);
            uv1.push_back(v.uv1);
        }
    }
    // Indices first: shrinking the vertices must not leave indices pointing past them.
    mesh.SetIndices16(nullptr, 0, 0, kPrimitiveTriangles, false);
    const uint32_t n = uint32_t(positions.size());
    mesh.SetVertices(n != 0 ? positions.data() : nullptr, n);
    if (n != 0)
    {
        mesh.SetColors32(colours.data(), n);
        mesh.SetUVs(0, &uv0[0].x, 2, n);
        mesh.SetUVs(1, &uv1[0].x, 2, n);
    }
    mesh.SetBounds(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f));
    if (withIndices)
    {
        std::vector<uint32_t> order(count);
        for (size_t i = 0; i < count; ++i)
            order[i] = uint32_t(i);
        SetQuadIndices(mesh, order);
    }
}

void TreeBillboardQuadOrder(const TreeDatabase& database, const int32_t* instances, size_t count, int32_t direction,
                            std::vector<uint32_t>& order)
{
    count = std::min(count, kMaxQuads);
    order.resize(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = uint32_t(i);
    if (direction == 4 || direction < 0 || direction > 8)
        return;
    const Vector3f d = kTreeSortDirections[direction];
    const dynamic_array<TreeInstance>& trees = database.GetInstances();
    std::vector<float> keys(count, 0.0f);
    for (size_t i = 0; i < count; ++i)
        if (instances[i] >= 0 && size_t(instances[i]) < trees.size())
        {
            const Vector3f& p = trees[size_t(instances[i])].position;
            keys[i] = d.x * p.x + d.y * p.y + d.z * p.z;
        }
    // Stable: equal keys keep list order, so the pictures stay the same from run to run.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
}

void SortTreeBillboardQuads(Mesh& mesh, const TreeDatabase& database, const int32_t* instances, size_t count,
                            int32_t direction)
{
    std::vector<uint32_t> order;
    TreeBillboardQuadOrder(database, instances, count, direction, order);
    SetQuadIndices(mesh, order);
}
