#pragma once
// Fixtures of the animation tests: a clock the test sets, a root game object with named children
// and an Animation component, and helpers that build legacy clips.

#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"

// The game clock, at a time the test sets, for the fixture's scope.
class TestClock : public GameClock
{
public:
    TestClock() : m_Saved(&GetGameClock()) { SetGameClock(this); }
    ~TestClock() override { SetGameClock(m_Saved); }
    double GetFixedTime() const override { return time; }
    double GetFrameTime() const override { return time; }
    double GetCurTime() const override { return time; }
    int32_t GetFrameCount() const override { return 1; }

    double time = 0.0;

private:
    const GameClock* m_Saved;
};

// A legacy clip with linear keys; destroyed by the fixture.
AnimationClip* NewLegacyClip(const char* name, int32_t wrapMode = 0);
// A straight position curve from `from` at t0 to `to` at t1 on the clip's path.
void AddLinearPosition(AnimationClip& clip, const char* path, float t0, const Vector3f& from, float t1,
                       const Vector3f& to);
void AddLinearFloat(AnimationClip& clip, const char* path, int32_t classID, const char* attribute, float t0, float v0,
                    float t1, float v1);
// The clip's range derived again, as after loading.
void Loaded(AnimationClip& clip);

class AnimationFixture
{
public:
    AnimationFixture();
    ~AnimationFixture();

    Transform& AddChild(const char* name, Transform* parent = nullptr);
    // The component over clips (built again on the next look-up).
    Animation& Component(const std::vector<AnimationClip*>& clips);
    AnimationClip& Clip(const char* name, int32_t wrapMode = 0);
    // Advances the clock and updates the component once.
    void UpdateAt(double time);

    TestClock clock;
    GameObject* root;
    Animation* animation = nullptr;
    std::vector<AnimationClip*> clips;
};
