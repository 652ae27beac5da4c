// Airplane paths: the curve between nodes, constant-speed motion across segment ends, loops,
// refused starts, removed nodes and banking.
#include <gtest/gtest.h>

#include "Game/BattleUnits/AirplanePath.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace UnitTest
{
using Game::AirplanePath;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class AirplanePath_ : public UnitScene
{
protected:
    Ref<AirplanePath> Path(int32_t loopMode, std::initializer_list<Vector3> points)
    {
        Ref<GameObject> object = Make("Route");
        Ref<AirplanePath> path = object->AddComponent<AirplanePath>();
        path->loopMode = loopMode;
        path->playOnStart = false;
        int32_t i = 0;
        for (const Vector3& p : points)
        {
            path->AddNode();
            (*path->nodes)[i++]->get_transform()->set_position(p);
        }
        path->mover = Make("Plane")->get_transform();
        path->RecalculateTangents();
        return path;
    }
};

TEST_F(AirplanePath_, TwoNodesGiveTheStraightChordAndTheMoverStopsHiddenAtTheEnd)
{
    Ref<AirplanePath> path = Path(AirplanePath::kOpen, {Vector3{0, 0, 0}, Vector3{0, 0, 100}});
    path->StartAt(0);
    ASSERT_TRUE(path->isMoving);
    const Vector3 mid = path->Point(0.5f);
    EXPECT_NEAR(mid.z, 50, 1e-4);
    EXPECT_NEAR(mid.x, 0, 1e-4);
    path->speed = 50;
    for (int i = 0; i < 100; ++i)
        path->Advance(0.01f);
    EXPECT_NEAR(path->mover->get_position().z, 50, 1.0) << "about constant speed along a straight chord";
    EXPECT_NEAR(path->mover->get_position().x, 0, 1e-4);
    EXPECT_NEAR(path->velocity.z, 50, 0.01);
    EXPECT_NEAR(path->bankAngle, 0, 1e-3) << "no bank on a straight line";
    path->Advance(1.5f);
    EXPECT_FALSE(path->isMoving);
    EXPECT_FALSE(path->mover->get_gameObject()->get_activeSelf());
}

TEST_F(AirplanePath_, AThreeNodeLoopCyclesThroughItsSegments)
{
    Ref<AirplanePath> path = Path(AirplanePath::kLoop, {Vector3{0, 0, 0}, Vector3{100, 0, 100}, Vector3{200, 0, 0}});
    path->StartAt(0);
    std::vector<int32_t> seen{path->segmentIndex};
    for (int i = 0; i < 400 && seen.size() < 5; ++i)
    {
        path->Advance(0.05f);
        if (path->segmentIndex != seen.back())
            seen.push_back(path->segmentIndex);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0, 1}));
    EXPECT_TRUE(path->isMoving);

    // Ours: a loop started at its last node runs the closing segment, then wraps to 0.
    path->StartAt(2);
    ASSERT_TRUE(path->isMoving);
    EXPECT_NEAR(Vector3::Distance(path->p3, Vector3{0, 0, 0}), 0, 1e-3);
    for (int i = 0; i < 400 && path->segmentIndex == 2; ++i)
        path->Advance(0.05f);
    EXPECT_EQ(path->segmentIndex, 0);
}

// A frame longer than the rest of a segment carries the distance left over into the next ones
// (here past a whole segment) instead of stopping at the node.
TEST_F(AirplanePath_, AFrameCrossingSegmentEndsCarriesTheRestOver)
{
    Ref<AirplanePath> path = Path(AirplanePath::kOpen, {Vector3{0, 0, 0}, Vector3{0, 0, 100}, Vector3{0, 0, 200},
                                                        Vector3{0, 0, 300}, Vector3{0, 0, 400}});
    path->speed = 100;
    path->StartAt(0);
    for (int i = 0; i < 90; ++i)
        path->Advance(0.01f);
    ASSERT_EQ(path->segmentIndex, 0);
    path->Advance(2.0f);
    EXPECT_EQ(path->segmentIndex, 2);
    EXPECT_GT(path->mover->get_position().z, 200.0f);
    EXPECT_LT(path->mover->get_position().z, 260.0f);
    EXPECT_TRUE(path->isMoving);
}

TEST_F(AirplanePath_, RefusedStartsLogAndLeaveTheStateAlone)
{
    struct Case
    {
        const char* what;
        int32_t loopMode;
        int32_t nodes;
        int32_t index;
        bool mover;
        bool error; // an error line, else a plain one
    } cases[] = {
        {"one node", AirplanePath::kOpen, 1, 0, true, true},
        {"last node of an open path", AirplanePath::kOpen, 3, 2, true, false},
        {"no such node", AirplanePath::kOpen, 3, 5, true, true},
        {"two-node loop", AirplanePath::kLoop, 2, 0, true, false},
        {"no mover", AirplanePath::kOpen, 3, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<AirplanePath> path = Path(c.loopMode, {});
        for (int32_t i = 0; i < c.nodes; ++i)
        {
            path->AddNode();
            (*path->nodes)[i]->get_transform()->set_position(Vector3{float(i * 10), 0, float(i * i * 30)});
        }
        if (!c.mover)
            path->mover = nullptr;
        LogRecorder log;
        path->StartAt(c.index);
        EXPECT_EQ(log.Count(c.error ? kLogTypeError : kLogTypeLog, "Airplane path Route"), 1u);
        EXPECT_FALSE(path->isMoving);
        EXPECT_EQ(path->segmentIndex, 0);
    }
}

TEST_F(AirplanePath_, ADestroyedNodeIsRemovedAndTheOthersRenumbered)
{
    Ref<AirplanePath> path =
        Path(AirplanePath::kOpen, {Vector3{0, 0, 0}, Vector3{0, 0, 50}, Vector3{0, 0, 100}, Vector3{0, 0, 150}});
    EXPECT_EQ(NameOf((*path->nodes)[3]->get_gameObject()), "Node4");
    QuellinEngine::Object::DestroyImmediate((*path->nodes)[1]->get_gameObject());
    ASSERT_EQ(path->NodeCount(), 3);
    EXPECT_EQ(NameOf((*path->nodes)[0]->get_gameObject()), "Node1");
    EXPECT_EQ(NameOf((*path->nodes)[1]->get_gameObject()), "Node2");
    EXPECT_NEAR((*path->nodes)[1]->GetPosition().z, 100, 1e-4);
    EXPECT_TRUE(path->IsFirstNode((*path->nodes)[0]->get_gameObject()));
    EXPECT_TRUE(path->IsLastNode((*path->nodes)[2]->get_gameObject()));
}

TEST_F(AirplanePath_, SharperTurnsBankMore)
{
    auto bankAfter = [&](float sideways) {
        Ref<AirplanePath> path =
            Path(AirplanePath::kOpen, {Vector3{0, 0, 0}, Vector3{sideways, 0, 200}, Vector3{0, 0, 400}});
        path->StartAt(0);
        for (int i = 0; i < 15; ++i)
            path->Advance(0.1f);
        return std::fabs(path->bankAngle);
    };
    const float gentle = bankAfter(20);
    const float sharp = bankAfter(120);
    EXPECT_GT(gentle, 0.01f);
    EXPECT_GT(sharp, gentle);
    EXPECT_LT(sharp, 90.0f);
}
} // namespace UnitTest
