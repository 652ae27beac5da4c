#include "ScriptAPI/UnhandledExceptionHandler.h"

#include "ScriptAPI/Debug.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
UnhandledExceptionHandler::Statics& UnhandledExceptionHandler::S()
{
    static Statics statics;
    return statics;
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    Statics& statics = S();
    if (statics.handler.object() == nullptr)
        statics.handler = System::UnhandledExceptionEventHandler::FromStatic<&HandleUnhandledException>();
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(statics.handler);
}

void UnhandledExceptionHandler::HandleUnhandledException(scriptrt::Ref<System::Object> sender,
                                                         scriptrt::Ref<System::UnhandledExceptionEventArgs> args)
{
    scriptrt::Ref<System::Exception> exception = scriptrt::As<System::Exception>(args->get_ExceptionObject());
    if (exception.object() != nullptr)
        PrintException(exception);
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::PrintException(scriptrt::Ref<System::Exception> exception)
{
    for (scriptrt::Ref<System::Exception> e = exception; e.object() != nullptr; e = e->get_InnerException())
        Debug::LogException(e);
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler()
{
    SCRIPT_ICALL("QuellinEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()", void())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::UnhandledExceptionHandler, "QuellinEngine", SCRIPT_PRIVATE_STATIC_FIELD(handler),
               SCRIPT_METHOD(RegisterUECatcher), SCRIPT_PRIVATE_METHOD(HandleUnhandledException),
               SCRIPT_PRIVATE_METHOD(PrintException), SCRIPT_PRIVATE_METHOD(NativeUnhandledExceptionHandler));
