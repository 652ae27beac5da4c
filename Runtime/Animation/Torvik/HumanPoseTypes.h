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

// One bit per part of a HumanPose: 0 the root, 1-52 the muscles, 53-56 the goals' transforms, 57
// and 58 the left and right fingers, 59-65 the translation offsets.
struct HumanPoseMask
{
    enum
    {
        kRootBit = 0,
        kFirstMuscleBit = 1,
        kFirstGoalBit = 53,
        kLeftFootBit = 53,
        kRightFootBit = 54,
        kLeftHandBit = 57,
        kRightHandBit = 58,
        kFirstTranslationBit = 59,
        kBitCount = 66,
    };
    uint32_t words[3] = {0, 0, 0};

    bool test(uint32_t bit) const { return (words[bit >> 5] >> (bit & 31)) & 1u; }
    void set(uint32_t bit, bool value = true)
    {
        if (value)
            words[bit >> 5] |= 1u << (bit & 31);
        else
            words[bit >> 5] &= ~(1u << (bit & 31));
    }
    bool IsFull() const { return words[0] == 0xFFFFFFFFu && words[1] == 0xFFFFFFFFu && words[2] == 3u; }

    // Stored as its three words, lowest bits first (a layer's body mask).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(words[0], "word0");
        transfer.Transfer(words[1], "word1");
        transfer.Transfer(words[2], "word2");
    }
    static constexpr size_t MinimumSerializedSize() { return 12; }
    TORVIK_BLOB_RECORD("HumanPoseMask")
};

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
