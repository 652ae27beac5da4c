// The online room view (screen 11) on a small scene with the backend client's roster and no
// connection: the drop-downs' containment match, the match flag on show, the rows of the roster
// (own row without its action button, the others' greyed out offline), the faction flags with the
// peer's bad factions, the start without an opponent and the rows surviving a hide; the view's
// own choices reach the other device once, through the flow controller, and only from the host.
#include <gtest/gtest.h>

#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/BattleFlow/Online/Tests/RecordingMatch.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Online/Screens/OnlineRoomView.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace MenuTest;
using Game::OnlinePlayerInfo;
using Game::OnlineRoomView;
using Game::RoomPlayerEntry;
using QuellinEngine::GameObject;
using QuellinEngine::UI::Dropdown;
using System::String;
using Roster = System::Collections::Generic::List<Ref<OnlinePlayerInfo>>;

Ref<GameObject> Child(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object;
}

Ref<Dropdown> NewDropdown(const char* name, std::initializer_list<const char*> texts)
{
    Ref<Dropdown> dropdown = GameObject::New(String::FromUTF8(name))->AddComponent<Dropdown>();
    for (const char* text : texts)
        dropdown->get_options()->Add(QuellinEngine::UI::OptionEntry::New(String::FromUTF8(text)));
    return dropdown;
}

Ref<OnlinePlayerInfo> Record(const char* name, int32_t index, int32_t side, bool local)
{
    Ref<OnlinePlayerInfo> r = OnlinePlayerInfo::New();
    r->Nickname = String::FromUTF8(name);
    r->Index = index;
    r->ActorNumber = index + 1;
    r->Side = side;
    r->IsLocal = local;
    r->Level = 3;
    r->Points = 120;
    return r;
}

class OnlineRoomViewTest : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        icons = Game::IconLibrary::get_Instance();
        savedIcons = icons->teamIcons;
        icons->teamIcons = Game::IconLibrary::SpriteArray::New(5);
        backend = Game::BackendClient::get_Instance();
        savedRoster = backend->MatchPlayers;
        backend->MatchPlayers = Roster::New();
        backend->MatchPlayers->Add(Record("Ada", 0, 1, true));
        backend->MatchPlayers->Add(Record("Bo", 1, 3, false));

        Ref<GameObject> object = GameObject::New("RoomView"_s);
        object->SetActive(false);
        view = object->AddComponent<OnlineRoomView>();
        view->panel = Child("Panel", object);
        view->entryParent = Child("Rows", view->panel)->get_transform();
        view->startButton = Child("Start", view->panel)->AddComponent<QuellinEngine::UI::Button>();
        view->pointsDropdown = NewDropdown("Points", {"1000", "100", "200"});
        view->levelDropdown = NewDropdown("Level", {"Level 1", "Level 12", "Level 2"});
        view->flagControlA = Child("FlagA", view->panel)->AddComponent<QuellinEngine::UI::Toggle>();
        view->flagControlB = Child("FlagB", view->panel)->AddComponent<QuellinEngine::UI::Toggle>();
        // The row prefab.
        prefab = GameObject::New("RowPrefab"_s);
        prefab->SetActive(false);
        Ref<RoomPlayerEntry> row = prefab->AddComponent<RoomPlayerEntry>();
        row->nameText = NewText("Name", prefab);
        row->detailText = NewText("Detail", prefab);
        row->flagImage = Child("Flag", prefab)->AddComponent<QuellinEngine::UI::Image>();
        row->badgeImage = Child("Badge", prefab)->AddComponent<QuellinEngine::UI::RawImage>();
        row->actionButton = Child("Action", prefab)->AddComponent<QuellinEngine::UI::Button>();
        view->playerEntryPrefab = prefab;
        object->SetActive(true);
    }
    void TearDown() override
    {
        icons->teamIcons = savedIcons;
        backend->MatchPlayers = savedRoster;
        view = nullptr;
        prefab = nullptr;
        icons = nullptr;
        savedIcons = nullptr;
        savedRoster = nullptr;
        backend = nullptr;
        MenuScene::TearDown();
    }
    static Ref<RoomPlayerEntry> Entry(int32_t i) { return view->entries->get_Item(i)->GetComponent<RoomPlayerEntry>(); }

    static inline Ref<OnlineRoomView> view;
    static inline Ref<GameObject> prefab;
    static inline Ref<Game::IconLibrary> icons;
    static inline Ref<Game::IconLibrary::SpriteArray> savedIcons;
    static inline Ref<Roster> savedRoster;
    static inline Ref<Game::BackendClient> backend;
};

TEST_F(OnlineRoomViewTest, DropDownsMoveToTheFirstEntryThatContainsTheValue)
{
    struct Row
    {
        bool points;
        int32_t before;
        int32_t value;
        int32_t after;
    };
    const Row rows[] = {
        {true, 2, 100, 0}, // "1000" comes before "100"
        {true, 0, 200, 2}, // plain
        {true, 2, 300, 2}, // none contains it: nothing changes
        {true, 1, 0, 0},   // "1000" contains "0"
        {false, 2, 12, 1}, // "Level 1" does not contain "12"
        {false, 1, 0, 0},  // the level's 0 is the first entry
        {false, 1, 7, 1},  // none
        {false, 0, 2, 1},  // "Level 12" holds "2" before "Level 2"
    };
    for (const Row& row : rows)
    {
        Ref<Dropdown> dropdown = row.points ? view->pointsDropdown : view->levelDropdown;
        dropdown->set_value(row.before);
        if (row.points)
            view->SelectPointsValue(row.value);
        else
            view->SelectLevelValue(row.value);
        EXPECT_EQ(dropdown->get_value(), row.after) << (row.points ? "points " : "level ") << row.value;
    }
    EXPECT_EQ(OnlineRoomView::DigitsOf("1a2"_s), 12);
    EXPECT_EQ(OnlineRoomView::DigitsOf("none"_s), 0);
    EXPECT_EQ(OnlineRoomView::DigitsOf("99999999999"_s), 2147483647);
}

TEST_F(OnlineRoomViewTest, ShowingTheViewSetsTheMatchFlagAgain)
{
    view->SetMatchFlag(false);
    EXPECT_FALSE(view->matchFlag);
    EXPECT_FALSE(view->flagControlA->get_enabled());
    EXPECT_FALSE(view->flagControlB->get_enabled());
    view->Show(true);
    EXPECT_TRUE(view->IsVisible());
    EXPECT_TRUE(view->matchFlag);
    view->SetMatchFlag(true);
    EXPECT_TRUE(view->flagControlA->get_enabled());
    view->Show(false);
    EXPECT_FALSE(view->IsVisible());
}

TEST_F(OnlineRoomViewTest, EachRosterRecordGetsARowAndTheOwnRowNoActionButton)
{
    view->RefreshPlayers();
    ASSERT_EQ(view->entries->get_Count(), 2);
    EXPECT_EQ(TextOf(Entry(0)->nameText), "Ada");
    EXPECT_EQ(TextOf(Entry(0)->detailText), "Level 3 - 120 points");
    EXPECT_FALSE(Entry(0)->actionButton->get_gameObject()->get_activeSelf()) << "the own row";
    EXPECT_TRUE(Entry(1)->actionButton->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(Entry(1)->actionButton->get_interactable()) << "greyed out while the client is not ready";
    EXPECT_EQ(Entry(0)->faction, 1);
    EXPECT_EQ(Entry(1)->faction, 3);
    EXPECT_EQ(Entry(0)->get_transform()->get_parent().object(), view->entryParent.object());
    EXPECT_FALSE(view->startButton->get_interactable()) << "not connected";

    // Hiding keeps the rows; the next refresh replaces them.
    Ref<GameObject> first = view->entries->get_Item(0);
    view->Show(false);
    EXPECT_EQ(view->entries->get_Count(), 2);
    EXPECT_TRUE(first != nullptr);
    backend->MatchPlayers->RemoveAt(1);
    view->RefreshPlayers();
    Frame();
    EXPECT_EQ(view->entries->get_Count(), 1);
    EXPECT_TRUE(first == nullptr) << "the old row is destroyed";
}

TEST_F(OnlineRoomViewTest, AFactionOutsideOneToFourLeavesTheFlagWithOneError)
{
    view->RefreshPlayers();
    struct Row
    {
        int32_t player;
        int32_t faction;
        int32_t flagOfBo; // the flag Bo's row shows afterwards
        size_t errors;
    };
    const Row rows[] = {{1, 0, 3, 1}, {1, 5, 3, 1}, {1, -1, 3, 1}, {1, 1000, 3, 1},
                        {1, 2, 2, 0}, {7, 4, 2, 0}, {1, 4, 4, 0}};
    for (const Row& row : rows)
    {
        LogRecorder log;
        view->SetPlayerFaction(row.player, row.faction);
        EXPECT_EQ(log.Count(kLogTypeError, ""), row.errors) << row.faction;
        EXPECT_EQ(Entry(1)->faction, row.flagOfBo) << row.faction;
        EXPECT_EQ(Entry(0)->faction, 1) << "the other row stays";
    }
    // The match manager reaches the view through the room-view seam.
    EXPECT_EQ(Game::OnlineServices::S().roomView.object(), static_cast<System::Object*>(view.get()));
    Game::OnlineServices::S().roomView->SetRowSide(0, 2);
    EXPECT_EQ(Entry(0)->faction, 2);
}

TEST_F(OnlineRoomViewTest, StartingWithOnePlayerShowsThePopupInstead)
{
    backend->MatchPlayers->RemoveAt(1);
    view->RefreshPlayers();
    view->UpdateStartButton();
    EXPECT_FALSE(view->startButton->get_interactable());
    const int32_t before = popup->entries != nullptr ? popup->entries->get_Count() : 0;
    view->OnStartButton();
    EXPECT_EQ(popup->entries != nullptr ? popup->entries->get_Count() : 0, before + 1);
    EXPECT_EQ(OnlineRoomView::FactionOfButton(2), 4);
    EXPECT_EQ(OnlineRoomView::FactionOfButton(3), 3);
    EXPECT_EQ(OnlineRoomView::FactionOfButton(4), 0);
}

TEST_F(OnlineRoomViewTest, TheViewsChoicesReachTheOtherDeviceOnceThroughTheFlowAndOnlyFromTheHost)
{
    for (const bool host : {true, false})
    {
        SCOPED_TRACE(host ? "host" : "guest");
        Ref<OnlineBattleTest::RecordingMatch> match = OnlineBattleTest::RecordingMatch::Install();
        match->host = host;
        navigator->currentScreen = OnlineRoomView::kScreen;
        OnlineBattleTest::RecordingMatch::TakeCalls();
        view->pointsDropdown->set_value(2); // "200"
        view->OnPointsChanged();
        view->levelDropdown->set_value(1); // "Level 12"
        view->OnLevelChanged();
        view->OnMatchFlagButton();
        const std::vector<std::string> expected =
            host ? std::vector<std::string>{"match.SendMatchOption(200)", "match.SendMatchValue(12)",
                                            "match.SendRoomFlag(false)"}
                 : std::vector<std::string>{};
        EXPECT_EQ(OnlineBattleTest::RecordingMatch::TakeCalls(), expected);
        EXPECT_EQ(flow->fleetBudget, 200);
        EXPECT_EQ(state->roundLimit, 12);
        view->OnMatchFlagButton(); // the flag back on
        OnlineBattleTest::RecordingMatch::Uninstall();
    }

    // The host's choices on a guest's view: the drop-downs move by containment.
    Ref<Game::IRoomView> asView(view);
    asView->ShowMatchOption(100);
    EXPECT_EQ(view->pointsDropdown->get_value(), 0) << "\"1000\" comes first and contains 100";
    asView->ShowMatchValue(2);
    EXPECT_EQ(view->levelDropdown->get_value(), 1) << "\"Level 12\" comes first and contains 2";
}
} // namespace
