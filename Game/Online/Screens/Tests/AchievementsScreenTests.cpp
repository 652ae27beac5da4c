// The achievements screen and its items on a small scene: which achievements are listed per
// category (disabled ones never), the percentage with its rounding, the unlocked and level rules,
// the icon path of each state and the fallback when nothing is found, the texts in the current
// language (the table's description and detail as English terms), switching categories,
// showing and hiding through the navigator, scrolling; and the platform reports: authentication,
// the banner, a report at its percentage once authenticated and none before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/Online/AchievementManager.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Game/Online/Screens/AchievementsScreen.h"
#include "Game/Online/Screens/PlatformAchievementReporter.h"
#include "Game/Online/Screens/Tests/OnlineScreensFixture.h"
#include "ScriptAPI/SocialPlatforms/ISocialService.h"
#include "ScriptAPI/SocialPlatforms/SocialRecords.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace AchievementsScreenTesting
{
using namespace MenuTest;
using namespace OnlineScreensTest;
using Game::Achievement;
using Game::AchievementListItem;
using Game::AchievementsScreen;
using QuellinEngine::GameObject;
using System::String;
namespace Social = QuellinEngine::SocialPlatforms;

Ref<GameObject> Child(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object;
}

Ref<Achievement> Make(int32_t index, int32_t category, int32_t progress, int32_t goal, bool unlocked = false,
                      bool enabled = true, int32_t type = 1)
{
    Ref<Achievement> a = Achievement::New();
    a->Index = index;
    a->Category = category;
    a->Progress = progress;
    a->Goal = goal;
    a->Unlocked = unlocked;
    a->Enabled = enabled;
    a->ProgressType = type;
    a->Title = String::FromUTF8("T" + std::to_string(index));
    a->Description = "D"_s;
    a->Detail = "X"_s;
    a->IconName = "anchor"_s;
    return a;
}

// The platform: a local user whose authentication answers as told, and the reports it took.
class FakeUser : public System::Object, public Social::ISocialLocalUser
{
    SCRIPT_CLASS(FakeUser, System::Object);

public:
    bool authenticated;
    bool answer;
    void ctor() {}
    void Authenticate(Ref<System::Action1<bool>> callback) override
    {
        Calls().push_back("Authenticate");
        callback->Invoke(answer);
    }
    bool get_authenticated() override { return authenticated; }
};

class FakePlatform : public System::Object, public Social::ISocialService
{
    SCRIPT_CLASS(FakePlatform, System::Object);

public:
    Ref<FakeUser> user;
    void ctor() { user = FakeUser::New(); }
    Ref<Social::ISocialLocalUser> get_localUser() override { return Ref<Social::ISocialLocalUser>(user); }
    void ReportProgress(Ref<String> id, double progress, Ref<Social::SuccessCallback> callback) override
    {
        Calls().push_back("ReportProgress " + id->ToUTF8() + " " + std::to_string(progress));
        callback->Invoke(true);
    }
    void ReportScore(int64_t, Ref<String>, Ref<Social::SuccessCallback>) override {}
    void ShowAchievementsUI() override {}
    void ShowLeaderboardUI() override {}
    void Authenticate(Ref<Social::ISocialLocalUser>, Ref<Social::SuccessCallback>) override {}
    void Authenticate(Ref<Social::ISocialLocalUser>, Ref<Social::AuthenticateCallback>) override {}
    void LoadFriends(Ref<Social::ISocialLocalUser>, Ref<Social::SuccessCallback>) override {}
    void LoadAchievementDescriptions(Ref<Social::DescriptionsCallback>) override {}
    void LoadAchievements(Ref<Social::AchievementsCallback>) override {}
    Ref<Social::SocialAchievement> CreateAchievement() override { return nullptr; }
    void LoadScores(Ref<String>, Ref<Social::ScoresCallback>) override {}
    void LoadScores(Ref<Social::ISocialLeaderboard>, Ref<Social::SuccessCallback>) override {}
    bool GetLoading(Ref<Social::ISocialLeaderboard>) override { return false; }
    Ref<Social::SocialLeaderboard> CreateLeaderboard() override { return nullptr; }
    void LoadUsers(Ref<scriptrt::Array<Ref<String>>>, Ref<Social::ProfilesCallback>) override {}
};

class AchievementsScreenTest : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        Ref<GameObject> object = GameObject::New("Achievements"_s);
        screen = object->AddComponent<AchievementsScreen>();
        screen->root = Child("Panel", object);
        screen->root->SetActive(false);
        screen->scrollbar = Child("Scrollbar", screen->root)->AddComponent<QuellinEngine::UI::Scrollbar>();
        screen->itemContainer = Child("Items", screen->root)->get_transform();
        Ref<GameObject> item = GameObject::New("Item"_s);
        Ref<AchievementListItem> view = item->AddComponent<AchievementListItem>();
        view->titleText = NewText("Title", item);
        view->descriptionText = NewText("Description", item);
        view->detailText = NewText("Detail", item);
        view->percentText = NewText("Percent", item);
        view->icon = Child("Icon", item)->AddComponent<QuellinEngine::UI::RawImage>();
        view->fillBar = Child("Fill", item)->AddComponent<QuellinEngine::UI::Image>();
        item->SetActive(false);
        screen->itemPrefab = item;
        Ref<scriptrt::Array<Ref<Game::MenuScreenPanel>>> panels =
            scriptrt::Array<Ref<Game::MenuScreenPanel>>::New(navigator->panels->get_Length() + 1);
        for (int32_t i = 0; i < navigator->panels->get_Length(); ++i)
            (*panels)[i] = (*navigator->panels)[i];
        (*panels)[navigator->panels->get_Length()] = screen;
        navigator->panels = panels;
    }
    void TearDown() override
    {
        screen = nullptr;
        MenuScene::TearDown();
    }
    static std::vector<std::string> Titles()
    {
        std::vector<std::string> titles;
        for (int32_t i = 0; i < screen->items->get_Count(); ++i)
            titles.push_back(TextOf(screen->items->get_Item(i)->GetComponent<AchievementListItem>()->titleText));
        return titles;
    }

    static inline Ref<AchievementsScreen> screen;
};

TEST_F(AchievementsScreenTest, ACategoryListsItsEnabledAchievementsInOrder)
{
    Ref<AchievementsScreen::Achievements> list = AchievementsScreen::Achievements::New();
    list->Add(Make(0, 1, 0, 5));
    list->Add(Make(1, 2, 0, 5));
    list->Add(Make(2, 1, 0, 5, false, false)); // disabled
    list->Add(Make(3, 1, 0, 5));
    list->Add(Make(4, 2, 0, 5, true, false)); // disabled, unlocked
    struct Case
    {
        int32_t category;
        std::vector<std::string> titles;
    };
    const Case cases[] = {{1, {"T0", "T3"}}, {2, {"T1"}}, {7, {}}, {1, {"T0", "T3"}}};
    Ref<AchievementsScreen::Items> previous = AchievementsScreen::Items::New();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.category);
        screen->Populate(list, c.category);
        EXPECT_EQ(Titles(), c.titles);
        EXPECT_EQ(screen->itemContainer->get_transform()->get_childCount(),
                  int32_t(c.titles.size()) + previous->get_Count())
            << "the previous items go at the frame's end";
        Frame();
        for (int32_t i = 0; i < previous->get_Count(); ++i)
            EXPECT_FALSE(QuellinEngine::Object::ScriptIsAlive(previous->get_Item(i).get()))
                << "an item of the previous category is left";
        EXPECT_EQ(screen->itemContainer->get_transform()->get_childCount(), int32_t(c.titles.size()));
        previous->Clear();
        for (int32_t i = 0; i < screen->items->get_Count(); ++i)
            previous->Add(screen->items->get_Item(i));
    }
}

TEST_F(AchievementsScreenTest, AnItemShowsItsPercentageFillAndIconPath)
{
    struct Case
    {
        const char* name;
        Ref<Achievement> achievement;
        const char* percent;
        float fill;
        const char* icon;
    };
    const Case cases[] = {
        {"3 of 8 rounds to the even 38", Make(5, 1, 3, 8), "38%", 0.38f, "Achievements/Locked"},
        {"1 of 8 rounds to the even 12", Make(6, 1, 1, 8), "12%", 0.12f, "Achievements/Locked"},
        {"unlocked past its goal", Make(7, 1, 20, 8, true), "100%", 1.0f, "Achievements/Icon7"},
        {"over the goal, not unlocked", Make(8, 1, 20, 8), "100%", 1.0f, "Achievements/Locked"},
        {"level progress 1 is none", Make(9, 1, 1, 10, false, true, 19), "0%", 0.0f, "Achievements/Locked"},
        {"level progress 2", Make(10, 1, 2, 10, false, true, 19), "20%", 0.2f, "Achievements/Locked"},
        {"named icon", Make(11, 6, 1, 1, true), "100%", 1.0f, "Achievements/Named/anchor_icon"},
        {"a goal of 0, locked", Make(12, 1, 0, 0), "0%", 0.0f, "Achievements/Locked"},
        {"a goal of 0, unlocked", Make(13, 1, 0, 0, true), "100%", 1.0f, "Achievements/Icon13"},
    };
    Ref<GameObject> object = Child("Bound", nullptr);
    Ref<AchievementListItem> item = object->AddComponent<AchievementListItem>();
    item->percentText = NewText("Percent", object);
    item->fillBar = object->AddComponent<QuellinEngine::UI::Image>();
    item->icon = Child("Icon", object)->AddComponent<QuellinEngine::UI::RawImage>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        item->Bind(c.achievement);
        EXPECT_EQ(TextOf(item->percentText), c.percent);
        EXPECT_FLOAT_EQ(item->fillBar->get_fillAmount(), c.fill);
        EXPECT_EQ(item->unlocked, c.achievement->Unlocked);
        EXPECT_EQ(Utf8(AchievementListItem::IconPath(c.achievement)), c.icon);
        // This test's program carries no icon resources: the fallback is looked for and absent too.
        EXPECT_EQ(item->icon->get_texture(), nullptr);
    }
}

// An item's title, description and detail in the current language: its title term, and the
// table's description and detail under the title term with "_DESC" and "_DETAIL", each from the
// current language, else English, else (for the two table texts) the table's own.
TEST_F(AchievementsScreenTest, AnItemsTextsAreTheCurrentLanguagesWhereItsFilesHaveThem)
{
    using Localization::LocalizationManager;
    struct Case
    {
        const char* language;
        int32_t index;
        const char* title;
        const char* description;
        const char* detail;
    };
    const Case cases[] = {
        {"German", 1, "Titel eins", "Versenke eins", "Versenkte Schiffe"},
        {"English", 1, "Title one", "Sink one", "Ships sunk"},
        {"German", 2, "Title two", "Sink two", "X"}, // German lacks them: English, then the table
        {"German", 3, "T3", "D", "X"},               // no file has them
    };
    LocalizationManager::S().loaded = LocalizationManager::Languages::New();
    Ref<LocalizationManager::Terms> english = LocalizationManager::Terms::New();
    Ref<LocalizationManager::Terms> german = LocalizationManager::Terms::New();
    const char* const terms[][3] = {{"T1", "Title one", "Titel eins"},
                                    {"T1_DESC", "Sink one", "Versenke eins"},
                                    {"T1_DETAIL", "Ships sunk", "Versenkte Schiffe"},
                                    {"T2", "Title two", nullptr},
                                    {"T2_DESC", "Sink two", nullptr}};
    for (const auto& term : terms)
    {
        english->Add(String::FromUTF8(term[0]), String::FromUTF8(term[1]));
        if (term[2] != nullptr)
            german->Add(String::FromUTF8(term[0]), String::FromUTF8(term[2]));
    }
    LocalizationManager::S().loaded->Add("English"_s, english);
    LocalizationManager::S().loaded->Add("German"_s, german);
    Ref<GameObject> object = Child("Bound", nullptr);
    Ref<AchievementListItem> item = object->AddComponent<AchievementListItem>();
    item->titleText = NewText("Title", object);
    item->descriptionText = NewText("Description", object);
    item->detailText = NewText("Detail", object);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.index);
        LocalizationManager::set_CurrentLanguage(String::FromUTF8(c.language));
        item->Bind(Make(c.index, 1, 0, 1));
        EXPECT_EQ(TextOf(item->titleText), c.title);
        EXPECT_EQ(TextOf(item->descriptionText), c.description);
        EXPECT_EQ(TextOf(item->detailText), c.detail);
    }
    LocalizationManager::S().currentLanguage = nullptr;
    LocalizationManager::S().warned = nullptr;
    LocalizationManager::ReloadLanguages();
}

// The English language files carry the table's description and detail of every achievement
// under its title term, as the table writes them, so the English screen shows the table's texts
// and every other language translates the same ones.
TEST_F(AchievementsScreenTest, EveryAchievementsTableTextsAreEnglishTermsAsTheTableWritesThem)
{
    const std::filesystem::path content = QUELLIN_CONTENT_SOURCES;
    std::ifstream menus(content / "loc" / "English" / "menus.csv");
    std::stringstream text;
    text << menus.rdbuf();
    Ref<Localization::LocalizationManager::Terms> english = Localization::LocalizationManager::Terms::New();
    ASSERT_TRUE(Localization::LocalizationManager::ReadLanguageFile("menus"_s, String::FromUTF8(text.str()), english));
    std::ifstream table(content / "tables" / "achievements.csv");
    std::string line;
    std::getline(table,
                 line); // the header: Position,ProgressType,Goal,Category,Title,AchievementId,Description,Detail,...
    int rows = 0;
    while (std::getline(table, line))
    {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(cell);
        ASSERT_GE(cells.size(), 8u) << line;
        SCOPED_TRACE(cells[4]);
        ++rows;
        for (const auto& [suffix, column] : {std::pair<const char*, size_t>{"_DESC", 6}, {"_DETAIL", 7}})
        {
            Ref<String> found;
            ASSERT_TRUE(english->TryGetValue(String::FromUTF8(cells[4] + suffix), found)) << suffix;
            EXPECT_EQ(Utf8(found), cells[column]) << suffix;
        }
    }
    EXPECT_EQ(rows, 76);
}

// The screen opens on category 0 when it lists anything, else on the lowest category that does:
// the game's table starts at category 1, and an empty screen until a tab is pressed shows nothing.
TEST_F(AchievementsScreenTest, TheNavigatorShowsTheFirstFilledCategoryAndHidingClearsTheItems)
{
    Ref<Game::AchievementManager> manager = Game::AchievementManager::get_Instance();
    const int32_t first = AchievementsScreen::FirstCategory(manager->Achievements);
    int32_t inFirst = 0;
    for (int32_t i = 0; i < manager->Achievements->get_Count(); ++i)
        if (manager->Achievements->get_Item(i)->Enabled && manager->Achievements->get_Item(i)->Category == first)
            ++inFirst;
    ASSERT_GT(inFirst, 0) << "the game's table lists achievements";
    navigator->ShowScreen(14, true);
    EXPECT_TRUE(screen->root->get_activeSelf());
    EXPECT_EQ(screen->items->get_Count(), inFirst);
    screen->Back();
    EXPECT_FALSE(screen->root->get_activeSelf());
    EXPECT_EQ(screen->items->get_Count(), 0);
    EXPECT_EQ(navigator->currentScreen, 0);

    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, bool>> categories; // category, enabled
        int32_t first;
    };
    const Case cases[] = {
        {"category 0 listed", {{2, true}, {0, true}, {1, true}}, 0},
        {"no category 0", {{3, true}, {2, true}, {5, true}}, 2},
        {"category 0 only disabled", {{0, false}, {4, true}}, 4},
        {"nothing enabled", {{1, false}}, 0},
        {"an empty table", {}, 0},
    };
    for (const Case& c : cases)
    {
        Ref<AchievementsScreen::Achievements> list = AchievementsScreen::Achievements::New();
        int32_t id = 0;
        for (const auto& [category, enabled] : c.categories)
            list->Add(Make(id++, category, 0, 5, false, enabled));
        EXPECT_EQ(AchievementsScreen::FirstCategory(list), c.first) << c.name;
    }
    EXPECT_EQ(AchievementsScreen::FirstCategory(nullptr), 0);
}

TEST_F(AchievementsScreenTest, ScrollingMovesTheBarOnlyWhileShown)
{
    struct Case
    {
        bool shown;
        float start;
        float delta;
        float end;
    };
    const Case cases[] = {
        {true, 0.5f, 1.0f, 0.31f}, {true, 0.5f, -1.0f, 0.69f}, {true, 0.1f, 1.0f, 0.0f}, {false, 0.5f, 1.0f, 0.5f}};
    for (const Case& c : cases)
    {
        screen->root->SetActive(c.shown);
        screen->scrollbar->set_value(c.start);
        screen->ScrollBy(c.delta);
        EXPECT_NEAR(screen->scrollbar->get_value(), c.end, 1e-5) << c.shown << " " << c.start << " " << c.delta;
    }
}

TEST_F(AchievementsScreenTest, RankTitlesAreTranslatedAndABadgeWithoutAResourceIsNull)
{
    struct Case
    {
        std::vector<int32_t> goals;
        int32_t level;
        int32_t index;
    };
    const Case cases[] = {
        {{1, 10, 10, 20}, 15, 2}, {{1, 10, 10, 20}, 20, 3}, {{1, 10, 10, 20}, 1, 0}, {{5, 10}, 3, 0}, {{5, 10}, 10, 1}};
    Ref<Game::AchievementManager> manager = Game::AchievementManager::get_Instance();
    Localization::LocalizationManager::GetTranslation("menu_ok"_s); // English is read
    Ref<Localization::LocalizationManager::Terms> english =
        Localization::LocalizationManager::S().loaded->get_Item(Localization::LocalizationManager::EnglishName());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.level << " of " << c.goals.size());
        manager->Achievements = AchievementsScreen::Achievements::New();
        for (size_t i = 0; i < c.goals.size(); ++i)
        {
            Ref<Achievement> rank = Make(int32_t(i), Game::AchievementManager::kRankCategory, 0, c.goals[i]);
            rank->Title = String::FromUTF8("test_rank_" + std::to_string(i));
            if (!english->ContainsKey(rank->Title))
                english->Add(rank->Title, String::FromUTF8("Rank " + std::to_string(i)));
            manager->Achievements->Add(rank);
        }
        EXPECT_EQ(Utf8(manager->GetRankTitle(c.level)), "Rank " + std::to_string(c.index));
        EXPECT_EQ(manager->GetRankIcon(c.level), nullptr) << "no Achievements/Icon" << c.index << " resource here";
    }
}

class PlatformReportTest : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        platform = FakePlatform::New();
        saved = Social::CurrentSocialPlatform::S().s_Instance;
        Social::CurrentSocialPlatform::S().s_Instance = Ref<Social::ISocialService>(platform);
        savedService = Game::AchievementServices::S().platform;
        manager = Game::AchievementManager::get_Instance();
        manager->IsAuthenticated = false;
        Calls().clear();
    }
    void TearDown() override
    {
        Social::CurrentSocialPlatform::S().s_Instance = saved;
        Game::AchievementServices::S().platform = savedService;
        manager->IsAuthenticated = false;
        platform = nullptr;
        saved = nullptr;
        savedService = nullptr;
        manager = nullptr;
        Calls().clear();
        MenuScene::TearDown();
    }
    static inline Ref<FakePlatform> platform;
    static inline Ref<Social::ISocialService> saved;
    static inline Ref<Game::IAchievementPlatform> savedService;
    static inline Ref<Game::AchievementManager> manager;
};

TEST_F(PlatformReportTest, AReportReachesThePlatformAtItsPercentageOnlyOnceThePlayerIsSignedIn)
{
    struct Case
    {
        const char* name;
        bool signedInElsewhere; // by the boot scene's leaderboard reporter
        bool managerAsks;
        bool answer;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"nobody signed in", false, false, true, {}},
        {"the platform's sign-in is taken",
         true,
         false,
         true,
         {"ReportProgress ACH_A 37.500000", "ReportProgress ACH_A 150.000000"}},
        {"the manager's own sign-in",
         false,
         true,
         true,
         {"Authenticate", "ReportProgress ACH_A 37.500000", "ReportProgress ACH_A 150.000000"}},
        {"a refused sign-in", false, true, false, {"Authenticate"}},
        {"already signed in: the manager asks nothing",
         true,
         true,
         true,
         {"ReportProgress ACH_A 37.500000", "ReportProgress ACH_A 150.000000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager->IsAuthenticated = false;
        platform->user->authenticated = c.signedInElsewhere;
        platform->user->answer = c.answer;
        Game::PlatformAchievementReporter::Install();
        if (c.managerAsks)
            manager->Authenticate();
        Game::AchievementServices::S().platform->ReportToPlatform("ACH_A"_s, 37.5);
        manager->ReportToPlatform("ACH_A"_s, 150.0);
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(manager->IsAuthenticated, c.calls.size() > 1);
    }
}
// The icons the items load are painted under the resources for every enabled achievement of the
// game's table (numbered, the ranks' insignia among them, and named), with the locked and the
// fallback icon, so no unlocked achievement falls back for want of its icon.
TEST_F(AchievementsScreenTest, EveryEnabledAchievementsIconIsPaintedUnderTheResources)
{
    const std::filesystem::path resources = std::filesystem::path(QUELLIN_CONTENT_SOURCES) / "resources";
    auto painted = [&](const Ref<String>& path) {
        return std::filesystem::exists(resources / (Utf8(path) + ".json")) ||
               std::filesystem::exists(resources / (Utf8(path) + ".png"));
    };
    EXPECT_TRUE(painted(AchievementListItem::LockedIconPath()));
    EXPECT_TRUE(painted(AchievementListItem::FallbackIconPath()));
    Ref<Game::AchievementManager> manager = Game::AchievementManager::get_Instance();
    ASSERT_NE(manager->Achievements, nullptr);
    int32_t named = 0, checked = 0;
    for (int32_t i = 0; i < manager->Achievements->get_Count(); ++i)
    {
        Ref<Achievement> a = manager->Achievements->get_Item(i);
        if (!a->Enabled)
            continue;
        Ref<Achievement> unlocked = Make(a->Index, a->Category, a->Goal, a->Goal, true);
        unlocked->IconName = a->IconName;
        named += a->Category == AchievementListItem::kNamedIconCategory ? 1 : 0;
        ++checked;
        EXPECT_TRUE(painted(AchievementListItem::IconPath(unlocked))) << Utf8(AchievementListItem::IconPath(unlocked));
    }
    EXPECT_GT(checked, 60);
    EXPECT_GT(named, 0) << "the named icons are checked too";
}

} // namespace AchievementsScreenTesting

SCRIPT_REFLECT(AchievementsScreenTesting::FakeUser, "AchievementsScreenTesting", SCRIPT_FIELD(authenticated),
               SCRIPT_FIELD(answer), SCRIPT_IMPLEMENTS(QuellinEngine::SocialPlatforms::ISocialLocalUser));
SCRIPT_REFLECT(AchievementsScreenTesting::FakePlatform, "AchievementsScreenTesting", SCRIPT_FIELD(user),
               SCRIPT_IMPLEMENTS(QuellinEngine::SocialPlatforms::ISocialService));
