#pragma once
// SourceLocation: the file and line a call was written at. A function that reports on its
// caller's behalf takes one as its last parameter, defaulted, and the compiler fills in the
// caller's place:
//
//     void LogErrorMessage(const char* text, SourceLocation where = SourceLocation::Current());
//     LogErrorMessage("Layer index out of bounds"); // reports this file and line
//
// Built on __builtin_FILE and __builtin_LINE rather than std::source_location, which clang 14
// cannot compile against the standard library of g++ 12. The file is the same text __FILE__
// gives at the call.

#include <cstdint>

struct SourceLocation
{
    const char* file = "";
    int32_t line = 0;

    // The caller's location when used as a default argument (the builtins take the place of the
    // call whose default arguments they fill).
    static constexpr SourceLocation Current(const char* file = __builtin_FILE(), int32_t line = __builtin_LINE())
    {
        return SourceLocation{file, line};
    }
};
