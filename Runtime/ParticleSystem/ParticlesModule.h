#pragma once
// ParticlesModule: the particle system's services to the rest of the engine: the module
// interface (other code finishes the particle jobs through it before it reads particles), the
// module's registration, and the frame phases the manager runs in.
//
//     RegisterParticleSystemModule();                // the engine's module list, at start-up
//     if (IParticleSystem* particles = GetParticlesModuleInterface())
//         particles->SyncJobs();                     // before a camera renders on its own

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

class ParticlesModule : public IParticleSystem
{
public:
    void SyncJobs() override;
    // The frame's render preparation: the update jobs still running (a camera rendered between
    // the frame's particle phases) finish, so that every renderer's bounds are this frame's
    // before the renderers enter the scene and cull. The last preparation's device fence is not
    // waited for: only the next particle update needs it.
    void PreRender() override;
};

void RegisterParticleSystemModule();
void CreateParticlesModule();
void DestroyParticlesModule();

// The frame phases (the begin and the end of the frame's update) and the scene-load reset.
void InstallParticleSystemFrameCallbacks();
void RemoveParticleSystemFrameCallbacks();

// Positions of the frame phases in the player loop.
enum
{
    kParticleLoopUnusedSlot = 58,
    kParticleLoopBeginSlot = 60,
    kParticleLoopEndSlot = 70,
};
