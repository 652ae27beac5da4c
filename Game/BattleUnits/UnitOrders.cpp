#include "Game/BattleUnits/UnitOrders.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/IBattleView.h"
#include "Game/BattleUnits/AirStrikeController.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::SendMessageOptions;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;

namespace
{
namespace Names = GameNames::State::Cards;

#define CARD_NAME(function, text)                                \
    Ref<String> function()                                       \
    {                                                            \
        static const Ref<String> kept = String::FromUTF16(text); \
        return kept;                                             \
    }

CARD_NAME(OrderTargetName, Names::OrderTargetObject)
CARD_NAME(OrderSentMessage, Names::OrderSentMessage)
CARD_NAME(BuildStartedMessage, Names::BuildStartedMessages[0])
CARD_NAME(StatusRefreshMessage, Names::BuildStartedMessages[1])
CARD_NAME(FollowPointName, Names::PreviewFollowPoint)
CARD_NAME(BuildSound, Names::BuildSound)
CARD_NAME(BuildLogText, Names::BuildLogText)
CARD_NAME(PreviewSkipped, Names::PreviewSkipped)
#undef CARD_NAME

Ref<String> Number(int32_t value)
{
    return scriptrt::Box(value)->ToString();
}

// The current player's record, or null outside a battle with players.
Ref<PlayerRecord> CurrentPlayer()
{
    Ref<BattleManager> manager = BattleUnit::Manager();
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (manager == nullptr || state->players == nullptr)
        return nullptr;
    const int32_t index = manager->currentPlayer;
    if (index < 0 || index >= state->players->get_Count())
        return nullptr;
    return state->players->get_Item(index);
}

template<class F>
void ForEachView(F&& f)
{
    Ref<System::Collections::Generic::List<Ref<IBattleView>>> views = BattleUnit::Views();
    if (views == nullptr)
        return;
    for (int32_t i = 0; i < views->get_Count(); ++i)
        if (Ref<IBattleView> view = views->get_Item(i))
            f(view);
}
} // namespace

// ---- UnitBehaviourBase ----

void UnitBehaviourBase::OnEnable()
{
    BattleManager::add_RoundEnded(scriptrt::Bind<&UnitBehaviourBase::OnRoundEnded>(this));
}

void UnitBehaviourBase::OnDisable()
{
    BattleManager::remove_RoundEnded(scriptrt::Bind<&UnitBehaviourBase::OnRoundEnded>(this));
}

void UnitBehaviourBase::OnValueRecord(UnitOrderRecord record)
{
    if (unit != nullptr)
        unit->value = record.value;
}

// ---- UnitSelection ----

bool UnitSelection::Select(int32_t index)
{
    if (!S().enabled)
        return false;
    Ref<BattleManager> manager = BattleUnit::Manager();
    if (manager == nullptr || manager->units == nullptr || index < 0 || index >= manager->units->get_Count())
        return false;
    manager->SelectUnit(manager->units->get_Item(index));
    return true;
}

// ---- PreviewFollower ----

void PreviewFollower::Begin()
{
    following = true;
    LateUpdate();
}

void PreviewFollower::LateUpdate()
{
    if (!following || target == nullptr)
        return;
    Ref<Transform> own = get_transform();
    own->set_position(target->get_position());
    own->set_rotation(target->get_rotation());
}

// ---- OrderTargetHandler ----

Ref<String> OrderTargetHandler::ObjectName()
{
    return OrderTargetName();
}

Ref<OrderTargetHandler> OrderTargetHandler::Find()
{
    Ref<GameObject> object = GameObject::Find(ObjectName());
    return object == nullptr ? nullptr : object->GetComponent<OrderTargetHandler>();
}

void OrderTargetHandler::KeepPoint(Vector3 point)
{
    keptPoint = point;
    hasKeptPoint = true;
}

void OrderTargetHandler::CarryOutMove(Ref<GameObject> unitObject, Ref<UnitRecord> unit, UnitOrderRecord record)
{
    if (unitObject == nullptr || unit == nullptr)
        return;
    OrderPackage move = OrderPackage::Zeroed(AppBootstrap::get_Instance()->shellsPerSalvo);
    move.kind = OrderPackage::kShipMove;
    move.heading = record.heading;
    move.power = 1.0f;
    move.targetPosition = record.point;
    unitObject->SendMessage("ExecuteOrder"_s, scriptrt::Box(move), SendMessageOptions::DontRequireReceiver);
}

void OrderTargetHandler::CarryOutBuild(Ref<GameObject> unitObject, Ref<ShipData> buildSet, UnitOrderRecord record)
{
    if (buildSet == nullptr)
        return;
    Ref<ShipModelBuilder> builder = ShipModelBuilder::S().instance;
    if (builder == nullptr)
    {
        Debug::LogError("An order target cannot build a unit without the ship model builder"_s, get_gameObject());
        return;
    }
    Ref<GameObject> spot = GameObject::New("BuildPoint"_s);
    spot->get_transform()->set_position(hasKeptPoint ? keptPoint : record.point);
    lastBuilt = builder->BuildUnit(buildSet->kind == 0 ? ShipData::kShip : buildSet->kind, buildSet,
                                   spot->get_transform(), builtCount);
    QuellinEngine::Object::Destroy(spot);
    ++builtCount;
    hasKeptPoint = false;
}

// ---- UnitOrderRelay ----

void UnitOrderRelay::Start()
{
    state = kIdle;
    pendingOrder = 0;
    countdown = 0;
    unitAsShip = unit != nullptr && unit->IsShip() ? unit : nullptr;
    Ref<PlayerRecord> player = CurrentPlayer();
    buildSet = ShipFactory::get_Instance()->CreateShipData(kBuildSetType, false, player ? player->faction : 1);
    if (PlatformModeHolder::get_Instance()->get_Mode() == PlatformMode::kBattleRunning)
        orderTarget = OrderTargetHandler::Find();
}

void UnitOrderRelay::OnOrderReceived(UnitOrderRecord record)
{
    if (unit != nullptr)
        unit->order = record;
    state = pendingOrder;
    if (pendingOrder == kBuildOrder)
    {
        DestroyPreview();
        countdown = 3;
        Ref<BattleManager> manager = BattleUnit::Manager();
        if (manager != nullptr && manager->interactive)
        {
            Vector3 point = record.point;
            bool placed = false;
            ForEachView([&](const Ref<IBattleView>& view) {
                Vector3 rig;
                if (!placed && view->TryGetCameraRigPosition(rig))
                {
                    point = Vector3{rig.x, 0.0f, rig.z};
                    placed = true;
                }
            });
            if (manager->aimMarker != nullptr)
                manager->aimMarker->set_position(point);
            if (orderTarget != nullptr)
                orderTarget->KeepPoint(point);
        }
        if (orderTarget != nullptr)
        {
            orderTarget->CarryOutBuild(get_transform()->get_root()->get_gameObject(), buildSet, record);
            // Every build binds its own data to the unit it makes.
            Ref<PlayerRecord> player = CurrentPlayer();
            buildSet = ShipFactory::get_Instance()->CreateShipData(kBuildSetType, false, player ? player->faction : 1);
        }
    }
    else if (pendingOrder == kBuildLater)
    {
        ForEachView([](const Ref<IBattleView>& view) { view->PlaySound(BuildSound()); });
        countdown = 1;
        Debug::Log(String::Concat(BuildLogText(), Number(countdown)));
        ShowPreview();
    }
    else if (pendingOrder == kMoveOrder)
    {
        DestroyPreview();
        countdown = 3;
        if (orderTarget != nullptr)
            orderTarget->CarryOutMove(get_transform()->get_root()->get_gameObject(), unitAsShip, record);
    }
    if (idleIndicator != nullptr)
        idleIndicator->SetActive(false);
    SendToRoot(OrderSentMessage());
}

void UnitOrderRelay::BuildNow()
{
    ForEachView([](const Ref<IBattleView>& view) { view->PlaySound(BuildSound()); });
    ShowPreview();
    state = kBuildRunning;
    SendToRoot(BuildStartedMessage());
    SendToRoot(StatusRefreshMessage());
}

void UnitOrderRelay::ChooseOrderKind(int32_t kind)
{
    if (kind < kMoveOrder || kind > kBuildOrder)
    {
        Debug::LogWarning(String::Concat("A unit order kind must be 1, 2 or 3, not "_s, Number(kind)),
                          get_gameObject());
        return;
    }
    pendingOrder = kind;
}

void UnitOrderRelay::ResetOrders()
{
    if (state != kBuildRunning)
        state = kIdle;
    countdown = 0;
}

void UnitOrderRelay::TurnTick()
{
    const int32_t before = countdown;
    --countdown;
    if (before > 1)
        return;
    countdown = 0;
    if (state == kBuildRunning)
        return;
    state = kIdle;
    if (idleIndicator != nullptr)
        idleIndicator->SetActive(true);
}

void UnitOrderRelay::OnValueRecord(UnitOrderRecord record)
{
    if (unit != nullptr && record.value > unit->value)
        DestroyPreview();
    UnitBehaviourBase::OnValueRecord(record);
}

void UnitOrderRelay::ShowHeading(UnitOrderRecord record)
{
    ForEachView([&](const Ref<IBattleView>& view) { view->SetHeadingDisplay(record.heading); });
}

void UnitOrderRelay::ShowPreview()
{
    if (preview != nullptr)
        return;
    const int32_t kind = unit == nullptr ? -1 : unit->kindIndex;
    Ref<scriptrt::Array<Ref<GameObject>>> builds = orderTarget == nullptr ? nullptr : orderTarget->buildPrefabs;
    Ref<scriptrt::Array<Ref<GameObject>>> followers = orderTarget == nullptr ? nullptr : orderTarget->followerPrefabs;
    // A short list would otherwise fault on every order of this unit.
    if (builds == nullptr || kind < 0 || kind >= builds->get_Length() || (*builds)[kind] == nullptr ||
        followers == nullptr || followers->get_Length() == 0)
    {
        Debug::LogError(String::Concat(PreviewSkipped(), Number(kind)), get_gameObject());
        return;
    }
    preview = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate((*builds)[kind], previewParent));
    if (Ref<AircraftVariants> looks = preview->GetComponentInChildren<AircraftVariants>(true))
    {
        Ref<PlayerRecord> player = CurrentPlayer();
        looks->Show(player == nullptr ? 0 : player->faction);
    }
    const int32_t pick = QuellinEngine::Random::Range(0, followers->get_Length());
    if ((*followers)[pick] == nullptr)
        return;
    Ref<GameObject> follower =
        scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate((*followers)[pick], preview->get_transform()));
    if (Ref<PreviewFollower> follow = follower->GetComponent<PreviewFollower>())
    {
        Ref<Transform> point = preview->get_transform()->Find(FollowPointName());
        follow->target = point != nullptr ? point : preview->get_transform();
        follow->Begin();
    }
}

void UnitOrderRelay::DestroyPreview()
{
    if (preview == nullptr)
        return;
    QuellinEngine::Object::Destroy(preview);
    preview = nullptr;
}

void UnitOrderRelay::SendToRoot(Ref<String> message)
{
    get_transform()->get_root()->get_gameObject()->SendMessage(message, nullptr,
                                                               SendMessageOptions::DontRequireReceiver);
}
} // namespace Game

SCRIPT_REFLECT(Game::UnitOrderRecord, "Game", SCRIPT_FIELD(value), SCRIPT_FIELD(heading), SCRIPT_FIELD(point));
SCRIPT_REFLECT(Game::UnitRecord, "Game", SCRIPT_FIELD(kindIndex), SCRIPT_FIELD(shown), SCRIPT_FIELD(ship),
               SCRIPT_FIELD(order), SCRIPT_FIELD(value), SCRIPT_METHOD(ctor), SCRIPT_METHOD(IsShip));
SCRIPT_REFLECT(Game::UnitBehaviourBase, "Game", SCRIPT_FIELD(unit), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable),
               SCRIPT_METHOD(OnRoundEnded), SCRIPT_METHOD(OnValueRecord));
SCRIPT_REFLECT(Game::UnitSelection, "Game", SCRIPT_PROPERTY(Enabled), SCRIPT_METHOD(Select));
SCRIPT_REFLECT(Game::PreviewFollower, "Game", SCRIPT_FIELD(target), SCRIPT_FIELD(following), SCRIPT_METHOD(Begin),
               SCRIPT_METHOD(LateUpdate));
SCRIPT_REFLECT(Game::OrderTargetHandler, "Game", SCRIPT_FIELD(buildPrefabs), SCRIPT_FIELD(followerPrefabs),
               SCRIPT_FIELD(keptPoint), SCRIPT_FIELD(hasKeptPoint), SCRIPT_FIELD(builtCount), SCRIPT_FIELD(lastBuilt),
               SCRIPT_METHOD(Find), SCRIPT_METHOD(ObjectName), SCRIPT_METHOD(KeepPoint), SCRIPT_METHOD(CarryOutMove),
               SCRIPT_METHOD(CarryOutBuild));
SCRIPT_REFLECT(Game::UnitOrderRelay, "Game", SCRIPT_FIELD(previewParent), SCRIPT_FIELD(state), SCRIPT_FIELD(unitAsShip),
               SCRIPT_FIELD(countdown), SCRIPT_FIELD(idleIndicator), SCRIPT_FIELD(pendingOrder),
               SCRIPT_FIELD(orderTarget), SCRIPT_FIELD(buildSet), SCRIPT_FIELD(preview), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(OnOrderReceived), SCRIPT_METHOD(BuildNow), SCRIPT_METHOD(ChooseOrderKind),
               SCRIPT_METHOD(ResetOrders), SCRIPT_METHOD(TurnTick), SCRIPT_METHOD(OnRoundEnded),
               SCRIPT_METHOD(OnValueRecord), SCRIPT_METHOD(ShowHeading), SCRIPT_METHOD(ShowPreview));
