#include "Game/BattleUnits/Fleet/FleetMenuController.h"
#include "Game/BattleUnits/Fleet/FleetVrSceneActions.h"

#include "Game/AppFlow/ConfirmationWindow.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/WaitForEndOfFrame.h"
#include "Game/Widgets/LoadingIndicator.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using System::String;

namespace
{
namespace Names = GameNames::State::Fleet;

std::string IntsText(const Ref<scriptrt::Array<int32_t>>& values)
{
    std::string text = "[";
    for (int32_t i = 0; values != nullptr && i < values->get_Length(); ++i)
        text += (i > 0 ? "," : "") + std::to_string((*values)[i]);
    return text + "]";
}

// One "[menu] " line per ship of a stored fleet: its type, weapons, aircraft and captain.
void LogFleet(int32_t player, const Ref<System::Collections::Generic::List<Ref<ShipData>>>& ships)
{
    MenuLine("fleet of player " + std::to_string(player) + " built: " + std::to_string(ships->get_Count()) + " ships");
    for (int32_t i = 0; i < ships->get_Count(); ++i)
    {
        Ref<ShipData> ship = ships->get_Item(i);
        std::string line = "  type " + std::to_string(ship->typeId) + " weapons " + IntsText(ship->weaponTypes);
        if (ship->aircraftTypes != nullptr && ship->aircraftTypes->get_Length() > 0)
            line += " aircraft " + IntsText(ship->aircraftTypes);
        if (Ref<ShipExtraData> captain = ship->extra)
        {
            line += " captain \"" + Utf8(captain->name) + "\" level " + std::to_string(int32_t(captain->cost));
            std::string items = "[";
            for (int32_t k = 0; captain->items != nullptr && k < captain->items->get_Count(); ++k)
                items += (k > 0 ? "," : "") + std::to_string(captain->items->get_Item(k));
            line += " power-ups " + items + "]";
        }
        MenuLine(line + (ship->refitted ? " refitted" : ""));
    }
}

Ref<String> MenuText(std::u16string_view text)
{
    return String::FromUTF16(text);
}

Ref<String> MenuTerm(std::u16string_view term)
{
    return MenuTerms::Translate(MenuText(term));
}
} // namespace

void FleetMenuController::ctor()
{
    MenuScreenPanel::ctor();
    screenCode = kScreenCode;
}

void FleetMenuController::Awake()
{
    if (S().instance.object() != this)
        previousInstance = S().instance;
    if (FleetEditing::S().screens.object() != static_cast<System::Object*>(this))
        previousScreens = FleetEditing::S().screens;
    S().instance = this;
    FleetEditing::S().screens = Ref<IFleetScreens>(this);
    // In VR the rig and the pointer reach the fleet's slots through the menu.
    if (PlatformFlags::get_Instance()->IsVrBuild())
        FleetVrSceneActions::Register(Ref<FleetMenuController>(this));
}

void FleetMenuController::OnDestroy()
{
    FleetVrSceneActions::Unregister(Ref<FleetMenuController>(this));
    // The one registered before comes back. Going while another took over after it, this one
    // hands its own before on to that one, so no destroyed controller is ever registered again.
    auto alive = [](const Ref<System::Object>& object) {
        Ref<QuellinEngine::Object> engineObject = scriptrt::As<QuellinEngine::Object>(object);
        return engineObject == nullptr || QuellinEngine::Object::op_Implicit(engineObject);
    };
    Ref<FleetMenuController> before = previousInstance;
    if (before != nullptr && !alive(Ref<System::Object>(before)))
        before = nullptr;
    Ref<IFleetScreens> screensBefore = previousScreens;
    if (screensBefore != nullptr && !alive(Ref<System::Object>(screensBefore)))
        screensBefore = nullptr;
    if (S().instance.object() == this)
        S().instance = before;
    else
        for (Ref<FleetMenuController> later = S().instance; later != nullptr; later = later->previousInstance)
            if (later->previousInstance.object() == this)
            {
                later->previousInstance = before;
                break;
            }
    System::Object* self = static_cast<System::Object*>(this);
    if (FleetEditing::S().screens.object() == self)
        FleetEditing::S().screens = screensBefore;
    else
        for (Ref<FleetMenuController> later =
                 scriptrt::As<FleetMenuController>(Ref<System::Object>(FleetEditing::S().screens));
             later != nullptr; later = scriptrt::As<FleetMenuController>(Ref<System::Object>(later->previousScreens)))
            if (later->previousScreens.object() == self)
            {
                later->previousScreens = screensBefore;
                break;
            }
    previousInstance = nullptr;
    previousScreens = nullptr;
}

bool FleetMenuController::IsShown()
{
    return root != nullptr && root->get_activeSelf();
}

void FleetMenuController::SetVisible(bool visible, int32_t code)
{
    shownCode = code;
    Show(visible);
}

void FleetMenuController::Show(bool visible)
{
    if (root != nullptr)
        root->SetActive(visible);
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    // Online, the local player's index as the match set-up recorded it; offline player 0 first.
    currentPlayer = central->gameMode == kOnlineMode ? central->currentPlayerIndex : 0;
    if (!visible)
    {
        Teardown();
        return;
    }
    if (doneButton != nullptr)
        doneButton->SetActive(true);
    BuildView();
    OnlineFlowController::get_Instance()->SetOptionsObjectVisible(false);
}

void FleetMenuController::MakeBuilder()
{
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    Ref<GameObject> prefab = vr && builderPrefabVr != nullptr ? builderPrefabVr : builderPrefab;
    if (prefab == nullptr)
    {
        QuellinEngine::Debug::LogError("The fleet menu has no fleet builder prefab"_s);
        return;
    }
    builderObject = QuellinEngine::Object::Instantiate(prefab);
    builderObject->SetActive(true);
    builder = builderObject->GetComponentInChildren<FleetBuilder>();
    if (vr && builder != nullptr)
        builderVrObject = builder->vrPanelObject;
}

void FleetMenuController::BuildView()
{
    QuellinEngine::Debug::Log(String::Concat(MenuText(Names::MenuLogText), scriptrt::Box(currentPlayer)->ToString()));
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    Ref<PlayerRecord> player =
        central->players != nullptr && currentPlayer >= 0 && currentPlayer < central->players->get_Count()
            ? central->players->get_Item(currentPlayer)
            : Ref<PlayerRecord>(nullptr);
    const int32_t nation = player != nullptr ? player->faction : 0;
    if (nation > 0 && nationDecorations != nullptr && nation < nationDecorations->get_Length() &&
        (*nationDecorations)[nation] != nullptr)
        (*nationDecorations)[nation]->SetActive(true);
    MakeBuilder();
    if (builder == nullptr)
        return;
    // The builder's catalogs are made in its Start; Begin needs them in this frame.
    builder->Start();
    builder->Begin(OnlineFlowController::get_Instance()->fleetBudget, nation, FleetBuilder::kSetupMode);
}

void FleetMenuController::Teardown()
{
    if (builderObject != nullptr)
    {
        if (builder != nullptr)
        {
            builder->Close();
            builder->Hide();
        }
        // The menus' options button comes back; on the campaign map there is no menu flow, and
        // making one there would start the menus' managers.
        if (Ref<OnlineFlowController> flow = QuellinEngine::Object::FindObjectOfType<OnlineFlowController>())
            flow->SetOptionsObjectVisible(true);
        if (builderVrObject != nullptr)
            QuellinEngine::Object::DestroyImmediate(builderVrObject);
        // At once, so a builder made in the same frame is the only one the cards reach.
        QuellinEngine::Object::DestroyImmediate(builderObject);
    }
    builderObject = nullptr;
    builder = nullptr;
    builderVrObject = nullptr;
    if (nationDecorations != nullptr)
        for (int32_t i = 0; i < nationDecorations->get_Length(); ++i)
            if ((*nationDecorations)[i] != nullptr)
                (*nationDecorations)[i]->SetActive(false);
}

void FleetMenuController::NextPlayer()
{
    Teardown();
    StartCoroutine(FleetMenuNextPlayerRoutine());
}

Ref<System::Collections::IEnumerator> FleetMenuController::FleetMenuNextPlayerRoutine()
{
    co_yield QuellinEngine::WaitForEndOfFrame::New();
    BuildView();
}

void FleetMenuController::OnBack()
{
    if (builder != nullptr && builder->state == FleetBuilder::kDetails)
    {
        builder->Close();
        return;
    }
    if (AppBootstrap::get_Instance()->gameMode == kOnlineMode)
    {
        ConfirmationWindow::get_Instance()->Show(
            true, MenuTerm(Names::LeaveOnlineTerms[0]), MenuTerm(Names::LeaveOnlineTerms[1]),
            MenuTerm(Names::LeaveOnlineTerms[2]), MenuTerm(Names::LeaveOnlineTerms[3]),
            scriptrt::Bind<&FleetMenuController::Teardown>(this), nullptr, true);
        return;
    }
    MenuNavigator::get_Instance()->Back();
}

void FleetMenuController::OnDone()
{
    if (builder == nullptr || builder->FilledSlotCount() == 0)
    {
        PopupPanel::get_Instance()->Show(true, MenuTerm(Names::FleetEmptyTerm), true);
        return;
    }
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance();
    flow->SetPlayerShips(currentPlayer, builder->slots);
    LogFleet(currentPlayer, central->players->get_Item(currentPlayer)->battleShips);
    if (central->gameMode == kOnlineMode)
    {
        SendFleetAndWait();
        return;
    }
    const int32_t players = central->players != nullptr ? central->players->get_Count() : 0;
    if (currentPlayer < players - 1)
    {
        currentPlayer += 1;
        if (central->gameMode == 1)
            ConfirmationWindow::get_Instance()->Show(
                true, MenuTerm(Names::NextFleetTerms[0]), MenuTerm(Names::NextFleetTerms[1]),
                MenuTerm(Names::NextFleetTerms[2]), MenuTerm(Names::NextFleetTerms[3]),
                scriptrt::Bind<&FleetMenuController::NextPlayer>(this),
                scriptrt::Bind<&FleetMenuController::OnStartOnline>(this), true);
        else if (central->gameMode == 2)
            NextPlayer();
        return;
    }
    Show(false);
    flow->BeginHosting();
}

void FleetMenuController::OnStartOnline()
{
    Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance();
    flow->CreateFleet(currentPlayer, true);
    // Online the battle cannot start on this device's word alone: the random fleet goes to the
    // peer like a built one, and the match flow starts the battle once every fleet is in.
    if (AppBootstrap::get_Instance()->gameMode == kOnlineMode)
    {
        SendFleetAndWait();
        return;
    }
    Show(false);
    flow->BeginHosting();
}

void FleetMenuController::LeaveToLobby()
{
    // The match leaves its room first (it resets the room's chat while the fleet screen still
    // shows), then the online menu shows whatever the match did.
    if (Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork)
        match->LeaveToLobby();
    Ref<MenuNavigator> navigator = MenuNavigator::get_Instance();
    if (navigator->currentScreen != kOnlineMenuScreen)
        navigator->ShowScreen(kOnlineMenuScreen, false);
}

void FleetMenuController::SendFleetAndWait()
{
    Ref<AppBootstrap> central = AppBootstrap::get_Instance();
    Ref<PlayerRecord> player =
        central->players != nullptr && currentPlayer >= 0 && currentPlayer < central->players->get_Count()
            ? central->players->get_Item(currentPlayer)
            : Ref<PlayerRecord>(nullptr);
    if (central->matchNetwork == nullptr || player == nullptr)
        QuellinEngine::Debug::LogError(String::Concat("The online fleet of player "_s,
                                                      scriptrt::Box(currentPlayer)->ToString(),
                                                      " cannot be sent: there is no match or no such player"_s));
    else
        central->matchNetwork->SendFleet(player);
    LoadingIndicator::get_Instance()->Show(true, false);
    PopupPanel::get_Instance()->Show(true, MenuTerm(Names::WaitingTerm), false);
    if (doneButton != nullptr)
        doneButton->SetActive(false);
}

// ---- Forwards ----

void FleetMenuController::SelectSlotObject(Ref<GameObject> slotObject)
{
    if (builder != nullptr)
        builder->SelectSlotObject(slotObject);
}

void FleetMenuController::ScrollFleetList(float x)
{
    if (builder != nullptr)
        builder->ScrollSlots(x);
}

void FleetMenuController::SelectExtra(int32_t index)
{
    if (builder != nullptr)
        builder->AssignCaptain(index);
}

// ---- The campaign's way in ----

void FleetMenuController::ShowShip(int32_t budget, int32_t faction, int32_t mode)
{
    openBudget = budget;
    openNation = faction;
    openMode = mode;
    Teardown();
    MakeBuilder();
    if (builder == nullptr)
        return;
    builder->Start();
    builder->Begin(budget, faction, mode);
    if (mode == FleetBuilder::kRefitMode && loadedShips != nullptr)
        builder->LoadFleet(loadedShips);
}

void FleetMenuController::LoadShips(Ref<List<Ref<ShipData>>> ships)
{
    loadedShips = ships;
    if (builder != nullptr && builder->mode == FleetBuilder::kRefitMode)
        builder->LoadFleet(ships);
}

void FleetMenuController::Refresh()
{
    Teardown();
    StartCoroutine(RebuildRoutine());
}

Ref<System::Collections::IEnumerator> FleetMenuController::RebuildRoutine()
{
    co_yield QuellinEngine::WaitForEndOfFrame::New();
    if (openMode == FleetBuilder::kSetupMode)
        BuildView();
    else
        ShowShip(openBudget, openNation, openMode);
}

void FleetMenuController::SetFleetViewActive(bool active)
{
    if (root != nullptr)
        root->SetActive(active);
}

int32_t FleetMenuController::GetState()
{
    return builder != nullptr ? builder->state : FleetBuilder::kClosed;
}

bool FleetMenuController::IsPurchaseMode()
{
    return builder != nullptr && builder->mode == FleetBuilder::kReinforcementMode;
}

int32_t FleetMenuController::GetPoints()
{
    return builder != nullptr ? builder->points : 0;
}

Ref<System::Collections::Generic::List<Ref<ShipData>>> FleetMenuController::GetPurchasedShips()
{
    if (builder == nullptr || builder->mode != FleetBuilder::kReinforcementMode)
        return List<Ref<ShipData>>::New();
    return builder->FilledSlots();
}

Ref<System::Collections::Generic::List<Ref<ShipData>>> FleetMenuController::GetSlots()
{
    Ref<List<Ref<ShipData>>> slots = List<Ref<ShipData>>::New();
    if (builder != nullptr && builder->slots != nullptr)
        for (int32_t i = 0; i < builder->slots->get_Length(); ++i)
            slots->Add((*builder->slots)[i]);
    return slots;
}
} // namespace Game

SCRIPT_REFLECT(Game::FleetMenuController, "Game", SCRIPT_FIELD(builderPrefab), SCRIPT_FIELD(builderPrefabVr),
               SCRIPT_FIELD(doneButton), SCRIPT_FIELD(nationDecorations), SCRIPT_FIELD(currentPlayer),
               SCRIPT_FIELD(builderObject), SCRIPT_FIELD(builder), SCRIPT_FIELD(builderVrObject),
               SCRIPT_FIELD(openBudget), SCRIPT_FIELD(openNation), SCRIPT_FIELD(openMode), SCRIPT_FIELD(loadedShips),
               SCRIPT_PRIVATE_FIELD(previousInstance), SCRIPT_PRIVATE_FIELD(previousScreens), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(Show), SCRIPT_METHOD(SetVisible),
               SCRIPT_METHOD(BuildView), SCRIPT_METHOD(Teardown), SCRIPT_METHOD(NextPlayer), SCRIPT_METHOD(OnBack),
               SCRIPT_METHOD(OnDone), SCRIPT_METHOD(OnStartOnline), SCRIPT_METHOD(LeaveToLobby),
               SCRIPT_METHOD(SendFleetAndWait), SCRIPT_METHOD(SelectSlotObject), SCRIPT_METHOD(ScrollFleetList),
               SCRIPT_METHOD(SelectExtra), SCRIPT_IMPLEMENTS(Game::IFleetScreens));
