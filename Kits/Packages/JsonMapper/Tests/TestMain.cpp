// The collector starts before anything else in the test program, as in the player's main.
#include <gtest/gtest.h>

#include "scriptrt/Class.h"
#include "scriptrt/GC.h"

int main(int argc, char** argv)
{
    GC_INIT();
    if (!scriptrt::Initialize())
        return 2;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
