#include "Runtime/Animation/Torvik/MuscleSpace.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"

namespace
{
using namespace torvik;
using torvik_test::ExpectNear;
using torvik_test::ExpectSameRotation;

const float kPi = 3.14159265f;

// One node, with axes of the given type and symmetric limits (or none).
struct OneJoint
{
    memory::ChainedAllocator chain{1024};
    Skeleton* skeleton;
    SkeletonPose* pose;

    OneJoint(int32_t type, float3 min, float3 max, bool withAxes = true)
    {
        skeleton = CreateSkeleton(1, withAxes ? 1 : 0, chain);
        pose = CreateSkeletonPose(skeleton, chain);
        if (!withAxes)
            return;
        skeleton->m_Node[0].m_AxesId = 0;
        Axes& axes = skeleton->m_AxesArray[0];
        axes.m_Type = uint32_t(type);
        axes.m_Limit.m_Min = min;
        axes.m_Limit.m_Max = max;
        axes.m_PreQ = normalize(float4(0.1f, 0.3f, -0.2f, 0.9f));
        axes.m_PostQ = normalize(float4(-0.2f, 0.1f, 0.4f, 0.8f));
    }
    Axes& axes() { return skeleton->m_AxesArray[0]; }
};

TEST(MuscleSpace, MuscleValuesScaleByTheLimitOfTheirSide)
{
    const struct
    {
        float m, min, max, angle;
    } cases[] = {
        {1.0f, -1.0f, 0.8f, 0.8f},  {-0.5f, -1.2f, 1.0f, -0.6f}, {-0.5f, 0.0f, 1.0f, 0.0f}, {0.5f, -1.0f, 0.0f, 0.0f},
        {-0.5f, 0.3f, 1.0f, -0.5f}, {0.5f, -1.0f, -0.3f, 0.5f},  {0.0f, -1.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(MuscleAngle(c.m, c.min, c.max), c.angle) << c.m << " " << c.min << " " << c.max;
        if (c.min < 0 && c.max > 0)
        {
            EXPECT_FLOAT_EQ(AngleMuscle(c.angle, c.min, c.max), c.m);
        }
    }
}

TEST(MuscleSpace, LargeAnglesWrapAndStayFinite)
{
    // Plain joint, identity axes, so the rotation is the joint rotation about X.
    const struct
    {
        float limit;
        float4 rotation;
        float tolerance;
    } cases[] = {
        {kPi, float4(-1, 0, 0, 0), 1e-5f},                                    // the half-angle clamp
        {1.5f * kPi, float4(-std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)), 1e-5f}, // wraps to -pi/2
        {0.5f * kPi, float4(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)), 1e-5f},
    };
    for (const auto& c : cases)
    {
        OneJoint joint(0, float3(-c.limit, -c.limit, -c.limit), float3(c.limit, c.limit, c.limit));
        joint.axes().m_PreQ = joint.axes().m_PostQ = quatIdentity();
        MusclesToRotation(joint.skeleton, joint.pose, float3(1, 0, 0), 0);
        const float4 q = joint.pose->m_X[0].q;
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
        ExpectSameRotation(q, c.rotation, c.tolerance);
    }
}

TEST(MuscleSpace, NodeWithoutAxesUsesThePlainForm)
{
    OneJoint joint(0, float3(), float3(), false);
    const float3 m(0.2f, -0.1f, 0.3f);
    MusclesToRotation(joint.skeleton, joint.pose, m, 0);
    ExpectNear(joint.pose->m_X[0].q, normalize(float4(0.2f, -0.1f, 0.3f, 1)));
    ExpectNear(RotationToMuscles(joint.skeleton, joint.pose, 0), m);
    float4 r = normalize(float4(0.5f, 0, 0, 1));
    KeepBoneAxis(joint.skeleton, quatIdentity(), r, 0);
    ExpectNear(r, normalize(float4(0.5f, 0, 0, 1)));
}

TEST(MuscleSpace, RotationToMusclesInvertsWithinLimits)
{
    const float3 lo(-0.9f, -0.7f, -1.1f), hi(0.8f, 1.2f, 0.6f);
    const float3 values[] = {float3(0.3f, -0.5f, 0.7f), float3(-0.9f, 0.2f, -0.4f), float3(0, 0, 0),
                             float3(0.95f, 0.95f, -0.95f)};
    for (int32_t type : {0, 1, 2})
        for (const float3& m : values)
        {
            OneJoint joint(type, lo, hi);
            joint.axes().m_Sgn = float3(1, -1, 1);
            MusclesToRotation(joint.skeleton, joint.pose, m, 0);
            SCOPED_TRACE(type);
            ExpectNear(RotationToMuscles(joint.skeleton, joint.pose, 0), m, 2e-5f);
        }
}

TEST(MuscleSpace, EulerJointsInvertOnlyWithUnitLimits)
{
    const float3 m(0.3f, -0.4f, 0.6f);
    OneJoint unit(3, float3(-1, -1, -1), float3(1, 1, 1));
    MusclesToRotation(unit.skeleton, unit.pose, m, 0);
    ExpectNear(RotationToMuscles(unit.skeleton, unit.pose, 0), m, 2e-5f);

    OneJoint half(3, float3(-0.5f, -0.5f, -0.5f), float3(0.5f, 0.5f, 0.5f));
    MusclesToRotation(half.skeleton, half.pose, m, 0);
    ExpectNear(RotationToMuscles(half.skeleton, half.pose, 0), m * 2.0f, 4e-5f); // radians in, over limits out
}

TEST(MuscleSpace, EulerJointAtAQuarterTurnAboutYFoldsZIntoX)
{
    for (float y : {0.5f * kPi, -0.5f * kPi})
    {
        OneJoint joint(3, float3(-1, -1, -1), float3(1, 1, 1));
        joint.axes().m_PreQ = joint.axes().m_PostQ = quatIdentity();
        MusclesToRotation(joint.skeleton, joint.pose, float3(0.2f, y, 0.3f), 0);
        const float3 m = RotationToMuscles(joint.skeleton, joint.pose, 0);
        SCOPED_TRACE(y);
        EXPECT_EQ(m.z, 0.0f);
        EXPECT_NEAR(m.y, y, 2e-3f);
        EXPECT_NEAR(m.x, y > 0 ? 0.2f - 0.3f : 0.2f + 0.3f, 1e-4f);
    }
}

TEST(MuscleSpace, KeepBoneAxisRestoresTheBoneDirection)
{
    OneJoint joint(1, float3(-1, -1, -1), float3(1, 1, 1));
    const float4 post = joint.axes().m_PostQ;
    const float4 old = normalize(float4(0.2f, -0.1f, 0.05f, 0.95f));
    float4 r = normalize(float4(-0.3f, 0.4f, 0.2f, 0.8f));
    KeepBoneAxis(joint.skeleton, old, r, 0);
    ExpectNear(QuatXAxis(normalize(quatMul(r, post))), QuatXAxis(normalize(quatMul(old, post))));
}
} // namespace
