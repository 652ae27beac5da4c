#include <gtest/gtest.h>
TEST(ProcTexCompilerSmoke, Builds)
{
}
