#include "Game/BattleUnits/BattleUnit.h"

#include "Game/BattleFlow/BattleManager.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void BattleUnit::Awake()
{
    awaitingTurn = true;
}

void BattleUnit::OnEnable()
{
    BattleManager::add_RoundEnded(scriptrt::Bind<&BattleUnit::ResetTurn>(this));
}

void BattleUnit::OnDisable()
{
    BattleManager::remove_RoundEnded(scriptrt::Bind<&BattleUnit::ResetTurn>(this));
}

int32_t BattleUnit::Initiative() const
{
    if (data == nullptr || data->extra == nullptr)
        return 0;
    return data->extra->cost;
}

int32_t BattleUnit::WeaponCount() const
{
    return weapons == nullptr ? 0 : weapons->get_Length();
}

int32_t BattleUnit::AircraftLauncherCount() const
{
    return aircraftLaunchers == nullptr ? 0 : aircraftLaunchers->get_Length();
}

Ref<QuellinEngine::GameObject> BattleUnit::SelectWeapon(int32_t index)
{
    if (index < 0 || index >= WeaponCount() || (*weapons)[index] == nullptr)
        return nullptr;
    return (*weapons)[index]->get_gameObject();
}

Ref<QuellinEngine::GameObject> BattleUnit::SelectAircraft(int32_t index)
{
    if (index < 0 || index >= AircraftLauncherCount() || (*aircraftLaunchers)[index] == nullptr)
        return nullptr;
    return (*aircraftLaunchers)[index]->get_gameObject();
}

void BattleUnit::ResetTurn(bool)
{
    awaitingTurn = true;
}

void BattleUnit::TurnTick()
{
    if (outOfActionTurns > 0 && --outOfActionTurns == 0)
        state = kNormal;
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleUnit, "Game", SCRIPT_FIELD(state), SCRIPT_FIELD(outOfActionTurns),
               SCRIPT_FIELD(awaitingTurn), SCRIPT_FIELD(weapons), SCRIPT_FIELD(aircraftLaunchers), SCRIPT_FIELD(data),
               SCRIPT_METHOD(Initiative), SCRIPT_METHOD(SelectWeapon), SCRIPT_METHOD(SelectAircraft),
               SCRIPT_METHOD(ResetTurn), SCRIPT_METHOD(TurnTick));
