// The challenge panel over the menus' test scene with a recording match: the refusals (empty key,
// no accept button, a busy menu, a slide-out still running, a local human's turn in a battle),
// the slides and their stop rule, the automatic hide of a non-sticky challenge, the status
// message's full time when a second one follows, and the accept, turn-off and ignore buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Online/Tests/RecordingMatch.h"
#include "Game/BattleUnits/Online/Menus/ChallengePanel.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Game/Online/BackendClient.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace ChallengeTest
{
// A chat panel on a canvas, as the room's chat input panel is: the VR challenge panel takes its
// canvas's camera.
class CanvasChat : public QuellinEngine::CodeBehaviour, public Game::IChatPanel
{
    SCRIPT_CLASS(CanvasChat, QuellinEngine::CodeBehaviour);

public:
    void AddLine(scriptrt::Ref<System::String>, scriptrt::Ref<System::String>, bool) override {}
    void ClearLines() override {}
    void Show(bool) override {}
    void SetVisible(bool) override {}
};

using Game::ChallengePanel;
using OnlineBattleTest::RecordingMatch;
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using scriptrt::Ref;
using System::String;

std::string Term(const Ref<String>& term)
{
    return Game::MenuTerms::Translate(term)->ToUTF8();
}

class ChallengePanelTest : public MenuTest::MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        match = RecordingMatch::Install();
        state->gameMode = 0;
        savedPlatformMode = Game::PlatformModeHolder::get_Instance()->get_Mode();
        SetPlatformMode(2);
        navigator->ShowScreen(0, false);
    }
    void TearDown() override
    {
        if (panelObject != nullptr)
            QuellinEngine::Object::DestroyImmediate(panelObject);
        if (battleObject != nullptr)
            QuellinEngine::Object::DestroyImmediate(battleObject);
        if (rigObject != nullptr)
            QuellinEngine::Object::DestroyImmediate(rigObject);
        panelObject = battleObject = rigObject = nullptr;
        panel = nullptr;
        SetPlatformMode(savedPlatformMode);
        RecordingMatch::Uninstall();
        match = nullptr;
        MenuScene::TearDown();
    }
    static void SetPlatformMode(int32_t mode) { Game::PlatformModeHolder::get_Instance()->set_Mode(mode); }

    // The panel laid out at anchored y `hiddenY` (above the shown position), woken.
    Ref<ChallengePanel> MakePanel(float hiddenY = 200, bool withAccept = true)
    {
        panelObject = GameObject::New("ChallengePanel"_s);
        panelObject->SetActive(false);
        panel = panelObject->AddComponent<ChallengePanel>();
        Ref<GameObject> root = GameObject::New("Panel"_s);
        root->get_transform()->SetParent(panelObject->get_transform(), false);
        Ref<QuellinEngine::RectTransform> rect = root->AddComponent<QuellinEngine::RectTransform>();
        rect->set_anchoredPosition(Vector2{30, hiddenY});
        panel->panelRoot = root;
        panel->inviteText = NewText("Invite", root);
        panel->titleText = NewText("Title", root);
        panel->statusText = NewText("Status", panelObject);
        auto button = [&](const char* name) {
            Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
            object->get_transform()->SetParent(root->get_transform(), false);
            return object->AddComponent<QuellinEngine::UI::Selectable>();
        };
        if (withAccept)
            panel->acceptButton = button("Accept");
        panel->turnOffButton = button("TurnOff");
        panel->ignoreButton = button("Ignore");
        panel->waitingIndicator = GameObject::New("Waiting"_s);
        panel->waitingIndicator->get_transform()->SetParent(root->get_transform(), false);
        panelObject->SetActive(true);
        return panel;
    }
    float PanelY() { return panel->panelRect->get_anchoredPosition().y; }
    bool StatusShown() { return panel->statusText->get_gameObject()->get_activeSelf(); }
    bool ButtonsOn()
    {
        return panel->acceptButton->get_interactable() && panel->turnOffButton->get_interactable() &&
               panel->ignoreButton->get_interactable();
    }
    bool ButtonsOff()
    {
        return !panel->acceptButton->get_interactable() && !panel->turnOffButton->get_interactable() &&
               !panel->ignoreButton->get_interactable();
    }

    static inline Ref<RecordingMatch> match;
    static inline Ref<ChallengePanel> panel;
    static inline Ref<GameObject> panelObject;
    static inline Ref<GameObject> battleObject;
    static inline Ref<GameObject> rigObject;
    int32_t savedPlatformMode = 0;

    // A scene's VR rig, away from the origin, with its UI anchor and head camera. Its own start-up
    // is not run (the panel reads only the anchor and the camera).
    Ref<QuellinEngine::Transform> MakeRig(const char* name = "Rig")
    {
        rigObject = GameObject::New(String::FromUTF8(name));
        rigObject->get_transform()->set_position(QuellinEngine::Vector3{100, 20, -40});
        Ref<Game::VrRigController> rig = rigObject->AddComponent<Game::VrRigController>();
        rig->set_enabled(false);
        Ref<GameObject> head = GameObject::New("Head"_s);
        head->get_transform()->SetParent(rigObject->get_transform(), false);
        rig->headCamera = head->AddComponent<QuellinEngine::Camera>();
        Ref<GameObject> anchor = GameObject::New("UiAnchor"_s);
        anchor->get_transform()->SetParent(rigObject->get_transform(), false);
        anchor->get_transform()->set_localPosition(QuellinEngine::Vector3{0, 3, 8});
        rig->panelAnchor = anchor->get_transform();
        rig->rig = rigObject;
        return rig->panelAnchor;
    }
    // The panel hangs on `anchor` as the VR form puts it there.
    void ExpectOnAnchor(const Ref<QuellinEngine::Transform>& anchor)
    {
        Ref<QuellinEngine::Transform> own = panelObject->get_transform();
        EXPECT_EQ(own->get_parent(), anchor);
        const QuellinEngine::Vector3 p = own->get_localPosition(), s = own->get_localScale();
        EXPECT_FLOAT_EQ(p.x, 0);
        EXPECT_FLOAT_EQ(p.y, 0);
        EXPECT_FLOAT_EQ(p.z, 0);
        EXPECT_FLOAT_EQ(s.x, 0.3f);
        EXPECT_FLOAT_EQ(s.y, 0.3f);
        EXPECT_FLOAT_EQ(s.z, 0.3f);
        const QuellinEngine::Quaternion q = own->get_localRotation();
        EXPECT_FLOAT_EQ(q.w, 1);
        Ref<QuellinEngine::Canvas> canvas = panelObject->GetComponent<QuellinEngine::Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->get_renderMode(), QuellinEngine::RenderMode::WorldSpace);
    }
};

TEST_F(ChallengePanelTest, AwakeHidesThePanelAndRemembersItsLaidOutPosition)
{
    MakePanel(180);
    EXPECT_FALSE(panel->IsShowing());
    EXPECT_FALSE(StatusShown());
    EXPECT_EQ(panel->hiddenPosition.y, 180.0f);
    EXPECT_EQ(panel->shownPosition.x, 30.0f);
    EXPECT_EQ(panel->shownPosition.y, 0.0f);
    EXPECT_EQ(ChallengePanel::Live(), panel);
}

TEST_F(ChallengePanelTest, ChallengesAreRefusedWithAnEmptyKeyABusyMenuOrNoAcceptButton)
{
    struct Case
    {
        const char* name;
        const char* key;
        int32_t screen; // the navigator's shown screen
        bool withAccept;
        bool shown;
        size_t warnings;
    };
    const Case cases[] = {
        {"a challenge on the home screen", "room-1", 0, true, true, 0},
        {"an empty key", "", 0, true, false, 0},
        {"no key", nullptr, 0, true, false, 0},
        {"the level set-up holds the player", "room-1", 7, true, false, 0},
        {"no accept button", "room-1", 0, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (&c != cases)
        {
            TearDown();
            SetUp();
        }
        navigator->ShowScreen(c.screen, false);
        MakePanel(200, c.withAccept);
        LogRecorder log;
        const bool shown = panel->Show("Rival"_s, c.key == nullptr ? nullptr : String::FromUTF8(c.key), false);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(panel->IsShowing(), c.shown);
        EXPECT_EQ(log.Count(kLogTypeWarning, "no accept button"), c.warnings);
        if (c.shown)
        {
            EXPECT_EQ(MenuTest::TextOf(panel->inviteText), Term(ChallengePanel::InvitePrefixTerm()) + ": Rival");
            EXPECT_EQ(panel->matchKey->ToUTF8(), "room-1");
            EXPECT_TRUE(ButtonsOn());
            EXPECT_FALSE(panel->waitingIndicator->get_activeSelf());
        }
    }
}

TEST_F(ChallengePanelTest, InABattleAChallengeShowsOnlyWhileTheCurrentPlayerIsTheComputer)
{
    battleObject = GameObject::New("Battle"_s);
    Ref<Game::BattleManager> battle = battleObject->AddComponent<Game::BattleManager>();
    ASSERT_GE(state->players->get_Count(), 2);
    state->players->get_Item(0)->kind = Game::PlayerRecord::kHuman;
    state->players->get_Item(1)->kind = Game::PlayerRecord::kComputer;
    SetPlatformMode(ChallengePanel::kBattleSceneMode);
    MakePanel();
    battle->currentPlayer = 0;
    EXPECT_FALSE(panel->Show("Rival"_s, "room-1"_s, false)) << "the local human is acting";
    EXPECT_FALSE(panel->IsShowing());
    battle->currentPlayer = 1;
    EXPECT_TRUE(panel->Show("Rival"_s, "room-1"_s, false));
    EXPECT_EQ(MenuTest::TextOf(panel->titleText), Term(ChallengePanel::BattleTitleTerm()));
}

TEST_F(ChallengePanelTest, ThePanelSlidesDownAndANonStickyOneSlidesOutAfterTenSeconds)
{
    struct Case
    {
        bool sticky;
        bool shownAfter;
    };
    for (const Case c : {Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(c.sticky ? "sticky" : "not sticky");
        if (c.sticky)
        {
            TearDown();
            SetUp();
        }
        MakePanel(200);
        ASSERT_TRUE(panel->Show("Rival"_s, "room-1"_s, c.sticky));
        EXPECT_EQ(MenuTest::TextOf(panel->titleText), Term(ChallengePanel::MenuTitleTerm()));
        Run(9.5);
        EXPECT_TRUE(panel->IsShowing());
        EXPECT_LE(PanelY(), ChallengePanel::kStopDistance) << "slid in, stopping 5 short of the shown place";
        EXPECT_GT(PanelY(), 0.0f);
        Run(8.0);
        EXPECT_EQ(panel->IsShowing(), c.shownAfter);
        EXPECT_EQ(panel->stickyChallenge, c.sticky);
    }
}

TEST_F(ChallengePanelTest, ALaidOutHeightOfFiveOrLessDoesNotMove)
{
    for (float y : {5.0f, 2.0f})
    {
        SCOPED_TRACE(y);
        if (y != 5.0f)
        {
            TearDown();
            SetUp();
        }
        MakePanel(y);
        ASSERT_TRUE(panel->Show("Rival"_s, "room-1"_s, true));
        Run(1.0);
        EXPECT_TRUE(panel->IsShowing());
        EXPECT_EQ(PanelY(), y);
        EXPECT_FALSE(panel->slidingIn);
    }
}

TEST_F(ChallengePanelTest, AChallengeWhileOneSlidesOutIsRefusedAndTheRootStaysUntilTheSlideEnds)
{
    MakePanel(200);
    ASSERT_TRUE(panel->Show("Rival"_s, "room-1"_s, true));
    Run(8.0);
    panel->HideNow();
    Run(0.5);
    ASSERT_TRUE(panel->slidingOut);
    EXPECT_FALSE(panel->Show("Other"_s, "room-2"_s, false));
    EXPECT_TRUE(panel->IsShowing());
    EXPECT_EQ(panel->matchKey->ToUTF8(), "room-1");
    Run(8.0);
    EXPECT_FALSE(panel->slidingOut);
    EXPECT_FALSE(panel->IsShowing());
    EXPECT_TRUE(panel->Show("Other"_s, "room-2"_s, false)) << "once hidden, the next one comes";
}

TEST_F(ChallengePanelTest, ASecondMessageInQuickSuccessionShowsForItsFullFiveSeconds)
{
    MakePanel(200);
    ASSERT_TRUE(panel->Show("Rival"_s, "room-1"_s, true));
    Run(1.0);
    panel->ShowMessageAndClose("first"_s);
    Run(2.0);
    panel->ShowMessageAndClose("second"_s);
    Run(4.5);
    EXPECT_TRUE(StatusShown()) << "6.5 s after the first, 4.5 s after the second";
    EXPECT_EQ(MenuTest::TextOf(panel->statusText), "second");
    Run(1.0);
    EXPECT_FALSE(StatusShown());
    EXPECT_EQ(MenuTest::TextOf(panel->statusText), "");
}

TEST_F(ChallengePanelTest, AcceptJoinsAndKeepsTheButtonsLockedAndTheIndicatorOnUntilClosed)
{
    MakePanel(200);
    ASSERT_TRUE(panel->Show("Rival"_s, "room-7"_s, false));
    Run(1.0);
    panel->OnAcceptClicked();
    EXPECT_EQ(RecordingMatch::TakeCalls(), std::vector<std::string>{"match.JoinChallenge(room-7)"});
    Run(15.0);
    EXPECT_TRUE(panel->IsShowing()) << "the automatic hide stopped with the accept";
    EXPECT_TRUE(ButtonsOff());
    EXPECT_TRUE(panel->waitingIndicator->get_activeSelf());
    panel->ShowMessageAndClose("Joined"_s);
    Run(8.0);
    EXPECT_FALSE(panel->IsShowing());
    // The next challenge starts unlocked.
    ASSERT_TRUE(panel->Show("Rival"_s, "room-8"_s, false));
    EXPECT_TRUE(ButtonsOn());
    EXPECT_FALSE(panel->waitingIndicator->get_activeSelf());
}

TEST_F(ChallengePanelTest, IgnoringNamesTheChallengerToTheBackendAndAScreenShownHidesThePanel)
{
    MakePanel(200);
    ASSERT_TRUE(panel->Show("Pest"_s, "room-1"_s, true));
    Run(6.0);
    panel->OnIgnoreClicked();
    EXPECT_TRUE(Game::BackendClient::get_Instance()->IsIgnored("Pest"_s));
    EXPECT_FALSE(Game::BackendClient::get_Instance()->IsIgnored("Friend"_s));
    Run(8.0);
    EXPECT_FALSE(panel->IsShowing());

    ASSERT_TRUE(panel->Show("Friend"_s, "room-2"_s, true));
    Run(6.0);
    navigator->ShowScreen(1, true);
    Run(8.0);
    EXPECT_FALSE(panel->IsShowing()) << "a screen that opens hides the challenge";
}
// ---- The VR form ----

TEST_F(ChallengePanelTest, InVrThePanelWakesOnTheRigsAnchorAndShowsAndClosesAtOnce)
{
    Game::ScopedVrForm vr;
    Ref<QuellinEngine::Transform> anchor = MakeRig();
    MakePanel(200);
    ExpectOnAnchor(anchor);
    Frame(); // Start: without a chat panel the canvas answers the head camera
    EXPECT_EQ(panelObject->GetComponent<QuellinEngine::Canvas>()->get_worldCamera(),
              rigObject->GetComponent<Game::VrRigController>()->headCamera);
    // With the chat's canvas on the rig, its camera.
    Ref<GameObject> chatObject = GameObject::New("ChatCanvas"_s);
    Ref<QuellinEngine::Canvas> chatCanvas = chatObject->AddComponent<QuellinEngine::Canvas>();
    Ref<QuellinEngine::Camera> pointerCamera =
        GameObject::New("PointerCamera"_s)->AddComponent<QuellinEngine::Camera>();
    chatCanvas->set_worldCamera(pointerCamera);
    Game::OnlineServices::S().chat = Ref<Game::IChatPanel>(chatObject->AddComponent<CanvasChat>());
    panel->Start();
    EXPECT_EQ(panelObject->GetComponent<QuellinEngine::Canvas>()->get_worldCamera(), pointerCamera);
    Game::OnlineServices::S().chat = nullptr;
    QuellinEngine::Object::DestroyImmediate(chatObject);
    QuellinEngine::Object::DestroyImmediate(pointerCamera->get_gameObject());

    ASSERT_TRUE(panel->Show("Rival"_s, "room-1"_s, false));
    EXPECT_TRUE(panel->IsShowing()) << "shown in the same call, no slide";
    EXPECT_FALSE(panel->slidingIn);
    Frame();
    EXPECT_EQ(PanelY(), 200.0f) << "the laid-out place is kept on the rig";
    Run(9.5);
    EXPECT_TRUE(panel->IsShowing());
    Run(1.0);
    EXPECT_FALSE(panel->IsShowing()) << "a non-sticky challenge goes after ten seconds";

    ASSERT_TRUE(panel->Show("Rival"_s, "room-2"_s, true));
    panel->OnIgnoreClicked();
    EXPECT_FALSE(panel->IsShowing()) << "a button closes it at once";
    EXPECT_FALSE(panel->stickyChallenge);
    EXPECT_FALSE(panel->slidingOut);
}

TEST_F(ChallengePanelTest, InVrASceneLoadHangsThePanelOnTheNewRigButTheTwoNamedScenesKeepIt)
{
    Game::ScopedVrForm vr;
    MakeRig("FirstRig");
    MakePanel(200);
    ASSERT_NE(panel->sceneLoaded, nullptr) << "subscribed while enabled";
    // The scene's end: the caller detaches, the old rig goes, the next scene's rig comes.
    panel->Detach();
    QuellinEngine::Object::DestroyImmediate(rigObject);
    Ref<QuellinEngine::Transform> anchor = MakeRig("NextRig");
    QuellinEngine::SceneManagement::SceneManager::Internal_SceneLoaded(
        QuellinEngine::SceneManagement::SceneManager::GetActiveScene(),
        QuellinEngine::SceneManagement::LoadSceneMode::Single);
    ExpectOnAnchor(anchor);

    struct Case
    {
        const char* name;
        Ref<String> scene;
        bool keeps;
    };
    const Case cases[] = {
        {"the campaign side's scene", state->GetCampaignResourceName(), true},
        {"the special scene", Game::AppBootstrap::GetFixedText(), true},
        {"a battle scene", "OpenSea"_s, false},
        {"a scene without a name", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChallengePanel::KeepsPlaceAfterLoading(c.scene), c.keeps);
    }

    // Without a rig in the loaded scene it stays where it is, with one warning.
    panel->Detach();
    QuellinEngine::Object::DestroyImmediate(rigObject);
    rigObject = nullptr;
    LogRecorder log;
    QuellinEngine::SceneManagement::SceneManager::Internal_SceneLoaded(
        QuellinEngine::SceneManagement::SceneManager::GetActiveScene(),
        QuellinEngine::SceneManagement::LoadSceneMode::Single);
    EXPECT_EQ(panelObject->get_transform()->get_parent(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "no VR rig"), 1u);

    // Disabled, it no longer listens.
    panelObject->SetActive(false);
    EXPECT_EQ(panel->sceneLoaded, nullptr);
}

TEST_F(ChallengePanelTest, TheFlatPanelIgnoresARigAndListensToNoSceneLoad)
{
    MakeRig();
    MakePanel(200);
    EXPECT_EQ(panelObject->get_transform()->get_parent(), nullptr);
    EXPECT_EQ(panel->sceneLoaded, nullptr);
    EXPECT_EQ(panelObject->GetComponent<QuellinEngine::Canvas>(), nullptr);
}
} // namespace ChallengeTest
SCRIPT_REFLECT(ChallengeTest::CanvasChat, "ChallengeTest", SCRIPT_IMPLEMENTS(Game::IChatPanel));
