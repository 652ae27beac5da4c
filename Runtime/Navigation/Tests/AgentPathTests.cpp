// AgentPath over baked fields: corners, connections, growth failure, and the crowd's repair of a
// path whose polygons stop passing the member's filter.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/AgentPath.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/Tests/CrowdTestField.h"

namespace
{
std::vector<dtPolyHandle> Search(BakedField& f, const float* s, const float* e)
{
    const dtPolyHandle a = f.Nearest(s[0], s[1], s[2]), b = f.Nearest(e[0], e[1], e[2]);
    f.query->beginPathSearch(a, b, s, e, &f.filter);
    while (dtStatusInProgress(f.query->continuePathSearch(1000, nullptr)))
    {
    }
    int n = 0;
    f.query->endPathSearch(&n);
    std::vector<dtPolyHandle> path(256);
    f.query->copyFoundPath(path.data(), &n, 256);
    path.resize(size_t(n));
    return path;
}

// An off-mesh link over the open field, from (4, 0, 4) to (20, 0, 20).
dtPolyHandle AddLink(BakedField& f)
{
    dtOffMeshLinkParams params = {};
    params.start[0] = 4;
    params.start[2] = 4;
    params.end[0] = 20;
    params.end[2] = 20;
    params.radius = 0.5f;
    params.costOverride = -1.0f;
    params.direction = 1;
    params.flags = 1;
    params.area = 0;
    return f.mesh->addOffMeshLink(params);
}

// Open ground broken by a grid of small pillars: many polygons, and ways around each.
NavMeshBakeInput PillarFieldInput()
{
    NavMeshBakeInput in = CrowdOpenFieldInput();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const float lo[3] = {3.5f + 5.5f * float(i), -1.0f, 3.5f + 5.5f * float(j)};
            const float hi[3] = {lo[0] + 1.0f, 3.0f, lo[2] + 1.0f};
            AddBox(in.blockingVerts, in.blockingTris, lo, hi);
        }
    return in;
}

// Reallocations fail while armed; everything else goes to the C heap.
bool s_FailReallocate = false;
void* TestAlloc(size_t size)
{
    return std::malloc(size);
}
void TestFree(void* p)
{
    std::free(p);
}
void* TestRealloc(void* p, size_t size)
{
    return s_FailReallocate ? nullptr : std::realloc(p, size);
}
} // namespace

TEST(AgentPath, CornersCloseToThePositionAreDroppedUnlessOffMesh)
{
    BakedField f(CrowdBoxFieldInput());
    const float s[3] = {2, 0, 2}, e[3] = {22, 0, 22};
    std::vector<dtPolyHandle> polys = Search(f, s, e);
    ASSERT_GT(polys.size(), 2u);
    AgentPath path;
    ASSERT_TRUE(path.Init(f.mesh));
    path.Reset(polys[0], Vector3f(2, 0, 2));
    ASSERT_TRUE(path.SetPath(Vector3f(22, 0, 22), f.query, polys.data(), int(polys.size()), false));
    Vector3f corners[4];
    uint8_t flags[4];
    dtPolyHandle handles[4];
    dtNavStatus status;
    ASSERT_GE(path.FindCorners(corners, flags, handles, 4, f.query, &status), 2);
    const Vector3f first = corners[0], second = corners[1];

    // Standing 0.005 from the first corner: it is dropped, the next one leads.
    path.MovePosition(Vector3f(first.x - 0.005f, first.y, first.z), f.query, &f.filter);
    ASSERT_NEAR(path.GetPosition().x, first.x - 0.005f, 1e-4f);
    ASSERT_GE(path.FindCorners(corners, flags, handles, 4, f.query, &status), 1);
    EXPECT_NEAR(corners[0].x, second.x, 1e-4f);
    EXPECT_NEAR(corners[0].z, second.z, 1e-4f);
}

TEST(AgentPath, NoCornerPastAnOffMeshCornerWhichIsKeptEvenWhenClose)
{
    BakedField f(CrowdOpenFieldInput());
    const dtPolyHandle link = AddLink(f);
    ASSERT_NE(link, 0u);
    const dtPolyHandle startPoly = f.Nearest(4, 0, 4), endPoly = f.Nearest(20, 0, 20);
    std::vector<dtPolyHandle> polys = {startPoly, link, endPoly};
    AgentPath path;
    ASSERT_TRUE(path.Init(f.mesh));
    path.Reset(startPoly, Vector3f(2, 0, 2));
    ASSERT_TRUE(path.SetPath(Vector3f(21, 0, 21), f.query, polys.data(), 3, false));
    Vector3f corners[4];
    uint8_t flags[4];
    dtPolyHandle handles[4];
    dtNavStatus status;
    int n = path.FindCorners(corners, flags, handles, 4, f.query, &status);
    ASSERT_GE(n, 1);
    EXPECT_TRUE(flags[n - 1] & kCornerOffMeshLink);
    EXPECT_EQ(handles[n - 1], link);
    for (int i = 0; i < n - 1; ++i)
        EXPECT_FALSE(flags[i] & kCornerOffMeshLink);

    // On the link's start: the off-mesh corner stays.
    path.SetPosition(Vector3f(corners[n - 1].x + 0.001f, corners[n - 1].y, corners[n - 1].z));
    n = path.FindCorners(corners, flags, handles, 4, f.query, &status);
    ASSERT_EQ(n, 1);
    EXPECT_TRUE(flags[0] & kCornerOffMeshLink);
}

TEST(AgentPath, MoveOverConnection)
{
    BakedField f(CrowdOpenFieldInput());
    const dtPolyHandle link = AddLink(f);
    const dtPolyHandle startPoly = f.Nearest(4, 0, 4), endPoly = f.Nearest(20, 0, 20);
    AgentPath path;
    ASSERT_TRUE(path.Init(f.mesh));
    Vector3f s, e;

    // The connection as the last entry cannot be crossed.
    const dtPolyHandle endsInLink[2] = {startPoly, link};
    path.Reset(startPoly, Vector3f(4, 0, 4));
    path.SetPath(Vector3f(4, 0, 4), f.query, endsInLink, 2, false);
    EXPECT_FALSE(path.MoveOverConnection(link, s, e, f.query));
    EXPECT_EQ(path.GetCount(), 2);
    // Nor one that is not on the path.
    EXPECT_FALSE(path.MoveOverConnection(endPoly, s, e, f.query));

    const dtPolyHandle through[3] = {startPoly, link, endPoly};
    path.SetPath(Vector3f(21, 0, 21), f.query, through, 3, false);
    ASSERT_TRUE(path.MoveOverConnection(link, s, e, f.query));
    EXPECT_EQ(path.GetCount(), 1);
    EXPECT_EQ(path.GetFirst(), endPoly);
    EXPECT_NEAR(s.x, 4.0f, 0.6f);
    EXPECT_NEAR(e.x, 20.0f, 0.6f);
    EXPECT_EQ(path.GetPosition().x, e.x);
    EXPECT_EQ(path.GetPosition().z, e.z);
}

TEST(AgentPath, SetPathThatCannotGrowKeepsTheOldListAndAsksAgain)
{
    BakedField f(CrowdOpenFieldInput());
    AgentPath path;
    dtSetAllocHooks(TestAlloc, TestFree, TestAlloc, TestFree, TestRealloc);
    ASSERT_TRUE(path.Init(f.mesh));
    const dtPolyHandle first = f.Nearest(2, 0, 2);
    path.Reset(first, Vector3f(2, 0, 2));
    std::vector<dtPolyHandle> longList(40, first);
    s_FailReallocate = true;
    EXPECT_FALSE(path.SetPath(Vector3f(5, 0, 5), f.query, longList.data(), 40, false));
    s_FailReallocate = false;
    EXPECT_EQ(path.GetCount(), 1);
    EXPECT_EQ(path.GetFirst(), first);
    EXPECT_EQ(path.GetCapacity(), 32);
    EXPECT_FALSE(path.IsValid());
    // Growth in steps of 32 once memory is there.
    EXPECT_TRUE(path.SetPath(Vector3f(5, 0, 5), f.query, longList.data(), 40, false));
    EXPECT_EQ(path.GetCapacity(), 64);
    EXPECT_TRUE(path.IsValid());
    path.Release();
    dtSetAllocHooks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(AgentPath, RemainingDistanceAndDistanceToEnd)
{
    BakedField f(CrowdOpenFieldInput());
    AgentPath path;
    ASSERT_TRUE(path.Init(f.mesh));
    path.Reset(f.Nearest(2, 0, 2), Vector3f(2, 0, 2));
    path.SetTarget(Vector3f(5, 0, 6));
    // One polygon, no corners: straight to the target.
    EXPECT_FLOAT_EQ(path.RemainingDistance(Vector3f(2, 0, 2), nullptr, nullptr, 0), 5.0f);
    EXPECT_FLOAT_EQ(path.DistanceToEnd(nullptr, nullptr, 0, 10.0f), 5.0f);
    EXPECT_FLOAT_EQ(path.DistanceToEnd(nullptr, nullptr, 0, 2.0f), 2.0f);
    const Vector3f corners[2] = {Vector3f(2, 0, 5), Vector3f(6, 0, 5)};
    const uint8_t notEnd[2] = {0, 0}, end[2] = {0, kCornerEnd};
    EXPECT_TRUE(std::isinf(path.RemainingDistance(Vector3f(2, 0, 2), corners, notEnd, 2)));
    EXPECT_FLOAT_EQ(path.RemainingDistance(Vector3f(2, 0, 2), corners, end, 2), 7.0f);
    EXPECT_FLOAT_EQ(path.DistanceToEnd(corners, notEnd, 2, 3.0f), 3.0f);
}

// The crowd's path check: a path whose third polygon stops passing the filter is repaired by a
// local search around it and keeps the rest; a run of 20 failing polygons with more path beyond
// cannot be repaired, and the member goes idle and asks for its target again.
TEST(AgentPath, PathCheckRepairsAroundAnUnwalkablePolygonAndKeepsTheRest)
{
    CrowdField f(PillarFieldInput());
    CrowdMemberParams params = DefaultMemberParams();
    const int32_t m = f.Add(1, 1, params);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(23, 0, 23)));
    f.crowd.SetStopped(m, true);
    f.crowd.Update(0.05f);
    const CrowdMember* member = f.crowd.GetMember(m);
    const std::vector<dtPolyHandle> before(member->path.GetPolygons(),
                                           member->path.GetPolygons() + member->path.GetCount());
    ASSERT_GE(before.size(), 6u);

    f.SetPolyFlags(before[2], 0);
    f.crowd.Update(0.05f);
    const std::vector<dtPolyHandle> after(member->path.GetPolygons(),
                                          member->path.GetPolygons() + member->path.GetCount());
    EXPECT_TRUE(member->path.IsValid());
    EXPECT_EQ(member->state, kMemberWalking);
    EXPECT_EQ(after.front(), before.front());
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(std::count(after.begin(), after.end(), before[2]), 0);
    EXPECT_EQ(after.back(), before.back());
    // The tail after the repaired part is the old one.
    size_t same = 0;
    while (same < after.size() && same < before.size() &&
           after[after.size() - 1 - same] == before[before.size() - 1 - same])
        ++same;
    EXPECT_GE(same, 2u);
    f.SetPolyFlags(before[2], 1);
}

TEST(AgentPath, PathCheckGivesUpOnTwentyUnwalkablePolygonsAndRequestsAgain)
{
    CrowdField f(CrowdBoxFieldInput());
    const int32_t m = f.Add(2, 2);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(22, 0, 22)));
    f.crowd.SetStopped(m, true);
    f.crowd.Update(0.05f);
    CrowdMember* member = f.crowd.GetMember(m);
    // A long made-up corridor: 24 failing polygons after the first, and more beyond.
    const dtPolyHandle first = member->path.GetFirst();
    const dtPolyHandle blocked = f.field.Nearest(12, 0, 20);
    ASSERT_NE(blocked, first);
    std::vector<dtPolyHandle> corridor(1, first);
    corridor.insert(corridor.end(), 24, blocked);
    corridor.push_back(member->path.GetLast());
    ASSERT_TRUE(
        member->path.SetPath(member->path.GetTarget(), f.field.query, corridor.data(), int(corridor.size()), false));
    f.SetPolyFlags(blocked, 0);

    f.crowd.SetSearchBudget(0); // keep the renewed request waiting so its state can be seen
    f.crowd.Update(0.05f);
    EXPECT_EQ(member->path.GetCount(), 1);
    EXPECT_EQ(member->path.GetFirst(), first);
    // Re-requested at once: walking again, with a search queued.
    EXPECT_EQ(member->requestState, kRequestRequested);
    EXPECT_EQ(member->state, kMemberWalking);
    f.SetPolyFlags(blocked, 1);
}
