#pragma once
// BattleControlsNetwork: the battle controls as the match's receivers reach them. The battle
// scene's BattleControls makes one when it wakes and registers it (`OnlineBattle::S().controls`),
// so the peer's actions replay through the controls' ...FromNetwork operations and the host's
// crates arrive through SpawnNetworkObjects.
//
//     OnlineBattle::S().controls->Fire();   // the peer fired: BattleControls::FireFromNetwork
#include <cstdint>

#include "Game/BattleFlow/Online/OnlineBattle.h"
#include "Game/BattleUnits/Hud/BattleControls.h"

namespace Game
{
class BattleControlsNetwork : public System::Object, public IBattleControls
{
    SCRIPT_CLASS(BattleControlsNetwork, System::Object);

public:
    Ref<BattleControls> controls;
    void ctor() {}

    void Fire() override;
    void SelectTurret(int32_t index) override;
    void SelectSecondary(int32_t index) override;
    void SelectionAction(int32_t which) override;
    void SelectUnit(int32_t unitIndex) override;
    void Surrender() override;
    void SpawnNetworkObjects(Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records) override;
};
} // namespace Game
