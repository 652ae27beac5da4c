#pragma once
// CrowdHashGrid: which crowd members and obstacles may be near a box. The crowd rebuilds it from
// scratch once per update and only reads it during the job phases. Each object is filed once
// per grid cell its box touches; a query walks the cells from the centre outward, so a result
// cut short keeps the objects nearest the box centre.
//
//     grid.Init(8 * (memberCapacity + obstacleCapacity));
//     grid.SetCellSize(...); grid.Clear();
//     grid.AddItem(id, minX, minZ, maxX, maxZ);
//     int n = grid.QueryItems(minX, minZ, maxX, maxZ, ids, 64);
//
// Ids are 16-bit positions in the crowd's active lists (members first, then obstacles).

#include <cstdint>

class CrowdHashGrid
{
public:
    CrowdHashGrid() = default;
    ~CrowdHashGrid();
    CrowdHashGrid(const CrowdHashGrid&) = delete;
    CrowdHashGrid& operator=(const CrowdHashGrid&) = delete;

    // Capacity min(maxItems, 65535); false when the pools cannot be allocated.
    bool Init(int maxItems);
    void Clear();
    void SetInverseCellSize(float invX, float invZ)
    {
        m_InvCellX = invX;
        m_InvCellZ = invZ;
    }
    float GetInverseCellSizeX() const { return m_InvCellX; }
    float GetInverseCellSizeZ() const { return m_InvCellZ; }
    // Items beyond the pool's capacity are silently dropped.
    void AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ);
    int QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int maxIds) const;

    int GetItemCount() const { return m_ItemCount; }
    int GetItemCapacity() const { return m_ItemCapacity; }
    int GetBucketCount() const { return m_BucketCount; }

private:
    static constexpr uint32_t kHashX = 73856093u;
    static constexpr uint32_t kHashY = 19349663u;
    struct Item
    {
        uint16_t id;
        uint16_t next;
        int16_t x;
        int16_t y;
    };
    int Bucket(int x, int y) const
    {
        return int((uint32_t(x) * kHashX ^ uint32_t(y) * kHashY) & uint32_t(m_BucketCount - 1));
    }
    void CellRange(float minX, float minZ, float maxX, float maxZ, int& x0, int& y0, int& x1, int& y1) const;
    int QueryByItems(int x0, int y0, int x1, int y1, int cx, int cy, uint16_t* ids, int maxIds) const;

    float m_InvCellX = 1.0f;
    float m_InvCellZ = 1.0f;
    Item* m_Items = nullptr;
    uint8_t* m_Edges = nullptr; // per item: first column, first row of its object
    int32_t m_ItemCount = 0;
    int32_t m_ItemCapacity = 0;
    uint16_t* m_Buckets = nullptr;
    int32_t m_BucketCount = 0;
    int32_t m_Bounds[4] = {65535, 65535, -65535, -65535};
    // Every id added since the last clear was larger than the one before.
    bool m_SingleRuns = true;
    uint16_t m_LastId = 0;
};
