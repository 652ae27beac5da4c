#include "Runtime/Navigation/CrowdHashGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Runtime/Navigation/NavMeshAlloc.h"

namespace
{
constexpr uint16_t kEmpty = 0xFFFF;
constexpr int kRowChunk = 32;
// Where an entry lies in its object's rectangle of cells.
constexpr uint8_t kFirstColumn = 1;
constexpr uint8_t kFirstRow = 2;

bool InAnswer(const uint16_t* ids, int count, uint16_t id)
{
    for (int k = 0; k < count; ++k)
        if (ids[k] == id)
            return true;
    return false;
}

// Cell coordinates stay within 16 bits; a box far outside that range is clamped to its edge.
int CellOf(float v)
{
    const float c = std::floor(v);
    if (!(c > -32768.0f))
        return -32768;
    if (!(c < 32767.0f))
        return 32767;
    return int(c);
}
} // namespace

CrowdHashGrid::~CrowdHashGrid()
{
    dtDeallocate(m_Items);
    dtDeallocate(m_Edges);
    dtDeallocate(m_Buckets);
}

bool CrowdHashGrid::Init(int maxItems)
{
    dtDeallocate(m_Items);
    dtDeallocate(m_Edges);
    dtDeallocate(m_Buckets);
    m_Items = nullptr;
    m_Edges = nullptr;
    m_Buckets = nullptr;
    m_ItemCapacity = 0;
    m_BucketCount = 0;
    m_ItemCount = 0;
    const int capacity = std::max(1, std::min(maxItems, 65535));
    int buckets = 1;
    while (buckets < capacity)
        buckets <<= 1;
    m_Items = static_cast<Item*>(dtAllocate(sizeof(Item) * size_t(capacity)));
    m_Edges = static_cast<uint8_t*>(dtAllocate(size_t(capacity)));
    m_Buckets = static_cast<uint16_t*>(dtAllocate(sizeof(uint16_t) * size_t(buckets)));
    if (m_Items == nullptr || m_Edges == nullptr || m_Buckets == nullptr)
    {
        dtDeallocate(m_Items);
        dtDeallocate(m_Edges);
        dtDeallocate(m_Buckets);
        m_Items = nullptr;
        m_Edges = nullptr;
        m_Buckets = nullptr;
        return false;
    }
    m_ItemCapacity = capacity;
    m_BucketCount = buckets;
    m_InvCellX = m_InvCellZ = 1.0f;
    Clear();
    return true;
}

void CrowdHashGrid::Clear()
{
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = kEmpty;
    m_ItemCount = 0;
    m_SingleRuns = true;
    m_Bounds[0] = m_Bounds[1] = 65535;
    m_Bounds[2] = m_Bounds[3] = -65535;
}

void CrowdHashGrid::CellRange(float minX, float minZ, float maxX, float maxZ, int& x0, int& y0, int& x1, int& y1) const
{
    x0 = CellOf(minX * m_InvCellX);
    y0 = CellOf(minZ * m_InvCellZ);
    x1 = CellOf(maxX * m_InvCellX);
    y1 = CellOf(maxZ * m_InvCellZ);
}

void CrowdHashGrid::AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ)
{
    if (m_Items == nullptr)
        return;
    int x0, y0, x1, y1;
    CellRange(minX, minZ, maxX, maxZ, x0, y0, x1, y1);
    // Ids added in rising order give each object one rectangle of cells (a row-major prefix of
    // it when the pool runs full); queries then answer it at its first cell in their range.
    if (m_ItemCount > 0 && id <= m_LastId)
        m_SingleRuns = false;
    m_LastId = id;
    m_Bounds[0] = std::min(m_Bounds[0], x0);
    m_Bounds[1] = std::min(m_Bounds[1], y0);
    m_Bounds[2] = std::max(m_Bounds[2], x1);
    m_Bounds[3] = std::max(m_Bounds[3], y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            if (m_ItemCount >= m_ItemCapacity)
                return;
            const int bucket = Bucket(x, y);
            Item& item = m_Items[m_ItemCount];
            item.id = id;
            item.next = m_Buckets[bucket];
            item.x = int16_t(x);
            item.y = int16_t(y);
            m_Edges[m_ItemCount] = uint8_t((x == x0 ? kFirstColumn : 0) | (y == y0 ? kFirstRow : 0));
            m_Buckets[bucket] = uint16_t(m_ItemCount);
            ++m_ItemCount;
        }
}

int CrowdHashGrid::QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int maxIds) const
{
    if (m_Items == nullptr || maxIds <= 0 || m_ItemCount == 0)
        return 0;
    int x0, y0, x1, y1;
    CellRange(minX, minZ, maxX, maxZ, x0, y0, x1, y1);
    x0 = std::max(x0, m_Bounds[0]);
    y0 = std::max(y0, m_Bounds[1]);
    x1 = std::min(x1, m_Bounds[2]);
    y1 = std::min(y1, m_Bounds[3]);
    if (x0 > x1 || y0 > y1)
        return 0;

    int count = 0;
    if (x0 == x1 && y0 == y1)
    {
        for (uint16_t i = m_Buckets[Bucket(x0, y0)]; i != kEmpty && count < maxIds; i = m_Items[i].next)
            if (m_Items[i].x == x0 && m_Items[i].y == y0)
                ids[count++] = m_Items[i].id;
        return count;
    }

    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const uint32_t mask = uint32_t(m_BucketCount - 1);
    // A box over more cells than there are items (a huge member or obstacle): walking the cells
    // would take far longer than looking at every item once, nearest ring first.
    if (int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1) > int64_t(m_ItemCount))
        return QueryByItems(x0, y0, x1, y1, cx, cy, ids, maxIds);
    // Row by row first: when everything fits, the order of the answer does not matter. Only a
    // query that fills up walks the spiral, so that the nearest objects are the ones kept.
    for (int y = y0; y <= y1; ++y)
    {
        const uint32_t hy = uint32_t(y) * kHashY;
        for (int xs = x0; xs <= x1; xs += kRowChunk)
        {
            // The chain heads of a stretch of the row first, keeping the cells whose bucket is
            // not empty: most are, and skipping them without a branch per cell is what makes
            // the walk fast.
            const int xe = std::min(x1, xs + kRowChunk - 1);
            uint16_t heads[kRowChunk];
            int16_t cells[kRowChunk];
            int n = 0;
            uint32_t hx = uint32_t(xs) * kHashX;
            for (int x = xs; x <= xe; ++x, hx += kHashX)
            {
                const uint16_t head = m_Buckets[(hx ^ hy) & mask];
                heads[n] = head;
                cells[n] = int16_t(x);
                n += head != kEmpty ? 1 : 0;
            }
            if (m_SingleRuns)
            {
                // An object is answered at its first cell in the range: the first of its columns
                // there and the first of its rows there. Decided without a branch per entry, the
                // walk goes at the speed of the loads.
                const uint8_t rowNeed = y > y0 ? kFirstRow : 0;
                uint16_t sink;
                for (int c = 0; c < n; ++c)
                {
                    const int x = cells[c];
                    const uint8_t need = uint8_t(rowNeed | (x > x0 ? kFirstColumn : 0));
                    uint16_t i = heads[c];
                    do
                    {
                        const Item& item = m_Items[i];
                        const bool answer = (item.x == x) & (item.y == y) & ((m_Edges[i] & need) == need);
                        if (answer & (count == maxIds))
                            goto spiral;
                        *(count < maxIds ? ids + count : &sink) = item.id;
                        count += answer ? 1 : 0;
                        i = item.next;
                    } while (i != kEmpty);
                }
                continue;
            }
            for (int c = 0; c < n; ++c)
            {
                const int x = cells[c];
                for (uint16_t i = heads[c]; i != kEmpty; i = m_Items[i].next)
                {
                    const Item& item = m_Items[i];
                    if (item.x != x || item.y != y)
                        continue;
                    if (InAnswer(ids, count, item.id))
                        continue;
                    if (count == maxIds)
                        goto spiral;
                    ids[count++] = item.id;
                }
            }
        }
    }
    return count;
spiral:
    count = 0;
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    w |= 1;
    h |= 1;
    const int side = std::max(w, h);
    const int cells = side * side;
    int dx = 0, dy = 0, sx = 0, sy = -1;
    for (int n = 0; n < cells; ++n)
    {
        const int x = cx + dx, y = cy + dy;
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
        {
            for (uint16_t i = m_Buckets[Bucket(x, y)]; i != kEmpty; i = m_Items[i].next)
            {
                const Item& item = m_Items[i];
                if (item.x != x || item.y != y)
                    continue;
                if (InAnswer(ids, count, item.id))
                    continue;
                ids[count++] = item.id;
                if (count >= maxIds)
                    return count;
            }
        }
        if (dx == dy || (dx < 0 && dx == -dy) || (dx > 0 && dx == 1 - dy))
        {
            const int t = sx;
            sx = -sy;
            sy = t;
        }
        dx += sx;
        dy += sy;
    }
    return count;
}

int CrowdHashGrid::QueryByItems(int x0, int y0, int x1, int y1, int cx, int cy, uint16_t* ids, int maxIds) const
{
    constexpr int kOrdered = 256;
    int rings[kOrdered];
    const bool ordered = maxIds <= kOrdered;
    int count = 0;
    for (int i = 0; i < m_ItemCount; ++i)
    {
        const Item& item = m_Items[i];
        if (item.x < x0 || item.x > x1 || item.y < y0 || item.y > y1)
            continue;
        const int ring = std::max(std::abs(item.x - cx), std::abs(item.y - cy));
        int seen = -1;
        for (int k = 0; k < count && seen < 0; ++k)
            if (ids[k] == item.id)
                seen = k;
        if (!ordered)
        {
            if (seen < 0 && count < maxIds)
                ids[count++] = item.id;
            continue;
        }
        if (seen >= 0)
        {
            if (rings[seen] <= ring)
                continue;
            // Nearer cell of an object already kept: move it up.
            for (int k = seen; k + 1 < count; ++k)
            {
                ids[k] = ids[k + 1];
                rings[k] = rings[k + 1];
            }
            --count;
        }
        int at = count;
        while (at > 0 && rings[at - 1] > ring)
            --at;
        if (at >= maxIds)
            continue;
        const int last = std::min(count, maxIds - 1);
        for (int k = last; k > at; --k)
        {
            ids[k] = ids[k - 1];
            rings[k] = rings[k - 1];
        }
        ids[at] = item.id;
        rings[at] = ring;
        count = std::min(count + 1, maxIds);
    }
    return count;
}
