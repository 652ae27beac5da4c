#pragma once
// The air strikes' two records. AircraftObject is one entry of the air-strike controller's
// inspector array, one per aircraft kind: the plane prefab, the paths a surviving squadron flies,
// and the formation. AircraftData is the record of one aircraft type, built by the ship factory
// from the aircraft table; it shares the weapon record's health, kind and blast radius.
//
//     Ref<AircraftData> bomber = ShipFactory::CreateAircraftData(3);
//     bool torpedoes = bomber->DropsTorpedoes();                    // payloadKind 2
#include <cstdint>

#include "Game/BattleUnits/WeaponData.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"

namespace Game
{
struct AircraftObject
{
    SCRIPT_STRUCT(AircraftObject);
    Ref<System::String> label; // the inspector's caption; the aircraft code does not read it
    Ref<QuellinEngine::GameObject> aircraftModel;
    Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>> pathPrefabs; // each carries an airplane path
    int32_t planeCount;
    Ref<scriptrt::Array<QuellinEngine::Vector3>> formationOffsets; // plane i from the formation root
};

class AircraftData : public WeaponData
{
    SCRIPT_CLASS(AircraftData, WeaponData);

public:
    static constexpr int32_t kAircraftNameCode = 7;
    static constexpr int32_t kTorpedoPayload = 2;

    int32_t bombDamage;   // one drop
    float approachOffset; // along the heading from the point above the target; negative starts before it
    float attackRadius;   // drops are made within it
    float dropInterval;   // seconds
    int32_t dropCount;    // per flight
    int32_t payloadKind;  // 2 torpedoes, else bombs
    float torpedoRange;
    float torpedoMinDistance;
    float torpedoSpeed;
    int32_t torpedoEvadeChance;
    float cruiseAltitude;
    float cameraHeight; // added to the altitude for the camera's zoom distance

    void ctor() {}
    bool DropsTorpedoes() { return payloadKind == kTorpedoPayload; }
};
} // namespace Game
