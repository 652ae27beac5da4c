#pragma once
// MnMainMenu: the view model of the view-model main menu. It publishes the page shown and the
// choices of the play pages (faction, difficulty, budget, campaign map and side) for the menu's
// bindings, opens the sub-views and the level selector as modal steps, and its Play turns the
// page's choices into a game:
//
//     menu->ShowQuickBattle();     // page 7
//     menu->ChooseFaction(2);
//     menu->Play();                // players and random fleets; the level selector's scene loads
//
// Pages: 0 initial, 1 and 2 main (2 with altLayout), 3 and 4 play choices, 5 the options, 6 the
// campaign, 7 the quick battle, 8 the custom battle, 9 two players on one device. mainPanel shows
// on pages 0, 1 and 3 only. Play by page: 6 new campaign, 7 quick battle, 8 custom battle, 9 two
// players; on any other page an error notice. Continue resumes a save slot.
//
// The start routine (MainMenuFlow) runs the registered IStartupStep services behind the busy
// overlay, with the optional opening and final views (services named "OpeningView" and
// "FinalView"); wherever it ends the main panel shows again on its pages.
//
// Property setters notify only a change, except campaignMap and side, which always apply their
// couplings: the map sets the central state's campaign side (1 for maps 0 and 1, else 2) and
// firstFaction to whether that side is 1; a change of firstFaction sets faction to 1 or 2.
#include "Game/DataBinding/MenuViewBase.h"
#include "Game/Records/PlayerRecord.h"
#include "ScriptAPI/GameObject.h"

namespace Game
{
class SceneLoader;
class MnLevelMenu;
class MnFleetMenu;

class MnMainMenu : public MenuViewBase
{
    SCRIPT_CLASS(MnMainMenu, MenuViewBase);

public:
    void ctor();

    Ref<System::String> campaignScenePrefix;
    Ref<System::String> continueSceneName;
    Ref<System::String> linkUrl1;
    Ref<System::String> linkUrl2;
    Ref<System::String> titleText;    // the home screen's heading
    Ref<System::String> creditsText;  // the credits line under it
    Ref<System::String> playHintText; // the play page's hint
    Ref<System::String> linkUrl3;
    Ref<System::String> linkUrl4;
    Ref<SceneLoader> sceneLoader;
    // Answers (as an IStartupChecker) whether RunFollowUp shows the final view; none answers no.
    Ref<QuellinEngine::CodeBehaviour> readinessSource;
    Ref<MenuViewBase> subView1;
    Ref<MenuViewBase> subView2;
    Ref<QuellinEngine::GameObject> mainPanel;
    Ref<MnLevelMenu> levelSelector;

    // ---- Properties ----
    Ref<System::String> get_versionText() { return versionText; }
    void set_versionText(Ref<System::String> value);
    bool get_altLayout() { return altLayout; }
    void set_altLayout(bool value);
    bool get_isIosPlayer() { return isIosPlayer; }
    void set_isIosPlayer(bool value);
    bool get_firstFaction() { return firstFaction; }
    void set_firstFaction(bool value);
    Ref<System::String> get_turnTimeText() { return turnTimeText; }
    void set_turnTimeText(Ref<System::String> value);
    bool get_platformFlag4() { return platformFlag4; }
    void set_platformFlag4(bool value);
    Ref<System::String> get_subtitleText() { return subtitleText; }
    void set_subtitleText(Ref<System::String> value);
    int32_t get_page() { return page; }
    void set_page(int32_t value);
    int32_t get_fleetBudget() { return fleetBudget; }
    void set_fleetBudget(int32_t value);
    bool get_toggleA() { return toggleA; }
    void set_toggleA(bool value);
    bool get_toggleB() { return toggleB; }
    void set_toggleB(bool value);
    int32_t get_difficulty() { return difficulty; }
    void set_difficulty(int32_t value);
    int32_t get_faction() { return faction; }
    void set_faction(int32_t value);
    int32_t get_campaignMap() { return campaignMap; }
    void set_campaignMap(int32_t value);
    int32_t get_side() { return side; }
    void set_side(int32_t value);
    bool get_isStartingGame() { return isStartingGame; }
    void set_isStartingGame(bool value);
    bool get_isMobileBuild() { return isMobileBuild; }
    void set_isMobileBuild(bool value);

    bool get_isBattlePage() { return page == 7 || page == 8; }
    bool get_isPage5() { return page == 5; }
    bool get_isCampaignPage() { return page == 6; }
    bool get_isHotSeatPage() { return page == 9; }
    bool get_isMainPage() { return page < 5; }
    // The pages of the menu's own canvas: play (3 or 4), quick battle (7), custom battle (8).
    bool get_isPlayPage() { return page == 3 || page == 4; }
    bool get_isQuickBattlePage() { return page == 7; }
    bool get_isCustomBattlePage() { return page == 8; }

    // ---- Commands ----
    void ShowMain();
    void ShowPlay();
    void ShowPage5();
    void ShowCampaign();
    void ChooseCampaignMap(int32_t index);
    void ShowQuickBattle();
    void ShowCustomBattle();
    void ShowHotSeat();
    void Back();
    void ChooseFaction(int32_t value);
    void ChooseDifficulty(int32_t value);
    void OpenLink1();
    void OpenLink2();
    void OpenLink3();
    void OpenLink4();
    void Quit();
    void ShowAchievements();
    void Play();
    void Continue();
    void OpenSubView1();
    void OpenSubView2();
    void OpenLevelSelector();
    void RunFollowUp();
    void OnMenuStateChanged(Ref<ApplicationStateMessage> message) override;

    void Awake();
    Ref<System::Collections::IEnumerator> StartRoutine() override { return MainMenuFlow(); }

    // ---- Routines ----
    Ref<System::Collections::IEnumerator> MainMenuFlow();
    Ref<System::Collections::IEnumerator> SubViewRoutine(Ref<MenuViewBase> view);
    Ref<System::Collections::IEnumerator> LevelSelectorRoutine();
    Ref<System::Collections::IEnumerator> FinalViewRoutine();
    Ref<System::Collections::IEnumerator> LoadSceneRoutine(Ref<System::String> sceneName);

    // ---- The set-up flows ----
    // The quick battle on the level chosen; with none chosen yet (the level menu never opened, or
    // cancelled) the level menu opens first and the battle starts on the level it chooses.
    void QuickBattle();
    Ref<System::Collections::IEnumerator> QuickBattleFlow();
    void StartQuickBattle(Ref<System::String> scene);
    Ref<System::Collections::IEnumerator> NewCampaignFlow();
    Ref<System::Collections::IEnumerator> CustomBattleFlow();
    Ref<System::Collections::IEnumerator> HotSeatFlow();
    Ref<System::Collections::IEnumerator> ContinueFlow();
    // The custom battle's set-up between the level choice and the fleet menu: difficulty, mode 1,
    // the match information and player 0 (the human, faction 1) with the budget as money.
    void PrepareCustomBattle(int32_t gameMode);
    // Player 1 for the custom battle (the computer) or two players (the second human).
    Ref<PlayerRecord> AddSecondPlayer(int32_t kind);
    // A random fleet without transports for `player`, as the quick battle gives one.
    static void GiveRandomFleet(Ref<PlayerRecord> player, int32_t fleetBudget);
    // The scene the level selector chose; null when none was chosen.
    Ref<System::String> SelectedScene();
    // The opening and final views of the start-up, when the scene registers one.
    static Ref<MenuViewBase> OpeningView();
    static Ref<MenuViewBase> FinalView();
    // Shows the fleet menu for one side with the view's budget, IsLoading true meanwhile.
    Ref<System::Collections::IEnumerator> RunFleetMenu(Ref<MnFleetMenu> fleet, int32_t editorMode);

private:
    void Notify(const char* name, Ref<System::Object> value);
    void NotifyPages();
    void ShowMainPanel(bool shown);
    // mainPanel, or the menu navigator's canvas when the content names none (the set-up flow
    // makes the canvas at run time).
    Ref<QuellinEngine::GameObject> MainPanel();
    void ShowMainPanelForPage();
    bool ReadinessAnswersYes();

    Ref<System::String> versionText;
    bool altLayout;
    bool isIosPlayer;
    bool firstFaction;
    Ref<System::String> turnTimeText;
    bool platformFlag4;
    Ref<System::String> subtitleText;
    int32_t page;
    int32_t fleetBudget;
    bool toggleA;
    bool toggleB;
    int32_t difficulty;
    int32_t faction;
    int32_t campaignMap;
    int32_t side;
    bool isStartingGame;
    bool isMobileBuild;
};
} // namespace Game
