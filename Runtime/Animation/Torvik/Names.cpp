#include "Runtime/Animation/Torvik/Names.h"

#include "Runtime/Core/Utilities/CRC32.h"

namespace torvik
{
namespace
{
// One array in five groups; the accessors index into their group.
const char* const kHumanNames[] = {
    // fingers 0-4
    "Thumb",
    "Index",
    "Middle",
    "Ring",
    "Little",
    // phalanges 5-7
    "Proximal",
    "Intermediate",
    "Distal",
    // finger degrees of freedom 8-11
    "1 Stretched",
    "Spread",
    "2 Stretched",
    "3 Stretched",
    // human bones 12-35
    "Hips",
    "LeftUpperLeg",
    "RightUpperLeg",
    "LeftLowerLeg",
    "RightLowerLeg",
    "LeftFoot",
    "RightFoot",
    "Spine",
    "Chest",
    "Neck",
    "Head",
    "LeftShoulder",
    "RightShoulder",
    "LeftUpperArm",
    "RightUpperArm",
    "LeftLowerArm",
    "RightLowerArm",
    "LeftHand",
    "RightHand",
    "LeftToes",
    "RightToes",
    "LeftEye",
    "RightEye",
    "Jaw",
    // muscles 36-87
    "Spine Front-Back",
    "Spine Left-Right",
    "Spine Twist Left-Right",
    "Chest Front-Back",
    "Chest Left-Right",
    "Chest Twist Left-Right",
    "Neck Nod Down-Up",
    "Neck Tilt Left-Right",
    "Neck Turn Left-Right",
    "Head Nod Down-Up",
    "Head Tilt Left-Right",
    "Head Turn Left-Right",
    "Left Eye Down-Up",
    "Left Eye In-Out",
    "Right Eye Down-Up",
    "Right Eye In-Out",
    "Jaw Close",
    "Jaw Left-Right",
    "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out",
    "Left Foot Up-Down",
    "Left Foot Twist In-Out",
    "Left Toes Up-Down",
    "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down",
    "Right Foot Twist In-Out",
    "Right Toes Up-Down",
    "Left Shoulder Down-Up",
    "Left Shoulder Front-Back",
    "Left Arm Down-Up",
    "Left Arm Front-Back",
    "Left Arm Twist In-Out",
    "Left Forearm Stretch",
    "Left Forearm Twist In-Out",
    "Left Hand Down-Up",
    "Left Hand In-Out",
    "Right Shoulder Down-Up",
    "Right Shoulder Front-Back",
    "Right Arm Down-Up",
    "Right Arm Front-Back",
    "Right Arm Twist In-Out",
    "Right Forearm Stretch",
    "Right Forearm Twist In-Out",
    "Right Hand Down-Up",
    "Right Hand In-Out",
};
static_assert(sizeof(kHumanNames) / sizeof(kHumanNames[0]) == 88, "five groups of 5, 3, 4, 24 and 52 names");

const char* const kPlugNames[kPlugNameCount] = {
    "T",
    "Q",
    "S",
    "A",
    "B",
    "C",
    "D",
    "E",
    "X",
    "Y",
    "Z",
    "W",
    "Result",
    "Min",
    "Max",
    "Value",
    "MinMin",
    "MinMax",
    "MaxMin",
    "MaxMax",
    "In",
    "Out",
    "RangeA",
    "RangeB",
    "RangeC",
    "RangeD",
    "RangeE",
    "WeightA",
    "WeightB",
    "WeightC",
    "WeightD",
    "WeightE",
    "OutA",
    "OutB",
    "OutC",
    "OutD",
    "OutE",
    "Num",
    "Den",
    "Rem",
    "DampTime",
    "DeltaTime",
    "PreviousValue",
    "GravityWeight",
    "SrcRefX",
    "DstRefX",
    "SrcPivotX",
    "DstPivotX",
    "RefWeight",
    "PivotWeight",
    "XI",
    "XO",
    "Condition",
    "StateTime",
    "StateSpeed",
    "StateExitTime",
    "DoTransition",
    "NextStateStartTime",
    "TransitionDuration",
    "TransitionOffset",
    "TransitionStartTime",
    "StateMachineWeight",
    "TransitionTime",
    "BlendWeight",
    "StateWeight",
    "StabilizeFeet",
    "RootX",
    "LeftFoot.WeightT",
    "LeftFoot.WeightR",
    "RightFoot.WeightT",
    "RightFoot.WeightR",
    "ComputeSource",
    "LookAt",
    "LeftFootX",
    "RightFootX",
    "LeftFootSpeedT",
    "LeftFootSpeedQ",
    "RightFootSpeedT",
    "RightFootSpeedQ",
    "LeftFootStableT",
    "LeftFootStableQ",
    "RightFootStableT",
    "RightFootStableQ",
    "RootSpeedT",
    "RootSpeedQ",
    "RootStableT",
    "RootStableQ",
    "LeftFootProjX",
    "RightFootProjX",
    "PlantFeet",
    "LeftFootSafeX",
    "RightFootSafeX",
    "PositionX",
    "PositionY",
    "PositionZ",
    "QuaternionX",
    "QuaternionY",
    "QuaternionZ",
    "QuaternionW",
    "ScaleX",
    "ScaleY",
    "ScaleZ",
    "DynamicCurve",
};

struct PlugTable
{
    PlugName entries[kPlugNameCount];
    PlugTable()
    {
        for (PlugName& entry : entries)
            entry = PlugName{0, nullptr};
        for (uint32_t i = 0; i < kPlugNameCount; ++i)
            entries[i] = PlugName{CRC32(kPlugNames[i]), kPlugNames[i]};
    }
};
} // namespace

const char* FingerName(uint32_t index)
{
    return kHumanNames[index];
}
const char* PhalangeName(uint32_t index)
{
    return kHumanNames[kFingerCount + index];
}
const char* FingerDoFName(uint32_t index)
{
    return kHumanNames[kFingerCount + kPhalangeCount + index];
}
const char* HumanBoneName(uint32_t index)
{
    return kHumanNames[kFingerCount + kPhalangeCount + kFingerDoFCount + index];
}
const char* MuscleName(uint32_t index)
{
    return kHumanNames[kFingerCount + kPhalangeCount + kFingerDoFCount + kHumanBoneCount + index];
}

const PlugName* GetPlugNameTable()
{
    // A function-local static: its construction is the guarded one-time initialisation.
    static const PlugTable table;
    return table.entries;
}

uint32_t GetPlugNameHash(uint32_t index)
{
    return GetPlugNameTable()[index].hash;
}
} // namespace torvik
