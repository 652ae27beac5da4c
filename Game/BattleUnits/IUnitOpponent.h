#pragma once
// IUnitOpponent: the computer opponent as the battle units see it. The opponent's controller
// registers itself with the units (`BattleUnit::S().opponent`); with none registered the units
// skip these steps. Units call it only for units the computer controls.
//
//     BattleUnit::S().opponent = Ref<IUnitOpponent>(controller);
//     ...  // a computer unit selected -> controller->BeginUnitTurn(selection)
#include "Game/BattleUnits/BattleRecords.h"
#include "scriptrt/Object.h"

namespace Game
{
class IUnitOpponent : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IUnitOpponent);

public:
    // A unit of the computer was selected: plan and give its orders.
    virtual void BeginUnitTurn(ObjectSelectionPackage selection) = 0;
    // A move of the computer's unit ended (or was refused): carry on with its turn.
    virtual void ResumeAfterDelay() = 0;
    // A weapon order of the computer's unit ended: it may fire again or end.
    virtual void ResumeFiring() = 0;
    // An aircraft order of the computer's unit ended: its actions are over.
    virtual void EndUnitActions() = 0;
    // The computer's shot bookkeeping, which the shells write: the last shot hit a ship, and the
    // shots aimed since the last one that did damage.
    virtual bool get_lastShotHit() { return false; }
    virtual void set_lastShotHit(bool value) {}
    virtual int32_t get_shotCount() { return 0; }
    virtual void set_shotCount(int32_t value) {}
};
} // namespace Game
