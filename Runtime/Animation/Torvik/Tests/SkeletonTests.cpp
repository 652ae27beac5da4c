#include "Runtime/Animation/Torvik/Skeleton.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
using namespace torvik;
using torvik_test::ExpectNear;
using torvik_test::ExpectSameRotation;

float4 AxisAngle(const float3& axis, float angle)
{
    const float3 a = normalize(axis);
    const float s = std::sin(angle * 0.5f);
    return float4(a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f));
}

// A chain root - a - b plus a second child of the root.
struct ChainFixture : ::testing::Test
{
    memory::ChainedAllocator chain{4096};
    Skeleton* skeleton = CreateSkeleton(4, 0, chain);
    SkeletonPose* local = CreateSkeletonPose(skeleton, chain);
    SkeletonPose* global = CreateSkeletonPose(skeleton, chain);

    ChainFixture()
    {
        const int32_t parents[4] = {-1, 0, 1, 0};
        for (int i = 0; i < 4; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = 100 + i;
        }
        local->m_X[0] = xform(float3(1, 0, 0), AxisAngle(float3(0, 1, 0), 0.5f), float3(2, 2, 2));
        local->m_X[1] = xform(float3(0, 1, 0), AxisAngle(float3(1, 0, 0), 0.3f), float3(1, 0.5f, 1));
        local->m_X[2] = xform(float3(0, 0, 1), AxisAngle(float3(0, 0, 1), -0.7f), float3(1, 1, 1));
        local->m_X[3] = xform(float3(0, 2, 0), quatIdentity(), float3(1, 1, 1));
    }
};

TEST(Skeleton, CreateFillsNodesWithMinusOneAndAxesWithDefaults)
{
    memory::ChainedAllocator chain;
    Skeleton* skeleton = CreateSkeleton(3, 2, chain);
    ASSERT_EQ(skeleton->m_Count, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(skeleton->m_Node[i].m_ParentId, -1);
        EXPECT_EQ(skeleton->m_Node[i].m_AxesId, -1);
        EXPECT_EQ(skeleton->m_ID[i], 0u);
    }
    ASSERT_EQ(skeleton->m_AxesCount, 2u);
    const Axes& axes = skeleton->m_AxesArray[1];
    ExpectNear(axes.m_PreQ, quatIdentity());
    ExpectNear(axes.m_Limit.m_Min, float3(1, 1, 1));
    ExpectNear(axes.m_Limit.m_Max, float3(-1, -1, -1));
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Type, 3u);

    Skeleton* empty = CreateSkeleton(0, 0, chain);
    EXPECT_TRUE(empty->m_Node.IsNull());
    EXPECT_TRUE(empty->m_AxesArray.IsNull());
    EXPECT_EQ(FindIndexByID(empty, 0), -1);
    SkeletonPose* pose = CreateSkeletonPose(empty, chain);
    EXPECT_EQ(pose->m_Count, 0u);
    EXPECT_TRUE(pose->m_X.IsNull());
}

// Records every block handed out and taken back, so a destroy that frees too much or too little shows.
class RecordingAllocator : public memory::Allocator
{
public:
    void* Allocate(uint64_t size, uint64_t alignment) override
    {
        void* block = inner.Allocate(size, alignment);
        allocated.push_back(block);
        return block;
    }
    void Deallocate(void* pointer) override
    {
        freed.push_back(pointer);
        inner.Deallocate(pointer);
    }
    memory::TorvikAllocator inner{kMemAnimation};
    std::vector<void*> allocated;
    std::vector<void*> freed;
};

TEST(Skeleton, EmptyPoseIsDestroyedRecordOnly)
{
    RecordingAllocator alloc;
    Skeleton* empty = CreateSkeleton(0, 0, alloc);
    const size_t skeletonBlocks = alloc.allocated.size();
    SkeletonPose* pose = CreateSkeletonPose(empty, alloc);
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->m_X.IsNull());
    EXPECT_EQ(std::vector<void*>(alloc.allocated.begin() + skeletonBlocks, alloc.allocated.end()),
              std::vector<void*>{pose})
        << "an empty pose is its record alone";
    DestroySkeletonPose(pose, alloc);
    EXPECT_EQ(alloc.freed, std::vector<void*>{pose}) << "the record goes, and nothing else";
    DestroySkeletonPose(static_cast<SkeletonPose*>(nullptr), alloc);
    EXPECT_EQ(alloc.freed.size(), 1u) << "no pose: nothing freed";
    DestroySkeleton(empty, alloc);
    EXPECT_EQ(alloc.freed.size(), alloc.allocated.size()) << "every block went back";
}

TEST_F(ChainFixture, IndexArraysFindFirstAndKeepLaterReverse)
{
    skeleton->m_ID[3] = 101; // a duplicate of node 1's id
    EXPECT_EQ(FindIndexByID(skeleton, 101), 1);
    EXPECT_EQ(FindIndexByID(skeleton, 999), -1);

    Skeleton* to = CreateSkeleton(2, 0, chain);
    to->m_ID[0] = 102;
    to->m_ID[1] = 101;
    int32_t index[4];
    SkeletonBuildIndexArray(index, skeleton, to);
    EXPECT_EQ(index[0], -1);
    EXPECT_EQ(index[1], 1);
    EXPECT_EQ(index[2], 0);
    EXPECT_EQ(index[3], 1);
    int32_t reverse[2];
    SkeletonBuildReverseIndexArray(reverse, index, skeleton, to);
    EXPECT_EQ(reverse[0], 2);
    EXPECT_EQ(reverse[1], 3); // nodes 1 and 3 both map to 1: the later wins
}

TEST_F(ChainFixture, CopiesTakeTheShorterCountAndSkipMissingIndices)
{
    Skeleton* small = CreateSkeleton(2, 0, chain);
    SkeletonPose* shorter = CreateSkeletonPose(small, chain);
    SkeletonPoseCopy(local, shorter);
    ExpectNear(shorter->m_X[1], local->m_X[1]);
    SkeletonPoseCopy(shorter, global); // only two entries written
    ExpectNear(global->m_X[1], local->m_X[1]);
    ExpectNear(global->m_X[2], xform());

    const int32_t index[2] = {3, -1};
    SkeletonPose* target = CreateSkeletonPose(skeleton, chain);
    SkeletonPoseCopyToIndices(shorter, target, 2, index);
    ExpectNear(target->m_X[3], local->m_X[0]);
    for (int i = 0; i < 3; ++i)
        ExpectNear(target->m_X[i], xform());
}

TEST_F(ChainFixture, GlobalAndLocalFormsAreInverses)
{
    SkeletonPoseComputeGlobal(skeleton, local, global);
    const xform expected2 = mul(mul(local->m_X[0], local->m_X[1]), local->m_X[2]);
    ExpectNear(global->m_X[2], expected2);
    ExpectNear(global->m_X[2].s, expected2.s);

    SkeletonPose* back = CreateSkeletonPose(skeleton, chain);
    SkeletonPoseComputeLocal(skeleton, global, back, 2, 0);
    for (int i = 0; i < 3; ++i)
    {
        ExpectNear(back->m_X[i], local->m_X[i]);
        ExpectNear(back->m_X[i].s, local->m_X[i].s);
    }

    // One node from a valid parent, and a chain refreshed from its top.
    local->m_X[2].t = float3(0, 0, 3);
    SkeletonPose* partial = CreateSkeletonPose(skeleton, chain);
    SkeletonPoseCopy(global, partial);
    SkeletonPoseComputeGlobal(skeleton, local, partial, 2, 2);
    ExpectNear(partial->m_X[2], mul(global->m_X[1], local->m_X[2]));
    local->m_X[1].t = float3(0, 5, 0);
    SkeletonPoseComputeGlobal(skeleton, local, partial, 2, 1);
    ExpectNear(partial->m_X[1], mul(global->m_X[0], local->m_X[1]));

    // The rotation-only forms touch rotations only.
    SkeletonPose* rotations = CreateSkeletonPose(skeleton, chain);
    SkeletonPoseComputeGlobalQ(skeleton, local, rotations, 2, 0);
    ExpectSameRotation(rotations->m_X[2].q, global->m_X[2].q);
    ExpectNear(rotations->m_X[2].t, float3(0, 0, 0));
}

TEST_F(ChainFixture, LocalFormTreatsTinyParentScaleAsOne)
{
    global->m_X[0] = xform(float3(0, 0, 0), quatIdentity(), float3(0, 1e-10f, 2));
    global->m_X[1] = xform(float3(4, 4, 4), quatIdentity(), float3(3, 3, 3));
    SkeletonPoseComputeLocal(skeleton, global, local, 1, 1);
    ExpectNear(local->m_X[1].t, float3(4, 4, 2));
    ExpectNear(local->m_X[1].s, float3(3, 3, 1.5f));
}

TEST_F(ChainFixture, GlobalRotationMirrorsUnderNegativeParentScale)
{
    local->m_X[0] = xform(float3(0, 0, 0), quatIdentity(), float3(-1, 1, 1));
    const float4 child = normalize(float4(0.1f, 0.2f, 0.3f, 0.9f));
    local->m_X[1].q = child;
    local->m_X[1].s = float3(1, 1, 1);
    const float4 r = SkeletonGetGlobalRotation(skeleton, local, 1);
    ExpectNear(r, float4(child.x, -child.y, -child.z, child.w));
}

TEST_F(ChainFixture, MatricesCarryRotationTimesScale)
{
    SkeletonMatrixPose* matrices = CreateSkeletonMatrixPose(skeleton, chain);
    ExpectNear(matrices->m_X[3].m_Col[0], float4(1, 0, 0, 0));
    SkeletonPoseToMatrices(local, matrices);
    SkeletonMatrixPose* globalMatrices = CreateSkeletonMatrixPose(skeleton, chain);
    SkeletonPoseComputeGlobal(skeleton, matrices, globalMatrices);
    SkeletonPoseComputeGlobal(skeleton, local, global);
    // With uniform scales the affine product is the pose composition.
    const float3 p(0.3f, -0.2f, 0.5f);
    const AffineX& m = globalMatrices->m_X[3];
    const float3 viaMatrix(m.m_Col[0].x * p.x + m.m_Col[1].x * p.y + m.m_Col[2].x * p.z + m.m_Col[3].x,
                           m.m_Col[0].y * p.x + m.m_Col[1].y * p.y + m.m_Col[2].y * p.z + m.m_Col[3].y,
                           m.m_Col[0].z * p.x + m.m_Col[1].z * p.y + m.m_Col[2].z * p.z + m.m_Col[3].z);
    ExpectNear(viaMatrix, mul(global->m_X[3], xform(p, quatIdentity(), float3(1, 1, 1))).t);
    EXPECT_EQ(m.m_Col[3].w, 0.0f);
}

TEST(Skeleton, EulerFromRotationMatchesTheEngineDecomposition)
{
    const float d = 3.14159265f / 180.0f;
    const struct
    {
        float x, y, z;
    } cases[] = {{10, 20, 30},      {-45, 10, 170}, {120, -60, -30}, {0, 89.5f, 0}, {30, 89.0f, -20},
                 {-15, -89.0f, 40}, {0, 0, 0},      {179, 1, -179},  {5, -70, 95},  {-100, 45, 12}};
    // Within a degree of a quarter turn about y the split between x and z is ill-conditioned
    // (rounding of q grows by 1 / cos y), so the cases there stay a degree away.
    for (const auto& c : cases)
    {
        const Quaternionf q = EulerToQuaternion(Vector3f(c.x * d, c.y * d, c.z * d), kOrderXYZ);
        const Vector3f expected = QuaternionToEuler(q, kOrderXYZ);
        const float3 e = EulerFromRotation(float4(q.x, q.y, q.z, q.w));
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        EXPECT_NEAR(e.x, expected.x, 1e-5f);
        EXPECT_NEAR(e.y, expected.y, 1e-5f);
        EXPECT_NEAR(e.z, expected.z, 1e-5f);
    }
}

TEST(Skeleton, EulerFromRotationAtAQuarterTurnAboutYKeepsTheRotation)
{
    const float d = 3.14159265f / 180.0f;
    for (float y : {90.0f, -90.0f})
        for (float x : {0.0f, 25.0f, -60.0f})
        {
            const Quaternionf q = EulerToQuaternion(Vector3f(x * d, y * d, 10 * d), kOrderXYZ);
            const float3 e = EulerFromRotation(float4(q.x, q.y, q.z, q.w));
            EXPECT_EQ(e.z, 0.0f);
            EXPECT_NEAR(e.y, y * d, 2e-3f);
            const Quaternionf back = EulerToQuaternion(Vector3f(e.x, e.y, e.z), kOrderXYZ);
            ExpectSameRotation(float4(back.x, back.y, back.z, back.w), float4(q.x, q.y, q.z, q.w), 2e-3f);
        }
}

TEST(Skeleton, ShortestTurnOfOppositeDirectionsStaysFinite)
{
    const float3 cases[] = {float3(1, 0, 0), float3(0, 2, 0), float3(0.3f, -0.4f, 0.5f)};
    for (const float3& a : cases)
    {
        const float4 q = QuatFromTo(a, a * -3.0f);
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
        ExpectNear(normalize(quatMulVec(q, a)), normalize(a * -1.0f));
    }
    ExpectNear(quatMulVec(QuatFromTo(float3(1, 0, 0), float3(0, 0, 2)), float3(1, 0, 0)), float3(0, 0, 1));
}
} // namespace

namespace
{
TEST(Skeleton, DeepChainsComputeLikeTheWholePose)
{
    // Deeper than the chain walk remembers: the nodes above are found again one by one.
    for (int32_t count : {40, 300})
    {
        memory::ChainedAllocator chain{4096};
        Skeleton* skeleton = CreateSkeleton(count, 0, chain);
        SkeletonPose* local = CreateSkeletonPose(skeleton, chain);
        SkeletonPose* whole = CreateSkeletonPose(skeleton, chain);
        SkeletonPose* partial = CreateSkeletonPose(skeleton, chain);
        for (int32_t i = 1; i < count; ++i)
        {
            skeleton->m_Node[i].m_ParentId = i - 1;
            local->m_X[i] =
                xform(float3(0.01f, 0.02f * (i % 3), 0), normalize(float4(0.01f, 0, 0.02f, 1)), float3(1, 1, 1));
        }
        SkeletonPoseComputeGlobal(skeleton, local, whole);
        SkeletonPoseComputeGlobal(skeleton, local, partial, count - 1, 0);
        ExpectNear(partial->m_X[count - 1], whole->m_X[count - 1], 1e-4f);
        SkeletonPose* rotations = CreateSkeletonPose(skeleton, chain);
        SkeletonPoseComputeGlobalQ(skeleton, local, rotations, count - 1, 0);
        ExpectSameRotation(rotations->m_X[count - 1].q, whole->m_X[count - 1].q, 1e-4f);
    }
}
} // namespace
