#pragma once
// QuellinEngine.ILogger: a log handler with a filter in front of it (Logger is the engine's).
// Implementers also implement ILogHandler, whose two operations take the messages that pass.
#include "ScriptAPI/ILogHandler.h"

namespace QuellinEngine
{
class ILogger : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILogger);

public:
    virtual scriptrt::Ref<ILogHandler> get_logHandler() = 0;
    virtual void set_logHandler(scriptrt::Ref<ILogHandler> value) = 0;
    virtual bool get_logEnabled() = 0;
    virtual void set_logEnabled(bool value) = 0;
    virtual LogType get_filterLogType() = 0;
    virtual void set_filterLogType(LogType value) = 0;
    virtual bool IsLogTypeAllowed(LogType logType) = 0;
    virtual void Log(LogType logType, scriptrt::Ref<System::Object> message) = 0;
    virtual void Log(LogType logType, scriptrt::Ref<System::Object> message,
                     scriptrt::Ref<QuellinEngine::Object> context) = 0;
    virtual void LogFormat(LogType logType, scriptrt::Ref<System::String> format,
                           scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>> args) = 0;
    virtual void LogFormat(LogType logType, scriptrt::Ref<QuellinEngine::Object> context,
                           scriptrt::Ref<System::String> format,
                           scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>> args) = 0;
    virtual void LogException(scriptrt::Ref<System::Exception> exception,
                              scriptrt::Ref<QuellinEngine::Object> context) = 0;
};
} // namespace QuellinEngine
