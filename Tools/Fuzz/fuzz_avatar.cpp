// libFuzzer target: stored avatars. Arbitrary bytes are read into a fresh Avatar (binary read in
// either byte order, or through the avatar's own type tree), checked for consistency, and a kept
// constant is evaluated as an Animator would: records made for it, a pose with every muscle and
// goal set retargeted, solved and written into the avatar's skeleton pose. Counts the input merely
// claims must not be allocated, and a constant that was kept must evaluate without harm.
//
// Input: one option byte (bit 0: swapped byte order, bit 1: through the type tree), then the record.

#include <cstdint>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Torvik/AvatarEvaluation.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{
void Use(Object& object)
{
    Avatar& avatar = static_cast<Avatar&>(object);
    avatar.CheckConsistency();
    const torvik::AvatarConstant* constant = avatar.GetConstant();
    if (constant == nullptr)
        return;
    torvik::memory::ChainedAllocator alloc(4096);
    torvik::AvatarInput* input = torvik::CreateAvatarInput(alloc);
    torvik::AvatarMemory* memory = torvik::CreateAvatarMemory(alloc);
    torvik::AvatarWorkspace* workspace = torvik::CreateAvatarWorkspace(constant, alloc);
    torvik::AvatarOutput* output = torvik::CreateAvatarOutput(constant, false, alloc);
    if (input == nullptr || memory == nullptr || workspace == nullptr || output == nullptr)
        return;
    input->m_FootIK = 1;
    if (torvik::HumanPose* pose = output->m_HumanPoseB)
    {
        for (int i = 0; i < torvik::human::kMuscleCount; ++i)
            pose->m_DoFArray[i] = float(i % 5) * 0.4f - 0.8f;
        for (torvik::HumanGoal& goal : pose->m_GoalArray)
            goal.m_X.t = torvik::float3(0.3f, 1.0f, 0.2f);
    }
    torvik::RetargetAvatarHumanPose(constant, input, output, memory, workspace, true);
    if (torvik::HumanPose* pose = output->m_HumanPoseB)
    {
        pose->m_LookAtPosition = torvik::float3(0, 1.5f, 2);
        pose->m_LookAtWeight = torvik::float4(0.5f, 1, 1, 1);
        for (torvik::HumanGoal& goal : pose->m_GoalArray)
            goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 1;
    }
    torvik::EvaluateAvatarIK(constant, input, output, memory, workspace, true);
    torvik::WriteAvatarSkeletonPose(constant, input, output, memory, workspace);
    if (output->m_SkeletonPose != nullptr && output->m_MatrixPose != nullptr)
        torvik::SkeletonPoseToMatrices(output->m_SkeletonPose, output->m_MatrixPose);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    FuzzTypedRead(TypeOf<Avatar>(), data, size, &Use);
    return 0;
}
