#pragma once
// NavMeshCarving: cuts holes into the navigation tiles where stationary carving obstacles stand.
// The baked blobs of loaded navigation data are never changed: for every tile an obstacle
// touches, a new blob of the same format is built from the baked one and all the obstacles over
// it, and swapped into the mesh in place of the baked one; when the last obstacle leaves, the
// baked blob goes back.
//
//     carving.PrepareCarving();    // main thread: which tiles, with which obstacles
//     carving.ScheduleCarving();   // one job per tile (CarveTile) on the job workers
//     ...
//     carving.CompleteCarving();   // main thread: wait, swap the results into the mesh
//
// The navigation manager owns it and drives it from its frame hooks; the jobs of one batch are
// always completed before the next is prepared or a surface is removed.

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Navigation/ObstacleHull.h"

class NavMeshObstacle;

enum CarveResultCode : int32_t
{
    kCarveResultCarved = 0,    // the carved blob (if any) replaces the tile
    kCarveResultUnchanged = 1, // the baked blob goes back
    kCarveResultError = 2,     // the tile is removed and nothing replaces it
};

// Rebuilds one tile from its baked blob with the obstacles over it. The carved blob is allocated
// with dtAllocate (null when every polygon was carved away). Pure: safe on any thread.
int32_t CarveTile(uint8_t** outBlob, int32_t* outSize, const uint8_t* baked, int32_t bakedSize, int32_t count,
                  const CarveRecord* records, float walkableHeight, float walkableRadius, float tileSize);
// A total order on (centre x, z, y, larger extents first), so the records over a tile carve the
// same whatever order their obstacles registered in.
bool CompareCarveRecords(const CarveRecord& a, const CarveRecord& b);

class NavMeshCarving
{
public:
    struct ObstacleEntry
    {
        CarveRecord record;
        MinMaxAABB lastCarvedBox;
        NavMeshObstacle* obstacle; // null while the slot is free
        int32_t carvedVersion;
    };
    struct TileJob
    {
        int32_t surfaceId;
        int32_t tileX;
        int32_t tileY;
        std::vector<CarveRecord> obstacles;
        // The baked blob, looked up on the main thread when the batch is scheduled (null: none).
        const uint8_t* baked = nullptr;
        int32_t bakedSize = 0;
    };
    struct TileResult
    {
        uint8_t* blob;
        int32_t size;
        int32_t code;
    };

    NavMeshCarving();
    ~NavMeshCarving();
    NavMeshCarving(const NavMeshCarving&) = delete;
    NavMeshCarving& operator=(const NavMeshCarving&) = delete;

    void AddObstacle(NavMeshObstacle& obstacle, int32_t& handle);
    void RemoveObstacle(int32_t& handle);
    void AddSurface(int32_t surfaceId);

    void PrepareCarving();
    void ScheduleCarving();
    void CompleteCarving();

    const std::vector<TileJob>& GetJobs() const { return m_Jobs; }
    bool HasPendingJobs() const { return !m_Jobs.empty(); }
    const std::vector<ObstacleEntry>& GetEntries() const { return m_Entries; }

private:
    static void RunCarveTileJob(void* data, uint32_t index);
    void FreeResults();

    JobFence m_Fence;
    std::vector<ObstacleEntry> m_Entries;
    std::vector<int32_t> m_FreeSlots;
    std::vector<MinMaxAABB> m_DirtyBoxes;
    std::set<int32_t> m_NewSurfaces;
    std::vector<TileJob> m_Jobs;
    std::vector<TileResult> m_Results;
    // What the jobs read: the bake parameters at scheduling time.
    float m_WalkableHeight = 0.0f;
    float m_WalkableRadius = 0.0f;
    float m_TileSize = 0.0f;
};
