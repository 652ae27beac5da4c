#include "Runtime/Physics2D/Core/b2BroadPhase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
b2Bounds Box(float x, float y, float hx, float hy)
{
    b2Bounds b;
    b.lowerBound.Set(x - hx, y - hy);
    b.upperBound.Set(x + hx, y + hy);
    return b;
}

struct PairRecorder
{
    std::vector<std::pair<void*, void*>> pairs;
    void AddPair(void* a, void* b) { pairs.emplace_back(a, b); }
};

struct QueryRecorder
{
    std::set<int> hits;
    int stopAfter = -1;
    bool QueryCallback(int id)
    {
        hits.insert(id);
        return stopAfter < 0 || static_cast<int>(hits.size()) < stopAfter;
    }
};

struct RayRecorder
{
    std::set<int> hits;
    float result = -1.0f; // what the callback answers: < 0 ignore, 0 stop, or clip
    int calls = 0;
    float RayCastCallback(const b2RayCastInput& input, int id)
    {
        ++calls;
        hits.insert(id);
        return result;
    }
};

// Whether the segment from p1 to p2 touches box b (slab test).
bool SegmentTouches(const b2Bounds& b, b2Vector2 p1, b2Vector2 p2)
{
    float tmin = 0.0f, tmax = 1.0f;
    for (int axis = 0; axis < 2; ++axis)
    {
        float p = p1(axis), d = p2(axis) - p1(axis);
        float lo = b.lowerBound(axis), hi = b.upperBound(axis);
        if (std::fabs(d) < 1e-12f)
        {
            if (p < lo || p > hi)
                return false;
            continue;
        }
        float t1 = (lo - p) / d, t2 = (hi - p) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    return true;
}
} // namespace

TEST(Physics2DBroadPhase, EdgeCases)
{
    b2PairFinder bp;
    int dummyA, dummyB;
    int a = bp.CreateProxy(Box(0, 0, 1, 1), &dummyA);
    int b = bp.CreateProxy(Box(1.5f, 0, 1, 1), &dummyB);
    // Both moved: the pair reaches AddPair once.
    PairRecorder rec;
    bp.EmitPairs(&rec);
    ASSERT_EQ(rec.pairs.size(), 1u);
    EXPECT_EQ(bp.GetMoveCount(), 0);

    // A move inside the fat box reports nothing.
    bp.MoveProxy(a, Box(0.05f, 0, 1, 1), b2Vector2(0.05f, 0));
    EXPECT_EQ(bp.GetMoveCount(), 0);
    // Out of it: buffered, and the fat box is stretched by twice the displacement.
    bp.MoveProxy(a, Box(0.5f, 0, 1, 1), b2Vector2(0.5f, 0));
    EXPECT_EQ(bp.GetMoveCount(), 1);
    EXPECT_FLOAT_EQ(bp.GetFatAABB(a).upperBound.x, 1.5f + 0.1f + 1.0f);
    EXPECT_FLOAT_EQ(bp.GetFatAABB(a).lowerBound.x, -0.5f - 0.1f);

    // Destroying a proxy waiting in the move buffer leaves a -1 that EmitPairs skips.
    bp.DestroyProxy(a);
    rec.pairs.clear();
    bp.EmitPairs(&rec);
    EXPECT_TRUE(rec.pairs.empty());
    (void)b;
}

TEST(Physics2DBroadPhase, TreeGrowsKeepingIndices)
{
    b2AabbTree tree;
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    std::vector<int> ids;
    std::vector<int> tags(100);
    for (int i = 0; i < 100; ++i)
        ids.push_back(tree.CreateProxy(Box(i * 3.0f, 0, 1, 1), &tags[i]));
    EXPECT_GE(tree.GetNodeCapacity(), 199);
    EXPECT_EQ(tree.GetNodeCapacity() & (tree.GetNodeCapacity() - 1), 0);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(tree.GetUserData(ids[i]), &tags[i]);
        EXPECT_FLOAT_EQ(tree.GetFatAABB(ids[i]).lowerBound.x, i * 3.0f - 1.1f);
    }
    EXPECT_TRUE(tree.Validate());
}

TEST(Physics2DBroadPhase, RandomMovesKeepTheTreeSoundAndQueriesExact)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> pos(-100.0f, 100.0f), size(0.1f, 3.0f), step(-2.0f, 2.0f);
    b2AabbTree tree;
    const int n = 400;
    std::vector<int> ids(n);
    std::vector<b2Bounds> boxes(n);
    for (int i = 0; i < n; ++i)
    {
        boxes[i] = Box(pos(rng), pos(rng), size(rng), size(rng));
        ids[i] = tree.CreateProxy(boxes[i], nullptr);
    }
    for (int move = 0; move < 10000; ++move)
    {
        int i = rng() % n;
        b2Vector2 d(step(rng), step(rng));
        boxes[i].lowerBound += d;
        boxes[i].upperBound += d;
        tree.MoveProxy(ids[i], boxes[i], d);
        EXPECT_TRUE(tree.GetFatAABB(ids[i]).Contains(boxes[i]));
    }
    EXPECT_TRUE(tree.Validate());
    EXPECT_LE(tree.GetHeight(), 2 * static_cast<int>(std::ceil(std::log2(n))) + 2);

    for (int q = 0; q < 50; ++q)
    {
        b2Bounds query = Box(pos(rng), pos(rng), 10, 10);
        QueryRecorder rec;
        tree.Query(&rec, query);
        std::set<int> brute;
        for (int i = 0; i < n; ++i)
            if (b2TestOverlap(tree.GetFatAABB(ids[i]), query))
                brute.insert(ids[i]);
        EXPECT_EQ(rec.hits, brute);

        b2Vector2 p1(pos(rng), pos(rng)), p2(pos(rng), pos(rng));
        RayRecorder ray;
        tree.RayCast(&ray, b2RayCastInput{p1, p2, 1.0f});
        std::set<int> bruteRay;
        for (int i = 0; i < n; ++i)
            if (SegmentTouches(tree.GetFatAABB(ids[i]), p1, p2))
                bruteRay.insert(ids[i]);
        EXPECT_EQ(ray.hits, bruteRay);
    }

    // A query callback answering false ends the query at once.
    QueryRecorder stop;
    stop.stopAfter = 1;
    tree.Query(&stop, Box(0, 0, 200, 200));
    EXPECT_EQ(stop.hits.size(), 1u);
    // A ray callback answering 0 stops at the first leaf.
    RayRecorder stopRay;
    stopRay.result = 0.0f;
    tree.RayCast(&stopRay, b2RayCastInput{b2Vector2(-150, 0), b2Vector2(150, 0), 1.0f});
    EXPECT_LE(stopRay.calls, 1);
}

TEST(Physics2DBroadPhase, RayCastClipping)
{
    b2AabbTree tree;
    for (int i = 0; i < 10; ++i)
        tree.CreateProxy(Box(i * 10.0f, 0, 1, 1), nullptr);
    // Clipping to the first hit's fraction leaves no room for boxes farther along.
    struct Clip
    {
        const b2AabbTree* tree;
        std::vector<int> calls;
        float RayCastCallback(const b2RayCastInput& input, int id)
        {
            calls.push_back(id);
            float x = tree->GetFatAABB(id).lowerBound.x;
            return (x - input.p1.x) / (input.p2.x - input.p1.x);
        }
    } clip{&tree, {}};
    tree.RayCast(&clip, b2RayCastInput{b2Vector2(-5, 0), b2Vector2(200, 0), 1.0f});
    ASSERT_FALSE(clip.calls.empty());
    // Every later call is for a box no farther than the clipped fraction allows.
    float best = 1e9f;
    for (int id : clip.calls)
    {
        float x = tree.GetFatAABB(id).lowerBound.x;
        EXPECT_LE(x, best + 0.0001f);
        best = std::min(best, x);
    }
    EXPECT_FLOAT_EQ(best, -1.1f);
}
