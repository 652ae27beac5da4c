#pragma once
// QuellinEngine.Logger: filters messages by log type and hands those that pass to its log
// handler. A dropped message costs a test and nothing else: its object is not turned into text
// and no argument array is made.
//
//     Ref<Logger> logger = Logger::New(DebugLogHandler::New());
//     logger->set_filterLogType(LogType::Warning);          // errors, asserts, warnings, exceptions
//     logger->Log(LogType::Log, "dropped"_s);               // nothing happens
//     logger->Log(LogType::Error, nullptr);                 // logs "Null"
#include "ScriptAPI/ILogHandler.h"
#include "ScriptAPI/ILogger.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class Logger : public System::Object, public ILogger, public ILogHandler
{
    SCRIPT_CLASS(Logger, System::Object);

public:
    // Every type passes at first.
    void ctor(Ref<ILogHandler> logHandler);

    Ref<ILogHandler> get_logHandler() override { return m_LogHandler; }
    void set_logHandler(Ref<ILogHandler> value) override { m_LogHandler = value; }
    bool get_logEnabled() override { return m_LogEnabled; }
    void set_logEnabled(bool value) override { m_LogEnabled = value; }
    LogType get_filterLogType() override { return m_FilterLogType; }
    void set_filterLogType(LogType value) override { m_FilterLogType = value; }

    // Enabled, and an exception or a type no less severe than the filter.
    bool IsLogTypeAllowed(LogType logType) override
    {
        return m_LogEnabled && (logType == LogType::Exception || int32_t(logType) <= int32_t(m_FilterLogType));
    }
    // The message's text; "Null" for null.
    static Ref<System::String> GetString(Ref<System::Object> message);

    void Log(LogType logType, Ref<System::Object> message) override;
    void Log(LogType logType, Ref<System::Object> message, Ref<QuellinEngine::Object> context) override;
    void LogFormat(LogType logType, Ref<System::String> format,
                   Ref<scriptrt::Array<Ref<System::Object>>> args) override;
    void LogFormat(LogType logType, Ref<QuellinEngine::Object> context, Ref<System::String> format,
                   Ref<scriptrt::Array<Ref<System::Object>>> args) override;
    // Only the enabled flag is consulted: exceptions pass every filter.
    void LogException(Ref<System::Exception> exception, Ref<QuellinEngine::Object> context) override;

private:
    Ref<ILogHandler> m_LogHandler;
    bool m_LogEnabled;
    LogType m_FilterLogType;
};
} // namespace QuellinEngine
