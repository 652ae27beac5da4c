// The game-type buttons of the menus: a locked type says so in the pop-up and keeps the map
// chosen before; an open one becomes the central state's map and side, and the screen stays.
#include <string>

#include <gtest/gtest.h>

#include "Game/AppFlow/GameTypeSelectButton.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/Online/AchievementManager.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace MenuTest;
using Game::AchievementId;
using Game::GameTypeSelectButton;
using QuellinEngine::GameObject;

class GameTypeSelectButtonTest : public MenuScene
{
protected:
    Ref<GameTypeSelectButton> Button(int32_t gameType)
    {
        Ref<GameTypeSelectButton> button = GameObject::New("GameType"_s)->AddComponent<GameTypeSelectButton>();
        button->gameType = gameType;
        return button;
    }
};

TEST_F(GameTypeSelectButtonTest, ALockedTypeShowsThePopupAnOpenOneIsStored)
{
    struct Case
    {
        int32_t type;
        AchievementId guard;
        bool unlocked;
        int32_t mapAfter;
        int32_t sideAfter;
    };
    const Case cases[] = {
        {1, AchievementId::Campaign, false, 0, 1},    {1, AchievementId::Campaign, true, 1, 1},
        {2, AchievementId::Fjord, false, 0, 1},       {2, AchievementId::Fjord, true, 2, 2},
        {3, AchievementId::TwinIslands, false, 0, 1}, {3, AchievementId::TwinIslands, true, 3, 2},
        {0, AchievementId::Campaign, false, 0, 1}, // type 0 is open whatever the achievements
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + (c.unlocked ? " unlocked" : " locked"));
        state->campaignMapIndex = 0;
        state->campaignSide = 1;
        navigator->ShowScreen(3, false);
        popup->ClearAll();
        MenuScene::SetUnlocked(int32_t(c.guard), c.unlocked);
        LogRecorder log;
        Button(c.type)->Select();
        EXPECT_EQ(state->campaignMapIndex, c.mapAfter);
        EXPECT_EQ(state->campaignSide, c.sideAfter);
        EXPECT_EQ(navigator->currentScreen, 3) << "choosing a type changes no screen";
        const bool refused = c.type != c.mapAfter;
        EXPECT_EQ(popup->entries != nullptr ? popup->entries->get_Count() : 0, refused ? 1 : 0);
        const std::string line = "[menu] game type " + std::to_string(c.type) + (refused ? " is locked" : "");
        EXPECT_EQ(log.Count(kLogTypeLog, line.c_str()), 1u);
    }
}

TEST_F(GameTypeSelectButtonTest, ALockedTypeKeepsAnOpenTypeChosenBefore)
{
    MenuScene::SetUnlocked(int32_t(AchievementId::Fjord), true);
    MenuScene::SetUnlocked(int32_t(AchievementId::TwinIslands), false);
    Button(2)->Select();
    Button(3)->Select();
    EXPECT_EQ(state->campaignMapIndex, 2);
    EXPECT_EQ(state->campaignSide, 2);
}
} // namespace
