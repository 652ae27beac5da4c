#pragma once
// UnitSaveState: the saved state of one battle unit. The battle manager fills one per unit of its
// unit list; a saved battle keeps the list and an online match sends it as JSON text. A new
// record is all zero, false or null (a zero rotation, not the identity: the filler sets it).
//
//     Ref<UnitSaveState> state = UnitSaveState::New();
//     Ref<String> text = JsonUtility::ToJson(state);
#include <cstdint>

#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace Game
{
class UnitSaveState : public System::Object
{
    SCRIPT_CLASS(UnitSaveState, System::Object);

public:
    static constexpr int32_t kGone = 3; // the state of a unit whose object no longer exists

    int32_t unitId;
    int32_t state;
    int32_t health;
    int32_t maxSpeed;
    int32_t turningArc;
    QuellinEngine::Vector3 position;
    QuellinEngine::Quaternion rotation;
    int32_t depth;
    bool weaponsBlocked;
    bool hasMoved;
    int32_t outOfActionTurns;
    int32_t aircraftLaunches;
    bool awaitingTurn;
    bool markFlag;
    bool revealed;
    float savedHeading;
    float savedPower;
    float savedSpeed;
    bool hasCollided;
    bool reservedFlag; // never written by saving nor read by restoring
    bool outOfAreaWarned;

    void ctor() {}
};
} // namespace Game
