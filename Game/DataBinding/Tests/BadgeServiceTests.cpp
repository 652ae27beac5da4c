// The badge service: the badge a score reaches, a score display filled below, at and past the top
// badge, the look-ups of numbers the table lacks, and the titles taken from the language.
#include <gtest/gtest.h>

#include "Game/DataBinding/BadgeService.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ScriptableObject.h"
#include "scriptrt/Reflect.h"

namespace BadgeTest
{
using scriptrt::Ref;

// A score display that keeps what the service wrote.
class RatedScoreDisplay : public System::Object, public Game::IScoreEntry
{
    SCRIPT_CLASS(RatedScoreDisplay, System::Object);

public:
    int32_t score;
    int32_t rank;
    Ref<QuellinEngine::Object> icon;
    Ref<System::String> title;
    bool top;
    Ref<System::String> nextTitle;
    int32_t nextScore;

    int32_t get_Score() override { return score; }
    void set_Rank(int32_t value) override { rank = value; }
    void set_BadgeIcon(Ref<QuellinEngine::Object> value) override { icon = value; }
    void set_BadgeTitle(Ref<System::String> value) override { title = value; }
    void set_IsTopBadge(bool value) override { top = value; }
    void set_NextBadgeTitle(Ref<System::String> value) override { nextTitle = value; }
    void set_NextBadgeScore(int32_t value) override { nextScore = value; }
};
} // namespace BadgeTest

SCRIPT_REFLECT(BadgeTest::RatedScoreDisplay, "Game", SCRIPT_FIELD(score), SCRIPT_FIELD(rank), SCRIPT_FIELD(icon),
               SCRIPT_FIELD(title), SCRIPT_FIELD(top), SCRIPT_FIELD(nextTitle), SCRIPT_FIELD(nextScore),
               SCRIPT_IMPLEMENTS(Game::IScoreEntry));

namespace
{
using BadgeTest::RatedScoreDisplay;
using Game::Badge;
using Game::BadgeService;
using QuellinEngine::GameObject;
using scriptrt::Ref;

std::string Utf8(Ref<System::String> s)
{
    return s == nullptr ? "<null>" : s->ToUTF8();
}

class BadgeServiceTest : public FoundationTest::FrameWorld
{
protected:
    Ref<BadgeService> Make() { return GameObject::New("Badges"_s)->AddComponent<BadgeService>(); }
    static Ref<RatedScoreDisplay> Shown(Ref<BadgeService> service, int32_t score)
    {
        Ref<RatedScoreDisplay> entry = RatedScoreDisplay::New();
        entry->score = score;
        entry->nextScore = -1;
        service->ShowBadge(entry);
        return entry;
    }
};

TEST_F(BadgeServiceTest, TheDefaultTableRatesScoresAndFillsTheNextBadge)
{
    struct Case
    {
        int32_t score;
        int32_t topBadge;
        int32_t badge;
        bool isTop;
        int32_t nextScore;
        const char* nextTitle;
    };
    const Case cases[] = {
        {-5, 14, 0, false, 200, "Ensign"},      // below every threshold: row 0
        {0, 14, 0, false, 200, "Ensign"},       //
        {199, 14, 0, false, 200, "Ensign"},     //
        {200, 14, 1, false, 500, "Lieutenant"}, // the threshold itself reaches the badge
        {999, 14, 2, false, 1000, "Captain"},   //
        {1000, 3, 3, true, 0, ""},              // the top badge: no next one
        {50000, 3, 3, true, 0, ""},             //
        {1000, 14, 3, false, 0, ""},            // no row 4 although 3 is not the top: nothing next
    };
    Ref<BadgeService> service = Make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "score " << c.score << " top " << c.topBadge);
        service->TopBadgeId = c.topBadge;
        EXPECT_EQ(service->GetBadgeForScore(c.score)->Id, c.badge);
        Ref<RatedScoreDisplay> entry = Shown(service, c.score);
        EXPECT_EQ(Utf8(entry->title), Utf8(service->GetBadge(c.badge)->Title));
        EXPECT_EQ(entry->top, c.isTop);
        EXPECT_EQ(entry->nextScore, c.nextScore);
        EXPECT_EQ(Utf8(entry->nextTitle), c.nextTitle);
    }
}

TEST_F(BadgeServiceTest, OfRowsWithEqualThresholdsTheLaterWinsAndIconsFollowTheNumber)
{
    Ref<BadgeService> service = Make();
    Ref<GameObject> anchor = GameObject::New("Anchor"_s);
    Ref<GameObject> wheel = GameObject::New("Wheel"_s);
    service->Badges = BadgeService::BadgeArray::New(3);
    (*service->Badges)[0] = Badge::Make(0, 0, "Deck"_s);
    (*service->Badges)[1] = Badge::Make(1, 100, "Early"_s);
    (*service->Badges)[2] = Badge::Make(2, 100, "Late"_s);
    (*service->Badges)[1]->Icon = anchor;
    (*service->Badges)[2]->Icon = wheel;
    service->TopBadgeId = 2;

    EXPECT_EQ(service->GetBadgeForScore(150)->Id, 2);
    Ref<RatedScoreDisplay> entry = Shown(service, 150);
    EXPECT_EQ(Utf8(entry->title), "Late");
    EXPECT_TRUE(entry->icon.object() == wheel.object());
    EXPECT_TRUE(entry->top);
    EXPECT_TRUE(service->GetBadgeIcon(1).object() == anchor.object());
    EXPECT_TRUE(service->GetBadgeIcon(0) == nullptr); // a row without a picture
    EXPECT_TRUE(service->GetBadgeIcon(7) == nullptr); // a number the table lacks
    EXPECT_TRUE(service->GetBadge(7) == nullptr);
}

// No language files here, so each term is its own text: a localized row's title becomes its term.
TEST_F(BadgeServiceTest, LocalizedTitlesFollowTheLanguageAndOthersKeepTheirs)
{
    Ref<GameObject> holder = GameObject::New("Badges"_s);
    holder->SetActive(false);
    Ref<BadgeService> service = holder->AddComponent<BadgeService>();
    struct Row
    {
        const char* title;
        const char* term; // null: no term
        bool localize;
        const char* titleAfterWaking;
    };
    const Row rows[] = {
        {"Deck hand", "badgeDeckHand", true, "badgeDeckHand"},
        {"Bosun", "badgeBosun", false, "Bosun"}, // a term but not localized
        {"Captain", nullptr, true, "Captain"},   // localized without a term keeps its title
        {"Admiral", "", true, "Admiral"},        // an empty term likewise
    };
    const int32_t count = static_cast<int32_t>(sizeof(rows) / sizeof(rows[0]));
    service->Badges = BadgeService::BadgeArray::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Badge> badge = Badge::Make(i, i * 100, System::String::FromUTF8(rows[i].title));
        badge->TitleTerm = rows[i].term == nullptr ? nullptr : System::String::FromUTF8(rows[i].term);
        badge->LocalizeTitle = rows[i].localize;
        (*service->Badges)[i] = badge;
    }
    holder->SetActive(true); // wakes the service
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(Utf8((*service->Badges)[i]->Title), rows[i].titleAfterWaking) << rows[i].title;
    EXPECT_EQ(Utf8(Shown(service, 0)->title), "badgeDeckHand") << "a display shows the localized title";

    // A change of language localizes again.
    (*service->Badges)[0]->Title = "stale"_s;
    (*service->Badges)[1]->Title = "Bosun"_s;
    Ref<Game::LocalizationService> language =
        QuellinEngine::ScriptableObject::CreateInstance<Game::LocalizationService>();
    Game::EventAggregator::Publish(language);
    EXPECT_EQ(Utf8((*service->Badges)[0]->Title), "badgeDeckHand");
    EXPECT_EQ(Utf8((*service->Badges)[1]->Title), "Bosun");
    QuellinEngine::Object::DestroyImmediate(language);
}
} // namespace
