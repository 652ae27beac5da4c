#pragma once
// The walkable surface of a tile as carving needs it. The polygons of a tile are flat outlines;
// their detail triangles carry the surface's real height. Carving uses them to find where an
// obstacle meets the ground (BuildDetailHulls), to give new vertices their ground height
// (PickDetailPolyHeight) and to give every carved polygon detail triangles cut out of its source
// polygon's (ClipDetailMeshes).
//
//     DetailMesh detail;
//     BuildDetailMesh(detail, tile, center);                 // relative to the tile centre
//     float y = PickDetailPolyHeight(detail, polygon, p);
//
// Polygons with more than six detail triangles get a bounding-volume tree over them; the queries
// hand triangles to a callback in batches of up to 32.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/DynamicMesh.h"
#include "Runtime/Navigation/NavMeshTypes.h"

// The sections of a tile blob, read in place.
struct NavTileView
{
    const dtTileHeader* header = nullptr;
    const float* verts = nullptr;
    const dtNavPoly* polys = nullptr;
    const dtDetailSubMesh* detailMeshes = nullptr;
    const float* detailVerts = nullptr;
    const dtDetailTri* detailTris = nullptr;
};
// False when the blob is not a whole tile of this format (size, counts and every index checked).
bool ReadTileView(const uint8_t* blob, int32_t size, NavTileView& view);

struct DetailMesh
{
    struct PolygonRecord
    {
        int32_t vertexBase;  // first entry of the polygon in vertices
        int32_t vertexCount; // its own vertices and then its detail vertices
        int32_t triangleBase;
        int32_t triangleCount;
        int32_t nodeBase;
        int32_t nodeCount; // 0: no tree
    };
    struct Node
    {
        Vector3f bmin;
        Vector3f bmax;
        int32_t i; // >= 0: leaf holding triangle i of the polygon; < 0: -i nodes below it
    };
    std::vector<Vector3f> vertices;
    std::vector<dtDetailTri> triangles;
    std::vector<PolygonRecord> polygons;
    std::vector<Node> nodes;
};

class QueryDetailBVTreeCallback
{
public:
    virtual ~QueryDetailBVTreeCallback() = default;
    // Up to 32 indices into the detail mesh's triangles.
    virtual void ProcessTriangles(const DetailMesh& mesh, const DetailMesh::PolygonRecord& record,
                                  const int32_t* triangles, int count) = 0;
};

// One polygon's detail triangles cut to a carved polygon of the dynamic mesh (vertices in world
// space once ClipDetailMeshes returns).
struct ClippedDetailMesh
{
    int32_t polygon;
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> triangles; // three per triangle, into vertices
};

void BuildDetailMesh(DetailMesh& mesh, const NavTileView& tile, const float* center);
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMesh::PolygonRecord& record, const Vector3f& bmin,
                       const Vector3f& bmax, QueryDetailBVTreeCallback& callback);
float PickDetailPolyHeight(const DetailMesh& mesh, int polygon, const Vector3f& point);
void BuildDetailHulls(std::vector<DynamicMesh::DetailHull>& hulls, const std::vector<Plane>& planes,
                      const MinMaxAABB& box, const DetailMesh& mesh, const NavTileView& tile);
void ClipDetailMeshes(std::vector<std::unique_ptr<ClippedDetailMesh>>& out, const DynamicMesh& dynamicMesh,
                      const DetailMesh& mesh, const float* center, float weld);
// -1 all inside (unchanged), 1 all outside (the caller empties it), 0 cut.
int ClipPolygonByPlane(std::vector<Vector3f>& polygon, const Plane& plane);
void ClipPolygonByPlanes(std::vector<Vector3f>& polygon, const std::vector<Plane>& planes);
