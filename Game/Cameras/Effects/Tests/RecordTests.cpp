// The match record's fresh state and the battle result comparison.
#include <gtest/gtest.h>

#include <functional>

#include "Game/Cameras/Effects/BattleResultRecord.h"
#include "Game/Records/MatchInfo.h"

namespace EffectsTest
{
using Game::BattleResultRecord;
using scriptrt::Ref;

TEST(MatchInfo, ANewRecordHoldsOnlyDefaults)
{
    Ref<Game::MatchInfo> match = Game::MatchInfo::New();
    EXPECT_EQ(match->mode, 0);
    EXPECT_EQ(match->matchType, 0);
    EXPECT_EQ(match->factions, nullptr);
    EXPECT_EQ(match->sides, nullptr);
    EXPECT_FALSE(match->flagA);
    EXPECT_FALSE(match->kind);
    EXPECT_EQ(match->levelSceneName, nullptr);
    EXPECT_EQ(match->objectives, nullptr);
    EXPECT_EQ(match->resultKey, nullptr);
}

namespace
{
Ref<BattleResultRecord> Sample()
{
    Ref<BattleResultRecord> r = BattleResultRecord::New();
    r->levelKey = "narrows"_s;
    r->winnerName = "Captain"_s;
    r->isDraw = false;
    r->levelSceneName = "Narrows"_s;
    r->rounds = 7;
    r->roundLimit = 12;
    r->playerValue = 600;
    r->startTime = System::DateTime::FromTicks(638000000000000000, System::DateTimeKind::Utc);
    r->endTime = System::DateTime::FromTicks(638000000600000000, System::DateTimeKind::Utc);
    r->durationSeconds = 60;
    r->won = true;
    r->profileLevel = 3;
    r->score = 400;
    r->faction = 1;
    return r;
}
} // namespace

TEST(BattleResultRecord, SameResultComparesTheFieldsUpToTheDuration)
{
    struct Case
    {
        const char* change;
        std::function<void(BattleResultRecord&)> apply;
        bool same;
    };
    const std::vector<Case> cases = {
        {"nothing", [](BattleResultRecord&) {}, true},
        {"won", [](BattleResultRecord& r) { r.won = false; }, true},
        {"profile level, score and faction",
         [](BattleResultRecord& r) {
             r.profileLevel = 9;
             r.score = 1;
             r.faction = 3;
         },
         true},
        {"the start instant's kind only",
         [](BattleResultRecord& r) {
             r.startTime = System::DateTime::FromTicks(r.startTime.get_Ticks(), System::DateTimeKind::Local);
         },
         true},
        {"level key", [](BattleResultRecord& r) { r.levelKey = "open"_s; }, false},
        {"winner name null against text", [](BattleResultRecord& r) { r.winnerName = nullptr; }, false},
        {"level scene empty against text", [](BattleResultRecord& r) { r.levelSceneName = ""_s; }, false},
        {"draw", [](BattleResultRecord& r) { r.isDraw = true; }, false},
        {"rounds", [](BattleResultRecord& r) { r.rounds = 8; }, false},
        {"round limit", [](BattleResultRecord& r) { r.roundLimit = 20; }, false},
        {"player value", [](BattleResultRecord& r) { r.playerValue = 0; }, false},
        {"start", [](BattleResultRecord& r) { r.startTime = r.startTime.AddTicks(1); }, false},
        {"end", [](BattleResultRecord& r) { r.endTime = r.endTime.AddTicks(-1); }, false},
        {"duration", [](BattleResultRecord& r) { r.durationSeconds = 61; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        Ref<BattleResultRecord> a = Sample();
        Ref<BattleResultRecord> b = Sample();
        c.apply(*b);
        EXPECT_EQ(BattleResultRecord::SameResult(a, b), c.same);
        EXPECT_EQ(BattleResultRecord::SameResult(b, a), c.same);
    }
}

TEST(BattleResultRecord, TextsCompareNullToNullAsEqualButNullToEmptyAsDifferent)
{
    Ref<BattleResultRecord> a = BattleResultRecord::New();
    Ref<BattleResultRecord> b = BattleResultRecord::New();
    EXPECT_TRUE(BattleResultRecord::SameResult(a, b)) << "two fresh records: every text null";
    b->winnerName = ""_s;
    EXPECT_FALSE(BattleResultRecord::SameResult(a, b));
}

TEST(BattleResultRecord, AMissingRecordEqualsOnlyAnotherMissingOne)
{
    EXPECT_TRUE(BattleResultRecord::SameResult(nullptr, nullptr));
    EXPECT_FALSE(BattleResultRecord::SameResult(Sample(), nullptr));
    EXPECT_FALSE(BattleResultRecord::SameResult(nullptr, Sample()));
}
} // namespace EffectsTest
