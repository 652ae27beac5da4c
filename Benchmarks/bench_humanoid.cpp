// Humanoid retargeting of the animation core against the plain work at its heart: one mannequin
// pose (15 mapped bones, no fingers, no translation offsets) retargeted onto its human skeleton by
// RetargetToSkeleton (pose copy, root and goals into the avatar's space, muscles to rotations,
// the global pose, the body centre and the hips under it), against MusclesToRotation of the same
// mapped bones followed by one SkeletonPoseComputeGlobal of the human skeleton in a plain loop.
// Items are poses retargeted.
#include <benchmark/benchmark.h>

#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/HumanRetarget.h"
#include "Runtime/Animation/Torvik/MuscleSpace.h"
#include "Runtime/Animation/Torvik/Tests/Mannequin.h"

namespace
{
using namespace torvik;

struct Scene
{
    torvik_test::Mannequin rig;
    SkeletonPose* local = rig.NewPose();
    SkeletonPose* global = rig.NewPose();
    HumanPose pose;
    HumanPose working;

    Scene()
    {
        HumanPoseInit(pose);
        HumanPoseInit(working);
        for (int i = 0; i < human::kMuscleCount; ++i)
            pose.m_DoFArray[i] = float((i * 7) % 11) / 11.0f - 0.5f;
    }
};

void Retarget(benchmark::State& state)
{
    Scene s;
    for (auto _ : state)
    {
        RetargetToSkeleton(*s.rig.human, s.pose, nullptr, xform(), s.working, *s.local, *s.global);
        benchmark::DoNotOptimize(s.local->m_X[1].t.x);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void RetargetReference(benchmark::State& state)
{
    Scene s;
    const Human& h = *s.rig.human;
    for (auto _ : state)
    {
        for (int bone = 1; bone < human::kLastBone; ++bone)
        {
            const int32_t node = h.m_HumanBoneIndex[bone];
            if (node == -1)
                continue;
            float m[3];
            for (int c = 0; c < 3; ++c)
            {
                const int32_t muscle = HumanBoneMuscle(bone, c);
                m[c] = muscle >= 0 ? s.pose.m_DoFArray[muscle] : 0.0f;
            }
            MusclesToRotation(s.rig.skeleton, s.local, float3(m[0], m[1], m[2]), node);
        }
        SkeletonPoseComputeGlobal(s.rig.skeleton, s.local, s.global);
        benchmark::DoNotOptimize(s.global->m_X[12].t.x);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(Retarget);
BENCHMARK(RetargetReference);
