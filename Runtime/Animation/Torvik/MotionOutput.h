#pragma once
// Root motion: what an evaluation carries for the character as a whole (how far its root travels
// and turns over the evaluated span, where a humanoid's feet are planted), how the mixers combine
// it, and the 155 root-motion and humanoid curve names through which a clip's curves reach their
// slots.
//
// Every combining operation selects its parts: the body part (velocities, gravity weight and the
// root, motion, start and stop transforms) with rootMotion, or with humanoid and mask bit 0; with
// humanoid also the target (bit 0), each foot (bits 53, 54) and the pivot weight.

#include <cstdint>

#include "Runtime/Animation/Torvik/HumanPoseTypes.h"

namespace torvik
{
struct MotionOutput
{
    float dt;
    float4 velocity;
    float4 angularVelocity;
    xform rootX;
    xform motionX;
    xform motionStartX;
    xform motionStopX;
    xform leftFootX;
    xform rightFootX;
    float leftFootSpeedT, leftFootSpeedQ;
    float rightFootSpeedT, rightFootSpeedQ;
    float gravityWeight;
    float pivotWeight;
    xform targetX;
};

void MotionOutputReset(MotionOutput& motion);
// An accumulator: zero translations and rotations (not the identity), unit scales; dt kept.
void MotionOutputClear(MotionOutput& motion);
void MotionOutputBlend(MotionOutput& accumulator, const MotionOutput& input, bool rootMotion, bool humanoid,
                       const HumanPoseMask& mask, float weight);
void MotionOutputBlendEnd(MotionOutput& accumulator, bool rootMotion, bool humanoid, const HumanPoseMask& mask,
                          float totalWeight);
void MotionOutputBlendLayer(MotionOutput& accumulator, const MotionOutput& layer, bool rootMotion, bool humanoid,
                            const HumanPoseMask& mask, float weight);
void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool humanoid,
                      const HumanPoseMask& mask);

float3 MotionDeltaTranslation(const MotionOutput& motion);
// The rotation of angularVelocity x dt; the identity for no turn.
float4 QuatFromAxisAngle(const MotionOutput& motion);
xform MotionDeltaX(const MotionOutput& motion);
// The rotation vector of a quaternion (axis times angle).
float3 ComputeAngularVelocity(const float4& q);
// Velocities of a delta over motion.dt; both 0 when dt is 0.
void ComputeVelocities(MotionOutput& motion, const xform& delta);

HumanPoseMask FullHumanPoseMask();
// Rotation offset of goal 0-3 for target matching.
float4 GoalTargetRotation(int32_t goal);
// Human bone of translation degree of freedom 0-6, -1 for any other index.
int32_t TranslationDoFBone(int32_t index);

// Clip time for normalized time t, with its phase and completed cycles.
float ComputeLoopTime(bool loop, float& phase, float& cycle, bool wrap, float t, float startTime, float stopTime,
                      float cycleOffset, float direction);

enum
{
    kRootMotionBindingCount = 155,
    kRootMotionBindingNameSize = 128,
};
// Builds the name list and the sorted (slot, hash) table once; later calls do nothing.
void InitializeRootMotionBindingNames();
const char* GetRootMotionBindingName(int32_t slot);
// The slot whose name has this CRC-32, or -1.
int32_t FindHumanBindingIndex(uint32_t hash);
} // namespace torvik
