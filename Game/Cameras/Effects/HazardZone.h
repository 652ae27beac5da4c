#pragma once
// HazardZone: a trigger volume on the sea with floating objects that bob up and down. While the
// unit whose turn it is sails through it, every `minTravelSq` (squared world units) of travel is a
// roll: half of the rolls spawn the zone's effect (pooled) near the unit and deal it the central
// state's hazard damage (15) plus -5..4 through the battle's normal damage delivery.
//
//     Ref<HazardZone> zone = volume->AddComponent<HazardZone>();   // volume: a trigger collider
//     zone->effectPrefab = splash;  zone->floatingObjects = mines;  // bobbing starts at Start
//
// A null `effectPrefab` spawns nothing but still deals the damage at the roll's point; a null
// floating object is skipped; each is reported once per zone. Main thread only.
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"

namespace Game
{
using scriptrt::Ref;

class HazardZone : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HazardZone, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> effectPrefab;
    Ref<scriptrt::Array<Ref<QuellinEngine::Transform>>> floatingObjects;
    float minTravelSq; // squared world units between rolls; default 1200 (about 34.6)
    QuellinEngine::Vector3 lastPosition;
    bool missingPrefabReported;

    void ctor() { minTravelSq = 1200.0f; }
    void Start();
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other);
    void OnTriggerStay(Ref<QuellinEngine::Collider> other);

    // One roll at the unit's `position` for `unit` (the collider's root object): r in -5..4;
    // from 0 up, the effect at position + (5r, -2r, 5r) and the damage there.
    void Roll(QuellinEngine::Vector3 position, Ref<QuellinEngine::GameObject> unit);

private:
    // The collider carries the hazard tag and belongs to the battle's active unit.
    static bool IsActiveUnit(const Ref<QuellinEngine::Collider>& other);
};
} // namespace Game
