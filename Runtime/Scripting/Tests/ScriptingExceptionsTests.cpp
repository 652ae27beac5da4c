// Exception log entries and script stack traces of native log entries.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/Tests/BridgeTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"

namespace
{
ScriptingExceptionPtr ThrowFromProbe()
{
    ScriptingCall call(reinterpret_cast<ScriptingObjectPtr>(BridgeTest::CallProbe::New().object()),
                       ScriptingClassFindMethod(BridgeTest::CallProbe::Class(), "Explode", 0));
    call.logException = 0;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
    return exception;
}

struct HandlerResult
{
    std::string processed;
    std::string trace;
    bool attached = false;
};
uint32_t s_Mode = 0;
HandlerResult s_Result;

void RunHandler()
{
    std::string file = "Ship.cpp";
    int32_t line = 12;
    s_Result = HandlerResult();
    s_Result.attached = ScriptingThreadCurrent() != nullptr;
    LogEntryStackTraceHandler("warning", s_Result.processed, s_Result.trace, 0, file, line, s_Mode, 0);
}
} // namespace

TEST(ScriptingExceptions, EntryCarriesTheInstanceIdentifierAndTheScriptStackTrace)
{
    ScriptingExceptionPtr exception = ThrowFromProbe();
    ASSERT_NE(exception, nullptr);
    for (const char* prefix : {static_cast<const char*>(nullptr), "Update: "})
    {
        LogEntry entry = MakeScriptingExceptionLogEntry(exception, -1234, prefix);
        const std::string message = std::string(prefix ? prefix : "") + "InvalidOperationException: boom";
        EXPECT_EQ(entry.message, message);
        EXPECT_EQ(entry.instanceID, -1234);
        EXPECT_EQ(entry.mode, 0x20104u);
        EXPECT_EQ(entry.file, kScriptingExceptionFileUnknown);
        EXPECT_EQ(entry.line, -1);
        EXPECT_EQ(entry.errorNumber, 0);
        EXPECT_NE(entry.consoleStackTrace.find("BridgeTest.CallProbe:Explode()"), std::string::npos)
            << entry.consoleStackTrace;
        EXPECT_NE(entry.listenerStackTrace.find("BridgeTest.CallProbe:Explode()"), std::string::npos);
    }
    LogRecorder log;
    LogScriptingException(exception, 7, nullptr);
    LogScriptingException(nullptr, 7, nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].type, kLogTypeException);
}

TEST(ScriptingExceptions, NativeEntriesGetTheScriptStackTraceOfTheMoment)
{
    BridgeTest::CallProbe::s_NativeHook = &RunHandler;
    auto runInsideScript = [] {
        ScriptingCall call(reinterpret_cast<ScriptingObjectPtr>(BridgeTest::CallProbe::New().object()),
                           ScriptingClassFindMethod(BridgeTest::CallProbe::Class(), "RunNative", 0));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception, false);
        ASSERT_EQ(exception, nullptr);
    };
    struct Case
    {
        uint32_t mode;
        const char* expectedTrace; // null: nothing added
    };
    const Case cases[] = {
        {0x200, "BridgeTest.CallProbe:RunNative()\n\n[Ship.cpp line 12]"},
        {0x200 | 0x4000, "BridgeTest.CallProbe:RunNative()\n"}, // no file suffix
        {0x200 | 0x40000, nullptr},                             // no stack trace at all
    };
    for (const Case& c : cases)
    {
        s_Mode = c.mode;
        runInsideScript();
        EXPECT_EQ(s_Result.trace, c.expectedTrace ? c.expectedTrace : "") << std::hex << c.mode;
        if (c.expectedTrace)
        {
            EXPECT_EQ(s_Result.processed.rfind("BridgeTest.CallProbe:RunNative()", 0), 0u) << s_Result.processed;
        }
    }
    // From a thread that is not attached: nothing, and nothing touches managed memory.
    s_Mode = 0x200;
    std::thread(&RunHandler).join();
    EXPECT_FALSE(s_Result.attached);
    EXPECT_EQ(s_Result.trace, "");
    BridgeTest::CallProbe::s_NativeHook = nullptr;
}
