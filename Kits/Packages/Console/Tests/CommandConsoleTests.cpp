// The command console: commands found by their mark on objects and types, lines read into the
// methods' argument types with every fault answered and nothing run, the answers in the log,
// report providers, and the feed that plays lines one after another with its wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/Packages/Console/CommandConsole.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Player/EngineStartup.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace ConsoleTest
{
using scriptrt::Ref;
using System::String;

std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// The commands of a ship's bridge.
class Bridge : public System::Object
{
    SCRIPT_CLASS(Bridge, System::Object);

public:
    void SetHeading(float degrees) { Journal().push_back("heading " + std::to_string(int(degrees * 10))); }
    int32_t Add(int32_t a, int32_t b) { return a + b; }
    int32_t Add(int32_t a) { return a; }
    Ref<String> Say(Ref<String> text) { return text; }
    void Flag(bool up) { Journal().push_back(up ? "flag up" : "flag down"); }
    void Fail() { scriptrt::Throw(System::InvalidOperationException::New("the helm is jammed"_s)); }
    Ref<System::Collections::IEnumerator> Slow()
    {
        Journal().push_back("slow begins");
        co_yield nullptr;
        co_yield nullptr;
        Journal().push_back("slow ends");
    }
    void Hidden() {}
    static Ref<String> Ping() { return "pong"_s; }
};

// A bridge that is an engine object, to be destroyed.
class BridgeBehaviour : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BridgeBehaviour, QuellinEngine::CodeBehaviour);

public:
    void Horn() { Journal().push_back("horn"); }
};
} // namespace ConsoleTest

using CommandConsole::ConsoleCommandAttribute;
SCRIPT_REFLECT(ConsoleTest::Bridge, "ConsoleTest",
               SCRIPT_METHOD(SetHeading, SCRIPT_ATTR(ConsoleCommandAttribute, "heading"_s, "turn to degrees"_s)),
               SCRIPT_METHOD_SIG(Add, int32_t(int32_t, int32_t), SCRIPT_ATTR(ConsoleCommandAttribute)),
               SCRIPT_METHOD_SIG(Add, int32_t(int32_t), SCRIPT_ATTR(ConsoleCommandAttribute)),
               SCRIPT_METHOD(Say, SCRIPT_ATTR(ConsoleCommandAttribute, "say"_s)),
               SCRIPT_METHOD(Flag, SCRIPT_ATTR(ConsoleCommandAttribute, "flag"_s)),
               SCRIPT_METHOD(Fail, SCRIPT_ATTR(ConsoleCommandAttribute, "fail"_s)),
               SCRIPT_METHOD(Slow, SCRIPT_ATTR(ConsoleCommandAttribute, "slow"_s)), SCRIPT_METHOD(Hidden),
               SCRIPT_METHOD(Ping, SCRIPT_ATTR(ConsoleCommandAttribute, "ping"_s)));
SCRIPT_REFLECT(ConsoleTest::BridgeBehaviour, "ConsoleTest",
               SCRIPT_METHOD(Horn, SCRIPT_ATTR(ConsoleCommandAttribute, "horn"_s)));

namespace
{
using namespace ConsoleTest;
using CommandConsole::Console;
using CommandConsole::ConsoleFeed;
using CommandConsole::ConsoleLogEntry;
using CommandConsole::ReportProvider;
using CommandConsole::WaitCondition;

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "ConsoleTests.dll"};
    return options;
}
const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

std::string Line(const char* line)
{
    Ref<String> result = Console::Execute(String::FromUTF8(line));
    return result == nullptr ? "<null>" : result->ToUTF8();
}

class CommandConsoleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Console::Clear();
        Journal().clear();
        bridge = Bridge::New();
    }
    void TearDown() override { Console::Clear(); }
    Ref<Bridge> bridge;
};

TEST_F(CommandConsoleTest, LinesRunTheMarkedMethodsWithTheirArgumentsOrSayWhyNot)
{
    EXPECT_EQ(Console::Register(bridge), 7);
    EXPECT_EQ(Console::Register(bridge), 0); // again: nothing new
    EXPECT_EQ(Console::RegisterType(scriptrt::typeof<Bridge>()), 1);
    struct Case
    {
        const char* line;
        const char* answer;
        std::vector<std::string> ran;
    };
    const std::vector<Case> cases = {
        {"heading 45", "ok", {"heading 450"}},
        {"  HEADING   7.5 ", "ok", {"heading 75"}},
        {"heading -0.5", "ok", {"heading -5"}},
        {"add 2 3", "5", {}},
        {"add 9", "9", {}},
        {"add", "\"add\" takes 2 or 1 arguments, not 0", {}},
        {"add 1 2 3", "\"add\" takes 2 or 1 arguments, not 3", {}},
        {"add x 3", "argument 1 \"x\" is not a whole number", {}},
        {"add 2 3.5", "argument 2 \"3.5\" is not a whole number", {}},
        {"add 99999999999 1", "argument 1 \"99999999999\" is not a whole number", {}},
        {"heading north", "argument 1 \"north\" is not a number", {}},
        {"heading nan", "argument 1 \"nan\" is not a number", {}},
        {"flag TRUE", "ok", {"flag up"}},
        {"flag 0", "ok", {"flag down"}},
        {"flag maybe", "argument 1 \"maybe\" is not true or false", {}},
        {"say \"two words\"", "two words", {}},
        {"say \"\"", "", {}},
        {"hidden", "unknown command \"hidden\"", {}},
        {"rm -rf /", "unknown command \"rm\"", {}},
        {"help extra", "\"help\" takes 0 arguments, not 1", {}},
        {"", "empty line", {}},
        {"fail", "failed: the helm is jammed", {}},
        {"ping", "pong", {}},
    };
    for (const Case& c : cases)
    {
        Journal().clear();
        EXPECT_EQ(Line(c.line), c.answer) << c.line;
        EXPECT_EQ(Journal(), c.ran) << c.line;
    }
}

TEST_F(CommandConsoleTest, EveryLineIsAnsweredInTheLogAndHelpListsTheCommands)
{
    Console::Register(bridge);
    LogRecorder log;
    Line("heading 90");
    Line("nonsense 1 2");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].message, "[console] heading 90: ok");
    EXPECT_EQ(log.lines[1].message, "[console] nonsense 1 2: unknown command \"nonsense\"");
    const std::string help = Line("help");
    for (const char* entry : {"help", "report", "heading float", "add int int", "add int", "say text", "flag bool"})
        EXPECT_NE(help.find(entry), std::string::npos) << entry << " in " << help;
    EXPECT_EQ(help.find("hidden"), std::string::npos);
}

TEST_F(CommandConsoleTest, UnregisteringAnObjectOrTypeTakesOnlyItsCommands)
{
    Ref<Bridge> other = Bridge::New();
    Console::Register(bridge);
    Console::Register(other);
    Console::RegisterType(scriptrt::typeof<Bridge>());
    Console::Unregister(bridge);
    EXPECT_EQ(Line("add 4 4"), "8"); // the other bridge's
    Console::Unregister(other);
    EXPECT_EQ(Line("add 4 4"), "unknown command \"add\"");
    EXPECT_EQ(Line("ping"), "pong");
    Console::UnregisterType(scriptrt::typeof<Bridge>());
    EXPECT_FALSE(Console::HasCommand("ping"_s));
    EXPECT_TRUE(Console::HasCommand("HELP"_s));
}

TEST_F(CommandConsoleTest, TheReportGathersEveryProvidersEntryInOrder)
{
    EXPECT_EQ(Line("report"), "nothing to report");
    Ref<ReportProvider> saves = scriptrt::Lambda(
        [] { return ConsoleLogEntry::Make(ConsoleLogEntry::kReport, "Saves"_s, "0: empty\n1: Narrows"_s); });
    Ref<ReportProvider> none = scriptrt::Lambda([] { return Ref<ConsoleLogEntry>(); });
    Ref<ReportProvider> failing = scriptrt::Lambda(
        []() -> Ref<ConsoleLogEntry> { scriptrt::Throw(System::InvalidOperationException::New("no slots"_s)); });
    Ref<ReportProvider> fleet =
        scriptrt::Lambda([] { return ConsoleLogEntry::Make(ConsoleLogEntry::kMessage, nullptr, "fleet of 4"_s); });
    Console::AddReportProvider(saves);
    Console::AddReportProvider(none);
    Console::AddReportProvider(failing);
    Console::AddReportProvider(fleet);
    Console::AddReportProvider(saves); // once only
    LogRecorder log;
    EXPECT_EQ(Line("report"), "Saves\n0: empty\n1: Narrows\nfleet of 4");
    EXPECT_EQ(log.Count(LogType::kLogTypeException, "no slots"), 1u);
    Console::RemoveReportProvider(saves);
    EXPECT_EQ(Console::BuildReport()->get_Count(), 1);
}

class ConsoleFeedTest : public CommandConsoleTest
{
protected:
    void SetUp() override
    {
        CommandConsoleTest::SetUp();
        world.Start(true);
        Console::Register(bridge);
    }
    void TearDown() override
    {
        DestroySceneObjects();
        GetRuntimeSceneManager()->ActivateFirstScene();
        world.Stop();
        CommandConsoleTest::TearDown();
    }
    VirtualFrameWorld world;
};

bool s_Ready = false;

TEST_F(ConsoleFeedTest, LinesRunOneAfterAnotherAndWaitHoldsTheNextUntilReady)
{
    auto lines = ConsoleFeed::LineList::New();
    for (const char* line : {"heading 10", "# a remark", "", "wait", "heading 20", "slow", "heading 30", "nosuch"})
        lines->Add(String::FromUTF8(line));
    s_Ready = false;
    Console::S().waitCondition = Ref<WaitCondition>(scriptrt::Lambda([] { return s_Ready; }));
    Ref<ConsoleFeed> feed = ConsoleFeed::StartWithLines(lines);
    world.Run(0.2);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"heading 100"}));
    EXPECT_FALSE(feed->get_IsFinished());
    s_Ready = true;
    world.Frame();
    world.Frame();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"heading 100", "heading 200", "slow begins"}));
    world.Frame(); // the routine's second frame: the next line still waits for it
    EXPECT_EQ(Journal().back(), "slow begins");
    world.Run(0.2);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"heading 100", "heading 200", "slow begins", "slow ends", "heading 300"}));
    EXPECT_TRUE(feed->get_IsFinished());
}

TEST_F(ConsoleFeedTest, ACommandOfADestroyedObjectRunsNothing)
{
    Ref<QuellinEngine::GameObject> holder = QuellinEngine::GameObject::New("bridge"_s);
    Ref<BridgeBehaviour> behaviour = holder->AddComponent<BridgeBehaviour>();
    Console::Register(behaviour);
    EXPECT_EQ(Line("horn"), "ok");
    QuellinEngine::Object::DestroyImmediate(holder);
    EXPECT_EQ(Line("horn"), "\"horn\" belongs to a destroyed object");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"horn"}));
}
} // namespace
