// The manager's crowd: creation and settings, agents' members across loads, the crowd step and
// its write-back, obstacles in the crowd, the agent and off-mesh link bridges, carving under
// walking members, and the same results with and without job workers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgentBridge.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/Tests/CrowdTestField.h"
#include "Runtime/Navigation/Tests/Manager/NavManagerTestSupport.h"
#include "Tests/Support/AllocationFailures.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
constexpr float kFrame = 0.05f;

Transform& TransformOf(GameObject* go)
{
    return *static_cast<Transform*>(go->GetTransformComponent());
}

// An agent over a test game object.
class TestAgent : public NavMeshAgentInterface
{
public:
    explicit TestAgent(const Vector3f& position)
    {
        go = CreateGameObjectWithTransform("Agent");
        TransformOf(go).SetPosition(position);
    }
    ~TestAgent() override { DestroyObjectChecked(go, true); }
    const NavMeshAgentSettings& GetAgentSettings() const override { return settings; }
    Transform* GetAgentTransform() const override { return &TransformOf(go); }
    int32_t GetAgentInstanceID() const override { return 9000 + go->GetInstanceID(); }
    int32_t GetAgentGameObjectInstanceID() const override { return go->GetInstanceID(); }
    void SendAgentTransformChanged(uint32_t bits) override
    {
        notified.push_back(bits);
        if (onNotify)
            onNotify();
        NavMeshAgentInterface::SendAgentTransformChanged(bits);
    }

    GameObject* go = nullptr;
    NavMeshAgentSettings settings;
    std::vector<uint32_t> notified;
    std::function<void()> onNotify;
};

class TestLink : public NavMeshLinkInterface
{
public:
    TestLink(const Vector3f& from, const Vector3f& to)
    {
        start = CreateGameObjectWithTransform("LinkStart");
        end = CreateGameObjectWithTransform("LinkEnd");
        TransformOf(start).SetPosition(from);
        TransformOf(end).SetPosition(to);
        holder = CreateGameObjectWithTransform("Link");
    }
    ~TestLink() override
    {
        DestroyObjectChecked(start, true);
        DestroyObjectChecked(end, true);
        DestroyObjectChecked(holder, true);
    }
    Transform* GetStartTransform() const override { return start ? &TransformOf(start) : nullptr; }
    Transform* GetEndTransform() const override { return end ? &TransformOf(end) : nullptr; }
    int32_t GetLinkInstanceID() const override { return holder->GetInstanceID(); }
    bool IsLinkActiveAndEnabled() const override { return true; }

    GameObject* start = nullptr;
    GameObject* end = nullptr;
    GameObject* holder = nullptr;
};

class CrowdManagerTest : public testing::Test
{
protected:
    NavMeshManager& manager = *GetNavMeshManager();
    std::vector<NavMeshData*> assets;
    std::vector<std::unique_ptr<TestAgent>> agents;
    std::vector<GameObject*> objects;

    NavMeshData* Load(const NavMeshBakeInput& input)
    {
        assets.push_back(NewNavMeshData(input));
        EXPECT_NE(manager.LoadData(assets.back()), 0u);
        return assets.back();
    }
    TestAgent& Agent(const Vector3f& position, bool registered = true)
    {
        agents.push_back(std::make_unique<TestAgent>(position));
        if (registered)
            manager.RegisterAgent(agents.back().get());
        return *agents.back();
    }
    void Frame(float dt = kFrame)
    {
        manager.UpdateObstacles(dt);
        manager.UpdateCarving();
        manager.UpdateWithDeltaTime(dt);
    }
    ~CrowdManagerTest() override
    {
        for (const std::unique_ptr<TestAgent>& agent : agents)
            manager.UnregisterAgent(agent.get());
        agents.clear();
        for (GameObject* go : objects)
            DestroyObjectChecked(go, true);
        for (NavMeshData* data : assets)
            manager.RemoveData(data);
        for (NavMeshData* data : assets)
            DestroyObject(data);
        manager.Cleanup();
    }
};
} // namespace

TEST_F(CrowdManagerTest, CrowdIsMadeOnceWithItsAvoidanceTableAndSettings)
{
    Load(CrowdOpenFieldInput());
    Crowd* crowd = manager.GetCrowd();
    ASSERT_NE(crowd, nullptr);
    EXPECT_GE(crowd->GetMemberCapacity(), 4);
    const uint8_t counts[5][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int type = 0; type < 5; ++type)
    {
        const AvoidanceSettings& s = crowd->GetAvoidanceSettings(type);
        EXPECT_EQ(s.divisions, counts[type][0]) << type;
        EXPECT_EQ(s.rings, counts[type][1]) << type;
        EXPECT_EQ(s.depth, counts[type][2]) << type;
        EXPECT_FLOAT_EQ(s.velocityBias, 0.7f);
        EXPECT_FLOAT_EQ(s.weightTimeToImpact, 2.0f);
    }
    EXPECT_FLOAT_EQ(crowd->GetPredictionHorizon(), 2.0f);
    EXPECT_EQ(crowd->GetSearchBudget(), 100);
    EXPECT_FLOAT_EQ(crowd->GetQueryExtents()[0], 2.0f * 10.0f * 0.5f);
    EXPECT_FLOAT_EQ(crowd->GetQueryExtents()[1], 1.5f * 10.0f * 0.5f);

    manager.SetCrowdSettings(3.0f, 50);
    manager.Cleanup();
    EXPECT_FLOAT_EQ(manager.GetPredictionHorizon(), 2.0f);
    EXPECT_EQ(manager.GetSearchBudget(), 100);
    EXPECT_EQ(manager.GetCrowd(), crowd);
    Load(CrowdOpenFieldInput());
    EXPECT_EQ(manager.GetCrowd(), crowd);
}

TEST_F(CrowdManagerTest, CrowdQueryAllocationFailureIsNamedAndLeavesNoMesh)
{
    NavMeshData* data = NewNavMeshData(CrowdOpenFieldInput());
    assets.push_back(data);
    LogRecorder log;
    bool named = false;
    for (int n = 1; n < 400 && !named; ++n)
    {
        manager.Cleanup();
        log.Clear();
        uint32_t id;
        {
            AllocationFailures failures({kMemAI});
            failures.FailAt(n);
            id = manager.LoadData(data);
        }
        if (log.Count(kLogTypeError, "Creating NavMesh failed: 'Crowd initialization'") == 1)
        {
            named = true;
            EXPECT_EQ(id, 0u);
            EXPECT_EQ(manager.GetInternalNavMesh(), nullptr);
        }
    }
    EXPECT_TRUE(named);
    manager.Cleanup();
    EXPECT_NE(manager.LoadData(data), 0u);
}

TEST_F(CrowdManagerTest, AgentsGetMembersAtLoadKeepRegisteredAcrossCleanup)
{
    TestAgent& near = Agent(Vector3f(4, 0, 4));
    TestAgent& far = Agent(Vector3f(200, 0, 200));
    LogRecorder log;
    Load(CrowdOpenFieldInput());
    EXPECT_NE(near.memberHandle, -1);
    EXPECT_TRUE(std::isinf(near.yaw));
    EXPECT_EQ(far.memberHandle, -1);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Failed to create agent because it is not close enough to the NavMesh"), 1u);
    ASSERT_NE(manager.GetCrowd()->GetMember(near.memberHandle), nullptr);

    manager.Cleanup();
    EXPECT_EQ(near.memberHandle, -1);
    EXPECT_EQ(manager.GetAgents().size(), 2u);
    EXPECT_EQ(manager.GetCrowd()->GetActiveMemberCount(), 0);

    // No mesh: the creation warns.
    NavMeshAgentBridge::CreateMember(manager, near);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Failed to create agent because there is no valid NavMesh"), 1u);

    Load(CrowdOpenFieldInput());
    EXPECT_NE(near.memberHandle, -1);
}

TEST_F(CrowdManagerTest, CrowdStepsOnlyWithAFrameStepAndAgents)
{
    Load(CrowdOpenFieldInput());
    int32_t handle = -1;
    ASSERT_TRUE(manager.GetCrowd()->AddMember(Vector3f(4, 0, 4), DefaultMemberParams(), handle));
    ASSERT_TRUE(manager.GetCrowd()->RequestMoveTarget(handle, Vector3f(20, 0, 4)));
    manager.UpdateWithDeltaTime(kFrame); // no agent registered
    EXPECT_EQ(manager.GetLastWriteBackJobCount(), 0);
    EXPECT_EQ(manager.GetCrowd()->GetMember(handle)->position.x, 4.0f);

    TestAgent& agent = Agent(Vector3f(6, 0, 6));
    NavMeshAgentBridge::CreateMember(manager, agent);
    ASSERT_NE(agent.memberHandle, -1);
    manager.UpdateWithDeltaTime(0.0f);
    EXPECT_EQ(manager.GetLastWriteBackJobCount(), 0);
    EXPECT_EQ(manager.GetCrowd()->GetMember(handle)->state, kMemberWalking);
    EXPECT_EQ(manager.GetCrowd()->GetMember(handle)->position.x, 4.0f);
    manager.UpdateWithDeltaTime(kFrame);
    EXPECT_EQ(manager.GetLastWriteBackJobCount(), 1);
    manager.UpdateWithDeltaTime(kFrame);
    EXPECT_GT(manager.GetCrowd()->GetMember(handle)->position.x, 4.0f);
    manager.GetCrowd()->RemoveMember(handle);
}

TEST_F(CrowdManagerTest, WriteBackJobsAndNotificationsAfterAllOfThem)
{
    Load(CrowdOpenFieldInput());
    struct Case
    {
        int agents;
        int jobs;
    };
    const Case cases[] = {{1, 1}, {9, 1}, {10, 2}, {25, 3}, {200, 16}};
    CreateJobQueue("Quellin Job System", "Worker Thread", 2);
    for (const Case& c : cases)
    {
        while (int(agents.size()) < c.agents)
        {
            const int i = int(agents.size());
            TestAgent& agent = Agent(Vector3f(1.0f + float(i % 20) * 1.1f, 0, 1.0f + float(i / 20) * 2.0f));
            agent.settings.avoidanceType = 0;
            NavMeshAgentBridge::CreateMember(manager, agent);
            ASSERT_NE(agent.memberHandle, -1) << i;
            manager.GetCrowd()->RequestMoveTarget(agent.memberHandle, Vector3f(12, 0, 12));
        }
        bool allWritten = true, handlingOff = true;
        for (const std::unique_ptr<TestAgent>& agent : agents)
        {
            agent->notified.clear();
            agent->onNotify = [&]() {
                handlingOff = handlingOff && !IsNavMeshAgentTransformHandlingEnabled();
                for (const std::unique_ptr<TestAgent>& other : agents)
                {
                    const CrowdMember* m = manager.GetCrowd()->GetMember(other->memberHandle);
                    const Vector3f p = other->GetAgentTransform()->GetPosition();
                    allWritten = allWritten && m != nullptr && std::fabs(p.x - m->position.x) < 1e-5f &&
                                 std::fabs(p.z - m->position.z) < 1e-5f;
                }
            };
        }
        manager.UpdateWithDeltaTime(kFrame);
        EXPECT_EQ(manager.GetLastWriteBackJobCount(), c.jobs) << c.agents;
        EXPECT_TRUE(allWritten) << c.agents;
        EXPECT_TRUE(handlingOff) << c.agents;
        EXPECT_TRUE(IsNavMeshAgentTransformHandlingEnabled());
        for (const std::unique_ptr<TestAgent>& agent : agents)
            EXPECT_EQ(agent->notified, std::vector<uint32_t>{3u});
    }
    DestroyJobQueue();
    for (const std::unique_ptr<TestAgent>& agent : agents)
        agent->onNotify = nullptr;
}

TEST_F(CrowdManagerTest, MakeParamsTable)
{
    struct Case
    {
        Vector3f scale;
        float radius;
        int32_t avoidanceType;
        int32_t priority;
        float expectRadius;
        float expectHeight;
        uint8_t expectOptions;
        uint8_t expectPriority;
    };
    const Case cases[] = {
        {Vector3f(2, 1, 3), 0.5f, 4, 50, 1.5f, 2.0f, 15, 49},
        {Vector3f(1, 1, 1), 0.5f, 0, 50, 0.5f, 2.0f, 14, 49},
        {Vector3f(-4, 0.5f, 1), 0.25f, 2, 0, 1.0f, 1.0f, 15, 99},
        {Vector3f(1, 0, 1), 0.0f, 1, 99, 1e-5f, 1e-5f, 15, 0},
    };
    TestAgent& agent = Agent(Vector3f(0, 0, 0), false);
    for (const Case& c : cases)
    {
        TransformOf(agent.go).SetLocalScale(c.scale);
        agent.settings.radius = c.radius;
        agent.settings.avoidanceType = c.avoidanceType;
        agent.settings.avoidancePriority = c.priority;
        const CrowdMemberParams p = NavMeshAgentBridge::MakeParams(agent);
        EXPECT_FLOAT_EQ(p.radius, c.expectRadius);
        EXPECT_FLOAT_EQ(p.height, c.expectHeight);
        EXPECT_EQ(p.options, c.expectOptions);
        EXPECT_EQ(p.priority, c.expectPriority);
        EXPECT_EQ(p.avoidanceType, c.avoidanceType);
        EXPECT_EQ(p.maxSpeed, agent.settings.speed);
    }
}

TEST_F(CrowdManagerTest, WriteBackLiftsByTheBaseOffsetAndTurnsTowardTheVelocity)
{
    Load(CrowdOpenFieldInput());
    TestAgent& agent = Agent(Vector3f(4, 1, 4));
    agent.settings.baseOffset = 1.0f;
    NavMeshAgentBridge::CreateMember(manager, agent);
    ASSERT_NE(agent.memberHandle, -1);
    CrowdMember* m = manager.GetCrowd()->GetMember(agent.memberHandle);
    EXPECT_NEAR(m->position.y, 0.0f, 0.2f);

    // Slow: yaw taken from the transform and left as it is.
    m->velocity = Vector3f(0.03f, 0, 0.0f); // 0.0009
    EXPECT_EQ(NavMeshAgentBridge::WriteBack(*manager.GetCrowd(), agent, kFrame), 3u);
    EXPECT_NEAR(agent.yaw, 0.0f, 1e-6f);
    const Vector3f p = agent.GetAgentTransform()->GetPosition();
    EXPECT_NEAR(p.y, m->position.y + 1.0f, 1e-5f);
    EXPECT_NEAR(p.x, m->position.x, 1e-5f);

    // Just under 0.001 still leaves it.
    m->velocity = Vector3f(0.0316f, 0, 0);
    ASSERT_LE(m->velocity.x * m->velocity.x, 0.001f);
    NavMeshAgentBridge::WriteBack(*manager.GetCrowd(), agent, kFrame);
    EXPECT_NEAR(agent.yaw, 0.0f, 1e-6f);

    // Moving along +x: turn toward 90°, by at most angular speed × dt.
    m->velocity = Vector3f(3, 0, 0);
    NavMeshAgentBridge::WriteBack(*manager.GetCrowd(), agent, kFrame);
    const float step = agent.settings.angularSpeed * 3.14159265f / 180.0f * kFrame;
    EXPECT_NEAR(agent.yaw, step, 1e-4f);
    for (int i = 0; i < 100; ++i)
        NavMeshAgentBridge::WriteBack(*manager.GetCrowd(), agent, kFrame);
    EXPECT_NEAR(agent.yaw, 3.14159265f / 2.0f, 1e-4f);

    agent.settings.updatePosition = false;
    agent.settings.updateRotation = false;
    EXPECT_EQ(NavMeshAgentBridge::WriteBack(*manager.GetCrowd(), agent, kFrame), 0u);
}

TEST_F(CrowdManagerTest, LinksRefreshMoveAndSkipTheUnwalkableArea)
{
    Load(CrowdOpenFieldInput());
    TestLink link(Vector3f(4, 0, 4), Vector3f(20, 0, 20));
    manager.RegisterLink(&link);
    manager.UpdateWithDeltaTime(kFrame);
    ASSERT_NE(link.linkHandle, 0u);
    EXPECT_FALSE(link.needsRefresh);
    EXPECT_GT(link.linkRadius, 0.0f);
    uint32_t userId = 0;
    manager.GetInternalNavMesh()->offMeshLinkUserId(link.linkHandle, &userId);
    EXPECT_EQ(int32_t(userId), link.GetLinkInstanceID());

    link.autoUpdate = true;
    const dtPolyHandle first = link.linkHandle;
    TransformOf(link.end).SetPosition(Vector3f(20.2f, 0, 20));
    EXPECT_FALSE(NavMeshAgentBridge::HasMoved(link));
    manager.UpdateWithDeltaTime(kFrame);
    EXPECT_EQ(link.linkHandle, first);
    TransformOf(link.end).SetPosition(Vector3f(21.0f, 0, 20));
    EXPECT_TRUE(NavMeshAgentBridge::HasMoved(link));
    manager.UpdateWithDeltaTime(kFrame);
    EXPECT_NE(link.linkHandle, first);
    EXPECT_EQ(manager.GetInternalNavMesh()->offMeshLinkFromHandle(first), nullptr);

    link.area = 1;
    NavMeshAgentBridge::Refresh(manager, link);
    EXPECT_EQ(link.linkHandle, 0u);

    link.area = 0;
    NavMeshAgentBridge::Refresh(manager, link);
    ASSERT_NE(link.linkHandle, 0u);
    manager.Cleanup();
    EXPECT_EQ(link.linkHandle, 0u);
    manager.UnregisterLink(&link);
}

TEST_F(CrowdManagerTest, MemberCrossingARecreatedLinkStaysOnTheNewHandle)
{
    Load(CrowdOpenFieldInput());
    TestLink link(Vector3f(4, 0, 12), Vector3f(20, 0, 12));
    manager.RegisterLink(&link);
    manager.UpdateWithDeltaTime(kFrame);
    ASSERT_NE(link.linkHandle, 0u);
    manager.SetOffMeshLinkCostOverride(link.linkHandle, 0.01f);
    link.costOverride = 0.01f;
    TestAgent& agent = Agent(Vector3f(3, 0, 12));
    agent.settings.speed = 1.0f; // a long crossing
    NavMeshAgentBridge::CreateMember(manager, agent);
    ASSERT_TRUE(manager.GetCrowd()->RequestMoveTarget(agent.memberHandle, Vector3f(21, 0, 12)));
    dtPolyHandle crossing = 0;
    for (int i = 0; i < 100 && crossing == 0; ++i)
    {
        manager.UpdateWithDeltaTime(kFrame);
        crossing = NavMeshAgentBridge::GetLinkReference(manager, agent);
    }
    ASSERT_EQ(crossing, link.linkHandle);
    link.needsRefresh = true;
    manager.UpdateWithDeltaTime(kFrame);
    EXPECT_NE(link.linkHandle, crossing);
    EXPECT_EQ(NavMeshAgentBridge::GetLinkReference(manager, agent), link.linkHandle);
    for (int i = 0; i < 400; ++i)
        manager.UpdateWithDeltaTime(kFrame);
    const CrowdMember* m = manager.GetCrowd()->GetMember(agent.memberHandle);
    EXPECT_NEAR(m->position.x, 21.0f, 0.05f);
    manager.UnregisterLink(&link);
}

TEST_F(CrowdManagerTest, ObstaclesEnterTheCrowdByTheirShapeAndLeaveIt)
{
    Load(CrowdOpenFieldInput());
    GameObject* go = CreateGameObjectWithTransform("Obstacle");
    objects.push_back(go);
    TransformOf(go).SetPosition(Vector3f(12, 0, 12));
    NavMeshObstacle* obstacle = static_cast<NavMeshObstacle*>(AddComponentOfClass(*go, 208));
    obstacle->SetCarving(false);
    obstacle->SetShape(NavMeshObstacle::kBox);
    Frame();
    const NavMeshObstacleRecord& record = manager.GetObstacles()[size_t(obstacle->GetManagerHandle())];
    ASSERT_NE(record.crowdHandle, -1);
    EXPECT_EQ(manager.GetCrowd()->GetObstacle(record.crowdHandle)->kind, 2);
    EXPECT_EQ(manager.GetCrowd()->GetObstacle(record.crowdHandle)->position.x, 12.0f);
    obstacle->SetShape(NavMeshObstacle::kCapsule);
    TransformOf(go).SetPosition(Vector3f(13, 0, 12));
    Frame();
    EXPECT_EQ(manager.GetCrowd()->GetObstacle(record.crowdHandle)->kind, 1);
    EXPECT_EQ(manager.GetCrowd()->GetObstacle(record.crowdHandle)->position.x, 13.0f);

    // A carving obstacle at rest leaves the crowd.
    obstacle->SetCarving(true);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(manager.GetObstacles()[size_t(obstacle->GetManagerHandle())].crowdHandle, -1);

    obstacle->SetCarving(false);
    Frame();
    const int32_t crowdHandle = manager.GetObstacles()[size_t(obstacle->GetManagerHandle())].crowdHandle;
    ASSERT_NE(crowdHandle, -1);
    DestroyObjectChecked(obstacle, true);
    EXPECT_EQ(manager.GetCrowd()->GetObstacle(crowdHandle), nullptr);
}

TEST_F(CrowdManagerTest, ObstacleOnAnAgentsObjectWarnsWithTheObjectsIdentifier)
{
    Load(CrowdOpenFieldInput());
    TestAgent& agent = Agent(Vector3f(4, 0, 4));
    NavMeshAgentBridge::CreateMember(manager, agent);
    ASSERT_NE(agent.memberHandle, -1);
    LogRecorder log;
    AddComponentOfClass(*agent.go, 208);
    EXPECT_EQ(log.Count(kLogTypeWarning, "NavMeshAgent and NavMeshObstacle components are active at the same time. "
                                         "This can lead to errorneous behavior."),
              1u);
    ASSERT_FALSE(log.lines.empty());
}

// A carve dropped across the members' way: their paths are repaired and they walk around it.
TEST_F(CrowdManagerTest, CarveInTheWayIsWalkedAround)
{
    Load(CrowdOpenFieldInput());
    Crowd& crowd = *manager.GetCrowd();
    std::vector<int32_t> members;
    for (int i = 0; i < 4; ++i)
    {
        int32_t handle = -1;
        ASSERT_TRUE(crowd.AddMember(Vector3f(2, 0, 10.0f + float(i)), DefaultMemberParams(0.3f), handle));
        ASSERT_TRUE(crowd.RequestMoveTarget(handle, Vector3f(22, 0, 10.0f + float(i))));
        members.push_back(handle);
    }
    TestAgent& driver = Agent(Vector3f(2, 0, 2)); // the crowd steps while an agent is registered
    NavMeshAgentBridge::CreateMember(manager, driver);
    Frame();
    Frame();
    GameObject* go = CreateGameObjectWithTransform("Wall");
    objects.push_back(go);
    TransformOf(go).SetPosition(Vector3f(12, 1, 11.5f));
    NavMeshObstacle* wall = static_cast<NavMeshObstacle*>(AddComponentOfClass(*go, 208));
    wall->SetShape(NavMeshObstacle::kBox);
    wall->SetExtents(Vector3f(0.5f, 1.0f, 4.0f));
    wall->SetCarving(true);
    bool carved = false;
    for (int i = 0; i < 400; ++i)
    {
        Frame();
        if (!carved)
        {
            const float centre[3] = {12, 0, 11.5f}, extents[3] = {0.05f, 2, 0.05f};
            dtPolyHandle hole = 0;
            float nearest[3];
            manager.GetInternalNavMeshQuery()->findNearestPoly(centre, extents, crowd.GetMemberFilter(members[0]),
                                                               &hole, nearest);
            carved = hole == 0;
        }
        for (int32_t h : members)
        {
            const Vector3f& p = crowd.GetMember(h)->position;
            ASSERT_FALSE(std::fabs(p.x - 12.0f) < 0.5f + 0.25f && std::fabs(p.z - 11.5f) < 4.0f + 0.25f)
                << "frame " << i << " at " << p.x << ", " << p.z;
        }
    }
    EXPECT_TRUE(carved);
    for (size_t i = 0; i < members.size(); ++i)
    {
        const Vector3f& p = crowd.GetMember(members[i])->position;
        EXPECT_NEAR(p.x, 22.0f, 0.05f) << i;
        EXPECT_NEAR(p.z, 10.0f + float(i), 0.05f) << i;
        int32_t h = members[i];
        crowd.RemoveMember(h);
    }
}

// The crowd's results do not depend on how its phases are spread over workers.
TEST_F(CrowdManagerTest, SameUpdatesGiveIdenticalPositionsWithOneAndFourWorkers)
{
    auto run = [](bool workers) {
        CrowdField f(CrowdBoxFieldInput());
        if (workers)
            CreateJobQueue("Quellin Job System", "Worker Thread", 4);
        f.crowd.SetWorkerCountOverride(workers ? 4 : 0);
        std::vector<int32_t> members;
        for (int i = 0; i < 120; ++i)
        {
            const float x = i < 60 ? 1.0f + float(i % 5) : 19.0f + float(i % 5);
            const float z = 1.0f + float((i % 60) / 5) * 1.9f;
            members.push_back(f.Add(x, z, DefaultMemberParams(0.3f)));
            f.crowd.RequestMoveTarget(members.back(), Vector3f(i < 60 ? 21.0f : 3.0f, 0, 22.0f - z));
        }
        std::vector<float> positions;
        int maxRanges = 0;
        for (int step = 0; step < 300; ++step)
        {
            f.crowd.Update(kFrame);
            maxRanges = std::max(maxRanges, f.crowd.GetJobRangeCount());
        }
        for (int32_t h : members)
        {
            positions.push_back(f.crowd.GetMember(h)->position.x);
            positions.push_back(f.crowd.GetMember(h)->position.z);
        }
        if (workers)
            DestroyJobQueue();
        EXPECT_EQ(maxRanges, workers ? 2 : 1);
        return positions;
    };
    const std::vector<float> single = run(false);
    const std::vector<float> four = run(true);
    ASSERT_EQ(single.size(), four.size());
    for (size_t i = 0; i < single.size(); ++i)
        ASSERT_EQ(single[i], four[i]) << i;
}
