#pragma once
// ScriptedOpening: a scripted scene's first move. When the run gives the opening's preferences
// (a heading in degrees relative to the ship, and a power slider value 0..1, normally on the
// command line: -OpeningHeading 0 -OpeningPower 1), the unit that acts first in the battle is
// steered by them through the battle manager's order operations, whoever controls it; its turn
// ends when the move has ended, and every later turn is played as usual. Without the preferences
// it does nothing.
//
// It stands between the units and the computer opponent: at start it takes the opponent's place
// (BattleUnit::S().opponent) and passes every call on, except those of the steered turn.
#include <cstdint>

#include "Game/BattleUnits/IUnitOpponent.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class ScriptedOpening : public QuellinEngine::CodeBehaviour, public IUnitOpponent
{
    SCRIPT_CLASS(ScriptedOpening, QuellinEngine::CodeBehaviour);

public:
    float heading;
    float power;
    bool armed;    // the preferences were given and the first turn has not begun
    bool steering; // the steered move is under way
    Ref<IUnitOpponent> inner;

    void Start();
    void OnDestroy();

    void BeginUnitTurn(ObjectSelectionPackage selection) override;
    void ResumeAfterDelay() override;
    void ResumeFiring() override;
    void EndUnitActions() override;
    bool get_lastShotHit() override { return inner != nullptr && inner->get_lastShotHit(); }
    void set_lastShotHit(bool value) override
    {
        if (inner != nullptr)
            inner->set_lastShotHit(value);
    }
    int32_t get_shotCount() override { return inner == nullptr ? 0 : inner->get_shotCount(); }
    void set_shotCount(int32_t value) override
    {
        if (inner != nullptr)
            inner->set_shotCount(value);
    }

    // The preference `key` as a number; false when it is missing or not a number.
    static bool ReadPreference(Ref<System::String> key, float& value);
};
} // namespace Game
