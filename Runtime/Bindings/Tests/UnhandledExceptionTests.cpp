// Exceptions no script code catches: logged outer to inner, then the native handler.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/ScriptLogging.h"
#include "ScriptAPI/UnhandledExceptionHandler.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Exception.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/Threads.h"

namespace UnhandledTests
{
// Throws from its finaliser.
class Leaky : public System::Object
{
    SCRIPT_CLASS(Leaky, System::Object);

public:
    void ctor() {}
    void Finalize() override
    {
        scriptrt::Throw(System::InvalidOperationException::New(System::String::FromUTF8("finaliser failed")));
    }
};
} // namespace UnhandledTests

SCRIPT_REFLECT(UnhandledTests::Leaky, "UnhandledTests", SCRIPT_CTOR(), SCRIPT_FINALIZER());

namespace
{
using QuellinEngine::UnhandledExceptionHandler;
using scriptrt::Ref;

std::atomic<int> s_ShellCalls{0};
void CountingShell()
{
    ++s_ShellCalls;
}

// The catcher registered (once) and the shell's handler replaced by a counter.
class UnhandledException : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            // The engine's start-up may already have registered it; a second registration would log twice.
            LogRecorder probe;
            SetShellUnhandledExceptionHandler(&CountingShell);
            scriptrt::RaiseUnhandledException(System::Exception::New(System::String::FromUTF8("probe")).get(), false);
            if (probe.Count("probe") == 0)
                UnhandledExceptionHandler::RegisterUECatcher();
            return true;
        }();
        (void)registered;
        SetShellUnhandledExceptionHandler(&CountingShell);
        s_ShellCalls = 0;
    }
    void TearDown() override { SetShellUnhandledExceptionHandler(nullptr); }
};

Ref<System::Exception> Chain()
{
    auto inner = System::ArgumentException::New(System::String::FromUTF8("inner cause"));
    auto middle = System::InvalidOperationException::New(System::String::FromUTF8("middle"), inner);
    return System::Exception::New(System::String::FromUTF8("outer"), middle);
}

TEST_F(UnhandledException, ChainIsLoggedOuterToInnerThenTheNativeHandlerRuns)
{
    LogRecorder log;
    EXPECT_TRUE(scriptrt::RaiseUnhandledException(Chain().get(), false));
    ASSERT_EQ(3u, log.lines.size());
    EXPECT_EQ(kLogTypeException, log.lines[0].type);
    EXPECT_NE(std::string::npos, log.lines[0].message.find("ArgumentException: inner cause"))
        << "each entry names its own innermost exception";
    EXPECT_NE(std::string::npos, log.lines[0].stackTrace.find("Rethrow as Exception: outer"));
    EXPECT_EQ(std::string::npos, log.lines[1].stackTrace.find("Rethrow as Exception: outer"));
    EXPECT_EQ("ArgumentException: inner cause", log.lines[2].message);
    EXPECT_EQ(1, s_ShellCalls.load());
}

TEST_F(UnhandledException, NonExceptionObjectsOnlyReachTheNativeHandler)
{
    LogRecorder log;
    scriptrt::RaiseUnhandledException(System::String::FromUTF8("not an exception").get(), false);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(1, s_ShellCalls.load());
    EXPECT_NE("", RaisedBy([] { UnhandledExceptionHandler::HandleUnhandledException(nullptr, nullptr); }));
}

TEST_F(UnhandledException, OtherThreadsNeverReachTheShell)
{
    std::thread worker([] { HandleNativeUnhandledException(); });
    worker.join();
    EXPECT_EQ(0, s_ShellCalls.load());
    HandleNativeUnhandledException();
    EXPECT_EQ(1, s_ShellCalls.load());
}

__attribute__((noinline)) void MakeGarbage()
{
    for (int i = 0; i < 64; ++i)
        UnhandledTests::Leaky::New();
}

TEST_F(UnhandledException, FinaliserExceptionRaisesTheEvent)
{
    LogRecorder log;
    MakeGarbage();
    for (int round = 0; round < 5 && log.Count("finaliser failed") == 0; ++round)
    {
        scriptrt::GCCollect();
        scriptrt::RunPendingFinalizers();
    }
    EXPECT_GE(log.Count(kLogTypeException, "InvalidOperationException: finaliser failed"), 1u);
    EXPECT_LE(int(log.Count("finaliser failed")), s_ShellCalls.load()) << "each one reached the native handler";
}

TEST(UnhandledExceptionDeathTest, MainThreadHandsOverToTheShellWhichEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetShellUnhandledExceptionHandler(nullptr);
    EXPECT_EXIT(HandleNativeUnhandledException(), ::testing::ExitedWithCode(1), "");
}
} // namespace
