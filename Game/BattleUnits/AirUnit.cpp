#include "Game/BattleUnits/AirUnit.h"

#include "Game/BattleFlow/BattleManager.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Quaternion.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void AirUnit::OnEnable()
{
    BattleManager::add_RoundEnded(scriptrt::Bind<&AirUnit::OnRoundEnded>(this));
    BattleManager::add_TeamChanged(scriptrt::Bind<&AirUnit::OnTeamChanged>(this));
}

void AirUnit::OnDisable()
{
    BattleManager::remove_RoundEnded(scriptrt::Bind<&AirUnit::OnRoundEnded>(this));
    BattleManager::remove_TeamChanged(scriptrt::Bind<&AirUnit::OnTeamChanged>(this));
}

void AirUnit::OnRoundEnded(bool)
{
    const int32_t before = roundsLeft--;
    if (before <= 1)
        QuellinEngine::Object::Destroy(get_gameObject());
}

void AirUnit::OnTeamChanged()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    friendly = manager != nullptr && side == manager->currentSide;
}

Ref<AirUnit> AirUnitLauncher::Instantiate(QuellinEngine::Vector3 position)
{
    if (airUnitPrefab == nullptr)
    {
        QuellinEngine::Debug::LogError("AirUnitLauncher: no air-unit prefab; nothing is launched"_s);
        return nullptr;
    }
    Ref<QuellinEngine::GameObject> object = QuellinEngine::Object::Instantiate<QuellinEngine::GameObject>(
        airUnitPrefab, position, QuellinEngine::Quaternion::get_identity());
    object->SetActive(true); // a prefab kept inactive in the scene still launches a flying unit
    Ref<AirUnit> unit = object->GetComponent<AirUnit>();
    return unit != nullptr ? unit : object->AddComponent<AirUnit>();
}

Ref<QuellinEngine::GameObject> AirUnitLauncher::Launch(QuellinEngine::Vector3 position)
{
    Ref<AirUnit> unit = Instantiate(position);
    if (unit == nullptr)
        return nullptr;
    Ref<BattleManager> manager = BattleManager::Existing();
    unit->side = manager == nullptr ? 0 : manager->currentSide;
    unit->roundsLeft = rounds;
    unit->OnTeamChanged();
    return unit->get_gameObject();
}
} // namespace Game

SCRIPT_REFLECT(Game::AirUnit, "Game", SCRIPT_FIELD(side), SCRIPT_FIELD(roundsLeft), SCRIPT_FIELD(friendly),
               SCRIPT_METHOD(OnRoundEnded), SCRIPT_METHOD(OnTeamChanged));
SCRIPT_REFLECT(Game::AirUnitLauncher, "Game", SCRIPT_FIELD(airUnitPrefab), SCRIPT_FIELD(rounds));
