#pragma once
// The menu's own screens: the home screen (code 0), the plain panels (codes 1 and 12, the base
// MenuScreenPanel), the campaign map panel (code 3) and the profile panel the home screen shows.
//
// Home: the version, the player-number line (refreshed every frame while shown), the lines the
// game backend sent (a stored "a~~b" shows "a" and "b"), and lock overlays over the entries
// whose achievements are still locked, hidden as those unlock and shown again on a reset. An
// entry gated by an achievement the game does not define is open. Its buttons call the set-up
// flow controller and the navigator.
//
// Profile: name, level, rank, a statistic and points with the next level's threshold, and a bar
// within the current level (full at the highest level, where there is no next threshold). A
// waiting view stands in while a sign-in runs and gives way to the profile after 14 s at most.
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Online/BackendClient.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
class Transform;
namespace UI
{
class Text;
class RawImage;
class Slider;
class Scrollbar;
} // namespace UI
} // namespace QuellinEngine

namespace Game
{
class Achievement;

// Achievement gates of the menus.
class MenuGates : public System::Object
{
    SCRIPT_CLASS(MenuGates, System::Object);

public:
    // True when the achievement is unlocked, or when the game defines no achievement `id`.
    static bool IsOpen(int32_t id);
    // The achievement's description as the pop-up shows it; empty for an unknown one.
    static Ref<System::String> LockedText(int32_t id);
    // Shows the locked pop-up for `id` and answers false while it is locked.
    static bool Check(int32_t id);
};

class ProfilePanel : public SceneSingleton<ProfilePanel>
{
    SCRIPT_CLASS(ProfilePanel, SceneSingleton<ProfilePanel>);

public:
    static constexpr float kWaitLimit = 14.0f;

    Ref<QuellinEngine::Transform> root;
    Ref<QuellinEngine::GameObject> waitingView;
    Ref<QuellinEngine::GameObject> profileView;
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> levelText;
    Ref<QuellinEngine::UI::Text> rankText;
    Ref<QuellinEngine::UI::Text> statisticText;
    Ref<QuellinEngine::UI::Text> pointsText;
    Ref<QuellinEngine::UI::RawImage> badgeImage;
    Ref<QuellinEngine::UI::Slider> levelProgressBar;
    bool showExtras;
    Ref<QuellinEngine::GameObject> extraA;
    Ref<QuellinEngine::GameObject> extraB;
    float waitTimer;
    float waitLimit;
    // Made for each sign-in: the first refreshes the texts, the second shows the profile view.
    Ref<BackendAction> onLoginCallbackA;
    Ref<BackendAction> onLoginCallbackB;

    void ctor();
    void Start();
    // While enabled the texts are composed again after a change of language; enabled after one,
    // at once.
    void OnEnable();
    void OnDisable();
    void Update();
    void ShowProfile();
    // The name is the player's name at the backend while signed in, else the first default name.
    void Refresh();
    // Signs in with an account and password, showing the waiting view meanwhile: a sign-in shows
    // the profile at once, a refusal refreshes the texts and the waiting view gives way after
    // waitLimit seconds. The texts are never logged.
    void Login(Ref<System::String> account, Ref<System::String> password);
    // "account,password" (parts after the second ignored); fewer than two parts sign nobody in.
    void LoginWithPair(Ref<System::String> pair);
    void OnLoginResult(bool a, bool b, bool showAtOnce);
    void AttachTo(Ref<QuellinEngine::Component> parent);
    void OpenAccount();
    // Shows the waiting view: the profile returns by ShowProfile or after waitLimit seconds.
    void BeginWaiting();
    Ref<System::Collections::IEnumerator> WaitThenShow(float seconds);

    // The points from which `level` applies; 0 (with the manager's error) past the level table.
    static int32_t LevelThreshold(int32_t level);

private:
    Ref<System::String> composedLanguage; // the language the texts were last composed in
};

class HomeMenuPanel : public MenuScreenPanel
{
    SCRIPT_CLASS(HomeMenuPanel, MenuScreenPanel);

public:
    static constexpr int32_t kOnlineGate = 4;
    static constexpr int32_t kCampaignGate = 0;
    static constexpr int32_t kOwnFleetGate = 1;

    Ref<QuellinEngine::GameObject> mainButtons;
    Ref<QuellinEngine::GameObject> moreButtons;
    Ref<QuellinEngine::GameObject> startHiddenObject;
    Ref<QuellinEngine::GameObject> mobileOnlyObject;
    Ref<QuellinEngine::UI::Text> versionText;
    Ref<QuellinEngine::UI::Text> playerNumberText;
    Ref<QuellinEngine::Transform> profileAnchor;
    Ref<QuellinEngine::GameObject> lineTemplate;
    Ref<QuellinEngine::Transform> lineContainer;
    Ref<QuellinEngine::UI::Scrollbar> scrollBar;
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> lines;
    Ref<QuellinEngine::GameObject> lockOnline;
    Ref<QuellinEngine::GameObject> lockCampaignA;
    Ref<QuellinEngine::GameObject> lockCampaignB;
    Ref<QuellinEngine::GameObject> lockOwnFleet;
    Ref<QuellinEngine::GameObject> vrOnlyObject;

    void ctor();
    void Start();
    void Update();
    void OnEnable();
    void OnDisable();
    void SetVisible(bool visible, int32_t code) override;
    void ShowLines(Ref<scriptrt::Array<Ref<System::String>>> parts);
    // The stored backend text split at '~' into lines.
    void ShowStoredLines(Ref<System::String> text);
    void ShowMainButtons();
    void ShowMoreButtons();
    // Shows every lock overlay whose gate is locked and hides the others.
    void RefreshLocks();
    void OnAchievementUnlocked(Ref<Achievement> achievement);
    void OnAchievementsChanged();
    void OnVrScroll(float delta);
    // In a VR build the rig takes its scale from the viewer's height; otherwise nothing.
    void RefreshVrRig();

    // ---- The buttons ----
    void OpenOptions();
    void QuitGame();
    void OpenPanel1();
    void OpenLinkA();
    void OpenLinkB();
    void OpenLinkC();
    void OpenAchievementList();
    void ShowAchievements();
    void StartCampaign();
    void LoadCampaign();
    void StartBattle();
    void StartBattleWithOwnFleet();
    void OpenVersusSlots();
    void StartTwoPlayers();
    void StartOnline();
    void OpenAccounts();
    void ResetAchievements();

    // The player-number line: the online number when the internet is reachable, else the offline text.
    static Ref<System::String> PlayerNumberLine(bool reachable, Ref<System::String> playerId);

private:
    static void SetShown(const Ref<QuellinEngine::GameObject>& object, bool shown);
};

class CampaignMapPanel : public MenuScreenPanel
{
    SCRIPT_CLASS(CampaignMapPanel, MenuScreenPanel);

public:
    Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>> mapLocks; // maps 1, 2 and 3

    void ctor();
    void SetVisible(bool visible, int32_t code) override;
    void SelectMap(int32_t map);
    void Back();
};
} // namespace Game
