// The campaign map's screen: the message window's timing, the options and help windows, the
// fleet movement window's lists and details, the fleet menu and the labels.
#include <string>
#include <vector>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/RectTransform.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace CampaignTest
{
namespace
{
using Game::MainSceneController;
using Game::ShipData;
using System::String;

class MainSceneControllerTest : public CampaignScene
{
};

// A battle unit as far as the selection goes: it records the highlight the manager sends it.
class SelectionProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SelectionProbe, QuellinEngine::CodeBehaviour);

public:
    int32_t number;
    void Select(bool on) { Trace().push_back(std::to_string(number) + (on ? " on" : " off")); }
    static std::vector<std::string>& Trace()
    {
        static std::vector<std::string> trace;
        return trace;
    }
};

Ref<String> Chars(int32_t n)
{
    return String::FromUTF8(std::string(size_t(n), 'x'));
}
} // namespace

TEST_F(MainSceneControllerTest, AMessageStaysThreeSecondsOrNinetyHundredthsOfASecondPerCharacter)
{
    struct Case
    {
        int32_t length;
        float seconds;
    };
    for (Case c : {Case{0, 3.0f}, Case{33, 3.0f}, Case{34, 3.06f}, Case{100, 9.0f}})
        EXPECT_FLOAT_EQ(MainSceneController::MessageSeconds(Chars(c.length)), c.seconds) << c.length;
    BuildScreen();
    Frame();
    screen->ShowMessage(true, Chars(34));
    Run(3.0);
    EXPECT_TRUE(Shown(screen->messageWindow));
    Run(0.1);
    EXPECT_FALSE(Shown(screen->messageWindow));
    // A newer message restarts the delay.
    screen->ShowMessage(true, "first"_s);
    Run(2.0);
    screen->ShowMessage(true, "second"_s);
    Run(2.0);
    EXPECT_TRUE(Shown(screen->messageWindow));
    EXPECT_EQ(TextOf(screen->messageText), "second");
    Run(1.1);
    EXPECT_FALSE(Shown(screen->messageWindow));
    // Hiding keeps the text.
    screen->ShowMessage(true, "kept"_s);
    screen->ShowMessage(false, "other"_s);
    EXPECT_FALSE(Shown(screen->messageWindow));
    EXPECT_EQ(TextOf(screen->messageText), "kept");
}

TEST_F(MainSceneControllerTest, OpeningHelpClosesTheOptionsAndStoresTheVolumeAndHelpIsBuiltOnce)
{
    BuildScreen();
    Frame();
    screen->volumeSlider = nullptr;
    state->musicVolume = 0.25f;
    screen->ToggleOptionsMenu();
    EXPECT_TRUE(Shown(screen->optionsMenu));
    screen->ShowHelp(true);
    EXPECT_FALSE(Shown(screen->optionsMenu));
    EXPECT_FLOAT_EQ(QuellinEngine::PlayerPrefs::GetFloat("MusicVolume"_s), 0.25f);
    ASSERT_EQ(screen->helpListRoot->get_transform()->get_childCount(), 3);
    Ref<QuellinEngine::Transform> first = screen->helpListRoot->get_transform()->GetChild(0);
    EXPECT_EQ(TextOf(first->Find("Title"_s)->GetComponent<QuellinEngine::UI::Text>()), "campaign_help_00_title");
    EXPECT_EQ(TextOf(screen->helpListRoot->get_transform()
                         ->GetChild(1)
                         ->Find("Title"_s)
                         ->GetComponent<QuellinEngine::UI::Text>()),
              "campaign_help_01_title");
    EXPECT_EQ(TextOf(screen->helpListRoot->get_transform()
                         ->GetChild(2)
                         ->Find("Body"_s)
                         ->GetComponent<QuellinEngine::UI::Text>()),
              "campaign_help_page2\n");
    EXPECT_EQ(first->Find("Picture"_s)->get_childCount(), 1);
    screen->ShowHelp(false);
    screen->ShowHelp(true);
    EXPECT_EQ(screen->helpListRoot->get_transform()->get_childCount(), 3);
    QuellinEngine::PlayerPrefs::DeleteKey("MusicVolume"_s);
}

TEST_F(MainSceneControllerTest, OpeningTheOptionsCancelsAnOpenOrderAndClosingThemCancelsNothing)
{
    Build();
    ClearShips();
    Station(0, 0, 2, "Alba");
    screen->ToggleOptionsMenu();
    screen->ToggleOptionsMenu(); // closed again, no order open
    Click(0);
    map->BeginMove();
    Click(1);
    ASSERT_TRUE(Shown(screen->movementPanel));
    screen->ToggleOptionsMenu();
    EXPECT_FALSE(Shown(screen->movementPanel));
    EXPECT_EQ(map->orderMode, 0);
    EXPECT_EQ(map->sourceTerritory, nullptr);
}

TEST_F(MainSceneControllerTest, TheMovementWindowShowsTheTargetOnlyWhenMovingOrScoutedAndIndexesEntriesAcrossBothLists)
{
    Build();
    ClearShips();
    for (const char* name : {"A", "B", "C"})
        Station(2, 0, 2, name);
    Station(0, 0, 2, "Home");
    Station(4, 1, 2, "Guard");
    // An attack on the unscouted territory 4: only the cover, no target entries.
    Click(2);
    map->BeginMove();
    Click(4);
    EXPECT_TRUE(screen->targetCover->get_enabled());
    EXPECT_EQ(screen->movementEntries->get_Count(), 3);
    EXPECT_EQ(TextOf(screen->movementTitle), "campaign_attack_title");
    map->CancelOrder();
    // A move: the target's ship follows the source's three with index 3.
    Click(2);
    map->BeginMove();
    Click(0);
    EXPECT_FALSE(screen->targetCover->get_enabled());
    ASSERT_EQ(screen->movementEntries->get_Count(), 4);
    Ref<Game::MovementEntry> entry = screen->movementEntries->get_Item(3)->GetComponent<Game::MovementEntry>();
    EXPECT_EQ(entry->index, 3);
    EXPECT_FALSE(entry->selectable);
    EXPECT_EQ(entry->unit, T(0)->ships->get_Item(0));
    entry->Tap();
    EXPECT_TRUE(Shown(screen->shipDetailsPanel));
    EXPECT_EQ(TextOf(screen->shipNameText), "Home");
    EXPECT_NE(screen->movementPanel->get_transform()->get_localPosition().x, 0.0f);
    // Tapping a source entry selects its ship and paints it.
    screen->movementEntries->get_Item(1)->GetComponent<Game::MovementEntry>()->Tap();
    EXPECT_EQ(map->selectedShips->get_Count(), 1);
    screen->OnShipDetailsClose();
    EXPECT_FALSE(Shown(screen->shipDetailsPanel));
    QuellinEngine::Vector3 p = screen->movementPanel->get_transform()->get_localPosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    // The details of a ship that is not the current player's stay empty, with a warning.
    LogRecorder log;
    screen->ShowShipDetails(true, 9, false);
    EXPECT_EQ(log.Count(kLogTypeWarning, "No ship of the current player"), 1u);
}

// With ship details open the movement window steps aside to the left, but never past the screen's
// edge: on the map's canvas (960 wide at 16:9, 829 at 4:3) a 540-wide window moved the full step
// stood 82 units past the left edge.
TEST_F(MainSceneControllerTest, ShipDetailsMoveTheMovementWindowAsideButKeepItWhole)
{
    Build();
    ClearShips();
    Station(2, 0, 2, "A");
    Station(0, 0, 2, "Home");
    struct Case
    {
        const char* shape;
        float canvasWidth, panelWidth;
        float x; // the window's local x with the details open
    } cases[] = {
        {"a wide canvas: the whole step", 1200, 540, -292.5f},
        {"16:9", 960, 540, -210.0f},
        {"4:3", 829.0f, 540, -144.5f},
        {"a canvas narrower than the window: centred", 500, 540, 0.0f},
    };
    Ref<QuellinEngine::GameObject> canvas = QuellinEngine::GameObject::New("Canvas"_s);
    Ref<QuellinEngine::RectTransform> bounds = canvas->AddComponent<QuellinEngine::RectTransform>();
    Ref<QuellinEngine::GameObject> window = QuellinEngine::GameObject::New("MovementWindow"_s);
    Ref<QuellinEngine::RectTransform> rect = window->AddComponent<QuellinEngine::RectTransform>();
    rect->SetParent(bounds, false);
    screen->movementPanel = window;
    screen->movementPanelHome = rect;
    Click(2);
    map->BeginMove();
    Click(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        bounds->set_sizeDelta(QuellinEngine::Vector2(c.canvasWidth, 540));
        rect->set_sizeDelta(QuellinEngine::Vector2(c.panelWidth, 380));
        screen->ShowShipDetails(true, 0, true);
        ASSERT_TRUE(Shown(screen->shipDetailsPanel));
        const QuellinEngine::Vector3 p = rect->get_localPosition();
        EXPECT_NEAR(p.x, c.x, 1e-3);
        EXPECT_EQ(p.y, 0.0f);
        if (c.panelWidth <= c.canvasWidth)
        {
            EXPECT_GE(p.x - 0.5f * c.panelWidth, -0.5f * c.canvasWidth - 1e-3);
        }
        screen->ShowShipDetails(false, 0, true);
        EXPECT_EQ(rect->get_localPosition().x, 0.0f);
    }
    QuellinEngine::Object::DestroyImmediate(canvas);
}

TEST_F(MainSceneControllerTest, TheFleetMenuOfAnUnscoutedEnemyShowsNoRows)
{
    Build();
    ClearShips();
    screen->ShowFleetMenu(true, T(3)); // no ships
    EXPECT_TRUE(Shown(screen->fleetMenuPanel));
    EXPECT_FALSE(screen->fleetMenuButton->get_enabled());
    EXPECT_EQ(screen->fleetRows->get_Count(), 0);
    Station(3, 1, 2, "Corvo");
    screen->ShowFleetMenu(true, T(3));
    EXPECT_TRUE(screen->fleetMenuButton->get_enabled());
    EXPECT_EQ(screen->fleetRows->get_Count(), 0);
    // An own territory lists its ships and then its defences.
    Station(0, 0, 2, "Alba");
    screen->ShowFleetMenu(true, T(0));
    EXPECT_EQ(screen->fleetRows->get_Count(), 1);
    screen->ShowFleetMenu(true, T(5));
    EXPECT_EQ(screen->fleetRows->get_Count(), 0); // unscouted enemy again
    T(5)->data->scouted = true;
    screen->ShowFleetMenu(true, T(5));
    EXPECT_EQ(screen->fleetRows->get_Count(), 2);
    screen->ShowFleetMenu(false, nullptr);
    EXPECT_EQ(screen->fleetRows->get_Count(), 0);
    EXPECT_FALSE(Shown(screen->fleetMenuPanel));
}

TEST_F(MainSceneControllerTest, LabelsShowTheTerritoryAndFollowItsShips)
{
    Build();
    ClearShips();
    Station(0, 0, 2, "Alba");
    Game::CampaignMapController::RefreshLabel(T(0));
    Ref<Game::UnitInfoPanel> label = T(0)->labelObject->GetComponent<Game::UnitInfoPanel>();
    EXPECT_EQ(label->Describe()->ToUTF8(), "atlantic_0|Aldren|0|1");
    EXPECT_EQ(screen->territoryLabels->get_Count(), 6);
    screen->SetUiHidden(true);
    EXPECT_FALSE(T(0)->labelObject->get_activeSelf());
    screen->SetUiHidden(false);
    EXPECT_TRUE(T(0)->labelObject->get_activeSelf());
    screen->UpdateTopBar();
    EXPECT_EQ(TextOf(screen->moneyText), "1000");
}
TEST_F(MainSceneControllerTest, SelectNextUnitCyclesThroughTheBattlesUnitsAndStartsOverWhenTheListShrinks)
{
    BuildScreen();
    Frame();
    screen->SelectNextUnit(); // no battle manager: nothing
    EXPECT_EQ(screen->nextUnitIndex, 0);

    Ref<Game::BattleManager> manager = QuellinEngine::GameObject::New("Battle"_s)->AddComponent<Game::BattleManager>();
    manager->interactive = true;
    screen->SelectNextUnit(); // no units: nothing
    EXPECT_EQ(screen->nextUnitIndex, 0);
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<QuellinEngine::GameObject> unit =
            QuellinEngine::GameObject::New(String::FromUTF8("Unit" + std::to_string(i)));
        unit->set_layer(state->layer2);
        unit->AddComponent<SelectionProbe>()->number = i;
        manager->units->Add(unit);
    }
    SelectionProbe::Trace().clear();
    std::vector<int32_t> next;
    for (int32_t step = 0; step < 4; ++step)
    {
        screen->SelectNextUnit();
        next.push_back(screen->nextUnitIndex);
    }
    EXPECT_EQ(SelectionProbe::Trace(), (std::vector<std::string>{"0 on", "1 on", "2 on", "0 on"}));
    EXPECT_EQ(next, (std::vector<int32_t>{1, 2, 0, 1}));

    // Two units sunk and gone from the list: the index past its end starts over at the first.
    screen->SelectNextUnit(); // unit 1, the index now 2
    Ref<QuellinEngine::GameObject> gone1 = manager->units->get_Item(1), gone2 = manager->units->get_Item(2);
    manager->units->RemoveAt(2);
    manager->units->RemoveAt(1);
    SelectionProbe::Trace().clear();
    screen->SelectNextUnit();
    screen->SelectNextUnit();
    EXPECT_EQ(SelectionProbe::Trace(), (std::vector<std::string>{"0 on", "0 on"}));
    EXPECT_EQ(screen->nextUnitIndex, 0);

    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
        QuellinEngine::Object::DestroyImmediate(manager->units->get_Item(i));
    QuellinEngine::Object::DestroyImmediate(gone1);
    QuellinEngine::Object::DestroyImmediate(gone2);
    QuellinEngine::Object::DestroyImmediate(manager->get_gameObject());
    Game::BattleManager::S() = {};
}
} // namespace CampaignTest

SCRIPT_REFLECT(CampaignTest::SelectionProbe, "CampaignTest", SCRIPT_FIELD(number), SCRIPT_METHOD(Select));
