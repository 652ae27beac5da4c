#pragma once
// The application domain's unhandled-exception event. The runtime's boundaries that have no caller
// to hand an exception to (the finaliser pump) raise it; with no subscriber they log instead.
//
//   System::AppDomain::get_CurrentDomain()->add_UnhandledException(scriptrt::Lambda(
//       [](Ref<Object> sender, Ref<System::UnhandledExceptionEventArgs> e) { ... e->get_ExceptionObject() ... }));
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System
{
namespace Reflection
{
class Assembly;
}

class UnhandledExceptionEventArgs : public Object
{ // "System.UnhandledExceptionEventArgs"
    SCRIPT_CLASS(UnhandledExceptionEventArgs, Object);

public:
    void ctor(scriptrt::Ref<Object> exception, bool isTerminating)
    {
        _Exception = exception;
        _IsTerminating = isTerminating;
    }
    scriptrt::Ref<Object> get_ExceptionObject() { return _Exception; }
    bool get_IsTerminating() { return _IsTerminating; }

private:
    scriptrt::Ref<Object> _Exception;
    bool _IsTerminating;
};

SCRIPT_DELEGATE(UnhandledExceptionEventHandler, "System",
                void(scriptrt::Ref<Object>, scriptrt::Ref<UnhandledExceptionEventArgs>));

class AppDomain : public Object
{ // "System.AppDomain"
    SCRIPT_CLASS(AppDomain, Object);

public:
    static scriptrt::Ref<AppDomain> get_CurrentDomain();
    // Every loaded assembly (one per image, the core library's first).
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Reflection::Assembly>>> GetAssemblies();
    void add_UnhandledException(scriptrt::Ref<UnhandledExceptionEventHandler> handler);
    void remove_UnhandledException(scriptrt::Ref<UnhandledExceptionEventHandler> handler);

private:
    friend bool RaiseUnhandled(Object*, bool);
    scriptrt::Ref<UnhandledExceptionEventHandler> UnhandledException;
};

} // namespace System

#pragma pop_macro("SCRIPTRT_IMAGE")

namespace scriptrt
{
// Raises the unhandled-exception event with the current domain as sender. False when nobody is
// subscribed (the caller reports the exception itself). A handler's own exception is logged and
// does not reach the other handlers.
bool RaiseUnhandledException(System::Object* exception, bool isTerminating);
} // namespace scriptrt
