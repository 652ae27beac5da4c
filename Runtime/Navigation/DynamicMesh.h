#pragma once
// DynamicMesh: the editable polygon mesh in which carving cuts one tile. It starts as a copy of
// the tile's vertices and polygons, cuts the listed polygons by convex vertical prisms, replaces
// each cut polygon by convex pieces of at most six vertices covering the polygon minus the prism,
// welds the new vertices, removes slivers and repeated vertices, and rebuilds the neighbour codes
// between its polygons.
//
//     DynamicMesh mesh(tileSize * 6.1035156e-5f);         // weld distance
//     for (...) mesh.AddVertex(tileVertex - tileCenter);     // mesh vertex i is tile vertex i
//     for (...) mesh.AddPolygon(poly.verts, poly.vertCount, index);
//     if (mesh.ClipPolygons(hulls)) mesh.Cleanup();
//
// Coordinates are relative to the tile centre. One instance lives in one carving job.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Vector3.h"

// Points welded by distance through a spatial hash: FindOrAdd answers the nearest point closer
// than the weld distance, or appends the new one. The table size and the hash's multipliers are
// the owner's.
class NavWeldHash
{
public:
    NavWeldHash(float weldDistance, int bucketCount, int mx, int my, int mz, std::vector<Vector3f>& points);
    void Clear();
    // Appends p without searching.
    int Add(const Vector3f& p);
    int FindOrAdd(const Vector3f& p);
    float GetWeldDistance() const { return m_Weld; }

private:
    int Cell(float v) const;
    uint32_t Bucket(int xi, int yi, int zi) const;

    float m_Weld;
    float m_CellSize;
    int m_Mask;
    int m_Multipliers[3];
    std::vector<Vector3f>& m_Points;
    std::vector<int32_t> m_Next;
    std::vector<int32_t> m_Heads;
};

class DynamicMesh
{
public:
    // The prism that cuts: inside every plane (signed distance <= 0), and the baked polygons it may cut.
    struct DetailHull
    {
        std::vector<Plane> planes;
        std::vector<int32_t> polygons;
    };
    enum PolygonStatus : uint8_t
    {
        kUnchanged = 0, // copied from the tile
        kCarved = 1,    // made by cutting
    };
    struct Polygon
    {
        uint16_t neighbours[6]; // 0 = none; else index + 1 of the polygon across edge j
        uint16_t vertices[6];
        uint8_t count;
        uint8_t status;
    };

    explicit DynamicMesh(float weldDistance);

    void Reserve(int vertexCount, int polygonCount);
    int AddVertex(const Vector3f& p);
    int FindOrAddVertex(const Vector3f& p);
    void AddPolygon(const uint16_t* vertices, int count, int32_t source);
    void AddCarvedPolygon(const std::vector<Vector3f>& points, int32_t source);
    void GetPolygonPoints(int polygon, std::vector<Vector3f>& out) const;
    // True when at least one polygon was cut.
    bool ClipPolygons(const std::vector<DetailHull>& hulls);
    void Cleanup();

    const std::vector<Polygon>& GetPolygons() const { return m_Polygons; }
    std::vector<Vector3f>& GetVertices() { return m_Vertices; }
    const std::vector<Vector3f>& GetVertices() const { return m_Vertices; }
    const std::vector<int32_t>& GetSourcePolygons() const { return m_Sources; }
    float GetWeldDistance() const { return m_Weld; }
    // More than 65535 vertices or polygons were asked for: the indices no longer fit the tile
    // format, and the mesh must not be used.
    bool Overflowed() const { return m_Overflow; }

    // Cleanup's steps, in the order it runs them (public for tests).
    void RemoveDegeneratePolygons();
    void RemoveRepeatedVertices();
    void CompactVertices();
    void ConnectPolygons();

private:
    void RemovePolygon(int index);
    void RemovePolygonSlot(int index);
    void ReplaceVertex(uint16_t from, uint16_t to);

    float m_Weld;
    std::vector<Polygon> m_Polygons;
    std::vector<Vector3f> m_Vertices;
    std::vector<int32_t> m_Sources;
    NavWeldHash m_Hash;
    bool m_Overflow = false;
};

// Cuts the convex polygon down to the part inside the hull (emptied when it is all outside one
// plane); tags name, per resulting point, the polygon vertex whose incoming edge the outline edge
// ending there lies on (below 0x80) or 0x80 + the hull plane it lies on. Distances within `weld`
// of a plane count as on it.
void ClipPolygonByHull(std::vector<Vector3f>& polygon, std::vector<int>& tags, const DynamicMesh::DetailHull& hull,
                       float weld);
// Two convex polygons sharing an edge (exactly equal points, opposite directions) as one convex
// polygon of at most six points, every corner turning by more than 0.01; false when they cannot.
bool MergeConvexPolygons(const std::vector<Vector3f>& a, const std::vector<Vector3f>& b, std::vector<Vector3f>& merged);
