#include "Game/BattleUnits/PowerUp.h"

#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/AirStrikeController.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PlayerRecord.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

namespace
{
constexpr int32_t kTwoPlayerMode = 2;
constexpr int32_t kOnlineMode = 3;
constexpr int32_t kStrikeAircraft = 1;
constexpr int32_t kFlyoverAircraft = 2;

Ref<String> KindName(int32_t kind)
{
    switch (kind)
    {
        case PowerUp::kAirStrike: return "AirStrike"_s;
        case PowerUp::kDropObject: return "Minefield"_s;
        case PowerUp::kSabotage: return "Sabotage"_s;
        case PowerUp::kRadar: return "Radar"_s;
        case PowerUp::kRepair: return "Repair"_s;
        case PowerUp::kFlyover: return "Flyover"_s;
        default: return "None"_s;
    }
}

Ref<String> UnitName(const Ref<GameObject>& object)
{
    Ref<BattleUnit> unit = object == nullptr ? nullptr : object->GetComponent<BattleUnit>();
    if (unit != nullptr && unit->data != nullptr && unit->data->name != nullptr)
        return unit->data->name;
    return object == nullptr ? ""_s : object->get_name();
}
} // namespace

Ref<String> PowerUp::SabotageMessage()
{
    return "Disable"_s;
}
Ref<String> PowerUp::RadarMessage()
{
    return "EnableRangeGrid"_s;
}
Ref<String> PowerUp::RepairMessage()
{
    return "Repair"_s;
}
Ref<String> PowerUp::SoundFor(int32_t kind)
{
    return String::Concat("PowerUp"_s, KindName(kind));
}
Ref<String> PowerUp::InstructionTerm(int32_t kind)
{
    return String::Concat("PowerUpHint_"_s, KindName(kind));
}
Ref<String> PowerUp::UsedTerm(int32_t kind)
{
    return String::Concat("PowerUpUsed_"_s, KindName(kind));
}

Ref<String> PowerUp::OutsideAreaTerm()
{
    return "PowerUpRefused_OutsideArea"_s;
}
Ref<String> PowerUp::EnemyTargetTerm()
{
    return "PowerUpRefused_EnemyTarget"_s;
}
Ref<String> PowerUp::OwnTargetTerm()
{
    return "PowerUpRefused_OwnTarget"_s;
}

Ref<String> PowerUp::RefusalFor(QuellinEngine::Vector3 point)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return nullptr;
    if (kind == kAirStrike || kind == kDropObject || kind == kFlyover)
    {
        QuellinEngine::Vector2 area;
        if (ShipHull::TryGetBattleArea(area) && (std::fabs(point.x) > area.x || std::fabs(point.z) > area.y))
            return OutsideAreaTerm();
        return nullptr;
    }
    if (kind != kSabotage && kind != kRadar && kind != kRepair)
        return nullptr;
    const bool wantsEnemy = kind == kSabotage;
    Ref<GameObject> target = manager->selectedObject;
    Ref<BattleUnit> unit = target == nullptr ? nullptr : target->GetComponent<BattleUnit>();
    Ref<List<Ref<PlayerRecord>>> players = AppBootstrap::get_Instance()->players;
    auto sideOf = [&](int32_t player) {
        return players != nullptr && player >= 0 && player < players->get_Count() && players->get_Item(player)
                   ? players->get_Item(player)->side
                   : -1;
    };
    if (unit == nullptr || unit->data == nullptr || unit->IsOutOfPlay())
        return wantsEnemy ? EnemyTargetTerm() : OwnTargetTerm();
    const bool enemy = sideOf(unit->data->owner) != sideOf(manager->currentPlayer);
    if (enemy != wantsEnemy)
        return wantsEnemy ? EnemyTargetTerm() : OwnTargetTerm();
    return nullptr;
}

int32_t PowerUp::ChooseRandomKind()
{
    Ref<AchievementManager> achievements = AchievementManager::get_Instance();
    auto unlocked = [&](int32_t id) { return achievements != nullptr && achievements->IsUnlocked(id); };
    int32_t candidates[kKindCount];
    int32_t count = 0;
    for (int32_t i = 0; i + 1 < kKindCount; ++i)
    {
        switch (i)
        {
            case 0:
                if (unlocked(302))
                    candidates[count++] = kAirStrike;
                break;
            case 1:
                if (unlocked(301))
                    candidates[count++] = kDropObject;
                break;
            case 2:
                if (unlocked(303))
                    candidates[count++] = kSabotage;
                break;
            case 3: candidates[count++] = kRadar; break;
            case 4:
                if (unlocked(300))
                    candidates[count++] = kRepair;
                break;
            default: candidates[count++] = i + 1; break;
        }
    }
    return candidates[QuellinEngine::Random::Range(0, count)];
}

void PowerUp::Start()
{
    if (randomKind)
        kind = ChooseRandomKind();
    airStrikes = AirStrikeController::Find();
}

Ref<AirStrikeController> PowerUp::Strikes()
{
    if (airStrikes == nullptr)
        airStrikes = AirStrikeController::Find();
    return airStrikes;
}

void PowerUp::OnTriggerEnter(Ref<QuellinEngine::Collider> other)
{
    if (collectedBy != -1 || other == nullptr)
        return;
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return;
    if (AppBootstrap::get_Instance()->gameMode == kOnlineMode && !manager->interactive)
        return;
    if (!other->get_gameObject()->CompareTag("Unit"_s))
        return;
    manager->CollectPowerUp(this);
    get_gameObject()->SetActive(false);
}

void PowerUp::Activate()
{
    active = true;
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager == nullptr)
        return;
    manager->OnObjectSelected(ObjectSelectionPackage{});
    manager->SetSpecialObject(this);
    // No unit is its target until one is chosen: the order goes to a place until then.
    manager->order.targetIndex = -1;
    if (manager->interactive && kind >= kAirStrike && kind <= kFlyover)
    {
        Ref<String> term = InstructionTerm(kind);
        ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->ShowUnitMessage(term); });
    }
}

void PowerUp::SetOrder(OrderPackage order)
{
    lastOrder = order;
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager != nullptr)
        ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->SetHeadingDisplay(order.heading); });
}

void PowerUp::OnSelection(ObjectSelectionPackage)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager != nullptr && manager->selectedUnit != nullptr && manager->selectedUnit->data != nullptr)
        manager->order.targetIndex = manager->selectedUnit->data->unitId;
}

void PowerUp::Execute(OrderPackage order)
{
    Use(order);
}

void PowerUp::Announce(Ref<String> notice)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager != nullptr && manager->interactive && AppBootstrap::get_Instance()->gameMode != kTwoPlayerMode)
    {
        if (Ref<AchievementManager> achievements = AchievementManager::get_Instance())
            achievements->RecordPowerUpUsed(kind);
        return;
    }
    if (manager != nullptr && notice != nullptr)
        ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->ShowUnitMessage(notice); });
}

void PowerUp::Use(OrderPackage order)
{
    lastOrder = order;
    active = false;
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<GameObject> target = manager == nullptr ? nullptr : manager->selectedObject;
    auto play = [&](int32_t k) {
        Ref<String> sound = SoundFor(k);
        if (manager != nullptr)
            ForEachView(manager->views, [&](const Ref<IBattleView>& v) { v->PlaySound(sound); });
    };
    auto missingTarget = [&]() {
        QuellinEngine::Debug::LogWarning(
            String::Concat("Power-up "_s, KindName(kind), " used without a selected target"_s), get_gameObject());
    };
    switch (kind)
    {
        case kAirStrike:
            if (Ref<AirStrikeController> strikes = Strikes())
                strikes->LaunchStrike(nullptr, ShipFactory::CreateAircraftData(kStrikeAircraft), order);
            else
                QuellinEngine::Debug::LogError("Power-up air strike: the scene has no AirStrikeController"_s);
            break;
        case kDropObject:
        {
            Ref<AppBootstrap> state = AppBootstrap::get_Instance();
            Ref<String> player;
            if (manager != nullptr && state->players != nullptr && manager->currentPlayer >= 0 &&
                manager->currentPlayer < state->players->get_Count() &&
                state->players->get_Item(manager->currentPlayer) != nullptr)
                player = state->players->get_Item(manager->currentPlayer)->name;
            Announce(
                String::Concat(player == nullptr ? ""_s : player, AirStrikeController::Separator(), UsedTerm(kind)));
            play(kind);
            if (dropPrefab != nullptr && manager != nullptr)
                QuellinEngine::Object::Instantiate(dropPrefab, manager->order.targetPosition,
                                                   QuellinEngine::Quaternion::get_identity());
            break;
        }
        case kSabotage:
            if (target == nullptr)
            {
                missingTarget();
                break;
            }
            Announce(String::Concat(UnitName(target), AirStrikeController::Separator(), UsedTerm(kind)));
            target->SendMessage(SabotageMessage(), nullptr, QuellinEngine::SendMessageOptions::RequireReceiver);
            play(kind);
            break;
        case kRadar:
            if (target == nullptr)
            {
                missingTarget();
                if (manager != nullptr)
                    manager->ClearSelection();
                break;
            }
            Announce(nullptr);
            target->SendMessage(RadarMessage(), nullptr, QuellinEngine::SendMessageOptions::RequireReceiver);
            if (manager != nullptr)
                manager->ClearSelection();
            break;
        case kRepair:
            if (target == nullptr)
            {
                missingTarget();
                break;
            }
            Announce(String::Concat(UsedTerm(kind), AirStrikeController::Separator(), UnitName(target)));
            target->SendMessage(RepairMessage(), scriptrt::Box(AirStrikeController::T().repairAmount),
                                QuellinEngine::SendMessageOptions::RequireReceiver);
            play(kind);
            if (manager != nullptr)
                manager->ClearSelection();
            break;
        case kFlyover:
            Announce(nullptr);
            if (Ref<AirStrikeController> strikes = Strikes())
                strikes->LaunchFlyover(nullptr, ShipFactory::CreateAircraftData(kFlyoverAircraft), order);
            else
                QuellinEngine::Debug::LogError("Power-up flyover: the scene has no AirStrikeController"_s);
            break;
        default: break;
    }
    if (manager != nullptr)
        manager->RemovePowerUp(this);
}
} // namespace Game

SCRIPT_REFLECT(Game::PowerUp, "Game", SCRIPT_FIELD(collectedBy), SCRIPT_FIELD(kind), SCRIPT_FIELD(randomKind),
               SCRIPT_FIELD(active), SCRIPT_FIELD(lastOrder), SCRIPT_FIELD(dropPrefab), SCRIPT_FIELD(airStrikes),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(OnTriggerEnter), SCRIPT_METHOD(Activate), SCRIPT_METHOD(SetOrder),
               SCRIPT_METHOD(Execute), SCRIPT_METHOD(OnSelection), SCRIPT_METHOD(Use), SCRIPT_METHOD(ChooseRandomKind),
               SCRIPT_METHOD(RefusalFor), SCRIPT_METHOD(OutsideAreaTerm), SCRIPT_METHOD(EnemyTargetTerm),
               SCRIPT_METHOD(OwnTargetTerm));
