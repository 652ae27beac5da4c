#pragma once
// QUELLIN_ASSERT: stops the program where an internal invariant is found broken, and says what
// the caller did wrong. It is for promises the engine's own code makes (an index inside the
// array, a pop from an array that holds something); bad input from files, scripts or the
// network is never asserted on: it gets one LogMessage line and a false/null/-1 result.
//
//     QUELLIN_ASSERT(index < m_Size, "dynamic_array: index past the end");
//
// Active unless NDEBUG is defined; the presets leave NDEBUG undefined (Release is built without
// it), so asserts run in the default, sanitize, tsan and bench builds alike. With NDEBUG the
// condition is not evaluated, only checked to compile.
//
// A failed assert calls the installed handler. The default one logs "Assertion failed: ..." as
// an assert-type entry with the file and line (so log callbacks and the console see it), then
// aborts. Tests install their own for a scope, one that throws or records:
//
//     [[noreturn]] void Throw(const AssertFailure& failure) { throw std::logic_error(failure.message); }
//     AssertHandlerScope scope(&Throw);
//     EXPECT_THROW(empty.pop_back(), std::logic_error);
//
// A handler that returns lets the program run on past the broken invariant, with whatever
// follows from it: only tests that stop right after the check may install such a handler.

#include <cstdint>

struct AssertFailure
{
    const char* condition; // the condition as written
    const char* message;   // what the caller did wrong
    const char* file;
    int32_t line;
};

typedef void (*AssertHandler)(const AssertFailure& failure);

// Installs a handler for every thread (null: the default) and returns the one it replaces.
AssertHandler SetAssertHandler(AssertHandler handler);
AssertHandler GetAssertHandler();

// The default handler: logs the failure, flushes the standard streams and aborts.
[[noreturn]] void DefaultAssertHandler(const AssertFailure& failure);

// Installs a handler for its own lifetime and puts the previous one back.
class AssertHandlerScope
{
public:
    explicit AssertHandlerScope(AssertHandler handler) : m_Previous(SetAssertHandler(handler)) {}
    ~AssertHandlerScope() { SetAssertHandler(m_Previous); }
    AssertHandlerScope(const AssertHandlerScope&) = delete;
    AssertHandlerScope& operator=(const AssertHandlerScope&) = delete;

private:
    AssertHandler m_Previous;
};

// What a failed QUELLIN_ASSERT calls: hands the failure to the installed handler. Kept out of
// line and cold, so that the check costs a compare and a rarely taken branch.
[[gnu::cold]] [[gnu::noinline]] void ReportAssertFailure(const char* condition, const char* message, const char* file,
                                                         int32_t line);

#if defined(NDEBUG)
#define QUELLIN_ASSERT(condition, message) ((void)sizeof(static_cast<bool>(condition)))
#else
#define QUELLIN_ASSERT(condition, message)                       \
    (__builtin_expect(static_cast<bool>(condition), 1) ? (void)0 \
                                                       : ReportAssertFailure(#condition, message, __FILE__, __LINE__))
#endif
