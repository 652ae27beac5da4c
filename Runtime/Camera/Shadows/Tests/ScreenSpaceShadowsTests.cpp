// Which pass of the screen-space shadow shader draws the mask, by the "ShadowmapFilter" tag.
#include <gtest/gtest.h>

#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
// A sub-shader whose passes carry the given filter tag values ("" for a pass without the tag).
void AddPasses(Velmar::SubShader& subShader, std::initializer_list<const char*> filters)
{
    const int32_t tag = ShaderTagMap::GetOrCreate("ShadowmapFilter");
    for (const char* filter : filters)
    {
        auto* pass = new Velmar::Pass(Velmar::kPassNormal);
        if (filter[0] != '\0')
            pass->tags[tag] = ShaderTagMap::GetOrCreate(filter);
        subShader.AddPass(pass);
    }
}

TEST(ScreenSpaceShadows, FilterChoosesThePassByTagAndFallsBackToTheFirst)
{
    Velmar::SubShader full;
    AddPasses(full,
              {"HardShadow", "PCF_5x5", "HardShadow_FORCE_INV_PROJECTION_IN_PS", "PCF_5x5_FORCE_INV_PROJECTION_IN_PS"});
    Velmar::SubShader plain;
    AddPasses(plain, {"HardShadow", "PCF_5x5"});
    Velmar::SubShader untagged;
    AddPasses(untagged, {"", ""});

    struct Case
    {
        const Velmar::SubShader* subShader;
        bool soft, inverse;
        int32_t pass;
    } cases[] = {
        {&full, false, false, 0}, {&full, true, false, 1},     {&full, false, true, 2},
        {&full, true, true, 3},   {&plain, true, true, 1}, // soft inverse falls back to PCF_5x5
        {&plain, false, true, 0}, {&untagged, true, false, 0}, {&untagged, false, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pass, ChooseScreenSpaceShadowPass(*c.subShader, c.soft, c.inverse))
            << "soft " << c.soft << " inverse " << c.inverse;
}
} // namespace
