#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

TEST_F(MesaGlesTest, StartsAtTheRequestedLevel)
{
    EXPECT_EQ(kGlesLevelES3, api->GetLevel());
    EXPECT_EQ(kGlesLevelES3, GetGlesCaps().level);
}
