// The menu navigator: screen sequences with and without history, the shared save-slot panel,
// codes without a panel or out of range, back with nothing to go back to, the "[menu] " lines,
// and the quit question of the device back key, answered through the confirmation window.
#include <gtest/gtest.h>

#include "Game/AppFlow/MenuTestQueue.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Player/InputManager.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace MenuTest;
using Game::MenuNavigator;
using MenuNavigatorTest = MenuScene;

struct Step
{
    char kind; // 'S' ShowScreen, 'B' Back
    int32_t screen;
    bool pushHistory;
    bool hideCurrent;
};

Step S(int32_t screen, bool push, bool hide = true)
{
    return {'S', screen, push, hide};
}
const Step B = {'B', 0, false, false};

TEST_F(MenuNavigatorTest, SequencesOfScreensAndBackKeepTheHistoryAndShowOnePanel)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int32_t current;
        std::vector<int32_t> history; // top first
        std::vector<int32_t> shown;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {"load list and back", {S(5, true), B}, 0, {}, {0}, {"hide 0", "show 4 (5)", "hide 4 (5)", "show 0"}},
        {"two deep and back twice",
         {S(3, true), S(1, true), B, B},
         0,
         {},
         {0},
         {"hide 0", "show 3", "hide 3", "show 1", "hide 1", "show 3", "hide 3", "show 0"}},
        {"a panel not in the build in between",
         {S(2, true), S(1, true), B, B},
         0,
         {},
         {0},
         {"hide 0", "show 1", "hide 1", "show 0"}},
        {"without history the history empties",
         {S(7, true), S(6, true), S(11, false)},
         11,
         {},
         {},
         {"hide 0", "show 7", "hide 7", "show 6", "hide 6"}},
        {"codes 4 and 5 share one panel",
         {S(4, true), S(5, true)},
         5,
         {4, 0},
         {4},
         {"hide 0", "show 4", "hide 4", "show 4 (5)"}},
        {"a code out of range is kept and shows nothing",
         {S(20, true), S(-1, true), B, B},
         0,
         {},
         {0},
         {"hide 0", "show 0"}},
        {"back with an empty history goes home",
         {S(7, false), B},
         0,
         {},
         {0},
         {"hide 0", "show 7", "hide 7", "show 0"}},
        {"home without history", {S(6, true), S(0, false, true)}, 0, {}, {0}, {"hide 0", "show 6", "hide 6", "show 0"}},
        {"showing without hiding keeps the current one up", {S(3, true, false)}, 3, {0}, {0, 3}, {"show 3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        navigator->ShowScreen(0, false);
        TakeTrace();
        for (const Step& step : c.steps)
            if (step.kind == 'S')
                navigator->ShowScreen(step.screen, step.pushHistory, step.hideCurrent);
            else
                navigator->Back();
        EXPECT_EQ(navigator->currentScreen, c.current);
        EXPECT_EQ(History(), c.history);
        EXPECT_EQ(ShownPanels(), c.shown);
        EXPECT_EQ(TakeTrace(), c.trace);
    }
}

// A message belongs to the screen it was shown on: a campaign map's "Locked" closes when the player
// goes on to the next screen or back (it covered the next screen's title for its seconds), and a
// message the new screen shows, or one shown again on the same screen, stays.
TEST_F(MenuNavigatorTest, AScreenLeftTakesItsMessageWithIt)
{
    struct Case
    {
        const char* name;
        void (*leave)();
        int32_t entries;
    };
    const Case cases[] = {
        {"on to the next screen", [] { navigator->ShowScreen(6, true); }, 0},
        {"without history", [] { navigator->ShowScreen(7, false); }, 0},
        {"back", [] { navigator->Back(); }, 0},
        {"the same screen again", [] { navigator->Show(3); }, 1},
        {"a message of the next screen",
         [] {
             navigator->ShowScreen(6, true);
             popup->Show(true, "the next screen's"_s, true);
         },
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        navigator->ShowScreen(0, false);
        navigator->ShowScreen(3, true);
        popup->ShowWithPrefix(true, "win a battle"_s, true);
        ASSERT_EQ(popup->entries->get_Count(), 1);
        Ref<Game::PopupEntry> locked = popup->entries->get_Item(0)->GetComponent<Game::PopupEntry>();
        c.leave();
        Frame();
        ASSERT_EQ(popup->entries->get_Count(), c.entries);
        EXPECT_EQ(QuellinEngine::Object::ScriptIsAlive(locked.get()), std::string(c.name) == "the same screen again");
        popup->ClearAll();
    }
}

TEST_F(MenuNavigatorTest, EveryScreenShownLogsOneMenuLine)
{
    LogRecorder log;
    navigator->ShowScreen(7, true);
    navigator->ShowScreen(2, true);
    navigator->ShowScreen(42, true);
    navigator->Back();
    std::vector<std::string> lines;
    for (const auto& line : log.lines)
        lines.push_back(line.message);
    const std::vector<std::string> expected = {"[menu] screen 7 (level set-up)",
                                               "[menu] screen 2 (options) is not in this build",
                                               "[menu] screen 2 (options) is not in this build"};
    EXPECT_EQ(lines, expected);
}

TEST_F(MenuNavigatorTest, TheDeviceBackKeyAsksToQuitOnlyOnTheHomeScreen)
{
    InputManager* own = nullptr;
    if (GetInputManager() == nullptr)
    {
        own = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        own->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kInputManager, own);
    }
    // One update of the navigator in a frame where the key went up.
    auto releaseBack = [&] {
        InputManager* input = GetInputManager();
        input->SetKeyState(27, true);
        input->EndFrame();
        input->SetKeyState(27, false);
        navigator->Update();
        input->EndFrame();
    };
    struct Case
    {
        int32_t screen;
        bool asks;
    };
    for (const Case& c : {Case{3, false}, Case{2, false}, Case{0, true}})
    {
        SCOPED_TRACE(c.screen);
        navigator->ShowScreen(c.screen, true);
        releaseBack();
        EXPECT_EQ(confirm->IsShown(), c.asks);
        EXPECT_EQ(navigator->currentScreen, c.screen);
        confirm->OnCancelClicked();
    }
    if (own != nullptr)
    {
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        Object::Destroy(own);
    }
}

TEST_F(MenuNavigatorTest, TheQuitQuestionHasTwoButtonsAndItsCancelOnlyCloses)
{
    navigator->AskToQuit();
    ASSERT_TRUE(confirm->IsShown());
    EXPECT_EQ(TextOf(confirm->titleText), "menu_quit_title");
    EXPECT_EQ(TextOf(confirm->messageText), "menu_quit_question");
    EXPECT_EQ(TextOf(confirm->confirmLabelText), "menu_quit_yes");
    EXPECT_EQ(TextOf(confirm->cancelLabelText), "menu_quit_no");
    EXPECT_TRUE(confirm->cancelButtonObject->get_activeSelf());
    ASSERT_TRUE(confirm->onConfirm != nullptr);
    EXPECT_TRUE(confirm->onConfirm->get_Target().object() == flow.object());
    confirm->OnCancelClicked();
    EXPECT_FALSE(confirm->IsShown());
    EXPECT_TRUE(confirm->onConfirm == nullptr);
    EXPECT_EQ(navigator->currentScreen, 0);
}

TEST_F(MenuNavigatorTest, TheTestOperationsFeedTheQueueInOrder)
{
    LogRecorder log;
    navigator->TestAddCounter(); // 2
    navigator->TestAddCounter(); // 3
    navigator->TestProcessNext();
    navigator->TestProcessNext();
    navigator->TestProcessNext(); // past the end: emptied, both handlers with 0
    std::vector<std::string> lines;
    for (const auto& line : log.lines)
        if (line.message.find("test queue") != std::string::npos)
            lines.push_back(line.message);
    const std::vector<std::string> expected = {"[menu] test queue: even 2", "[menu] test queue: odd 3",
                                               "[menu] test queue: even 0", "[menu] test queue: odd 0"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(Game::MenuTestQueue::get_Instance()->entries->get_Count(), 0);
}
} // namespace
