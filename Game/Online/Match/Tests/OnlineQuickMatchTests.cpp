// OnlineQuickMatch as the room flow: what the host sends is outside input, so a budget or a level
// the game cannot use is refused with one warning and the value before stays.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Online/Match/OnlineQuickMatch.h"
#include "Game/Records/AppBootstrap.h"
#include "Tests/Support/LogRecorder.h"

namespace QuickMatchTest
{
using namespace BattleTest;
using Game::OnlineQuickMatch;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

class OnlineQuickMatchFlow : public BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        quick = GameObject::New("QuickMatch"_s)->AddComponent<OnlineQuickMatch>();
        state->matchInfo = Game::MatchInfo::New();
        state->matchInfo->levelSceneName = OnlineQuickMatch::DefaultLevel();
    }
    void TearDown() override
    {
        QuellinEngine::Object::DestroyImmediate(quick->get_gameObject());
        quick = nullptr;
        BattleScene::TearDown();
    }
    static inline Ref<OnlineQuickMatch> quick;
};

TEST_F(OnlineQuickMatchFlow, TheHostsBudgetIsTakenOnlyWithinTheGamesRange)
{
    struct Case
    {
        int32_t sent;
        int32_t kept;
    };
    for (const Case& c : {Case{450, 450}, Case{0, 600}, Case{-5, 600}, Case{OnlineQuickMatch::kMaxBudget + 1, 600},
                          Case{OnlineQuickMatch::kMaxBudget, OnlineQuickMatch::kMaxBudget}})
    {
        quick->budget = OnlineQuickMatch::kDefaultBudget;
        LogRecorder log;
        quick->SetMatchOption(c.sent);
        EXPECT_EQ(quick->budget, c.kept) << c.sent;
        EXPECT_EQ(quick->get_MatchOption(), c.kept) << "the host sends what it plays with";
        EXPECT_EQ(log.Count(kLogTypeWarning, "[online] quick match: the host's budget"), c.sent == c.kept ? 0u : 1u)
            << c.sent;
    }
}

TEST_F(OnlineQuickMatchFlow, OnlyAMapOfTheLevelTableIsChosen)
{
    struct Case
    {
        const char16_t* sent;
        const char16_t* kept;
    };
    for (const Case& c : {Case{u"VolcanoReach", u"VolcanoReach"}, Case{u"Menu", u"OpenSea"}, Case{u"Boot", u"OpenSea"},
                          Case{u"../OpenSea", u"OpenSea"}, Case{u"", u"OpenSea"}})
    {
        state->matchInfo->levelSceneName = OnlineQuickMatch::DefaultLevel();
        LogRecorder log;
        quick->SelectLevelByName(String::FromUTF16(c.sent));
        EXPECT_EQ(state->matchInfo->levelSceneName->ToUTF8(), String::FromUTF16(c.kept)->ToUTF8());
        const bool refused = std::u16string(c.sent) != std::u16string(c.kept);
        EXPECT_EQ(log.Count(kLogTypeWarning, "is no map of the level table"), refused ? 1u : 0u);
    }
}

TEST_F(OnlineQuickMatchFlow, ASideForAnEntryThisMatchHasNotIsIgnored)
{
    SetPlayers(2);
    quick->SetPlayerSide(1, 3);
    EXPECT_EQ(PlayerAt(1)->faction, 3);
    const int32_t first = PlayerAt(0)->faction;
    for (int32_t index : {-1, 2, 99})
        quick->SetPlayerSide(index, 4);
    EXPECT_EQ(PlayerAt(0)->faction, first);
    EXPECT_EQ(PlayerAt(1)->faction, 3);
}

TEST_F(OnlineQuickMatchFlow, WithoutItsSwitchTheQuickMatchStartsNothing)
{
    EXPECT_FALSE(quick->ReadPreferences());
    EXPECT_FALSE(OnlineQuickMatch::S().started);
}
} // namespace QuickMatchTest
