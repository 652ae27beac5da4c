#include "Game/Online/Screens/OnlineMenu.h"

#include <algorithm>
#include <string>

#include "Game/AppFlow/ConfirmationWindow.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/Screens/OnlineScreenServices.h"
#include "Game/Widgets/LoadingIndicator.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using System::String;

namespace
{
bool Alive(const QuellinEngine::Object* object)
{
    return object != nullptr && QuellinEngine::Object::ScriptIsAlive(object);
}

bool Empty(const Ref<String>& text)
{
    return text == nullptr || text->get_Length() == 0;
}

void SetText(const Ref<QuellinEngine::UI::Text>& label, const Ref<String>& text)
{
    if (label != nullptr)
        label->set_text(text);
}

void SetInteractable(const Ref<QuellinEngine::UI::Selectable>& button, bool on)
{
    if (button != nullptr)
        button->set_interactable(on);
}
} // namespace

// ---- [FriendEntryView] ----

void FriendEntryView::Setup(Ref<String> playerId, Ref<String> gamerId, int32_t level)
{
    SetText(nameLabel, playerId);
    SetText(levelLabel, String::FromUTF8(std::to_string(level)));
    Ref<AchievementManager> achievements = AchievementManager::get_Instance();
    SetText(rankLabel, achievements->GetRankTitle(level));
    if (rankImage != nullptr)
        rankImage->set_texture(achievements->GetRankIcon(level));
    GamerId = gamerId;
    Ref<FriendEntryView> self(this);
    OnlineScreenServices::Backend()->CheckPlayerOnline(gamerId, scriptrt::Lambda([self]() { self->SetOnline(true); }),
                                                       scriptrt::Lambda([self]() { self->SetOnline(false); }));
}

void FriendEntryView::SetOnline(bool online)
{
    // The answer may come after the list was rebuilt or the screen closed.
    if (!Alive(this))
        return;
    if (statusLabel != nullptr)
    {
        statusLabel->set_text(
            OnlineScreenTerms::Translate(online ? OnlineScreenTerms::Online() : OnlineScreenTerms::Offline()));
        statusLabel->set_color(online ? OnlineColour() : OfflineColour());
    }
    IsOnline = online;
    SetInteractable(challengeButton, online);
    SetInteractable(secondButton, online);
}

void FriendEntryView::MarkIfFriend(Ref<Entries> friends)
{
    if (friends != nullptr)
        for (int32_t i = 0; i < friends->get_Count(); ++i)
        {
            Ref<FriendEntry> entry = friends->get_Item(i);
            if (entry != nullptr && String::Equals(entry->GamerId, GamerId))
            {
                ShowAsFriend();
                return;
            }
        }
    ShowAsStranger();
}

void FriendEntryView::ShowAsFriend()
{
    if (addButton != nullptr)
        addButton->SetActive(false);
    if (removeButton != nullptr)
        removeButton->SetActive(true);
    IsFriend = true;
}

void FriendEntryView::ShowAsStranger()
{
    if (addButton != nullptr)
        addButton->SetActive(true);
    if (removeButton != nullptr)
        removeButton->SetActive(false);
    IsFriend = false;
}

void FriendEntryView::OnAddClicked()
{
    if (menu != nullptr)
        menu->AddFriend(GamerId, Ref<FriendEntryView>(this));
}

void FriendEntryView::OnRemoveClicked()
{
    if (menu != nullptr)
        menu->RemoveFriend(GamerId, Ref<FriendEntryView>(this));
}

void FriendEntryView::OnChallengeClicked()
{
    if (menu != nullptr)
        menu->Challenge(Ref<FriendEntryView>(this));
}

// ---- [OnlineMenu] ----

void OnlineMenu::ctor()
{
    MenuScreenPanel::ctor();
    screenCode = 10;
}

void OnlineMenu::Awake()
{
    recentLoaded = scriptrt::Bind<&OnlineMenu::OnRecentLoaded>(this);
    recentFailed = scriptrt::Bind<&OnlineMenu::OnRecentFailed>(this);
    friendsLoaded = scriptrt::Bind<&OnlineMenu::OnFriendsLoaded>(this);
    friendsFailed = scriptrt::Bind<&OnlineMenu::OnFriendsFailed>(this);
}

void OnlineMenu::SetVisible(bool visible, int32_t code)
{
    MenuScreenPanel::SetVisible(visible, code);
    Show(visible);
}

void OnlineMenu::SetActive(const Ref<GameObject>& object, bool active)
{
    if (object != nullptr)
        object->SetActive(active);
}

void OnlineMenu::Show(bool visible)
{
    Ref<IFriendsBackend> backend = OnlineScreenServices::Backend();
    const bool internet = backend->get_HasInternet();
    if (signInPrompts != nullptr)
        for (int32_t i = 0; i < signInPrompts->get_Length(); ++i)
            SetActive((*signInPrompts)[i], internet);
    SetActive(Root(), visible);
    if (!visible)
        return;
    if (sharedPanel != nullptr && sharedPanelAnchor != nullptr)
    {
        sharedPanel->SetParent(sharedPanelAnchor, false);
        sharedPanel->set_localPosition(QuellinEngine::Vector3(0.0f, 0.0f, 0.0f));
    }
    const bool signedIn = backend->get_IsSignedIn();
    if (actionButtons != nullptr)
        for (int32_t i = 0; i < actionButtons->get_Length(); ++i)
            SetInteractable((*actionButtons)[i], signedIn);
    if (signInPrompts != nullptr)
        for (int32_t i = 0; i < signInPrompts->get_Length(); ++i)
            SetActive((*signInPrompts)[i], !signedIn);
    ShowRecentTab();
    RefreshLists();
    backend->CountOnlinePlayers();
    // Nothing else signs in before the online menu: the first show signed out starts it.
    if (!signedIn && internet && !signInAsked)
    {
        signInAsked = true;
        backend->SignIn(scriptrt::Bind<&OnlineMenu::OnSignInAnswered>(this));
    }
}

void OnlineMenu::OnSignInAnswered()
{
    Ref<GameObject> shown = Root();
    if (!Alive(this) || shown == nullptr || !shown->get_activeSelf())
        return;
    if (OnlineScreenServices::Backend()->get_IsSignedIn())
        Show(true);
}

void OnlineMenu::Update()
{
    Ref<GameObject> shown = Root();
    if (statusLabel == nullptr || shown == nullptr || !shown->get_activeSelf())
        return;
    Ref<IFriendsBackend> backend = OnlineScreenServices::Backend();
    if (!backend->get_HasInternet())
    {
        statusLabel->set_text(OnlineScreenTerms::OfflineStatus());
        return;
    }
    statusLabel->set_text(String::Concat(OnlineScreenTerms::Translate(OnlineScreenTerms::PlayersOnline()),
                                         OnlineScreenTerms::CountSeparator(),
                                         String::FromUTF8(std::to_string(backend->get_OnlineCount()))));
}

void OnlineMenu::ShowRecentTab()
{
    SetActive(recentPanel, true);
    SetActive(friendsPanel, false);
    if (actionButtons != nullptr && actionButtons->get_Length() > 0 && (*actionButtons)[0] != nullptr)
        (*actionButtons)[0]->Select();
}

void OnlineMenu::ShowFriendsTab()
{
    SetActive(recentPanel, false);
    SetActive(friendsPanel, true);
    if (actionButtons != nullptr && actionButtons->get_Length() > 1 && (*actionButtons)[1] != nullptr)
        (*actionButtons)[1]->Select();
}

void OnlineMenu::RefreshLists()
{
    if (recentLoaded == nullptr)
        Awake();
    SetActive(recentLoading, true);
    SetActive(friendsLoading, true);
    Ref<IFriendsBackend> backend = OnlineScreenServices::Backend();
    backend->LoadRecentPlayers(recentLoaded, recentFailed);
    backend->LoadFriends(friendsLoaded, friendsFailed);
}

Ref<OnlineMenu::Entries> OnlineMenu::NewestFirst(Ref<Entries> list)
{
    Ref<Entries> sorted = Entries::New();
    if (list == nullptr)
        return sorted;
    scriptrt::vector<Ref<FriendEntry>> entries;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        entries.push_back(list->get_Item(i));
    std::stable_sort(entries.begin(), entries.end(), [](const Ref<FriendEntry>& a, const Ref<FriendEntry>& b) {
        return (a != nullptr ? a->Time : 0) > (b != nullptr ? b->Time : 0);
    });
    for (const Ref<FriendEntry>& entry : entries)
        sorted->Add(entry);
    return sorted;
}

void OnlineMenu::OnRecentLoaded()
{
    Ref<IFriendsBackend> backend = OnlineScreenServices::Backend();
    Ref<Entries> recent = NewestFirst(backend->get_RecentPlayers());
    backend->set_RecentPlayers(recent);
    Rebuild(recentContent, recent, true);
    SetActive(recentLoading, false);
    backend->TrimRecentPlayers();
}

void OnlineMenu::OnRecentFailed()
{
    SetActive(recentLoading, false);
}

void OnlineMenu::OnFriendsLoaded()
{
    Rebuild(friendsContent, OnlineScreenServices::Backend()->get_Friends(), false);
    SetActive(friendsLoading, false);
}

void OnlineMenu::OnFriendsFailed()
{
    SetActive(friendsLoading, false);
}

void OnlineMenu::Rebuild(const Ref<Transform>& content, const Ref<Entries>& list, bool recent)
{
    if (content == nullptr)
        return;
    for (int32_t i = content->get_childCount() - 1; i >= 0; --i)
    {
        Ref<Transform> child = content->GetChild(i);
        // Detached first, so the rows built next are the content's only children this frame.
        child->SetParent(nullptr, false);
        QuellinEngine::Object::Destroy(child->get_gameObject());
    }
    if (list == nullptr || rowTemplate == nullptr)
        return;
    Ref<Entries> friends = OnlineScreenServices::Backend()->get_Friends();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<FriendEntry> entry = list->get_Item(i);
        if (entry == nullptr || Empty(entry->SafePlayerId))
            continue;
        Ref<GameObject> row = QuellinEngine::Object::Instantiate(rowTemplate, content, false);
        row->SetActive(true);
        Ref<FriendEntryView> view = row->GetComponentInChildren<FriendEntryView>(true);
        if (view == nullptr)
            continue;
        view->menu = Ref<OnlineMenu>(this);
        view->Setup(entry->SafePlayerId, entry->GamerId, entry->Level);
        if (recent)
            view->MarkIfFriend(friends);
        else
            view->ShowAsFriend();
    }
}

bool OnlineMenu::IsRecentRow(const Ref<FriendEntryView>& row)
{
    if (row == nullptr || recentContent == nullptr)
        return false;
    for (Ref<Transform> t = row->get_transform(); t != nullptr; t = t->get_parent())
        if (t == recentContent)
            return true;
    return false;
}

void OnlineMenu::AddFriend(Ref<String> gamerId, Ref<FriendEntryView> row)
{
    if (!IsRecentRow(row))
        return;
    row->ShowAsFriend();
    Ref<BackendAction> refresh = scriptrt::Bind<&OnlineMenu::RefreshLists>(this);
    OnlineScreenServices::Backend()->AddFriend(gamerId, refresh, refresh);
}

void OnlineMenu::RemoveFriend(Ref<String> gamerId, Ref<FriendEntryView> row)
{
    if (row != nullptr)
    {
        if (IsRecentRow(row))
            row->ShowAsStranger();
        else
        {
            // The row's own object is the list content's child the view lies in.
            Ref<Transform> rowObject = row->get_transform();
            while (rowObject->get_parent() != nullptr && rowObject->get_parent() != friendsContent)
                rowObject = rowObject->get_parent();
            if (rowObject->get_parent() == friendsContent)
            {
                rowObject->SetParent(nullptr, false);
                QuellinEngine::Object::Destroy(rowObject->get_gameObject());
            }
        }
    }
    Ref<BackendAction> refresh = scriptrt::Bind<&OnlineMenu::RefreshLists>(this);
    OnlineScreenServices::Backend()->RemoveFriend(gamerId, refresh, refresh);
}

void OnlineMenu::ShowPopup(Ref<String> text)
{
    PopupPanel::get_Instance()->Show(true, text, true);
}

void OnlineMenu::SetLoading(bool shown)
{
    LoadingIndicator::get_Instance()->Show(shown, true);
}

void OnlineMenu::AddFriendByName(Ref<String> name)
{
    SetLoading(true);
    Ref<OnlineMenu> self(this);
    Ref<String> shownName = name != nullptr ? name : String::Empty();
    OnlineScreenServices::Backend()->AddFriendByName(
        name, scriptrt::Lambda([self, shownName]() {
            if (!Alive(self.get()))
                return;
            self->ShowPopup(String::Concat(OnlineScreenTerms::Translate(OnlineScreenTerms::FriendAddedBefore()),
                                           shownName,
                                           OnlineScreenTerms::Translate(OnlineScreenTerms::FriendAddedAfter())));
            OnlineScreenServices::Backend()->RefreshFriends(true, self->friendsLoaded, self->friendsFailed);
            self->CloseAddFriend();
            self->SetLoading(false);
        }),
        scriptrt::Lambda([self, shownName]() {
            if (!Alive(self.get()))
                return;
            self->ShowPopup(String::Concat(OnlineScreenTerms::Translate(OnlineScreenTerms::FriendNotFoundBefore()),
                                           shownName,
                                           OnlineScreenTerms::Translate(OnlineScreenTerms::FriendNotFoundAfter())));
            self->SetLoading(false);
        }));
}

void OnlineMenu::AddFriendFromField()
{
    if (addNameField == nullptr || Empty(addNameField->get_text()))
        return;
    AddFriendByName(addNameField->get_text());
}

void OnlineMenu::OpenAddFriend()
{
    SetActive(addFriendPanel, true);
    if (addFriendPanel != nullptr && PlatformFlags::get_Instance()->IsVrBuild())
        addFriendPanel->get_transform()->set_localPosition(QuellinEngine::Vector3(0.0f, 0.0f, -100.0f));
    UpdateAddButton();
}

void OnlineMenu::CloseAddFriend()
{
    SetActive(addFriendPanel, false);
    if (PlatformFlags::get_Instance()->IsVrBuild())
        MenuNavigator::get_Instance()->SetPanelPosition(false, nullptr);
}

void OnlineMenu::UpdateAddButton()
{
    SetInteractable(addNameButton, addNameField != nullptr && !Empty(addNameField->get_text()));
}

void OnlineMenu::SanitizeAddName()
{
    if (addNameField == nullptr)
        return;
    Ref<String> safe = BackendClient::MakeNameSafe(addNameField->get_text());
    if (!String::Equals(safe, addNameField->get_text()))
        addNameField->set_text(safe);
}

void OnlineMenu::PlayRandom()
{
    Ref<IFriendsBackend> backend = OnlineScreenServices::Backend();
    if (!backend->get_IsSignedIn())
    {
        ShowPopup(OnlineScreenTerms::Translate(OnlineScreenTerms::SignInFirst()));
        return;
    }
    backend->JoinRandomGame();
    SetLoading(true);
}

void OnlineMenu::Challenge(Ref<FriendEntryView> row)
{
    if (!OnlineScreenServices::Backend()->get_IsSignedIn())
    {
        ShowPopup(OnlineScreenTerms::Translate(OnlineScreenTerms::SignInFirst()));
        return;
    }
    ChallengeTarget = row != nullptr ? row->GamerId : nullptr;
    if (Empty(ChallengeTarget))
        ShowPopup(OnlineScreenTerms::Translate(OnlineScreenTerms::NoChallengeTarget()));
    ConfirmationWindow::get_Instance()->Show(true, OnlineScreenTerms::Translate(OnlineScreenTerms::ChallengeTitle()),
                                             OnlineScreenTerms::Translate(OnlineScreenTerms::ChallengeQuestion()),
                                             OnlineScreenTerms::Translate(OnlineScreenTerms::ChallengeYes()),
                                             OnlineScreenTerms::Translate(OnlineScreenTerms::ChallengeNo()),
                                             scriptrt::Bind<&OnlineMenu::ConfirmChallenge>(this), nullptr, true);
}

void OnlineMenu::ConfirmChallenge()
{
    if (Empty(ChallengeTarget))
        return;
    OnlineScreenServices::Backend()->ChallengeFriend(ChallengeTarget);
    SetLoading(true);
}

void OnlineMenu::PlayLocal()
{
    OnlineFlowController::get_Instance()->StartGameMode(2, 1);
}

void OnlineMenu::LeaveOnline()
{
    OnlineScreenServices::Backend()->LeaveOnline();
    MenuNavigator::get_Instance()->ShowScreen(0, false, true);
}

void OnlineMenu::RememberPlayer(Ref<String> gamerId)
{
    if (Empty(gamerId))
        return;
    OnlineScreenServices::Backend()->StoreRecentPlayer(gamerId);
}
} // namespace Game

SCRIPT_REFLECT(Game::FriendEntryView, "Game", SCRIPT_FIELD(nameLabel), SCRIPT_FIELD(levelLabel),
               SCRIPT_FIELD(rankLabel), SCRIPT_FIELD(rankImage), SCRIPT_FIELD(statusLabel),
               SCRIPT_FIELD(challengeButton), SCRIPT_FIELD(secondButton), SCRIPT_FIELD(addButton),
               SCRIPT_FIELD(removeButton), SCRIPT_FIELD(GamerId), SCRIPT_FIELD(IsOnline), SCRIPT_FIELD(IsFriend),
               SCRIPT_FIELD(menu), SCRIPT_METHOD(Setup), SCRIPT_METHOD(SetOnline), SCRIPT_METHOD(MarkIfFriend),
               SCRIPT_METHOD(ShowAsFriend), SCRIPT_METHOD(ShowAsStranger), SCRIPT_METHOD(OnAddClicked),
               SCRIPT_METHOD(OnRemoveClicked), SCRIPT_METHOD(OnChallengeClicked));
SCRIPT_REFLECT(Game::OnlineMenu, "Game", SCRIPT_FIELD(statusLabel), SCRIPT_FIELD(actionButtons),
               SCRIPT_FIELD(signInPrompts), SCRIPT_FIELD(recentPanel), SCRIPT_FIELD(friendsPanel),
               SCRIPT_FIELD(recentContent), SCRIPT_FIELD(friendsContent), SCRIPT_FIELD(recentLoading),
               SCRIPT_FIELD(friendsLoading), SCRIPT_FIELD(rowTemplate), SCRIPT_FIELD(addFriendPanel),
               SCRIPT_FIELD(addNameField), SCRIPT_FIELD(addNameButton), SCRIPT_FIELD(sharedPanelAnchor),
               SCRIPT_FIELD(sharedPanel), SCRIPT_FIELD(ChallengeTarget), SCRIPT_FIELD(recentLoaded),
               SCRIPT_FIELD(recentFailed), SCRIPT_FIELD(friendsLoaded), SCRIPT_FIELD(friendsFailed),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update), SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(Show),
               SCRIPT_METHOD(RefreshLists), SCRIPT_METHOD(ShowRecentTab), SCRIPT_METHOD(ShowFriendsTab),
               SCRIPT_METHOD(PlayRandom), SCRIPT_METHOD(PlayLocal), SCRIPT_METHOD(LeaveOnline),
               SCRIPT_METHOD(OpenAddFriend), SCRIPT_METHOD(CloseAddFriend), SCRIPT_METHOD(AddFriendByName),
               SCRIPT_METHOD(AddFriendFromField), SCRIPT_METHOD(UpdateAddButton), SCRIPT_METHOD(SanitizeAddName),
               SCRIPT_METHOD(AddFriend), SCRIPT_METHOD(RemoveFriend), SCRIPT_METHOD(Challenge),
               SCRIPT_METHOD(ConfirmChallenge), SCRIPT_METHOD(RememberPlayer), SCRIPT_METHOD(OnRecentLoaded),
               SCRIPT_METHOD(OnRecentFailed), SCRIPT_METHOD(OnFriendsLoaded), SCRIPT_METHOD(OnFriendsFailed),
               SCRIPT_METHOD(OnSignInAnswered), SCRIPT_FIELD(signInAsked));
