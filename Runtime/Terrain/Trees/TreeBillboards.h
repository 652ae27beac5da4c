#pragma once
// Tree billboard meshes: one camera-facing quad per tree, its four vertices at the tree's world
// position and the corner offsets in the texture coordinates, which the billboard shader opens
// out along the atlas camera's axes. Partition leaves drawn whole keep one mesh whose vertices
// stay and whose quads are re-ordered back to front for the nine regions a camera can be in
// around the leaf; the trees of leaves that reach into the near range are re-batched every frame.
//
//     TreeBillboardContext context{&database, &atlas.GetRectangles(), size, position, linear};
//     Mesh* mesh = CreateTreeBillboardMesh("tree billboard");
//     FillTreeBillboardMesh(*mesh, context, indices.data(), indices.size(), false);
//     SortTreeBillboardQuads(*mesh, database, indices.data(), indices.size(), direction);
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class Mesh;
class TreeDatabase;
struct TreeInstance;

struct TreeBillboardContext
{
    const TreeDatabase* database;
    const dynamic_array<Vector4f>* rectangles; // the atlas's, one per prototype
    Vector3f terrainSize;
    Vector3f terrainPosition;
    bool linearColorSpace;
};

struct TreeBillboardVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
};
static_assert(sizeof(TreeBillboardVertex) == 32, "a billboard vertex is 32 bytes");

// The nine directions leaves sort along, by the camera's region around the leaf (index 4, the
// camera above the leaf, does not sort).
extern const Vector3f kTreeSortDirections[9];
int32_t TreeSortDirectionIndex(const Vector3f& camera, const Vector3f& boundsMin, const Vector3f& boundsMax);

// The tint of a tree's billboard: colour times lightmap colour, through the sRGB curve in linear
// colour space.
ColorRGBA32 TreeBillboardColor(const ColorRGBA32& color, const ColorRGBA32& lightmapColor, bool linear);
// A tree's world position.
Vector3f TreeWorldPosition(const TreeInstance& tree, const Vector3f& terrainSize, const Vector3f& terrainPosition);
// The four corners of one tree's quad; false for a tree of a prototype not in the database.
bool MakeTreeBillboardQuad(const TreeBillboardContext& context, const TreeInstance& tree,
                           TreeBillboardVertex corners[4], AABB* bounds);

// A hidden, unsaved mesh for billboards.
Mesh* CreateTreeBillboardMesh(const char* name);
// One quad per listed instance (indices into the database's instances), in list order; with
// `withIndices` the quads are indexed in that order too. At most 16383 quads.
void FillTreeBillboardMesh(Mesh& mesh, const TreeBillboardContext& context, const int32_t* instances, size_t count,
                           bool withIndices);
// The quad order of a sort direction: ascending direction · terrain-space position, list order
// for direction 4 and for equal keys.
void TreeBillboardQuadOrder(const TreeDatabase& database, const int32_t* instances, size_t count, int32_t direction,
                            std::vector<uint32_t>& order);
// Indexes the mesh's quads (filled from the same list) in the direction's order.
void SortTreeBillboardQuads(Mesh& mesh, const TreeDatabase& database, const int32_t* instances, size_t count,
                            int32_t direction);
