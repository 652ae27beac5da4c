#pragma once
// AirUnit and AirUnitLauncher: an air unit stays over a point of the battle area for a number of
// rounds on behalf of one side; the scene's one launcher places them.
//
//     Ref<GameObject> unit = launcher->Launch(order.targetPosition);  // side := the current side
//     // each RoundEnded: roundsLeft - 1; destroyed once the count before was 1 or less
//
// `friendly` follows TeamChanged: whether the unit's side is the side now playing (what its
// effect shows). Main thread only.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector3.h"

namespace Game
{
using scriptrt::Ref;

class AirUnit : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AirUnit, QuellinEngine::CodeBehaviour);

public:
    int32_t side;
    int32_t roundsLeft;
    bool friendly;

    void ctor() {}
    void OnEnable();
    void OnDisable();
    void OnRoundEnded(bool newRound);
    void OnTeamChanged();
};

class AirUnitLauncher : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AirUnitLauncher, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> airUnitPrefab;
    int32_t rounds; // rounds a launched unit stays

    void ctor() { rounds = 3; }
    // An air unit at `position` (world space, identity rotation) for the battle's current side;
    // null with one error when there is no prefab.
    Ref<QuellinEngine::GameObject> Launch(QuellinEngine::Vector3 position);
    // The instance of the prefab at `position`, with an AirUnit component, before side and rounds
    // are given.
    Ref<AirUnit> Instantiate(QuellinEngine::Vector3 position);
};
} // namespace Game
