// The match manager. Sections, each under its banner:
//   [Core]             construction, Awake, the queries, sending, the battle-start hand-shake
//   [Client events]    the multiplayer client's events
//   [Battle relay]     the battle messages, senders and receivers
//   [State check]      the battle state sent at a hand-over, and its check on the other device
//   [Room]             roster, settings from host to guest, start
//   [Fleets]           the fleet exchange and the count that loads the level
//   [Chat]             chat lines and the typing flag
//   [Connection watch] keep-alive, recovery, the scene set-up, giving up, the menu wait
#include "Game/Online/Match/MatchNetworkManager.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/BattleFlow/BattleSetup.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/ShipTransfer.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Online/Match/RoomBattleWatcher.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WaitForEndOfFrame.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptAPI/WaitForUnscaledSeconds.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/GC.h"
#include "scriptrt/Guid.h"

namespace Game
{
using Multiplayer::CallTarget;
using Multiplayer::MultiplayerNetwork;
using Multiplayer::ObjectArray;
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

namespace
{
template<class... V>
Ref<ObjectArray> Args(const V&... values)
{
    Ref<ObjectArray> args = ObjectArray::New(int32_t(sizeof...(V)));
    int32_t i = 0;
    ((void)((*args)[i++] = scriptrt::Box(values)), ...);
    return args;
}
Ref<ObjectArray> NoArgs()
{
    return ObjectArray::New(0);
}

std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? std::string() : s->ToUTF8();
}

template<class L>
int32_t Count(const L& list)
{
    return list == nullptr ? 0 : list->get_Count();
}

Ref<List<Ref<PlayerRecord>>> Players()
{
    return AppBootstrap::get_Instance()->players;
}

// The battle manager of a running battle scene, or null.
Ref<BattleManager> Battle()
{
    return BattleManager::Existing();
}

// The units' turrets in unit then mount order, as both devices list them.
scriptrt::vector<Ref<Turret>> BattleTurrets(const Ref<BattleManager>& manager)
{
    scriptrt::vector<Ref<Turret>> turrets;
    if (manager == nullptr)
        return turrets;
    for (int32_t i = 0; i < Count(manager->unitComponents); ++i)
    {
        Ref<BattleUnit> unit = manager->unitComponents->get_Item(i);
        if (unit == nullptr || unit->weapons == nullptr)
            continue;
        for (const Ref<Turret>& turret : *unit->weapons)
            turrets.push_back(turret);
    }
    return turrets;
}

// The texts of the connection panel: lost once heard, else waiting for the opponent.
Ref<String> PanelTitle(bool heard)
{
    return OnlineServices::Translate(heard ? "ConnectionLostTitle"_s : "WaitingForOpponentTitle"_s);
}
Ref<String> PanelText(bool heard)
{
    return OnlineServices::Translate(heard ? "ConnectionLostText"_s : "WaitingForOpponentText"_s);
}
} // namespace

// ---- [Core] ----

void MatchNetworkManager::ctor()
{
    BattleSyncRound = 1;
    RecoveryAttempts = kDefaultRecoveryAttempts;
}

void MatchNetworkManager::Awake()
{
    QuellinEngine::Application::set_runInBackground(true);
    QuellinEngine::Object::DontDestroyOnLoad(Ref<QuellinEngine::Object>(get_gameObject()));
    AppBootstrap::get_Instance()->matchNetwork = Ref<IMatchNetwork>(this);
    BattleManager::S().relay = Ref<IBattleRelay>(this);
    get_View()->set_viewID(kViewId);
    sceneLoaded = scriptrt::Bind<&MatchNetworkManager::OnSceneLoaded>(Ref<MatchNetworkManager>(this));
    QuellinEngine::SceneManagement::SceneManager::add_sceneLoaded(sceneLoaded);
    // Development: how long a dropped peer is waited for (the -OnlineRecoveryAttempts switch).
    Ref<String> attemptsKey = "OnlineRecoveryAttempts"_s;
    const std::string attempts = QuellinEngine::PlayerPrefs::HasKey(attemptsKey)
                                     ? Utf8(QuellinEngine::PlayerPrefs::GetString(attemptsKey, ""_s))
                                     : std::string();
    if (!attempts.empty())
    {
        char* end = nullptr;
        const long n = std::strtol(attempts.c_str(), &end, 10);
        if (end != attempts.c_str() && *end == '\0' && n > 0 && n < 100000)
            RecoveryAttempts = int32_t(n);
        else
            Warn("-OnlineRecoveryAttempts wants a positive whole number, not \"" + attempts + "\"; " +
                 std::to_string(RecoveryAttempts) + " stays");
    }
}

void MatchNetworkManager::OnDestroy()
{
    if (sceneLoaded != nullptr)
        QuellinEngine::SceneManagement::SceneManager::remove_sceneLoaded(sceneLoaded);
    sceneLoaded = nullptr;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state != nullptr && state->matchNetwork != nullptr && state->matchNetwork.object() == this)
        state->matchNetwork = nullptr;
    if (BattleManager::S().relay != nullptr && BattleManager::S().relay.object() == this)
        BattleManager::S().relay = nullptr;
}

bool MatchNetworkManager::IsMasterClient()
{
    return MultiplayerNetwork::get_isMasterClient();
}

bool MatchNetworkManager::IsConnectedAndReady()
{
    return MultiplayerNetwork::get_connectedAndReady();
}

bool MatchNetworkManager::IsInRoom()
{
    return MultiplayerNetwork::get_inRoom();
}

int32_t MatchNetworkManager::Mode()
{
    return PlatformModeHolder::get_Instance()->get_Mode();
}

bool MatchNetworkManager::IsOnOnlineMenu()
{
    if (Mode() != PlatformMode::kMenu)
        return false;
    Ref<IMenuScreens> menus = OnlineServices::S().menus;
    return menus != nullptr && menus->get_CurrentScreen() == 10;
}

int32_t MatchNetworkManager::GetRoomPlayerCount()
{
    return MultiplayerNetwork::get_playerList()->get_Length();
}

int32_t MatchNetworkManager::OppositeSide(int32_t side)
{
    switch (side)
    {
        case 0: return 1;
        case 1: return 3;
        case 2: return 4;
        case 3: return 1;
        case 4: return 2;
        default: return 0;
    }
}

Ref<Multiplayer::MultiplayerView> MatchNetworkManager::get_View()
{
    if (View == nullptr)
    {
        View = GetComponent<Multiplayer::MultiplayerView>();
        if (View == nullptr)
            View = get_gameObject()->AddComponent<Multiplayer::MultiplayerView>();
    }
    return View;
}

void MatchNetworkManager::JoinGame(Ref<String> roomName)
{
    BackendClient::get_Instance()->JoinGame(roomName);
}

void MatchNetworkManager::RememberOpponents()
{
    Ref<BackendClient> backend = BackendClient::get_Instance();
    backend->RememberRecentPlayers(backend->MatchPlayers);
}

double MatchNetworkManager::Now()
{
    return double(QuellinEngine::Time::get_unscaledTime());
}

void MatchNetworkManager::Log(const std::string& line)
{
    Debug::Log(String::FromUTF8("[online] " + line));
}

void MatchNetworkManager::Warn(const std::string& line)
{
    Debug::LogWarning(String::FromUTF8("[online] " + line));
}

Ref<String> MatchNetworkManager::Text(const std::string& text)
{
    return String::FromUTF8(text);
}

void MatchNetworkManager::Send(const char* method, CallTarget target, Ref<ObjectArray> args)
{
    get_View()->RPC(String::FromUTF8(method), target, args);
}

int32_t MatchNetworkManager::PeerSender()
{
    const int32_t sender = View == nullptr ? 0 : View->get_CallSender();
    if (sender <= 0 || !MultiplayerNetwork::get_inRoom())
        return 0;
    Ref<Multiplayer::MultiplayerPlayer> local = MultiplayerNetwork::get_player();
    return local != nullptr && local->get_ID() == sender ? 0 : sender;
}

bool MatchNetworkManager::PeerHoldsTheTurn(const char* what)
{
    const int32_t sender = PeerSender();
    Ref<BattleManager> battle = Battle();
    if (sender == 0 || battle == nullptr || AppBootstrap::get_Instance()->gameMode != 3 ||
        battle->onlinePlayerIndex != battle->currentPlayer)
        return true;
    Warn(std::string(what) + " of actor " + std::to_string(sender) + " in this device's turn was dropped");
    return false;
}

bool MatchNetworkManager::SentByActor(int32_t actorNumber, const char* what)
{
    const int32_t sender = PeerSender();
    if (sender == 0 || sender == actorNumber)
        return true;
    Warn(std::string(what) + " naming actor " + std::to_string(actorNumber) + " but sent by actor " +
         std::to_string(sender) + " was dropped");
    return false;
}

bool MatchNetworkManager::SentByHost(const char* what)
{
    const int32_t sender = PeerSender();
    Ref<Multiplayer::MultiplayerPlayer> master = MultiplayerNetwork::get_masterClient();
    if (sender == 0 || (master != nullptr && master->get_ID() == sender))
        return true;
    Warn(std::string(what) + " from actor " + std::to_string(sender) + ", who is not the host, was dropped");
    return false;
}

void MatchNetworkManager::ClearBattleSync()
{
    BattleSyncDone = false;
    BattleSyncRound = 1;
    BattleSyncStep = 0;
    waitingForPeer = false;
    if (BattleSyncList == nullptr)
        BattleSyncList = List<int32_t>::New();
    BattleSyncList->Clear();
}

void MatchNetworkManager::ResetBattleSync()
{
    ClearBattleSync();
    StartBattleSync();
}

// Neither device may act before the other has built its lists: each says it is ready for this
// round and waits for the peer's ready of the same round (which may have come first).
void MatchNetworkManager::StartBattleSync()
{
    if (BattleSyncDone)
        return;
    if (BattleSyncList == nullptr)
        BattleSyncList = List<int32_t>::New();
    BattleSyncStep = 1;
    if (BattleSyncList->Contains(BattleSyncRound))
    {
        BattleSyncDone = true;
        waitingForPeer = false;
        SendBattleReady();
        Log("both devices are ready for the battle");
        return;
    }
    waitingForPeer = true;
    SendBattleReady();
}

void MatchNetworkManager::SendBattleReady()
{
    if (!MultiplayerNetwork::get_connected())
        return;
    Send("OnBattleReady", CallTarget::Others, Args(BattleSyncRound));
}

void MatchNetworkManager::OnBattleReady(int32_t round)
{
    if (BattleSyncList == nullptr)
        BattleSyncList = List<int32_t>::New();
    if (!BattleSyncList->Contains(round))
        BattleSyncList->Add(round);
    if (BattleSyncDone || BattleSyncStep == 0 || round != BattleSyncRound)
        return;
    BattleSyncDone = true;
    waitingForPeer = false;
    Log("both devices are ready for the battle");
}

// ---- [Client events] ----

void MatchNetworkManager::OnConnectedToMaster()
{
    Ref<BackendClient> backend = BackendClient::get_Instance();
    if (backend->PendingRoomAction == 0)
    {
        // A recovery reconnects on its own; only a menu connection without a request is dropped.
        if (ConnectionLost)
            return;
        backend->LeaveOnline();
        if (Ref<IMenuScreens> menus = OnlineServices::Menus())
            menus->ShowScreen(10, false, true);
    }
    else
    {
        backend->RunPendingRoomAction();
    }
}

void MatchNetworkManager::OnFailedToConnectToRoomServer(int32_t cause)
{
    Log("could not connect to the room server (cause " + std::to_string(cause) + ")");
    ConnectFailed = true;
}

void MatchNetworkManager::OnConnectionFail(int32_t cause)
{
    Log("the connection to the room server was lost (cause " + std::to_string(cause) + ")");
}

void MatchNetworkManager::OnDisconnectedFromRoomServer()
{
    if (ConnectionLost)
        return;
    Ref<BackendClient> backend = BackendClient::get_Instance();
    backend->StartPolling();
    backend->WithdrawEntry();
    // A room request that had to drop the old connection connects again now.
    if (backend->PendingRoomAction != BackendClient::kNoRoomAction)
        backend->ConnectMultiplayer();
}

void MatchNetworkManager::OnLeftRoom()
{
    CanStartMatch = false;
    RoomTakenOver = false;
    const bool own = OwnRoom;
    OwnRoom = false;
    if (!own)
        return;
    Log("left the room");
    if (Mode() == PlatformMode::kMenu)
    {
        if (Ref<IMenuScreens> menus = OnlineServices::Menus())
            menus->ShowScreen(10, false, true);
    }
}

void MatchNetworkManager::OnRandomJoinFailed(Ref<ObjectArray> codeAndMessage)
{
    if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
        popup->Show(OnlineServices::Translate("NoOpenGameHostingOne"_s));
    BackendClient::get_Instance()->HostGame();
}

void MatchNetworkManager::OnJoinRoomFailed(Ref<ObjectArray> codeAndMessage)
{
    std::string message;
    if (codeAndMessage != nullptr && codeAndMessage->get_Length() >= 2)
        if (Ref<String> text = scriptrt::As<String>((*codeAndMessage)[1]))
            message = Utf8(text);
    Log("could not join or create the room: " + message);
    if (Ref<BattleManager> battle = Battle())
        battle->ShowNotice(OnlineServices::Translate("RoomJoinFailed"_s));
    if (Mode() == PlatformMode::kBattleRunning)
    {
        if (Ref<BattleManager> battle = Battle())
            battle->returnToMenuPending = false;
    }
    // A failed rejoin ends the recovery's wait for the room.
    JoinFailed = true;
}

void MatchNetworkManager::OnCreateRoomFailed(Ref<ObjectArray> codeAndMessage)
{
    OnJoinRoomFailed(codeAndMessage);
}

void MatchNetworkManager::OnMasterClientSwitched(Ref<Multiplayer::MultiplayerPlayer> player)
{
    if (Mode() != PlatformMode::kMenu || !OwnRoom)
        return;
    if (Ref<IMenuScreens> menus = OnlineServices::Menus())
        menus->ShowScreen(10, false, true);
    ResetRoomChat();
    if (Ref<IRoomView> view = OnlineServices::RoomView())
        view->ClearRows();
    if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
        popup->Show(OnlineServices::Translate("HostLeftRoom"_s));
}

// ---- [Battle relay] ----

void MatchNetworkManager::SendNextTurn()
{
    Log("sending the end of the turn");
    if (!MultiplayerNetwork::get_connected())
        return;
    Send("OnNextTurn", CallTarget::Others, NoArgs());
}

void MatchNetworkManager::OnNextTurn()
{
    if (!PeerHoldsTheTurn("a turn hand-over"))
        return;
    if (Ref<BattleManager> battle = Battle())
        battle->NextTurnFromPeer();
}

void MatchNetworkManager::SendShot(OrderPackage order)
{
    if (!MultiplayerNetwork::get_connected())
        return;
    Ref<scriptrt::Array<QuellinEngine::Vector2>> offsets = order.shellOffsets;
    if (offsets == nullptr)
        offsets = scriptrt::Array<QuellinEngine::Vector2>::New(0);
    Ref<String> offsetsText = JsonHelper::ArrayToJson(offsets);
    Send("OnShot", CallTarget::Others,
         Args(order.kind, order.heading, order.power, order.elevation, order.targetPosition, order.viewPosition,
              order.aimPoint, order.extraFlag, order.targetIndex, offsetsText, order.extraValue));
}

void MatchNetworkManager::OnShot(int32_t kind, float heading, float power, float elevation, Vector3 targetPosition,
                                 Vector3 viewPosition, Vector3 aimPoint, bool extraFlag, int32_t targetIndex,
                                 Ref<String> shellOffsets, int32_t extraValue)
{
    if (!PeerHoldsTheTurn("a shot"))
        return;
    Ref<BattleManager> battle = Battle();
    if (battle == nullptr)
        return;
    if (kind < OrderPackage::kNothing || kind > OrderPackage::kLauncher)
    {
        Warn("a shot of order kind " + std::to_string(kind) + " was dropped");
        return;
    }
    Ref<scriptrt::Array<QuellinEngine::Vector2>> offsets;
    try
    {
        offsets = JsonHelper::ArrayFromJson<QuellinEngine::Vector2>(shellOffsets);
    }
    catch (scriptrt::Catch<System::Exception>)
    {
        offsets = nullptr;
    }
    if (offsets == nullptr)
    {
        Warn("a shot whose shell offsets could not be read was dropped");
        return;
    }
    const int32_t limit = std::max(AppBootstrap::get_Instance()->shellsPerSalvo, 0);
    if (offsets->get_Length() > limit)
    {
        Warn("a shot of " + std::to_string(offsets->get_Length()) + " shell offsets (at most " + std::to_string(limit) +
             ") was dropped");
        return;
    }
    OrderPackage& order = battle->order;
    order.kind = kind;
    order.heading = heading;
    order.power = power;
    order.elevation = elevation;
    order.targetPosition = targetPosition;
    order.viewPosition = viewPosition;
    order.aimPoint = aimPoint;
    order.extraFlag = extraFlag;
    order.targetIndex = targetIndex;
    order.shellOffsets = offsets;
    order.extraValue = extraValue;
    BattleControlRelay::Fire();
}

void MatchNetworkManager::SendDamage(DamagePackage package)
{
    Log("sending a hit of " + std::to_string(package.damage));
    if (!MultiplayerNetwork::get_connected())
        return;
    Ref<BattleManager> battle = Battle();
    int32_t index = 0;
    if (battle != nullptr && package.damageObject != nullptr)
    {
        if (package.targetKind == 1)
        {
            scriptrt::vector<Ref<Turret>> turrets = BattleTurrets(battle);
            index = -1;
            for (size_t j = 0; j < turrets.size(); ++j)
                if (turrets[j] != nullptr && turrets[j]->get_gameObject() == package.damageObject)
                    index = int32_t(j);
        }
        else if (package.targetKind == 0)
        {
            index = battle->units->IndexOf(package.damageObject);
        }
    }
    if (index < 0)
    {
        Warn("a hit on an object outside the battle's lists is not sent");
        return;
    }
    Send("OnDamage", CallTarget::Others,
         Args(package.damage, package.hitPoint, package.targetKind, package.showDamageText, package.showHitEffect,
              index, package.damageKind));
}

void MatchNetworkManager::OnDamage(int32_t amount, Vector3 hitPoint, int32_t targetKind, bool showDamageText,
                                   bool showHitEffect, int32_t targetIndex, int32_t damageKind)
{
    if (!PeerHoldsTheTurn("a hit"))
        return;
    Ref<BattleManager> battle = Battle();
    if (battle == nullptr)
        return;
    Ref<GameObject> target;
    if (targetIndex >= 0 && targetKind == 1)
    {
        scriptrt::vector<Ref<Turret>> turrets = BattleTurrets(battle);
        if (targetIndex < int32_t(turrets.size()) && turrets[targetIndex] != nullptr)
            target = turrets[targetIndex]->get_gameObject();
    }
    else if (targetIndex >= 0 && targetKind == 0 && targetIndex < Count(battle->units))
    {
        target = battle->units->get_Item(targetIndex);
    }
    if (target == nullptr)
    {
        Warn("a hit on target " + std::to_string(targetIndex) + " of kind " + std::to_string(targetKind) +
             " was dropped: there is no such target");
        return;
    }
    if (amount < 0 || damageKind < 0)
    {
        Warn("a hit of " + std::to_string(amount) + " (kind " + std::to_string(damageKind) + ") was dropped");
        return;
    }
    DamagePackage package{};
    package.damage = amount;
    package.hitPoint = hitPoint;
    package.targetKind = targetKind;
    package.showDamageText = showDamageText;
    package.showHitEffect = showHitEffect;
    package.damageKind = damageKind;
    package.damageObject = target;
    battle->ApplyRelayedDamage(package);
}

void MatchNetworkManager::SendSelectTurret(int32_t index)
{
    Log("sending turret " + std::to_string(index));
    if (!MultiplayerNetwork::get_connected())
        return;
    Send("OnSelectTurret", CallTarget::Others, Args(index));
}

void MatchNetworkManager::OnSelectTurret(int32_t index)
{
    if (!PeerHoldsTheTurn("a turret choice"))
        return;
    BattleControlRelay::SelectTurret(index);
}

void MatchNetworkManager::SendSelectSecondary(int32_t index)
{
    if (!MultiplayerNetwork::get_connected())
        return;
    Send("OnSelectSecondary", CallTarget::Others, Args(index));
}

void MatchNetworkManager::OnSelectSecondary(int32_t index)
{
    if (!PeerHoldsTheTurn("a launcher choice"))
        return;
    BattleControlRelay::SelectSecondary(index);
}

void MatchNetworkManager::SendSelectPowerUp(int32_t index)
{
    Log("sending power-up " + std::to_string(index));
    if (!MultiplayerNetwork::get_connected())
        return;
    Send("OnSelectPowerUp", CallTarget::Others, Args(index));
}

void MatchNetworkManager::OnSelectPowerUp(int32_t index)
{
    if (!PeerHoldsTheTurn("a power-up"))
        return;
    if (Ref<BattleManager> battle = Battle())
        battle->UsePowerUp(index); // checks the index against the current player's power-ups
}

void MatchNetworkManager::SendPickUp(int32_t crateIndex)
{
    Log("sending pickup " + std::to_string(crateIndex));
    if (!MultiplayerNetwork::get_connected())
        return;
    Send("OnPickUp", CallTarget::Others, Args(crateIndex));
}

void MatchNetworkManager::OnPickUp(int32_t crateIndex)
{
    if (!PeerHoldsTheTurn("a pickup"))
        return;
    if (Ref<BattleManager> battle = Battle())
        battle->PickUpCrate(crateIndex); // checks the index against the crates
}

void MatchNetworkManager::SendSelectionAction(int32_t which)
{
    Log("sending launcher command " + std::to_string(which));
    if (which < 1 || which > 3 || !MultiplayerNetwork::get_connected())
        return;
    static const char* const kNames[] = {"OnSelectionAction1", "OnSelectionAction2", "OnSelectionAction3"};
    Send(kNames[which - 1], CallTarget::Others, NoArgs());
}

void MatchNetworkManager::OnSelectionAction1()
{
    if (!PeerHoldsTheTurn("a launcher command"))
        return;
    BattleControlRelay::SelectionAction(1);
}

void MatchNetworkManager::OnSelectionAction2()
{
    if (!PeerHoldsTheTurn("a launcher command"))
        return;
    BattleControlRelay::SelectionAction(2);
}

void MatchNetworkManager::OnSelectionAction3()
{
    if (!PeerHoldsTheTurn("a launcher command"))
        return;
    BattleControlRelay::SelectionAction(3);
}

void MatchNetworkManager::SendSelectObject(int32_t unitIndex)
{
    Log("sending the selection of unit " + std::to_string(unitIndex));
    if (!MultiplayerNetwork::get_connected())
        return;
    Send("OnSelectObject", CallTarget::Others, Args(unitIndex));
}

void MatchNetworkManager::OnSelectObject(int32_t unitIndex)
{
    if (!PeerHoldsTheTurn("a unit selection"))
        return;
    BattleControlRelay::SelectUnit(unitIndex);
}

void MatchNetworkManager::SendPickupLayout()
{
    Log("sending the pickup layout");
    if (!IsMasterClient())
        return;
    StartCoroutine(SendPickupLayoutLater());
}

// One second later, so the guest has set up its battle scene; the records are read then, once
// the scattered crates have drawn their kinds (in their first frame).
MatchNetworkManager::IEnumerator MatchNetworkManager::SendPickupLayoutLater()
{
    co_yield QuellinEngine::WaitForSeconds::New(1.0f);
    Ref<BattleManager> battle = Battle();
    const int32_t n = battle == nullptr ? 0 : Count(battle->crates);
    auto records = scriptrt::Array<Ref<PickupLayoutRecord>>::New(n);
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<PickupLayoutRecord> r = PickupLayoutRecord::New();
        Ref<GameObject> crate = battle->crates->get_Item(i);
        if (crate != nullptr)
        {
            r->position = crate->get_transform()->get_position();
            if (Ref<PowerUp> powerUp = crate->GetComponent<PowerUp>())
            {
                r->kind = powerUp->kind;
                r->owner = powerUp->collectedBy;
            }
        }
        (*records)[i] = r;
    }
    if (MultiplayerNetwork::get_connected())
        Send("OnPickupLayout", CallTarget::Others, Args(JsonHelper::ArrayToJson(records)));
}

void MatchNetworkManager::OnPickupLayout(Ref<String> json)
{
    if (!SentByHost("a pickup layout"))
        return;
    if (json == nullptr || json->get_Length() == 0)
        return;
    Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records;
    try
    {
        records = JsonHelper::ArrayFromJson<Ref<PickupLayoutRecord>>(json);
    }
    catch (scriptrt::Catch<System::Exception>)
    {
        records = nullptr;
    }
    if (records == nullptr)
    {
        Warn("a pickup layout that could not be read was dropped");
        return;
    }
    BattleControlRelay::PlacePickups(records);
}

void MatchNetworkManager::SendHudMessage(Ref<String> text)
{
    Log("sending a HUD message");
    if (!IsConnectedAndReady())
        return;
    Send("OnHudMessage", CallTarget::All, Args(text));
}

void MatchNetworkManager::OnHudMessage(Ref<String> text)
{
    if (text == nullptr)
        return;
    if (Ref<BattleManager> battle = Battle())
        battle->ShowMessage(text, true);
}

void MatchNetworkManager::SendSurrender()
{
    if (AppBootstrap::get_Instance()->gameMode != 3 || !IsConnectedAndReady())
        return;
    Log("sending the surrender");
    Send("OnSurrender", CallTarget::Others, Args(MultiplayerNetwork::get_player()->get_ID()));
}

void MatchNetworkManager::OnSurrender(int32_t actorNumber)
{
    if (!SentByActor(actorNumber, "a surrender"))
        return;
    Log("the opponent surrendered (actor " + std::to_string(actorNumber) + ")");
    Ref<BackendClient> backend = BackendClient::get_Instance();
    Ref<OnlinePlayerInfo> player = backend->FindPlayerInfo(actorNumber);
    if (player == nullptr || player->IsLocal)
    {
        Warn("a surrender of actor " + std::to_string(actorNumber) + ", who is no opponent here, was ignored");
        return;
    }
    Ref<BattleManager> battle = Battle();
    if (battle != nullptr)
        battle->ShowNotice(
            String::Concat(String::Concat(player->Nickname, ": "_s), OnlineServices::Translate("Surrendered"_s)));
    SetConnectionLost(false);
    SetKeepAliveRunning(false);
    StopAllCoroutines();
    Ref<List<Ref<PlayerRecord>>> players = Players();
    Ref<OnlinePlayerInfo> local = backend->LocalPlayerInfo;
    if (battle == nullptr || local == nullptr || local->Index < 0 || local->Index >= Count(players))
        return;
    if (!battle->gameOver)
        battle->GameOver(players->get_Item(local->Index)->side, false);
}

// ---- [State check] ----

Ref<scriptrt::Array<Ref<String>>> MatchNetworkManager::CaptureBattleState()
{
    Ref<BattleManager> battle = Battle();
    auto texts = scriptrt::Array<Ref<String>>::New(6);
    (*texts)[0] = QuellinEngine::JsonUtility::ToJson(BattleSnapshot::CaptureManagerState());
    (*texts)[1] = JsonHelper::ArrayToJson(BattleSnapshot::CaptureUnits()->ToArray());
    scriptrt::vector<Ref<Turret>> turrets = BattleTurrets(battle);
    auto turretRecords = scriptrt::Array<Ref<TurretStateRecord>>::New(int32_t(turrets.size()));
    for (size_t j = 0; j < turrets.size(); ++j)
    {
        Ref<TurretStateRecord> r = TurretStateRecord::New();
        r->state = TurretStateRecord::kMissing;
        if (turrets[j] != nullptr && turrets[j]->data != nullptr)
        {
            r->state = turrets[j]->data->condition;
            r->counter = turrets[j]->shotsLeft;
        }
        (*turretRecords)[int32_t(j)] = r;
    }
    (*texts)[2] = JsonHelper::ArrayToJson(turretRecords);
    (*texts)[3] = JsonHelper::ArrayToJson(BattleSnapshot::CaptureCrateOwners()->ToArray());
    (*texts)[4] = JsonHelper::ArrayToJson(BattleSnapshot::CaptureHeldPowerUps()->ToArray());
    Ref<scriptrt::Array<int32_t>> scores = BattleSnapshot::CaptureScores();
    (*texts)[5] = JsonHelper::ArrayToJson(scores == nullptr ? scriptrt::Array<int32_t>::New(0) : scores);
    return texts;
}

void MatchNetworkManager::SendBattleState()
{
    if (!MultiplayerNetwork::get_connected())
        return;
    Ref<scriptrt::Array<Ref<String>>> t = CaptureBattleState();
    Send("OnBattleState", CallTarget::Others, Args((*t)[0], (*t)[1], (*t)[2], (*t)[3], (*t)[4], (*t)[5]));
}

namespace
{
template<class T>
Ref<T> ReadRecord(const Ref<String>& text)
{
    try
    {
        return text == nullptr ? nullptr : QuellinEngine::JsonUtility::FromJson<T>(text);
    }
    catch (scriptrt::Catch<System::Exception>)
    {
        return nullptr;
    }
}
template<class T>
Ref<scriptrt::Array<T>> ReadArray(const Ref<String>& text)
{
    try
    {
        return text == nullptr ? nullptr : JsonHelper::ArrayFromJson<T>(text);
    }
    catch (scriptrt::Catch<System::Exception>)
    {
        return nullptr;
    }
}

std::string UnitName(const Ref<BattleUnit>& unit)
{
    if (unit == nullptr)
        return "(missing)";
    if (unit->data != nullptr && unit->data->name != nullptr)
        return Utf8(unit->data->name);
    return Utf8(unit->get_gameObject()->get_name());
}

std::string V3(QuellinEngine::Vector3 v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Warns once when the received list is longer than the local one; the matching part is applied.
void CheckLength(const char* what, int32_t received, int32_t local)
{
    if (received > local)
        Debug::LogWarning(String::FromUTF8("[online] the state holds " + std::to_string(received) + " " + what +
                                           " records, this battle " + std::to_string(local) +
                                           "; only the matching part is applied"));
}
} // namespace

void MatchNetworkManager::OnBattleState(Ref<String> managerState, Ref<String> units, Ref<String> turrets,
                                        Ref<String> crateOwners, Ref<String> heldPowerUps, Ref<String> scores)
{
    if (!PeerHoldsTheTurn("a battle state"))
        return;
    Ref<BattleManager> battle = Battle();
    if (battle == nullptr)
        return;
    Ref<BattleManagerState> record = ReadRecord<BattleManagerState>(managerState);
    auto unitRecords = ReadArray<Ref<UnitSaveState>>(units);
    auto turretRecords = ReadArray<Ref<TurretStateRecord>>(turrets);
    auto crateRecords = ReadArray<Ref<CrateOwnerRecord>>(crateOwners);
    auto heldRecords = ReadArray<Ref<PlayerUnitIndexes>>(heldPowerUps);
    auto scoreValues = ReadArray<int32_t>(scores);
    if (record == nullptr || unitRecords == nullptr || turretRecords == nullptr || crateRecords == nullptr ||
        heldRecords == nullptr || scoreValues == nullptr)
    {
        Warn("a battle state that could not be read was dropped");
        return;
    }
    auto warn = [](const std::string& line) { Debug::LogWarning(String::FromUTF8("[online] state: " + line)); };
    Ref<List<Ref<PlayerRecord>>> players = Players();
    const int32_t unitCount = Count(battle->units);

    // 1. The manager's turn.
    if (record->initiativeCeiling != battle->initiativeCeiling)
    {
        warn("turn allowance " + std::to_string(battle->initiativeCeiling) + " -> " +
             std::to_string(record->initiativeCeiling));
        battle->initiativeCeiling = record->initiativeCeiling;
    }
    if (record->roundNumber != battle->roundNumber)
    {
        warn("round " + std::to_string(battle->roundNumber) + " -> " + std::to_string(record->roundNumber));
        battle->roundNumber = record->roundNumber;
    }
    if (record->currentPlayer != battle->currentPlayer)
    {
        if (record->currentPlayer < 0 || record->currentPlayer >= Count(players) ||
            players->get_Item(record->currentPlayer) == nullptr)
        {
            Warn("a state naming player " + std::to_string(record->currentPlayer) + " was dropped");
            return;
        }
        warn("current player " + std::to_string(battle->currentPlayer) + " -> " +
             std::to_string(record->currentPlayer));
        battle->currentPlayer = record->currentPlayer;
        Ref<PlayerRecord> player = players->get_Item(record->currentPlayer);
        battle->currentFaction = player->faction;
        battle->currentSide = player->side;
        battle->UpdateInteractive();
    }
    if (record->selectedIndex != -1)
    {
        const int32_t local = battle->selectedObject == nullptr ? -1 : battle->units->IndexOf(battle->selectedObject);
        if (record->selectedIndex < 0 || record->selectedIndex >= unitCount)
            warn("selected unit " + std::to_string(record->selectedIndex) + " is not in this battle; ignored");
        else if (local != record->selectedIndex)
        {
            warn("selected unit " + std::to_string(local) + " -> " + std::to_string(record->selectedIndex));
            battle->SetSelectedObject(battle->units->get_Item(record->selectedIndex));
        }
    }
    if (record->activeUnitIndex != -1)
    {
        const int32_t local = battle->activeUnit == nullptr ? -1 : battle->units->IndexOf(battle->activeUnit);
        if (record->activeUnitIndex < 0 || record->activeUnitIndex >= unitCount)
            warn("active unit " + std::to_string(record->activeUnitIndex) + " is not in this battle; ignored");
        else if (local != record->activeUnitIndex)
        {
            warn("active unit " + std::to_string(local) + " -> " + std::to_string(record->activeUnitIndex));
            battle->activeUnit = battle->units->get_Item(record->activeUnitIndex);
        }
    }

    // 2. Units, by list position.
    const int32_t controllers = Count(battle->unitComponents);
    CheckLength("unit", unitRecords->get_Length(), controllers);
    bool refreshList = false;
    for (int32_t i = 0; i < unitRecords->get_Length() && i < controllers; ++i)
    {
        Ref<UnitSaveState> r = (*unitRecords)[i];
        if (r == nullptr)
            continue;
        Ref<BattleUnit> unit = battle->unitComponents->get_Item(i);
        const bool missing = unit == nullptr || unit->data == nullptr;
        const bool sunk = missing || unit->state == BattleUnit::kDestroyed;
        if (r->state == BattleUnit::kDestroyed)
        {
            if (!sunk)
            {
                warn("unit " + std::to_string(i) + " " + UnitName(unit) + " is sunk on the other device");
                unit->data->health = 0;
                unit->state = BattleUnit::kDestroyed;
                unit->Deactivate();
                refreshList = true;
            }
            continue;
        }
        if (r->state < 0 || r->state > BattleUnit::kLeftBattle || r->depth < 0 || r->depth > 2)
        {
            warn("unit " + std::to_string(i) + " has state " + std::to_string(r->state) + " and depth " +
                 std::to_string(r->depth) + ", which no unit can take; ignored");
            continue;
        }
        if (sunk)
        {
            warn("unit " + std::to_string(i) + " is afloat on the other device");
            if (missing)
            {
                Ref<String> message = OnlineServices::Translate("BattleOutOfStep"_s);
                battle->ShowMessage(message, true);
                SendHudMessage(message);
                return;
            }
            unit->get_gameObject()->SetActive(true);
            warn("unit " + std::to_string(i) + " " + UnitName(unit) + " is back in the battle");
            refreshList = true;
        }
        Ref<QuellinEngine::Transform> t = unit->get_transform();
        const std::string name = std::to_string(i) + " " + UnitName(unit);
        if (unit->data->health != r->health)
        {
            warn("unit " + name + " health " + std::to_string(unit->data->health) + " -> " + std::to_string(r->health));
            unit->data->health = r->health;
        }
        const Vector3 position = t->get_position();
        if (Vector3::SqrMagnitude(position - r->position) >= 9.99999944e-11f)
        {
            warn("unit " + name + " position " + V3(position) + " -> " + V3(r->position));
            t->set_position(r->position);
        }
        const Quaternion rotation = t->get_rotation();
        if (rotation != r->rotation)
        {
            warn("unit " + name + " rotation differs; the other device's is taken");
            t->set_rotation(r->rotation);
        }
        if (unit->state != r->state)
        {
            warn("unit " + name + " state " + std::to_string(unit->state) + " -> " + std::to_string(r->state));
            unit->state = r->state;
        }
        if (unit->data->maxSpeed != r->maxSpeed)
        {
            warn("unit " + name + " speed " + std::to_string(unit->data->maxSpeed) + " -> " +
                 std::to_string(r->maxSpeed));
            unit->data->maxSpeed = r->maxSpeed;
        }
        if (unit->data->turningArc != r->turningArc)
        {
            warn("unit " + name + " turning arc " + std::to_string(unit->data->turningArc) + " -> " +
                 std::to_string(r->turningArc));
            unit->data->turningArc = r->turningArc;
        }
        if (unit->depth != r->depth)
        {
            warn("unit " + name + " depth " + std::to_string(unit->depth) + " -> " + std::to_string(r->depth));
            unit->depth = r->depth;
        }
    }
    if (refreshList)
        battle->RefreshPlayerList();

    // 3. Turrets.
    scriptrt::vector<Ref<Turret>> localTurrets = BattleTurrets(battle);
    CheckLength("turret", turretRecords->get_Length(), int32_t(localTurrets.size()));
    for (int32_t j = 0; j < turretRecords->get_Length() && j < int32_t(localTurrets.size()); ++j)
    {
        Ref<TurretStateRecord> r = (*turretRecords)[j];
        Ref<Turret> turret = localTurrets[j];
        if (r == nullptr || turret == nullptr || turret->data == nullptr)
            continue;
        if (r->state < 0 || r->state > WeaponData::kDestroyed)
        {
            warn("turret " + std::to_string(j) + " has condition " + std::to_string(r->state) + "; ignored");
            continue;
        }
        if (turret->data->condition != r->state)
        {
            warn("turret " + std::to_string(j) + " condition " + std::to_string(turret->data->condition) + " -> " +
                 std::to_string(r->state));
            turret->data->condition = r->state;
        }
        if (turret->shotsLeft != r->counter)
        {
            warn("turret " + std::to_string(j) + " salvos " + std::to_string(turret->shotsLeft) + " -> " +
                 std::to_string(r->counter));
            turret->shotsLeft = r->counter;
        }
    }

    // 4. Crate owners.
    const int32_t crateCount = Count(battle->crates);
    CheckLength("crate", crateRecords->get_Length(), crateCount);
    for (int32_t k = 0; k < crateRecords->get_Length() && k < crateCount; ++k)
    {
        Ref<CrateOwnerRecord> r = (*crateRecords)[k];
        Ref<GameObject> crate = battle->crates->get_Item(k);
        Ref<PowerUp> powerUp = crate == nullptr ? nullptr : crate->GetComponent<PowerUp>();
        if (r == nullptr || powerUp == nullptr)
            continue;
        if (r->owner < -1 || r->owner >= Count(players))
        {
            warn("crate " + std::to_string(k) + " names owner " + std::to_string(r->owner) + "; ignored");
            continue;
        }
        if (powerUp->collectedBy != r->owner)
        {
            warn("crate " + std::to_string(k) + " owner " + std::to_string(powerUp->collectedBy) + " -> " +
                 std::to_string(r->owner));
            powerUp->collectedBy = r->owner;
            crate->SetActive(false);
        }
    }

    // 5. Held power-ups: only positions the local list does not fill.
    CheckLength("player", heldRecords->get_Length(), Count(players));
    for (int32_t p = 0; p < heldRecords->get_Length() && p < Count(players); ++p)
    {
        Ref<PlayerUnitIndexes> r = (*heldRecords)[p];
        Ref<PlayerRecord> player = players->get_Item(p);
        if (r == nullptr || r->unitIndexes == nullptr || player == nullptr)
            continue;
        if (player->powerUps == nullptr)
            player->powerUps = List<Ref<QuellinEngine::CodeBehaviour>>::New();
        const int32_t held = player->powerUps->get_Count();
        if (r->unitIndexes->get_Length() == held)
            continue;
        for (int32_t q = 0; q < r->unitIndexes->get_Length(); ++q)
        {
            if (q < held && player->powerUps->get_Item(q) != nullptr)
                continue;
            const int32_t index = (*r->unitIndexes)[q];
            Ref<GameObject> crate = index >= 0 && index < crateCount ? battle->crates->get_Item(index) : nullptr;
            Ref<PowerUp> powerUp = crate == nullptr ? nullptr : crate->GetComponent<PowerUp>();
            if (powerUp == nullptr)
            {
                warn("player " + std::to_string(p) + " holds crate " + std::to_string(index) +
                     ", which this battle has not; ignored");
                continue;
            }
            warn("player " + std::to_string(p) + " holds crate " + std::to_string(index) + " at position " +
                 std::to_string(q));
            powerUp->collectedBy = p;
            crate->SetActive(false);
            player->powerUps->Add(Ref<QuellinEngine::CodeBehaviour>(powerUp));
        }
    }

    // 6. Side scores.
    Ref<scriptrt::Array<int32_t>> local = battle->scores;
    for (int32_t s = 0; local != nullptr && s < scoreValues->get_Length() && s < local->get_Length(); ++s)
    {
        if ((*local)[s] != (*scoreValues)[s])
        {
            warn("score of side " + std::to_string(s) + " " + std::to_string((*local)[s]) + " -> " +
                 std::to_string((*scoreValues)[s]));
            (*local)[s] = (*scoreValues)[s];
        }
    }
}

// ---- [Room] ----

Ref<OnlinePlayerInfo> MatchNetworkManager::NewRecord(Ref<Multiplayer::MultiplayerPlayer> player,
                                                     Ref<List<Ref<OnlinePlayerInfo>>> previous)
{
    Ref<OnlinePlayerInfo> r = OnlinePlayerInfo::New();
    r->ActorNumber = player->get_ID();
    r->IsMaster = player->get_IsMasterClient();
    if (Ref<String> name = player->get_name())
        r->Nickname = name;
    r->IsLocal = player->get_isLocal();
    if (Ref<Multiplayer::PropertyTable> properties = player->get_customProperties())
    {
        if (Ref<System::Object> level = properties->get_Item(BackendClient::LevelPropertyKey()))
            if (scriptrt::CanUnboxAs(level->GetClassInfo(), scriptrt::ClassOf<int32_t>()))
                r->Level = scriptrt::Unbox<int32_t>(level);
        if (Ref<System::Object> points = properties->get_Item(BackendClient::PointsPropertyKey()))
            if (scriptrt::CanUnboxAs(points->GetClassInfo(), scriptrt::ClassOf<int32_t>()))
                r->Points = scriptrt::Unbox<int32_t>(points);
    }
    for (int32_t i = 0; i < Count(previous); ++i)
    {
        Ref<OnlinePlayerInfo> old = previous->get_Item(i);
        if (old != nullptr && String::Equals(old->Nickname, r->Nickname))
        {
            r->CopyRemoteData(old);
            break;
        }
    }
    return r;
}

void MatchNetworkManager::RefreshRoster()
{
    if (!IsInRoom())
    {
        Warn("the roster is refreshed only in a room");
        return;
    }
    Ref<BackendClient> backend = BackendClient::get_Instance();
    Ref<List<Ref<OnlinePlayerInfo>>> previous = backend->MatchPlayers;
    Ref<List<Ref<OnlinePlayerInfo>>> roster = List<Ref<OnlinePlayerInfo>>::New();
    Ref<OnlinePlayerInfo> local = NewRecord(MultiplayerNetwork::get_player(), previous);
    local->IsLocal = true;
    if (backend->LocalPlayerInfo != nullptr && backend->LocalPlayerInfo->GamerId != nullptr &&
        local->GamerId == nullptr)
        local->GamerId = backend->LocalPlayerInfo->GamerId;
    if (backend->LocalPlayerInfo != nullptr && local->Side == 0)
        local->Side = backend->LocalPlayerInfo->Side;
    roster->Add(local);
    for (const Ref<Multiplayer::MultiplayerPlayer>& player : *MultiplayerNetwork::get_otherPlayers())
    {
        Ref<OnlinePlayerInfo> r = NewRecord(player, previous);
        r->IsLocal = false;
        roster->Add(r);
    }
    for (int32_t i = 0; i < roster->get_Count(); ++i)
        if (roster->get_Item(i)->Side == 0)
            roster->get_Item(i)->Side = OppositeSide(local->Side);
    // Stable sort by actor number.
    scriptrt::vector<Ref<OnlinePlayerInfo>> sorted;
    for (int32_t i = 0; i < roster->get_Count(); ++i)
        sorted.push_back(roster->get_Item(i));
    std::stable_sort(sorted.begin(), sorted.end(), [](const Ref<OnlinePlayerInfo>& a, const Ref<OnlinePlayerInfo>& b) {
        return a->ActorNumber < b->ActorNumber;
    });
    Ref<List<Ref<OnlinePlayerInfo>>> players = List<Ref<OnlinePlayerInfo>>::New();
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        sorted[i]->Index = int32_t(i);
        players->Add(sorted[i]);
    }
    backend->MatchPlayers = players;
    backend->LocalPlayerInfo = local;
    if (Ref<BattleManager> battle = Battle())
        battle->onlinePlayerIndex = local->Index;
    if (local->IsMaster && players->get_Count() == 2)
        SendSides();
}

void MatchNetworkManager::SetUpRoom()
{
    if (Ref<IOnlineLoading> loading = OnlineServices::S().loading)
        loading->Show(false, false);
    if (!IsInRoom())
    {
        Debug::LogError("[online] the room is set up only in a room"_s);
        if (Ref<IMenuScreens> menus = OnlineServices::Menus())
            menus->ShowScreen(0, false, true);
        return;
    }
    if (Ref<IMenuScreens> menus = OnlineServices::Menus())
        menus->ShowScreen(11, false, true);
    if (Ref<IRoomFlow> flow = OnlineServices::RoomFlow())
        flow->BeginOnlineSetup();
    Ref<BackendClient> backend = BackendClient::get_Instance();
    if (IsMasterClient())
    {
        if (backend->LocalPlayerInfo != nullptr)
            backend->LocalPlayerInfo->Side = 1;
        PublishOpenRoom();
    }
    RebuildPlayerEntries();
    if (Ref<IRoomView> view = OnlineServices::RoomView())
        view->RebuildRows();
    SendRoomSettings();
    SendGamerId();
    Log("room set up for " + Utf8(BackendClient::GetOwnerId()));
    if (!IsMasterClient())
        SendGuestGamerId();
}

void MatchNetworkManager::PublishOpenRoom()
{
    if (GetRoomPlayerCount() != 1 || !IsMasterClient() || !IsInRoom())
        return;
    Ref<BackendClient> backend = BackendClient::get_Instance();
    backend->StartPolling();
    backend->PublishOpenGame(MultiplayerNetwork::get_room()->get_name());
}

void MatchNetworkManager::RebuildPlayerEntries()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<List<Ref<OnlinePlayerInfo>>> roster = BackendClient::get_Instance()->MatchPlayers;
    if (state->gameMode != 3)
    {
        if (Count(roster) > 0)
            Debug::LogError(String::FromUTF8("[online] the game mode was " + std::to_string(state->gameMode) +
                                             "; an online match sets it to 3"));
        state->gameMode = 3;
    }
    Ref<List<Ref<PlayerRecord>>> entries = List<Ref<PlayerRecord>>::New();
    for (int32_t i = 0; i < Count(roster); ++i)
    {
        Ref<OnlinePlayerInfo> r = roster->get_Item(i);
        Ref<PlayerRecord> entry = PlayerRecord::New();
        entry->index = r->Index;
        entry->faction = r->Side;
        entry->side = i;
        entry->money = kEntryMoney;
        entry->kind = PlayerRecord::kHuman;
        entry->name = r->Nickname;
        entry->slot = -1;
        entry->inBattle = true;
        entry->shipTypeStats = PlayerRecord::NewShipTypeStats();
        entries->Add(entry);
    }
    state->players = entries;
}

void MatchNetworkManager::SendRoomSettings()
{
    if (!IsMasterClient() || Mode() != PlatformMode::kMenu)
        return;
    if (Ref<IRoomView> view = OnlineServices::RoomView())
        view->ShowHostControls();
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<MatchInfo> match = state->matchInfo;
    Ref<IRoomFlow> flow = OnlineServices::S().roomFlow;
    SendRoomFlag(match != nullptr && match->flagA);
    SendMatchOption(flow == nullptr ? 0 : flow->get_MatchOption());
    SendMatchValue(flow == nullptr ? int32_t(state->battleValue2) : flow->get_MatchValue());
    SendLevelName(match == nullptr ? nullptr : match->levelSceneName);
    if (match != nullptr && match->resultKey != nullptr && match->resultKey->get_Length() > 0)
        SendMatchId(match->resultKey);
    else
        SendMatchIdFromGuid();
    Ref<List<Ref<PlayerRecord>>> entries = state->players;
    for (int32_t i = 0; i < Count(entries); ++i)
        SendPlayerSide(i, entries->get_Item(i)->faction);
}

void MatchNetworkManager::RefreshRoomState()
{
    RefreshRoster();
    RebuildPlayerEntries();
    if (Ref<IRoomView> view = OnlineServices::RoomView())
        view->RebuildRows();
    SendRoomSettings();
}

void MatchNetworkManager::SendGamerId()
{
    Ref<BackendClient> backend = BackendClient::get_Instance();
    if (backend->LocalPlayerInfo != nullptr)
        backend->LocalPlayerInfo->GamerId = backend->get_GamerId();
    Send("OnGamerId", CallTarget::All,
         Args(MultiplayerNetwork::get_player()->get_ID(),
              backend->get_GamerId() == nullptr ? ""_s : backend->get_GamerId()));
}

void MatchNetworkManager::OnGamerId(int32_t actorNumber, Ref<String> gamerId)
{
    if (!SentByActor(actorNumber, "a gamer id"))
        return;
    if (Mode() != PlatformMode::kMenu)
        return;
    if (Ref<OnlinePlayerInfo> r = BackendClient::get_Instance()->FindPlayerInfo(actorNumber))
        r->GamerId = gamerId;
}

void MatchNetworkManager::SendGuestGamerId()
{
    Ref<String> id = BackendClient::get_Instance()->get_GamerId();
    Send("OnGuestGamerId", CallTarget::Others, Args(id == nullptr ? ""_s : id));
}

void MatchNetworkManager::OnGuestGamerId(Ref<String> gamerId)
{
    if (String::Equals(gamerId, BackendClient::get_Instance()->get_GamerId()) || !IsMasterClient())
        return;
    CanStartMatch = true;
    if (Mode() == PlatformMode::kMenu)
        if (Ref<IRoomView> view = OnlineServices::RoomView())
            view->RefreshStartButton();
    SendRoomSettings();
}

void MatchNetworkManager::SendSides()
{
    if (!IsMasterClient())
        return;
    Ref<List<Ref<OnlinePlayerInfo>>> roster = BackendClient::get_Instance()->MatchPlayers;
    if (Count(roster) != 2)
        return;
    Ref<OnlinePlayerInfo> a = roster->get_Item(0);
    Ref<OnlinePlayerInfo> b = roster->get_Item(1);
    Send("OnSides", CallTarget::Others,
         Args(a->Side, a->GamerId == nullptr ? ""_s : a->GamerId, b->Side, b->GamerId == nullptr ? ""_s : b->GamerId));
}

void MatchNetworkManager::OnSides(int32_t side0, Ref<String> gamer0, int32_t side1, Ref<String> gamer1)
{
    if (!SentByHost("the sides"))
        return;
    if (Mode() != PlatformMode::kMenu)
        return;
    Ref<List<Ref<OnlinePlayerInfo>>> roster = BackendClient::get_Instance()->MatchPlayers;
    if (Count(roster) != 2 || side0 < 0 || side0 > 4 || side1 < 0 || side1 > 4)
    {
        Warn("sides " + std::to_string(side0) + " and " + std::to_string(side1) + " for a roster of " +
             std::to_string(Count(roster)) + " were dropped");
        return;
    }
    roster->get_Item(0)->Side = side0;
    roster->get_Item(1)->Side = side1;
    if (gamer0 != nullptr && gamer0->get_Length() > 0)
        roster->get_Item(0)->GamerId = gamer0;
    if (gamer1 != nullptr && gamer1->get_Length() > 0)
        roster->get_Item(1)->GamerId = gamer1;
}

void MatchNetworkManager::SendRoomFlag(bool on)
{
    if (!IsMasterClient())
        return;
    Send("OnRoomFlag", CallTarget::Others, Args(on));
    if (Mode() == PlatformMode::kMenu)
        if (Ref<IRoomView> view = OnlineServices::RoomView())
            view->SetRoomFlag(on);
}

void MatchNetworkManager::OnRoomFlag(bool on)
{
    if (!SentByHost("a room flag"))
        return;
    if (Mode() == PlatformMode::kMenu)
        if (Ref<IRoomFlow> flow = OnlineServices::RoomFlow())
            flow->SetRoomFlag(on);
}

void MatchNetworkManager::SendMatchOption(int32_t option)
{
    if (IsMasterClient())
        Send("OnMatchOption", CallTarget::Others, Args(option));
}

void MatchNetworkManager::OnMatchOption(int32_t option)
{
    if (!SentByHost("a match option"))
        return;
    if (Mode() == PlatformMode::kMenu)
        if (Ref<IRoomFlow> flow = OnlineServices::RoomFlow())
            flow->SetMatchOption(option);
}

void MatchNetworkManager::SendMatchValue(int32_t value)
{
    if (IsMasterClient())
        Send("OnMatchValue", CallTarget::Others, Args(value));
}

void MatchNetworkManager::OnMatchValue(int32_t value)
{
    if (!SentByHost("a match value"))
        return;
    if (Mode() == PlatformMode::kMenu)
        if (Ref<IRoomFlow> flow = OnlineServices::RoomFlow())
            flow->SetMatchValue(value);
}

void MatchNetworkManager::SendLevelName(Ref<String> levelName)
{
    if (IsMasterClient())
        Send("OnLevelName", CallTarget::Others, Args(levelName == nullptr ? ""_s : levelName));
}

void MatchNetworkManager::OnLevelName(Ref<String> levelName)
{
    if (!SentByHost("a level name"))
        return;
    if (Mode() == PlatformMode::kMenu && levelName != nullptr && levelName->get_Length() > 0)
        if (Ref<IRoomFlow> flow = OnlineServices::RoomFlow())
            flow->SelectLevelByName(levelName);
}

void MatchNetworkManager::SendMatchId(Ref<String> id)
{
    if (!IsMasterClient())
        return;
    Ref<String> plain = id == nullptr ? ""_s : id->Replace("-"_s, ""_s);
    if (Ref<MatchInfo> match = AppBootstrap::get_Instance()->matchInfo)
        match->resultKey = plain;
    Send("OnMatchId", CallTarget::Others, Args(plain));
}

void MatchNetworkManager::SendMatchIdFromGuid()
{
    SendMatchId(System::Guid::NewGuid().ToString());
}

void MatchNetworkManager::OnMatchId(Ref<String> id)
{
    // 32 hexadecimal digits, as the host makes them.
    bool plain = id != nullptr && id->get_Length() == 32;
    for (int32_t i = 0; plain && i < 32; ++i)
    {
        const char16_t c = id->get_Chars(i);
        plain = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    if (!plain)
    {
        Warn("a match id that is not 32 hexadecimal digits was dropped");
        return;
    }
    if (Ref<MatchInfo> match = AppBootstrap::get_Instance()->matchInfo)
        match->resultKey = id;
}

void MatchNetworkManager::SendPlayerSide(int32_t index, int32_t side)
{
    Send("OnPlayerSideAll", CallTarget::All, Args(index, side));
}

void MatchNetworkManager::OnPlayerSideAll(int32_t index, int32_t side)
{
    if (Mode() != PlatformMode::kMenu)
        return;
    if (side < 0 || side > 4)
    {
        Warn("side " + std::to_string(side) + " for entry " + std::to_string(index) + " was dropped");
        return;
    }
    if (Ref<IRoomFlow> flow = OnlineServices::RoomFlow())
        flow->SetPlayerSide(index, side);
    if (Ref<IRoomView> view = OnlineServices::RoomView())
        view->SetRowSide(index, side);
    Ref<List<Ref<OnlinePlayerInfo>>> roster = BackendClient::get_Instance()->MatchPlayers;
    for (int32_t i = 0; i < Count(roster); ++i)
        if (roster->get_Item(i)->Index == index)
            roster->get_Item(i)->Side = side;
}

void MatchNetworkManager::SendLocalSide()
{
    Ref<OnlinePlayerInfo> local = BackendClient::get_Instance()->LocalPlayerInfo;
    if (local == nullptr)
        return;
    if (local->Side == 0)
        Debug::LogError("[online] the local player has no side to send"_s);
    Send("OnPlayerSide", CallTarget::Others, Args(local->Index, local->Side));
}

void MatchNetworkManager::OnPlayerSide(int32_t index, int32_t side)
{
    Ref<BackendClient> backend = BackendClient::get_Instance();
    Ref<OnlinePlayerInfo> local = backend->LocalPlayerInfo;
    if (side <= 0 || side > 4 || (local != nullptr && index == local->Index))
    {
        Debug::LogError(String::FromUTF8("[online] side " + std::to_string(side) + " for entry " +
                                         std::to_string(index) + " was refused"));
        return;
    }
    Ref<IRoomView> view = OnlineServices::S().roomView;
    Ref<List<Ref<OnlinePlayerInfo>>> roster = backend->MatchPlayers;
    for (int32_t i = 0; i < Count(roster); ++i)
        if (roster->get_Item(i)->Index == index)
            roster->get_Item(i)->Side = side;
    if (view != nullptr)
        view->SetRowSide(index, side);
    if (!IsMasterClient() && local != nullptr)
    {
        local->Side = OppositeSide(side);
        if (view != nullptr)
            view->SetRowSide(local->Index, local->Side);
    }
}

void MatchNetworkManager::SendKick(int32_t actorNumber)
{
    if (IsConnectedAndReady())
        Send("OnKick", CallTarget::All, Args(actorNumber));
}

void MatchNetworkManager::OnKick(int32_t actorNumber)
{
    if (!SentByHost("a request to leave"))
        return;
    Ref<OnlinePlayerInfo> r = BackendClient::get_Instance()->FindPlayerInfo(actorNumber);
    if (r == nullptr || !r->IsLocal || IsMasterClient())
        return;
    Log("the host asked this player to leave");
    MultiplayerNetwork::Disconnect();
    if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
        popup->Show(OnlineServices::Translate("RemovedFromRoom"_s));
}

void MatchNetworkManager::SendPrepareMatch()
{
    Log("preparing the match");
    Send("OnPrepareMatch", CallTarget::All, NoArgs());
}

void MatchNetworkManager::OnPrepareMatch()
{
    RememberOpponents();
}

void MatchNetworkManager::StartMatch()
{
    FleetsReceived = 0;
    if (GetRoomPlayerCount() < 2)
    {
        if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
            popup->Show(OnlineServices::Translate("WaitForOpponent"_s));
        return;
    }
    if (!IsMasterClient())
    {
        if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
            popup->Show(OnlineServices::Translate("HostStartsMatch"_s));
        return;
    }
    SendPrepareMatch();
    Send("OnStartMatch", CallTarget::All, NoArgs());
}

void MatchNetworkManager::OnStartMatch()
{
    BackendClient::get_Instance()->MarkEntryInGame();
    FleetsReceived = 0;
    if (Ref<IMenuScreens> menus = OnlineServices::Menus())
        menus->ShowScreen(8, true, true);
}

void MatchNetworkManager::AnswerAll()
{
    Send("OnAnswer", CallTarget::All, NoArgs());
}

void MatchNetworkManager::LeaveRoom()
{
    MultiplayerNetwork::LeaveRoom();
    if (Ref<IMenuScreens> menus = OnlineServices::Menus())
        menus->ShowScreen(10, true, true);
    ClearChat();
    if (Ref<IChatPanel> chat = OnlineServices::S().chat)
        chat->Show(false);
}

bool MatchNetworkManager::TakeOverRoom()
{
    if (!IsInRoom())
    {
        Debug::LogError("[online] a room is taken over for its battle only in a room"_s);
        return false;
    }
    // The host menu numbered its entries itself (the room's owner 0) and keeps each one's actor
    // number as its slot: the roster takes that numbering, so that the battle's turn holder, the
    // relayed indices and the state check mean the same player on both devices.
    Ref<List<Ref<PlayerRecord>>> entries = Players();
    Ref<scriptrt::Array<Ref<Multiplayer::MultiplayerPlayer>>> present = MultiplayerNetwork::get_playerList();
    if (Count(entries) != present->get_Length())
    {
        Debug::LogError(String::FromUTF8("[online] the room has " + std::to_string(present->get_Length()) +
                                         " players and the battle " + std::to_string(Count(entries)) +
                                         " entries; the battle is not shared"));
        return false;
    }
    Ref<BackendClient> backend = BackendClient::get_Instance();
    Ref<List<Ref<OnlinePlayerInfo>>> previous = backend->MatchPlayers;
    scriptrt::vector<Ref<OnlinePlayerInfo>> sorted;
    Ref<OnlinePlayerInfo> local;
    for (const Ref<Multiplayer::MultiplayerPlayer>& player : *present)
    {
        Ref<PlayerRecord> entry;
        for (int32_t i = 0; i < Count(entries) && entry == nullptr; ++i)
            if (entries->get_Item(i) != nullptr && entries->get_Item(i)->slot == player->get_ID())
                entry = entries->get_Item(i);
        if (entry == nullptr)
        {
            Debug::LogError(String::FromUTF8("[online] the room's player " + std::to_string(player->get_ID()) +
                                             " has no battle entry; the battle is not shared"));
            return false;
        }
        Ref<OnlinePlayerInfo> r = NewRecord(player, previous);
        r->IsLocal = player->get_isLocal();
        r->Index = entry->index;
        r->Side = entry->faction;
        if (r->IsLocal)
        {
            local = r;
            if (r->GamerId == nullptr)
                r->GamerId = backend->get_GamerId();
        }
        sorted.push_back(r);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Ref<OnlinePlayerInfo>& a, const Ref<OnlinePlayerInfo>& b) {
        return a->Index < b->Index;
    });
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i]->Index != int32_t(i))
        {
            Debug::LogError(String::FromUTF8("[online] the battle's entries are not numbered 0 to " +
                                             std::to_string(sorted.size() - 1) + "; the battle is not shared"));
            return false;
        }
    if (local == nullptr)
    {
        Debug::LogError("[online] this device has no player in the room; the battle is not shared"_s);
        return false;
    }
    Ref<List<Ref<OnlinePlayerInfo>>> roster = List<Ref<OnlinePlayerInfo>>::New();
    for (const Ref<OnlinePlayerInfo>& r : sorted)
        roster->Add(r);
    backend->MatchPlayers = roster;
    backend->LocalPlayerInfo = local;
    AppBootstrap::get_Instance()->gameMode = 3;
    ClearBattleSync();
    ConnectionLost = false;
    Ref<RoomBattleWatcher> watcher = GetComponent<RoomBattleWatcher>();
    if (watcher == nullptr)
        watcher = get_gameObject()->AddComponent<RoomBattleWatcher>();
    watcher->Follow();
    RoomTakenOver = true;
    Log("the room's battle is shared: this device plays player " + std::to_string(local->Index) + " of " +
        std::to_string(roster->get_Count()));
    return true;
}

bool MatchNetworkManager::ResumeTakenOverRoom()
{
    if (!RoomTakenOver)
        return false;
    RoomTakenOver = false;
    if (!IsConnectedAndReady() || !IsInRoom())
        return false;
    Log("the room's battle is over: the room is the host menu's again");
    return true;
}

void MatchNetworkManager::ResetRoomChat()
{
    CanStartMatch = false;
    BackendClient::get_Instance()->LeaveOnline();
    ClearChat();
    if (Ref<IChatPanel> chat = OnlineServices::S().chat)
        chat->Show(false);
}

int32_t MatchNetworkManager::get_ResultSide()
{
    Ref<OnlinePlayerInfo> local = BackendClient::get_Instance()->LocalPlayerInfo;
    Ref<List<Ref<PlayerRecord>>> players = Players();
    if (local == nullptr || local->Index < 0 || local->Index >= Count(players) ||
        players->get_Item(local->Index) == nullptr)
        return -1;
    return players->get_Item(local->Index)->side;
}

void MatchNetworkManager::LeaveToLobby()
{
    BackendClient::get_Instance()->StartPolling();
    if (Mode() != PlatformMode::kMenu)
        return;
    Ref<IMenuScreens> menus = OnlineServices::S().menus;
    const int32_t screen = menus == nullptr ? -1 : menus->get_CurrentScreen();
    if (screen == 11 || screen == 8)
    {
        ResetRoomChat();
        menus->ShowScreen(10, false, true);
    }
}

void MatchNetworkManager::OnJoinedRoom()
{
    // The recovery rejoins the match's own room by its name.
    if (ConnectionLost)
    {
        OwnRoom = true;
        return;
    }
    // Only a room this flow asked for has its room phase here: the host menu's rooms are the
    // host menu's (setting one up here would open screen 11 behind it and publish an open game).
    Ref<BackendClient> backend = BackendClient::get_Instance();
    OwnRoom = backend->RoomForMatch;
    backend->RoomForMatch = false;
    if (!OwnRoom)
    {
        Log("a room another menu asked for was joined: its room phase is that menu's");
        return;
    }
    RefreshRoster();
    const int32_t mode = Mode();
    if (mode == PlatformMode::kMenu)
    {
        SetUpRoom();
    }
    else if (mode == PlatformMode::kBattleRunning)
    {
        StartCoroutine(WaitForMenuThenSetUpRoom());
        if (Ref<BattleManager> battle = Battle())
        {
            if (battle->IsLocalTurn())
                BattleManager::ReturnToMenu();
            else
                battle->returnToMenuPending = true;
        }
    }
    else if (mode == PlatformMode::kBattleScene)
    {
        StartCoroutine(WaitForMenuThenSetUpRoom());
    }
    else
    {
        Debug::LogError(String::FromUTF8("[online] a room was joined in scene mode " + std::to_string(mode)));
        if (Ref<IMenuScreens> menus = OnlineServices::Menus())
            menus->ShowScreen(0, false, true);
    }
}

void MatchNetworkManager::OnPlayerEnteredRoom(Ref<Multiplayer::MultiplayerPlayer> player)
{
    if (Mode() != PlatformMode::kMenu || !OwnRoom)
        return;
    RefreshRoomState();
    SendGamerId();
    if (IsMasterClient() && IsInRoom() && GetRoomPlayerCount() == 2)
        BackendClient::get_Instance()->CloseEntry();
}

void MatchNetworkManager::OnPlayerLeftRoom(Ref<Multiplayer::MultiplayerPlayer> player)
{
    CanStartMatch = false;
    if (Mode() != PlatformMode::kMenu)
    {
        Log("the opponent left the room");
        return;
    }
    if (!OwnRoom)
        return;
    if (IsMasterClient())
        if (Ref<IRoomView> view = OnlineServices::RoomView())
            view->RefreshStartButton();
    Ref<IMenuScreens> menus = OnlineServices::S().menus;
    if (menus != nullptr && menus->get_CurrentScreen() == 8)
    {
        if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
            popup->Show(OnlineServices::Translate("OpponentLeft"_s));
        menus->ShowScreen(10, false, true);
        ResetRoomChat();
    }
    else
    {
        Log("a player left the room");
    }
    if (IsMasterClient() && IsInRoom())
        MultiplayerNetwork::get_room()->set_open(true);
    if (IsInRoom())
    {
        RefreshRoomState();
        PublishOpenRoom();
    }
}

// ---- The online player list and challenges ----

Ref<List<Ref<PlayerSummary>>> MatchNetworkManager::Summaries(Ref<List<Ref<Backend::LeaderboardEntry>>> entries,
                                                             Ref<String> ownGamerId)
{
    Ref<List<Ref<PlayerSummary>>> rows = List<Ref<PlayerSummary>>::New();
    Ref<AchievementManager> achievements = AchievementManager::get_Instance();
    for (int32_t i = 0; i < Count(entries); ++i)
    {
        Ref<Backend::LeaderboardEntry> e = entries->get_Item(i);
        if (e == nullptr)
            continue;
        Ref<PlayerSummary> row = PlayerSummary::New();
        row->name = e->Nickname == nullptr ? ""_s : e->Nickname;
        row->points = int32_t(std::clamp<int64_t>(e->Score, 0, INT32_MAX));
        row->level = AchievementManager::GetLevelForPoints(row->points);
        row->rankTitle = achievements->GetRankTitle(row->level);
        row->own = ownGamerId != nullptr && String::Equals(e->GamerId, ownGamerId);
        rows->Add(row);
    }
    return rows;
}

void MatchNetworkManager::RestartListLoading()
{
    listOffset = 0;
    listEnded = false;
    if (listResults == nullptr)
        listResults = List<Ref<PlayerSummary>>::New();
    listResults->Clear();
    ContinueListLoading();
}

void MatchNetworkManager::ContinueListLoading()
{
    if (listLoading || listEnded)
        return;
    listLoading = true;
    Ref<MatchNetworkManager> self(this);
    Ref<BackendClient> backend = BackendClient::get_Instance();
    backend->LoadLeaderboardPage(listOffset, kListPage,
                                 scriptrt::Lambda([self, backend](Ref<List<Ref<Backend::LeaderboardEntry>>> entries) {
                                     self->listLoading = false;
                                     Ref<List<Ref<PlayerSummary>>> page = Summaries(entries, backend->get_GamerId());
                                     self->listOffset += Count(entries);
                                     self->listEnded = Count(entries) < kListPage;
                                     if (self->listResults == nullptr)
                                         self->listResults = List<Ref<PlayerSummary>>::New();
                                     for (int32_t i = 0; i < page->get_Count(); ++i)
                                         self->listResults->Add(page->get_Item(i));
                                     if (Ref<IPlayerSummaryList> list = OnlineServices::PlayerList())
                                         list->Populate(page);
                                 }),
                                 scriptrt::Lambda([self]() { self->listLoading = false; }));
}

void MatchNetworkManager::JoinChallenge(Ref<String> matchKey)
{
    BackendClient::get_Instance()->JoinGame(matchKey);
}

// ---- [Fleets] ----

void MatchNetworkManager::SendFleet(Ref<PlayerRecord> entry)
{
    if (entry == nullptr)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    ShipTransfer::AssignStartSlots(entry->battleShips, state->maxShipsPerTerritory);
    Ref<String> json = ShipTransfer::WriteFleet(entry->battleShips, true);
    if (MultiplayerNetwork::get_connected())
        Send("OnFleet", CallTarget::Others, Args(entry->index, json));
    CountFleet();
}

void MatchNetworkManager::OnFleet(int32_t index, Ref<String> json)
{
    if (json == nullptr || json->get_Length() == 0)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<List<Ref<PlayerRecord>>> players = state->players;
    if (index < 0 || index >= Count(players) || players->get_Item(index) == nullptr)
    {
        Warn("a fleet for entry " + std::to_string(index) + ", which this match has not, was dropped");
        return;
    }
    ShipTransfer::ShipList fleet = ShipTransfer::ReadFleet(json, index, true);
    if (fleet == nullptr)
    {
        Warn("a fleet that could not be read was dropped");
        return;
    }
    if (fleet->get_Count() > state->maxShipsPerTerritory)
    {
        Warn("a fleet of " + std::to_string(fleet->get_Count()) + " ships (at most " +
             std::to_string(state->maxShipsPerTerritory) + ") was refused");
        return;
    }
    players->get_Item(index)->battleShips = fleet;
    Ref<List<Ref<OnlinePlayerInfo>>> roster = BackendClient::get_Instance()->MatchPlayers;
    Ref<OnlinePlayerInfo> record =
        index < Count(roster) ? BackendClient::get_Instance()->FindPlayerInfo(roster->get_Item(index)->ActorNumber)
                              : nullptr;
    if (record == nullptr)
        Debug::LogError(String::FromUTF8("[online] the fleet of entry " + std::to_string(index) +
                                         " belongs to nobody in the roster"));
    else if (Ref<IOnlinePopup> popup = OnlineServices::Popup())
        popup->Show(record->IsLocal ? OnlineServices::Translate("YourFleetIsIn"_s)
                                    : String::Concat(record->Nickname, " has chosen a fleet"_s));
    CountFleet();
}

void MatchNetworkManager::CountFleet()
{
    FleetsReceived += 1;
    if (FleetsReceived != Count(Players()))
        return;
    Log("every fleet is in");
    CanStartMatch = false;
    // The coming battle's hand-shake starts afresh, without a word to the peer yet (that comes
    // from the battle set-up). Here and not in the battle scene: the peer's ready may arrive
    // before this device's scene has loaded and must not be cleared then; every fleet is in here
    // before the peer can have loaded its battle.
    ClearBattleSync();
    if (Ref<IRoomFlow> flow = OnlineServices::RoomFlow())
        flow->BeginHosting();
    BattleLoadRequested = true;
}

// ---- [Chat] ----

void MatchNetworkManager::SendChatLine(Ref<String> text)
{
    if (text == nullptr || text->get_Length() == 0 || !IsConnectedAndReady())
        return;
    Send("OnChatLine", CallTarget::All, Args(MultiplayerNetwork::get_player()->get_ID(), text));
}

void MatchNetworkManager::OnChatLine(int32_t actorNumber, Ref<String> text)
{
    if (!SentByActor(actorNumber, "a chat line"))
        return;
    if (text == nullptr)
        return;
    Ref<OnlinePlayerInfo> sender = BackendClient::get_Instance()->FindPlayerInfo(actorNumber);
    Ref<String> shown = text;
    Ref<IWordFilter> filter = OnlineServices::S().wordFilter;
    if (filter == nullptr || !filter->get_IsReady())
        Debug::LogError("[online] the word filter is not ready; the chat line is shown as it came"_s);
    else
        shown = filter->Censor(text);
    if (ChatLines == nullptr)
        ChatLines = List<Ref<ChatEntry>>::New();
    Ref<ChatEntry> entry = ChatEntry::New();
    entry->text = shown;
    entry->sender = sender;
    ChatLines->Add(entry);
    if (Ref<IChatPanel> chat = OnlineServices::Chat())
        chat->AddLine(shown, sender == nullptr ? ""_s : sender->Nickname, sender != nullptr && sender->IsLocal);
    OpponentTyping = false;
}

void MatchNetworkManager::SendTyping(bool typing)
{
    if (IsConnectedAndReady() && IsInRoom())
        Send("OnTyping", CallTarget::Others, Args(typing));
}

void MatchNetworkManager::OnTyping(bool typing)
{
    OpponentTyping = typing;
    if (!typing)
        return;
    const bool idle = TypingSeconds <= 0;
    TypingSeconds = kTypingSeconds;
    if (idle)
        StartCoroutine(TypingCountdown());
}

MatchNetworkManager::IEnumerator MatchNetworkManager::TypingCountdown()
{
    co_yield nullptr;
    while (TypingSeconds > 0)
    {
        co_yield QuellinEngine::WaitForSeconds::New(1.0f);
        TypingSeconds -= 1;
    }
    OpponentTyping = false;
}

void MatchNetworkManager::ClearChat()
{
    if (ChatLines == nullptr)
        ChatLines = List<Ref<ChatEntry>>::New();
    ChatLines->Clear();
    if (Ref<IChatPanel> chat = OnlineServices::S().chat)
        chat->ClearLines();
}

// ---- [Connection watch] ----

void MatchNetworkManager::SetKeepAliveRunning(bool on)
{
    if (on == KeepAliveRunning)
        return;
    KeepAliveRunning = on;
    Log(std::string("keep-alive ") + (on ? "on" : "off"));
    if (on)
        StartCoroutine(KeepAliveLoop());
}

void MatchNetworkManager::SetConnectionLost(bool lost)
{
    if (lost == ConnectionLost)
        return;
    ConnectionLost = lost;
    Log(std::string("connection to the opponent ") + (lost ? (OpponentHeard ? "lost" : "awaited") : "back"));
    if (Ref<BattleManager> battle = Battle())
        battle->connectionInterrupted = lost;
    if (Mode() == PlatformMode::kBattleRunning)
        if (Ref<BattleManager> battle = Battle())
            battle->ShowConnectionPanel(lost, PanelTitle(OpponentHeard), PanelText(OpponentHeard));
    if (IsInRoom())
        MultiplayerNetwork::get_room()->set_open(lost && IsConnectedAndReady());
    if (lost)
        StartCoroutine(RecoveryLoop(++recoveryGeneration));
}

void MatchNetworkManager::OnKeepAlive()
{
    if (IgnoreKeepAlive)
        return;
    LastHeardTime = Now();
    SetConnectionLost(false);
    OpponentHeard = true;
}

void MatchNetworkManager::OnSceneSetUp()
{
    BattleLoadRequested = false;
    if (AppBootstrap::get_Instance()->gameMode == 3 && IsConnectedAndReady() && IsInRoom())
    {
        RoomName = MultiplayerNetwork::get_room()->get_name();
        OpponentHeard = false;
        const bool battle = Mode() != PlatformMode::kMenu;
        SetKeepAliveRunning(battle);
        SetConnectionLost(battle);
        if (Ref<BattleManager> manager = Battle())
            if (Ref<OnlinePlayerInfo> local = BackendClient::get_Instance()->LocalPlayerInfo)
                manager->onlinePlayerIndex = local->Index;
    }
    else
    {
        SetKeepAliveRunning(false);
        SetConnectionLost(false);
        OpponentHeard = false;
    }
}

bool MatchNetworkManager::ResumeInMenu()
{
    if (!OwnRoom || !IsConnectedAndReady() || !IsInRoom())
        return false;
    OnSceneSetUp();
    RefreshRoomState();
    RebuildPlayerEntries();
    if (Ref<IRoomView> view = OnlineServices::RoomView())
        view->RebuildRows();
    Log("the room resumes in the menu");
    return true;
}

bool MatchNetworkManager::EndIfBattleOver()
{
    Ref<BattleManager> battle = Battle();
    if (Mode() != PlatformMode::kBattleRunning || battle == nullptr || !battle->gameOver)
        return false;
    SetKeepAliveRunning(false);
    SetConnectionLost(false);
    StopAllCoroutines();
    return true;
}

void MatchNetworkManager::GiveUpRecovery()
{
    Log("the opponent did not come back; this player wins");
    SetKeepAliveRunning(false);
    SetConnectionLost(false);
    if (Mode() != PlatformMode::kBattleRunning)
        return;
    Ref<BattleManager> battle = Battle();
    Ref<OnlinePlayerInfo> local = BackendClient::get_Instance()->LocalPlayerInfo;
    Ref<List<Ref<PlayerRecord>>> players = Players();
    if (battle == nullptr || local == nullptr || local->Index < 0 || local->Index >= Count(players))
        return;
    battle->EndBattle(players->get_Item(local->Index)->side);
}

MatchNetworkManager::IEnumerator MatchNetworkManager::KeepAliveLoop()
{
    LastHeardTime = Now();
    for (;;)
    {
        if (!KeepAliveRunning)
            co_return;
        if (IsConnectedAndReady() && IsInRoom())
            Send("OnKeepAlive", CallTarget::Others, NoArgs());
        SetConnectionLost(LastHeardTime + kSilenceLimit < Now());
        co_yield QuellinEngine::WaitForSeconds::New(kKeepAlivePeriod);
    }
}

MatchNetworkManager::IEnumerator MatchNetworkManager::RecoveryLoop(int32_t generation)
{
    for (int32_t attempt = 0;; ++attempt)
    {
        if (!ConnectionLost || generation != recoveryGeneration)
            co_return;
        if (attempt >= RecoveryAttempts)
        {
            GiveUpRecovery();
            co_return;
        }
        Log("recovery attempt " + std::to_string(attempt + 1) + " of " + std::to_string(RecoveryAttempts));
        if (EndIfBattleOver())
            co_return;
        if (!IsConnectedAndReady())
        {
            ConnectFailed = false;
            MultiplayerNetwork::SetHandlerInt(1, 0);
            MultiplayerNetwork::ConnectUsingSettings(BackendClient::get_GameVersion());
            while (!IsConnectedAndReady() && !ConnectFailed)
                co_yield nullptr;
            co_yield QuellinEngine::WaitForSeconds::New(1.0f);
            if (EndIfBattleOver())
                co_return;
        }
        if (IsConnectedAndReady() && !IsInRoom())
        {
            JoinFailed = false;
            MultiplayerNetwork::JoinRoom(RoomName);
            while (!IsInRoom() && !JoinFailed && IsConnectedAndReady())
                co_yield nullptr;
            co_yield QuellinEngine::WaitForSeconds::New(1.0f);
            if (EndIfBattleOver())
                co_return;
            co_yield QuellinEngine::WaitForSeconds::New(2.0f);
        }
        else if (IsConnectedAndReady() && IsInRoom())
        {
            co_yield QuellinEngine::WaitForSeconds::New(5.0f);
            co_yield QuellinEngine::WaitForSeconds::New(2.0f);
        }
        else
        {
            co_yield QuellinEngine::WaitForSeconds::New(2.0f);
        }
    }
}

MatchNetworkManager::IEnumerator MatchNetworkManager::WaitForMenuThenSetUpRoom()
{
    float waited = 0;
    for (;;)
    {
        if (Mode() == PlatformMode::kMenu)
        {
            SetUpRoom();
            co_return;
        }
        if (waited > kMenuWaitLimit)
        {
            Debug::LogError(String::FromUTF8("[online] the menu did not open within " +
                                             std::to_string(int32_t(kMenuWaitLimit)) + " s; the room is not set up"));
            co_return;
        }
        waited += QuellinEngine::Time::get_deltaTime();
        co_yield QuellinEngine::WaitForEndOfFrame::New();
    }
}

// ---- BattleControlRelay ----

void BattleControlRelay::Fire()
{
    if (S().controls != nullptr)
        return S().controls->Fire();
    if (Ref<BattleManager> battle = Battle())
        battle->FireSelectedWeapon();
}

void BattleControlRelay::SelectTurret(int32_t index)
{
    if (S().controls != nullptr)
        return S().controls->SelectTurret(index);
    if (Ref<BattleManager> battle = Battle())
        battle->SelectTurret(index);
}

void BattleControlRelay::SelectSecondary(int32_t index)
{
    if (S().controls != nullptr)
        return S().controls->SelectSecondary(index);
    if (Ref<BattleManager> battle = Battle())
        battle->SelectLauncher(index);
}

void BattleControlRelay::SelectionAction(int32_t which)
{
    if (S().controls != nullptr)
        return S().controls->SelectionAction(which);
    Ref<BattleManager> battle = Battle();
    if (battle == nullptr)
        return;
    switch (which)
    {
        case 1: battle->LauncherCommand1(); break;
        case 2: battle->LauncherCommand2(); break;
        case 3: battle->LauncherCommand3(); break;
        default: break;
    }
}

void BattleControlRelay::SelectUnit(int32_t unitIndex)
{
    if (S().controls != nullptr)
        return S().controls->SelectUnit(unitIndex);
    Ref<BattleManager> battle = Battle();
    if (battle == nullptr)
        return;
    if (unitIndex < 0 || unitIndex >= Count(battle->units) || battle->units->get_Item(unitIndex) == nullptr)
    {
        Debug::LogWarning(String::FromUTF8("[online] a selection of unit " + std::to_string(unitIndex) +
                                           ", which this battle has not, was dropped"));
        return;
    }
    Ref<BattleUnit> unit =
        Count(battle->unitComponents) > unitIndex ? battle->unitComponents->get_Item(unitIndex) : nullptr;
    ObjectSelectionPackage package = unit == nullptr ? ObjectSelectionPackage{} : unit->selection;
    package.selectedObject = battle->units->get_Item(unitIndex);
    package.unit = unit;
    package.isSelected = true;
    battle->OnObjectSelected(package);
}

void BattleControlRelay::Surrender()
{
    if (S().controls != nullptr)
        return S().controls->Surrender();
    if (Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork)
        match->Surrender();
    if (Ref<BattleManager> battle = Battle())
        battle->Surrender();
}

void BattleControlRelay::PlacePickups(Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records)
{
    if (records == nullptr)
        return;
    if (S().controls != nullptr)
        return S().controls->SpawnNetworkObjects(records);
    Ref<BattleSetup> setup = QuellinEngine::Object::FindObjectOfType<BattleSetup>();
    OnlineBattle::ApplyPickupLayout(records, setup == nullptr ? nullptr : setup->powerUpPrefab);
}

} // namespace Game

SCRIPT_REFLECT(Game::ChatEntry, "Game", SCRIPT_FIELD(text), SCRIPT_FIELD(sender));
SCRIPT_REFLECT(Game::TurretStateRecord, "Game", SCRIPT_FIELD(state), SCRIPT_FIELD(counter), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::BattleControlRelay, "Game");

#define REMOTE(name) SCRIPT_METHOD(name, SCRIPT_ATTR(Multiplayer::RemoteCallAttribute))
SCRIPT_REFLECT(Game::MatchNetworkManager, "Game", SCRIPT_IMPLEMENTS(Game::IBattleRelay),
               SCRIPT_IMPLEMENTS(Game::IMatchNetwork), SCRIPT_FIELD(BattleLoadRequested), SCRIPT_FIELD(View),
               SCRIPT_FIELD(CanStartMatch), SCRIPT_FIELD(RoomName), SCRIPT_FIELD(LastHeardTime),
               SCRIPT_FIELD(ConnectFailed), SCRIPT_FIELD(JoinFailed), SCRIPT_FIELD(OwnRoom),
               SCRIPT_METHOD(TakeOverRoom), SCRIPT_FIELD(IgnoreKeepAlive), SCRIPT_FIELD(OpponentHeard),
               SCRIPT_FIELD(FleetsReceived), SCRIPT_FIELD(OpponentTyping), SCRIPT_FIELD(TypingSeconds),
               SCRIPT_FIELD(ChatLines), SCRIPT_FIELD(BattleSyncStep), SCRIPT_FIELD(BattleSyncDone),
               SCRIPT_FIELD(BattleSyncList), SCRIPT_FIELD(BattleSyncRound), SCRIPT_FIELD(KeepAliveRunning),
               SCRIPT_FIELD(ConnectionLost), SCRIPT_FIELD(RecoveryAttempts), SCRIPT_FIELD(waitingForPeer),
               SCRIPT_FIELD(recoveryGeneration), SCRIPT_FIELD(sceneLoaded), SCRIPT_FIELD(listOffset),
               SCRIPT_FIELD(listLoading), SCRIPT_FIELD(listEnded), SCRIPT_FIELD(listResults),
               SCRIPT_METHOD(RestartListLoading), SCRIPT_METHOD(ContinueListLoading), SCRIPT_METHOD(JoinChallenge),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnConnectedToMaster),
               SCRIPT_METHOD(OnFailedToConnectToRoomServer), SCRIPT_METHOD(OnConnectionFail),
               SCRIPT_METHOD(OnDisconnectedFromRoomServer), SCRIPT_METHOD(OnLeftRoom),
               SCRIPT_METHOD(OnRandomJoinFailed), SCRIPT_METHOD(OnJoinRoomFailed), SCRIPT_METHOD(OnCreateRoomFailed),
               SCRIPT_METHOD(OnMasterClientSwitched), SCRIPT_METHOD(OnJoinedRoom), SCRIPT_METHOD(OnPlayerEnteredRoom),
               SCRIPT_METHOD(OnPlayerLeftRoom), SCRIPT_METHOD(OnSceneLoaded), SCRIPT_METHOD(ResumeInMenu),
               REMOTE(OnNextTurn), REMOTE(OnShot), REMOTE(OnDamage), REMOTE(OnSelectTurret), REMOTE(OnSelectSecondary),
               REMOTE(OnSelectPowerUp), REMOTE(OnPickUp), REMOTE(OnSelectionAction1), REMOTE(OnSelectionAction2),
               REMOTE(OnSelectionAction3), REMOTE(OnSelectObject), REMOTE(OnPickupLayout), REMOTE(OnHudMessage),
               REMOTE(OnSurrender), REMOTE(OnBattleReady), REMOTE(OnBattleState), REMOTE(OnGamerId),
               REMOTE(OnGuestGamerId), REMOTE(OnSides), REMOTE(OnRoomFlag), REMOTE(OnMatchOption), REMOTE(OnMatchValue),
               REMOTE(OnLevelName), REMOTE(OnMatchId), REMOTE(OnPlayerSideAll), REMOTE(OnPlayerSide), REMOTE(OnKick),
               REMOTE(OnPrepareMatch), REMOTE(OnStartMatch), REMOTE(AnswerAll), REMOTE(OnAnswer), REMOTE(OnFleet),
               REMOTE(OnChatLine), REMOTE(OnTyping), REMOTE(OnKeepAlive), SCRIPT_METHOD(TypingCountdown),
               SCRIPT_METHOD(KeepAliveLoop), SCRIPT_METHOD(RecoveryLoop), SCRIPT_METHOD(WaitForMenuThenSetUpRoom),
               SCRIPT_METHOD(SendPickupLayoutLater), SCRIPT_FIELD(RoomTakenOver), SCRIPT_METHOD(ResumeTakenOverRoom));
#undef REMOTE
