#include "Runtime/Camera/Shadows/ShadowKeywords.h"

#include "Runtime/Camera/Lights/Light.h"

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
