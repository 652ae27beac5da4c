// The legacy Animation component: one UpdateAnimation of 200 components, each cross-fading two
// looping states over 20 position and rotation curves of a 10-node hierarchy, against a plain loop
// that evaluates the same keyed curves at the same times, blends them with the same weights and
// writes the same transforms through the same setters.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"

namespace
{
const int kComponents = 200;
const int kNodes = 10;
const int kKeys = 6;
const float kFadeLength = 1000.0f; // the cross-fade runs through every measured update

AnimationClip* MakeClip(const char* name, float phase)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapLoop);
    for (int n = 0; n < kNodes; ++n)
    {
        const std::string path = "N" + std::to_string(n);
        Vector3Curve& position = clip->AddPositionCurve(path.c_str());
        QuaternionCurve& rotation = clip->AddRotationCurve(path.c_str());
        for (int k = 0; k < kKeys; ++k)
        {
            const float t = float(k) * 0.4f;
            const float a = phase + 0.3f * float(k) + 0.1f * float(n);
            position.curve.AddKey(KeyedVector3Curve::Key(t, Vector3f(std::sin(a), std::cos(a), 0.1f * a),
                                                         Vector3f(0.5f, -0.5f, 0.1f), Vector3f(0.5f, -0.5f, 0.1f)));
            rotation.curve.AddKey(KeyedQuaternionCurve::Key(
                t, Normalize(Quaternionf(std::sin(a) * 0.3f, std::cos(a) * 0.3f, 0.0f, 1.0f))));
        }
    }
    clip->AwakeAfterLoad(kAwakeFromLoadDefault);
    return clip;
}

struct Rig
{
    GameObject* root;
    std::vector<Transform*> nodes;
    Animation* animation;
};

struct LegacyBench
{
    AnimationClip* walk;
    AnimationClip* run;
    std::vector<Rig> rigs;
    double time = 0.0;

    static LegacyBench& Get()
    {
        static LegacyBench bench;
        return bench;
    }

private:
    LegacyBench()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.graphicsDevice = false;
        options.memoryManagerShutdown = false;
        StartBenchEngine(options);
        walk = MakeClip("Walk", 0.0f);
        run = MakeClip("Run", 1.0f);
        for (int c = 0; c < kComponents; ++c)
        {
            Rig rig;
            rig.root = CreateGameObjectWithTransform("Rig");
            Transform* parent = rig.root->QueryComponent<Transform>();
            for (int n = 0; n < kNodes; ++n)
            {
                GameObject* node = CreateGameObjectWithTransform(("N" + std::to_string(n)).c_str());
                Transform* t = node->QueryComponent<Transform>();
                t->SetParent(parent);
                rig.nodes.push_back(t);
            }
            rig.animation = static_cast<Animation*>(AddComponentOfClass(*rig.root, 111));
            dynamic_array<PPtr<AnimationClip>> clips;
            clips.push_back(PPtr<AnimationClip>(walk));
            clips.push_back(PPtr<AnimationClip>(run));
            rig.animation->SetClips(clips);
            rig.animation->Play(rig.animation->GetState(walk), Animation::kPlayAllLayers);
            rig.animation->CrossFade(rig.animation->GetState(run), kFadeLength, Animation::kPlayAllLayers, true);
            rig.animation->UpdateAnimation(0.0); // bindings built outside the measurement
            rigs.push_back(rig);
        }
    }
};

void LegacyAnimationUpdate(benchmark::State& state)
{
    LegacyBench& bench = LegacyBench::Get();
    for (auto _ : state)
    {
        bench.time += 1.0 / 30.0;
        for (Rig& rig : bench.rigs)
            rig.animation->UpdateAnimation(bench.time);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(LegacyAnimationUpdate);

// The same keyed curves at the same wrapped times, blended with the two fade weights and written
// through the same setters.
void LegacyAnimationReference(benchmark::State& state)
{
    LegacyBench& bench = LegacyBench::Get();
    AnimationClip* clips[2] = {bench.walk, bench.run};
    double time = 0.0;
    for (auto _ : state)
    {
        time += 1.0 / 30.0;
        const float w1 = std::fmin(float(time) / kFadeLength, 1.0f);
        const float weights[2] = {1.0f - w1, w1};
        const float wrapped = WrapTime(0.0f, 2.0f, kWrapLoop, float(time));
        for (Rig& rig : bench.rigs)
            for (int n = 0; n < kNodes; ++n)
            {
                Vector3f p = Vector3f::zero();
                Quaternionf q(0, 0, 0, 0);
                for (int s = 0; s < 2; ++s)
                {
                    p += clips[s]->GetPositionCurves()[n].curve.EvaluateClamp(wrapped) * weights[s];
                    const Quaternionf r = clips[s]->GetRotationCurves()[n].curve.EvaluateClamp(wrapped);
                    const float sign = Dot(q, r) < 0.0f ? -1.0f : 1.0f;
                    for (int c = 0; c < 4; ++c)
                        q[c] += sign * weights[s] * r[c];
                }
                rig.nodes[size_t(n)]->SetLocalPosition(p);
                rig.nodes[size_t(n)]->SetLocalRotation(Normalize(q));
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(LegacyAnimationReference);
} // namespace

BENCHMARK_MAIN();
