// libFuzzer target: stored particle systems and particle system renderers as their own classes
// read them. Arbitrary bytes are read into a fresh object, checked and awoken as loading does,
// then stored again and read back. Whatever the input, every module ends within its clamps and
// one update of the system must neither fault nor read or allocate past what the settings allow.
//
// Input: one byte choosing the class (value modulo the class count), then FuzzTypedReads' option
// byte and the record.

#include <cstdint>

#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{
void UseSystem(Object& object)
{
    ParticleSystem& system = static_cast<ParticleSystem&>(object);
    // A bounded step: the budget and the rates decide how many particles a stored system makes.
    if (system.GetInitialModule().maxNumParticles > 4096)
        system.GetInitialModule().maxNumParticles = 4096;
    // Playing without a game object: the update emits and steps what the settings say.
    system.GetState().playState = kParticleSystemPlaying;
    system.GetState().stopEmitting = false;
    system.UpdateNow(0, 0.05f);
    (void)system.EstimateMaxParticles();
    Vector3f center, extents;
    system.GetWorldBounds(center, extents);
}

void UseRenderer(Object& object)
{
    ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(object);
    renderer.UpdateCachedMeshes();
    (void)renderer.GetLocalAABB();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    const FuzzTypedKind kinds[] = {{TypeOf<ParticleSystem>(), &UseSystem},
                                   {TypeOf<ParticleSystemRenderer>(), &UseRenderer}};
    FuzzTypedReadOfKind(kinds, sizeof(kinds) / sizeof(kinds[0]), data, size);
    return 0;
}
