// Culling groups: the registry, the two event batches, the per-sphere work of the jobs, the job
// plan, and a camera's culling refreshing and reporting the groups that target it.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroups/CullingGroup.h"
#include "Runtime/Camera/CullingGroups/CullingGroupManager.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/Core/Jobs/JobSystem.h"

namespace
{
struct Batch
{
    const CullingGroup* group;
    std::vector<CullingGroupStateChange> events;
};

std::vector<Batch> s_Batches;

void RecordBatch(CullingGroup& group, const CullingGroupStateChange* events, int32_t count)
{
    s_Batches.push_back(Batch{&group, std::vector<CullingGroupStateChange>(events, events + count)});
}

// Installs the recording sender for the scope.
struct RecordedEvents
{
    RecordedEvents()
    {
        s_Batches.clear();
        SetCullingGroupEventSender(&RecordBatch);
    }
    ~RecordedEvents()
    {
        SetCullingGroupEventSender(nullptr);
        s_Batches.clear();
    }
    // {index, previous, current} of one batch, flattened.
    static std::vector<int> Flat(const Batch& batch)
    {
        std::vector<int> out;
        for (const CullingGroupStateChange& e : batch.events)
            out.insert(out.end(), {e.index, e.previousState, e.currentState});
        return out;
    }
};

// Plane normals point inwards: a sphere is outside when its centre lies more than its radius
// behind any plane.
CullingParameters ParametersWithPlanes(std::initializer_list<Plane> planes)
{
    CullingParameters parameters;
    std::memset(static_cast<void*>(&parameters), 0, sizeof(parameters));
    for (const Plane& plane : planes)
        parameters.cullingPlanes[parameters.cullingPlaneCount++] = plane;
    return parameters;
}

CullingGroupJobEntry EntryFor(CullingGroup& group, uint8_t mode)
{
    CullingGroupJobEntry entry = {};
    entry.spheres = group.GetBoundingSpheres();
    entry.mode = mode;
    entry.referencePoint = group.GetDistanceReferencePosition();
    entry.bandCount = uint32_t(group.GetSquaredThresholds().size());
    entry.squaredThresholds = group.GetSquaredThresholds().data();
    entry.clearBeyondLastBand = !group.GetVisibleBeyondLastBand();
    entry.states = group.GetCurrentStates();
    return entry;
}
} // namespace

TEST(CullingGroup, RegistryMovesTheLastGroupIntoARemovedSlot)
{
    ASSERT_TRUE(GetRegisteredCullingGroups().empty());
    CullingGroup a, b, c;
    a.SetEnabled(true);
    b.SetEnabled(true);
    c.SetEnabled(true);
    EXPECT_EQ(c.GetRegistryIndex(), 2);
    c.SetEnabled(true); // already registered: nothing changes
    ASSERT_EQ(GetRegisteredCullingGroups().size(), 3u);

    a.SetEnabled(false);
    EXPECT_EQ(a.GetRegistryIndex(), -1);
    EXPECT_EQ(c.GetRegistryIndex(), 0);
    EXPECT_EQ(b.GetRegistryIndex(), 1);
    ASSERT_EQ(GetRegisteredCullingGroups().size(), 2u);
    EXPECT_EQ(GetRegisteredCullingGroups()[0], &c);
    a.SetEnabled(false); // not registered: nothing changes
    EXPECT_EQ(GetRegisteredCullingGroups().size(), 2u);

    // Destruction leaves the registry.
    {
        CullingGroup d;
        d.SetEnabled(true);
        EXPECT_EQ(GetRegisteredCullingGroups().size(), 3u);
    }
    EXPECT_EQ(GetRegisteredCullingGroups().size(), 2u);
    b.Destroy();
    b.Destroy();
    EXPECT_EQ(GetRegisteredCullingGroups().size(), 1u);
    EXPECT_EQ(c.GetRegistryIndex(), 0);
    c.SetEnabled(false);
}

TEST(CullingGroup, VisibleChangesComeFirstAndEveryBatchIsSentEvenEmpty)
{
    RecordedEvents recorded;
    CullingGroupSphere spheres[4] = {};
    CullingGroup group;
    group.SetBoundingSpheres(spheres, 4);
    for (uint32_t i = 0; i < 4; ++i)
        group.SetCurrentState(i, 0x81);
    group.ReportStateChanges();
    ASSERT_EQ(s_Batches.size(), 2u);
    EXPECT_EQ(RecordedEvents::Flat(s_Batches[0]), (std::vector<int>{0, 0, 0x81, 1, 0, 0x81, 2, 0, 0x81, 3, 0, 0x81}));
    EXPECT_TRUE(s_Batches[1].events.empty());

    group.SetCurrentState(0, 0x82); // visible, another band
    group.SetCurrentState(1, 0x01); // became invisible
    group.SetCurrentState(3, 0x00); // invisible, another band
    s_Batches.clear();
    group.ReportStateChanges();
    ASSERT_EQ(s_Batches.size(), 2u);
    EXPECT_EQ(RecordedEvents::Flat(s_Batches[0]), (std::vector<int>{0, 0x81, 0x82}));
    EXPECT_EQ(RecordedEvents::Flat(s_Batches[1]), (std::vector<int>{1, 0x81, 0x01, 3, 0x81, 0x00}));
    EXPECT_EQ(group.GetPreviousState(3), 0x00);

    // Nothing changed: both batches still arrive, empty.
    s_Batches.clear();
    group.ReportStateChanges();
    ASSERT_EQ(s_Batches.size(), 2u);
    EXPECT_TRUE(s_Batches[0].events.empty());
    EXPECT_TRUE(s_Batches[1].events.empty());

    // Only the watched count is reported.
    group.SetBoundingSphereCount(2);
    group.SetCurrentState(3, 0x80);
    s_Batches.clear();
    group.ReportStateChanges();
    EXPECT_TRUE(s_Batches[0].events.empty());
}

TEST(CullingGroup, SphereWorkByMode)
{
    // The camera's planes: z >= 0 and z <= 10.
    const CullingParameters parameters =
        ParametersWithPlanes({Plane(Vector3f(0, 0, 1), 0), Plane(Vector3f(0, 0, -1), 10)});
    CullingGroupSphere spheres[] = {
        {Vector3f(0, 0, -1), 1},     // touches z = 0 from behind: visible
        {Vector3f(0, 0, -1.01f), 1}, // just behind: not visible
        {Vector3f(0, 0, 5), 0},      // at distance 5, exactly the first threshold: band 0
        {Vector3f(0, 0, 8), 0},      // beyond 5, within 10: band 1
        {Vector3f(0, 0, 20), 0},     // beyond both: band 2, and outside the far plane
    };
    const float distances[] = {5, 10};
    struct Case
    {
        uint8_t mode;
        bool visibleBeyondLastBand;
        uint8_t before;
        uint8_t expected[5];
    } cases[] = {
        {kCullingGroupClearVisibility, true, 0x83, {0x03, 0x03, 0x03, 0x03, 0x03}},
        {kCullingGroupTestVisibility, true, 0x03, {0x83, 0x03, 0x83, 0x83, 0x03}},
        {kCullingGroupDistanceBands, true, 0x80, {0, 0, 0, 1, 2}},
        {kCullingGroupBandsAndVisibility, true, 0x00, {0x80, 0x00, 0x80, 0x81, 0x02}},
        {kCullingGroupDistanceBands, false, 0x80, {0, 0, 0, 1, 2}},
        {kCullingGroupTestVisibility, false, 0x02, {0x02, 0x02, 0x02, 0x02, 0x02}},
        {kCullingGroupBandsAndVisibility, false, 0x00, {0x80, 0x00, 0x80, 0x81, 0x02}},
    };
    for (const Case& c : cases)
    {
        CullingGroup group;
        group.SetBoundingSpheres(spheres, 5);
        group.SetBoundingDistances(distances, 2);
        group.SetVisibleBeyondLastBand(c.visibleBeyondLastBand);
        for (uint32_t i = 0; i < 5; ++i)
            group.SetCurrentState(i, c.before);
        // Split in two ranges as a job plan may do.
        const CullingGroupJobEntry entry = EntryFor(group, c.mode);
        ProcessCullingGroupRange(parameters, entry, 0, 2);
        ProcessCullingGroupRange(parameters, entry, 2, 3);
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(group.GetCurrentState(i), c.expected[i])
                << "mode " << int(c.mode) << " beyond " << c.visibleBeyondLastBand << " sphere " << i;
    }
}

TEST(CullingGroup, BandsAreMeasuredFromTheReferenceTransformWhileItExists)
{
    CullingGroupSphere sphere = {Vector3f(0, 0, 30), 0};
    const float distances[] = {10};
    CullingGroup group;
    group.SetBoundingSpheres(&sphere, 1);
    group.SetBoundingDistances(distances, 1);
    group.SetDistanceReferencePoint(Vector3f(0, 0, 25));
    const CullingParameters parameters = ParametersWithPlanes({});
    ProcessCullingGroupRange(parameters, EntryFor(group, kCullingGroupDistanceBands), 0, 1);
    EXPECT_EQ(group.GetCurrentState(0), 0);

    GameObject* go = CreateGameObjectWithTransform("Reference");
    Transform* transform = static_cast<Transform*>(go->GetTransformComponent());
    transform->SetPosition(Vector3f(0, 0, 0));
    group.SetDistanceReferenceTransform(transform);
    ProcessCullingGroupRange(parameters, EntryFor(group, kCullingGroupDistanceBands), 0, 1);
    EXPECT_EQ(group.GetCurrentState(0), 1);
    DestroyObject(go);
    EXPECT_EQ(group.GetDistanceReferencePosition().z, 25);
}

TEST(CullingGroup, DistanceThresholdsAreKeptSquaredAndBounded)
{
    CullingGroup group;
    const float odd[] = {-3, std::numeric_limits<float>::quiet_NaN(), 4};
    group.SetBoundingDistances(odd, 3);
    EXPECT_EQ(group.GetSquaredThresholds()[0], 0);
    EXPECT_EQ(group.GetSquaredThresholds()[1], 0);
    EXPECT_EQ(group.GetSquaredThresholds()[2], 16);
    std::vector<float> many(200, 1.0f);
    group.SetBoundingDistances(many.data(), 200);
    EXPECT_EQ(group.GetSquaredThresholds().size(), size_t(CullingGroup::kMaxDistanceThresholds));
    group.SetBoundingDistances(nullptr, 5);
    EXPECT_TRUE(group.GetSquaredThresholds().empty());
    group.SetBoundingSpheres(nullptr, 3);
    EXPECT_EQ(group.GetSphereCount(), 0u);
}

TEST(CullingGroup, PlanCutsGroupsIntoEqualShares)
{
    CullingGroupJobData data;
    const uint32_t counts[] = {300, 0, 500, 200};
    ASSERT_EQ(PlanCullingGroupRanges(counts, 4, 4, data), 4u);
    struct Expected
    {
        uint32_t first, count, entry;
    };
    const Expected ranges[] = {{0, 250, 0}, {250, 50, 0}, {0, 200, 2}, {200, 250, 2}, {450, 50, 2}, {0, 200, 3}};
    ASSERT_EQ(data.ranges.size(), 6u);
    for (size_t r = 0; r < 6; ++r)
    {
        EXPECT_EQ(data.ranges[r].firstSphere, ranges[r].first) << r;
        EXPECT_EQ(data.ranges[r].sphereCount, ranges[r].count) << r;
        EXPECT_EQ(data.ranges[r].entry, ranges[r].entry) << r;
    }
    EXPECT_EQ((std::vector<uint32_t>(data.jobFirstRange.begin(), data.jobFirstRange.end())),
              (std::vector<uint32_t>{0, 1, 3, 4, 6}));

    // One job takes everything.
    EXPECT_EQ(PlanCullingGroupRanges(counts, 4, 1, data), 1u);
    EXPECT_EQ(data.ranges.size(), 3u);
    EXPECT_EQ((std::vector<uint32_t>(data.jobFirstRange.begin(), data.jobFirstRange.end())),
              (std::vector<uint32_t>{0, 3}));
    const uint32_t none[] = {0, 0};
    EXPECT_EQ(PlanCullingGroupRanges(none, 2, 4, data), 0u);
}

TEST(CullingGroup, JobCountFollowsTheWorkers)
{
    ASSERT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(CullingGroupJobCount(100000), 1); // without workers one job handles all
    EXPECT_EQ(CullingGroupJobCount(0), 0);
    CreateJobQueue("Quellin Job System", "Worker Thread", 3);
    EXPECT_EQ(CullingGroupJobCount(255), 1);
    EXPECT_EQ(CullingGroupJobCount(1000), 4);
    EXPECT_EQ(CullingGroupJobCount(100000), 8); // two per worker plus two
    DestroyJobQueue();
}

namespace
{
// Groups of spheres along +z in front of (and behind) a camera at the origin looking along +z.
struct GroupScene
{
    GroupScene() : cameraObject(MakeCameraObject("Eye", &camera)) {}
    ~GroupScene() { DestroyObject(cameraObject); }
    void Cull()
    {
        CullResults results;
        Camera::CullForRender(*camera, results, 0);
        ASSERT_TRUE(results.IsCulled());
    }
    ScreenScope screen;
    Camera* camera = nullptr;
    GameObject* cameraObject;
};
} // namespace

TEST(CullingGroup, CameraCullingRefreshesAndReportsItsGroups)
{
    RecordedEvents recorded;
    GroupScene scene;
    CullingGroupSphere spheres[] = {{Vector3f(0, 0, 10), 1}, {Vector3f(0, 0, -10), 1}, {Vector3f(0, 0, 50), 1}};
    CullingGroup mine;
    mine.SetBoundingSpheres(spheres, 3);
    mine.SetTargetCamera(scene.camera->GetInstanceID());
    mine.SetEnabled(true);
    // Another camera's group without thresholds: its visible bits are cleared, and it hears nothing.
    CullingGroupSphere theirSpheres[] = {{Vector3f(0, 0, 10), 1}};
    CullingGroup theirs;
    theirs.SetBoundingSpheres(theirSpheres, 1);
    theirs.SetTargetCamera(scene.camera->GetInstanceID() + 1000);
    theirs.SetCurrentState(0, 0x85);
    theirs.SetEnabled(true);

    scene.Cull();
    EXPECT_EQ(theirs.GetCurrentState(0), 0x05);
    ASSERT_EQ(s_Batches.size(), 2u);
    EXPECT_EQ(s_Batches[0].group, &mine);
    EXPECT_EQ(RecordedEvents::Flat(s_Batches[0]), (std::vector<int>{0, 0, 0x80, 2, 0, 0x80}));
    EXPECT_TRUE(s_Batches[1].events.empty());

    // The sphere ahead moves behind the camera, the one behind comes into view.
    spheres[0].position = Vector3f(0, 0, -10);
    spheres[1].position = Vector3f(0, 0, 5);
    s_Batches.clear();
    scene.Cull();
    ASSERT_EQ(s_Batches.size(), 2u);
    EXPECT_EQ(RecordedEvents::Flat(s_Batches[0]), (std::vector<int>{1, 0, 0x80}));
    EXPECT_EQ(RecordedEvents::Flat(s_Batches[1]), (std::vector<int>{0, 0x80, 0}));

    // Nothing moved: the group still hears two empty batches.
    s_Batches.clear();
    scene.Cull();
    ASSERT_EQ(s_Batches.size(), 2u);
    EXPECT_TRUE(s_Batches[0].events.empty() && s_Batches[1].events.empty());
    mine.SetEnabled(false);
    theirs.SetEnabled(false);
}

TEST(CullingGroup, ManyGroupsOverWorkersMatchOneJob)
{
    // Three groups split over several jobs give the states a single job gives.
    const int kGroups = 3;
    const int kCount = 700;
    std::vector<CullingGroupSphere> spheres(kGroups * kCount);
    for (size_t i = 0; i < spheres.size(); ++i)
        spheres[i] = {Vector3f(float(i % 37) - 18.0f, 0, float(i % 101) - 20.0f), 0.5f};
    const CullingParameters parameters =
        ParametersWithPlanes({Plane(Vector3f(0, 0, 1), 0), Plane(Vector3f(1, 0, 0), 5), Plane(Vector3f(-1, 0, 0), 5)});
    const float distances[] = {10, 40};

    auto run = [&](int32_t workers) {
        if (workers > 0)
            CreateJobQueue("Quellin Job System", "Worker Thread", workers);
        std::vector<std::unique_ptr<CullingGroup>> groups;
        for (int g = 0; g < kGroups; ++g)
        {
            groups.push_back(std::make_unique<CullingGroup>());
            groups.back()->SetBoundingSpheres(&spheres[size_t(g * kCount)], kCount);
            groups.back()->SetTargetCamera(g == 1 ? 99 : 7);
            if (g != 2)
                groups.back()->SetBoundingDistances(distances, 2);
            groups.back()->SetEnabled(true);
        }
        JobFence fence;
        const int32_t jobs = ScheduleCullingGroupJobs(fence, parameters, 7, JobFence());
        WaitForJobFence(fence);
        std::vector<uint8_t> states;
        for (auto& group : groups)
            states.insert(states.end(), group->GetCurrentStates(), group->GetCurrentStates() + kCount);
        groups.clear();
        if (workers > 0)
            DestroyJobQueue();
        return std::make_pair(jobs, states);
    };
    const auto single = run(0);
    const auto split = run(3);
    EXPECT_EQ(single.first, 1);
    EXPECT_EQ(split.first, 8);
    EXPECT_EQ(single.second, split.second);
    // Group 0 targets camera 7 with bands: some spheres are in view, some not.
    int visible = 0;
    for (int i = 0; i < kCount; ++i)
        visible += (single.second[size_t(i)] & kCullingGroupVisibleBit) != 0;
    EXPECT_GT(visible, 0);
    EXPECT_LT(visible, kCount);
    // Group 1 targets another camera with bands: never visible.
    for (int i = kCount; i < 2 * kCount; ++i)
        ASSERT_EQ(single.second[size_t(i)] & kCullingGroupVisibleBit, 0) << i;
}
