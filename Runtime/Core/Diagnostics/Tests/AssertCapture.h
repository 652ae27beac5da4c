#pragma once
// Test helper: the message of the assert an action fails, or "" when it fails none. The handler
// it installs for the action throws, so the action stops at the failed check and none of the
// code behind it runs.
//
//     EXPECT_EQ(FailedAssertMessage([&] { empty.pop_back(); }), "dynamic_array: pop_back on an empty array");

#include "Runtime/Core/Diagnostics/Assert.h"

#include <functional>
#include <string>

namespace assert_capture
{
struct Thrown
{
    std::string message;
};

[[noreturn]] inline void Throw(const AssertFailure& failure)
{
    throw Thrown{failure.message};
}
}

inline std::string FailedAssertMessage(const std::function<void()>& action)
{
    AssertHandlerScope scope(&assert_capture::Throw);
    try
    {
        action();
    }
    catch (const assert_capture::Thrown& thrown)
    {
        return thrown.message;
    }
    return "";
}
