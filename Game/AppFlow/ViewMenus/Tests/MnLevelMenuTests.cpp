// The level menu over the level service: the offered levels (flagged, no menu level, by number,
// equal numbers in the service's order) refreshed on every show, the selection and its
// notifications, clearing, the focus message, and an empty offer.
#include <gtest/gtest.h>

#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using Game::ILevelInfo;
using scriptrt::Ref;
using Strings = std::vector<std::string>;

class MnLevelMenuTest : public ViewMenuTest::ViewMenuScene
{
protected:
    void SetUp() override
    {
        ViewMenuScene::SetUp();
        Changes().clear();
        levelMenu->add_PropertyChanged(scriptrt::Lambda(
            [](Ref<Game::PropertyChangedArgs> args) { Changes().push_back(args->PropertyName->ToUTF8()); }));
    }
    static Strings& Changes()
    {
        static Strings changes;
        return changes;
    }
    static Strings Offered()
    {
        Strings names;
        for (int32_t i = 0; levelMenu->get_Levels() != nullptr && i < levelMenu->get_Levels()->get_Length(); ++i)
            names.push_back((*levelMenu->get_Levels())[i]->get_LevelName()->ToUTF8());
        return names;
    }
    static std::string Selected()
    {
        Ref<ILevelInfo> level = levelMenu->get_SelectedLevel();
        return level != nullptr ? level->get_LevelName()->ToUTF8() : "<none>";
    }
    // The level service collects again (as after a scene load).
    void Recollect()
    {
        levelService->StartCoroutine(levelService->Start());
        Frame();
    }
};

TEST_F(MnLevelMenuTest, EveryShowOffersTheFlaggedBattleLevelsByNumberAndSelectsTheFirst)
{
    levelMenu->Open();
    EXPECT_EQ(Offered(), (Strings{"harbour", "narrows"}));
    EXPECT_EQ(Selected(), "harbour");
    EXPECT_TRUE(levelMenu->get_HasLevel());
    levelMenu->Close();

    // Two more levels, one of them with the harbour's number: it comes after the harbour.
    AddLevel("reef", "Reef", 1, true, false);
    AddLevel("cove", "Cove", 0, true, false);
    Recollect();
    levelMenu->Open();
    EXPECT_EQ(Offered(), (Strings{"cove", "harbour", "reef", "narrows"}));
    EXPECT_EQ(Selected(), "cove");
}

TEST_F(MnLevelMenuTest, SelectingNotifiesOnlyAChangeAndClearingLeavesNoLevel)
{
    levelMenu->RefreshLevels();
    Ref<ILevelInfo> narrows = (*levelMenu->get_Levels())[1];
    Changes().clear();
    levelMenu->SelectLevel(narrows);
    levelMenu->SelectLevel(narrows);
    EXPECT_EQ(Changes(), Strings{"SelectedLevel"});
    Changes().clear();
    levelMenu->Open();
    levelMenu->OpenCommand();
    levelMenu->CloseCommand();
    EXPECT_FALSE(levelMenu->get_IsOpen());
    EXPECT_EQ(Selected(), "<none>");
    EXPECT_FALSE(levelMenu->get_HasLevel());

    levelMenu->SelectLevelAt(0);
    levelMenu->SelectLevelAt(7); // outside the list: nothing
    EXPECT_EQ(Selected(), "harbour");
    levelMenu->ClearAndClose();
    EXPECT_EQ(Selected(), "<none>");
    EXPECT_FALSE(levelMenu->get_IsVisible());
}

TEST_F(MnLevelMenuTest, TheFocusMessageOpensTheDetailsOfItsLevel)
{
    levelMenu->RefreshLevels();
    Ref<Game::LevelFocusMessage> message = Game::LevelFocusMessage::New();
    message->Level = (*levelMenu->get_Levels())[1];
    Game::EventAggregator::Publish(message);
    EXPECT_TRUE(levelMenu->get_IsOpen());
    EXPECT_EQ(Selected(), "narrows");
}

TEST_F(MnLevelMenuTest, NoOfferedLevelLogsAnErrorAndKeepsTheSelection)
{
    levelMenu->RefreshLevels();
    Ref<ILevelInfo> kept = levelMenu->get_SelectedLevel();
    LogRecorder log;
    Ref<Game::LevelService::Levels> none = Game::LevelService::Levels::New();
    EXPECT_EQ(Game::MnLevelMenu::OfferedLevels(none)->get_Length(), 0);
    levelMenu->LevelService = nullptr;
    levelMenu->RefreshLevels();
    EXPECT_EQ(levelMenu->get_Levels()->get_Length(), 0);
    EXPECT_EQ(log.Count("The level menu has no level to offer"), 1u);
    EXPECT_TRUE(levelMenu->get_SelectedLevel().object() == kept.object());
}
} // namespace
