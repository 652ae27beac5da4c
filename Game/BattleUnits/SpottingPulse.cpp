#include "Game/BattleUnits/SpottingPulse.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Physics.h"
#include "scriptrt/Reflect.h"

namespace Game
{
Ref<System::String> SpottingPulse::SpottedMessage()
{
    return "UpdateVisibility"_s;
}

void SpottingPulse::Start()
{
    effect = GetComponent<FogOfWarRevealer>();
    turnsLeft = 2;
    if (effect == nullptr)
        return;
    effect->revealing = true;
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    // Units the battle hides sit on the hidden-unit layer: those are the ones a pulse is for.
    int32_t mask = BattleUnit::UnitLayerMask();
    if (central != nullptr)
        mask |= 1 << (((central->layer3 % 32) + 32) % 32);
    Ref<scriptrt::Array<Ref<QuellinEngine::Collider>>> near =
        QuellinEngine::Physics::OverlapSphere(get_transform()->get_position(), effect->radii.y, mask);
    for (int32_t i = 0; near != nullptr && i < near->get_Length(); ++i)
    {
        Ref<QuellinEngine::Collider> collider = (*near)[i];
        if (collider == nullptr || !collider->get_gameObject()->CompareTag("Unit"_s))
            continue;
        Ref<BattleUnit> unit = collider->get_transform()->get_root()->GetComponent<BattleUnit>();
        if (unit == nullptr || unit->data == nullptr || unit->IsOutOfPlay())
            continue;
        if (unit->data->kind != ShipData::kShip || !unit->data->canDive || unit->depth == 0)
            continue;
        Ref<PlayerRecord> owner = unit->Owner();
        if (owner == nullptr || manager == nullptr || owner->side == manager->currentSide)
            continue;
        unit->get_gameObject()->SendMessage(SpottedMessage(), scriptrt::Box(true),
                                            QuellinEngine::SendMessageOptions::DontRequireReceiver);
    }
}

void SpottingPulse::OnEnable()
{
    BattleManager::add_RoundEnded(scriptrt::Bind<&SpottingPulse::CountDown>(this));
    BattleManager::add_TeamChanged(scriptrt::Bind<&SpottingPulse::RefreshOwnerFlag>(this));
}

void SpottingPulse::OnDisable()
{
    BattleManager::remove_RoundEnded(scriptrt::Bind<&SpottingPulse::CountDown>(this));
    BattleManager::remove_TeamChanged(scriptrt::Bind<&SpottingPulse::RefreshOwnerFlag>(this));
}

void SpottingPulse::CountDown(bool)
{
    if (turnsLeft-- <= 1)
        QuellinEngine::Object::Destroy(get_gameObject());
}

void SpottingPulse::RefreshOwnerFlag()
{
    if (effect == nullptr)
        return;
    Ref<BattleManager> manager = BattleManager::Existing();
    effect->revealing = manager != nullptr && ownerIndex == manager->currentSide;
    effect->RefreshSight();
}
} // namespace Game

SCRIPT_REFLECT(Game::SpottingPulse, "Game", SCRIPT_FIELD(ownerIndex), SCRIPT_FIELD(effect), SCRIPT_FIELD(turnsLeft),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(CountDown),
               SCRIPT_METHOD(RefreshOwnerFlag));
