#pragma once
// The shadow keywords a light's receivers are drawn with: which map they read (SHADOWS_DEPTH a
// depth map, SHADOWS_CUBE a point light's faces, SHADOWS_SCREEN a screen-space mask), whether
// they filter it (SHADOWS_SOFT), pick cascades by sphere (SHADOWS_SPLIT_SPHERES) or read a single
// cascade (SHADOWS_SINGLE_CASCADE). Shaders list them in their variant lines.
//
//     SetLightShadowKeywords(passContext.keywords, kLightSpot, 1, 1, false, soft);   // SHADOWS_DEPTH
//     ... draw the light's receivers ...
//     ClearShadowKeywords(passContext.keywords);
//
// Main thread.

#include <cstdint>

#include "Runtime/Shaders/ShaderKeywords.h"

enum ShadowKeyword : int32_t
{
    kShadowKeywordDepth = 5,
    kShadowKeywordScreen = 6,
    kShadowKeywordCube = 7,
    kShadowKeywordSoft = 8,
    kShadowKeywordSplitSpheres = 9,
    kShadowKeywordSingleCascade = 10,
};

// SHADOWS_SOFT for shadow type 2 with soft shadows allowed; SHADOWS_SPLIT_SPHERES for a shadowed
// directional light in stable fit (projection 1); exactly one of SHADOWS_SCREEN (screen space),
// SHADOWS_CUBE (point light) and SHADOWS_DEPTH.
void SetLightShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, int32_t projection,
                            bool screenSpace, bool softAllowed);
// SHADOWS_SINGLE_CASCADE when fewer than two cascades are drawn.
void SetCascadeKeyword(ShaderKeywordSet& keywords, int32_t cascadeCount);
// Every shadow keyword off.
void ClearShadowKeywords(ShaderKeywordSet& keywords);

// ---- the gates -----------------------------------------------------------------------------------

// The device can draw shadows: shadow maps, render to cubemaps (point lights) and image effects
// (the screen-space mask renders into a texture of the screen's size).
bool DeviceSupportsShadows();
// Shadows are drawn at all: the build was made with shadows, the device supports them and the
// quality level's shadows are on; with `requireDistance` (cameras) also a shadow distance above 0.
bool ShadowsEnabled(bool requireDistance);
// Lights of soft shadow type filter their maps: the build has soft shadows, the device does not
// turn them off, and the quality level allows them (shadows 2) with a shadow distance above 0.
bool SoftShadowsAllowed();
