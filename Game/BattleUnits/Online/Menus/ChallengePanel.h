#pragma once
// ChallengePanel: the small panel that slides down into view when another player challenges the
// local player to an online match. It survives scene loads (one per run) and shows who challenges
// under a title that depends on where the player is, with three buttons: accept (joins the match
// and shows a waiting indicator), turn challenges off, and ignore this challenger. Unless the
// challenge is sticky the panel slides out again after `autoHideSeconds`.
//
//     ChallengePanel::get_Instance()->Show("Rival"_s, matchKey, false);  // false: refused
//     ... accept: JoinChallenge(matchKey), buttons locked, indicator on, the automatic hide stopped
//     panel->ShowMessageAndClose(text);   // the match's answer: 5 s of status text, slides out
//
// A challenge is refused (false, nothing changes) while a menu screen is busy, while the panel
// shows or slides in, with an empty key, without an accept button (one warning), and during a
// battle while the current player is a human of this device. It is the backend client's
// challenge dialog (IChallengeDialog) while it lives. Main thread only.
//
// In a VR build the panel is a world-space canvas on the rig's UI anchor (local scale 0.3), shown
// and hidden at once instead of sliding, and hung on the new scene's rig after every scene load
// but the campaign side's scene and the special scene; without a rig it stays where it is with
// one warning.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "Game/Online/OnlineServices.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class Coroutine;
namespace UI
{
class Text;
class Selectable;
} // namespace UI
} // namespace QuellinEngine

namespace Game
{
class ChallengePanel : public SceneSingleton<ChallengePanel>, public IChallengeDialog
{
    SCRIPT_CLASS(ChallengePanel, SceneSingleton<ChallengePanel>);

public:
    using IEnumerator = Ref<System::Collections::IEnumerator>;

    static constexpr float kStopDistance = 5.0f;
    static constexpr int32_t kStepLimit = 1000;
    static constexpr float kMessageSeconds = 5.0f;
    static constexpr int32_t kMenuMode = 2;
    static constexpr int32_t kBattleSceneMode = 4;
    // The panel's local scale on the VR rig's UI anchor.
    static constexpr float kVrScale = 0.3f;

    // ---- Scene fields ----
    Ref<QuellinEngine::GameObject> panelRoot;
    Ref<QuellinEngine::RectTransform> panelRect;
    Ref<QuellinEngine::UI::Text> inviteText;
    Ref<QuellinEngine::UI::Selectable> acceptButton;
    Ref<QuellinEngine::UI::Text> titleText;
    Ref<QuellinEngine::UI::Selectable> turnOffButton;
    Ref<QuellinEngine::UI::Selectable> ignoreButton;
    Ref<QuellinEngine::GameObject> waitingIndicator;
    Ref<QuellinEngine::UI::Text> statusText;
    // ---- State ----
    Ref<System::String> matchKey;
    bool stickyChallenge;
    Ref<System::String> senderName;
    float slideSpeed;
    float slideOutFactor;
    float autoHideSeconds;
    QuellinEngine::Vector2 hiddenPosition;
    QuellinEngine::Vector2 shownPosition;
    bool slidingIn;
    bool slidingOut;
    bool joining; // accepted: the automatic hide no longer applies
    Ref<QuellinEngine::Coroutine> hideRoutine;
    Ref<QuellinEngine::Coroutine> messageRoutine;

    void ctor();
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // ---- VR form ----
    // Hangs the panel on the rig's UI anchor as a world-space canvas (zero position, identity
    // rotation, scale 0.3); false, with one warning, when the scene has no rig or anchor.
    bool AttachToRig();
    // Subscribed while enabled in VR builds: re-attaches to the new scene's rig.
    void OnSceneLoaded(QuellinEngine::SceneManagement::Scene scene, QuellinEngine::SceneManagement::LoadSceneMode mode);
    // The two scenes after whose load the panel keeps its place.
    static bool KeepsPlaceAfterLoading(Ref<System::String> sceneName);
    Ref<QuellinEngine::SceneManagement::SceneManager::SceneLoadedHandler> sceneLoaded;

    bool Show(Ref<System::String> sender, Ref<System::String> key, bool sticky);
    bool IsShowing();
    // The run's panel, null when none has woken (it is never made on demand).
    static Ref<ChallengePanel> Live();
    // A menu screen holds the player: the online menus' mode with the navigator's root or the fleet
    // screen shown.
    static bool IsMenuBusy();
    void HideAfter(float seconds);
    void HideNow() { HideAfter(0); }
    void ShowMessageAndClose(Ref<System::String> text);
    void SetWaitingIndicator(bool on);
    // No parent any more (world position kept), so a scene's end does not take the panel along.
    void Detach();
    void OnAcceptClicked();
    void OnTurnOffChallengesClicked();
    void OnIgnoreClicked();
    // Accepted: the three buttons locked, the waiting indicator on, the automatic hide stopped, so
    // the panel stays until the match closes it or the join fails.
    void LockForJoin();

    IEnumerator SlideIn();
    IEnumerator SlideOut();
    IEnumerator HideAfterRoutine(float seconds);
    IEnumerator MessageRoutine(Ref<System::String> text, float seconds);

    // ---- IChallengeDialog (the backend client's offers) ----
    void Show(Ref<System::String> ownerId, Ref<System::String> room, bool direct, float timeout) override;
    void RunNoMatchRoutine() override;

    // The terms of the panel's texts.
    static Ref<System::String> MenuTitleTerm();
    static Ref<System::String> BattleTitleTerm();
    static Ref<System::String> InvitePrefixTerm();
    static Ref<System::String> Separator();

    // The dialog registered before this panel woke, given back when it goes.
    Ref<IChallengeDialog> previousDialog;

private:
    void Close();
    void SetButtons(bool interactable);
};
} // namespace Game
