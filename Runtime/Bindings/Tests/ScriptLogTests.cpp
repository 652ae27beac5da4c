// The script log: Logger's filter, Debug's facade, and the native log calls behind them.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptLogging.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/DebugLogHandler.h"
#include "ScriptAPI/Logger.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace LogTests
{
using QuellinEngine::LogType;
using scriptrt::Ref;

// Records what reaches it.
class CaptureHandler : public System::Object, public QuellinEngine::ILogHandler
{
    SCRIPT_CLASS(CaptureHandler, System::Object);

public:
    void ctor() {}
    void LogFormat(LogType logType, Ref<QuellinEngine::Object> context, Ref<System::String> format,
                   Ref<scriptrt::Array<Ref<System::Object>>> args) override
    {
        ++formats;
        lastType = logType;
        lastText = System::String::FormatObjects(format, args->data(), int(args->get_Length()));
        lastHadContext = context.object() != nullptr;
    }
    void LogException(Ref<System::Exception>, Ref<QuellinEngine::Object>) override { ++exceptions; }

    int formats = 0;
    int exceptions = 0;
    LogType lastType = LogType::Error;
    Ref<System::String> lastText;
    bool lastHadContext = false;
};

// Counts its ToString calls; throws from it when asked.
class Noisy : public System::Object
{
    SCRIPT_CLASS(Noisy, System::Object);

public:
    void ctor() {}
    Ref<System::String> ToString() override
    {
        ++calls;
        if (fail)
            scriptrt::Throw(System::InvalidOperationException::New(System::String::FromUTF8("no text")));
        return System::String::FromUTF8("noisy");
    }
    int calls = 0;
    bool fail = false;
};

// An exception whose text cannot be made.
class BrokenException : public System::Exception
{
    SCRIPT_EXCEPTION(BrokenException, System::Exception);

public:
    Ref<System::String> ToString() override
    {
        scriptrt::Throw(System::InvalidOperationException::New(System::String::FromUTF8("broken")));
    }
    Ref<System::String> get_Message() override
    {
        scriptrt::Throw(System::InvalidOperationException::New(System::String::FromUTF8("broken")));
    }
};
} // namespace LogTests

SCRIPT_REFLECT(LogTests::CaptureHandler, "LogTests", SCRIPT_FIELD(formats), SCRIPT_FIELD(exceptions),
               SCRIPT_FIELD(lastType), SCRIPT_FIELD(lastText), SCRIPT_FIELD(lastHadContext),
               SCRIPT_IMPLEMENTS(QuellinEngine::ILogHandler), SCRIPT_CTOR());
SCRIPT_REFLECT(LogTests::Noisy, "LogTests", SCRIPT_FIELD(calls), SCRIPT_FIELD(fail), SCRIPT_CTOR());
SCRIPT_REFLECT(LogTests::BrokenException, "LogTests");

namespace
{
using LogTests::CaptureHandler;
using QuellinEngine::Debug;
using QuellinEngine::Logger;
using QuellinEngine::LogType;
using scriptrt::Ref;

Ref<System::String> Text(const char* text)
{
    return System::String::FromUTF8(text);
}

// Debug's logger restored to its start state after each test.
class DebugLog : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Ref<QuellinEngine::ILogger> logger = Debug::get_logger();
        logger->set_logEnabled(true);
        logger->set_filterLogType(LogType::Log);
        logger->set_logHandler(Ref<QuellinEngine::ILogHandler>(QuellinEngine::DebugLogHandler::New()));
    }
};

TEST(Logger, EnabledFilterAndTypeDecideWhatPasses)
{
    const LogType types[] = {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log, LogType::Exception};
    for (bool enabled : {true, false})
        for (LogType filter : types)
            for (LogType type : types)
            {
                Ref<CaptureHandler> handler = CaptureHandler::New();
                Ref<Logger> logger = Logger::New(Ref<QuellinEngine::ILogHandler>(handler));
                logger->set_logEnabled(enabled);
                logger->set_filterLogType(filter);
                const bool expected = enabled && (type == LogType::Exception || int(type) <= int(filter));
                EXPECT_EQ(expected, logger->IsLogTypeAllowed(type)) << enabled << int(filter) << int(type);
                logger->Log(type, Text("m"));
                logger->LogFormat(type, Text("{0}"), scriptrt::Array<Ref<System::Object>>::New(1));
                EXPECT_EQ(expected ? 2 : 0, handler->formats) << enabled << int(filter) << int(type);
                logger->LogException(System::Exception::New(Text("e")), nullptr);
                EXPECT_EQ(enabled ? 1 : 0, handler->exceptions) << "exceptions pass every filter";
            }
}

TEST(Logger, NewLoggerPassesEverythingAndNullLogsThePlaceholder)
{
    Ref<CaptureHandler> handler = CaptureHandler::New();
    Ref<Logger> logger = Logger::New(Ref<QuellinEngine::ILogHandler>(handler));
    EXPECT_TRUE(logger->get_logEnabled());
    EXPECT_EQ(LogType::Log, logger->get_filterLogType());
    logger->Log(LogType::Warning, nullptr);
    EXPECT_EQ("Null", handler->lastText->ToUTF8());
    EXPECT_EQ(LogType::Warning, handler->lastType);
    logger->Log(LogType::Log, Text("{not a format}"), nullptr);
    EXPECT_EQ("{not a format}", handler->lastText->ToUTF8()) << "the message is an argument, never a format";
}

TEST(Logger, DroppedMessageIsNeverTurnedIntoTextAndAllocatesNothing)
{
    Ref<CaptureHandler> handler = CaptureHandler::New();
    Ref<Logger> logger = Logger::New(Ref<QuellinEngine::ILogHandler>(handler));
    logger->set_filterLogType(LogType::Error);
    Ref<LogTests::Noisy> message = LogTests::Noisy::New();

    // With a collection on every allocation, an allocation shows as a collection.
    const uint32_t interval = scriptrt::GCStressInterval();
    scriptrt::SetGCStressInterval(1);
    const int64_t collections = scriptrt::GCCollectionCount();
    for (int i = 0; i < 100; ++i)
        logger->Log(LogType::Log, message);
    const int64_t after = scriptrt::GCCollectionCount();
    scriptrt::SetGCStressInterval(interval);

    EXPECT_EQ(collections, after);
    EXPECT_EQ(0, message->calls);
    EXPECT_EQ(0, handler->formats);
    logger->Log(LogType::Error, message);
    EXPECT_EQ(1, message->calls);
    EXPECT_EQ("noisy", handler->lastText->ToUTF8());
}

TEST(Logger, NullHandlerRaisesOnlyWhenAMessagePasses)
{
    Ref<Logger> logger = Logger::New(Ref<QuellinEngine::ILogHandler>());
    logger->set_filterLogType(LogType::Warning);
    EXPECT_EQ("", RaisedBy([&] { logger->Log(LogType::Log, Text("dropped")); }));
    EXPECT_EQ("System.NullReferenceException",
              RaisedBy([&] { logger->Log(LogType::Error, Text("passes")); }).substr(0, 29));
    EXPECT_NE("", RaisedBy([&] { logger->LogException(System::Exception::New(), nullptr); }));
}

TEST_F(DebugLog, FacadeReachesTheEngineLogWithItsType)
{
    LogRecorder log;
    Debug::Log(Text("plain"));
    Debug::LogWarning(Text("careful"));
    Debug::LogError(Text("broken"));
    Debug::Log(nullptr);
    QuellinEngine::CodeBehaviour::print(Text("printed"));
    Debug::LogErrorFormat(Text("{0} of {1}"), [] {
        auto args = scriptrt::Array<Ref<System::Object>>::New(2);
        (*args)[0] = scriptrt::Box(int32_t(3));
        (*args)[1] = Text("four");
        return args;
    }());
    EXPECT_EQ(1u, log.Count(kLogTypeLog, "plain"));
    EXPECT_EQ(1u, log.Count(kLogTypeWarning, "careful"));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "broken"));
    EXPECT_EQ(1u, log.Count(kLogTypeLog, "Null"));
    EXPECT_EQ(1u, log.Count(kLogTypeLog, "printed"));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "3 of four"));
}

TEST_F(DebugLog, WarningFilterDropsPlainLogsOnly)
{
    Debug::get_logger()->set_filterLogType(LogType::Warning);
    LogRecorder log;
    Debug::Log(Text("plain"));
    Debug::LogWarning(Text("careful"));
    Debug::LogError(Text("broken"));
    Debug::LogException(System::InvalidOperationException::New(Text("thrown")));
    EXPECT_EQ(0u, log.Count("plain"));
    EXPECT_EQ(1u, log.Count(kLogTypeWarning, "careful"));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "broken"));
    EXPECT_EQ(1u, log.Count(kLogTypeException, "InvalidOperationException: thrown"));

    Debug::get_logger()->set_logEnabled(false);
    log.Clear();
    Debug::LogError(Text("broken"));
    Debug::LogException(System::InvalidOperationException::New(Text("thrown")));
    EXPECT_TRUE(log.lines.empty());
}

// The facade's dropped-message test reads the logger's settings afresh on every call: a filter or
// enabled flag changed between two calls from the same call site decides the second call.
TEST_F(DebugLog, SettingsChangedBetweenCallsDecideTheNextCall)
{
    struct Step
    {
        bool enabled;
        LogType filter;
        bool plainPasses;
        bool warningPasses;
    };
    const Step steps[] = {
        {true, LogType::Warning, false, true}, {true, LogType::Log, true, true}, {true, LogType::Error, false, false},
        {false, LogType::Log, false, false},   {true, LogType::Log, true, true}, {true, LogType::Assert, false, false},
    };
    Ref<QuellinEngine::ILogger> logger = Debug::get_logger();
    for (const Step& step : steps)
    {
        logger->set_logEnabled(step.enabled);
        logger->set_filterLogType(step.filter);
        LogRecorder log;
        Debug::Log(Text("plain"));
        Debug::LogWarning(Text("careful"));
        Debug::Log(Text("with context"), nullptr);
        EXPECT_EQ(step.plainPasses ? 1u : 0u, log.Count(kLogTypeLog, "plain")) << int(step.filter) << step.enabled;
        EXPECT_EQ(step.plainPasses ? 1u : 0u, log.Count(kLogTypeLog, "with context")) << int(step.filter);
        EXPECT_EQ(step.warningPasses ? 1u : 0u, log.Count(kLogTypeWarning, "careful")) << int(step.filter);
    }
}

TEST(ScriptLogNative, ModeBitsPerLogType)
{
    const struct
    {
        int32_t type;
        uint32_t mode;
        ::LogType logType;
    } cases[] = {
        {0, 0x4100, kLogTypeError},    {1, 0x204000, kLogTypeAssert},   {2, 0x4200, kLogTypeWarning},
        {3, 0x4400, kLogTypeLog},      {4, 0x24000, kLogTypeException}, {5, 0x204000, kLogTypeAssert},
        {7, 0x204000, kLogTypeAssert}, {-1, 0x204000, kLogTypeAssert},  {INT32_MAX, 0x204000, kLogTypeAssert},
    };
    auto internalLog = ResolveStub<void(int32_t, System::Object*, System::Object*)>(
        "QuellinEngine.DebugLogHandler::Internal_Log(QuellinEngine.LogType,System.String,QuellinEngine.Object)");
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.mode, ScriptLogModeForLogType(c.type)) << c.type;
        EXPECT_EQ(c.logType, GetLogTypeFromMode(c.mode)) << c.type;
        LogRecorder log;
        internalLog(c.type, Text("typed").get(), nullptr);
        ASSERT_EQ(1u, log.lines.size()) << c.type;
        EXPECT_EQ(c.logType, log.lines[0].type) << c.type;
    }
}

TEST(ScriptLogNative, ContextIdentifierOnlyOnTheMainThreadForALiveObject)
{
    GameObject& go = MakeGameObject("Context");
    System::Object* wrapper = WrapperOf(&go);
    EXPECT_EQ(go.GetInstanceID(), ScriptLogContextInstanceID(Engine(wrapper)));
    EXPECT_EQ(0, ScriptLogContextInstanceID(nullptr));
    int32_t fromWorker = -1;
    std::thread worker([&] { fromWorker = ScriptLogContextInstanceID(Engine(wrapper)); });
    worker.join();
    EXPECT_EQ(0, fromWorker);
    DestroyGameObject(go);
    EXPECT_EQ(0, ScriptLogContextInstanceID(Engine(wrapper)));

    LogRecorder log;
    Debug::LogError(Text("destroyed context"),
                    Ref<QuellinEngine::Object>(reinterpret_cast<QuellinEngine::Object*>(wrapper)));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "destroyed context"));
}

TEST(ScriptLogNative, DrawLineRayAndBreakDoNothing)
{
    LogRecorder log;
    const QuellinEngine::Vector3 a{1, 2, 3};
    const QuellinEngine::Color red{1, 0, 0, 1};
    EXPECT_EQ("", RaisedBy([&] {
                  Debug::DrawLine(a, a, red, 1.0f, false);
                  Debug::DrawRay(a, a, red, 1.0f);
                  Debug::Break();
              }));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(DebugLog, BadInputNeverBreaksTheLogPath)
{
    LogRecorder log;
    // A bad format raises to the caller alone.
    EXPECT_EQ("System.FormatException", RaisedBy([] {
                                            Debug::LogFormat(Text("{1}"), scriptrt::Array<Ref<System::Object>>::New(1));
                                        }).substr(0, 22));
    EXPECT_TRUE(log.lines.empty());

    const std::string big(1 << 20, 'x');
    Debug::Log(Text(big.c_str()));
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_EQ(big.size(), log.lines[0].message.size());

    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
    Debug::Log(System::String::FromUTF16(std::u16string_view(lone, 4)));
    EXPECT_EQ(2u, log.lines.size());

    // A message whose ToString throws raises to the caller; nothing is logged.
    Ref<LogTests::Noisy> noisy = LogTests::Noisy::New();
    noisy->fail = true;
    EXPECT_NE("", RaisedBy([&] { Debug::Log(noisy); }));
    EXPECT_EQ(2u, log.lines.size());

    // An exception with no stack trace, and one whose text cannot be made.
    Debug::LogException(System::Exception::New(Text("never thrown")));
    Debug::LogException(LogTests::BrokenException::New());
    Debug::LogException(nullptr);
    EXPECT_EQ(1u, log.Count(kLogTypeException, "never thrown"));
}
} // namespace
