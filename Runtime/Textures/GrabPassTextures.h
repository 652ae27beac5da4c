#pragma once
// Installs what grab passes (shader module) need of render textures: temporaries from the pool,
// surfaces, pixel grabs, and the current camera through the render textures' camera hook.
// The engine start-up calls it once the texture module is up; tests call it directly.
void InstallGrabPassTextureHooks();
