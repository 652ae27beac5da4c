#pragma once
// Root motion and humanoid poses of a muscle clip. From the clip's values sampled at the
// previous and the current time, EvaluateClipMotion writes the step's root motion (motion and
// root transforms, velocities, feet) into a MotionOutput, and EvaluateClipHumanPose the humanoid
// pose at the current time. The readers build transforms and poses from sampled values through
// the clip's index array of the 155 binding slots (motion 0-6, root 7-13, goals 14-41, muscles
// 42-93, fingers 94-133, translation offsets 134-154).

#include <cstdint>

#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"

namespace torvik
{
struct ClipMotionInput
{
    float time = 0;                // current time in clip lengths
    float previousTime = 0;        // the previous evaluation's time, same unit
    float speed = 1;               // its sign is the direction
    bool mirror = false;           // exclusive or with the clip's own mirror flag
    float cycleOffset = 0;         // added to the clip's cycle offset
    bool accumulateCycles = false; // motionX includes every whole loop cycle since time 0
    bool startRelative = true;     // motion transforms relative to the start transform
};

enum
{
    kMotionSlot = 0,
    kRootSlot = 7,
    kLeftFootGoalSlot = 14,
    kRightFootGoalSlot = 21,
    kMuscleSlot = 42,
    kLeftFingerSlot = 94,
    kRightFingerSlot = 114,
    kTranslationDoFSlot = 134,
};

void EvaluateClipMotion(const ClipMuscleConstant& clip, const ClipMotionInput& input, const ClipOutput& previous,
                        const ClipOutput& current, MotionOutput& motion, bool humanoid);
// Needs the motion output that EvaluateClipMotion wrote for the same input.
void EvaluateClipHumanPose(const ClipMuscleConstant& clip, const ClipMotionInput& input, const ClipOutput& current,
                           const MotionOutput& motion, HumanPose& pose);

bool HasMotionCurves(const ClipMuscleConstant& clip);
bool HasRootCurves(const ClipMuscleConstant& clip);
// Seven slots from firstSlot: t, then q (normalised; unbound slots 0, an unbound w 1); unit scale.
xform GetClipXform(const ClipMuscleConstant& clip, const ClipOutput& values, int32_t firstSlot);
xform GetClipStartXform(const ClipMuscleConstant& clip, int32_t firstSlot);
xform GetClipStopXform(const ClipMuscleConstant& clip, int32_t firstSlot);
void GetClipHumanPose(const ClipMuscleConstant& clip, const ClipOutput& values, HumanPose& pose);
void GetClipStartHumanPose(const ClipMuscleConstant& clip, HumanPose& pose);
// The same from one value per clip curve (such as the clip's reference pose values).
void GetClipHumanPose(const ClipMuscleConstant& clip, const float* values, HumanPose& pose);

void HumanPoseScale(HumanPose& destination, const HumanPose& pose, float u);
void HumanPoseAdd(HumanPose& destination, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& destination, const HumanPose& a, const HumanPose& b);

// motion.angularVelocity = rotation vector of rotation / dt, zero when dt is 0.
void ComputeAngularVelocity(MotionOutput& motion, const float4& rotation);
// The transform composed n times with itself (unit scale); the identity for n < 1.
xform XformPower(const xform& x, int32_t n);
// X after n loop cycles from start S to stop E, the direction given by n and the speed's sign.
xform ApplyLoopCycles(const xform& x, const xform& start, const xform& stop, int32_t n, float speed);
} // namespace torvik
