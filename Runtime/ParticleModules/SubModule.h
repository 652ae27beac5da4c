#pragma once
// SubModule: the list of other particle systems (sub-emitters) that this system's particles set
// off at birth, on collision or at death, each with what the emitted particles inherit.
//
//     SubModule sub;                                 // disabled, one empty entry
//     sub.subEmitters[0].emitter = ParticleSystemPPtr(child->GetInstanceID());
//     sub.subEmitters[0].type = kSubEmitterDeath;
//
// Before each update the particle system asks GetSubEmitters for the usable systems (birth,
// collision, death); during it Update records the birth emissions, the collision module the
// collision ones and the removal of dead particles the death ones; after it the system hands the
// queued emissions to the sub-emitters.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/ParticleModules/ParticleReferences.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystem;
class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;

enum SubEmitterType
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterTypeCount = 3,
};

// The properties bits: what emitted particles take from the particle that set them off.
enum SubEmitterProperties
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4,
};

struct SubEmitterData
{
    ParticleSystemPPtr emitter;
    int32_t type = kSubEmitterBirth;
    int32_t properties = 0;

    static const char* GetTypeString() { return "SubEmitterData"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(emitter, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
    }
};

class SubModule : public ParticleSystemModule
{
public:
    SubModule() { Reset(); }

    // Disabled; the list cut to its first entry, or one empty birth entry when it had none.
    void Reset();

    // The entries, except that a lone entry whose emitter does not resolve counts 0: the room
    // GetSubEmitters needs.
    int GetSubEmitterCount() const;
    // The usable systems (resolved, on an active game object, of type 0-2), ordered birth,
    // collision, death and by instance identifier within a kind, each (type, emitter) once;
    // properties (optional) gets each one's inherit bits. Returns the total.
    int GetSubEmitters(ParticleSystem** systems, int32_t* properties, int32_t& birthCount, int32_t& collisionCount,
                       int32_t& deathCount) const;
    // Records the birth emissions of the particles [fromIndex, toIndex) for the update's birth
    // entries; dt[k] is the step of the group's lane k.
    static void Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                       ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, const float dt[4]);

    // Serialized as "SubModule" (version 2): "enabled" (aligned), "subEmitters". Version 1 kept
    // six references, two a type, which the type-tree read turns into entries.
    static const char* GetTypeString() { return "SubModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            static const char* const kLegacyNames[6] = {"subEmitterBirth",     "subEmitterBirth1",
                                                        "subEmitterCollision", "subEmitterCollision1",
                                                        "subEmitterDeath",     "subEmitterDeath1"};
            subEmitters.clear();
            for (int i = 0; i < 6; ++i)
            {
                SubEmitterData entry;
                transfer.Transfer(entry.emitter, kLegacyNames[i]);
                if (entry.emitter.IsNull())
                    continue;
                entry.type = i / 2;
                subEmitters.push_back(entry);
            }
            if (subEmitters.empty())
                subEmitters.push_back(SubEmitterData());
            return;
        }
        transfer.Transfer(subEmitters, "subEmitters");
    }

    dynamic_array<SubEmitterData> subEmitters;
};
