// The shadow keywords a light's receivers are drawn with, and the gates that decide whether
// lights cast shadows at all and whether soft ones filter.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Support/StoredRecords.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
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

namespace
{
// The build, device and quality level the gates read, each set by a test case and put back after.
struct GateScope
{
    GateScope()
        : quality(NewObject<QualitySettings>())
        , build(NewObject<BuildSettings>())
        , previousQuality(GetGlobalManager(ManagerContext::kQualitySettings))
        , previousBuild(GetGlobalManager(ManagerContext::kBuildSettings))
        , caps(GetGraphicsCaps())
    {
        quality->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, build);
    }
    ~GateScope()
    {
        GetGraphicsCaps() = caps;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, previousQuality);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, previousBuild);
        Object::Destroy(quality);
        Object::Destroy(build);
    }
    QualitySettings* quality;
    BuildSettings* build;
    Object* previousQuality;
    Object* previousBuild;
    GraphicsCaps caps;
};
} // namespace

TEST(ShadowGates, TheBuildTheDeviceAndTheQualityLevelEachTurnShadowsOff)
{
    struct Case
    {
        const char* name;
        bool buildShadows, buildSoft;
        bool shadowMaps, cubemaps, screenSizedTargets, noSoft;
        int32_t qualityShadows;
        float shadowDistance;
        bool device, enabled, enabledAnyDistance, soft;
    };
    const Case cases[] = {
        {"everything on", true, true, true, true, true, false, 2, 50, true, true, true, true},
        {"hard only in the quality level", true, true, true, true, true, false, 1, 50, true, true, true, false},
        {"shadows off in the quality level", true, true, true, true, true, false, 0, 50, true, false, false, false},
        {"no shadow distance", true, true, true, true, true, false, 2, 0, true, false, true, false},
        {"a build without shadows", false, true, true, true, true, false, 2, 50, true, false, false, false},
        {"a build without soft shadows", true, false, true, true, true, false, 2, 50, true, true, true, false},
        {"a device that turns soft shadows off", true, true, true, true, true, true, 2, 50, true, true, true, false},
        {"no shadow maps", true, true, false, true, true, false, 2, 50, false, false, false, true},
        {"no render to cubemaps", true, true, true, false, true, false, 2, 50, false, false, false, true},
        {"no image effects", true, true, true, true, false, false, 2, 50, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GateScope scope;
        scope.build->m_HasShadows = c.buildShadows;
        scope.build->m_HasSoftShadows = c.buildSoft;
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportsShadowMaps = c.shadowMaps;
        caps.supportsRenderToCubemap = c.cubemaps;
        caps.supportsImageEffects = c.screenSizedTargets;
        caps.disableSoftShadows = c.noSoft;
        for (QualitySetting& level : scope.quality->m_QualitySettings)
        {
            level.shadows = c.qualityShadows;
            level.shadowDistance = c.shadowDistance;
        }
        EXPECT_EQ(DeviceSupportsShadows(), c.device);
        EXPECT_EQ(ShadowsEnabled(true), c.enabled);
        EXPECT_EQ(ShadowsEnabled(false), c.enabledAnyDistance);
        EXPECT_EQ(SoftShadowsAllowed(), c.soft);
    }
}
