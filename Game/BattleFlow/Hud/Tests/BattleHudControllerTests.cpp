// The battle HUD over a code-made HUD in the battle manager's test scene: message times and the
// one running hide timer, first-time hints once and twice (also after a restart), the unit list's
// order, colours, compact layout and health bars, the turn timer, the order buttons of the
// opponent's turn, the compass arcs, the game-over window, and every local operation leaving the
// HUD untouched on the opponent's turn.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleUnits/WeaponData.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Layout/GridLayoutGroup.h"

namespace HudTest
{
using Game::BattleHudController;
using Game::OrderPackage;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using System::String;

namespace
{
std::string TextOf(const Ref<QuellinEngine::UI::Text>& t)
{
    return t->get_text() ? t->get_text()->ToUTF8() : std::string();
}

void ExpectColour(const Color& c, const Color& want, const std::string& what)
{
    EXPECT_NEAR(c.r, want.r, 1e-4f) << what;
    EXPECT_NEAR(c.g, want.g, 1e-4f) << what;
    EXPECT_NEAR(c.b, want.b, 1e-4f) << what;
    EXPECT_NEAR(c.a, want.a, 1e-4f) << what;
}

float ZAngle(const Ref<QuellinEngine::Transform>& t)
{
    return t->get_localEulerAngles().z;
}
} // namespace

using BattleHudControllerTest = HudScene;

TEST_F(BattleHudControllerTest, AMessageStaysForItsLengthAndANewOneCancelsTheOldTimer)
{
    struct Case
    {
        int32_t length;
        float seconds;
    };
    const Case cases[] = {{20, 3.0f}, {50, 4.5f}, {100, 9.0f}};
    for (const Case& c : cases)
    {
        hud->ShowNotice(true, String::FromUTF8(std::string(size_t(c.length), 'x')));
        Run(c.seconds - 0.2);
        EXPECT_TRUE(hud->messageWindow->get_activeSelf()) << c.length;
        Run(0.4);
        EXPECT_FALSE(hud->messageWindow->get_activeSelf()) << c.length;
    }

    // A second message a second later: the window stays for the second one's own 3 s.
    hud->ShowMessage(true, "Hint_Helm"_s);
    EXPECT_EQ(TextOf(hud->messageText), "T:Hint_Helm");
    Run(1.0);
    hud->ShowMessage(true, "Unknown_Term"_s); // shows as its key
    EXPECT_EQ(TextOf(hud->messageText), "Unknown_Term");
    Run(2.5);
    EXPECT_TRUE(hud->messageWindow->get_activeSelf());
    Run(0.7);
    EXPECT_FALSE(hud->messageWindow->get_activeSelf());
}

TEST_F(BattleHudControllerTest, HidingByMessageKeepsTextAndTimerHidingByNoticeReplacesThem)
{
    hud->ShowMessage(true, "Hint_Helm"_s);
    hud->ShowMessage(false, "Unknown_Term"_s);
    EXPECT_FALSE(hud->messageWindow->get_activeSelf());
    EXPECT_EQ(TextOf(hud->messageText), "T:Hint_Helm");

    hud->ShowNotice(false, "ready text"_s);
    EXPECT_FALSE(hud->messageWindow->get_activeSelf());
    EXPECT_EQ(TextOf(hud->messageText), "ready text");
    // Its restarted timer runs out on a hidden window: a message shown 2 s later is not cut short.
    Run(2.0);
    hud->ShowMessage(true, "Hint_Helm"_s);
    Run(2.5);
    EXPECT_TRUE(hud->messageWindow->get_activeSelf());
}

TEST_F(BattleHudControllerTest, HintsShowOnceOrTwiceAndStayCountedAfterARestart)
{
    struct Case
    {
        const char* what;
        int32_t counter; // hintShownN
        std::function<void()> use;
        int32_t timesShown;
    };
    const Case cases[] = {
        {"battle option (counted)", 1, [] { hud->SetBattleOptionButton(true); }, 2},
        {"depth (counted)", 2, [] { hud->ShowDepthButtons(); }, 2},
        {"helm (once)", 3, [] { hud->ShowHelmControls(); }, 1},
    };
    int32_t* const counters[] = {&state->hintShown1, &state->hintShown2, &state->hintShown3};
    for (const Case& c : cases)
    {
        *counters[c.counter - 1] = 0;
        int32_t shown = 0;
        for (int round = 0; round < 4; ++round)
        {
            // A restart: the counter comes back from its preference.
            if (round == 2)
                *counters[c.counter - 1] =
                    QuellinEngine::PlayerPrefs::GetInt(String::Format("Hint{0:00}"_s, scriptrt::Box(c.counter)));
            hud->HideMessage();
            c.use();
            shown += hud->messageWindow->get_activeSelf() ? 1 : 0;
        }
        EXPECT_EQ(shown, c.timesShown) << c.what;
    }
}

TEST_F(BattleHudControllerTest, TheListRunsFromTheHighestInitiativeAndEqualOnesKeepTheirOrder)
{
    AddUnit(0, 50, "First50");
    AddUnit(1, 60, "Sixty");
    AddUnit(0, 40, "Forty");
    AddUnit(1, 50, "Second50");
    hud->BuildUnitList();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Sixty", "First50", "Second50", "Forty"}));
    // Entries keep the order they were added in, with the unit's text, class and icons.
    EXPECT_EQ(hud->unitEntries->get_Count(), 4);
    EXPECT_EQ(TextOf(EntryOf(1)->nameText), "Sixty");
    EXPECT_EQ(TextOf(EntryOf(1)->initiativeText), "60");
    EXPECT_EQ(TextOf(EntryOf(1)->classText), "SHIPTYPE_NONE") << "type 0 has no translation";
    EXPECT_EQ((*hud->unitEntries)[1]->get_name()->ToUTF8(), "040");
    EXPECT_EQ(EntryOf(1)->teamIcon->get_sprite().object(), (*icons->teamIcons)[PlayerAt(1)->faction].object());
    EXPECT_EQ(EntryOf(1)->classIcon->get_sprite().object(), (*icons->shipTypeIcons)[0].object());
    EXPECT_TRUE(hud->unitListCompact) << "the list starts compact";
}

TEST_F(BattleHudControllerTest, EntriesAreColouredByActingActedToActAndDestroyed)
{
    Ref<Game::BattleUnit> acting = AddUnit(0, 70, "Acting");
    AddUnit(0, 80, "Acted");
    AddUnit(1, 30, "ToAct");
    Ref<Game::BattleUnit> sunk = AddUnit(1, 20, "Sunk");
    hud->BuildUnitList();
    hud->ToggleUnitListSize(); // full: backgrounds are recoloured too
    manager->activeUnit = acting->get_gameObject();
    manager->initiativeCeiling = 70;
    sunk->state = 3;
    hud->RefreshUnitList();
    const Color green(0, 1, 0, 1), grey(0.5f, 0.5f, 0.5f, 1), black(0, 0, 0, 1), white(1, 1, 1, 1),
        translucent(1, 1, 1, 0.75f), red(1, 0, 0, 1);
    struct Case
    {
        int32_t index;
        Color text, background;
    };
    const Case cases[] = {{0, green, green}, {1, grey, black}, {2, white, translucent}, {3, red, red}};
    for (const Case& c : cases)
    {
        ExpectColour(ChildColour(c.index, "Name"), c.text, "text " + std::to_string(c.index));
        ExpectColour(ChildColour(c.index, "Background"), c.background, "background " + std::to_string(c.index));
    }
    // Destroyed while acting: red all the same.
    manager->activeUnit = sunk->get_gameObject();
    hud->RefreshUnitList();
    ExpectColour(ChildColour(3, "Name"), red, "the destroyed acting unit");

    // Compact: the names change, the backgrounds keep their last colour.
    hud->ToggleUnitListSize();
    manager->activeUnit = nullptr;
    manager->initiativeCeiling = 1000;
    hud->RefreshUnitList();
    ExpectColour(ChildColour(1, "Name"), white, "compact name");
    ExpectColour(ChildColour(1, "Background"), black, "compact background");
}

TEST_F(BattleHudControllerTest, AnEntrysNameRebuiltBetweenRefreshesIsTheOneRecoloured)
{
    Ref<Game::BattleUnit> acting = AddUnit(0, 70, "Acting");
    hud->BuildUnitList();
    hud->RefreshUnitList();
    // The entry's name replaced after the list held its graphic: the new one is coloured.
    Ref<QuellinEngine::Transform> entry = (*hud->unitEntries)[0]->get_transform();
    QuellinEngine::Object::DestroyImmediate(entry->Find("Name"_s)->get_gameObject());
    NewText("Name", entry);
    manager->activeUnit = acting->get_gameObject();
    hud->RefreshUnitList();
    ExpectColour(ChildColour(0, "Name"), Color(0, 1, 0, 1), "the rebuilt name of the acting unit");
}

TEST_F(BattleHudControllerTest, AHealthOfZeroHidesTheBar)
{
    AddUnit(0, 50, "A");
    AddUnit(1, 50, "B");
    hud->BuildUnitList();
    hud->SetEntryHealth(0, 0.25f);
    hud->SetEntryHealth(1, 0.0f);
    Ref<QuellinEngine::Transform> bar0 = (*hud->unitEntries)[0]->get_transform()->Find("Health"_s);
    Ref<QuellinEngine::Transform> bar1 = (*hud->unitEntries)[1]->get_transform()->Find("Health"_s);
    EXPECT_FLOAT_EQ(bar0->GetComponent<QuellinEngine::UI::Image>()->get_fillAmount(), 0.25f);
    EXPECT_TRUE(bar0->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(bar1->get_gameObject()->get_activeSelf());
}

TEST_F(BattleHudControllerTest, TheTurnTimerShowsMinutesAndSecondsLeftInTimedModesOnly)
{
    struct Case
    {
        float limit, elapsed;
        const char* shown;
    };
    const Case cases[] = {{90, 95.5f, "00:00"}, {3800, 100, "01:40"}, {90, 29.9f, "01:00"}, {90, 0, "01:30"}};
    for (const Case& c : cases)
        EXPECT_EQ(BattleHudController::TimerText(c.limit, c.elapsed)->ToUTF8(), c.shown) << c.limit << " " << c.elapsed;

    state->turnTimeLimit = 90;
    manager->turnTimer = 30;
    for (int32_t mode : {0, 1, 2})
    {
        hud->turnTimerText->set_text("--"_s);
        state->gameMode = mode;
        Frame();
        EXPECT_EQ(TextOf(hud->turnTimerText), mode == 2 ? "01:00" : "--") << "mode " << mode;
    }
}

TEST_F(BattleHudControllerTest, OnTheOpponentsTurnTheSelectionShowsNoOrderButtons)
{
    Ref<Game::BattleUnit> unit = AddUnit(0, 50, "A");
    manager->selectedObject = unit->get_gameObject();
    Game::ObjectSelectionPackage selection;
    selection.isSelected = true;
    selection.selectedObject = unit->get_gameObject();
    selection.orderKinds = System::Collections::Generic::List<int32_t>::New();
    selection.orderKinds->Add(2);
    selection.orderKinds->Add(3);
    for (bool local : {true, false})
    {
        manager->interactive = local;
        hud->ShowSelection(selection);
        EXPECT_EQ(hud->orderButtonsPanel->get_activeSelf(), local);
        EXPECT_EQ(hud->moveOrderButton->get_activeSelf(), local);
        EXPECT_EQ(hud->fireOrderButton->get_activeSelf(), local);
        EXPECT_TRUE(hud->selectionMarker->get_gameObject()->get_activeSelf());
        EXPECT_EQ(hud->selectionMarker->target.object(), unit->get_transform().object());
    }
    hud->ShowSelection(Game::ObjectSelectionPackage{});
    EXPECT_FALSE(hud->selectionMarker->get_gameObject()->get_activeSelf());
}

TEST_F(BattleHudControllerTest, TheCompassArcsFollowTheTurningAndFiringArcs)
{
    Ref<Game::BattleUnit> unit = AddUnit(0, 50, "A");
    Ref<Game::Turret> gun = (*unit->weapons)[0];
    manager->selectedObject = unit->get_gameObject();
    manager->selectedWeapon = gun->get_gameObject();
    struct Case
    {
        const char* what;
        int32_t kind, mountAngle;
        float width, centre;
        float fill, front, rear; // rear < 0: the rear arc is off
    };
    const Case cases[] = {
        {"both beams", OrderPackage::kTurretAim, 360, 60, 0, 1.0f / 6.0f, 60, 240},
        {"turret of one side", OrderPackage::kTurretAim, 90, 90, 0, 0.25f, 135, -1},
        {"ship helm", OrderPackage::kShipMove, 0, 90, 0, 0.25f, 135, -1},
    };
    for (const Case& c : cases)
    {
        manager->order.kind = c.kind;
        manager->arcWidth = c.width;
        manager->arcCentre = c.centre;
        gun->data->mountAngle = c.mountAngle;
        hud->ShowCompass(true, unit->get_gameObject());
        EXPECT_TRUE(hud->compassRoot->get_activeSelf()) << c.what;
        EXPECT_TRUE(hud->arcImage->get_enabled()) << c.what;
        EXPECT_NEAR(hud->arcImage->get_fillAmount(), c.fill, 1e-5f) << c.what;
        EXPECT_NEAR(ZAngle(hud->arcImage->get_transform()), c.front, 1e-3f) << c.what;
        EXPECT_EQ(hud->rearArcImage->get_enabled(), c.rear >= 0) << c.what;
        if (c.rear >= 0)
        {
            EXPECT_NEAR(hud->rearArcImage->get_fillAmount(), c.fill, 1e-5f) << c.what;
            EXPECT_NEAR(ZAngle(hud->rearArcImage->get_transform()), c.rear, 1e-3f) << c.what;
        }
    }
    // Another kind hides both arcs.
    manager->order.kind = OrderPackage::kUnitSelected;
    hud->ShowCompass(true, unit->get_gameObject());
    EXPECT_FALSE(hud->arcImage->get_enabled());
    EXPECT_FALSE(hud->rearArcImage->get_enabled());
}

TEST_F(BattleHudControllerTest, LocalOperationsOnTheOpponentsTurnChangeNothing)
{
    Ref<Game::BattleUnit> unit = AddUnit(0, 50, "A");
    manager->selectedObject = unit->get_gameObject();
    manager->selectedWeapon = (*unit->weapons)[0]->get_gameObject();
    manager->order.kind = OrderPackage::kTurretAim;
    hud->compassRoot->SetActive(true);
    manager->interactive = false;
    const std::vector<std::string> before = TreeState(root);
    const std::function<void()> calls[] = {
        [] { hud->ShowCompass(true, manager->selectedObject); },
        [] { hud->ShowHelmControls(); },
        [] { hud->SetHeadingDisplay(123); },
        [] { hud->SetPowerDisplay(0.5f); },
        [] { hud->ShowFireResult(); },
    };
    for (const auto& call : calls)
    {
        call();
        Frame();
        EXPECT_EQ(TreeState(root), before);
    }
}

TEST_F(BattleHudControllerTest, TheGameOverWindowShowsTheResult)
{
    Ref<Game::BattleUnit> ship = AddUnit(0, 50, "Ship");
    Ref<Game::BattleUnit> battery = AddUnit(1, 50, "Battery");
    ship->data->health = 0;
    battery->data->kind = 3;
    battery->data->health = 0;
    battery->data->scoreValue = -100;
    Ref<Game::BattleUnit> damaged = AddUnit(1, 50, "Damaged");
    damaged->data->health = 40;
    damaged->data->scoreValue = 250;
    PlayerAt(0)->battleShips = System::Collections::Generic::List<Ref<Game::ShipData>>::New();
    PlayerAt(0)->battleShips->Add(ship->data);
    PlayerAt(1)->battleShips = System::Collections::Generic::List<Ref<Game::ShipData>>::New();
    PlayerAt(1)->battleShips->Add(battery->data);
    PlayerAt(1)->battleShips->Add(damaged->data);
    PlayerAt(0)->faction = 1;
    PlayerAt(1)->faction = 3;
    state->winBonus = 500;
    state->minRoundsForScore = 3;
    state->battleValue5 = 100;
    (*manager->scores)[0] = 11;
    (*manager->scores)[1] = 22;
    auto finals = scriptrt::Array<int32_t>::New(2);
    (*finals)[0] = 7;
    (*finals)[1] = 9;

    struct Case
    {
        const char* what;
        int32_t mode, winnerSide, rounds;
        const char *title, *reward1, *reward2, *score1;
        bool noReward;
    };
    const Case cases[] = {
        {"a draw keeps the reward texts", 1, -1, 5, "T:GameOver_Draw", "r1", "r2", "11", false},
        {"side 1 wins", 1, 1, 5, "T:GameOver_Winner_Calmora", "", "500", "11", false},
        {"online under the minimum", 3, 0, 3, "T:GameOver_Winner_Aldren", "", "", "11", false},
        {"online after the minimum", 3, 0, 4, "T:GameOver_Winner_Aldren", "500", "", "11", false},
        {"two players on one device", 2, 0, 5, "T:GameOver_Winner_Aldren", "", "", "", true},
        {"a side nobody plays", 1, 7, 5, "T:GameOver_Winner_Aldren", "r1", "r2", "11", false},
    };
    for (const Case& c : cases)
    {
        state->gameMode = c.mode;
        manager->roundNumber = c.rounds;
        hud->player1RewardText->set_text("r1"_s);
        hud->player2RewardText->set_text("r2"_s);
        hud->gameOverWindow->SetActive(false);
        hud->ShowGameOver(c.winnerSide, finals);
        EXPECT_TRUE(hud->gameOverWindow->get_activeSelf()) << c.what;
        EXPECT_EQ(TextOf(hud->winnerTitleText), c.title) << c.what;
        EXPECT_EQ(TextOf(hud->player1RewardText), c.reward1) << c.what;
        EXPECT_EQ(TextOf(hud->player2RewardText), c.reward2) << c.what;
        EXPECT_EQ(TextOf(hud->player1ScoreText), c.score1) << c.what;
        EXPECT_EQ(hud->noRewardPanel->get_activeSelf(), c.noReward) << c.what;
        EXPECT_EQ(TextOf(hud->player1FinalText), "7") << c.what;
        EXPECT_EQ(TextOf(hud->player2FinalText), "9") << c.what;
    }

    // One result entry per unit of each player, in the owner's column (the last call's three).
    Ref<QuellinEngine::Transform> left = hud->leftColumn->get_transform();
    Ref<QuellinEngine::Transform> right = hud->rightColumn->get_transform();
    auto text = [](const Ref<QuellinEngine::Transform>& entry, const char* child) {
        return TextOf(entry->Find(String::FromUTF8(child))->GetComponent<QuellinEngine::UI::Text>());
    };
    const int32_t l = left->get_childCount(), r = right->get_childCount();
    ASSERT_GE(l, 1);
    ASSERT_GE(r, 2);
    Ref<QuellinEngine::Transform> sunkShip = left->GetChild(l - 1);
    Ref<QuellinEngine::Transform> destroyed = right->GetChild(r - 2);
    Ref<QuellinEngine::Transform> hurt = right->GetChild(r - 1);
    EXPECT_EQ(text(sunkShip, "State"), "T:Result_Sunk");
    ExpectColour(sunkShip->Find("State"_s)->GetComponent<QuellinEngine::UI::Text>()->get_color(), Color(1, 0, 0, 1),
                 "sunk");
    EXPECT_EQ(text(destroyed, "State"), "T:Result_Destroyed");
    EXPECT_EQ(text(destroyed, "Score"), "-1");
    EXPECT_EQ(text(hurt, "State"), "T:Result_Damaged");
    EXPECT_EQ(text(hurt, "Score"), "2");
    EXPECT_EQ(text(hurt, "Name"), "Damaged");
    EXPECT_FLOAT_EQ(hurt->Find("Health"_s)->GetComponent<QuellinEngine::UI::Image>()->get_fillAmount(), 0.4f);
}

TEST(BattleHudControllerScore, AResultScoreIsTruncatedAndADivisorOfZeroGivesZero)
{
    struct Case
    {
        int32_t value, divisor, shown;
    };
    const Case cases[] = {{250, 100, 2}, {250, 0, 0}, {-250, 1, -250}, {-250, 100, -2}, {99, 100, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BattleHudController::ResultScore(c.value, c.divisor), c.shown) << c.value << "/" << c.divisor;
}
} // namespace HudTest

namespace HudTest
{
using BattleHudViewTest = HudScene;

// The HUD wakes with its view added to the battle manager; the manager's calls reach the HUD's
// operations by the view's table, and the banner is composed from its parts and translated.
TEST_F(BattleHudViewTest, TheManagersCallsReachTheHudsOperations)
{
    Ref<Game::IBattleView> view;
    for (int32_t i = 0; i < manager->views->get_Count(); ++i)
        if (scriptrt::As<Game::BattleHudView>((*manager->views)[i]))
            view = (*manager->views)[i];
    ASSERT_NE(view, nullptr);
    AddUnit(0, 50, "A");
    AddUnit(1, 40, "B");
    view->BuildUnitList();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A", "B"}));

    PlayerAt(1)->name = "Eastern Fleet"_s;
    view->ShowTurnBanner(2, "Bravo"_s, 3, 12, 3);
    EXPECT_TRUE(hud->turnBanner->get_activeSelf());
    EXPECT_EQ(TextOf(hud->turnBannerName), "Eastern Fleet: Bravo, round 3 of 12");
    EXPECT_EQ(hud->turnBannerFlag->get_sprite().object(), (*icons->teamIcons)[3].object());
    EXPECT_FALSE(hud->powerUpInfoPanel->get_activeSelf());
    view->HideTurnBanner();
    EXPECT_FALSE(hud->turnBanner->get_activeSelf());

    view->ShowUnitMessage("Hint_Helm"_s);
    EXPECT_EQ(TextOf(hud->messageText), "T:Hint_Helm") << "a unit's message is a term";
    view->ShowMessage("Scripted text"_s, true);
    EXPECT_EQ(TextOf(hud->messageText), "Scripted text") << "a scene's message is shown as it is";

    view->SetUnitHealth(1, 0.0f);
    EXPECT_FALSE((*hud->unitEntries)[1]->get_transform()->Find("Health"_s)->get_gameObject()->get_activeSelf());
    view->ShowCommandPanel(false);
    EXPECT_FALSE(hud->controlsPanel->get_activeSelf());
    (*manager->scores)[0] = 42;
    manager->currentPlayer = 0;
    view->RefreshTurnDisplay();
    EXPECT_EQ(TextOf(hud->scoreText), "42");
    view->SetPowerSlider(0.75f);
    EXPECT_FLOAT_EQ(hud->throttleSlider->get_value(), 0.75f);

    // A HUD destroyed with its scene leaves the manager's views.
    const int32_t views = manager->views->get_Count();
    QuellinEngine::Object::DestroyImmediate(root);
    EXPECT_EQ(manager->views->get_Count(), views - 1);
}
} // namespace HudTest
