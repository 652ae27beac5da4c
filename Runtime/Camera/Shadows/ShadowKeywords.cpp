#include "Runtime/Camera/Shadows/ShadowKeywords.h"

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
void Set(ShaderKeywordSet& keywords, int32_t keyword, bool on)
{
    if (on)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
}
} // namespace

void SetLightShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, int32_t projection,
                            bool screenSpace, bool softAllowed)
{
    Set(keywords, kShadowKeywordSoft, shadowType == 2 && softAllowed);
    Set(keywords, kShadowKeywordSplitSpheres, projection == 1 && shadowType != 0 && lightType == kLightDirectional);
    const bool cube = !screenSpace && lightType == kLightPoint;
    Set(keywords, kShadowKeywordScreen, screenSpace);
    Set(keywords, kShadowKeywordCube, cube);
    Set(keywords, kShadowKeywordDepth, !screenSpace && !cube);
}

void SetCascadeKeyword(ShaderKeywordSet& keywords, int32_t cascadeCount)
{
    Set(keywords, kShadowKeywordSingleCascade, cascadeCount < 2);
}

void ClearShadowKeywords(ShaderKeywordSet& keywords)
{
    for (int32_t keyword = kShadowKeywordDepth; keyword <= kShadowKeywordSingleCascade; ++keyword)
        keywords.Disable(keyword);
}

namespace
{
// A player without build settings (tests, tools) was built with everything.
bool BuildHasShadows(bool soft)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build == nullptr || (build->m_HasShadows && (!soft || build->m_HasSoftShadows));
}
} // namespace

bool DeviceSupportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.supportsShadowMaps && caps.supportsRenderToCubemap && caps.supportsImageEffects;
}

bool ShadowsEnabled(bool requireDistance)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || !BuildHasShadows(false) || !DeviceSupportsShadows())
        return false;
    const QualitySetting& current = quality->GetCurrent();
    return current.shadows != 0 && (!requireDistance || current.shadowDistance > 0.0f);
}

bool SoftShadowsAllowed()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || !BuildHasShadows(true) || GetGraphicsCaps().disableSoftShadows)
        return false;
    const QualitySetting& current = quality->GetCurrent();
    return current.shadows > 1 && current.shadowDistance > 0.0f;
}
