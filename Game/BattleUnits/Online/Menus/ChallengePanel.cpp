// The challenge panel: refusals, the slides, the automatic hide, the status message and the three
// buttons.
#include "Game/BattleUnits/Online/Menus/ChallengePanel.h"

#include <algorithm>

#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/BattleFlow/Online/OnlineBattle.h"
#include "Game/BattleUnits/Fleet/FleetMenuController.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/BackendClient.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WaitForEndOfFrame.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using System::String;

namespace
{
bool ChallengeKeyEmpty(const Ref<String>& s)
{
    return s == nullptr || s->get_Length() == 0;
}
int32_t ChallengePlatformMode()
{
    return PlatformModeHolder::get_Instance()->get_Mode();
}
bool ChallengeVr()
{
    return PlatformFlags::get_Instance()->IsVrBuild();
}
// The VR rig of the loaded scene, null when it has none (asking the scene singleton would make
// one).
Ref<VrRigController> ChallengeRig()
{
    return QuellinEngine::Object::FindObjectOfType<VrRigController>();
}
} // namespace

Ref<String> ChallengePanel::MenuTitleTerm()
{
    return "Challenge_TitleMenu"_s;
}
Ref<String> ChallengePanel::BattleTitleTerm()
{
    return "Challenge_TitleBattle"_s;
}
Ref<String> ChallengePanel::InvitePrefixTerm()
{
    return "Challenge_From"_s;
}
Ref<String> ChallengePanel::Separator()
{
    return ": "_s;
}

void ChallengePanel::ctor()
{
    slideSpeed = 0.66f;
    slideOutFactor = 1.2f;
    autoHideSeconds = 10.0f;
}

void ChallengePanel::Awake()
{
    // Kept across scene loads: by itself at the root, else with the interface root it lies in.
    if (get_transform()->get_parent() == nullptr)
        QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
    if (panelRoot != nullptr)
    {
        panelRoot->SetActive(false);
        panelRect = panelRoot->GetComponent<QuellinEngine::RectTransform>();
    }
    if (panelRect != nullptr)
        hiddenPosition = panelRect->get_anchoredPosition();
    shownPosition = Vector2{hiddenPosition.x, 0};
    if (statusText != nullptr)
        statusText->get_gameObject()->SetActive(false);
    // In VR the panel floats on the rig, a world-space canvas of its own.
    if (ChallengeVr())
        AttachToRig();
    // The backend client's offers come here while the panel lives.
    previousDialog = OnlineServices::S().challenge;
    OnlineServices::S().challenge = Ref<IChallengeDialog>(this);
}

void ChallengePanel::Start()
{
    // The world-space canvas answers the camera the chat input panel's canvas answers (both hang
    // on the rig); without a chat panel on a canvas, the rig's head camera.
    if (!ChallengeVr())
        return;
    Ref<QuellinEngine::Canvas> canvas = GetComponent<QuellinEngine::Canvas>();
    if (canvas == nullptr)
        return;
    Ref<QuellinEngine::Camera> camera;
    if (Ref<QuellinEngine::Component> chat = scriptrt::As<QuellinEngine::Component>(OnlineServices::Chat()))
        if (Ref<QuellinEngine::Canvas> chatCanvas = chat->GetComponentInParent<QuellinEngine::Canvas>())
            camera = chatCanvas->get_worldCamera();
    if (camera == nullptr)
        if (Ref<VrRigController> rig = ChallengeRig())
            camera = rig->headCamera;
    if (camera != nullptr)
        canvas->set_worldCamera(camera);
}

void ChallengePanel::OnEnable()
{
    if (!ChallengeVr() || sceneLoaded != nullptr)
        return;
    sceneLoaded = scriptrt::Bind<&ChallengePanel::OnSceneLoaded>(Ref<ChallengePanel>(this));
    QuellinEngine::SceneManagement::SceneManager::add_sceneLoaded(sceneLoaded);
}

void ChallengePanel::OnDisable()
{
    if (sceneLoaded == nullptr)
        return;
    QuellinEngine::SceneManagement::SceneManager::remove_sceneLoaded(sceneLoaded);
    sceneLoaded = nullptr;
}

bool ChallengePanel::KeepsPlaceAfterLoading(Ref<String> sceneName)
{
    // The campaign's scene of this side and the special scene bring no rig of their own for the
    // panel: it keeps the place it has.
    if (sceneName == nullptr)
        return false;
    return String::Equals(sceneName, AppBootstrap::get_Instance()->GetCampaignResourceName()) ||
           String::Equals(sceneName, AppBootstrap::GetFixedText());
}

void ChallengePanel::OnSceneLoaded(QuellinEngine::SceneManagement::Scene scene,
                                   QuellinEngine::SceneManagement::LoadSceneMode)
{
    if (!ChallengeVr() || KeepsPlaceAfterLoading(scene.get_name()))
        return;
    AttachToRig();
}

bool ChallengePanel::AttachToRig()
{
    Ref<VrRigController> rig = ChallengeRig();
    if (rig == nullptr || rig->panelAnchor == nullptr)
    {
        Debug::LogWarning("The challenge panel finds no VR rig with a UI anchor; it stays where it is"_s);
        return false;
    }
    Ref<QuellinEngine::Canvas> canvas = GetComponent<QuellinEngine::Canvas>();
    if (canvas == nullptr)
        canvas = get_gameObject()->AddComponent<QuellinEngine::Canvas>();
    canvas->set_renderMode(QuellinEngine::RenderMode::WorldSpace);
    Ref<QuellinEngine::Transform> own = get_transform();
    own->SetParent(rig->panelAnchor, false);
    own->set_localPosition(QuellinEngine::Vector3{0, 0, 0});
    own->set_localRotation(QuellinEngine::Quaternion::get_identity());
    own->set_localScale(QuellinEngine::Vector3{kVrScale, kVrScale, kVrScale});
    return true;
}

void ChallengePanel::OnDestroy()
{
    OnDisable();
    if (OnlineServices::S().challenge.object() == static_cast<System::Object*>(this))
        OnlineServices::S().challenge = previousDialog;
    previousDialog = nullptr;
}

Ref<ChallengePanel> ChallengePanel::Live()
{
    return QuellinEngine::Object::FindObjectOfType<ChallengePanel>();
}

bool ChallengePanel::IsShowing()
{
    return panelRoot != nullptr && panelRoot->get_activeSelf();
}

bool ChallengePanel::IsMenuBusy()
{
    if (ChallengePlatformMode() != kMenuMode)
        return false;
    Ref<FleetMenuController> fleet = FleetMenuController::S().instance;
    if (fleet != nullptr && fleet->IsShown())
        return true;
    // The navigator always shows a screen; the home screen and the online menu are where a
    // challenge may come in, any other shown screen holds the player.
    Ref<MenuNavigator> navigator = QuellinEngine::Object::FindObjectOfType<MenuNavigator>();
    if (navigator == nullptr)
        return false;
    const int32_t screen = navigator->currentScreen;
    if (screen == MenuNavigator::kHome || screen == FleetMenuController::kOnlineMenuScreen)
        return false;
    Ref<MenuScreenPanel> panel = navigator->PanelFor(screen);
    Ref<GameObject> root =
        panel == nullptr ? nullptr : (panel->root != nullptr ? panel->root : panel->get_gameObject());
    return root != nullptr && root->get_activeSelf();
}

bool ChallengePanel::Show(Ref<String> sender, Ref<String> key, bool sticky)
{
    if (IsMenuBusy() || slidingIn || IsShowing() || ChallengeKeyEmpty(key))
        return false;
    const int32_t mode = ChallengePlatformMode();
    // In a battle a challenge waits for a moment when the player is not the one acting.
    if (mode == kBattleSceneMode && PlayerTurnQuery::IsCurrentPlayerLocalHuman())
        return false;
    if (acceptButton == nullptr)
    {
        Debug::LogWarning("The challenge panel has no accept button; the challenge is refused"_s);
        return false;
    }
    if (titleText != nullptr)
        titleText->set_text(MenuTerms::Translate(mode >= 1 && mode <= 3 ? MenuTitleTerm() : BattleTitleTerm()));
    stickyChallenge = sticky;
    if (sticky)
        Debug::Log("The challenge stays until it is answered"_s);
    joining = false;
    SetWaitingIndicator(false);
    SetButtons(true);
    senderName = sender;
    if (inviteText != nullptr)
        inviteText->set_text(String::Concat(MenuTerms::Translate(InvitePrefixTerm()), Separator(),
                                            sender == nullptr ? String::Empty() : sender));
    matchKey = key;
    // In VR the panel appears at once on the rig; a slide in the world would sweep past the eyes.
    if (ChallengeVr())
    {
        if (panelRoot != nullptr)
            panelRoot->SetActive(true);
    }
    else
        StartCoroutine(SlideIn());
    if (!stickyChallenge)
        HideAfter(autoHideSeconds);
    return true;
}

void ChallengePanel::HideAfter(float seconds)
{
    if (hideRoutine != nullptr)
        StopCoroutine(hideRoutine);
    hideRoutine = StartCoroutine(HideAfterRoutine(seconds));
}

void ChallengePanel::ShowMessageAndClose(Ref<String> text)
{
    // A second message in quick succession gets its own full time.
    if (messageRoutine != nullptr)
        StopCoroutine(messageRoutine);
    messageRoutine = StartCoroutine(MessageRoutine(text, kMessageSeconds));
    Close();
}

void ChallengePanel::SetWaitingIndicator(bool on)
{
    if (waitingIndicator != nullptr)
        waitingIndicator->SetActive(on);
}

void ChallengePanel::Detach()
{
    get_transform()->SetParent(nullptr, true);
}

void ChallengePanel::OnAcceptClicked()
{
    if (Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork)
        match->JoinChallenge(matchKey);
    else
        BackendClient::get_Instance()->JoinGame(matchKey);
    LockForJoin();
}

void ChallengePanel::LockForJoin()
{
    joining = true;
    if (hideRoutine != nullptr)
        StopCoroutine(hideRoutine);
    hideRoutine = nullptr;
    SetButtons(false);
    SetWaitingIndicator(true);
}

void ChallengePanel::OnTurnOffChallengesClicked()
{
    BackendClient::get_Instance()->DisableChallenges();
    Close();
}

void ChallengePanel::OnIgnoreClicked()
{
    BackendClient::get_Instance()->IgnoreSender(senderName);
    Close();
}

void ChallengePanel::Close()
{
    if (!ChallengeVr())
    {
        StartCoroutine(SlideOut());
        return;
    }
    if (panelRoot != nullptr)
        panelRoot->SetActive(false);
    stickyChallenge = false;
    joining = false;
}

void ChallengePanel::SetButtons(bool interactable)
{
    for (const Ref<QuellinEngine::UI::Selectable>& button : {acceptButton, turnOffButton, ignoreButton})
        if (button != nullptr)
            button->set_interactable(interactable);
}

ChallengePanel::IEnumerator ChallengePanel::SlideIn()
{
    while (slidingOut)
        co_yield nullptr;
    slidingIn = true;
    if (panelRoot != nullptr)
        panelRoot->SetActive(true);
    for (int32_t steps = 0;
         panelRect != nullptr && panelRect->get_anchoredPosition().y > kStopDistance && steps < kStepLimit; ++steps)
    {
        const float t = std::clamp(QuellinEngine::Time::get_deltaTime() * slideSpeed, 0.0f, 1.0f);
        panelRect->set_anchoredPosition(Vector2::Lerp(panelRect->get_anchoredPosition(), shownPosition, t));
        co_yield QuellinEngine::WaitForEndOfFrame::New();
    }
    slidingIn = false;
}

ChallengePanel::IEnumerator ChallengePanel::SlideOut()
{
    while (slidingIn)
        co_yield nullptr;
    slidingOut = true;
    for (int32_t steps = 0;
         panelRect != nullptr && panelRect->get_anchoredPosition().y < hiddenPosition.y - kStopDistance &&
         steps < kStepLimit;
         ++steps)
    {
        const float t = std::clamp(QuellinEngine::Time::get_deltaTime() * slideSpeed * slideOutFactor, 0.0f, 1.0f);
        panelRect->set_anchoredPosition(Vector2::Lerp(panelRect->get_anchoredPosition(), hiddenPosition, t));
        co_yield QuellinEngine::WaitForEndOfFrame::New();
    }
    slidingOut = false;
    if (panelRoot != nullptr)
        panelRoot->SetActive(false);
    stickyChallenge = false;
    joining = false;
}

ChallengePanel::IEnumerator ChallengePanel::HideAfterRoutine(float seconds)
{
    if (seconds > 0)
        co_yield QuellinEngine::WaitForSeconds::New(seconds);
    hideRoutine = nullptr;
    Close();
}

ChallengePanel::IEnumerator ChallengePanel::MessageRoutine(Ref<String> text, float seconds)
{
    if (statusText == nullptr)
        co_return;
    statusText->set_text(text == nullptr ? String::Empty() : text);
    statusText->get_gameObject()->SetActive(true);
    for (float elapsed = 0; elapsed < seconds; elapsed += QuellinEngine::Time::get_deltaTime())
        co_yield QuellinEngine::WaitForEndOfFrame::New();
    statusText->get_gameObject()->SetActive(false);
    statusText->set_text(String::Empty());
    messageRoutine = nullptr;
}

// ---- IChallengeDialog ----

void ChallengePanel::Show(Ref<String> ownerId, Ref<String> room, bool direct, float timeout)
{
    // A direct challenge is addressed to this player and waits for an answer; an open game's
    // offer goes by itself.
    Show(ownerId, room, direct);
}

void ChallengePanel::RunNoMatchRoutine()
{
    Debug::Log("[online] the search found no open game"_s);
}
} // namespace Game

SCRIPT_REFLECT(Game::ChallengePanel, "Game", SCRIPT_IMPLEMENTS(Game::IChallengeDialog), SCRIPT_FIELD(panelRoot),
               SCRIPT_FIELD(panelRect), SCRIPT_FIELD(inviteText), SCRIPT_FIELD(acceptButton), SCRIPT_FIELD(titleText),
               SCRIPT_FIELD(turnOffButton), SCRIPT_FIELD(ignoreButton), SCRIPT_FIELD(waitingIndicator),
               SCRIPT_FIELD(statusText), SCRIPT_FIELD(matchKey), SCRIPT_FIELD(stickyChallenge),
               SCRIPT_FIELD(senderName), SCRIPT_FIELD(slideSpeed), SCRIPT_FIELD(slideOutFactor),
               SCRIPT_FIELD(autoHideSeconds), SCRIPT_FIELD(hiddenPosition), SCRIPT_FIELD(shownPosition),
               SCRIPT_FIELD(slidingIn), SCRIPT_FIELD(slidingOut), SCRIPT_FIELD(joining), SCRIPT_FIELD(hideRoutine),
               SCRIPT_FIELD(messageRoutine), SCRIPT_FIELD(previousDialog),
               SCRIPT_FIELD(sceneLoaded, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnSceneLoaded),
               SCRIPT_METHOD(AttachToRig), SCRIPT_METHOD(KeepsPlaceAfterLoading), SCRIPT_METHOD(OnDestroy),
               SCRIPT_METHOD(IsShowing), SCRIPT_METHOD(HideAfter), SCRIPT_METHOD(HideNow),
               SCRIPT_METHOD(ShowMessageAndClose), SCRIPT_METHOD(SetWaitingIndicator), SCRIPT_METHOD(Detach),
               SCRIPT_METHOD(OnAcceptClicked), SCRIPT_METHOD(OnTurnOffChallengesClicked),
               SCRIPT_METHOD(OnIgnoreClicked), SCRIPT_METHOD(LockForJoin));
