#pragma once
// The scene's default reflection made from its sky. A scene in skybox reflection mode whose
// render settings store no reflection cubemap gets one rendered from its skybox material: the
// hidden probe camera draws the sky into a cube render texture (culling mask 0), the cubemap blur
// fills its mips for rough surfaces, and the render settings hand it to the reflection probes as
// the default reflection, so renderers outside every probe reflect the sky, not black.
//
//     UpdateSkyReflection();            // once a frame, before any camera renders
//     int32_t cube = GetSkyReflection(); // instance ID, 0 while there is none
//
// It is made again when the skybox material, the default-reflection resolution or the colour
// space changes, or when the render settings are applied again (a scene became active); edits of
// the sky material's properties alone keep the cube until then. Main thread only.

#include <cstdint>

class RenderSettings;

// Whether the settings' default reflection comes from here: skybox reflection mode, a skybox
// material, and no stored reflection cubemap.
bool WantsSkyReflection(const RenderSettings& settings);
// Renders the cube when it is wanted and out of date; releases it when it is no longer wanted.
// True when a new cube was rendered.
bool UpdateSkyReflection();
// The cube render texture's instance ID, 0 when none exists.
int32_t GetSkyReflection();
// The next update renders the cube again.
void InvalidateSkyReflection();
// Destroys the cube (scene clean-up and shut-down).
void ReleaseSkyReflection();
// Cubes rendered so far (tests read it).
int32_t GetSkyReflectionRenderCount();
