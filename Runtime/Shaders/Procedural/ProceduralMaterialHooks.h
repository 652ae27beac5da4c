#pragma once
// The procedural system's connections to the rest of the engine, made by the engine start-up:
// the system itself, the player loop's procedural-material slot (71), the preload manager's
// generation hooks (loads wait for generation), the material instance copy and global texture
// reloads. Uninstalling destroys the system.
//
//     InstallProceduralMaterials(true);    // start-up, after the player loop's own phases
//     InstallProceduralMaterials(false);   // shut-down
#include <cstdint>

constexpr int kPlayerLoopProceduralMaterialSlot = 71;

void InstallProceduralMaterials(bool install, int32_t processorUsage = 0);
