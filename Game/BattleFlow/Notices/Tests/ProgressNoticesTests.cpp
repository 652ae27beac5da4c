// The notice queue and its rank bar: notices shown one after another and the queue emptied after
// the last, the achievement panel's texts and icon (its own, the default, none for an unknown id),
// the rank bar's fill, pop and end size, and the battle HUD's level-up handed to the queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/BattleFlow/Notices/ProgressNotices.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Widgets/FadePanel.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::AchievementManager;
using Game::ProgressNoticeQueue;
using Game::RankProgressBar;
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using QuellinEngine::UI::Text;
using scriptrt::Ref;

std::string Utf8(const Ref<System::String>& s)
{
    return s != nullptr ? s->ToUTF8() : std::string("<null>");
}

class NoticeScene : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(false);
        AchievementManager::get_Instance()->LoadDefinitions();
        profile = Game::ProfileStore::get_Instance();
        savedPoints = profile->get_Points();

        Ref<GameObject> root = GameObject::New("Notices"_s);
        root->SetActive(false); // the fields first, as a prefab brings them
        queue = root->AddComponent<ProgressNoticeQueue>();
        rankPanel = Panel("RankPanel", root);
        achievementPanel = Panel("AchievementPanel", root);
        queue->rankPanel = rankPanel;
        queue->achievementPanel = achievementPanel;
        queue->titleText = NewText("Title", achievementPanel);
        queue->nameText = NewText("Name", achievementPanel);
        queue->descriptionText = NewText("Description", achievementPanel);
        queue->captionText = NewText("Caption", achievementPanel);
        queue->titleText->set_text("old title"_s);
        Ref<GameObject> icon = GameObject::New("Icon"_s);
        icon->get_transform()->SetParent(achievementPanel->get_transform(), false);
        queue->iconImage = icon->AddComponent<QuellinEngine::UI::RawImage>();

        bar = rankPanel->AddComponent<RankProgressBar>();
        Ref<GameObject> barObject = GameObject::New("Bar"_s);
        barObject->get_transform()->SetParent(rankPanel->get_transform(), false);
        bar->bar = barObject->AddComponent<QuellinEngine::RectTransform>();
        bar->rankText = NewText("Rank", rankPanel);
        Ref<GameObject> lit = GameObject::New("Highlight"_s);
        lit->get_transform()->SetParent(rankPanel->get_transform(), false);
        bar->highlight = lit->AddComponent<QuellinEngine::UI::Image>();
        bar->flashColor = QuellinEngine::Color(1.0f, 0.0f, 0.0f, 1.0f);
        root->SetActive(true);
        world.Frame();
    }
    void TearDown() override
    {
        Tweening::Tweens::KillAll();
        profile->set_Points(savedPoints);
        if (queue != nullptr)
            QuellinEngine::Object::DestroyImmediate(queue->get_gameObject());
        queue = nullptr;
        bar = nullptr;
        rankPanel = nullptr;
        achievementPanel = nullptr;
        profile = nullptr;
        if (resources != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
            Object::Destroy(resources);
            resources = nullptr;
        }
        icons.clear();
        AchievementManager::get_Instance()->LoadDefinitions();
        ReplaceSceneAsSingleLoad();
        world.Stop();
    }

    static Ref<GameObject> Panel(const char* name, const Ref<GameObject>& parent)
    {
        Ref<GameObject> panel = GameObject::New(System::String::FromUTF8(name));
        panel->get_transform()->SetParent(parent->get_transform(), false);
        panel->SetActive(false);
        Ref<Game::FadePanel> fade = panel->AddComponent<Game::FadePanel>();
        fade->group = panel->AddComponent<QuellinEngine::CanvasGroup>();
        return panel;
    }
    static Ref<Text> NewText(const char* name, const Ref<GameObject>& parent)
    {
        Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
        object->get_transform()->SetParent(parent->get_transform(), false);
        return object->AddComponent<Text>();
    }
    // An icon resource under `path`, in a resource index of the test's own.
    Ref<QuellinEngine::Texture2D> AddIcon(const char* path)
    {
        if (resources == nullptr)
        {
            resources = static_cast<ResourceManager*>(
                Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
        }
        Ref<QuellinEngine::Texture2D> texture = QuellinEngine::Texture2D::New(4, 4);
        resources->AddResource(path, texture->GetInstanceID());
        icons.push_back(texture);
        return texture;
    }
    // The panels' fades take half a second.
    void Settle() { world.Run(0.6); }
    int32_t Threshold(int32_t level) { return AchievementManager::GetPointsForLevel(level); }

    VirtualFrameWorld world;
    static inline Ref<ProgressNoticeQueue> queue;
    static inline Ref<RankProgressBar> bar;
    static inline Ref<GameObject> rankPanel, achievementPanel;
    static inline Ref<Game::ProfileStore> profile;
    int32_t savedPoints = 0;
    ResourceManager* resources = nullptr;
    scriptrt::vector<Ref<QuellinEngine::Texture2D>> icons;
};

using ProgressNoticeQueueTest = NoticeScene;
using RankProgressBarTest = NoticeScene;

TEST_F(ProgressNoticeQueueTest, AwakeClearsTheCaptionAndTitleAndKeepsTheQueueAcrossLoads)
{
    EXPECT_EQ(Utf8(queue->titleText->get_text()), "");
    EXPECT_EQ(Utf8(queue->captionText->get_text()), "");
    EXPECT_EQ(queue->get_Count(), 0);
    queue->EnqueueRankUp(3);
    ReplaceSceneAsSingleLoad();
    ASSERT_TRUE(bool(queue));
    EXPECT_EQ(queue->get_Count(), 1);
}

TEST_F(ProgressNoticeQueueTest, NoticesShowOneAfterAnotherAndTheStepAfterTheLastEmptiesAndHidesBoth)
{
    profile->set_Points(Threshold(3));
    queue->EnqueueRankUp(3);
    queue->EnqueueAchievement(int32_t(Game::AchievementId::RankEnsign));
    struct Step
    {
        const char* name;
        bool next;
        bool rankShown, achievementShown;
        int32_t count, cursor;
    };
    const Step steps[] = {
        {"first ShowCurrent: the rank-up", false, true, false, 2, 0},
        {"ShowNext: the achievement, the rank panel faded", true, false, true, 2, 1},
        {"ShowNext past the last: emptied, both hidden", true, false, false, 0, 0},
        {"ShowCurrent on the empty queue: still hidden, cursor 0", false, false, false, 0, 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.next ? queue->ShowNext() : queue->ShowCurrent();
        Settle();
        EXPECT_EQ(rankPanel->get_activeSelf(), s.rankShown);
        EXPECT_EQ(achievementPanel->get_activeSelf(), s.achievementShown);
        EXPECT_EQ(queue->get_Count(), s.count);
        EXPECT_EQ(queue->cursor, s.cursor);
    }
    EXPECT_EQ(bar->rank, 3);
}

TEST_F(ProgressNoticeQueueTest, TheAchievementPanelShowsTitleNameDescriptionAndIcon)
{
    Ref<QuellinEngine::Texture2D> own = AddIcon("achievementicons/12");
    Ref<QuellinEngine::Texture2D> fallback = AddIcon("achievementicons/default");
    Ref<Game::Achievement> ensign = AchievementManager::get_Instance()->GetAchievement(Game::AchievementId::RankEnsign);
    ASSERT_TRUE(bool(ensign));
    struct Case
    {
        const char* name;
        int32_t id;
        Ref<QuellinEngine::Texture2D> icon;
        bool known;
    };
    const Case cases[] = {
        {"its own icon", 12, own, true},
        {"no icon of its own: the default", int32_t(Game::AchievementId::Fjord), fallback, true},
        {"an unknown id: only the missing title", 4242, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        queue->nameText->set_text("before"_s);
        queue->iconImage->set_texture(nullptr);
        queue->EnqueueAchievement(c.id);
        queue->cursor = queue->get_Count() - 1;
        queue->ShowCurrent();
        EXPECT_TRUE(achievementPanel->get_activeSelf());
        if (!c.known)
        {
            EXPECT_EQ(Utf8(queue->titleText->get_text()), Utf8(Localization::LocalizationManager::GetTranslation(
                                                              ProgressNoticeQueue::MissingAchievementTerm())));
            EXPECT_EQ(Utf8(queue->nameText->get_text()), "before");
            EXPECT_EQ(queue->iconImage->get_texture(), nullptr);
            continue;
        }
        Ref<Game::Achievement> a = AchievementManager::get_Instance()->GetAchievement(Game::AchievementId(c.id));
        const std::string name = Utf8(Localization::LocalizationManager::GetTranslation(a->Title));
        EXPECT_EQ(Utf8(queue->nameText->get_text()), name);
        EXPECT_NE(Utf8(queue->titleText->get_text()).find(": " + name), std::string::npos);
        EXPECT_EQ(Utf8(queue->descriptionText->get_text()),
                  Utf8(Localization::LocalizationManager::GetTranslation(a->Description)));
        EXPECT_EQ(queue->iconImage->get_texture().object(), c.icon.object());
    }
}

TEST_F(ProgressNoticeQueueTest, AnUnlockedAchievementIsQueued)
{
    AchievementManager::RaiseAchievementUnlocked(
        AchievementManager::get_Instance()->GetAchievement(Game::AchievementId::Fjord));
    ASSERT_EQ(queue->get_Count(), 1);
    EXPECT_EQ(queue->notices->get_Item(0).isAchievement, 1);
    EXPECT_EQ(queue->notices->get_Item(0).achievementId, int32_t(Game::AchievementId::Fjord));
    EXPECT_EQ(queue->notices->get_Item(0).rankIndex, -1);
}

TEST_F(ProgressNoticeQueueTest, TheBattlesLevelUpSetsTheBarsOldRankAndQueuesTheNewOne)
{
    queue->ShowLevelUp(2, 3);
    EXPECT_EQ(bar->rank, 2);
    ASSERT_EQ(queue->get_Count(), 1);
    EXPECT_EQ(queue->notices->get_Item(0).isAchievement, 0);
    EXPECT_EQ(queue->notices->get_Item(0).rankIndex, 3);
    EXPECT_EQ(queue->notices->get_Item(0).achievementId, -1);
}

TEST_F(ProgressNoticeQueueTest, RankProgressIsTheShareBetweenTheTwoThresholdsAndOneWhenTheyAreEqual)
{
    struct Case
    {
        int32_t points, lo, hi;
        float progress;
    };
    for (const Case& c : {Case{150, 100, 200, 0.5f}, Case{100, 100, 200, 0.0f}, Case{300, 300, 300, 1.0f},
                          Case{120, 100, 103, 20.0f / 3.0f}})
    {
        SCOPED_TRACE(c.points);
        EXPECT_FLOAT_EQ(ProgressNoticeQueue::RankProgress(c.points, c.lo, c.hi), c.progress);
    }
}

TEST_F(RankProgressBarTest, TheBarFillsPopsTheRankAndEndsAtTheReachedShare)
{
    struct Case
    {
        const char* name;
        float progress;
        Vector2 end;
    };
    for (const Case& c : {Case{"points at the threshold: stays empty", 0.0f, Vector2{0.0f, 40.0f}},
                          Case{"half way", 0.5f, Vector2{500.0f, 40.0f}}})
    {
        SCOPED_TRACE(c.name);
        Tweening::Tweens::KillAll();
        bar->bar->set_sizeDelta(Vector2{0.0f, 40.0f});
        bar->rankText->set_text("1"_s);
        bar->rankText->get_transform()->set_localScale(QuellinEngine::Vector3{1.0f, 1.0f, 1.0f});
        bar->fillDelay = 0.5f;
        const QuellinEngine::Color own = bar->rankText->get_color();
        ASSERT_NE(own.g, bar->flashColor.g);
        bar->Show(4, c.progress);
        world.Run(0.4);
        EXPECT_FLOAT_EQ(bar->bar->get_sizeDelta().x, 0.0f) << "waits for its delay";
        world.Run(0.6);
        EXPECT_GT(bar->bar->get_sizeDelta().x, 0.0f);
        EXPECT_EQ(Utf8(bar->rankText->get_text()), "1") << "the rank changes when the bar is full";
        world.Run(0.6);
        EXPECT_EQ(Utf8(bar->rankText->get_text()), "4");
        EXPECT_GT(bar->rankText->get_transform()->get_localScale().x, 1.0f) << "the pop";
        EXPECT_LT(bar->rankText->get_color().g, own.g) << "the flash";
        world.Run(2.5);
        EXPECT_FLOAT_EQ(bar->bar->get_sizeDelta().x, c.end.x);
        EXPECT_FLOAT_EQ(bar->bar->get_sizeDelta().y, c.end.y);
        EXPECT_FLOAT_EQ(bar->rankText->get_transform()->get_localScale().x, 1.0f);
        EXPECT_FLOAT_EQ(bar->rankText->get_color().g, own.g) << "back to its own colour";
    }
}

TEST_F(ProgressNoticeQueueTest, ShowingARankUpAtTheThresholdGivesAnEmptyBarAndOnePastHalfWayAHalfBar)
{
    const int32_t lo = Threshold(5), hi = Threshold(6);
    ASSERT_LT(lo, hi);
    profile->set_Points(lo + (hi - lo) / 2);
    queue->EnqueueRankUp(5);
    queue->ShowCurrent();
    world.Run(4.0);
    EXPECT_NEAR(bar->bar->get_sizeDelta().x, 1000.0f * float((hi - lo) / 2) / float(hi - lo), 0.01f);
    EXPECT_EQ(Utf8(bar->rankText->get_text()), "5");
}
// The icons the achievement panel loads: the default one and each rank's (the achievements of
// category 5 in the game's table, their ids in column 5) painted under the icon folder of the
// resources, so a rank reached in a battle shows its insignia and any other achievement the default.
TEST(ProgressNoticeQueue, TheDefaultIconAndEveryRanksIconLieUnderTheResources)
{
    const std::filesystem::path resources = std::filesystem::path(QUELLIN_CONTENT_SOURCES) / "resources";
    auto painted = [&](const std::string& path) {
        return std::filesystem::exists(resources / (path + ".json")) ||
               std::filesystem::exists(resources / (path + ".png"));
    };
    EXPECT_TRUE(painted(Utf8(ProgressNoticeQueue::DefaultAchievementIcon()))) << "no default icon";

    std::ifstream table(std::filesystem::path(QUELLIN_CONTENT_SOURCES) / "tables" / "achievements.csv");
    ASSERT_TRUE(table.good());
    std::string line;
    std::getline(table, line); // the column names
    int ranks = 0;
    while (std::getline(table, line))
    {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(cell);
        ASSERT_GT(cells.size(), 5u) << line;
        if (cells[3] != "5")
            continue;
        ++ranks;
        const std::string path = Utf8(ProgressNoticeQueue::AchievementIconFolder()) + cells[5];
        EXPECT_TRUE(painted(path)) << path << " has no icon";
    }
    EXPECT_GT(ranks, 0);
}

} // namespace
