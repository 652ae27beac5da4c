// This file is built with NDEBUG, as a release build that turns asserts off would be: the
// condition must not run and the handler must not be called.
#include <gtest/gtest.h>

#undef NDEBUG
#define NDEBUG 1
#include "Runtime/Core/Diagnostics/Assert.h"

namespace
{
int g_Evaluations = 0;
bool Counted(bool value)
{
    ++g_Evaluations;
    return value;
}

bool g_Called = false;
void Record(const AssertFailure&)
{
    g_Called = true;
}
}

TEST(AssertCompiledOut, WithNdebugTheConditionIsNotEvaluated)
{
    AssertHandlerScope scope(&Record);
    QUELLIN_ASSERT(Counted(false), "not checked under NDEBUG");
    EXPECT_EQ(g_Evaluations, 0);
    EXPECT_FALSE(g_Called);
    EXPECT_FALSE(Counted(false)); // the counter itself counts
    EXPECT_EQ(g_Evaluations, 1);
}
