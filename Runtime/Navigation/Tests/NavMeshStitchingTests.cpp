#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/Tests/NavTestTiles.h"

namespace
{
struct Field
{
    explicit Field(float tileSize, float cellSize = 0.25f)
    {
        mesh = dtNewNavMesh();
        mesh->init({tileSize, 2.0f, 0.1f, 0.2f, cellSize});
    }
    ~Field() { dtDeleteNavMesh(mesh); }
    dtTileHandle Add(const TestTile& t, uint32_t surface = 1)
    {
        blobs.emplace_back(new AlignedBlob(t.Build()));
        dtTileHandle h = 0;
        EXPECT_EQ(mesh->addTile(blobs.back()->data(), blobs.back()->size(), 0, surface, &h), kNavSuccess);
        return h;
    }
    // The links of a polygon that point at polygons of another tile.
    std::vector<dtPolyLink> LinksInto(dtPolyHandle from, dtTileHandle tile) const
    {
        std::vector<dtPolyLink> out;
        for (const dtPolyLink* l = mesh->firstLinkOf(from); l; l = mesh->getLink(l->next))
            if (dtHandleTileIndex(l->target) == dtHandleTileIndex(tile) && dtHandleKind(l->target) == 0)
                out.push_back(*l);
        return out;
    }
    dtNavMesh* mesh;
    std::vector<std::unique_ptr<AlignedBlob>> blobs;
};

TEST(NavMeshStitching, BorderMatchingCases)
{
    struct Case
    {
        const char* name;
        float neighbourX0; // where the neighbour's -X border lies (the tile border is x = 1)
        float h0, h1;      // neighbour heights at z = 0 and z = 1 (this tile is flat at 0)
        bool linked;
    };
    const Case cases[] = {
        {"aligned and flat", 1.0f, 0, 0, true},
        {"border lines 0.005 apart", 1.005f, 0, 0, true},
        {"border lines 0.02 apart", 1.02f, 0, 0, false},
        {"higher by exactly cellSize", 1.0f, 0.25f, 0.25f, true},
        {"higher by more than cellSize at both ends", 1.0f, 0.26f, 0.26f, false},
        {"crossing in height", 1.0f, 1.0f, -1.0f, true},
        {"far above", 1.0f, 3.0f, 3.0f, false},
    };
    for (const Case& c : cases)
    {
        Field f(1.0f);
        const dtTileHandle a = f.Add(CellTile(0, 0, 1.0f, 0));
        const dtTileHandle b = f.Add(QuadTile(1, 0, c.neighbourX0, 0, 2, 1, c.h0, c.h1));
        const auto ab = f.LinksInto(a | 0, b);
        const auto ba = f.LinksInto(b | 0, a);
        EXPECT_EQ(ab.size(), c.linked ? 1u : 0u) << c.name;
        EXPECT_EQ(ba.size(), c.linked ? 1u : 0u) << c.name;
        if (c.linked && ab.size() == 1)
        {
            EXPECT_EQ(ab[0].side, 0) << c.name;
            EXPECT_EQ(ab[0].edge, 2) << c.name << ": the +X edge";
            EXPECT_EQ(ab[0].bmin, 0) << c.name;
            EXPECT_EQ(ab[0].bmax, 255) << c.name;
            EXPECT_EQ(ba[0].side, 4) << c.name;
        }
    }
}

TEST(NavMeshStitching, PartialNeighbourRecordsTheCoveredPart)
{
    Field f(4.0f);
    const dtTileHandle a = f.Add(CellTile(0, 0, 4.0f, 0));
    const dtTileHandle b = f.Add(QuadTile(1, 0, 4, 1, 8, 3, 0, 0)); // covers z in [1, 3] of the edge [0, 4]
    const auto ab = f.LinksInto(a | 0, b);
    ASSERT_EQ(ab.size(), 1u);
    EXPECT_EQ(ab[0].bmin, 63);
    EXPECT_EQ(ab[0].bmax, 191);
    // Overlaps narrower than 0.02 along the border produce no link.
    Field g(4.0f);
    const dtTileHandle c = g.Add(CellTile(0, 0, 4.0f, 0));
    const dtTileHandle d = g.Add(QuadTile(1, 0, 4, 3.985f, 8, 6, 0, 0));
    EXPECT_TRUE(g.LinksInto(c | 0, d).empty());
}

TEST(NavMeshStitching, LongBorderPolylineKeepsItsEndsAndStrongestBends)
{
    TestTile t = CellTile(0, 0, 1.0f, 0);
    // 18 detail points on the +X edge (x = 1): with the two ends 20 points, reduced to 16.
    for (int k = 1; k <= 18; ++k)
    {
        const float z = float(k) / 19.0f;
        const float y = (k == 5 || k == 12) ? 0.3f : 0.0f; // two clear bends
        t.polys[0].extraDetailVerts.insert(t.polys[0].extraDetailVerts.end(), {1.0f, y, z});
    }
    Field f(1.0f);
    const dtTileHandle h = f.Add(t);
    const dtMeshTile* tile = f.mesh->tileFromHandle(h);
    float pts[16 * 3];
    int n = 0;
    ASSERT_EQ(f.mesh->collectEdgeDetailPoints(tile, &tile->polys[0], 2, pts, &n, 16), kNavSuccess);
    ASSERT_EQ(n, 16);
    // The edge runs from (1, 0, 1) to (1, 0, 0).
    EXPECT_FLOAT_EQ(pts[2], 1.0f);
    EXPECT_FLOAT_EQ(pts[15 * 3 + 2], 0.0f);
    int bends = 0;
    for (int k = 0; k < n; ++k)
    {
        bends += pts[k * 3 + 1] > 0.1f;
        if (k > 0)
        {
            EXPECT_LT(pts[k * 3 + 2], pts[(k - 1) * 3 + 2]) << "sorted along the edge";
        }
    }
    EXPECT_EQ(bends, 2);
    float flat[16 * 2];
    flattenEdgePoints(flat, pts, n, 0);
    EXPECT_FLOAT_EQ(flat[0], 0.0f) << "flattened ascending";
    EXPECT_FLOAT_EQ(flat[15 * 2], 1.0f);
    flattenEdgePoints(flat, pts, n, 1);
    EXPECT_FLOAT_EQ(flat[7], 0.0f) << "diagonal sides flatten to zeros";
}

TEST(NavMeshStitching, RemovingATileRemovesEveryLinkIntoIt)
{
    Field f(1.0f);
    const dtTileHandle left = f.Add(CellTile(0, 0, 1.0f, 0));
    const dtTileHandle mid = f.Add(CellTile(1, 0, 1.0f, 0));
    const dtTileHandle right = f.Add(CellTile(2, 0, 1.0f, 0));
    const dtTileHandle up = f.Add(CellTile(1, 1, 1.0f, 0));
    for (dtTileHandle t : {left, right, up})
        EXPECT_EQ(f.LinksInto(t | 0, mid).size(), 1u);
    ASSERT_EQ(f.mesh->removeTile(mid, nullptr, nullptr), kNavSuccess);
    for (dtTileHandle t : {left, right, up})
        EXPECT_TRUE(f.LinksInto(t | 0, mid).empty());
    EXPECT_EQ(f.mesh->firstLinkOf(left | 0), nullptr);
    // Put back, it links again (the slot and its index are reused under a new salt).
    const dtTileHandle again = f.Add(CellTile(1, 0, 1.0f, 0));
    EXPECT_NE(again, mid);
    EXPECT_EQ(f.LinksInto(left | 0, again).size(), 1u);
    EXPECT_EQ(f.LinksInto(again | 0, up).size(), 1u);
}

TEST(NavMeshStitching, InteriorLinksFollowTheCodesInEdgeOrder)
{
    // Polygon 0 in the middle with neighbours 1 and 2 on edges 0 and 2.
    TestTile t;
    t.verts = {1, 0, 0, 1, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 1, 3, 0, 0};
    t.polys.resize(3);
    t.polys[0].verts = {0, 1, 2, 3};
    t.polys[0].neis = {2, 0, 3, 0};
    t.polys[1].verts = {4, 5, 1, 0};
    t.polys[1].neis = {0, 0, 1, 0};
    t.polys[2].verts = {3, 2, 6, 7};
    t.polys[2].neis = {1, 0, 0, 0};
    Field f(4.0f);
    const dtTileHandle h = f.Add(t);
    const dtPolyLink* l = f.mesh->firstLinkOf(h | 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->target, h | 1);
    EXPECT_EQ(l->edge, 0);
    EXPECT_EQ(l->side, kNavLinkInsideTile);
    l = f.mesh->getLink(l->next);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->target, h | 2);
    EXPECT_EQ(l->edge, 2);
    EXPECT_EQ(l->next, -1);
    dtPolyHandle neis[4 * 2];
    EXPECT_EQ(f.mesh->polyGeometry(h | 0, nullptr, neis, 2), 4);
    EXPECT_EQ(neis[0], h | 1);
    EXPECT_EQ(neis[4], h | 2);
    EXPECT_EQ(neis[2], 0u);
}

TEST(NavMeshOffMeshLinks, LifecycleAndVersions)
{
    Field f(1.0f);
    dtOffMeshLinkParams params = {{0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, 0.1f, -1, 0, 1, 0, 0, 42};
    EXPECT_EQ(f.mesh->addOffMeshLink(params), 0u) << "refused while the mesh has no tile";

    const dtTileHandle a = f.Add(CellTile(0, 0, 1.0f, 0));
    const uint32_t v0 = f.mesh->getOffMeshVersion();
    const dtPolyHandle link = f.mesh->addOffMeshLink(params); // one-way, end over empty space
    ASSERT_NE(link, 0u);
    EXPECT_EQ(dtHandleKind(link), 1u);
    EXPECT_EQ(f.mesh->getOffMeshVersion(), v0 + 1);
    const dtOffMeshLink* rec = f.mesh->offMeshLinkFromHandle(link);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->ends[0].poly, a | 0);
    EXPECT_EQ(rec->ends[1].poly, 0u) << "the end waits for a tile";

    const dtTileHandle b = f.Add(CellTile(1, 0, 1.0f, 0));
    rec = f.mesh->offMeshLinkFromHandle(link);
    EXPECT_EQ(rec->ends[1].poly, b | 0) << "connected when the tile arrived";
    auto linksTo = [&](dtPolyHandle from, dtPolyHandle to) {
        int n = 0;
        for (const dtPolyLink* l = f.mesh->firstLinkOf(from); l; l = f.mesh->getLink(l->next))
            n += l->target == to;
        return n;
    };
    EXPECT_EQ(linksTo(a | 0, link), 1) << "the start polygon reaches the link";
    EXPECT_EQ(linksTo(b | 0, link), 0) << "a one-way link is not entered from its end";
    EXPECT_EQ(linksTo(link, a | 0), 1);
    EXPECT_EQ(linksTo(link, b | 0), 1);

    float s[3], e[3];
    ASSERT_EQ(f.mesh->offMeshLinkEndPoints(a | 0, link, s, e), kNavSuccess);
    EXPECT_FLOAT_EQ(s[0], 0.5f);
    ASSERT_EQ(f.mesh->offMeshLinkEndPoints(b | 0, link, s, e), kNavSuccess);
    EXPECT_FLOAT_EQ(s[0], 1.5f) << "ordered for travel from the end";
    EXPECT_EQ(f.mesh->offMeshLinkEndPoints(12345, link, s, e), kNavFailure);
    uint32_t id = 0;
    EXPECT_EQ(f.mesh->offMeshLinkUserId(link, &id), kNavSuccess);
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(f.mesh->polyFlags(link), 1u);

    // Removing the tile under the end disconnects it; adding it back reconnects.
    ASSERT_EQ(f.mesh->removeTile(b, nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(f.mesh->offMeshLinkFromHandle(link)->ends[1].poly, 0u);
    EXPECT_EQ(linksTo(link, b | 0), 0);
    const dtTileHandle b2 = f.Add(CellTile(1, 0, 1.0f, 0));
    EXPECT_EQ(f.mesh->offMeshLinkFromHandle(link)->ends[1].poly, b2 | 0);

    const uint32_t v1 = f.mesh->getOffMeshVersion();
    EXPECT_EQ(f.mesh->setOffMeshLinkCostOverride(link, -5), kNavSuccess);
    EXPECT_EQ(f.mesh->offMeshLinkFromHandle(link)->costOverride, -1.0f);
    EXPECT_EQ(f.mesh->removeOffMeshLink(link), kNavSuccess);
    EXPECT_EQ(f.mesh->getOffMeshVersion(), v1 + 2);
    EXPECT_EQ(linksTo(a | 0, link), 0);
    EXPECT_FALSE(f.mesh->isValidHandle(link));
    EXPECT_EQ(f.mesh->removeOffMeshLink(link), kNavFailure | kNavInvalidParam);

    EXPECT_EQ(dtNavMesh::nextOffMeshVersion(0xFFFFFFFFu), 1u);
    EXPECT_EQ(dtNavMesh::nextOffMeshVersion(7u), 8u);
}
} // namespace

namespace
{
TEST(NavMeshStitching, ManyBorderEdgesAgainstOneAndAtMostFourPerEdge)
{
    // Forty strips along the +X border of one tile against one quad of the next tile: more border
    // edges than the matcher prepares at once.
    TestTile strips;
    strips.x = 0;
    const int count = 40;
    const float h = 4.0f / count;
    for (int k = 0; k <= count; ++k)
        strips.verts.insert(strips.verts.end(), {0, 0, k * h, 4, 0, k * h});
    for (int k = 0; k < count; ++k)
    {
        TestPoly p;
        const uint16_t b = uint16_t(k * 2);
        p.verts = {b, uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 1)};
        p.neis = {uint16_t(kNavExternalLink | 4), uint16_t(k + 1 < count ? k + 2 : 0), uint16_t(kNavExternalLink | 0),
                  uint16_t(k > 0 ? k : 0)};
        strips.polys.push_back(p);
    }
    Field f(4.0f);
    const dtTileHandle a = f.Add(strips);
    const dtTileHandle b = f.Add(CellTile(1, 0, 4.0f, 0));
    for (int k = 0; k < count; ++k)
    {
        const auto links = f.LinksInto(a | dtPolyHandle(k), b);
        ASSERT_EQ(links.size(), 1u) << k;
        EXPECT_EQ(links[0].edge, 2) << k;
        EXPECT_EQ(links[0].bmin, 0) << k;
        EXPECT_EQ(links[0].bmax, 255) << k;
    }
    EXPECT_EQ(f.LinksInto(b | 0, a).size(), 4u) << "at most four neighbours per edge";
}
} // namespace

namespace
{
// Counts the polygons a box query hands over, per tile.
class PolyCounter final : public dtQueryCallback
{
public:
    void processBatch(const dtMeshTile* tile, const dtPolyHandle*, const dtNavPoly* const*, int count) override
    {
        perTile[tile] += count;
    }
    std::map<const dtMeshTile*, int> perTile;
};
} // namespace

TEST(dtNavMesh, BoxQueriesOverTilesFarApartVisitTheTilesThere)
{
    // Tiles whose cells lie 200000 apart on both axes: a box over both spans 4e10 cells.
    Field f(1.0f);
    const dtTileHandle low = f.Add(CellTile(-100000, -100000, 1.0f, 0));
    const dtTileHandle high = f.Add(CellTile(100000, 100000, 1.0f, 0));
    ASSERT_NE(low, 0u);
    ASSERT_NE(high, 0u);
    struct Case
    {
        const char* what;
        float center[3];
        float extents[3];
        size_t tiles;
    };
    const Case cases[] = {
        {"both", {0, 0, 0}, {200000, 5, 200000}, 2},
        {"the low one", {-99999.5f, 0, -99999.5f}, {1, 5, 1}, 1},
        {"neither", {0, 0, 0}, {1000, 5, 1000}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PolyCounter counter;
        EXPECT_EQ(f.mesh->visitPolysInBox(c.center, c.extents, &counter), kNavSuccess);
        EXPECT_EQ(counter.perTile.size(), c.tiles);
        for (const auto& [tile, polys] : counter.perTile)
            EXPECT_EQ(polys, 1);
    }
}
