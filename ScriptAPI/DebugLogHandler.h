#pragma once
// QuellinEngine.DebugLogHandler: the log handler behind Debug's logger. It formats the message
// and passes it, its type and its context object to the engine's log, where it becomes an
// ordinary log entry (with a script stack trace when the log type's setting asks for one).
#include "ScriptAPI/ILogHandler.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class DebugLogHandler : public System::Object, public ILogHandler
{
    SCRIPT_CLASS(DebugLogHandler, System::Object);

public:
    void ctor() {}

    // String.Format(format, args): a bad format raises FormatException to the caller.
    void LogFormat(LogType logType, Ref<QuellinEngine::Object> context, Ref<System::String> format,
                   Ref<scriptrt::Array<Ref<System::Object>>> args) override;
    void LogException(Ref<System::Exception> exception, Ref<QuellinEngine::Object> context) override;

    static void Internal_Log(LogType level, Ref<System::String> msg, Ref<QuellinEngine::Object> obj);
    static void Internal_LogException(Ref<System::Exception> exception, Ref<QuellinEngine::Object> obj);
};
} // namespace QuellinEngine
