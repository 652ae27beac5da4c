#pragma once
// The humanoid pose records in muscle space: a root transform, look-at target, four IK goals,
// two hand poses, the body's muscle values and the translation degrees of freedom.

#include "Runtime/Animation/Torvik/Xform.h"

namespace torvik
{
namespace human
{
enum
{
    kGoalCount = 4, // left foot, right foot, left hand, right hand
    kMuscleCount = 52,
    kTranslationDoFCount = 7,
};
}
namespace hand
{
enum
{
    kMuscleCount = 20,
};
}

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0;
    float m_WeightR = 0;
    float3 m_HintT;
    float m_HintWeightT = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_X);
        TRANSFER(m_WeightT);
        TRANSFER(m_WeightR);
        TRANSFER(m_HintT);
        TRANSFER(m_HintWeightT);
    }
    TORVIK_BLOB_RECORD("HumanGoal")
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[hand::kMuscleCount] = {};
    float m_Override = 0;
    float m_CloseOpen = 0;
    float m_InOut = 0;
    float m_Grab = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_GrabX);
        for (float& value : m_DoFArray)
            transfer.Transfer(value, "data");
        TRANSFER(m_Override);
        TRANSFER(m_CloseOpen);
        TRANSFER(m_InOut);
        TRANSFER(m_Grab);
    }
    TORVIK_BLOB_RECORD("HandPose")
};

struct HumanPose
{
    xform m_RootX;
    float3 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[human::kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[human::kMuscleCount] = {};
    float3 m_TDoFArray[human::kTranslationDoFCount];

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_RootX);
        TRANSFER(m_LookAtPosition);
        TRANSFER(m_LookAtWeight);
        for (HumanGoal& goal : m_GoalArray)
            transfer.Transfer(goal, "data");
        TRANSFER(m_LeftHandPose);
        TRANSFER(m_RightHandPose);
        for (float& value : m_DoFArray)
            transfer.Transfer(value, "data");
        for (float3& value : m_TDoFArray)
            transfer.Transfer(value, "data");
    }
    TORVIK_BLOB_RECORD("HumanPose")
};
} // namespace torvik
