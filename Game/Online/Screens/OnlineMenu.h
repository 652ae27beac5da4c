#pragma once
// OnlineMenu: menu screen 10, the hub of online play. It shows how many players are online, the
// recently met players and the friends (one FriendEntryView row per player, rank, level and an
// online mark), and plays a random game, challenges a listed friend, adds a friend by name, adds
// or removes a listed player and leaves online play. All data comes from the backend client
// (IFriendsBackend); the menu turns it into rows and popups.
//
//     navigator->ShowScreen(10, true);   // SetVisible(true, 10) -> Show(true): rows rebuilt on load
//     menu->AddFriendByName("Ab c"_s);   // popup "added" or "not found"
//
// Rows are rebuilt on every list load; each row's online mark arrives later, per row. An answer for
// a row that was destroyed meanwhile is ignored. Signed out, the four action buttons stay inactive
// and the sign-in prompts show.
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendRecords.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine::UI
{
class Text;
class RawImage;
class Selectable;
class InputField;
} // namespace QuellinEngine::UI

namespace Game
{
class OnlineMenu;

class FriendEntryView : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FriendEntryView, QuellinEngine::CodeBehaviour);

public:
    using Entries = System::Collections::Generic::List<Ref<FriendEntry>>;
    static QuellinEngine::Color OnlineColour() { return QuellinEngine::Color(0.0f, 1.0f, 1.0f, 1.0f); }
    static QuellinEngine::Color OfflineColour() { return QuellinEngine::Color(1.0f, 0.0f, 0.0f, 1.0f); }

    Ref<QuellinEngine::UI::Text> nameLabel;
    Ref<QuellinEngine::UI::Text> levelLabel;
    Ref<QuellinEngine::UI::Text> rankLabel;
    Ref<QuellinEngine::UI::RawImage> rankImage;
    Ref<QuellinEngine::UI::Text> statusLabel;
    Ref<QuellinEngine::UI::Selectable> challengeButton;
    Ref<QuellinEngine::UI::Selectable> secondButton;
    Ref<QuellinEngine::GameObject> addButton;
    Ref<QuellinEngine::GameObject> removeButton;
    Ref<System::String> GamerId;
    bool IsOnline;
    bool IsFriend;
    Ref<OnlineMenu> menu; // the screen that built the row

    void ctor() {}
    void Setup(Ref<System::String> playerId, Ref<System::String> gamerId, int32_t level);
    void SetOnline(bool online);
    void MarkIfFriend(Ref<Entries> friends);
    void ShowAsFriend();
    void ShowAsStranger();
    // The row's buttons.
    void OnAddClicked();
    void OnRemoveClicked();
    void OnChallengeClicked();
};

class OnlineMenu : public MenuScreenPanel
{
    SCRIPT_CLASS(OnlineMenu, MenuScreenPanel);

public:
    using Entries = System::Collections::Generic::List<Ref<FriendEntry>>;
    using Selectables = scriptrt::Array<Ref<QuellinEngine::UI::Selectable>>;
    using Objects = scriptrt::Array<Ref<QuellinEngine::GameObject>>;
    static constexpr float kFriendReloadDelay = 1.0f;

    Ref<QuellinEngine::UI::Text> statusLabel;
    Ref<Selectables> actionButtons; // four; [0] and [1] are the recent and friends tab buttons
    Ref<Objects> signInPrompts;
    Ref<QuellinEngine::GameObject> recentPanel;
    Ref<QuellinEngine::GameObject> friendsPanel;
    Ref<QuellinEngine::Transform> recentContent;
    Ref<QuellinEngine::Transform> friendsContent;
    Ref<QuellinEngine::GameObject> recentLoading;
    Ref<QuellinEngine::GameObject> friendsLoading;
    Ref<QuellinEngine::GameObject> rowTemplate;
    Ref<QuellinEngine::GameObject> addFriendPanel;
    Ref<QuellinEngine::UI::InputField> addNameField;
    Ref<QuellinEngine::UI::Selectable> addNameButton;
    Ref<QuellinEngine::Transform> sharedPanelAnchor;
    Ref<QuellinEngine::Transform> sharedPanel; // the application flow's panel placed here
    Ref<System::String> ChallengeTarget;
    Ref<BackendAction> recentLoaded;
    Ref<BackendAction> recentFailed;
    Ref<BackendAction> friendsLoaded;
    Ref<BackendAction> friendsFailed;
    bool signInAsked; // the device sign-in asked once, on the first show signed out

    void ctor();
    void Awake();
    void Update();
    void SetVisible(bool visible, int32_t code) override;

    void Show(bool visible);
    void RefreshLists();
    void ShowRecentTab();
    void ShowFriendsTab();
    void PlayRandom();
    void PlayLocal();
    void LeaveOnline();
    void OpenAddFriend();
    void CloseAddFriend();
    void AddFriendByName(Ref<System::String> name);
    // The add-friend panel's add button: the name in its field.
    void AddFriendFromField();
    void UpdateAddButton();
    void SanitizeAddName();
    void AddFriend(Ref<System::String> gamerId, Ref<FriendEntryView> row);
    void RemoveFriend(Ref<System::String> gamerId, Ref<FriendEntryView> row);
    void Challenge(Ref<FriendEntryView> row);
    void ConfirmChallenge();
    static void RememberPlayer(Ref<System::String> gamerId);

    // The four list answers.
    void OnRecentLoaded();
    void OnRecentFailed();
    void OnFriendsLoaded();
    void OnFriendsFailed();
    // The device sign-in's answer: the screen shown again when it is still on view.
    void OnSignInAnswered();

    // `list` ordered newest first; equal times keep their order.
    static Ref<Entries> NewestFirst(Ref<Entries> list);
    bool IsRecentRow(const Ref<FriendEntryView>& row);

private:
    void Rebuild(const Ref<QuellinEngine::Transform>& content, const Ref<Entries>& list, bool recent);
    void ShowPopup(Ref<System::String> text);
    void SetLoading(bool shown);
    static void SetActive(const Ref<QuellinEngine::GameObject>& object, bool active);
};
} // namespace Game
