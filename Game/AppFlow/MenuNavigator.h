#pragma once
// MenuNavigator: which of the main menu's fifteen screens is on view. Each screen is a
// MenuScreenPanel listed in `panels`; the navigator keeps the code of the current screen and a
// history of earlier codes, so that a button opens a screen and a back button returns.
//
//     navigator->ShowScreen(7, true);    // hides the current screen, remembers it, shows code 7
//     navigator->Back();                 // hides 7, shows the remembered screen
//     navigator->ShowScreen(11, false);  // no way back: the history is emptied
//
// Codes: 0 home, 1 and 12 plain panels, 2 options, 3 campaign map, 4 and 5 the campaign save
// slots (one panel: starting and loading), 6 fleet set-up, 7 level set-up, 8 fleet, 9 account,
// 10 online profile, 11 online room, 13 versus save slots, 14 achievements. A code outside 0-14
// is kept as the current code but shows and hides nothing; a code whose panel is not in the
// scene logs that and shows nothing. Every screen shown logs one "[menu] " line. Back with an
// empty history shows the home screen. Escape (the device back key) on the home screen asks
// through the confirmation window whether to quit; on any other screen it does nothing.
//
// In a VR build the navigator's canvas becomes a world-space panel at the viewer, and
// PlaceInFrontOfViewer stands a window in front of the viewer's camera.
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
class Canvas;
}

namespace Game
{
class MenuNavigator : public SceneSingleton<MenuNavigator>
{
    SCRIPT_CLASS(MenuNavigator, SceneSingleton<MenuNavigator>);

public:
    static constexpr int32_t kScreenCount = 15;
    static constexpr int32_t kHome = 0;

    int32_t currentScreen;
    Ref<System::Collections::Generic::Stack<int32_t>> history;
    int32_t testCounter;
    float vrBaseHeight;
    float vrHeightScale;
    float vrExtraHeight;
    float vrMinHeight;
    float vrDistance;
    Ref<QuellinEngine::GameObject> vrTooltipPanel;
    QuellinEngine::Vector3 vrTooltipPosition;
    bool lastHideFlag;
    Ref<scriptrt::Array<Ref<MenuScreenPanel>>> panels;
    Ref<QuellinEngine::Canvas> canvas;

    void ctor();
    void Awake();
    void Start();
    void Update();

    void ShowScreen(int32_t screen, bool pushHistory) { ShowScreen(screen, pushHistory, true); }
    void ShowScreen(int32_t screen, bool pushHistory, bool hideCurrent);
    void Back();
    // A menu button's way to a screen: shown with the current one remembered for Back.
    void Open(int32_t screen) { ShowScreen(screen, true, true); }
    void HideCurrent();
    void Show(int32_t screen);
    // The question the device back key asks on the home screen.
    void AskToQuit();

    void PlaceInFrontOfViewer(Ref<QuellinEngine::GameObject> panel);
    void SetPanelPosition(bool show, Ref<System::String> text);

    // Developer operations over the test queue.
    void TestAddCounter();
    void TestProcessNext();
    void TestAddRandom();

    // The panel that shows `screen`, null for a code without one (codes 4 and 5 share one).
    Ref<MenuScreenPanel> PanelFor(int32_t screen);
    static Ref<System::String> ScreenName(int32_t screen);

private:
    void SetPanelVisible(int32_t screen, bool visible);
};
} // namespace Game
