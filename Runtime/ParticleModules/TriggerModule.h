#pragma once
// TriggerModule: the settings of the module that tests particles against up to six trigger
// colliders and, for particles inside, outside, entering or leaving, ignores them, kills them or
// lists them for the scripts' callback.
//
//     TriggerModule trigger;                         // disabled; particles inside are killed
//     trigger.collisionShape[0] = ParticleComponentPPtr(collider->GetInstanceID());
//     trigger.enter = kParticleTriggerCallback;
//
// The particle system runs UpdatePostSimulation after the collision pass: each particle's sphere
// is swept over its motion of the step against the colliders (3D and 2D), and the actions kill
// particles (age 100) or list their indices in the particles' four trigger lists, which the
// system hands to "OnParticleTrigger" after the update.

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleModules/ParticleReferences.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;

enum ParticleTriggerAction
{
    kParticleTriggerIgnore = 0,
    kParticleTriggerKill = 1,
    kParticleTriggerCallback = 2,
};

class TriggerModule : public ParticleSystemModule
{
public:
    enum
    {
        kMaxCollisionShapes = 6
    };

    TriggerModule() { Reset(); }

    // Disabled; inside kills, the other conditions are ignored; radius scale 1. The collider
    // references stay as they are.
    void Reset();
    // The radius scale at least 0.01; the actions are not clamped.
    void CheckConsistency()
    {
        if (radiusScale < 0.01f)
            radiusScale = 0.01f;
    }

    // The trigger pass over the particles from fromIndex; dt[k] is lane k's step.
    void UpdatePostSimulation(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                              ParticleSystemParticles& particles, size_t fromIndex, const float dt[4]) const;

    // Serialized as "TriggerModule" (no version): "enabled" (aligned), "collisionShape0"-
    // "collisionShape5", "inside", "outside", "enter", "exit", "radiusScale".
    static const char* GetTypeString() { return "TriggerModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kShapeNames[kMaxCollisionShapes] = {"collisionShape0", "collisionShape1",
                                                                     "collisionShape2", "collisionShape3",
                                                                     "collisionShape4", "collisionShape5"};
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        for (int i = 0; i < kMaxCollisionShapes; ++i)
            transfer.Transfer(collisionShape[i], kShapeNames[i]);
        transfer.Transfer(inside, "inside");
        transfer.Transfer(outside, "outside");
        transfer.Transfer(enter, "enter");
        transfer.Transfer(exit, "exit");
        transfer.Transfer(radiusScale, "radiusScale");
    }

    int32_t inside;
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale;
    ParticleComponentPPtr collisionShape[kMaxCollisionShapes];
};
