// The HUD's weapon, turret and power-up panels, its options window and its rules panel: turret
// states by condition and reload, the weapon buttons of a selection and their clearing, the
// power-up list opened and closed by the same call, the power-up info on the opponent's turn, the
// stored tempo on the toggles, the two windows closing each other, and rule rows built once.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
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
