#pragma once
// AgentPath: a crowd member's corridor over the navigation mesh: its position (inside the first
// polygon), its target (inside the last) and the polygons between. It is repaired when the mesh
// changes under it, shortened by visibility and local searches, advanced as the member moves,
// asked for the next corners to steer toward, and cut when the member crosses an off-mesh link.
//
//     AgentPath path;
//     path.Init(mesh, 32);
//     path.Reset(startPoly, startPos);
//     path.SetPath(target, query, polys, n, partial);
//     path.MovePosition(newPos, query, &filter);
//     int n = path.FindCorners(corners, flags, handles, 4, query, &status);
//
// The polygon buffer grows in steps of 32 through the navigation allocator; a path that cannot
// grow keeps its old list and is marked invalid, so its member asks for a new one.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/NavMeshTypes.h"

class dtNavMesh;
class dtNavMeshQuery;
struct dtQueryFilter;

class AgentPath
{
public:
    static constexpr uint8_t kValid = 1;
    static constexpr uint8_t kPartial = 2;

    AgentPath() = default;
    ~AgentPath() { Release(); }
    AgentPath(const AgentPath&) = delete;
    AgentPath& operator=(const AgentPath&) = delete;

    bool Init(const dtNavMesh* mesh, int step = 32);
    void Release();
    void Reset(dtPolyHandle polygon, const Vector3f& position);
    // Empties the list (no current polygon); the path is not valid.
    void Clear();
    bool SetPath(const Vector3f& target, const dtNavMeshQuery* query, const dtPolyHandle* polygons, int count,
                 bool partial);
    void MovePosition(const Vector3f& position, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    // Up to maxCorners corners; status receives kNavPartialResult when the corridor had a gap.
    int FindCorners(Vector3f* corners, uint8_t* flags, dtPolyHandle* handles, int maxCorners,
                    const dtNavMeshQuery* query, dtNavStatus* status) const;
    bool OptimiseVisibility(const Vector3f& next, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool OptimiseTopology(dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool MoveOverConnection(dtPolyHandle reference, Vector3f& start, Vector3f& end, const dtNavMeshQuery* query);
    float RemainingDistance(const Vector3f& position, const Vector3f* corners, const uint8_t* flags, int n) const;
    float DistanceToEnd(const Vector3f* corners, const uint8_t* flags, int n, float limit) const;
    bool Retarget(dtPolyHandle polygon, const Vector3f& position);
    // Replaces the list by one the caller built (the repair of the path check); same growth rule.
    bool ReplacePolygons(const dtPolyHandle* polygons, int count);

    bool IsCurrent() const;
    bool IsValid() const { return (m_Flags & kValid) != 0; }
    bool IsPartial() const { return (m_Flags & kPartial) != 0; }
    void SetValid(bool valid) { m_Flags = valid ? uint8_t(m_Flags | kValid) : uint8_t(m_Flags & ~kValid); }
    void SetMeshVersion(uint32_t v) { m_MeshVersion = v; }
    uint32_t GetMeshVersion() const { return m_MeshVersion; }
    uint8_t GetFlags() const { return m_Flags; }

    const Vector3f& GetPosition() const { return m_Position; }
    void SetPosition(const Vector3f& p) { m_Position = p; }
    const Vector3f& GetTarget() const { return m_Target; }
    void SetTarget(const Vector3f& t) { m_Target = t; }
    const dtPolyHandle* GetPolygons() const { return m_Polygons; }
    int GetCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }
    dtPolyHandle GetFirst() const { return m_Count > 0 ? m_Polygons[0] : 0; }
    dtPolyHandle GetLast() const { return m_Count > 0 ? m_Polygons[m_Count - 1] : 0; }
    const dtNavMesh* GetMesh() const { return m_Mesh; }

private:
    bool Reserve(int count);
    // Splices a shortcut: `shortcut[0 .. j-1]` then the path from the last index i whose polygon
    // is shortcut[j] (j >= 1).
    bool MergeShortcut(const dtPolyHandle* shortcut, int n);

    Vector3f m_Position = Vector3f(0, 0, 0);
    Vector3f m_Target = Vector3f(0, 0, 0);
    const dtNavMesh* m_Mesh = nullptr;
    dtPolyHandle* m_Polygons = nullptr;
    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
    int32_t m_Step = 32;
    uint8_t m_Flags = 0;
    uint32_t m_MeshVersion = 0;
};
