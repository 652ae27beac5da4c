#pragma once
// The process-wide texture settings applied to every live texture at once: the anisotropic
// filtering mode, the master texture limit (top mip levels left out at upload) and the reload of
// all textures after the device lost them. Quality levels set the first two.
//
//     SetAnisotropicFilteringMode(2, false);   // forced on: limits 9..16, every texture reapplies
//     SetMasterTextureLimit(1, true);          // half resolution: reloadable textures upload again
//
// Main thread only.

#include <cstdint>

void SetAnisotropicFilteringMode(int32_t mode, bool force = false);
void SetMasterTextureLimit(int32_t limit, bool reloadTextures);
void ReloadAllTextures(bool unload, bool upload, bool forceUnload);

// What else a reload rebuilds (the sprites' render data, their own module); null for nothing.
void SetTextureReloadListener(void (*listener)());
// Reloads the textures a generator owns (procedural materials regenerate theirs); with it
// installed, ReloadAllTextures leaves textures whose class query answers false to it.
void SetGeneratedTextureReloadFunction(void (*reload)(bool unload, bool upload));
