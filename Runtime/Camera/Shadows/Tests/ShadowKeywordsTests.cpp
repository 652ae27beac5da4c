// The shadow keywords a light's receivers are drawn with.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"

namespace
{
std::string Names(const ShaderKeywordSet& keywords)
{
    static const char* const kNames[] = {"DEPTH", "SCREEN", "CUBE", "SOFT", "SPLIT_SPHERES", "SINGLE_CASCADE"};
    std::string names;
    for (int32_t k = kShadowKeywordDepth; k <= kShadowKeywordSingleCascade; ++k)
        if (keywords.IsEnabled(k))
            names += std::string(names.empty() ? "" : " ") + kNames[k - kShadowKeywordDepth];
    return names;
}
} // namespace

TEST(ShadowKeywords, EachLightSetsTheKeywordsOfItsMapAndThePassClearsThem)
{
    struct Case
    {
        const char* name;
        int32_t lightType, shadowType, projection;
        bool screenSpace, softAllowed;
        int32_t cascades; // 0: not a directional light
        const char* expected;
    } cases[] = {
        {"hard spot", kLightSpot, 1, 1, false, true, 0, "DEPTH"},
        {"soft spot, soft allowed", kLightSpot, 2, 1, false, true, 0, "DEPTH SOFT"},
        {"soft spot, soft not allowed", kLightSpot, 2, 1, false, false, 0, "DEPTH"},
        {"soft point", kLightPoint, 2, 1, false, true, 0, "CUBE SOFT"},
        {"hard point in stable fit", kLightPoint, 1, 1, false, true, 0, "CUBE"},
        {"directional, tier cascades", kLightDirectional, 1, 0, true, true, 4, "SCREEN"},
        {"directional, stable fit", kLightDirectional, 1, 1, true, true, 2, "SCREEN SPLIT_SPHERES"},
        {"directional, one cascade", kLightDirectional, 1, 0, false, true, 1, "DEPTH SINGLE_CASCADE"},
        {"directional, soft, stable, one cascade", kLightDirectional, 2, 1, false, true, 1,
         "DEPTH SOFT SPLIT_SPHERES SINGLE_CASCADE"},
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet keywords;
        // Whatever the previous light left on.
        for (int32_t k = kShadowKeywordDepth; k <= kShadowKeywordSingleCascade; ++k)
            keywords.Enable(k);
        keywords.Enable(kKeywordSpot);
        SetLightShadowKeywords(keywords, c.lightType, c.shadowType, c.projection, c.screenSpace, c.softAllowed);
        if (c.cascades > 0)
            SetCascadeKeyword(keywords, c.cascades);
        else
            keywords.Disable(kShadowKeywordSingleCascade);
        EXPECT_EQ(c.expected, Names(keywords)) << c.name;
        ClearShadowKeywords(keywords);
        EXPECT_EQ("", Names(keywords)) << c.name;
        EXPECT_TRUE(keywords.IsEnabled(kKeywordSpot)) << "other keywords stay: " << c.name;
    }
}
