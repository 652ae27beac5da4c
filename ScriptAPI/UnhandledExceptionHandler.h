#pragma once
// Connects the engine's log to exceptions that no script code catches. The native side calls
// RegisterUECatcher once at start-up; from then on the runtime's unhandled-exception event (a
// finaliser that throws, a script thread that ends with an exception) logs the exception chain,
// outer to inner, then hands over to the native handler, which ends the process when this
// happened on the main thread and does nothing on other threads.
#include "scriptrt/AppDomain.h"
#include "scriptrt/Exception.h"

namespace QuellinEngine
{
class UnhandledExceptionHandler : public System::Object
{
    SCRIPT_CLASS(UnhandledExceptionHandler, System::Object);

public:
    struct Statics
    {
        scriptrt::Ref<System::UnhandledExceptionEventHandler> handler;
    };
    static Statics& S();

    // Adds the handler (made on the first call, then reused) to the current domain's event.
    static void RegisterUECatcher();
    // Null arguments raise NullReferenceException.
    static void HandleUnhandledException(scriptrt::Ref<System::Object> sender,
                                         scriptrt::Ref<System::UnhandledExceptionEventArgs> args);
    // Debug.LogException for the exception and each inner one.
    static void PrintException(scriptrt::Ref<System::Exception> exception);

private:
    static void NativeUnhandledExceptionHandler();
};
} // namespace QuellinEngine
