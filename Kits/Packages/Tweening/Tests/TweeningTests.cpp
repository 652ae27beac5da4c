// The tweening package on the virtual clock: eases, the hull's rocking yoyo with pause and play,
// a timed move with its completion, kills, speed-based timing, value tweens and the active list.
#include <cmath>

#include <gtest/gtest.h>

#include "Kits/Packages/Tweening/Tweening.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "scriptrt/Reflect.h"

namespace
{
using namespace Tweening;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using scriptrt::Ref;

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

class TweeningTest : public testing::Test
{
protected:
    void SetUp() override { world.Start(true); }
    void TearDown() override
    {
        Tweens::KillAll();
        DestroySceneObjects();
        GetRuntimeSceneManager()->ActivateFirstScene();
        world.Stop();
    }
    void Run(double seconds, double step = 0.02) { world.Run(seconds, step); }
    Ref<Transform> Hull() { return GameObject::New("Hull"_s)->get_transform(); }

    VirtualFrameWorld world;
};

TEST(TweeningEase, EveryEaseRunsFromZeroToOne)
{
    for (int32_t e = 0; e <= int32_t(Ease::InOutBounce); ++e)
    {
        EXPECT_NEAR(Evaluate(Ease(e), 0.0f), 0.0f, 1e-4f) << e;
        EXPECT_NEAR(Evaluate(Ease(e), 1.0f), 1.0f, 1e-4f) << e;
    }
    EXPECT_NEAR(Evaluate(Ease::InQuart, 0.5f), 0.0625f, 1e-6f);
    EXPECT_LT(Evaluate(Ease::InBack, 0.3f), 0.0f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);
}

TEST_F(TweeningTest, ALocalRotationYoyoLoopsForeverAndPausesAndPlays)
{
    Ref<Transform> hull = Hull();
    Ref<Tween> rock =
        Tweens::LocalRotateAdd(hull, Vector3{0, 0, 10}, 1.0f)->SetEase(Ease::InOutSine)->SetLoops(-1, LoopType::Yoyo);
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 300; ++i)
    {
        Run(0.02);
        float z = hull->get_localEulerAngles().z;
        z = z > 180.0f ? z - 360.0f : z;
        lowest = std::min(lowest, z);
        highest = std::max(highest, z);
    }
    EXPECT_NEAR(lowest, 0.0f, 0.1f);
    EXPECT_NEAR(highest, 10.0f, 0.1f);
    EXPECT_GE(rock->CompletedLoops(), 5);
    EXPECT_TRUE(rock->IsPlaying());
    rock->Pause();
    const Vector3 held = hull->get_localEulerAngles();
    Run(0.5);
    EXPECT_EQ(hull->get_localEulerAngles(), held);
    rock->Play();
    Run(0.1);
    EXPECT_NE(hull->get_localEulerAngles(), held);
}

TEST_F(TweeningTest, ATimedMoveCompletesOnceAndAKillNever)
{
    Ref<Transform> hull = Hull(), other = Hull();
    int completed = 0, killedCompleted = 0;
    Tweens::Move(hull, Vector3{0, -6, 0}, 4.0f)
        ->SetEase(Ease::InQuart)
        ->OnComplete(Ref<TweenCallback>(scriptrt::Lambda([&completed] { ++completed; })));
    Tweens::Move(other, Vector3{0, -6, 0}, 4.0f)->OnComplete(Ref<TweenCallback>(scriptrt::Lambda([&killedCompleted] {
        ++killedCompleted;
    })));
    Run(2.0);
    EXPECT_NEAR(hull->get_position().y, -6.0f * 0.0625f, 0.05f); // in-quartic at half time
    EXPECT_EQ(Tweens::Kill(other), 1);
    Run(2.5);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(killedCompleted, 0);
    EXPECT_EQ(hull->get_position(), (Vector3{0, -6, 0}));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweeningTest, DelaySpeedRotationScaleAndValues)
{
    Ref<Transform> a = Hull(), b = Hull(), c = Hull();
    Tweens::Move(a, Vector3{10, 0, 0}, 5.0f)->SetSpeedBased(true)->SetEase(Ease::Linear)->SetDelay(1.0f);
    Tweens::Rotate(b, Vector3{0, 270, 0}, 1.0f); // the short way: -90 about y
    Tweens::Scale(c, Vector3{2, 2, 2}, 1.0f)->SetLoops(2, LoopType::Restart);
    float value = 1.0f;
    Tweens::To(Ref<FloatGetter>(scriptrt::Lambda([&value] { return value; })),
               Ref<FloatSetter>(scriptrt::Lambda([&value](float v) { value = v; })), 3.0f, 0.5f);
    Run(1.0);
    EXPECT_NEAR(a->get_position().x, 0.0f, 0.11f); // still in its delay
    Run(1.0);
    EXPECT_NEAR(a->get_position().x, 5.0f, 0.2f); // 10 units at 5 a second
    EXPECT_EQ(value, 3.0f);
    EXPECT_NEAR(b->get_eulerAngles().y, 270.0f, 0.01f);
    Run(1.2);
    EXPECT_EQ(a->get_position(), (Vector3{10, 0, 0}));
    EXPECT_EQ(c->get_localScale(), (Vector3{2, 2, 2}));
}

TEST_F(TweeningTest, TenThousandFinishedTweensLeaveNoRecords)
{
    Ref<Transform> hull = Hull();
    for (int i = 0; i < 10000; ++i)
        Tweens::Move(hull, Vector3{float(i), 0, 0}, 0.01f);
    EXPECT_EQ(Tweens::ActiveCount(), 10000);
    Run(0.04);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweeningTest, ATweenWhoseObjectIsDestroyedEndsQuietly)
{
    Ref<Transform> hull = Hull();
    Tweens::Move(hull, Vector3{1, 0, 0}, 1.0f);
    QuellinEngine::Object::Destroy(hull->get_gameObject());
    Run(0.1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}
} // namespace

// The interface tweens: a rect transform's anchored position and size, a canvas group's alpha and
// a colour through its getter and setter, each halfway (linear) and at its end, and a rect
// transform's tweens ended by a kill on it.
TEST_F(TweeningTest, RectTransformCanvasGroupAndColourTweens)
{
    using QuellinEngine::Color;
    using QuellinEngine::Vector2;
    Ref<GameObject> panel = GameObject::New("Panel"_s);
    Ref<QuellinEngine::RectTransform> rect = panel->AddComponent<QuellinEngine::RectTransform>();
    Ref<QuellinEngine::CanvasGroup> group = panel->AddComponent<QuellinEngine::CanvasGroup>();
    rect->set_anchoredPosition(Vector2{10, 20});
    rect->set_sizeDelta(Vector2{100, 50});
    group->set_alpha(1.0f);
    Color tint(1, 1, 1, 1);
    Tweens::AnchorPos(rect, Vector2{30, 92}, 1.0f)->SetEase(Ease::Linear);
    Tweens::SizeDelta(rect, Vector2{200, 80}, 1.0f)->SetEase(Ease::Linear);
    Tweens::Fade(group, 0.0f, 1.0f)->SetEase(Ease::Linear);
    Tweens::ToColor(Ref<ColorGetter>(scriptrt::Lambda([&tint] { return tint; })),
                    Ref<ColorSetter>(scriptrt::Lambda([&tint](Color c) { tint = c; })), Color(0, 0, 0, 0), 1.0f)
        ->SetEase(Ease::Linear);
    Run(0.5);
    EXPECT_NEAR(rect->get_anchoredPosition().x, 20.0f, 0.5f);
    EXPECT_NEAR(rect->get_anchoredPosition().y, 56.0f, 1.5f);
    EXPECT_NEAR(rect->get_sizeDelta().x, 150.0f, 2.5f);
    EXPECT_NEAR(group->get_alpha(), 0.5f, 0.03f);
    EXPECT_NEAR(tint.r, 0.5f, 0.03f);
    EXPECT_NEAR(tint.a, 0.5f, 0.03f);
    Run(0.6);
    EXPECT_NEAR(rect->get_anchoredPosition().x, 30.0f, 1e-3f);
    EXPECT_NEAR(rect->get_anchoredPosition().y, 92.0f, 1e-3f);
    EXPECT_NEAR(rect->get_sizeDelta().y, 80.0f, 1e-3f);
    EXPECT_EQ(group->get_alpha(), 0.0f);
    EXPECT_EQ(tint.g, 0.0f);
    EXPECT_EQ(tint.a, 0.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);

    Tweens::AnchorPos(rect, Vector2{0, 0}, 1.0f);
    Tweens::SizeDelta(rect, Vector2{0, 0}, 1.0f);
    EXPECT_EQ(Tweens::Kill(rect), 2);
    Run(1.2);
    EXPECT_NEAR(rect->get_anchoredPosition().x, 30.0f, 1e-3f);
}
