// The script API of behaviours and of the clock: invokes by name, coroutine starts and stops
// through internal calls, their refusals, and QuellinEngine.Time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/String.h"

namespace
{
using Trace = std::vector<std::string>;
using scriptrt::Ref;
using System::String;

// The message of the managed exception `f` raised, "(nothing raised)" when none.
std::string Raised(const std::function<void()>& f, std::string* className = nullptr)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        if (className != nullptr)
            *className = scriptrt::ClassGetFullName(e->GetClassInfo());
        return e->_message ? e->_message->ToUTF8() : "";
    }
    return "(nothing raised)";
}

int Count(const Trace& trace, const std::string& entry)
{
    int count = 0;
    for (const std::string& each : trace)
        count += each == entry ? 1 : 0;
    return count;
}
} // namespace

using CodeBehaviourCalls = BehaviourWorld;

TEST_F(CodeBehaviourCalls, InvokeRepeatingRates)
{
    struct Case
    {
        float rate;
        const char* raised; // null: scheduled
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.0f, nullptr},
        {0.00001f, "Invoke repeat rate has to be larger than 0.00001F)"},
        {0.0000101f, nullptr},
        {-1.0f, "Invoke repeat rate has to be larger than 0.00001F)"},
        {nan, "Invoke repeat rate has to be larger than 0.00001F)"},
    };
    GameObject& ship = MakeGameObject("Turret");
    CodeBehaviour* behaviour = AddScript(ship, Game::Turret::Class());
    Game::Turret& turret = *reinterpret_cast<Game::Turret*>(behaviour->GetInstance());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        std::string className;
        const std::string message =
            Raised([&] { turret.InvokeRepeating(String::FromUTF8("Fire"), 10.0f, c.rate); }, &className);
        if (c.raised != nullptr)
        {
            EXPECT_EQ(message, c.raised);
            EXPECT_EQ(className, "QuellinEngine.QuellinException");
            EXPECT_FALSE(turret.IsInvoking());
        }
        else
        {
            EXPECT_EQ(message, "(nothing raised)");
            EXPECT_TRUE(turret.IsInvoking(String::FromUTF8("Fire")));
        }
        turret.CancelInvoke();
    }
}

TEST_F(CodeBehaviourCalls, InvokeRunsOnScheduleAndCancelKeepsOtherNamesAndBehaviours)
{
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    using BehaviourTest::Target;
    Target& a = *reinterpret_cast<Target*>(AddScript(first, Target::Class())->GetInstance());
    Target& b = *reinterpret_cast<Target*>(AddScript(second, Target::Class())->GetInstance());
    a.InvokeRepeating(String::FromUTF8("Ping"), 0.1f, 0.2f);
    a.Invoke(String::FromUTF8("NoArguments"), 0.1f);
    b.InvokeRepeating(String::FromUTF8("Ping"), 0.1f, 0.2f);
    a.CancelInvoke(String::FromUTF8("Ping"));
    EXPECT_FALSE(a.IsInvoking(String::FromUTF8("Ping")));
    EXPECT_TRUE(a.IsInvoking(String::FromUTF8("NoArguments")));
    EXPECT_TRUE(a.IsInvoking());
    EXPECT_TRUE(b.IsInvoking(String::FromUTF8("Ping")));
    a.CancelInvoke(String::FromUTF8("Nothing"));
    EXPECT_TRUE(a.IsInvoking());
    TakeTrace();
    for (int i = 0; i < 50; ++i) // one second
        Frame();
    const Trace trace = TakeTrace();
    EXPECT_EQ(Count(trace, "ping"), 5); // b: at 0.1, 0.3, 0.5, 0.7, 0.9
    EXPECT_EQ(Count(trace, "none"), 1);
    b.CancelInvoke();
    EXPECT_FALSE(b.IsInvoking());
}

TEST_F(CodeBehaviourCalls, InvokeNamesMatchByTextWhicheverStringCarriesThem)
{
    // Names are kept converted per string object; other objects with the same text, names that
    // push each other out, one too long to keep and one beyond ASCII all still match by text.
    GameObject& ship = MakeGameObject("Ship");
    using BehaviourTest::Target;
    Target& a = *reinterpret_cast<Target*>(AddScript(ship, Target::Class())->GetInstance());
    std::vector<std::string> texts = {std::string(100, 'x'), "P\xC3\xAFng", "Ping"};
    for (int i = 0; i < 40; ++i)
        texts.push_back("Name" + std::to_string(i));
    const Ref<String> kept = String::FromUTF8("Ping"); // one object used over and over
    for (const std::string& text : texts)
        a.Invoke(String::FromUTF8(text.c_str()), 10.0f);
    for (int round = 0; round < 2; ++round)
        for (const std::string& text : texts)
        {
            EXPECT_TRUE(a.IsInvoking(String::FromUTF8(text.c_str()))) << text;
            EXPECT_TRUE(a.IsInvoking(kept));
        }
    for (const std::string& text : texts)
    {
        a.CancelInvoke(String::FromUTF8(text.c_str()));
        EXPECT_FALSE(a.IsInvoking(String::FromUTF8(text.c_str()))) << text;
    }
    EXPECT_FALSE(a.IsInvoking(kept));
    EXPECT_FALSE(a.IsInvoking());
    // Schedule and cancel with the same object, turn after turn, as the battle's banner does.
    for (int turn = 0; turn < 5; ++turn)
    {
        a.CancelInvoke(kept);
        a.Invoke(kept, 1.5f);
        EXPECT_TRUE(a.IsInvoking(kept));
    }
    a.CancelInvoke(kept);
    EXPECT_FALSE(a.IsInvoking());
}

TEST_F(CodeBehaviourCalls, CoroutineCallsRefuseNullsAndObjectsThatAreNoBehaviours)
{
    GameObject& ship = MakeGameObject("Ship");
    BehaviourTest::Runner& runner =
        *reinterpret_cast<BehaviourTest::Runner*>(AddScript(ship, BehaviourTest::Runner::Class())->GetInstance());
    std::string className;
    EXPECT_EQ(Raised([&] { runner.StartCoroutine(Ref<String>()); }, &className), "(null)");
    EXPECT_EQ(className, "System.NullReferenceException");
    EXPECT_EQ(Raised([&] { runner.StartCoroutine(Ref<System::Collections::IEnumerator>()); }), "(null)");
    EXPECT_EQ(Raised([&] { runner.StopCoroutine(Ref<QuellinEngine::Coroutine>()); }), "(null)");
    EXPECT_EQ(Raised([&] { runner.StopCoroutine(Ref<System::Collections::IEnumerator>()); }), "(null)");

    // A behaviour script object whose native object is not a script behaviour.
    ScriptingObjectPtr stray = ScriptingObjectNewBound(BehaviourTest::Runner::Class(), ship.GetTransformComponent());
    auto& strayRunner = *reinterpret_cast<BehaviourTest::Runner*>(stray);
    EXPECT_EQ(Raised([&] { strayRunner.StartCoroutine(Ref<String>()); }), "(null)"); // the null comes first
    EXPECT_EQ(Raised([&] { strayRunner.StartCoroutine(runner.OneTick()); }, &className),
              "Coroutines can only be started from a CodeBehaviour");
    EXPECT_EQ(className, "System.ArgumentException");
    EXPECT_EQ(Raised([&] { strayRunner.StopCoroutine(runner.OneTick()); }),
              "Coroutines can only be stopped on a CodeBehaviour");

    // Started and stopped through the API.
    TakeTrace();
    Ref<QuellinEngine::Coroutine> handle = runner.StartCoroutine(runner.OneTick());
    ASSERT_NE(handle.object(), nullptr);
    runner.StopCoroutine(handle);
    runner.StartCoroutine(String::FromUTF8("OneTick"));
    runner.StopCoroutine(String::FromUTF8("OneTick"));
    Frame();
    EXPECT_EQ(TakeTrace(), (Trace{"one:start", "one:start"}));
    runner.set_useGUILayout(false);
    EXPECT_FALSE(runner.get_useGUILayout());
}

TEST_F(CodeBehaviourCalls, TimeReadsAndSetsTheClock)
{
    using QuellinEngine::Time;
    struct Case
    {
        float set;
        float read;
    };
    const Case fixedSteps[] = {{0.0f, 0.0001f}, {20.0f, 10.0f}, {0.05f, 0.05f}};
    for (const Case& c : fixedSteps)
    {
        Time::set_fixedDeltaTime(c.set);
        EXPECT_FLOAT_EQ(Time::get_fixedDeltaTime(), c.read) << c.set;
    }
    Time::set_fixedDeltaTime(0.02f);

    Time::set_timeScale(0.5f);
    LogRecorder log;
    Time::set_timeScale(150.0f);
    EXPECT_EQ(log.Count(kLogTypeError, "Time.timeScale is out of range. Needs to be between 0 and 100."), 1u);
    EXPECT_EQ(Time::get_timeScale(), 0.5f);
    Time::set_timeScale(1.0f);

    // In FixedUpdate the time is the fixed step's; in Update the frame's.
    GameObject& ship = MakeGameObject("Clock");
    AddScript(ship, BehaviourTest::TimeProbe::Class());
    BehaviourTest::TimeProbe::s_FixedTimes.clear();
    BehaviourTest::TimeProbe::s_FrameTimes.clear();
    Frame(0.03);
    ASSERT_FALSE(BehaviourTest::TimeProbe::s_FixedTimes.empty());
    ASSERT_EQ(BehaviourTest::TimeProbe::s_FrameTimes.size(), 1u);
    EXPECT_EQ(BehaviourTest::TimeProbe::s_FixedTimes.back(), static_cast<float>(time->GetFixedTime()));
    EXPECT_EQ(BehaviourTest::TimeProbe::s_FrameTimes.back(), static_cast<float>(time->GetFrameTime()));
    EXPECT_NE(time->GetFixedTime(), time->GetFrameTime());
    EXPECT_EQ(Time::get_frameCount(), time->GetFrameCount());
    EXPECT_EQ(Time::get_deltaTime(), time->GetDeltaTime());
}

namespace
{
std::vector<std::string> s_Unresolved;

void RecordUnresolved(const scriptrt::InternalCallStub& stub)
{
    static const char* const kPrefixes[] = {
        "QuellinEngine.CodeBehaviour::", "QuellinEngine.Coroutine::", "QuellinEngine.Time::"};
    for (const char* prefix : kPrefixes)
        if (std::strncmp(stub.text, prefix, std::strlen(prefix)) == 0)
            s_Unresolved.push_back(stub.text);
}
} // namespace

TEST(CodeBehaviourBindings, EveryStubResolvesWithAMatchingSignature)
{
    s_Unresolved.clear();
    scriptrt::CountUnresolvedInternalCallStubs(&RecordUnresolved);
    EXPECT_TRUE(s_Unresolved.empty()) << testing::PrintToString(s_Unresolved);
}
