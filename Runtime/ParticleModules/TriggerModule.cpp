#include "Runtime/ParticleModules/TriggerModule.h"

void TriggerModule::Reset()
{
    enabled = false;
    inside = kParticleTriggerKill;
    outside = kParticleTriggerIgnore;
    enter = kParticleTriggerIgnore;
    exit = kParticleTriggerIgnore;
    radiusScale = 1.0f;
}
