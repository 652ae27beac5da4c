#include "Runtime/Core/Diagnostics/Assert.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogEntry.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Read by whichever thread fails an assert; written by start-up and tests.
std::atomic<AssertHandler> s_Handler{nullptr};

// Set while the default handler reports, so that an assert failing inside the logging itself
// goes straight to standard error instead of round again.
thread_local bool t_Reporting = false;
}

AssertHandler SetAssertHandler(AssertHandler handler)
{
    AssertHandler previous = s_Handler.exchange(handler);
    return previous != nullptr ? previous : &DefaultAssertHandler;
}

AssertHandler GetAssertHandler()
{
    AssertHandler handler = s_Handler.load();
    return handler != nullptr ? handler : &DefaultAssertHandler;
}

void DefaultAssertHandler(const AssertFailure& failure)
{
    const std::string text = std::string("Assertion failed: ") + failure.message + " (" + failure.condition + ")";
    // LogMessage drops an entry raised while this thread dispatches one (inside a log callback or
    // the console redirect): there the text goes to standard error, as it does when the logging
    // itself failed an assert.
    if (t_Reporting || LogEntry::IsDispatching())
    {
        std::fprintf(stderr, "%s\n(Filename: %s Line: %d)\n", text.c_str(), failure.file, failure.line);
    }
    else
    {
        t_Reporting = true;
        LogMessage(text.c_str(), 0, failure.file, failure.line, kLogModeAssert, 0);
    }
    std::fflush(nullptr);
    std::abort();
}

void ReportAssertFailure(const char* condition, const char* message, const char* file, int32_t line)
{
    const AssertFailure failure{condition, message != nullptr ? message : "", file, line};
    GetAssertHandler()(failure);
}
