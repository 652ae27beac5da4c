#pragma once
// A small menu for the menus' tests: a navigator with recording panels for the home screen (0),
// the plain panel (1), the campaign map (3), the save slots (4, also shown for 5), the fleet
// set-up (6) and the level set-up (7); a confirmation window with its texts; a pop-up panel
// with an entry template; a loading indicator; and the set-up flow controller. The world runs
// frames on a virtual clock. What the tests change in the central state is put back afterwards.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/AppFlow/ConfirmationWindow.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/Records/AppBootstrap.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace MenuTest
{
using scriptrt::Ref;

// Every panel call, in order: "show 4 (5)", "hide 0".
std::vector<std::string>& Trace();
std::vector<std::string> TakeTrace();

class RecordingPanel : public Game::MenuScreenPanel
{
    SCRIPT_CLASS(RecordingPanel, Game::MenuScreenPanel);

public:
    void SetVisible(bool visible, int32_t code) override;
};

std::string Utf8(const Ref<System::String>& text);
// The text of a UI text component, "<null>" for none.
std::string TextOf(const Ref<QuellinEngine::UI::Text>& text);

class MenuScene : public testing::Test
{
public:
    // A new game object with a UI text, under `parent` when one is given.
    static Ref<QuellinEngine::UI::Text> NewText(const char* name, const Ref<QuellinEngine::GameObject>& parent);
    // Puts `panel` in the navigator's list in place of the one of its code.
    static void Install(const Ref<Game::MenuScreenPanel>& panel);
    // Sets an achievement's state for one test (the definitions are reloaded afterwards).
    static void SetUnlocked(int32_t id, bool unlocked);

protected:
    void SetUp() override;
    void TearDown() override;
    void Frame(double seconds = 0.02) { world.Frame(seconds); }
    void Run(double seconds) { world.Run(seconds); }
    // The codes whose panel is active, in code order.
    std::vector<int32_t> ShownPanels();
    std::vector<int32_t> History();

    VirtualFrameWorld world;
    // Static, so the collector sees them (a fixture lives in memory it does not scan).
    static inline Ref<Game::AppBootstrap> state;
    static inline Ref<Game::MenuNavigator> navigator;
    static inline Ref<Game::ConfirmationWindow> confirm;
    static inline Ref<Game::PopupPanel> popup;
    static inline Ref<Game::LoadingIndicator> loading;
    static inline Ref<Game::OnlineFlowController> flow;

private:
    static inline Ref<System::Collections::Generic::List<Ref<Game::PlayerRecord>>> savedPlayers;
    static inline Ref<Game::MatchInfo> savedMatch;
    int32_t savedMode = 0, savedDifficulty = 0, savedMap = 0, savedSide = 0, savedOnline = 0, savedRounds = 0;
};
} // namespace MenuTest
