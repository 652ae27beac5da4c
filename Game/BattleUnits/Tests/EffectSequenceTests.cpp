// Effect lifetimes on particle systems: the one-shot clean-up (duration + start lifetime, looping
// effects kept unless told), and the composite sequence's stepping, its ends and its guards.
#include <gtest/gtest.h>

#include "Game/BattleUnits/EffectSequence.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/LogRecorder.h"

namespace UnitTest
{
using Game::EffectSequence;
using Game::ParticleAutoDestroy;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class EffectLifetimeTest : public UnitScene
{
protected:
    // An object with a particle system of `duration` and start lifetime `lifetime` (inactive when
    // `active` is false, so a test can add behaviours before their start).
    Ref<GameObject> Effect(const char* name, float duration, float lifetime, bool loop, bool active = true)
    {
        Ref<GameObject> object = Make(name);
        object->SetActive(false);
        Ref<QuellinEngine::ParticleSystem> ps = object->AddComponent<QuellinEngine::ParticleSystem>();
        auto* native = static_cast<::ParticleSystem*>(ps->GetCachedPtr());
        native->GetMainSettings().lengthInSec = duration;
        native->GetMainSettings().looping = loop;
        native->GetInitialModule().startLifetime.scalar = lifetime;
        if (active)
            object->SetActive(true);
        return object;
    }
    static bool Alive(const Ref<GameObject>& o) { return o != nullptr; }
    static int Children(const Ref<GameObject>& o) { return o->get_transform()->get_childCount(); }
};

TEST_F(EffectLifetimeTest, OneShotsGoAfterDurationAndLifetimeLoopsStay)
{
    Ref<GameObject> once = Effect("Burst", 2.0f, 1.5f, false, false);
    Ref<GameObject> looping = Effect("Smoke", 2.0f, 1.5f, true, false);
    Ref<GameObject> told = Effect("Fire", 2.0f, 1.5f, true);
    for (const Ref<GameObject>& o : {once, looping})
    {
        o->AddComponent<ParticleAutoDestroy>();
        o->SetActive(true);
    }
    ParticleAutoDestroy::DestroyAfterPlay(told);
    Run(3.4);
    EXPECT_TRUE(Alive(once));
    EXPECT_TRUE(Alive(told));
    Run(0.2);
    EXPECT_FALSE(Alive(once));
    EXPECT_FALSE(Alive(told)) << "told to go, looping or not";
    Run(30);
    EXPECT_TRUE(Alive(looping));
}

class EffectSequenceTest : public EffectLifetimeTest
{
protected:
    // Prefabs kept inactive so that only their copies play; a copy is made active.
    Ref<GameObject> Prefab(const char* name, float duration, bool loop, bool withSystem = true)
    {
        Ref<GameObject> prefab = withSystem ? Effect(name, duration, 0.5f, loop, false) : Make(name);
        prefab->SetActive(true);
        prefab->get_transform()->set_position(Vector3{0, -50, 0});
        prefab->get_transform()->set_rotation(QuellinEngine::Quaternion::Euler(0, 90, 0));
        prefab->SetActive(false);
        return prefab;
    }
    Ref<EffectSequence> Sequence(std::initializer_list<Ref<GameObject>> prefabs, std::initializer_list<float> delays,
                                 bool destroyPrevious = false, int32_t start = 0)
    {
        Ref<GameObject> object = Make("Blast");
        object->get_transform()->set_position(Vector3{10, 0, 0});
        object->SetActive(false);
        Ref<EffectSequence> s = object->AddComponent<EffectSequence>();
        for (const Ref<GameObject>& p : prefabs)
            s->prefabs->Add(p);
        float x = 0;
        for (float d : delays)
        {
            s->delays->Add(d);
            s->offsets->Add(Vector3{0, x++, 0});
        }
        s->destroyPrevious = destroyPrevious;
        s->index = start;
        object->SetActive(true);
        return s;
    }
};

TEST_F(EffectSequenceTest, StepsSpawnAtTheirDelaysAndTheSequenceEndsAfterTheLastDuration)
{
    Ref<EffectSequence> s = Sequence({Prefab("Flash", 0.5f, false), Prefab("Fire", 2.0f, false)}, {0.25f, 0.5f});
    Ref<GameObject> object = s->get_gameObject();
    Run(0.2);
    EXPECT_EQ(Children(object), 0);
    Run(0.1); // step 0 at 0.25
    ASSERT_EQ(Children(object), 1);
    Ref<QuellinEngine::Transform> first = object->get_transform()->GetChild(0);
    EXPECT_TRUE(first->get_position() == (Vector3{10, 0, 0}));
    EXPECT_TRUE(first->get_rotation() == QuellinEngine::Quaternion::Euler(0, 90, 0)) << "the prefab's own rotation";
    Run(0.6); // step 1 at 0.25 + 0.25 + 0.5 = 1.0
    EXPECT_EQ(Children(object), 1);
    Run(0.2);
    ASSERT_EQ(Children(object), 2);
    EXPECT_TRUE(object->get_transform()->GetChild(1)->get_position() == (Vector3{10, 1, 0}));
    EXPECT_FLOAT_EQ(s->currentDuration, 2.0f);
    // The end: 0.5 after the last spawn, then its duration of 2.
    Run(2.4);
    EXPECT_TRUE(Alive(object));
    Run(0.2);
    EXPECT_FALSE(Alive(object));
}

TEST_F(EffectSequenceTest, LoopsStepsWithoutSystemsAndTheStoredStartEndAsTheyShould)
{
    struct Case
    {
        const char* name;
        bool lastLoops, secondHasSystem;
        int32_t start;
        int childrenAtEnd; // -1: the sequence destroyed itself
    };
    for (const Case& c : {Case{"looping last", true, true, 0, 2}, Case{"no system", false, false, 0, 2},
                          Case{"start at last", false, true, 1, -1}})
    {
        SCOPED_TRACE(c.name);
        Ref<EffectSequence> s = Sequence({Prefab("A", 0.5f, false), Prefab("B", 0.5f, c.lastLoops, c.secondHasSystem)},
                                         {0.1f, 0.1f}, false, c.start);
        Ref<GameObject> object = s->get_gameObject();
        Run(c.start == 1 ? 0.15 : 20.0);
        if (c.childrenAtEnd < 0)
        {
            EXPECT_EQ(Children(object), 1) << "only the last step";
            Run(1.0);
            EXPECT_FALSE(Alive(object));
        }
        else
        {
            ASSERT_TRUE(Alive(object));
            EXPECT_EQ(Children(object), c.childrenAtEnd);
            QuellinEngine::Object::Destroy(object);
        }
        Frame();
    }
}

TEST_F(EffectSequenceTest, DestroyPreviousKeepsOnlyTheNewest)
{
    Ref<EffectSequence> s =
        Sequence({Prefab("A", 5, false), Prefab("B", 5, false), Prefab("C", 5, true)}, {0.1f, 0.1f, 0.1f}, true);
    Ref<GameObject> object = s->get_gameObject();
    for (int i = 0; i < 60; ++i)
    {
        Frame();
        ASSERT_LE(Children(object), 1) << i;
    }
    EXPECT_EQ(Children(object), 1);
    EXPECT_EQ(object->get_transform()->GetChild(0)->get_gameObject().get(), s->currentEffect.get());
}

TEST_F(EffectSequenceTest, ShortListsCountAsZeroWithOneWarning)
{
    LogRecorder log;
    Ref<EffectSequence> s =
        Sequence({Prefab("A", 0.2f, false), Prefab("B", 0.2f, false), Prefab("C", 0.2f, false)}, {0.1f});
    Ref<GameObject> object = s->get_gameObject();
    for (int i = 0; i < 20; ++i) // a wait of 0 still waits for the next frame
        Frame();
    EXPECT_EQ(Children(object), 3) << "the missing delays are 0";
    EXPECT_TRUE(object->get_transform()->GetChild(2)->get_position() == (Vector3{10, 0, 0}));
    EXPECT_EQ(log.Count(kLogTypeWarning, "EffectSequence"), 1u);
    Run(1);
    EXPECT_FALSE(Alive(object));
}
} // namespace UnitTest
