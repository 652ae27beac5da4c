#include "Game/AppFlow/MenuNavigator.h"
#include "Game/BattleUnits/Online/Menus/ChallengePanel.h"

#include <algorithm>

#include "Game/AppFlow/ConfirmationWindow.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/MenuTestQueue.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/OptionsWindow.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;

void MenuNavigator::ctor()
{
    testCounter = 1;
    vrBaseHeight = 250.0f;
    vrHeightScale = 1100.0f;
    vrExtraHeight = 100.0f;
    vrMinHeight = 1.0f;
    vrDistance = 2500.0f;
}

void MenuNavigator::Awake()
{
    history = System::Collections::Generic::Stack<int32_t>::New();
    currentScreen = kHome;
}

void MenuNavigator::Start()
{
    if (!PlatformFlags::get_Instance()->IsVrBuild() || canvas == nullptr)
        return;
    canvas->set_renderMode(QuellinEngine::RenderMode::WorldSpace);
    if (Ref<CameraController> cameras = CameraController::get_Instance())
        if (cameras->cameraTransform != nullptr)
            canvas->get_transform()->set_position(cameras->cameraTransform->get_position());
    canvas->get_transform()->set_localScale(Vector3{1, 1, 1});
}

void MenuNavigator::Update()
{
    if (QuellinEngine::Input::GetKeyUp(QuellinEngine::KeyCode::Escape) && currentScreen == kHome)
        AskToQuit();
}

void MenuNavigator::AskToQuit()
{
    GameLog::LogMenu("ask to quit"_s);
    Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance();
    Ref<System::Action> quit = scriptrt::Bind<&OnlineFlowController::Quit>(flow);
    ConfirmationWindow::get_Instance()->Show(true, MenuTerms::Translate(MenuTerms::QuitTitle()),
                                             MenuTerms::Translate(MenuTerms::QuitQuestion()),
                                             MenuTerms::Translate(MenuTerms::QuitConfirm()),
                                             MenuTerms::Translate(MenuTerms::QuitCancel()), quit, nullptr, true);
}

Ref<String> MenuNavigator::ScreenName(int32_t screen)
{
    static const char* const kNames[kScreenCount] = {"home",           "plain panel",  "options",        "campaign map",
                                                     "campaign slots", "load slots",   "fleet set-up",   "level set-up",
                                                     "fleet",          "account",      "online profile", "online room",
                                                     "info panel",     "versus slots", "achievements"};
    if (screen < 0 || screen >= kScreenCount)
        return "none"_s;
    return String::FromUTF8(kNames[screen]);
}

Ref<MenuScreenPanel> MenuNavigator::PanelFor(int32_t screen)
{
    if (screen < 0 || screen >= kScreenCount || panels == nullptr)
        return nullptr;
    const int32_t code = screen == 5 ? 4 : screen;
    for (int32_t i = 0; i < panels->get_Length(); ++i)
    {
        Ref<MenuScreenPanel> panel = (*panels)[i];
        if (panel != nullptr && panel->screenCode == code)
            return panel;
    }
    return nullptr;
}

void MenuNavigator::SetPanelVisible(int32_t screen, bool visible)
{
    if (screen < 0 || screen >= kScreenCount)
        return;
    Ref<MenuScreenPanel> panel = PanelFor(screen);
    // The options screen is its own window: its Show brings the controls to the current options on
    // showing and saves them on hiding.
    if (screen == OptionsWindow::kScreenCode && panel != nullptr)
        if (Ref<OptionsWindow> options = panel->GetComponent<OptionsWindow>())
        {
            if (visible)
            {
                MenuLine("screen " + std::to_string(screen) + " (" + Utf8(ScreenName(screen)) + ")");
                panel->shownCode = screen;
            }
            options->Show(visible);
            return;
        }
    if (panel == nullptr)
    {
        if (visible)
            MenuLine("screen " + std::to_string(screen) + " (" + Utf8(ScreenName(screen)) + ") is not in this build");
        return;
    }
    if (visible)
        MenuLine("screen " + std::to_string(screen) + " (" + Utf8(ScreenName(screen)) + ")");
    panel->SetVisible(visible, screen);
}

void MenuNavigator::HideCurrent()
{
    SetPanelVisible(currentScreen, false);
}

void MenuNavigator::Show(int32_t screen)
{
    // A message belongs to the screen it was shown on: left on, it would cover the next one's
    // title for its seconds (a campaign map's "Locked" over the fleet set-up).
    if (screen != currentScreen)
        PopupPanel::ClearLive();
    currentScreen = screen;
    SetPanelVisible(screen, true);
    // A screen that opens takes the player's attention from a challenge on view.
    if (Ref<ChallengePanel> challenge = ChallengePanel::Live())
        if (challenge->IsShowing())
            challenge->HideNow();
}

void MenuNavigator::ShowScreen(int32_t screen, bool pushHistory, bool hideCurrent)
{
    lastHideFlag = hideCurrent;
    if (hideCurrent)
        HideCurrent();
    if (pushHistory)
        history->Push(currentScreen);
    else
        history->Clear();
    Show(screen);
}

void MenuNavigator::Back()
{
    HideCurrent();
    // A screen opened without history still has a back button: it leads home.
    Show(history->get_Count() > 0 ? history->Pop() : kHome);
}

void MenuNavigator::PlaceInFrontOfViewer(Ref<GameObject> panel)
{
    Ref<VrRigController> rig = VrRigController::get_Instance();
    if (panel == nullptr || rig == nullptr || rig->headCamera == nullptr || rig->rig == nullptr)
        return;
    const float rootScale = rig->rig->get_transform()->get_localScale().x;
    const float s = rootScale != 0.0f ? rig->currentScale / rootScale : 1.0f;
    if (s == 0.0f)
        return;
    Ref<Transform> camera = rig->headCamera->get_transform();
    Ref<Transform> t = panel->get_transform();
    t->set_position(camera->get_position());
    t->set_rotation(QuellinEngine::Quaternion::get_identity());
    t->set_position(t->get_position() + camera->get_forward() * (vrDistance / s));
    vrMinHeight = vrBaseHeight + vrHeightScale / s;
    Vector3 position = t->get_position();
    position.y = std::max(vrMinHeight, position.y);
    t->set_position(position);
    t->LookAt(camera->get_position(), camera->get_up());
    t->set_localScale(Vector3{2 / s, 2 / s, 2 / s});
    Vector3 angles = t->get_localEulerAngles();
    angles.z = 0;
    t->set_localEulerAngles(angles);
}

void MenuNavigator::SetPanelPosition(bool show, Ref<String> text)
{
    if (vrTooltipPanel == nullptr)
        return;
    Ref<Transform> t = vrTooltipPanel->get_transform();
    if (t->get_position() != vrTooltipPosition)
        t->set_position(vrTooltipPosition);
    vrTooltipPanel->SetActive(show);
    if (show)
        if (Ref<QuellinEngine::UI::Text> label = vrTooltipPanel->GetComponentInChildren<QuellinEngine::UI::Text>())
            label->set_text(text);
}

void MenuNavigator::TestAddCounter()
{
    GameLog::LogMenu("test: add the counter"_s);
    testCounter += 1;
    MenuTestQueue::get_Instance()->Add(testCounter);
}

void MenuNavigator::TestProcessNext()
{
    GameLog::LogMenu("test: process the next entry"_s);
    MenuTestQueue::get_Instance()->ProcessNext();
}

void MenuNavigator::TestAddRandom()
{
    GameLog::LogMenu("test: add a random entry"_s);
    MenuTestQueue::get_Instance()->Add(QuellinEngine::Random::Range(1, 100));
}
} // namespace Game

SCRIPT_REFLECT(Game::MenuNavigator, "Game", SCRIPT_FIELD(currentScreen), SCRIPT_FIELD(history),
               SCRIPT_FIELD(testCounter), SCRIPT_FIELD(vrBaseHeight), SCRIPT_FIELD(vrHeightScale),
               SCRIPT_FIELD(vrExtraHeight), SCRIPT_FIELD(vrMinHeight), SCRIPT_FIELD(vrDistance),
               SCRIPT_FIELD(vrTooltipPanel), SCRIPT_FIELD(vrTooltipPosition), SCRIPT_FIELD(lastHideFlag),
               SCRIPT_FIELD(panels), SCRIPT_FIELD(canvas), SCRIPT_METHOD_SIG(ShowScreen, void(int32_t, bool)),
               SCRIPT_METHOD_SIG(ShowScreen, void(int32_t, bool, bool)), SCRIPT_METHOD(Back), SCRIPT_METHOD(Open),
               SCRIPT_METHOD(HideCurrent), SCRIPT_METHOD(Show), SCRIPT_METHOD(AskToQuit),
               SCRIPT_METHOD(PlaceInFrontOfViewer), SCRIPT_METHOD(SetPanelPosition), SCRIPT_METHOD(TestAddCounter),
               SCRIPT_METHOD(TestProcessNext), SCRIPT_METHOD(TestAddRandom), SCRIPT_METHOD(PanelFor),
               SCRIPT_METHOD(ScreenName));
