#include "ScriptAPI/DebugLogHandler.h"

#include "ScriptAPI/Object.h"
#include "scriptrt/Failures.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void DebugLogHandler::LogFormat(LogType logType, Ref<QuellinEngine::Object> context, Ref<System::String> format,
                                Ref<scriptrt::Array<Ref<System::Object>>> args)
{
    if (args.object() == nullptr)
        scriptrt::RaiseArgumentNull("args");
    // The logger's own messages: "{0}" over one text is that text, without a format pass.
    if (format.object() != nullptr && args->get_Length() == 1 && format->View() == u"{0}")
        if (Ref<System::String> text = scriptrt::As<System::String>((*args)[0]); text.object() != nullptr)
        {
            Internal_Log(logType, text, context);
            return;
        }
    Internal_Log(logType, System::String::FormatObjects(format, args->data(), int(args->get_Length())), context);
}

void DebugLogHandler::LogException(Ref<System::Exception> exception, Ref<QuellinEngine::Object> context)
{
    Internal_LogException(exception, context);
}

void DebugLogHandler::Internal_Log(LogType level, Ref<System::String> msg, Ref<QuellinEngine::Object> obj)
{
    SCRIPT_ICALL("QuellinEngine.DebugLogHandler::Internal_Log(QuellinEngine.LogType,System.String,"
                 "QuellinEngine.Object)",
                 void(LogType, System::String*, QuellinEngine::Object*))
    (level, msg.get(), obj.get());
}

void DebugLogHandler::Internal_LogException(Ref<System::Exception> exception, Ref<QuellinEngine::Object> obj)
{
    SCRIPT_ICALL("QuellinEngine.DebugLogHandler::Internal_LogException(System.Exception,QuellinEngine.Object)",
                 void(System::Exception*, QuellinEngine::Object*))
    (exception.get(), obj.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::DebugLogHandler, "QuellinEngine", SCRIPT_IMPLEMENTS(QuellinEngine::ILogHandler),
               SCRIPT_CTOR(), SCRIPT_METHOD(LogFormat), SCRIPT_METHOD(LogException), SCRIPT_METHOD(Internal_Log),
               SCRIPT_METHOD(Internal_LogException));
