#include "ScriptAPI/Logger.h"

#include "ScriptAPI/Object.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
const char kNullText[] = "Null";
const char kMessageFormat[] = "{0}";

// Both texts are interned: a message costs no allocation for them.
Ref<System::String> MessageFormat()
{
    return Ref<System::String>(scriptrt::InternLiteral(kMessageFormat, sizeof(kMessageFormat) - 1));
}

Ref<scriptrt::Array<Ref<System::Object>>> OneArgument(Ref<System::Object> message)
{
    Ref<scriptrt::Array<Ref<System::Object>>> args = scriptrt::Array<Ref<System::Object>>::New(1);
    (*args)[0] = Logger::GetString(message);
    return args;
}
} // namespace

void Logger::ctor(Ref<ILogHandler> logHandler)
{
    m_LogHandler = logHandler;
    m_LogEnabled = true;
    m_FilterLogType = LogType::Log;
}

Ref<System::String> Logger::GetString(Ref<System::Object> message)
{
    if (message.object() == nullptr)
        return Ref<System::String>(scriptrt::InternLiteral(kNullText, sizeof(kNullText) - 1));
    return message->ToString();
}

void Logger::Log(LogType logType, Ref<System::Object> message)
{
    if (IsLogTypeAllowed(logType))
        m_LogHandler->LogFormat(logType, nullptr, MessageFormat(), OneArgument(message));
}

void Logger::Log(LogType logType, Ref<System::Object> message, Ref<QuellinEngine::Object> context)
{
    if (IsLogTypeAllowed(logType))
        m_LogHandler->LogFormat(logType, context, MessageFormat(), OneArgument(message));
}

void Logger::LogFormat(LogType logType, Ref<System::String> format, Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    if (IsLogTypeAllowed(logType))
        m_LogHandler->LogFormat(logType, nullptr, format, args);
}

void Logger::LogFormat(LogType logType, Ref<QuellinEngine::Object> context, Ref<System::String> format,
                       Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    if (IsLogTypeAllowed(logType))
        m_LogHandler->LogFormat(logType, context, format, args);
}

void Logger::LogException(Ref<System::Exception> exception, Ref<QuellinEngine::Object> context)
{
    if (m_LogEnabled)
        m_LogHandler->LogException(exception, context);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Logger, "QuellinEngine", SCRIPT_IMPLEMENTS(QuellinEngine::ILogger),
               SCRIPT_IMPLEMENTS(QuellinEngine::ILogHandler), SCRIPT_PRIVATE_FIELD(m_LogHandler),
               SCRIPT_PRIVATE_FIELD(m_LogEnabled), SCRIPT_PRIVATE_FIELD(m_FilterLogType), SCRIPT_PROPERTY(logHandler),
               SCRIPT_PROPERTY(logEnabled), SCRIPT_PROPERTY(filterLogType), SCRIPT_METHOD(IsLogTypeAllowed),
               SCRIPT_METHOD(GetString));
