#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/Tests/NavTestTiles.h"
#include "Tests/Support/AllocationFailures.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    return options;
}
const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

// The engine allocator under the navigation label, as the navigation manager installs it.
class NavMeshAllocation : public testing::Test
{
protected:
    void SetUp() override { dtInstallEngineAllocHooks(); }
    void TearDown() override { dtSetAllocHooks(nullptr, nullptr, nullptr, nullptr, nullptr); }
};

// Builds a 2 × 2 field with an off-mesh link and runs a search, with the n-th navigation
// allocation failing; every failure must come back as a clean status or null, never a crash or
// a half-added tile, and the tear-down frees everything.
TEST_F(NavMeshAllocation, EveryAllocationFailureIsReportedOrSkipped)
{
    std::vector<std::unique_ptr<AlignedBlob>> blobs;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            blobs.emplace_back(new AlignedBlob(CellTile(x, y, 4.0f, 0).Build()));
    dtQueryFilter filter = {};
    for (float& c : filter.areaCost)
        c = 1.0f;
    filter.includeFlags = 1;

    AllocationFailures failures({kMemAI});
    int iterations = 0;
    for (int n = 1;; ++n)
    {
        failures.FailAt(n);
        ++iterations;
        dtNavMesh* mesh = dtNewNavMesh();
        if (!mesh)
        {
            EXPECT_EQ(failures.GetFailedCount(), 1) << n;
            continue;
        }
        const dtNavStatus init = mesh->init({4.0f, 2.0f, 0.25f, 0.5f, 0.25f});
        if (dtStatusFailed(init))
        {
            EXPECT_EQ(init, kNavFailure | kNavOutOfMemory) << n;
            dtDeleteNavMesh(mesh);
            continue;
        }
        for (auto& blob : blobs)
        {
            const int before = mesh->getTileCount();
            const dtNavStatus s = mesh->addTile(blob->data(), blob->size(), 0, 1, nullptr);
            if (dtStatusFailed(s))
            {
                EXPECT_EQ(s, kNavFailure | kNavOutOfMemory) << n;
                EXPECT_EQ(mesh->getTileCount(), before) << n;
            }
        }
        dtOffMeshLinkParams params = {{1, 0, 1}, {7, 0, 7}, 0.25f, -1, 1, 1, 0, 0, 0};
        const dtPolyHandle link = mesh->addOffMeshLink(params);
        dtNavMeshQuery* query = dtNewNavMeshQuery(mesh, 64);
        if (query)
        {
            const float s[3] = {1, 0, 1}, e[3] = {7, 0, 7}, ext[3] = {1, 1, 1};
            dtPolyHandle a = 0, b = 0;
            query->findNearestPoly(s, ext, &filter, &a, nullptr);
            query->findNearestPoly(e, ext, &filter, &b, nullptr);
            if (a && b && dtStatusInProgress(query->beginPathSearch(a, b, s, e, &filter)))
            {
                query->continuePathSearch(100, nullptr);
                int count = 0;
                dtPolyHandle path[16];
                if (dtStatusSucceeded(query->endPathSearch(&count)))
                {
                    EXPECT_TRUE(dtStatusSucceeded(query->copyFoundPath(path, &count, 16))) << n;
                }
            }
        }
        if (link)
            mesh->removeOffMeshLink(link);
        for (int i = 0; i < mesh->getTileCapacity(); ++i)
        {
            const dtMeshTile* t = mesh->getTileAt(i);
            if (t && t->header)
            {
                EXPECT_EQ(mesh->removeTile(mesh->getTileHandle(t), nullptr, nullptr), kNavSuccess) << n;
            }
        }
        dtDeleteNavMeshQuery(query);
        dtDeleteNavMesh(mesh);
        if (failures.GetFailedCount() == 0)
            break;
    }
    EXPECT_GT(iterations, 8) << "the pools, link heads and query memory were all reached";
}

TEST_F(NavMeshAllocation, FailedLinkPoolGrowthLeavesTheTileAddedWithoutThatLink)
{
    AlignedBlob left(CellTile(0, 0, 4.0f, 0).Build()), right(CellTile(1, 0, 4.0f, 0).Build());
    dtNavMesh* mesh = dtNewNavMesh();
    ASSERT_EQ(mesh->init({4.0f, 2.0f, 0.25f, 0.5f, 0.25f}), kNavSuccess);
    dtTileHandle a = 0, b = 0;
    ASSERT_EQ(mesh->addTile(left.data(), left.size(), 0, 1, &a), kNavSuccess);
    AllocationFailures failures({kMemAI});
    // The second tile: its link heads (1), then the link pool's first growth (2) fails.
    failures.FailAt(2);
    EXPECT_EQ(mesh->addTile(right.data(), right.size(), 0, 1, &b), kNavSuccess);
    EXPECT_EQ(failures.GetFailedCount(), 1);
    int links = 0;
    for (const dtPolyLink* l = mesh->firstLinkOf(a | 0); l; l = mesh->getLink(l->next))
        ++links;
    for (const dtPolyLink* l = mesh->firstLinkOf(b | 0); l; l = mesh->getLink(l->next))
        ++links;
    EXPECT_EQ(links, 1) << "one of the two border links was skipped, the other taken after the failure";
    failures.FailAt(0);
    EXPECT_EQ(mesh->removeTile(b, nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(mesh->firstLinkOf(a | 0), nullptr);
    dtDeleteNavMesh(mesh);
}
} // namespace
