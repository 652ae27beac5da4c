// QuellinEngine.Application: player facts, host calls and the log-message events.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Player/Application.h"
#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptLogging.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "ScriptAPI/AndroidJNIHelper.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Box.h"
#include "scriptrt/String.h"

namespace
{
using QuellinEngine::Application;
using QuellinEngine::LogCallback;
using QuellinEngine::LogType;
using scriptrt::Ref;

Ref<System::String> Text(const char* text)
{
    return System::String::FromUTF8(text);
}

TEST(Application, PlayerFacts)
{
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_FALSE(Application::get_isWebPlayer());
    EXPECT_EQ(8, Application::get_platform());
    EXPECT_TRUE(Application::get_isMobilePlatform());
    EXPECT_EQ("5.5.0p2", Application::get_quellinVersion()->ToUTF8());
    EXPECT_NE(nullptr, Application::get_productName().object());
    EXPECT_NE(nullptr, Application::get_companyName().object());
    for (int32_t platform : {8, 11, 18, 19, 20, 23})
        EXPECT_TRUE(Application::IsMobilePlatform(platform)) << platform;
    for (int32_t platform : {9, 10, 21, 22, 0, -1, 3, 5, 24})
        EXPECT_FALSE(Application::IsMobilePlatform(platform)) << platform;
}

// The settings from script in a program without a shell: stored, and handed on only through the
// link the start-up installed.
std::vector<std::string> s_ShellCalls;

TEST(Application, SettingsFromScriptAreStoredAndReachTheLinkWhenOneIsInstalled)
{
    const ApplicationShellLink saved = ::Application::GetShellLink();
    const int32_t savedPriority = ::Application::GetBackgroundLoadingPriority();
    EXPECT_EQ(nullptr, saved.framerateChanged); // this program has no shell
    Application::set_targetFrameRate(24);
    EXPECT_EQ(24, GetTargetFrameRate());

    ApplicationShellLink link;
    link.framerateChanged = [](int32_t fps) { s_ShellCalls.push_back("rate " + std::to_string(fps)); };
    link.resumePlayer = [] { s_ShellCalls.push_back("resume"); };
    ::Application::SetShellLink(link);
    Application::set_targetFrameRate(-1);
    EXPECT_EQ(-1, GetTargetFrameRate());

    // Running in the background needs the player settings; without them nothing changes.
    PlayerSettings* before = GetPlayerSettings();
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    Application::set_runInBackground(true);
    auto* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->SetRunInBackground(false);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    Application::set_runInBackground(true);
    Application::set_runInBackground(true); // unchanged: no second resume
    EXPECT_TRUE(settings->GetRunInBackground());
    Application::set_runInBackground(false);
    EXPECT_FALSE(settings->GetRunInBackground());
    EXPECT_EQ((std::vector<std::string>{"rate -1", "resume"}), s_ShellCalls);

    Application::set_backgroundLoadingPriority(4);
    EXPECT_EQ(4, ::Application::GetBackgroundLoadingPriority());
    Application::set_backgroundLoadingPriority(savedPriority);

    SetManagerPtrInContext(ManagerContext::kPlayerSettings, before);
    Object::Destroy(settings);
    ::Application::SetShellLink(saved);
    StoreTargetFrameRate(-1);
    s_ShellCalls.clear();
}

TEST(Application, LanguageAndReachabilityComeFromThePlatformLayer)
{
    const QuellinEngine::SystemLanguage language = Application::get_systemLanguage();
    EXPECT_EQ(plat::Device::systemLanguage(), int32_t(language));
    EXPECT_LE(0, int32_t(language));
    EXPECT_GE(42, int32_t(language));
    const QuellinEngine::NetworkReachability reachability = Application::get_internetReachability();
    EXPECT_TRUE(reachability == QuellinEngine::NetworkReachability::NotReachable ||
                reachability == QuellinEngine::NetworkReachability::ReachableViaLocalAreaNetwork)
        << int32_t(reachability) << " (there is no carrier network here)";
    EXPECT_EQ("", RaisedBy([] { QuellinEngine::AndroidJNIHelper::set_debug(true); }));
}

TEST(Application, ExternalEvalAndCallReachTheLog)
{
    const struct
    {
        const char* script;
        const char* line;
    } evals[] = {{"alert(1)", "External Call: alert(1);"}, {"a();", "External Call: a();"}, {"", "External Call: "}};
    for (const auto& c : evals)
    {
        LogRecorder log;
        Application::ExternalEval(Text(c.script));
        ASSERT_EQ(1u, log.lines.size()) << c.script;
        EXPECT_EQ(c.line, log.lines[0].message);
        EXPECT_EQ(kLogTypeLog, log.lines[0].type);
    }
    EXPECT_NE("", RaisedBy([] { Application::ExternalEval(nullptr); }));

    auto numbers = scriptrt::Array<int32_t>::New(2);
    (*numbers)[0] = 1;
    (*numbers)[1] = -2;
    auto args = scriptrt::Array<Ref<System::Object>>::New(10);
    (*args)[0] = nullptr;
    (*args)[1] = Text("say \"hi\"\n\\");
    (*args)[2] = scriptrt::Box(char16_t(u'c'));
    (*args)[3] = scriptrt::Box(char16_t(u'"'));
    (*args)[4] = scriptrt::Box(int32_t(-3));
    (*args)[5] = scriptrt::Box(1.5f);
    (*args)[6] = scriptrt::Box(0.25);
    (*args)[7] = scriptrt::Box(int64_t(7));
    (*args)[8] = scriptrt::Box(true);
    (*args)[9] = numbers;
    LogRecorder log;
    Application::ExternalCall(Text("f"), args);
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_EQ("External Call: f(null,\"say \\\"hi\\\"\\n\\\\\",\"c\",'\\\"',-3,1.5,0.25,\"7\",\"True\",[1,-2]);",
              log.lines[0].message);
}

// What the handlers heard, in order, on any thread.
struct Heard
{
    std::mutex lock;
    std::vector<std::string> calls;
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};
Heard s_Heard;

std::string Entry(const char* who, Ref<System::String> condition, LogType type)
{
    return std::string(who) + ":" + condition->ToUTF8() + ":" + std::to_string(int(type));
}

Ref<LogCallback> MainHandler()
{
    return scriptrt::Lambda([](Ref<System::String> condition, Ref<System::String>, LogType type) {
        s_Heard.Add(Entry("main", condition, type));
    });
}

Ref<LogCallback> ThreadedHandler()
{
    return scriptrt::Lambda([](Ref<System::String> condition, Ref<System::String>, LogType type) {
        s_Heard.Add(Entry("threaded", condition, type));
    });
}

// Every handler removed again after each test; the listener stays, as it does in a game.
class LogEvents : public ::testing::Test
{
protected:
    void SetUp() override { s_Heard.Take(); }
    void TearDown() override
    {
        Application::RegisterLogCallback(nullptr);
        Application::S().s_LogCallbackHandler = nullptr;
        Application::S().s_LogCallbackHandlerThreaded = nullptr;
        s_Heard.Take();
    }
};

TEST_F(LogEvents, MainThreadHandlersFirstWorkerThreadsOnlyThreaded)
{
    Application::add_logMessageReceived(MainHandler());
    Application::add_logMessageReceivedThreaded(ThreadedHandler());
    Application::SetLogCallbackDefined(true); // a second time: still one listener
    EXPECT_TRUE(LogCallbacks::Contains(&ScriptLogListener));

    LogWarningMessage("on main");
    EXPECT_EQ((std::vector<std::string>{"main:on main:2", "threaded:on main:2"}), s_Heard.Take());

    std::thread worker([] { LogErrorMessage("on worker"); });
    worker.join();
    EXPECT_EQ((std::vector<std::string>{"threaded:on worker:0"}), s_Heard.Take());

    QuellinEngine::Debug::Log(Text("from script"));
    EXPECT_EQ((std::vector<std::string>{"main:from script:3", "threaded:from script:3"}), s_Heard.Take());
}

TEST_F(LogEvents, RemovingTheLastHandlerKeepsTheListener)
{
    Ref<LogCallback> handler = MainHandler();
    Application::add_logMessageReceived(handler);
    Application::remove_logMessageReceived(handler);
    EXPECT_EQ(nullptr, Application::S().s_LogCallbackHandler.object());
    EXPECT_TRUE(LogCallbacks::Contains(&ScriptLogListener));
    LogWarningMessage("nobody hears");
    EXPECT_TRUE(s_Heard.Take().empty());
}

TEST_F(LogEvents, LegacyRegistrationReplacesThePreviousHandlerOnBothEvents)
{
    Application::RegisterLogCallback(ThreadedHandler(), true);
    Application::RegisterLogCallback(MainHandler());
    EXPECT_EQ(nullptr, Application::S().s_LogCallbackHandlerThreaded.object());
    std::thread worker([] { LogWarningMessage("worker"); });
    worker.join();
    LogWarningMessage("main");
    EXPECT_EQ((std::vector<std::string>{"main:main:2"}), s_Heard.Take());

    Application::RegisterLogCallback(nullptr);
    EXPECT_EQ(nullptr, Application::S().s_LogCallbackHandler.object());
    EXPECT_EQ(nullptr, Application::S().s_LogCallbackHandlerThreaded.object());
    LogWarningMessage("main again");
    EXPECT_TRUE(s_Heard.Take().empty());
}

TEST_F(LogEvents, HandlerExceptionEndsThatMessageAndItsReportReachesNobody)
{
    Application::add_logMessageReceived(
        scriptrt::Lambda([](Ref<System::String> condition, Ref<System::String>, LogType) {
            s_Heard.Add("thrower:" + condition->ToUTF8());
            scriptrt::Throw(System::InvalidOperationException::New(System::String::FromUTF8("handler failed")));
        }));
    Application::add_logMessageReceivedThreaded(ThreadedHandler());
    LogRecorder log;
    LogWarningMessage("first");
    EXPECT_EQ((std::vector<std::string>{"thrower:first"}), s_Heard.Take());
    EXPECT_EQ(0u, log.Count("handler failed"));
    EXPECT_EQ(1u, log.Count("first"));
}

TEST_F(LogEvents, ThreadsBeyondTheAttachedTableAreSkippedNotCrashed)
{
    Application::add_logMessageReceivedThreaded(ThreadedHandler());
    // Hold the attached-thread table full with parked threads.
    std::mutex lock;
    std::condition_variable changed;
    int parked = 0;
    bool full = false;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < 8; ++i)
        holders.emplace_back([&] {
            const bool attached = ScriptingAttachThread(ScriptingDomainGet()) != nullptr;
            std::unique_lock<std::mutex> guard(lock);
            ++parked;
            full = full || !attached;
            changed.notify_all();
            changed.wait(guard, [&] { return release; });
            guard.unlock();
            if (attached)
                ScriptingDetachCurrentThread();
        });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return parked == 8; });
    }
    ASSERT_TRUE(full) << "the table holds fewer threads than were parked";

    std::vector<std::thread> loggers;
    for (int i = 0; i < 4; ++i)
        loggers.emplace_back([] { LogWarningMessage("crowded"); });
    for (std::thread& t : loggers)
        t.join();
    EXPECT_TRUE(s_Heard.Take().empty());

    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    for (std::thread& t : holders)
        t.join();
    std::thread after([] { LogWarningMessage("room again"); });
    after.join();
    EXPECT_EQ((std::vector<std::string>{"threaded:room again:2"}), s_Heard.Take());
}
} // namespace
