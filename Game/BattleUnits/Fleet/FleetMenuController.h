#pragma once
// FleetMenuController: the menu screen (code 8) on which, before a battle, each human player in
// turn builds a fleet. For the player whose turn it is it shows the nation's decoration, makes a
// FleetBuilder from its prefab and opens it in mode 0 with the set-up's points budget. Done
// stores the fleet in the player's record, then hands over to the next player or starts the
// battle.
//
//     navigator->ShowScreen(8, true);   // Show(true): player 0's builder
//     menu->OnDone();                   // player 0's fleet stored; the next player, or the battle
//
// Hand-over by game mode: 2 (two players on one device) rebuilds the screen for the next player a
// frame later; 1 asks whether to build the next fleet by hand (yes: the next builder; no: a
// random fleet for that player and the battle); the last player's done starts the battle. Back
// from a ship's details returns to the overview; back from the overview asks first in an online
// match (yes closes the builder) and otherwise goes back one screen.
//
// While it exists the controller is the registered fleet screens (FleetEditing::S().screens)
// through which the campaign map opens the shipyard (mode 1) and the fleet manager (mode 2).
// A menu screen panel and the menu scene's one fleet menu (`S().instance`).
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "Game/BattleUnits/FleetEditing.h"
#include "Game/BattleUnits/Fleet/FleetBuilder.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace Game
{
class FleetMenuController : public MenuScreenPanel, public IFleetScreens
{
    SCRIPT_CLASS(FleetMenuController, MenuScreenPanel);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;

    struct Statics
    {
        Ref<FleetMenuController> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static constexpr int32_t kScreenCode = 8;
    static constexpr int32_t kOnlineMode = 3;
    static constexpr int32_t kOnlineMenuScreen = 10;

    Ref<QuellinEngine::GameObject> builderPrefab;
    Ref<QuellinEngine::GameObject> builderPrefabVr;
    Ref<QuellinEngine::GameObject> doneButton;
    Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>> nationDecorations; // by the player's nation
    int32_t currentPlayer;
    Ref<QuellinEngine::GameObject> builderObject;
    Ref<FleetBuilder> builder;
    Ref<QuellinEngine::GameObject> builderVrObject;

    // How the builder was last opened from outside the set-up (ShowShip), for Refresh.
    int32_t openBudget;
    int32_t openNation;
    int32_t openMode;
    Ref<List<Ref<ShipData>>> loadedShips;

    void ctor();
    void Awake();
    void OnDestroy();

    bool IsShown();
    void Show(bool visible);
    // The navigator's show and hide.
    void SetVisible(bool visible, int32_t code) override;
    void BuildView();
    void Teardown();
    void NextPlayer();
    Ref<System::Collections::IEnumerator> FleetMenuNextPlayerRoutine();
    void OnBack();
    void OnDone();
    // A random fleet for the current player, then the battle; online the fleet is sent and the
    // screen waits, like a built one.
    void OnStartOnline();
    // Online: the current player's fleet to the peer as transfer records, the loading indicator
    // and the waiting popup, the done button hidden; the match flow starts the battle.
    void SendFleetAndWait();
    // An online fleet exchange is abandoned: the match leaves its room and the online menu shows.
    static void LeaveToLobby();

    static bool IsEmptySlot(Ref<ShipData> slot) { return slot == nullptr; }
    static bool IsFilledSlot(Ref<ShipData> slot) { return slot != nullptr; }

    // ---- The builder's operations as the menus and the campaign name them ----
    void SelectSlotObject(Ref<QuellinEngine::GameObject> slotObject);
    void ScrollFleetList(float x);
    void SelectExtra(int32_t index);

    // ---- IFleetScreens ----
    void ShowShip(int32_t budget, int32_t faction, int32_t mode) override;
    void LoadShips(Ref<List<Ref<ShipData>>> ships) override;
    void Refresh() override;
    void CloseEditor() override { Teardown(); }
    void SetFleetViewActive(bool active) override;
    int32_t GetState() override;
    bool IsPurchaseMode() override;
    int32_t GetPoints() override;
    Ref<List<Ref<ShipData>>> GetPurchasedShips() override;
    Ref<List<Ref<ShipData>>> GetSlots() override;

private:
    void MakeBuilder();
    // The registrations this controller took over on Awake, given back when it goes (a fleet
    // editor made over the menu scene's own fleet menu leaves that one registered again).
    Ref<FleetMenuController> previousInstance;
    Ref<IFleetScreens> previousScreens;
    Ref<System::Collections::IEnumerator> RebuildRoutine();
};
} // namespace Game
