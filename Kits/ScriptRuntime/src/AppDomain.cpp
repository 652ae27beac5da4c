// The application domain object and its unhandled-exception event.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/AppDomain.h"

#include "scriptrt/Log.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

SCRIPT_REFLECT(System::UnhandledExceptionEventArgs, "System", SCRIPT_PRIVATE_FIELD(_Exception),
               SCRIPT_PRIVATE_FIELD(_IsTerminating), SCRIPT_PROPERTY(ExceptionObject), SCRIPT_PROPERTY(IsTerminating));
SCRIPT_REFLECT(System::AppDomain, "System", SCRIPT_PRIVATE_FIELD(UnhandledException), SCRIPT_PROPERTY(CurrentDomain),
               SCRIPT_METHOD(add_UnhandledException), SCRIPT_METHOD(remove_UnhandledException),
               SCRIPT_METHOD(GetAssemblies));

namespace System
{

namespace
{
struct Statics
{
    scriptrt::Ref<AppDomain> current; // in .bss: a collector root
};
Statics& S()
{
    static Statics s;
    return s;
}
} // namespace

scriptrt::Ref<AppDomain> AppDomain::get_CurrentDomain()
{
    static const bool made = [] {
        S().current = AppDomain::New();
        return true;
    }();
    (void)made;
    return S().current;
}

scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Reflection::Assembly>>> AppDomain::GetAssemblies()
{
    std::vector<const scriptrt::Image*> images = scriptrt::AllImages();
    auto assemblies = scriptrt::Array<scriptrt::Ref<Reflection::Assembly>>::New(int32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i)
        (*assemblies)[int64_t(i)] = scriptrt::AssemblyObject(images[i]);
    return assemblies;
}

void AppDomain::add_UnhandledException(scriptrt::Ref<UnhandledExceptionEventHandler> handler)
{
    scriptrt::EventAdd(UnhandledException, handler);
}

void AppDomain::remove_UnhandledException(scriptrt::Ref<UnhandledExceptionEventHandler> handler)
{
    scriptrt::EventRemove(UnhandledException, handler);
}

bool RaiseUnhandled(Object* exception, bool isTerminating)
{
    scriptrt::Ref<AppDomain> domain = AppDomain::get_CurrentDomain();
    scriptrt::Ref<UnhandledExceptionEventHandler> handlers = domain ? domain->UnhandledException : nullptr;
    if (!handlers)
        return false;
    auto args = UnhandledExceptionEventArgs::New(scriptrt::Ref<Object>(exception), isTerminating);
    auto list = handlers->GetInvocationList();
    for (int32_t i = 0; i < list->get_Length(); ++i)
    {
        try
        {
            scriptrt::Cast<UnhandledExceptionEventHandler>((*list)[i])->Invoke(domain, args);
        }
        catch (const scriptrt::ThrownBase& t)
        {
            System::Exception* e = t.exception();
            scriptrt::Log(scriptrt::LogLevel::Error, "%s escaped an unhandled-exception handler",
                          e ? scriptrt::ClassGetFullName(e->GetClassInfo()) : "An exception");
        }
    }
    return true;
}

} // namespace System

bool scriptrt::RaiseUnhandledException(System::Object* exception, bool isTerminating)
{
    return System::RaiseUnhandled(exception, isTerminating);
}
