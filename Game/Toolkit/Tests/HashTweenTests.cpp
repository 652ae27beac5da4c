// The tween library on the virtual clock: curves, argument tables, the component's run (waits,
// callbacks, repeats, conflicts, time modes) and what each kind does to its object.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Toolkit/HashTween.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Rigidbody.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace TweenTest
{
using scriptrt::Ref;

// Records the tween callbacks it receives, with the scaled time of each.
class Probe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Probe, QuellinEngine::CodeBehaviour);

public:
    Ref<System::Collections::ArrayList> events;
    void Note(const char* what, Ref<System::Object> arg)
    {
        if (!events.object())
            events = System::Collections::ArrayList::New();
        events->Add(String::FromUTF8(what));
        events->Add(scriptrt::Box(QuellinEngine::Time::get_time()));
        events->Add(arg);
    }
    // The engine calls a receiver without the argument when the message carries none.
    void Began() { Note("begin", nullptr); }
    void Finished() { Note("end", nullptr); }
    void Stepped(Ref<System::Object> arg) { Note("step", arg); }
    void Ended(Ref<System::Object> arg) { Note("end", arg); }
    using String = System::String;
};
} // namespace TweenTest

SCRIPT_REFLECT(TweenTest::Probe, "Game", SCRIPT_FIELD(events), SCRIPT_METHOD(Began), SCRIPT_METHOD(Finished),
               SCRIPT_METHOD(Stepped), SCRIPT_METHOD(Ended));

namespace
{
using Game::HashTween;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Box;
using scriptrt::Ref;
using scriptrt::Unbox;
using System::String;
using Table = System::Collections::Hashtable;
using TweenTest::Probe;

struct Event
{
    std::string what;
    float time;
};

using EventList = std::vector<Event>;
EventList EventsOf(Ref<Probe> probe, const char* only = nullptr)
{
    std::vector<Event> out;
    if (!probe->events.object())
        return out;
    for (int32_t i = 0; i < probe->events->get_Count(); i += 3)
    {
        std::string what = scriptrt::Cast<String>(probe->events->get_Item(i))->ToUTF8();
        if (only && what != only)
            continue;
        out.push_back({what, Unbox<float>(probe->events->get_Item(i + 1))});
    }
    return out;
}

std::string RaisedClass(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return scriptrt::ClassGetFullName(e->GetClassInfo());
    }
    return "";
}

#define EXPECT_VEC_NEAR(a, b, tol)        \
    do                                    \
    {                                     \
        const Vector3 va = (a), vb = (b); \
        EXPECT_NEAR(va.x, vb.x, tol);     \
        EXPECT_NEAR(va.y, vb.y, tol);     \
        EXPECT_NEAR(va.z, vb.z, tol);     \
    } while (0)

// Frames on a virtual clock with the time and delayed-call managers of a running player.
class Tweens : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(true);
        HashTween::get_Registry()->Clear();
    }
    void TearDown() override
    {
        DestroySceneObjects();
        GetRuntimeSceneManager()->ActivateFirstScene();
        HashTween::get_Registry()->Clear();
        world.Stop();
    }
    void Frame(double seconds = 0.02) { world.Frame(seconds); }
    void Run(double seconds, double step = 0.02) { world.Run(seconds, step); }
    Ref<GameObject> Thing(const char* name = "Thing")
    {
        Ref<GameObject> g = GameObject::New(String::FromUTF8(name));
        probe = g->AddComponent<Probe>();
        return g;
    }
    int32_t TweenCount(Ref<GameObject> g) { return g->GetComponents<HashTween>()->get_Length(); }
    Ref<HashTween> TweenOf(Ref<GameObject> g) { return g->GetComponent<HashTween>(); }

    VirtualFrameWorld world;
    Ref<Probe> probe;
};

// ------------------------------------------------------------------ curves

TEST(TweenCurves, EveryCurveStartsAtTheStartAndEndsAtTheEnd)
{
    for (int32_t k = 0; k < 32; ++k)
    {
        HashTween::CurveFunction f = HashTween::CurveFor(k);
        ASSERT_NE(f, nullptr) << k;
        const float s = 2.0f, e = 10.0f, c = e - s;
        float at0 = s, at1 = e;
        switch (HashTween::CurveKind(k))
        {
            case HashTween::CurveKind::ExpoIn: at0 = s + c / 1024.0f; break;
            case HashTween::CurveKind::ExpoOut: at1 = e - c / 1024.0f; break;
            case HashTween::CurveKind::ExpoInOut:
                at0 = s + c / 2048.0f;
                at1 = e - c / 2048.0f;
                break;
            default: break;
        }
        EXPECT_NEAR(f(s, e, 0.0f), at0, 1e-4f) << k;
        EXPECT_NEAR(f(s, e, 1.0f), at1, 1e-4f) << k;
    }
    EXPECT_EQ(HashTween::CurveFor(32), nullptr);
    EXPECT_EQ(HashTween::CurveFor(-1), nullptr);
    // Each function is chosen by exactly one number.
    for (int32_t a = 0; a < 32; ++a)
        for (int32_t b = a + 1; b < 32; ++b)
            EXPECT_NE(HashTween::CurveFor(a), HashTween::CurveFor(b)) << a << " " << b;
}

TEST(TweenCurves, ShapesAtTheirTellingPoints)
{
    EXPECT_FLOAT_EQ(HashTween::QuadIn(1.0f, 3.0f, 2.0f), 1.0f + 4.0f * 2.0f); // only Linear clamps
    EXPECT_FLOAT_EQ(HashTween::Linear(1.0f, 3.0f, 2.0f), 3.0f);
    EXPECT_NEAR(HashTween::BackIn(0.0f, 1.0f, 0.42f), -0.1f, 0.002f);
    EXPECT_NEAR(HashTween::BackOut(0.0f, 1.0f, 0.58f), 1.1f, 0.002f);
    const float seam = 1.0f / 2.75f;
    EXPECT_NEAR(HashTween::BounceOut(0.0f, 1.0f, seam), 1.0f, 1e-5f);
    EXPECT_NEAR(HashTween::BounceOut(0.0f, 1.0f, std::nextafter(seam, 0.0f)), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(HashTween::WrapAngleLerp(10.0f, 350.0f, 1.0f), -10.0f);
    EXPECT_FLOAT_EQ(HashTween::WrapAngleLerp(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(HashTween::WrapAngleLerp(350.0f, 10.0f, 1.0f), 370.0f);
    EXPECT_FLOAT_EQ(HashTween::WrapAngleLerp(0.0f, 90.0f, 0.5f), 45.0f);
}

// ------------------------------------------------------------------ tables

TEST_F(Tweens, HashBuildsTablesOrRefusesOddLists)
{
    EXPECT_EQ(HashTween::Hash({})->get_Count(), 0);
    LogRecorder log;
    EXPECT_TRUE(HashTween::Hash({"duration"_s}) == nullptr);
    EXPECT_EQ(log.Count(""), 1u);
    EXPECT_EQ(RaisedClass([] { HashTween::Hash({"wait"_s, Box(1), "wait"_s, Box(2)}); }), "System.ArgumentException");
    // The array form (what scripts pass) builds the same table and refuses the same lists.
    auto array = [](std::initializer_list<Ref<System::Object>> items) {
        auto a = scriptrt::Array<Ref<System::Object>>::New(int32_t(items.size()));
        int32_t i = 0;
        for (const Ref<System::Object>& item : items)
            (*a)[i++] = item;
        return a;
    };
    Ref<Table> fromList =
        HashTween::Hash({"place"_s, Box(Vector3{1, 2, 3}), "Duration"_s, Box(2), "onend"_s, "Done"_s});
    Ref<Table> fromArray =
        HashTween::Hash(array({"place"_s, Box(Vector3{1, 2, 3}), "Duration"_s, Box(2), "onend"_s, "Done"_s}));
    ASSERT_EQ(fromArray->get_Count(), fromList->get_Count());
    for (auto entry : *fromList)
        EXPECT_TRUE(fromArray->get_Item(entry.Key)->Equals(entry.Value));
    EXPECT_TRUE(HashTween::Hash(array({"duration"_s, Box(1), "wait"_s})) == nullptr);
    EXPECT_EQ(log.Count(""), 2u);
    EXPECT_EQ(RaisedClass([&] {
                  HashTween::Hash(array({"wait"_s, Box(1), "wait"_s, Box(2)}));
              }),
              "System.ArgumentException");
    // The form with room for a launch's entries builds the same table and refuses the same lists.
    Ref<Table> forLaunch =
        HashTween::HashForLaunch({"place"_s, Box(Vector3{1, 2, 3}), "Duration"_s, Box(2), "onend"_s, "Done"_s});
    ASSERT_EQ(forLaunch->get_Count(), fromList->get_Count());
    for (auto entry : *fromList)
        EXPECT_TRUE(forLaunch->get_Item(entry.Key)->Equals(entry.Value));
    EXPECT_EQ(HashTween::HashForLaunch({})->get_Count(), 0);
    EXPECT_TRUE(HashTween::HashForLaunch({"duration"_s}) == nullptr);
    EXPECT_EQ(log.Count(""), 3u);
    EXPECT_EQ(RaisedClass([] {
                  HashTween::HashForLaunch({"wait"_s, Box(1), "wait"_s, Box(2)});
              }),
              "System.ArgumentException");
}

TEST_F(Tweens, NormalizationTurnsNumbersIntoFloatsAndKeysIntoLowerCaseText)
{
    Ref<Table> given = HashTween::Hash(
        {"Duration"_s, Box(2), "wait"_s, Box(0.5), "big"_s, Box(int64_t(7)), Box(7), "seven"_s, "Curve"_s, "QuadIn"_s});
    Ref<Table> result = HashTween::NormalizeArgs(given);
    EXPECT_EQ(Unbox<float>(given->get_Item("Duration"_s)), 2.0f); // the caller's table too
    EXPECT_EQ(Unbox<float>(given->get_Item("wait"_s)), 0.5f);
    EXPECT_EQ(Unbox<float>(result->get_Item("duration"_s)), 2.0f);
    EXPECT_EQ(Unbox<int64_t>(result->get_Item("big"_s)), 7);
    EXPECT_EQ(scriptrt::Cast<String>(result->get_Item("7"_s))->ToUTF8(), "seven");
    EXPECT_TRUE(result->ContainsKey("curve"_s));
    EXPECT_FALSE(result->ContainsKey("Curve"_s));
    EXPECT_EQ(RaisedClass([] {
                  HashTween::NormalizeArgs(HashTween::Hash({"a"_s, Box(1), "A"_s, Box(2)}));
              }),
              "System.ArgumentException");
    EXPECT_EQ(RaisedClass([] {
                  HashTween::NormalizeArgs(HashTween::Hash({"a"_s, nullptr}));
              }),
              "System.NullReferenceException");
    // A table with no number to rewrite (the usual flight): the same values under lower-case
    // keys, the caller's boxes left as they are, and the same refusals.
    Ref<System::Object> place = Box(QuellinEngine::Vector3{1, 2, 3});
    Ref<Table> plain = HashTween::Hash({"Place"_s, place, "rate"_s, Box(4.0f), "OnEnd"_s, "Done"_s});
    Ref<Table> normal = HashTween::NormalizeArgs(plain);
    EXPECT_EQ(normal->get_Count(), 3);
    EXPECT_EQ(normal->get_Item("place"_s).object(), place.object());
    EXPECT_EQ(plain->get_Item("Place"_s).object(), place.object());
    EXPECT_EQ(Unbox<float>(normal->get_Item("rate"_s)), 4.0f);
    EXPECT_EQ(scriptrt::Cast<String>(normal->get_Item("onend"_s))->ToUTF8(), "Done");
    EXPECT_EQ(RaisedClass([] {
                  HashTween::NormalizeArgs(HashTween::Hash({"a"_s, Box(1.0f), "A"_s, Box(2.0f)}));
              }),
              "System.ArgumentException");
    EXPECT_EQ(RaisedClass([] {
                  HashTween::NormalizeArgs(HashTween::Hash({"a"_s, Box(1.0f), "b"_s, nullptr}));
              }),
              "System.NullReferenceException");
}

// A table made for one launch becomes the run's own when its keys are lower-case text already;
// otherwise it is copied as any caller's table. Either way the run is the one MoveTo starts.
TEST_F(Tweens, AnOwnTableLaunchesTheSameRunAsACopiedOne)
{
    struct Case
    {
        const char* name;
        Ref<Table> (*make)(Vector3 to);
        bool kept;          // the table itself becomes the run's
        const char* raised; // or the launch raises this
    };
    const Vector3 goal{3, 0, -2};
    const std::vector<Case> cases = {
        {"lower-case text keys",
         [](Vector3 to) {
             return HashTween::Hash({"place"_s, Box(to), "rate"_s, Box(4.0f), "curve"_s,
                                     Box(HashTween::CurveKind::QuadIn), "onstep"_s, "Stepped"_s});
         },
         true, ""},
        {"numbers to rewrite",
         [](Vector3 to) {
             return HashTween::Hash({"place"_s, Box(to), "duration"_s, Box(1)});
         },
         true, ""},
        {"doubles to rewrite",
         [](Vector3 to) {
             return HashTween::Hash({"place"_s, Box(to), "duration"_s, Box(0.5)});
         },
         true, ""},
        {"an upper-case key",
         [](Vector3 to) {
             return HashTween::Hash({"Place"_s, Box(to), "duration"_s, Box(1.0f)});
         },
         false, ""},
        {"a key that is not text",
         [](Vector3 to) {
             return HashTween::Hash({Box(7), "seven"_s, "place"_s, Box(to)});
         },
         false, ""},
        {"a null value",
         [](Vector3 to) {
             return HashTween::Hash({"place"_s, Box(to), "label"_s, nullptr});
         },
         false, "System.NullReferenceException"},
        {"keys equal once lower-cased",
         [](Vector3 to) {
             return HashTween::Hash({"place"_s, Box(to), "wait"_s, Box(1.0f), "Wait"_s, Box(2.0f)});
         },
         false, "System.ArgumentException"},
    };
    auto tableOf = [](Ref<GameObject> host) -> Ref<Table> {
        Ref<HashTween::TableList> registry = HashTween::get_Registry();
        for (int32_t i = 0; i < registry->get_Count(); ++i)
            if (scriptrt::As<GameObject>((*registry)[i]->get_Item("host"_s)) == host)
                return (*registry)[i];
        return nullptr;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<GameObject> copied = Thing("Copied"), owning = Thing("Owning");
        const std::string copiedRaised = RaisedClass([&] { HashTween::MoveTo(copied, c.make(goal)); });
        Ref<Table> own = c.make(goal);
        const std::string ownRaised = RaisedClass([&] { HashTween::MoveToWithOwnTable(owning, own); });
        EXPECT_EQ(copiedRaised, c.raised);
        EXPECT_EQ(ownRaised, c.raised);
        if (*c.raised)
        {
            EXPECT_TRUE(tableOf(owning) == nullptr);
            continue;
        }
        Ref<Table> a = tableOf(copied), b = tableOf(owning);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_EQ(b.object() == own.object(), c.kept);
        ASSERT_EQ(a->get_Count(), b->get_Count());
        for (auto entry : *a)
        {
            ASSERT_TRUE(b->ContainsKey(entry.Key)) << scriptrt::Cast<String>(entry.Key)->ToUTF8();
            const std::string key = scriptrt::Cast<String>(entry.Key)->ToUTF8();
            if (key == "uid" || key == "host")
                continue;
            EXPECT_TRUE(b->get_Item(entry.Key)->Equals(entry.Value)) << key;
            EXPECT_EQ(b->get_Item(entry.Key)->GetClassInfo(), entry.Value->GetClassInfo()) << key;
        }
        for (int step = 0; step < 40; ++step)
        {
            Frame();
            const Vector3 pa = copied->get_transform()->get_position(), pb = owning->get_transform()->get_position();
            EXPECT_TRUE(pa.x == pb.x && pa.y == pb.y && pa.z == pb.z) << "frame " << step;
        }
        EXPECT_EQ(TweenCount(owning), TweenCount(copied));
    }
}

TEST_F(Tweens, UidsAreVersionFourTexts)
{
    const std::string a = HashTween::NewUid()->ToUTF8(), b = HashTween::NewUid()->ToUTF8();
    ASSERT_EQ(a.size(), 36u);
    EXPECT_EQ(a[14], '4');
    EXPECT_EQ(a[8], '-');
    EXPECT_NE(a, b);
}

TEST_F(Tweens, ACurveGivenAsDigitsOrAsANamePicksTheSameCurve)
{
    Ref<GameObject> a = Thing(), b = Thing(), c = Thing(), d = Thing();
    HashTween::MoveTo(a, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "curve"_s, "26"_s}));
    HashTween::MoveTo(b, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "curve"_s, "backin"_s}));
    EXPECT_EQ(TweenOf(a)->curveKind, 26);
    EXPECT_EQ(TweenOf(b)->curveKind, 26);
    LogRecorder log;
    // Unparsable, a float, or a number outside 0-31 on a kind that eases: a warning and curve 16.
    HashTween::MoveTo(c, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "curve"_s, Box(3)}));
    HashTween::MoveTo(d, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "curve"_s, "40"_s}));
    EXPECT_EQ(TweenOf(c)->curveKind, 16);
    EXPECT_EQ(TweenOf(d)->curveKind, 16);
    EXPECT_EQ(log.Count(""), 2u);
    Run(1.2);
    EXPECT_VEC_NEAR(d->get_transform()->get_position(), (Vector3{1, 0, 0}), 1e-5f);
}

TEST_F(Tweens, AWrongValueTypeFailsTheComponentsAwake)
{
    Ref<GameObject> g = Thing();
    LogRecorder log;
    EXPECT_EQ(
        RaisedClass([&] {
            HashTween::MoveTo(g, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "duration"_s, Box(int64_t(2))}));
        }),
        "");
    // The engine reports the failed Awake; the component never runs.
    Run(0.5);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{0, 0, 0}), 0.0f);
}

// ------------------------------------------------------------------ lifecycle

TEST_F(Tweens, AWaitDelaysTheRunAndCallbacksArriveOnTime)
{
    Ref<GameObject> g = Thing();
    const float t0 = QuellinEngine::Time::get_time();
    HashTween::MoveTo(g, HashTween::Hash({"place"_s, Box(Vector3{0, 0, 5}), "wait"_s, Box(2), "duration"_s, Box(1),
                                          "onbegin"_s, "Began"_s, "onend"_s, "Ended"_s, "onendarg"_s, "done"_s}));
    Run(3.5);
    auto events = EventsOf(probe);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].what, "begin");
    EXPECT_NEAR(events[0].time - t0, 2.0f, 0.03f);
    EXPECT_EQ(events[1].what, "end");
    EXPECT_NEAR(events[1].time - t0, 3.0f, 0.07f); // the run begins and ends a frame late
    EXPECT_EQ(scriptrt::Cast<String>(probe->events->get_Item(5))->ToUTF8(), "done");
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{0, 0, 5}), 0.0f);
    EXPECT_EQ(TweenCount(g), 0);
    EXPECT_EQ(HashTween::get_Registry()->get_Count(), 0);
}

TEST_F(Tweens, RealtimeRunsAtTimeScaleZeroButAWaitNeverEnds)
{
    Ref<GameObject> a = Thing(), b = Thing(), c = Thing();
    QuellinEngine::Time::set_timeScale(0.0f);
    HashTween::MoveTo(a, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "realtime"_s, Box(true)}));
    HashTween::MoveTo(b, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0})}));
    HashTween::MoveTo(
        c, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "realtime"_s, Box(true), "wait"_s, Box(0.5f)}));
    Run(1.5);
    QuellinEngine::Time::set_timeScale(1.0f);
    EXPECT_VEC_NEAR(a->get_transform()->get_position(), (Vector3{1, 0, 0}), 0.0f);
    EXPECT_VEC_NEAR(b->get_transform()->get_position(), (Vector3{0, 0, 0}), 0.0f);
    EXPECT_VEC_NEAR(c->get_transform()->get_position(), (Vector3{0, 0, 0}), 0.0f);
}

TEST_F(Tweens, RestartJumpsBackAndWaitsBeforeEachRun)
{
    Ref<GameObject> g = Thing();
    HashTween::MoveTo(
        g, HashTween::Hash({"place"_s, Box(Vector3{4, 0, 0}), "duration"_s, Box(1), "wait"_s, Box(1), "repeat"_s,
                            "restart"_s, "curve"_s, "linear"_s, "onbegin"_s, "Began"_s, "onend"_s, "Finished"_s}));
    Run(2.1); // waited one second, ran one
    EXPECT_EQ(EventsOf(probe, "end").size(), 1u);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{0, 0, 0}), 0.0f); // back at the start
    Run(0.5);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{0, 0, 0}), 0.0f); // still waiting
    Run(1.5);
    EXPECT_EQ(EventsOf(probe, "begin").size(), 2u);
    EXPECT_EQ(TweenCount(g), 1);
}

TEST_F(Tweens, BounceAlternatesAndEndsEachRunExactly)
{
    Ref<GameObject> g = Thing();
    HashTween::ResizeTo(g, HashTween::Hash({"size"_s, Box(Vector3{3, 3, 3}), "duration"_s, Box(0.5f), "repeat"_s,
                                            Box(HashTween::RepeatMode::Bounce), "onend"_s, "Finished"_s}));
    std::vector<float> ends;
    for (int frame = 0; frame < 120 && ends.size() < 3; ++frame)
    {
        const size_t before = EventsOf(probe, "end").size();
        Frame();
        if (EventsOf(probe, "end").size() > before)
            ends.push_back(g->get_transform()->get_localScale().x);
    }
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0], 3.0f);
    EXPECT_EQ(ends[1], 1.0f);
    EXPECT_EQ(ends[2], 3.0f);
}

TEST_F(Tweens, ARunOfNoLengthEndsOnItsEndValueEvenWithoutTimePassing)
{
    Ref<GameObject> g = Thing();
    HashTween::MoveTo(g, Vector3{2, 0, 0}, 0.0f);
    for (int i = 0; i < 4; ++i)
        Frame(0.0);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{2, 0, 0}), 0.0f);
}

TEST_F(Tweens, TheSameMoveTwiceIsDroppedAnotherEndPointRetiresTheOld)
{
    Ref<GameObject> g = Thing();
    HashTween::MoveTo(g, Vector3{5, 0, 0}, 1.0f);
    Frame();
    HashTween::MoveTo(g, Vector3{5, 0, 0}, 1.0f);
    Frame();
    Frame();
    EXPECT_EQ(TweenCount(g), 1);
    EXPECT_EQ(HashTween::get_Registry()->get_Count(), 1);
    HashTween::MoveTo(g, Vector3{0, 5, 0}, 1.0f);
    Frame();
    Frame();
    EXPECT_EQ(TweenCount(g), 1);
    Run(1.2);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{0, 5, 0}), 0.0f);

    // Route arrays compare by identity; a datum tween never takes part.
    auto route = [] {
        auto r = scriptrt::Array<Vector3>::New(2);
        (*r)[0] = Vector3{0, 0, 0};
        (*r)[1] = Vector3{1, 0, 0};
        return r;
    };
    Ref<GameObject> h = Thing("Router");
    HashTween::MoveTo(h, HashTween::Hash({"route"_s, route()}));
    Frame();
    HashTween::MoveTo(h, HashTween::Hash({"route"_s, route()}));
    Frame();
    Frame();
    EXPECT_EQ(TweenCount(h), 1);
    EXPECT_TRUE(TweenOf(h)->running);
}

TEST_F(Tweens, ADatumTweenStopsTheConflictCheckForEveryTweenBehindIt)
{
    Ref<GameObject> g = Thing();
    HashTween::TweenValue(
        g, HashTween::Hash({"origin"_s, Box(QuellinEngine::Color(0, 0, 0, 0)), "goal"_s,
                            Box(QuellinEngine::Color(1, 1, 1, 1)), "onstep"_s, "Stepped"_s, "duration"_s, Box(5)}));
    EXPECT_EQ(TweenOf(g)->mode->ToUTF8(), "tint");
    Frame();
    HashTween::MoveTo(g, Vector3{5, 0, 0}, 1.0f);
    Frame();
    HashTween::MoveTo(g, Vector3{5, 0, 0}, 1.0f); // an exact repeat, but the datum tween comes first
    Frame();
    Frame();
    EXPECT_EQ(TweenCount(g), 3);
    Run(5.2);
    auto last = Unbox<QuellinEngine::Color>(probe->events->get_Item(probe->events->get_Count() - 1));
    EXPECT_EQ(last.a, 1.0f);
}

// This program runs no physics simulation: what a rigid-body object's tween hands to its body
// never reaches the transform, which shows the tween does not move the transform itself. (The
// player tests follow the body to its pose.)
TEST_F(Tweens, ARigidBodyObjectStepsInTheFixedUpdateOnlyAndLeavesItsPoseToTheBody)
{
    Ref<GameObject> g = Thing();
    if (!g->AddComponent<QuellinEngine::Rigidbody>())
        GTEST_SKIP() << "no rigid bodies in this program";
    HashTween::MoveTo(g, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "duration"_s, Box(0.5f), "curve"_s,
                                          "linear"_s, "onstep"_s, "Stepped"_s, "onsteparg"_s, "tick"_s}));
    Ref<HashTween> t = TweenOf(g);
    EXPECT_TRUE(t->bodyDriven);
    Run(0.3, 0.01); // thirty frames, fifteen fixed steps
    const size_t steps = EventsOf(probe, "step").size();
    EXPECT_GE(steps, 13u);
    EXPECT_LE(steps, 16u);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{0, 0, 0}), 0.0f);
    EXPECT_VEC_NEAR(t->stepBefore, (Vector3{0, 0, 0}), 0.0f);
    EXPECT_GT(t->stepAfter.x, 0.4f);
    Run(0.4, 0.01);
    EXPECT_EQ(TweenCount(g), 0);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{0, 0, 0}), 0.0f);
}

TEST_F(Tweens, DestroyingTheObjectTakesItsTablesOut)
{
    Ref<GameObject> g = Thing();
    HashTween::MoveTo(g, Vector3{5, 0, 0}, 1.0f);
    HashTween::TurnTo(g, Vector3{0, 90, 0}, 1.0f);
    EXPECT_EQ(HashTween::get_Registry()->get_Count(), 2);
    QuellinEngine::Object::Destroy(g);
    Frame();
    EXPECT_EQ(HashTween::get_Registry()->get_Count(), 0);
}

TEST_F(Tweens, ACallbackThatIsNotAMethodNameDestroysTheTween)
{
    Ref<GameObject> g = Thing();
    LogRecorder log;
    HashTween::MoveTo(g, HashTween::Hash({"place"_s, Box(Vector3{5, 0, 0}), "onbegin"_s, Box(3)}));
    Frame();
    Frame();
    EXPECT_EQ(TweenCount(g), 0);
    EXPECT_EQ(HashTween::get_Registry()->get_Count(), 0);
    EXPECT_GE(log.Count(""), 1u);
}

TEST_F(Tweens, BadNumbersAndMissingReceiversEndQuietly)
{
    Ref<GameObject> a = Thing(), b = Thing(), c = Thing();
    const float nan = std::nanf("");
    HashTween::MoveTo(a, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "duration"_s, Box(nan)}));
    HashTween::MoveTo(b, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "rate"_s, Box(nan)}));
    HashTween::MoveTo(c, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "duration"_s, Box(0.1f), "onend"_s,
                                          "NoSuchMethod"_s, "onbegin"_s, "Began"_s, "onbeginhost"_s, b}));
    Run(0.3);
    EXPECT_EQ(TweenCount(a), 0);
    EXPECT_EQ(TweenCount(b), 0);
    EXPECT_EQ(TweenCount(c), 0);
    EXPECT_EQ(HashTween::Count(), 0);
    EXPECT_VEC_NEAR(c->get_transform()->get_position(), (Vector3{1, 0, 0}), 0.0f);
}

// ------------------------------------------------------------------ kinds

TEST_F(Tweens, MoveToATransformCarriesItsPoseAndMoveBackReturns)
{
    Ref<GameObject> g = Thing(), marker = Thing("Marker");
    marker->get_transform()->set_position(Vector3{3, 2, 1});
    marker->get_transform()->set_localScale(Vector3{2, 2, 2});
    Ref<Table> args = HashTween::Hash({"place"_s, marker->get_transform(), "duration"_s, Box(0.5f)});
    HashTween::MoveTo(g, args);
    Ref<Table> launched = (*HashTween::get_Registry())[0];
    EXPECT_EQ(Unbox<Vector3>(launched->get_Item("place"_s)), (Vector3{3, 2, 1}));
    EXPECT_EQ(Unbox<Vector3>(launched->get_Item("size"_s)), (Vector3{2, 2, 2}));
    EXPECT_TRUE(launched->ContainsKey("angles"_s));
    Run(0.7);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{3, 2, 1}), 0.0f);

    HashTween::MoveBack(g, Vector3{0, 9, 0}, 0.5f);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{0, 9, 0}), 0.0f); // jumps first
    Run(0.7);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{3, 2, 1}), 0.0f);
}

TEST_F(Tweens, MoveBackAddsTheCurrentPositionToARouteOnlyWhenItDiffers)
{
    for (bool endsHere : {true, false})
    {
        Ref<GameObject> g = Thing();
        auto route = scriptrt::Array<Vector3>::New(2);
        (*route)[0] = Vector3{5, 0, 0};
        (*route)[1] = endsHere ? Vector3{0, 0, 0} : Vector3{5, 5, 0};
        HashTween::MoveBack(g, HashTween::Hash({"route"_s, route}));
        auto launched = scriptrt::Cast<scriptrt::Array<Vector3>>((*HashTween::get_Registry())[0]->get_Item("route"_s));
        EXPECT_EQ(launched->get_Length(), endsHere ? 2 : 3) << endsHere;
        EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{5, 0, 0}), 0.0f);
    }
}

TEST_F(Tweens, ARoutePassesThroughEveryPointAndAClosedOneEndsWhereItBegan)
{
    Ref<GameObject> g = Thing();
    auto route = scriptrt::Array<Vector3>::New(3);
    (*route)[0] = Vector3{0, 0, 0};
    (*route)[1] = Vector3{10, 0, 0};
    (*route)[2] = Vector3{10, 0, 10};
    HashTween::MoveTo(g, HashTween::Hash({"route"_s, route, "duration"_s, Box(1), "curve"_s, "linear"_s}));
    float nearest = 1e9f;
    for (int i = 0; i < 60; ++i)
    {
        Frame();
        nearest = std::min(nearest, Vector3::Distance(g->get_transform()->get_position(), (*route)[1]));
    }
    EXPECT_LT(nearest, 0.6f);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (*route)[2], 1e-3f);

    // Closed: the control points come from the other end of the list.
    auto loop = scriptrt::Array<Vector3>::New(4);
    (*loop)[0] = Vector3{0, 0, 0};
    (*loop)[1] = Vector3{4, 0, 0};
    (*loop)[2] = Vector3{4, 0, 4};
    (*loop)[3] = Vector3{0, 0, 0};
    auto c = HashTween::BuildSplinePoints(loop);
    EXPECT_EQ((*c)[0], (*loop)[2]);
    EXPECT_EQ((*c)[5], (*loop)[1]);
    EXPECT_VEC_NEAR(HashTween::PathPointAt(loop, 1.0f), (Vector3{0, 0, 0}), 1e-5f);
    // A two-point path is a straight line at even speed.
    auto line = scriptrt::Array<Vector3>::New(2);
    (*line)[0] = Vector3{0, 0, 0};
    (*line)[1] = Vector3{0, 0, 8};
    EXPECT_VEC_NEAR(HashTween::PathPointAt(line, 0.5f), (Vector3{0, 0, 4}), 1e-5f);
    EXPECT_NEAR(HashTween::MeasurePath(line), 8.0f, 1e-3f);
    EXPECT_VEC_NEAR(HashTween::PathPointAt(line, 1.5f), (Vector3{0, 0, 12}), 1e-4f);
}

TEST_F(Tweens, ARouteOfOnePointLogsAndRetires)
{
    Ref<GameObject> g = Thing();
    auto route = scriptrt::Array<Vector3>::New(1);
    (*route)[0] = Vector3{1, 1, 1};
    LogRecorder log;
    HashTween::MoveTo(g, HashTween::Hash({"route"_s, route}));
    Run(0.1);
    EXPECT_EQ(TweenCount(g), 0);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{0, 0, 0}), 0.0f);
    EXPECT_GE(log.Count(""), 1u);
}

TEST_F(Tweens, OffsetMovesFollowTheObjectsOwnAxes)
{
    Ref<GameObject> g = Thing();
    g->get_transform()->set_eulerAngles(Vector3{0, 90, 0});
    HashTween::LaunchPreset(g, Vector3{0, 0, 10}, 0.5f);
    Run(0.7);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{10, 0, 0}), 1e-3f);
    HashTween::MoveOffset(
        g, HashTween::Hash({"extent"_s, Box(Vector3{0, 0, 10}), "refspace"_s, "world"_s, "duration"_s, Box(0.5f)}));
    Run(0.7);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{10, 0, 10}), 1e-3f);
}

TEST_F(Tweens, TurnsTakeTheShortWayOrCountWholeTurns)
{
    Ref<GameObject> g = Thing();
    g->get_transform()->set_eulerAngles(Vector3{0, 10, 0});
    HashTween::TurnTo(g, Vector3{0, 350, 0}, 0.5f);
    float highest = 0.0f;
    for (int i = 0; i < 35; ++i)
    {
        Frame();
        const float y = g->get_transform()->get_eulerAngles().y;
        highest = std::max(highest, y > 180.0f ? 0.0f : y);
    }
    EXPECT_LE(highest, 10.01f); // never on the long way through 180
    EXPECT_NEAR(g->get_transform()->get_eulerAngles().y, 350.0f, 0.01f);

    struct Case
    {
        const char* mode;
        float turned; // degrees in total about y
    };
    for (Case c : {Case{"relative", 720.0f}, Case{"offset", 2.0f}})
    {
        Ref<GameObject> h = Thing("Turner");
        float total = 0.0f, last = 0.0f;
        Ref<Table> args =
            HashTween::Hash({"extent"_s, Box(Vector3{0, 2, 0}), "duration"_s, Box(1), "curve"_s, "linear"_s});
        std::string(c.mode) == "relative" ? HashTween::TurnRelative(h, args) : HashTween::TurnOffset(h, args);
        for (int i = 0; i < 60; ++i)
        {
            Frame();
            const float y = h->get_transform()->get_eulerAngles().y;
            float d = y - last;
            d -= 360.0f * std::round(d / 360.0f);
            total += d;
            last = y;
        }
        EXPECT_NEAR(total, c.turned, 0.5f) << c.mode;
    }
}

TEST_F(Tweens, SizesScaleOrAdd)
{
    Ref<GameObject> a = Thing(), b = Thing();
    a->get_transform()->set_localScale(Vector3{1, 2, 4});
    b->get_transform()->set_localScale(Vector3{1, 2, 4});
    HashTween::ResizeRelative(a, Vector3{2, 1, 0.5f}, 0.5f);
    HashTween::ResizeOffset(b, Vector3{2, 1, 0.5f}, 0.5f);
    Run(0.7);
    EXPECT_VEC_NEAR(a->get_transform()->get_localScale(), (Vector3{2, 2, 2}), 0.0f);
    EXPECT_VEC_NEAR(b->get_transform()->get_localScale(), (Vector3{3, 3, 4.5f}), 1e-5f);
}

TEST_F(Tweens, AFaceTweenLockedToYTurnsAboutYOnly)
{
    Ref<GameObject> g = Thing();
    HashTween::FaceTo(
        g, HashTween::Hash({"facepoint"_s, Box(Vector3{10, 10, 0}), "lockaxis"_s, "yaxis"_s, "duration"_s, Box(0.5f)}));
    Run(0.7);
    const Vector3 e = g->get_transform()->get_eulerAngles();
    EXPECT_NEAR(e.y, 90.0f, 0.05f);
    EXPECT_NEAR(std::fmod(e.x + 360.0f, 360.0f), 0.0f, 0.05f);
    EXPECT_NEAR(std::fmod(e.z + 360.0f, 360.0f), 0.0f, 0.05f);
}

TEST_F(Tweens, FaceBackFacesThePointAtOnceAndTurnsBack)
{
    Ref<GameObject> g = Thing();
    HashTween::FaceBack(g, Vector3{10, 0, 0}, 0.5f);
    EXPECT_NEAR(g->get_transform()->get_eulerAngles().y, 90.0f, 0.01f);
    Run(0.7);
    EXPECT_NEAR(std::fmod(g->get_transform()->get_eulerAngles().y + 360.0f, 360.0f), 0.0f, 0.01f);
    EXPECT_EQ(RaisedClass([&] {
                  HashTween::FaceBack(g, HashTween::Hash({"duration"_s, Box(1)}));
              }),
              "System.NullReferenceException");
}

TEST_F(Tweens, ValueTweensReportThroughOnstepAndFollowTheirRate)
{
    Ref<GameObject> g = Thing();
    LogRecorder log;
    HashTween::TweenValue(g, HashTween::Hash({"origin"_s, Box(2), "goal"_s, Box(5)}));
    EXPECT_EQ(log.Count(""), 1u); // onstep missing: nothing launched
    EXPECT_EQ(TweenCount(g), 0);
    HashTween::TweenValue(
        g, HashTween::Hash({"origin"_s, Box(2), "goal"_s, Box(5), "rate"_s, Box(1.5f), "onstep"_s, "Stepped"_s}));
    Ref<HashTween> tween = TweenOf(g);
    EXPECT_EQ(tween->mode->ToUTF8(), "scalar");
    EXPECT_EQ(tween->curveKind, HashTween::kDatumCurve);
    Frame();
    EXPECT_FLOAT_EQ(tween->duration, 2.0f);
    Run(2.2);
    auto steps = scriptrt::Unbox<float>(probe->events->get_Item(probe->events->get_Count() - 1));
    EXPECT_EQ(steps, 5.0f);
}
TEST_F(Tweens, AKickEndsExactlyWhereItBeganAndAJitterStaysInItsShrinkingRange)
{
    EXPECT_NEAR(HashTween::KickWave(1.0f, 0.5f), -0.0271f, 1e-4f);
    EXPECT_EQ(HashTween::KickWave(3.0f, 0.0f), 0.0f);
    EXPECT_EQ(HashTween::KickWave(3.0f, 1.0f), 0.0f);

    Ref<GameObject> k = Thing("Kicked"), j = Thing("Jittered");
    k->get_transform()->set_position(Vector3{1, 1, 1});
    HashTween::KickPlace(k,
                         HashTween::Hash({"extent"_s, Box(Vector3{0, 2, 0}), "duration"_s, Box(1), "curve"_s, Box(5)}));
    EXPECT_EQ(TweenOf(k)->curveKind, HashTween::kKickCurve); // the kick entry points always write 32
    HashTween::JitterPlace(j, HashTween::Hash({"xaxis"_s, Box(1), "duration"_s, Box(1)}));
    bool rose = false;
    for (int i = 0; i < 60; ++i)
    {
        Frame();
        rose = rose || k->get_transform()->get_position().y > 1.2f;
        Ref<HashTween> jt = TweenOf(j);
        if (jt && jt->running)
        {
            const Vector3 p = j->get_transform()->get_position();
            EXPECT_EQ(p.y, 0.0f);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_LE(std::fabs(p.x), 1.0f - jt->progress + 0.03f);
        }
    }
    EXPECT_TRUE(rose);
    EXPECT_VEC_NEAR(k->get_transform()->get_position(), (Vector3{1, 1, 1}), 1e-5f);
    EXPECT_VEC_NEAR(j->get_transform()->get_position(), (Vector3{0, 0, 0}), 0.0f);
}

TEST_F(Tweens, PausingDuringAWaitKeepsWhatRemains)
{
    Ref<GameObject> g = Thing();
    HashTween::MoveTo(g, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "wait"_s, Box(3), "duration"_s, Box(0.5f),
                                          "onbegin"_s, "Began"_s}));
    Run(1.0);
    HashTween::Pause(g);
    Ref<HashTween> t = TweenOf(g);
    EXPECT_NEAR(t->wait, 2.0f, 0.03f);
    Run(3.0); // paused: nothing begins
    EXPECT_EQ(EventsOf(probe, "begin").size(), 0u);
    const float resumedAt = QuellinEngine::Time::get_time();
    HashTween::Resume(g);
    Run(3.0);
    auto begins = EventsOf(probe, "begin");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_NEAR(begins[0].time - resumedAt, 2.0f, 0.05f);
    EXPECT_VEC_NEAR(g->get_transform()->get_position(), (Vector3{1, 0, 0}), 0.0f);
}

TEST_F(Tweens, RunControlSelectsByObjectChildrenKindAndLabel)
{
    Ref<GameObject> a = Thing("A"), child = Thing("Child"), b = Thing("B");
    child->get_transform()->SetParent(a->get_transform());
    HashTween::MoveTo(a, HashTween::Hash({"place"_s, Box(Vector3{1, 0, 0}), "label"_s, "Camera"_s}));
    HashTween::TurnTo(a, Vector3{0, 90, 0}, 1.0f);
    HashTween::MoveTo(child, Vector3{0, 1, 0}, 1.0f);
    HashTween::ResizeTo(b, HashTween::Hash({"size"_s, Box(Vector3{2, 2, 2}), "label"_s, "camera"_s}));
    EXPECT_EQ(HashTween::Count(), 4);
    EXPECT_EQ(HashTween::Count("TRANSLATE"_s), 2);
    EXPECT_EQ(HashTween::Count("translategoal"_s), 2);
    EXPECT_EQ(HashTween::Count("translateoffset"_s), 0);
    EXPECT_EQ(HashTween::Count(""_s), 4);
    EXPECT_EQ(HashTween::Count(a), 2);
    EXPECT_EQ(HashTween::Count(a, "turn"_s), 1);

    HashTween::StopNamed("Camera"_s); // case-sensitive: b's "camera" stays
    EXPECT_EQ(HashTween::Count(), 3);
    HashTween::Stop(a, false);
    EXPECT_EQ(HashTween::Count(), 2);
    HashTween::Pause("size"_s);
    EXPECT_FALSE(TweenOf(b)->get_enabled());
    HashTween::Resume();
    EXPECT_TRUE(TweenOf(b)->get_enabled());
    Frame();
    HashTween::Stop(a, true);
    EXPECT_EQ(HashTween::Count(), 1);
    HashTween::Stop();
    EXPECT_EQ(HashTween::Count(), 0);
    Frame();
    EXPECT_EQ(HashTween::Count(b), 0);
}
// Run control on an object that runs no tween of its own still reaches its children, and stopping
// a tweenless object changes nothing.
TEST_F(Tweens, RunControlOnATweenlessParentReachesItsChildrenOnlyWhenAsked)
{
    Ref<GameObject> parent = Thing("Parent"), child = Thing("Child"), other = Thing("Other");
    child->get_transform()->SetParent(parent->get_transform());
    HashTween::MoveTo(child, Vector3{0, 1, 0}, 1.0f);
    HashTween::MoveTo(other, Vector3{0, 1, 0}, 1.0f);
    HashTween::Stop(parent);
    HashTween::Pause(parent, false);
    EXPECT_EQ(HashTween::Count(), 2);
    EXPECT_TRUE(TweenOf(child)->get_enabled());
    HashTween::Pause(parent, true);
    EXPECT_FALSE(TweenOf(child)->get_enabled());
    HashTween::Resume(parent, true);
    EXPECT_TRUE(TweenOf(child)->get_enabled());
    HashTween::Stop(parent, true);
    EXPECT_EQ(HashTween::Count(), 1);
    EXPECT_EQ(HashTween::Count(other), 1);
}

TEST_F(Tweens, FollowFunctionsStepTowardTheirTargetsWithoutPassingThem)
{
    Frame(0.1);
    EXPECT_NEAR(HashTween::FollowScalar(0.0f, 10.0f, 2.0f), 10.0f * 2.0f * QuellinEngine::Time::get_deltaTime(), 1e-4f);
    Ref<GameObject> g = Thing();
    Ref<Table> args =
        HashTween::Hash({"place"_s, Box(Vector3{10, 0, 0}), "duration"_s, Box(1), "facealong"_s, Box(true)});
    float last = 0.0f;
    for (int i = 0; i < 10; ++i)
    {
        Frame();
        HashTween::FollowPlace(g, args);
        const float x = g->get_transform()->get_position().x;
        EXPECT_GT(x, last);
        EXPECT_LE(x, 10.0f);
        last = x;
    }
    EXPECT_EQ(Unbox<float>(args->get_Item("duration"_s)), 1.0f); // the caller's table, numbers as floats
    EXPECT_TRUE(args->ContainsKey("facepoint"_s));
    EXPECT_NEAR(g->get_transform()->get_eulerAngles().y, 90.0f, 45.0f); // turning toward +x
    LogRecorder log;
    HashTween::FollowFace(g, HashTween::Hash({"duration"_s, Box(1)}));
    EXPECT_EQ(log.Count("face point"), 1u);
}

// A ship's order as the battle runs it: sail 80 ahead in its own axes while turning 30 degrees
// at a rate; a second ship follows a route at a speed, facing along it; a third is stopped.
TEST_F(Tweens, ShipOrdersEndToEnd)
{
    auto poses = [this] {
        QuellinEngine::Random::set_seed(7);
        Ref<GameObject> ship = Thing("Ship");
        Ref<Probe> shipProbe = probe;
        HashTween::LaunchPreset(
            ship, HashTween::Hash({"extent"_s, Box(Vector3{0, 0, 80}), "duration"_s, Box(4), "curve"_s, "linear"_s,
                                   "onstep"_s, "Stepped"_s, "onsteparg"_s, "tick"_s, "onend"_s, "Finished"_s}));
        HashTween::TurnOffset(ship, HashTween::Hash({"extent"_s, Box(Vector3{0, 30, 0}), "rate"_s, Box(10)}));
        Ref<GameObject> escort = Thing("Escort");
        Ref<Probe> escortProbe = probe;
        auto route = scriptrt::Array<Vector3>::New(3);
        (*route)[0] = Vector3{0, 0, 0};
        (*route)[1] = Vector3{10, 0, 10};
        (*route)[2] = Vector3{20, 0, 10};
        HashTween::MoveTo(escort, HashTween::Hash({"route"_s, route, "rate"_s, Box(10), "facealong"_s, Box(true),
                                                   "onend"_s, "Finished"_s}));
        Ref<GameObject> stopped = Thing("Stopped");
        Ref<Probe> stoppedProbe = probe;
        HashTween::MoveTo(stopped, HashTween::Hash({"place"_s, Box(Vector3{0, 0, 10}), "duration"_s, Box(2), "onend"_s,
                                                    "Finished"_s}));
        std::vector<Vector3> seen;
        for (int i = 0; i < 250; ++i)
        {
            Frame();
            if (i == 50)
                HashTween::Stop(stopped);
            seen.push_back(ship->get_transform()->get_position());
            seen.push_back(escort->get_transform()->get_eulerAngles());
        }
        EXPECT_EQ(EventsOf(shipProbe, "end").size(), 1u);
        EXPECT_GE(EventsOf(shipProbe, "step").size(), 195u); // one per frame of the four seconds
        EXPECT_EQ(EventsOf(escortProbe, "end").size(), 1u);
        EXPECT_EQ(EventsOf(stoppedProbe, "end").size(), 0u);
        EXPECT_NEAR(ship->get_transform()->get_eulerAngles().y, 30.0f, 0.01f);
        EXPECT_NEAR(Vector3::Distance(ship->get_transform()->get_position(), Vector3{0, 0, 0}), 80.0f, 2.0f);
        EXPECT_VEC_NEAR(escort->get_transform()->get_position(), (Vector3{20, 0, 10}), 1e-3f);
        EXPECT_NEAR(escort->get_transform()->get_eulerAngles().y, 90.0f, 10.0f); // facing along the last leg
        for (Ref<GameObject> g : {ship, escort, stopped})
            QuellinEngine::Object::Destroy(g);
        Frame();
        return seen;
    };
    const std::vector<Vector3> first = poses(), second = poses();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_VEC_NEAR(first[i], second[i], 0.0f);
}
} // namespace
