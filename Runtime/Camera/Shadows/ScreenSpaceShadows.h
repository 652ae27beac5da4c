#pragma once
// Screen-space shadows of directional lights with cascades: the cascaded shadow map is collected,
// once per camera, into a mask of the camera's pixel size ("Screenspace ShadowMap") drawn from
// the camera's depth texture with the graphics settings' screen-space shadow shader. Receivers
// then read one texel of the mask instead of searching the cascades themselves.
//
//     if (RenderTexture* mask = CollectScreenSpaceShadows(camera, map, 2, 1, soft, passContext))
//         ... bind `mask` as "_ShadowMapTexture" with SHADOWS_SCREEN ...; release it after the list
//
// The caller has set the light's shadow values (cascade matrices, split spheres, fade, bias) on
// the device and bound "_CameraDepthTexture". Main thread.

#include <cstdint>

class Camera;
class GlobalShaderState;
class RenderTexture;
class SharedLightData;
namespace Velmar
{
class SubShader;
}

// The pass of the screen-space shader for a filter choice, by its "ShadowmapFilter" tag: soft with
// an inverse projection "PCF_5x5_FORCE_INV_PROJECTION_IN_PS" (else "PCF_5x5"), soft "PCF_5x5",
// inverse only "HardShadow_FORCE_INV_PROJECTION_IN_PS"; pass 0 otherwise and when no pass has the
// tag value asked for.
int32_t ChooseScreenSpaceShadowPass(const Velmar::SubShader& subShader, bool soft, bool inverseProjection);

// Draws the mask of `shadowMap` (the cascaded map of the directional `light`) and returns it, a
// temporary the caller releases; the map goes back to the pool either way. Without a usable
// screen-space shader it logs "Screenspace cascaded shadow map support is disabled in graphics settings" (once)
// and returns null: the light then renders unshadowed. `soft` is whether soft shadows apply to
// this light (its shadow type 2 and soft shadows allowed). The light's command buffers of the
// before- and after-mask events run with the mask as the active target, around its draw.
// Keywords of `passContext` end as the receivers need them: SHADOWS_SCREEN on, SHADOWS_SOFT for
// shadow type 2, SHADOWS_SPLIT_SPHERES for stable fit.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                         int32_t projection, bool soft, GlobalShaderState& passContext);

// Forgets the screen-space material and the logged message (shut-down, and tests that start over).
void ReleaseScreenSpaceShadowMaterial();
