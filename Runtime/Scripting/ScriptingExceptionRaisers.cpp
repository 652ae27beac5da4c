#include "Runtime/Scripting/ScriptingExceptionRaisers.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/String.h"

namespace
{
const char kEngineAssembly[] = "QuellinEngine.dll";

// Formats into `buffer`; an overlong message ends before the UTF-8 sequence that would not fit.
void FormatMessage(char (&buffer)[kScriptingExceptionMessageBufferSize], const char* format, va_list args)
{
    buffer[0] = '\0';
    if (format == nullptr)
        return;
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < static_cast<int>(sizeof(buffer)))
        return;
    const size_t end = sizeof(buffer) - 1; // the zero vsnprintf wrote
    size_t lead = end - 1;
    while (lead > 0 && (static_cast<uint8_t>(buffer[lead]) & 0xC0) == 0x80)
        --lead;
    const uint8_t first = static_cast<uint8_t>(buffer[lead]);
    const size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    if (lead + length > end)
        buffer[lead] = '\0';
}

[[noreturn]] void Raise(ScriptingImagePtr image, const char* nameSpace, const char* name, const char* message)
{
    ScriptingRaiseException(ScriptingExceptionNew(image, nameSpace, name, message));
}
} // namespace

ScriptingExceptionPtr ScriptingExceptionNew(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                            const char* message)
{
    ScriptingClassPtr exceptionClass = System::Exception::Class();
    ScriptingClassPtr klass = image != nullptr ? ScriptingClassFromName(image, nameSpace, name) : nullptr;
    if (klass == nullptr || !ScriptingClassIsSubclassOf(klass, exceptionClass))
    {
        std::string text = std::string("No exception class ") + (nameSpace ? nameSpace : "") + "." +
                           (name ? name : "") + " in " + (image ? ScriptingImageGetName(image) : "(no image)") +
                           "; raising System.Exception";
        LogErrorMessage(text);
        klass = exceptionClass;
    }
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    // The parameterless constructors may set a default text; the raised message replaces it.
    ScriptingObjectRunConstructor(object);
    auto* exception = static_cast<System::Exception*>(reinterpret_cast<System::Object*>(object));
    exception->_message = System::String::FromUTF8(message != nullptr ? message : "");
    return object;
}

void ScriptingRaiseException(ScriptingExceptionPtr exception)
{
    scriptrt::Throw(scriptrt::Ref<System::Exception>(
        static_cast<System::Exception*>(reinterpret_cast<System::Object*>(exception))));
}

ScriptingImagePtr GetEngineExceptionImage()
{
    if (ScriptingManager* manager = GetScriptingManager())
        if (manager->GetAssemblyCount() > 0 && manager->GetAssemblyImage(0) != nullptr)
            return manager->GetAssemblyImage(0);
    return ScriptingAssemblyOpen(ScriptingDomainGet(), kEngineAssembly);
}

#define QUELLIN_SYSTEM_RAISER(function, className)                      \
    void function(const char* format, ...)                              \
    {                                                                   \
        char message[kScriptingExceptionMessageBufferSize];             \
        va_list args;                                                   \
        va_start(args, format);                                         \
        FormatMessage(message, format, args);                           \
        va_end(args);                                                   \
        Raise(ScriptingGetCorlibImage(), "System", className, message); \
    }

QUELLIN_SYSTEM_RAISER(RaiseNullReferenceException, "NullReferenceException")
QUELLIN_SYSTEM_RAISER(RaiseArgumentException, "ArgumentException")
QUELLIN_SYSTEM_RAISER(RaiseInvalidOperationException, "InvalidOperationException")
QUELLIN_SYSTEM_RAISER(RaiseIndexOutOfRangeException, "IndexOutOfRangeException")
QUELLIN_SYSTEM_RAISER(RaiseInvalidCastException, "InvalidCastException")
#undef QUELLIN_SYSTEM_RAISER

void RaiseQuellinException(const char* format, ...)
{
    char message[kScriptingExceptionMessageBufferSize];
    va_list args;
    va_start(args, format);
    FormatMessage(message, format, args);
    va_end(args);
    Raise(GetEngineExceptionImage(), "QuellinEngine", "QuellinException", message);
}

void RaiseArgumentNullException(const char* parameterName)
{
    scriptrt::RaiseArgumentNull(parameterName);
}

void RaiseNullReferenceNoMessage(void*)
{
    Raise(ScriptingGetCorlibImage(), "System", "NullReferenceException", "");
}
