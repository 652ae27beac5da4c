#include "Runtime/ParticleModules/SubModule.h"

void SubModule::Reset()
{
    enabled = false;
    if (subEmitters.empty())
        subEmitters.push_back(SubEmitterData());
    else
        subEmitters.resize_initialized(1);
}
