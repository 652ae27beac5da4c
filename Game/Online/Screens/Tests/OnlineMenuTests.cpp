// The online menu on a small scene: both lists and their rows (order, skipped records, friend
// marks, the online mark arriving later and after a rebuild), friend changes from either list,
// the add-by-name panel, showing signed in and out, the status line, random play, the challenge
// with its confirmation and leaving. The backend is a recording fake that holds every answer.
#include <gtest/gtest.h>

#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/Online/Screens/OnlineMenu.h"
#include "Game/Online/Screens/Tests/OnlineScreensFixture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"

namespace
{
using namespace MenuTest;
using namespace OnlineScreensTest;
using Game::FriendEntryView;
using Game::OnlineMenu;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::UI::Button;
using QuellinEngine::UI::Text;
using System::String;

Ref<GameObject> Child(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object;
}

class OnlineMenuTest : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        backend = FakeFriends::New();
        Game::OnlineScreenServices::S().backend = Ref<Game::IFriendsBackend>(backend);

        Ref<GameObject> object = GameObject::New("OnlineMenu"_s);
        menu = object->AddComponent<OnlineMenu>();
        menu->root = Child("Root", object);
        menu->root->SetActive(false);
        menu->statusLabel = NewText("Status", menu->root);
        menu->actionButtons = OnlineMenu::Selectables::New(4);
        for (int32_t i = 0; i < 4; ++i)
            (*menu->actionButtons)[i] = Child("Action", menu->root)->AddComponent<Button>();
        menu->signInPrompts = OnlineMenu::Objects::New(5);
        for (int32_t i = 0; i < 5; ++i)
            (*menu->signInPrompts)[i] = Child("Prompt", menu->root);
        menu->recentPanel = Child("RecentPanel", menu->root);
        menu->friendsPanel = Child("FriendsPanel", menu->root);
        menu->recentContent = Child("RecentContent", menu->recentPanel)->get_transform();
        menu->friendsContent = Child("FriendsContent", menu->friendsPanel)->get_transform();
        menu->recentLoading = Child("RecentLoading", menu->root);
        menu->friendsLoading = Child("FriendsLoading", menu->root);
        menu->addFriendPanel = Child("AddPanel", menu->root);
        menu->addFriendPanel->SetActive(false);
        menu->addNameField = Child("NameField", menu->addFriendPanel)->AddComponent<QuellinEngine::UI::InputField>();
        menu->addNameButton = Child("AddButton", menu->addFriendPanel)->AddComponent<Button>();
        menu->sharedPanelAnchor = Child("Anchor", menu->root)->get_transform();
        menu->sharedPanel = Child("SharedPanel", nullptr)->get_transform();
        menu->sharedPanel->set_localPosition(QuellinEngine::Vector3(5.0f, 6.0f, 7.0f));

        // The row: the view on an inactive child, so the clone's search must include inactive ones.
        Ref<GameObject> row = GameObject::New("Row"_s);
        Ref<GameObject> body = Child("Body", row);
        body->SetActive(false);
        Ref<FriendEntryView> view = body->AddComponent<FriendEntryView>();
        view->nameLabel = NewText("Name", body);
        view->levelLabel = NewText("Level", body);
        view->rankLabel = NewText("Rank", body);
        view->rankImage = Child("RankImage", body)->AddComponent<QuellinEngine::UI::RawImage>();
        view->statusLabel = NewText("Online", body);
        view->challengeButton = Child("Challenge", body)->AddComponent<Button>();
        view->secondButton = Child("Invite", body)->AddComponent<Button>();
        view->addButton = Child("Add", body);
        view->removeButton = Child("Remove", body);
        row->SetActive(false);
        menu->rowTemplate = row;
        // The navigator's list gains screen 10.
        Ref<scriptrt::Array<Ref<Game::MenuScreenPanel>>> panels =
            scriptrt::Array<Ref<Game::MenuScreenPanel>>::New(navigator->panels->get_Length() + 1);
        for (int32_t i = 0; i < navigator->panels->get_Length(); ++i)
            (*panels)[i] = (*navigator->panels)[i];
        (*panels)[navigator->panels->get_Length()] = menu;
        navigator->panels = panels;
        loading->Show(false, false); // the flow controller's wake-up shows it
        TakeCalls();
    }
    void TearDown() override
    {
        Game::OnlineScreenServices::S().backend = nullptr;
        backend = nullptr;
        menu = nullptr;
        Calls().clear();
        MenuScene::TearDown();
    }

    // Shows the screen and answers both loads with the fake's lists.
    void ShowLoaded()
    {
        menu->Show(true);
        backend->recentDone->Invoke();
        backend->friendsDone->Invoke();
    }
    static Ref<FriendEntryView> RowAt(const Ref<Transform>& content, int32_t i)
    {
        return content->GetChild(i)->get_gameObject()->GetComponentInChildren<FriendEntryView>(true);
    }
    using Strings = std::vector<std::string>;
    static Strings Names(const Ref<Transform>& content)
    {
        Strings names;
        for (int32_t i = 0; i < content->get_childCount(); ++i)
            names.push_back(TextOf(RowAt(content, i)->nameLabel));
        return names;
    }
    static std::string PopupText()
    {
        Ref<Game::PopupPanel> panel = Game::PopupPanel::get_Instance();
        if (panel->entries->get_Count() == 0)
            return "<none>";
        Ref<GameObject> entry = panel->entries->get_Item(panel->entries->get_Count() - 1);
        return TextOf(entry->GetComponent<Game::PopupEntry>()->label);
    }

    static inline Ref<FakeFriends> backend;
    static inline Ref<OnlineMenu> menu;
};

TEST_F(OnlineMenuTest, RecentPlayersAreListedNewestFirstAndRecordsWithoutAPlayerIdGetNoRow)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, int64_t>> records;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"mixed times", {{"p5", 5}, {"p9", 9}, {"p7", 7}}, {"p9", "p7", "p5"}},
        {"equal times keep their order", {{"a", 3}, {"b", 3}, {"c", 4}}, {"c", "a", "b"}},
        {"one", {{"p1", 1}}, {"p1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        backend->recent = Entries::New();
        for (const auto& [name, time] : c.records)
            backend->recent->Add(Entry(name, (std::string("g") + name).c_str(), time));
        backend->recent->Add(Entry("", "nobody", 8)); // no player id: no row
        ShowLoaded();
        EXPECT_EQ(Names(menu->recentContent), c.expected);
        ASSERT_EQ(backend->recent->get_Count(), int32_t(c.records.size()) + 1)
            << "the client's list is replaced, sorted";
        for (int32_t i = 1; i < backend->recent->get_Count(); ++i)
            EXPECT_GE(backend->recent->get_Item(i - 1)->Time, backend->recent->get_Item(i)->Time) << i;
        EXPECT_FALSE(menu->recentLoading->get_activeSelf());
        Frame(); // the rows of this case are gone before the next
    }
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TrimRecentPlayers"), calls.end());
}

TEST_F(OnlineMenuTest, RecentRowsOfFriendsShowTheRemoveButtonAndFriendRowsAlways)
{
    backend->recent->Add(Entry("Ann", "gA", 2, 12));
    backend->recent->Add(Entry("Bob", "gB", 1, 3));
    backend->friends->Add(Entry("Bob", "gB", 0, 3));
    ShowLoaded();
    ASSERT_EQ(menu->recentContent->get_childCount(), 2);
    struct Case
    {
        Ref<FriendEntryView> row;
        bool isFriend;
    };
    const Case cases[] = {{RowAt(menu->recentContent, 0), false},
                          {RowAt(menu->recentContent, 1), true},
                          {RowAt(menu->friendsContent, 0), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(TextOf(c.row->nameLabel));
        EXPECT_EQ(c.row->IsFriend, c.isFriend);
        EXPECT_EQ(c.row->addButton->get_activeSelf(), !c.isFriend);
        EXPECT_EQ(c.row->removeButton->get_activeSelf(), c.isFriend);
    }
    Ref<FriendEntryView> ann = RowAt(menu->recentContent, 0);
    EXPECT_EQ(TextOf(ann->levelLabel), "12");
    EXPECT_EQ(Utf8(ann->GamerId), "gA");
    EXPECT_FALSE(TextOf(ann->rankLabel).empty()) << "the rank title of level 12";
}

TEST_F(OnlineMenuTest, TheOnlineMarkArrivesPerRowAndIsIgnoredOnceTheRowIsGone)
{
    backend->recent->Add(Entry("Ann", "gA", 2));
    backend->recent->Add(Entry("Bob", "gB", 1));
    ShowLoaded();
    Ref<FriendEntryView> ann = RowAt(menu->recentContent, 0);
    Ref<FriendEntryView> bob = RowAt(menu->recentContent, 1);
    struct Case
    {
        Ref<FriendEntryView> row;
        const char* gamerId;
        bool online;
        const char* text;
    };
    const Case cases[] = {{ann, "gA", true, "Online/StatusOnline"}, {bob, "gB", false, "Online/StatusOffline"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gamerId);
        EXPECT_FALSE(c.row->IsOnline);
        backend->AnswerOnline(c.gamerId, c.online);
        EXPECT_EQ(c.row->IsOnline, c.online);
        EXPECT_EQ(TextOf(c.row->statusLabel), c.text);
        const QuellinEngine::Color colour = c.row->statusLabel->get_color();
        EXPECT_EQ(colour.r, c.online ? 0.0f : 1.0f);
        EXPECT_EQ(colour.b, c.online ? 1.0f : 0.0f);
        EXPECT_EQ(c.row->challengeButton->get_interactable(), c.online);
        EXPECT_EQ(c.row->secondButton->get_interactable(), c.online);
    }

    // A reload destroys the rows; the old rows' late answers change nothing and raise nothing.
    menu->RefreshLists();
    backend->recentDone->Invoke();
    Frame();
    EXPECT_FALSE(QuellinEngine::Object::ScriptIsAlive(ann.get()));
    backend->onlineAnswers->get_Item(1)->Invoke();
    ASSERT_EQ(menu->recentContent->get_childCount(), 2);
    EXPECT_FALSE(RowAt(menu->recentContent, 1)->IsOnline) << "the new row waits for its own answer";
}

TEST_F(OnlineMenuTest, FriendChangesFollowTheListTheRowIsIn)
{
    backend->recent->Add(Entry("Ann", "gA", 2));
    backend->recent->Add(Entry("Bob", "gB", 1));
    backend->friends->Add(Entry("Bob", "gB", 0));
    ShowLoaded();
    TakeCalls();
    Ref<FriendEntryView> ann = RowAt(menu->recentContent, 0);
    Ref<FriendEntryView> recentBob = RowAt(menu->recentContent, 1);
    Ref<FriendEntryView> friendBob = RowAt(menu->friendsContent, 0);

    // Adding from a friend row changes nothing.
    friendBob->OnAddClicked();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(menu->friendsContent->get_childCount(), 1);

    // Adding from a recent row shows the row as friend at once, then reloads on the answer.
    ann->OnAddClicked();
    EXPECT_TRUE(ann->IsFriend);
    EXPECT_TRUE(ann->removeButton->get_activeSelf());
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"AddFriend gA"});
    backend->addDone->Invoke();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"LoadRecentPlayers", "LoadFriends"}));

    // Removing from the friend list destroys the row before the backend answers.
    friendBob->OnRemoveClicked();
    EXPECT_EQ(menu->friendsContent->get_childCount(), 0);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"RemoveFriend gB"});
    Frame();
    EXPECT_FALSE(QuellinEngine::Object::ScriptIsAlive(friendBob.get()));

    // Removing from the recent list puts the row back to the add state.
    recentBob->OnRemoveClicked();
    EXPECT_FALSE(recentBob->IsFriend);
    EXPECT_TRUE(recentBob->addButton->get_activeSelf());
    EXPECT_FALSE(recentBob->removeButton->get_activeSelf());
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"RemoveFriend gB"});
}

TEST_F(OnlineMenuTest, AFailedLoadKeepsThePreviousRowsAndHidesOnlyItsMark)
{
    backend->friends->Add(Entry("Bob", "gB", 0));
    ShowLoaded();
    menu->RefreshLists();
    backend->friends = Entries::New();
    backend->friendsFailed->Invoke();
    EXPECT_FALSE(menu->friendsLoading->get_activeSelf());
    EXPECT_TRUE(menu->recentLoading->get_activeSelf()) << "the other list is still loading";
    EXPECT_EQ(Names(menu->friendsContent), std::vector<std::string>{"Bob"});
}

TEST_F(OnlineMenuTest, ShowingSetsButtonsAndPromptsBySignInAndStartsTheLoads)
{
    struct Case
    {
        bool signedIn;
    };
    for (const Case c : {Case{true}, Case{false}})
    {
        SCOPED_TRACE(c.signedIn);
        backend->signedIn = c.signedIn;
        menu->ShowFriendsTab();
        TakeCalls();
        navigator->ShowScreen(10, true);
        EXPECT_TRUE(menu->root->get_activeSelf());
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ((*menu->actionButtons)[i]->get_interactable(), c.signedIn) << i;
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ((*menu->signInPrompts)[i]->get_activeSelf(), !c.signedIn) << i;
        EXPECT_TRUE(menu->recentPanel->get_activeSelf());
        EXPECT_FALSE(menu->friendsPanel->get_activeSelf());
        EXPECT_TRUE(menu->recentLoading->get_activeSelf());
        EXPECT_TRUE(menu->friendsLoading->get_activeSelf());
        EXPECT_EQ(menu->sharedPanel->get_parent(), menu->sharedPanelAnchor);
        EXPECT_EQ(menu->sharedPanel->get_localPosition(), QuellinEngine::Vector3(0.0f, 0.0f, 0.0f));
        std::vector<std::string> expected = {"LoadRecentPlayers", "LoadFriends", "CountOnlinePlayers"};
        if (!c.signedIn)
            expected.push_back("SignIn");
        EXPECT_EQ(TakeCalls(), expected);
        navigator->ShowScreen(0, false);
        EXPECT_FALSE(menu->root->get_activeSelf());
    }
}

// Nothing signs in before the online menu: its first show signed out asks for the device sign-in
// once; the answer shows the screen again when it is still on view and signed in.
TEST_F(OnlineMenuTest, TheFirstShowSignedOutSignsInOnceAndShowsAgainWhenSignedIn)
{
    struct Case
    {
        const char* name;
        bool internet;
        bool closedBeforeTheAnswer;
        bool signedInByTheAnswer;
        std::vector<std::string> callsAfterTheAnswer;
    };
    const Case cases[] = {
        {"signed in", true, false, true, {"LoadRecentPlayers", "LoadFriends", "CountOnlinePlayers"}},
        {"refused", true, false, false, {}},
        {"closed first", true, true, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        menu->signInAsked = false;
        backend->signedIn = false;
        backend->internet = c.internet;
        backend->signInDone = nullptr;
        navigator->ShowScreen(10, true);
        navigator->ShowScreen(0, false);
        navigator->ShowScreen(10, true);
        std::vector<std::string> calls = TakeCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SignIn"), 1) << "asked once";
        ASSERT_NE(backend->signInDone, nullptr);
        if (c.closedBeforeTheAnswer)
            navigator->ShowScreen(0, false);
        backend->signedIn = c.signedInByTheAnswer;
        backend->signInDone->Invoke();
        EXPECT_EQ(TakeCalls(), c.callsAfterTheAnswer);
        if (!c.closedBeforeTheAnswer)
        {
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_EQ((*menu->actionButtons)[i]->get_interactable(), c.signedInByTheAnswer) << i;
        }
        navigator->ShowScreen(0, false);
    }
    menu->signInAsked = false;
    backend->internet = false;
    navigator->ShowScreen(10, true);
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SignIn"), 0) << "no sign-in without internet";
}

TEST_F(OnlineMenuTest, TheStatusLineShowsTheOnlineCountOrTheOfflineText)
{
    struct Case
    {
        bool internet;
        int64_t count;
        const char* text;
    };
    const Case cases[] = {{true, 42, "Online/PlayersOnline: 42"},
                          {true, 0, "Online/PlayersOnline: 0"},
                          {false, 42, "No internet connection"}};
    menu->Show(true);
    for (const Case& c : cases)
    {
        backend->internet = c.internet;
        backend->onlineCount = c.count;
        Frame();
        EXPECT_EQ(TextOf(menu->statusLabel), c.text);
    }
    menu->Show(false);
    backend->internet = true;
    Frame();
    EXPECT_EQ(TextOf(menu->statusLabel), "No internet connection") << "not updated while hidden";
}

TEST_F(OnlineMenuTest, AddingByNameReportsTheOutcomeAndReloadsTheFriendsLater)
{
    struct Case
    {
        bool found;
        const char* popup;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true,
         "Online/FriendAddedBeforeCaptainOnline/FriendAddedAfter",
         {"AddFriendByName Captain", "RefreshFriends delayed"}},
        {false, "Online/FriendNotFoundBeforeCaptainOnline/FriendNotFoundAfter", {"AddFriendByName Captain"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.found);
        menu->OpenAddFriend();
        menu->addNameField->set_text("Captain"_s);
        menu->AddFriendFromField();
        EXPECT_TRUE(loading->IsShown());
        (c.found ? backend->nameDone : backend->nameNotFound)->Invoke();
        EXPECT_EQ(PopupText(), c.popup);
        EXPECT_FALSE(loading->IsShown());
        EXPECT_EQ(menu->addFriendPanel->get_activeSelf(), !c.found);
        EXPECT_EQ(TakeCalls(), c.calls);
        menu->CloseAddFriend();
    }
}

TEST_F(OnlineMenuTest, TheAddButtonNeedsANameAndTheFieldKeepsOnlyNameSafeText)
{
    struct Case
    {
        const char* typed;
        bool interactable;
    };
    const Case cases[] = {{"", false}, {"a", true}, {"Ann Lee", true}};
    menu->OpenAddFriend();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        menu->addNameField->set_text(String::FromUTF8(c.typed));
        menu->UpdateAddButton();
        EXPECT_EQ(menu->addNameButton->get_interactable(), c.interactable);
    }
    menu->addNameField->set_text(""_s);
    menu->AddFriendFromField();
    EXPECT_TRUE(TakeCalls().empty()) << "an empty field asks nothing";

    menu->addNameField->set_text("Ann<b>"_s);
    menu->SanitizeAddName();
    EXPECT_EQ(Utf8(menu->addNameField->get_text()), Utf8(Game::BackendClient::MakeNameSafe("Ann<b>"_s)));
}

TEST_F(OnlineMenuTest, RandomPlayAndChallengesNeedASignIn)
{
    backend->recent->Add(Entry("Ann", "gA", 2));
    ShowLoaded();
    Ref<FriendEntryView> ann = RowAt(menu->recentContent, 0);

    backend->signedIn = false;
    TakeCalls();
    menu->PlayRandom();
    EXPECT_EQ(PopupText(), "Online/SignInFirst");
    ann->OnChallengeClicked();
    EXPECT_FALSE(confirm->IsShown());
    EXPECT_TRUE(TakeCalls().empty());

    backend->signedIn = true;
    menu->PlayRandom();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"JoinRandomGame"});
    EXPECT_TRUE(loading->IsShown());
    loading->Show(false, false);

    ann->OnChallengeClicked();
    EXPECT_TRUE(confirm->IsShown());
    EXPECT_EQ(TextOf(confirm->titleText), "Online/ChallengeTitle");
    EXPECT_EQ(Utf8(menu->ChallengeTarget), "gA");
    EXPECT_TRUE(TakeCalls().empty()) << "nothing before the yes";
    confirm->OnConfirmClicked();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ChallengeFriend gA"});
    EXPECT_TRUE(loading->IsShown());

    // A row without a gamer id: the popup says so and the yes asks nothing.
    ann->GamerId = ""_s;
    ann->OnChallengeClicked();
    EXPECT_EQ(PopupText(), "Online/NoChallengeTarget");
    confirm->OnConfirmClicked();
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(OnlineMenuTest, LeavingGoesHomeAndRememberingHandsTheIdToTheClient)
{
    navigator->ShowScreen(10, true);
    TakeCalls();
    menu->LeaveOnline();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"LeaveOnline"});
    EXPECT_EQ(navigator->currentScreen, 0);
    EXPECT_TRUE(History().empty());
    EXPECT_FALSE(menu->root->get_activeSelf());

    OnlineMenu::RememberPlayer("g7"_s);
    OnlineMenu::RememberPlayer(""_s);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"StoreRecentPlayer g7"});
}
} // namespace
