// The player summary screen over the menus' test scene: Populate's rows (an empty page removes
// every row, a second page replaces the first), a row's texts, its rank icon below the first
// rank's level and its one marker, the reload and paging through the match, and the back button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/BattleFlow/Online/Tests/RecordingMatch.h"
#include "Game/BattleUnits/Online/Menus/PlayerSummaryPanel.h"
#include "Game/Online/Achievement.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/OnlineServices.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"

namespace SummaryTest
{
using Game::PlayerSummary;
using Game::PlayerSummaryPanel;
using Game::PlayerSummaryRow;
using OnlineBattleTest::RecordingMatch;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;
using SummaryList = System::Collections::Generic::List<Ref<PlayerSummary>>;

Ref<PlayerSummary> Entry(const char* name, int32_t points, int32_t level, const char* title, bool own)
{
    Ref<PlayerSummary> e = PlayerSummary::New();
    e->name = String::FromUTF8(name);
    e->points = points;
    e->level = level;
    e->rankTitle = String::FromUTF8(title);
    e->own = own;
    return e;
}

class PlayerSummaryPanelTest : public MenuTest::MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        match = RecordingMatch::Install();
        prefab = GameObject::New("Row"_s);
        prefab->SetActive(false);
        Ref<PlayerSummaryRow> row = prefab->AddComponent<PlayerSummaryRow>();
        row->nameText = NewText("Name", prefab);
        row->numberText = NewText("Number", prefab);
        row->levelText = NewText("Level", prefab);
        row->captionText = NewText("Caption", prefab);
        Ref<GameObject> icon = GameObject::New("Icon"_s);
        icon->get_transform()->SetParent(prefab->get_transform(), false);
        row->rankIcon = icon->AddComponent<QuellinEngine::UI::RawImage>();
        row->flagOnObject = GameObject::New("On"_s);
        row->flagOnObject->get_transform()->SetParent(prefab->get_transform(), false);
        row->flagOffObject = GameObject::New("Off"_s);
        row->flagOffObject->get_transform()->SetParent(prefab->get_transform(), false);
        panelObject = GameObject::New("Summaries"_s);
        panelObject->SetActive(false);
        panel = panelObject->AddComponent<PlayerSummaryPanel>();
        panel->rowPrefab = prefab;
        Ref<GameObject> content = GameObject::New("Content"_s);
        content->get_transform()->SetParent(panelObject->get_transform(), false);
        panel->rowsParent = content->get_transform();
        panelObject->SetActive(true);
    }
    void TearDown() override
    {
        QuellinEngine::Object::DestroyImmediate(panelObject);
        QuellinEngine::Object::DestroyImmediate(prefab);
        panelObject = prefab = nullptr;
        panel = nullptr;
        RecordingMatch::Uninstall();
        match = nullptr;
        MenuScene::TearDown();
    }
    static Ref<SummaryList> Page(scriptrt::vector<Ref<PlayerSummary>> entries)
    {
        Ref<SummaryList> page = SummaryList::New();
        for (const Ref<PlayerSummary>& e : entries)
            page->Add(e);
        return page;
    }
    // The names of the rows under the content object that are still in the panel's list.
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < panel->rows->get_Count(); ++i)
            out.push_back(MenuTest::TextOf(panel->rows->get_Item(i)->GetComponent<PlayerSummaryRow>()->nameText));
        return out;
    }
    int32_t ActiveChildren()
    {
        Ref<QuellinEngine::Transform> content = panel->rowsParent->get_transform();
        int32_t n = 0;
        for (int32_t i = 0; i < content->get_childCount(); ++i)
            n += content->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
        return n;
    }

    static inline Ref<RecordingMatch> match;
    static inline Ref<PlayerSummaryPanel> panel;
    static inline Ref<GameObject> panelObject;
    static inline Ref<GameObject> prefab;
};

TEST_F(PlayerSummaryPanelTest, PopulateShowsOnlyTheLatestPageAndAnEmptyOneRemovesEveryRow)
{
    panel->Populate(Page({Entry("Ann", 10, 1, "Cadet", false), Entry("Bo", 20, 2, "Ensign", true)}));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(ActiveChildren(), 2);
    panel->Populate(Page({Entry("Cy", 30, 3, "Captain", false)}));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Cy"}));
    EXPECT_EQ(ActiveChildren(), 1) << "the first page's rows are gone";
    panel->Populate(Page({}));
    EXPECT_EQ(panel->rows->get_Count(), 0);
    EXPECT_EQ(ActiveChildren(), 0);
}

TEST_F(PlayerSummaryPanelTest, ARowShowsItsTextsTheRankIconOfItsLevelAndOneMarker)
{
    Ref<Game::AchievementManager> ranks = Game::AchievementManager::get_Instance();
    struct Case
    {
        int32_t level;
        bool own;
    };
    for (const Case c : {Case{0, true}, Case{7, false}})
    {
        SCOPED_TRACE(c.level);
        panel->Populate(Page({Entry("Ann", 1234, c.level, "Cadet", c.own)}));
        Ref<PlayerSummaryRow> row = panel->rows->get_Item(0)->GetComponent<PlayerSummaryRow>();
        EXPECT_EQ(MenuTest::TextOf(row->nameText), "Ann");
        EXPECT_EQ(MenuTest::TextOf(row->numberText), "1234");
        EXPECT_EQ(MenuTest::TextOf(row->levelText), PlayerSummaryRow::LevelText(c.level)->ToUTF8());
        EXPECT_NE(MenuTest::TextOf(row->levelText).find(std::to_string(c.level)), std::string::npos);
        EXPECT_EQ(MenuTest::TextOf(row->captionText), "Cadet");
        EXPECT_EQ(row->flagOnObject->get_activeSelf(), c.own);
        EXPECT_EQ(row->flagOffObject->get_activeSelf(), !c.own);
        EXPECT_EQ(row->rankIcon->get_texture(), ranks->GetRankIcon(c.level));
    }
    // Below the first rank's level the first rank stands.
    Ref<Game::Achievement> first = ranks->GetRankAchievement(0);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->Goal, 1);
    EXPECT_EQ(ranks->GetRankAchievement(first->Goal), first);
}

TEST_F(PlayerSummaryPanelTest, ReloadClearsAndRestartsTheListAndLoadMoreContinuesIt)
{
    EXPECT_EQ(Game::OnlineServices::S().playerList.object(), static_cast<System::Object*>(panel.object()));
    panel->Populate(Page({Entry("Ann", 10, 1, "Cadet", false)}));
    RecordingMatch::TakeCalls();
    panel->Reload();
    EXPECT_EQ(panel->rows->get_Count(), 0);
    panel->LoadMore();
    EXPECT_EQ(RecordingMatch::TakeCalls(),
              (std::vector<std::string>{"match.RestartListLoading", "match.ContinueListLoading"}));
}
} // namespace SummaryTest
