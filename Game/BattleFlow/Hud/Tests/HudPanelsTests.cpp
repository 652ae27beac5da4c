// The HUD's weapon, turret, launcher and power-up panels, its options window and its rules panel:
// turret states by condition and reload, the weapon and secondary-weapon buttons of a selection
// and their clearing, the launcher's panel by aircraft type and state, a touch on a weapon that
// cannot be chosen, the special controls of each command, the power-up list opened and closed by
// the same call, the power-up info on the opponent's turn, the stored tempo on the toggles, the two
// windows closing each other, and rule rows built once.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Cameras/Vr/VrControllerHints.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Game/Online/OnlineServices.h"
#include "scriptrt/Reflect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Toggle.h"

namespace HudTest
{
using Game::OrderPackage;
using Game::WeaponData;
using QuellinEngine::Color;
using QuellinEngine::GameObject;

namespace
{
std::string TextOf(const Ref<QuellinEngine::UI::Text>& t)
{
    return t->get_text() ? t->get_text()->ToUTF8() : std::string();
}
} // namespace

// Records the chat panel's calls in order (one recording at a time).
std::string& ChatCalls()
{
    static std::string calls;
    return calls;
}
class ChatRecorder : public System::Object, public Game::IChatPanel
{
    SCRIPT_CLASS(ChatRecorder, System::Object);

public:
    void AddLine(Ref<System::String>, Ref<System::String>, bool) override { ChatCalls() += "line "; }
    void ClearLines() override { ChatCalls() += "clear "; }
    void Show(bool shown) override { ChatCalls() += shown ? "open " : "close "; }
    void SetVisible(bool visible) override { ChatCalls() += visible ? "shown " : "hidden "; }
};

using BattleHudControllerPanelsTest = HudScene;

TEST_F(BattleHudControllerPanelsTest, TheTurretPanelShowsTheStateByConditionAndReload)
{
    Ref<Game::BattleUnit> unit = AddUnit(0, 50, "A");
    Ref<Game::Turret> gun = (*unit->weapons)[0];
    manager->selectedObject = unit->get_gameObject();
    manager->selectedWeapon = gun->get_gameObject();
    manager->order.kind = OrderPackage::kTurretAim;
    gun->data->damage = 120;
    gun->data->barrels = 3;
    gun->data->shotsPerTurn = 2;
    gun->data->reloadTurns = 1;
    struct Case
    {
        int32_t condition;
        bool reloading;
        const char* term;
        Color colour;
    };
    const Case cases[] = {
        {WeaponData::kIntact, false, "Weapon_Ready", Color(0, 1, 0, 1)},
        {WeaponData::kIntact, true, "Weapon_Busy", Color(1, 0.92f, 0.016f, 1)},
        {WeaponData::kDestroyed, true, "Weapon_Destroyed", Color(1, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        gun->Record()->condition = c.condition;
        gun->reloading = c.reloading;
        hud->ShowTurretInfo(gun->get_gameObject());
        EXPECT_TRUE(hud->turretPanel->get_activeSelf()) << c.term;
        EXPECT_EQ(TextOf(hud->turretStateText), c.term);
        EXPECT_EQ(hud->turretStateText->get_color().r, c.colour.r) << c.term;
        EXPECT_EQ(hud->turretStateText->get_color().g, c.colour.g) << c.term;
        EXPECT_EQ(TextOf(hud->turretDamageText), "120");
        EXPECT_EQ(TextOf(hud->turretRangeText), "3000");
        EXPECT_EQ(TextOf(hud->turretBarrelsText), "3");
        EXPECT_TRUE(hud->compassRoot->get_activeSelf());
    }
    // Taking the selection down hides the panel.
    hud->ClearSelectionHud();
    EXPECT_FALSE(hud->turretPanel->get_activeSelf());
}

TEST_F(BattleHudControllerPanelsTest, WeaponButtonsComeOnePerWeaponAndGoWithTheSelection)
{
    Ref<Game::BattleUnit> unit = AddUnit(0, 50, "A", 3);
    manager->selectedObject = unit->get_gameObject();
    auto weapons = scriptrt::Array<Ref<Game::WeaponBase>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*weapons)[i] = (*unit->weapons)[i];
    hud->ShowWeaponButtons(weapons);
    ASSERT_EQ(hud->weaponButtons->get_Count(), 3);
    EXPECT_TRUE(hud->weaponMarker->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(hud->selectionMarker->get_gameObject()->get_activeSelf());
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<Game::TurretSlotIcon> icon = (*hud->weaponButtons)[i]->GetComponent<Game::TurretSlotIcon>();
        EXPECT_EQ(icon->slotIndex, i);
        EXPECT_EQ(icon->turret.object(), (*unit->weapons)[i].object());
        EXPECT_EQ((*hud->weaponButtons)[i]->get_transform()->get_parent().object(), hud->weaponsContainer.object());
    }
    hud->ClearSelectionHud();
    EXPECT_EQ(hud->weaponButtons->get_Count(), 0);
    EXPECT_FALSE(hud->weaponMarker->get_gameObject()->get_activeSelf());
    Frame();
    EXPECT_EQ(hud->weaponsContainer->get_childCount(), 0);
}

// A carrier: unit "C" with one gun and launchers of the given aircraft types, each intact and
// idle, one launch a turn, selected.
class BattleHudControllerLauncherTest : public HudScene
{
protected:
    Ref<Game::BattleUnit> AddCarrier(std::initializer_list<int32_t> kinds)
    {
        Ref<Game::BattleUnit> unit = AddUnit(0, 50, "C", 1);
        unit->data->maxAircraftLaunches = 1;
        unit->aircraftLaunchers = scriptrt::Array<Ref<Game::AircraftLauncher>>::New(int32_t(kinds.size()));
        int32_t i = 0;
        for (int32_t kind : kinds)
        {
            Ref<GameObject> mount = NewObject(("Hangar" + std::to_string(i)).c_str(), unit->get_transform());
            Ref<Game::AircraftLauncher> launcher = mount->AddComponent<Game::AircraftLauncher>();
            Ref<Game::AircraftData> data = Game::AircraftData::New();
            data->kind = kind;
            data->condition = WeaponData::kIntact;
            data->health = data->maxHealth = 80;
            data->bombDamage = 160;
            data->dropCount = 2;
            data->attackRadius = 300;
            launcher->data = data;
            (*unit->aircraftLaunchers)[i++] = launcher;
        }
        manager->SetSelectedObject(unit->get_gameObject());
        return unit;
    }
    // The unit's guns and then its launchers, as a fire order shows them.
    void ShowButtons(const Ref<Game::BattleUnit>& unit, int32_t mayLaunch)
    {
        auto weapons = scriptrt::Array<Ref<Game::WeaponBase>>::New(unit->weapons->get_Length());
        for (int32_t i = 0; i < weapons->get_Length(); ++i)
            (*weapons)[i] = (*unit->weapons)[i];
        hud->ShowWeaponButtons(weapons);
        hud->ShowSecondaryButtons(unit->aircraftLaunchers, mayLaunch);
    }
    Ref<Game::TurretSlotIcon> Button(int32_t index)
    {
        return (*hud->weaponButtons)[index]->GetComponent<Game::TurretSlotIcon>();
    }
};

TEST_F(BattleHudControllerLauncherTest, SecondaryButtonsComeOnePerLauncherAfterTheWeaponsAndShowWhetherOneMayLaunch)
{
    Ref<Game::BattleUnit> unit = AddCarrier({3, 2});
    hud->specialObjectPanel->SetActive(true);
    for (int32_t mayLaunch : {1, 0})
    {
        SCOPED_TRACE(mayLaunch);
        hud->ClearWeaponButtons();
        // The view's calls, as a fire order on the carrier makes them.
        Ref<Game::BattleHudView> view = Game::BattleHudView::New();
        view->hud = hud;
        Ref<Game::IBattleView>(view)->ShowWeaponButtons(unit->get_gameObject());
        Ref<Game::IBattleView>(view)->ShowAircraftButtons(unit->get_gameObject(), mayLaunch == 1);
        ASSERT_EQ(hud->weaponButtons->get_Count(), 3) << "one gun, two launchers";
        EXPECT_FALSE(hud->specialObjectPanel->get_activeSelf());
        EXPECT_EQ(Button(0)->turret.object(), (*unit->weapons)[0].object());
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<Game::TurretSlotIcon> icon = Button(1 + i);
            Ref<Game::AircraftLauncher> launcher = (*unit->aircraftLaunchers)[i];
            EXPECT_EQ(icon->launcher.object(), launcher.object());
            EXPECT_EQ(icon->slotIndex, i);
            EXPECT_EQ(icon->mayLaunch, mayLaunch == 1);
            EXPECT_EQ((*hud->weaponButtons)[1 + i]->get_transform()->get_parent().object(),
                      hud->weaponsContainer.object());
            EXPECT_EQ(icon->iconImage->get_sprite().object(), icons->AircraftIcon(launcher->data->kind).object());
            EXPECT_FALSE(icon->shotsBadge->get_activeSelf()) << "a launcher shows no shots";
            EXPECT_EQ(icon->iconImage->get_color().r, mayLaunch == 1 ? 1.0f : 0.0f);
        }
    }
    hud->ClearSelectionHud();
    EXPECT_EQ(hud->weaponButtons->get_Count(), 0);
}

TEST_F(BattleHudControllerLauncherTest, TheLauncherPanelShowsItsCommandsAndFiguresByAircraftTypeAndState)
{
    Ref<Game::BattleUnit> unit = AddCarrier({1});
    Ref<Game::AircraftLauncher> launcher = (*unit->aircraftLaunchers)[0];
    struct Case
    {
        int32_t kind;
        int32_t condition;
        int32_t launchMode;
        bool strikes; // the strike and patrol commands shown
        const char* kindTerm;
        const char* term;
        Color colour;
    };
    const Color green(0, 1, 0, 1), yellow(1, 0.92f, 0.016f, 1), red(1, 0, 0, 1);
    const Case cases[] = {
        {1, WeaponData::kIntact, 0, true, "SpecialKind_Fighter", "Weapon_Ready", green},
        {2, WeaponData::kIntact, 0, false, "SpecialKind_Recon", "Weapon_Ready", green},
        {3, WeaponData::kIntact, 2, true, "SpecialKind_DiveBomber", "Weapon_Busy", yellow},
        {4, WeaponData::kIntact, 3, true, "SpecialKind_TorpedoBomber", "Weapon_Busy", yellow},
        // Only a launch chosen (1-3) makes it busy.
        {4, WeaponData::kIntact, 4, true, "SpecialKind_TorpedoBomber", "Weapon_Ready", green},
        {3, WeaponData::kDestroyed, 1, true, "SpecialKind_DiveBomber", "Weapon_Destroyed", red},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kindTerm) + " " + c.term);
        ShowButtons(unit, 1);
        launcher->data->kind = c.kind;
        launcher->data->condition = c.condition;
        launcher->launchMode = c.launchMode;
        hud->specialSubA->SetActive(!c.strikes);
        hud->specialSubB->SetActive(!c.strikes);
        hud->ShowSpecialObjectInfo(launcher->get_gameObject());
        EXPECT_EQ(hud->weaponButtons->get_Count(), 0) << "the buttons give way to the panel";
        EXPECT_TRUE(hud->specialObjectPanel->get_activeSelf());
        EXPECT_EQ(hud->specialSubA->get_activeSelf(), c.strikes);
        EXPECT_EQ(hud->specialSubB->get_activeSelf(), c.strikes);
        EXPECT_TRUE(hud->specialPanel->get_activeSelf());
        EXPECT_EQ(TextOf(hud->specialKindText), c.kindTerm);
        EXPECT_EQ(TextOf(hud->specialStateText), c.term);
        EXPECT_EQ(hud->specialStateText->get_color().r, c.colour.r);
        EXPECT_EQ(hud->specialStateText->get_color().g, c.colour.g);
        EXPECT_EQ(TextOf(hud->specialValueText1), "80");
        EXPECT_EQ(TextOf(hud->specialValueText2), "160");
        EXPECT_EQ(TextOf(hud->specialValueText3), "2");
        EXPECT_EQ(TextOf(hud->specialValueText4), "300");
    }
    hud->ClearSelectionHud();
    EXPECT_FALSE(hud->specialPanel->get_activeSelf());
    EXPECT_FALSE(hud->specialObjectPanel->get_activeSelf());
}

TEST_F(BattleHudControllerLauncherTest, ATouchOnAWeaponThatCannotBeChosenOnlyShowsItsState)
{
    Ref<GameObject> controlsObject = NewObject("BattleControls", nullptr);
    controlsObject->AddComponent<Game::BattleControls>();
    Ref<Game::BattleUnit> unit = AddCarrier({3});
    Ref<Game::Turret> gun = (*unit->weapons)[0];
    Ref<Game::AircraftLauncher> launcher = (*unit->aircraftLaunchers)[0];
    const Color yellow(1, 0.92f, 0.016f, 1), red(1, 0, 0, 1);
    struct Case
    {
        const char* what;
        int32_t button; // 0 the gun, 1 the launcher
        int32_t gunCondition;
        bool reloading;
        int32_t launcherCondition;
        int32_t mayLaunch;
        const char* term;
        Color colour;
    };
    const Case cases[] = {
        {"a destroyed gun", 0, WeaponData::kDestroyed, false, WeaponData::kIntact, 1, "Weapon_Destroyed", red},
        {"a reloading gun", 0, WeaponData::kIntact, true, WeaponData::kIntact, 1, "Weapon_Busy", yellow},
        {"a destroyed launcher", 1, WeaponData::kIntact, false, WeaponData::kDestroyed, 1, "Weapon_Destroyed", red},
        {"a launcher without a launch left", 1, WeaponData::kIntact, false, WeaponData::kIntact, 0, "Weapon_Busy",
         yellow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        hud->ClearSelectionHud();
        manager->order.kind = OrderPackage::kUnitSelected;
        manager->selectedWeapon = nullptr;
        gun->Record()->condition = c.gunCondition;
        gun->reloading = c.reloading;
        launcher->data->condition = c.launcherCondition;
        unit->aircraftLaunches = c.mayLaunch == 1 ? 0 : 1;
        ShowButtons(unit, c.mayLaunch);
        Button(c.button)->OnClick();
        EXPECT_EQ(manager->order.kind, OrderPackage::kUnitSelected) << "no weapon chosen";
        EXPECT_EQ(manager->selectedWeapon, nullptr);
        EXPECT_EQ(hud->weaponButtons->get_Count(), 2) << "the buttons stay";
        Ref<QuellinEngine::UI::Text> state = c.button == 0 ? hud->turretStateText : hud->specialStateText;
        EXPECT_TRUE((c.button == 0 ? hud->turretPanel : hud->specialPanel)->get_activeSelf());
        EXPECT_EQ(TextOf(state), c.term);
        EXPECT_EQ(state->get_color().r, c.colour.r);
        EXPECT_EQ(state->get_color().g, c.colour.g);
    }
    // An intact launcher with a launch left is chosen by its touch.
    hud->ClearSelectionHud();
    launcher->data->condition = WeaponData::kIntact;
    unit->aircraftLaunches = 0;
    ShowButtons(unit, 1);
    Button(1)->OnClick();
    EXPECT_EQ(manager->order.kind, OrderPackage::kLauncher);
    EXPECT_EQ(manager->selectedWeapon.object(), launcher->get_gameObject().object());
    QuellinEngine::Object::DestroyImmediate(controlsObject);
    Game::BattleControls::S() = {};
}

TEST_F(BattleHudControllerLauncherTest, EachCommandShowsItsSpecialControls)
{
    Ref<Game::BattleUnit> unit = AddCarrier({1});
    manager->selectedWeapon = (*unit->aircraftLaunchers)[0]->get_gameObject();
    manager->order.kind = OrderPackage::kLauncher;
    struct Case
    {
        const char* what;
        void (*show)(Game::BattleHudController&);
        bool a, b, bAlt;
    };
    const Case cases[] = {
        {"strike at a point", [](Game::BattleHudController& h) { h.ShowLauncherAim(); }, true, true, false},
        {"command B with a bearing", [](Game::BattleHudController& h) { h.ShowSpecialCommandB(true); }, true, true,
         false},
        {"command B without", [](Game::BattleHudController& h) { h.ShowSpecialCommandB(false); }, true, false, true},
        {"the kind-4 panel", [](Game::BattleHudController& h) { h.ShowSpecialCommandBAlt(); }, true, true, false},
        {"command C", [](Game::BattleHudController& h) { h.ShowSpecialCommandC(); }, true, false, true},
        {"a unit chosen as the target", [](Game::BattleHudController& h) { h.ShowSpecialControls(false, false); },
         false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        hud->HideSpecialControls();
        hud->specialObjectPanel->SetActive(true);
        c.show(*hud);
        EXPECT_TRUE(hud->specialControlsPanel->get_activeSelf());
        EXPECT_EQ(hud->specialSubPanelA->get_activeSelf(), c.a);
        EXPECT_EQ(hud->specialSubPanelB->get_activeSelf(), c.b);
        EXPECT_EQ(hud->specialSubPanelBAlt->get_activeSelf(), c.bAlt);
        if (c.a)
        {
            EXPECT_FALSE(hud->specialObjectPanel->get_activeSelf()) << "the commands give way to the controls";
        }
    }
    hud->ShowLauncherAim();
    EXPECT_TRUE(hud->compassRoot->get_activeSelf()) << "the strike's bearing is set on the compass";
    hud->HideSpecialControls();
    EXPECT_FALSE(hud->specialControlsPanel->get_activeSelf());
    EXPECT_FALSE(hud->specialSubPanelA->get_activeSelf());
}

TEST_F(BattleHudControllerLauncherTest, OnTheOpponentsTurnTheLauncherPanelsLeaveTheHudAsItWas)
{
    Ref<Game::BattleUnit> unit = AddCarrier({3});
    Ref<Game::AircraftLauncher> launcher = (*unit->aircraftLaunchers)[0];
    launcher->data->condition = WeaponData::kDestroyed;
    manager->interactive = false;
    const std::vector<std::string> before = TreeState(root);
    hud->ShowSecondaryButtons(unit->aircraftLaunchers, 1);
    hud->ShowSpecialObjectInfo(launcher->get_gameObject());
    hud->ShowWeaponState(launcher);
    hud->ShowWeaponState((*unit->weapons)[0]);
    hud->ShowLauncherAim();
    EXPECT_EQ(TreeState(root), before);
    EXPECT_EQ(hud->weaponButtons->get_Count(), 0);
}

TEST_F(BattleHudControllerPanelsTest, ThePowerUpListOpensAndTheSameCallClosesIt)
{
    Ref<Game::PowerUp> strike = NewObject("Strike", nullptr)->AddComponent<Game::PowerUp>();
    strike->kind = 1;
    Ref<Game::PowerUp> repair = NewObject("Repair", nullptr)->AddComponent<Game::PowerUp>();
    repair->kind = 5;
    auto held = System::Collections::Generic::List<Ref<QuellinEngine::CodeBehaviour>>::New();
    held->Add(Ref<QuellinEngine::CodeBehaviour>(strike));
    held->Add(Ref<QuellinEngine::CodeBehaviour>(repair));
    hud->TogglePowerUpList(held);
    EXPECT_TRUE(hud->powerUpListPanel->get_activeSelf());
    ASSERT_EQ(hud->powerUpButtons->get_Count(), 2);
    EXPECT_EQ((*hud->powerUpButtons)[1]->get_name()->ToUTF8(), "1") << "a button is named by its index";
    EXPECT_EQ(
        TextOf((*hud->powerUpButtons)[1]->get_transform()->Find("Name"_s)->GetComponent<QuellinEngine::UI::Text>()),
        "PowerUp_Repair");
    hud->TogglePowerUpList(held);
    EXPECT_FALSE(hud->powerUpListPanel->get_activeSelf());
    EXPECT_EQ(hud->powerUpButtons->get_Count(), 0);
    Frame();
    EXPECT_EQ(hud->powerUpContainer->get_childCount(), 0);
}

TEST_F(BattleHudControllerPanelsTest, ThePowerUpInfoOnTheOpponentsTurnSaysItIsNotYourTurn)
{
    hud->powerUpInfoPanel->SetActive(true);
    for (bool show : {true, false})
    {
        manager->interactive = false;
        hud->HideMessage();
        hud->ShowPowerUpInfo(show, 3);
        EXPECT_TRUE(hud->messageWindow->get_activeSelf()) << show;
        EXPECT_EQ(TextOf(hud->messageText), "Msg_NotYourTurn") << show;
        EXPECT_TRUE(hud->powerUpInfoPanel->get_activeSelf()) << show;
    }
    manager->interactive = true;
    hud->ShowPowerUpInfo(true, 4);
    EXPECT_EQ(TextOf(hud->powerUpNameText), "PowerUp_Radar");
    hud->ShowPowerUpInfo(false, 4);
    EXPECT_FALSE(hud->powerUpInfoPanel->get_activeSelf());
}

TEST_F(BattleHudControllerPanelsTest, TheStoredTempoPicksItsToggle)
{
    struct Case
    {
        float tempo;
        int32_t on; // -1: none
    };
    const Case cases[] = {{2.7f, 1}, {1.0f, 0}, {3.0f, 2}, {0.0f, -1}, {4.0f, -1}};
    for (const Case& c : cases)
    {
        state->speedFactor = c.tempo;
        hud->SyncOptionToggles();
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ((*hud->tempoToggles)[i]->get_isOn(), i == c.on) << c.tempo << " toggle " << i;
    }
}

TEST_F(BattleHudControllerPanelsTest, TheOptionsWindowAndTheRulesPanelCloseEachOther)
{
    state->gameMode = 2;
    hud->ShowRulesPanel(true);
    hud->ToggleOptionsWindow();
    EXPECT_TRUE(hud->optionsWindow->get_activeSelf());
    EXPECT_FALSE(hud->rulesPanel->get_activeSelf());
    EXPECT_FALSE(hud->optionsModeButton->get_activeSelf()) << "mode 2 has no mode button";
    hud->ShowRulesPanel(true);
    EXPECT_TRUE(hud->rulesPanel->get_activeSelf());
    EXPECT_FALSE(hud->optionsWindow->get_activeSelf());

    // After the game over the window stays shut.
    manager->gameOver = true;
    hud->ToggleOptionsWindow();
    EXPECT_FALSE(hud->optionsWindow->get_activeSelf());
}

TEST_F(BattleHudControllerPanelsTest, AnOnlineBattleOpensTheChatAndTheOptionsRulesAndGameOverHideIt)
{
    struct Case
    {
        int32_t mode;
        bool registered;
        const char* calls;
    };
    // Only mode 3 with a registered panel opens it (its message area hidden); the others keep none.
    const Case cases[] = {{3, true, "open hidden "}, {2, true, ""}, {0, true, ""}, {3, false, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.registered ? " with a panel" : " without a panel"));
        Ref<ChatRecorder> chat = ChatRecorder::New();
        ChatCalls().clear();
        Game::OnlineServices::S().chat = c.registered ? Ref<Game::IChatPanel>(chat) : nullptr;
        state->gameMode = c.mode;
        hud->OpenOnlineChat();
        EXPECT_EQ(ChatCalls(), c.calls);
        EXPECT_EQ(hud->chatPanel != nullptr, *c.calls != 0);
    }

    Ref<ChatRecorder> chat = ChatRecorder::New();
    Game::OnlineServices::S().chat = Ref<Game::IChatPanel>(chat);
    state->gameMode = 3;
    hud->OpenOnlineChat();
    ChatCalls().clear();
    hud->ToggleOptionsWindow();
    EXPECT_EQ(ChatCalls(), "hidden ") << "opening the options";
    hud->ToggleOptionsWindow();
    EXPECT_EQ(ChatCalls(), "hidden ") << "closing them leaves the chat";
    hud->ShowRulesPanel(true);
    hud->ShowRulesPanel(true);
    EXPECT_EQ(ChatCalls(), "hidden hidden hidden ") << "each showing of the rules, built or not";
    hud->ShowRulesPanel(false);
    ChatCalls().clear();
    hud->ShowGameOver(0, scriptrt::Array<int32_t>::New(2));
    EXPECT_EQ(ChatCalls(), "hidden ") << "the game-over window";
    Game::OnlineServices::Clear();
}

TEST_F(BattleHudControllerPanelsTest, InVrTheControllersScrollTheShownRulesAndClosingThemHidesTheHints)
{
    hud->rulesScrollbar =
        NewObject("RulesBar", hud->rulesPanel->get_transform())->AddComponent<QuellinEngine::UI::Scrollbar>();
    hud->rulesScrollbar->set_value(0.5f);
    // A rig whose controller shows its hints; the rig's own start-up is not run.
    Ref<GameObject> rigObject = NewObject("Rig", nullptr);
    Ref<Game::VrRigController> rig = rigObject->AddComponent<Game::VrRigController>();
    rig->set_enabled(false);
    rig->controllerA = NewObject("HandA", rigObject->get_transform());
    Ref<Game::VrControllerHints> hints = rig->controllerA->AddComponent<Game::VrControllerHints>();
    hints->hintPanel = NewObject("Hints", rig->controllerA->get_transform());

    struct Step
    {
        const char* what;
        bool vr;
        bool shown;
        float delta;
        float value;
    };
    const Step steps[] = {
        {"flat: the wheel serves the screen", false, true, 1, 0.5f},
        {"VR, rules hidden", true, false, 1, 0.5f},
        {"VR: a step down", true, true, 1, 0.35f},
        {"VR: two steps up", true, true, -2, 0.65f},
        {"VR: clamped at the top", true, true, -10, 1.0f},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        Game::ScopedVrForm vr(s.vr);
        hud->rulesPanel->SetActive(s.shown);
        hud->ScrollRulesPanel(s.delta);
        EXPECT_NEAR(hud->rulesScrollbar->get_value(), s.value, 1e-5f);
    }

    {
        Game::ScopedVrForm flat(false);
        hud->ShowRulesPanel(true);
        hud->ShowRulesPanel(false);
        EXPECT_TRUE(hints->hintPanel->get_activeSelf()) << "flat builds leave the rig alone";
    }
    Game::ScopedVrForm vr;
    hud->ShowRulesPanel(true);
    EXPECT_TRUE(hints->hintPanel->get_activeSelf()) << "showing the rules keeps the hints";
    hud->ShowRulesPanel(false);
    EXPECT_FALSE(hints->hintPanel->get_activeSelf());
    QuellinEngine::Object::DestroyImmediate(rigObject);
}

TEST_F(BattleHudControllerPanelsTest, RuleRowsAreBuiltOnceAndARuleWithoutAnIconKeepsItsRow)
{
    hud->ShowRulesPanel(true);
    hud->ShowRulesPanel(false);
    hud->ShowRulesPanel(true);
    Ref<QuellinEngine::Transform> rows = hud->rulesContainer->get_transform();
    ASSERT_EQ(rows->get_childCount(), 11);
    auto title = [&](int32_t i) {
        return TextOf(rows->GetChild(i)->Find("Title"_s)->GetComponent<QuellinEngine::UI::Text>());
    };
    EXPECT_EQ(title(0), "Rule00_Title");
    EXPECT_EQ(title(10), "Rule10_Title");
    for (int32_t i = 0; i < 11; ++i)
        EXPECT_EQ(rows->GetChild(i)->Find("Icon"_s)->get_childCount(), i < 4 ? 1 : 0) << i;
}
} // namespace HudTest

SCRIPT_REFLECT(HudTest::ChatRecorder, "HudTest", SCRIPT_IMPLEMENTS(Game::IChatPanel));
