// Script stack traces as the log shows them: exception chains, frame lines and the clean-up.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/StackTraceUtility.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

// A class in the global namespace.
class TraceGlobalThing : public System::Object
{
    SCRIPT_CLASS(TraceGlobalThing, System::Object);

public:
    static void Run() {}
};

namespace TraceTests
{
class Turret : public System::Object
{
    SCRIPT_CLASS(Turret, System::Object);

public:
    static void Aim(float angle, int32_t count, scriptrt::Ref<System::String> name) {}
    // Logs as a script's Update would.
    static void Update() { QuellinEngine::Debug::Log(System::String::FromUTF8("from update")); }
};
} // namespace TraceTests

SCRIPT_REFLECT(TraceGlobalThing, "", SCRIPT_METHOD(Run));
SCRIPT_REFLECT(TraceTests::Turret, "TraceTests", SCRIPT_METHOD(Aim), SCRIPT_METHOD(Update));

namespace
{
using QuellinEngine::StackTraceUtility;
using scriptrt::Ref;

Ref<System::String> Text(const std::string& text)
{
    return System::String::FromUTF8(text);
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.object() ? text->ToUTF8() : std::string("<null>");
}

const scriptrt::MethodInfo* MethodOf(const scriptrt::ClassInfo* klass, const char* name)
{
    for (const scriptrt::MethodInfo& method : klass->methods)
        if (std::string(method.name) == name)
            return &method;
    return nullptr;
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The project folder as the test found it, restored afterwards.
class StackTraceText : public ::testing::Test
{
protected:
    void SetUp() override { m_Saved = StackTraceUtility::S().projectFolder; }
    void TearDown() override { StackTraceUtility::S().projectFolder = m_Saved; }

private:
    Ref<System::String> m_Saved;
};

Ref<System::Exception> Thrown(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return e.get();
    }
    return nullptr;
}

TEST(StackTraceUtility, ExceptionChainGivesInnermostMessageAndFramesFirst)
{
    Ref<System::Exception> inner = Thrown([] { scriptrt::Throw(System::ArgumentException::New(Text("innermost"))); });
    Ref<System::Exception> middle =
        Thrown([&] { scriptrt::Throw(System::InvalidOperationException::New(Text("middle"), inner)); });
    Ref<System::Exception> outer = System::Exception::New(Text("outer"), middle);
    ASSERT_TRUE(inner.object() && middle.object());

    Ref<System::String> message;
    Ref<System::String> trace;
    Ref<System::String> result = StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, trace);
    EXPECT_EQ("ArgumentException: innermost", Utf8(message));
    EXPECT_EQ(result.object(), trace.object());
    const std::string text = Utf8(trace);
    EXPECT_EQ(0u, text.find(Utf8(inner->get_StackTrace()))) << text;
    EXPECT_EQ(2u, Occurrences(text, "Rethrow as ")) << text;
    const size_t middleLine = text.find("Rethrow as InvalidOperationException: middle\n");
    const size_t outerLine = text.find("Rethrow as Exception: outer\n");
    EXPECT_NE(std::string::npos, middleLine);
    EXPECT_LT(middleLine, outerLine) << "outer exceptions follow the inner ones";
}

TEST(StackTraceUtility, WhiteSpaceMessageGivesTheTypeAlone)
{
    Ref<System::String> message;
    Ref<System::String> trace;
    StackTraceUtility::ExtractStringFromExceptionInternal(System::InvalidOperationException::New(Text(" \t\n ")),
                                                          message, trace);
    EXPECT_EQ("InvalidOperationException", Utf8(message));
    StackTraceUtility::ExtractStringFromExceptionInternal(System::Exception::New(Text(" keep ")), message, trace);
    EXPECT_EQ("Exception:  keep ", Utf8(message)) << "the message itself is not trimmed";
}

TEST(StackTraceUtility, NullAndNonExceptionArgumentsRaise)
{
    Ref<System::String> message;
    Ref<System::String> trace;
    const std::string null =
        RaisedBy([&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, trace); });
    const std::string other =
        RaisedBy([&] { StackTraceUtility::ExtractStringFromExceptionInternal(scriptrt::Box(5), message, trace); });
    EXPECT_EQ(0u, null.find("System.ArgumentException: ")) << null;
    EXPECT_EQ(0u, other.find("System.ArgumentException: ")) << other;
    EXPECT_NE(null, other);
    EXPECT_EQ(0u, RaisedBy([] {
                      StackTraceUtility::IsSystemStacktraceType(scriptrt::Box(5));
                  }).find("System.InvalidCastException"));
    EXPECT_EQ(
        0u, RaisedBy([] { StackTraceUtility::IsSystemStacktraceType(nullptr); }).find("System.NullReferenceException"));
    EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(Text("System.String:Concat()")));
    EXPECT_FALSE(StackTraceUtility::IsSystemStacktraceType(Text("Game.Turret:Update()")));
}

TEST_F(StackTraceText, FrameLines)
{
    StackTraceUtility::SetProjectFolder(Text("C:\\quellin\\game\\"));
    EXPECT_EQ("C:/quellin/game/", Utf8(StackTraceUtility::S().projectFolder));
    const scriptrt::MethodInfo* run = MethodOf(TraceGlobalThing::Class(), "Run");
    const scriptrt::MethodInfo* aim = MethodOf(TraceTests::Turret::Class(), "Aim");
    const scriptrt::MethodInfo* log = MethodOf(QuellinEngine::Debug::Class(), "Log");
    const scriptrt::MethodInfo* print = MethodOf(QuellinEngine::CodeBehaviour::Class(), "print");
    ASSERT_TRUE(run && aim && log && print);
    const struct
    {
        const scriptrt::MethodInfo* method;
        const char* file;
        int32_t line;
        const char* expected;
    } cases[] = {
        {run, nullptr, 0, "TraceGlobalThing:Run()\n"},
        {aim, nullptr, 0, "TraceTests.Turret:Aim(Single, Int32, String)\n"},
        {aim, "C:\\quellin\\game\\Assets\\Turret.cs", 12,
         "TraceTests.Turret:Aim(Single, Int32, String) (at Assets\\Turret.cs:12)\n"},
        {run, "/elsewhere/Run.cs", 3, "TraceGlobalThing:Run() (at /elsewhere/Run.cs:3)\n"},
        {run, "", 0, "TraceGlobalThing:Run() (at :0)\n"},
        {log, "C:/quellin/game/Debug.cs", 40, "QuellinEngine.Debug:Log(Object)\n"},
        {print, "C:/quellin/game/CodeBehaviour.cs", 9, "QuellinEngine.CodeBehaviour:print(Object)\n"},
    };
    for (const auto& c : cases)
    {
        std::string out;
        StackTraceUtility::AppendFrameLine(out, c.method, c.file ? Text(c.file) : Ref<System::String>(), c.line);
        EXPECT_EQ(c.expected, out);
    }
}

TEST_F(StackTraceText, PostprocessGoldenTable)
{
    StackTraceUtility::SetProjectFolder(Text("/quellin/project/"));
    EXPECT_EQ("", Utf8(StackTraceUtility::PostprocessStacktrace(nullptr, true)));
    const struct
    {
        const char* in;
        bool strip;
        const char* out;
    } cases[] = {
        {"", true, ""},
        {"A:B()\n\n   \nC:D()", false, "A:B()\nC:D()\n"},
        {"  Game.A:B() (at /quellin/project/Assets\\A.cs:4)  ", false, "Game.A:B() (at Assets/A.cs:4)\n"},
        {"Game.A:B() in: Assets/A.cs:7", false, "Game.A:B() (at Assets/A.cs:7)\n"},
        {"Game.A:B() in: x in: Assets/A.cs:7", false, "Game.A:B() in: x (at Assets/A.cs:7)\n"},
        {"at Game.A.B () [0x00012] in: /quellin/project/A.cs:9", false, "Game.A.B () (at A.cs:9)\n"},
        {"(wrapper managed-to-native) X:Y()\nGame.A:B()", false, "Game.A:B()\n"},
        {"QuellinEngine.StackTraceUtility:ExtractStackTrace()\nGame.A:B()", false, "Game.A:B()\n"},
        {"Game.A:B() <filename unknown>", false, "Game.A:B() \n"},
        // Stripping: pairs of system frames go, the end marker stops, annotations are cut.
        {"System.X:A()\nSystem.Y:B()\nGame.A:B()", true, "System.Y:B()\nGame.A:B()\n"},
        {"System.X:A()\nSystem.Y:B()\nGame.A:B()", false, "System.X:A()\nSystem.Y:B()\nGame.A:B()\n"},
        {"Game.A:B()\nQuellinEngine.SetupCoroutine:InvokeMoveNext(IEnumerator, IntPtr)\nGame.C:D()", true,
         "Game.A:B()\n"},
        {"Game.A:B() [0x0001] rest\nGame.C:D()", true, "Game.A:B()\nGame.C:D()\n"},
        {"Game.A:B() [0x0001] rest\nGame.C:D()", false, "Game.A:B() rest\nGame.C:D()\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, Utf8(StackTraceUtility::PostprocessStacktrace(Text(c.in), c.strip)))
            << c.in << " strip " << c.strip;
}

TEST(StackTraceUtility, LogInAScriptMethodShowsThatMethodFirst)
{
    const StackTraceLogType saved = GetStackTraceLogType(kLogTypeLog);
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogScriptOnly);
    LogRecorder log;
    ScriptingCall call(MethodOf(TraceTests::Turret::Class(), "Update"));
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
    SetStackTraceLogType(kLogTypeLog, saved);
    ASSERT_EQ(nullptr, exception);
    ASSERT_EQ(1u, log.Count(kLogTypeLog, "from update"));
    EXPECT_EQ(0u, log.lines[0].stackTrace.find("TraceTests.Turret:Update()\n")) << log.lines[0].stackTrace;
}
} // namespace
