// The game's seven tables as the build generated them from Content/tables: they build without an
// error line, keep the invariants their readers rely on, and make sense to play with. A designer's
// edit that breaks any of this fails here before it reaches a battle.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Generated/GameTables.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

namespace Game::GameCells
{
extern const std::u16string_view ShipTableCells[];
}

namespace
{
using namespace Game;
using scriptrt::Ref;
using System::String;

constexpr int32_t kFleetBudget = 600;

std::string Utf8(Ref<String> s)
{
    return s ? s->ToUTF8() : std::string();
}

Ref<String> PrefixKey(int32_t kind)
{
    return String::Concat(String::FromUTF16(GameNames::KeyPrefix), scriptrt::FormatInt(kind));
}

template<class L>
int32_t Count(const Ref<L>& list)
{
    return list->get_Count();
}

// The level a number of points reaches, as the player level functions scan the ladder.
int32_t LevelFor(int32_t points)
{
    auto rows = PlayerLevelTable::get_Instance()->rows;
    int32_t level = rows->get_Item(0)->Level;
    for (int32_t i = 1; i < rows->get_Count() && rows->get_Item(i)->Points <= points; ++i)
        level = rows->get_Item(i)->Level;
    return level;
}

class GameTables : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        LogRecorder log;
        AircraftTable::get_Instance();
        PlayerLevelTable::get_Instance();
        MapTable::get_Instance();
        ShipTable::get_Instance();
        MissionTable::get_Instance();
        WeaponTable::get_Instance();
        AchievementTable::get_Instance();
        buildLines() = log.Messages();
    }
    static std::vector<std::string>& buildLines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
};

TEST_F(GameTables, AllSevenBuildWithoutAnErrorLine)
{
    EXPECT_EQ(buildLines(), std::vector<std::string>{});
    EXPECT_EQ(AircraftTable::get_Instance()->rows->get_Count(), 4);
    EXPECT_EQ(PlayerLevelTable::get_Instance()->rows->get_Count(), 100);
    EXPECT_EQ(MapTable::get_Instance()->rows->get_Count(), 29);
    EXPECT_EQ(ShipTable::get_Instance()->rows->get_Count(), 7);
    EXPECT_EQ(MissionTable::get_Instance()->rows->get_Count(), 53);
    EXPECT_EQ(WeaponTable::get_Instance()->rows->get_Count(), 15);
    EXPECT_EQ(AchievementTable::get_Instance()->rows->get_Count(), 76);
}

TEST_F(GameTables, LevelPointsAscendAndTheLadderReachesLevelOneHundred)
{
    auto rows = PlayerLevelTable::get_Instance()->rows;
    for (int32_t i = 0; i < rows->get_Count(); ++i)
    {
        const int32_t level = i + 1;
        EXPECT_EQ(rows->get_Item(i)->Level, level);
        EXPECT_EQ(rows->get_Item(i)->Points, int32_t(std::lround(50.0 * std::pow(level - 1, 1.6))));
        if (i > 0)
        {
            EXPECT_GT(rows->get_Item(i)->Points, rows->get_Item(i - 1)->Points);
        }
    }
    EXPECT_EQ(LevelFor(-5), rows->get_Item(0)->Level); // below row 0 still row 0's level
    EXPECT_EQ(LevelFor(rows->get_Item(99)->Points), 100);
    EXPECT_EQ(LevelFor(rows->get_Item(99)->Points - 1), 99);
    EXPECT_EQ(LevelFor(INT32_MAX), 100);
}

TEST_F(GameTables, ShipsRunByTypeIdAndNameOnlyExistingWeaponsAndAircraft)
{
    const char* typeNames[] = {"Destroyer", "Cruiser",   "Battleship", "TorpedoBoat",
                               "Carrier",   "Submarine", "Transport"};
    auto ships = ShipTable::get_Instance()->rows;
    LogRecorder log;
    for (int32_t id = 1; id <= 7; ++id)
    {
        Ref<ShipRow> ship = ships->get_Item(id - 1);
        SCOPED_TRACE(Utf8(ship->Name));
        std::string plain = Utf8(ship->Name);
        plain.erase(std::remove(plain.begin(), plain.end(), ' '), plain.end());
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), typeNames[id - 1],
                               typeNames[id - 1] + std::strlen(typeNames[id - 1]),
                               [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            << "ship type " << id << " is " << typeNames[id - 1];
        EXPECT_GE(Count(ship->MountIconY), Count(ship->MountIconX));
        EXPECT_GE(Count(ship->AirIconY), Count(ship->AirIconX));
        EXPECT_EQ(Count(ship->MountClasses), Count(ship->Weapons));
        EXPECT_EQ(Count(ship->MountAngles), Count(ship->Weapons));
        for (int32_t i = 0; i < Count(ship->Weapons); ++i)
        {
            const int32_t kind = ship->Weapons->get_Item(i);
            if (kind == 0)
                continue;
            Ref<WeaponRow> weapon = WeaponTable::get_Instance()->GetTypedRow(PrefixKey(kind));
            ASSERT_TRUE(weapon != nullptr) << kind;
            EXPECT_EQ(weapon->SizeClass, ship->MountClasses->get_Item(i)) << "mount " << i << " holds weapon " << kind;
        }
        for (int32_t i = 0; i < Count(ship->Aircraft); ++i)
            EXPECT_TRUE(AircraftTable::get_Instance()->GetTypedRow(PrefixKey(ship->Aircraft->get_Item(i))) != nullptr);
        EXPECT_GE(Count(ship->AirIconX), Count(ship->Aircraft) > 0 ? 1 : 0);
    }
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().message;
    // The kinds the ship factory swaps in for locked ones exist too.
    for (int32_t kind : {1, 2, 3, 15})
        EXPECT_TRUE(WeaponTable::get_Instance()->GetTypedRow(PrefixKey(kind)) != nullptr);
    EXPECT_TRUE(AircraftTable::get_Instance()->GetTypedRow(PrefixKey(3)) != nullptr);
}

TEST_F(GameTables, WeaponAndAircraftKindsSitAtKindMinusOne)
{
    auto weapons = WeaponTable::get_Instance();
    for (int32_t kind = 1; kind <= 15; ++kind)
    {
        Ref<WeaponRow> w = weapons->GetTypedRow(PrefixKey(kind));
        ASSERT_TRUE(w != nullptr);
        EXPECT_EQ(w.object(), weapons->rows->get_Item(kind - 1).object());
        EXPECT_GE(w->Range, 800.0f);
        EXPECT_LE(w->Range, 4000.0f);
    }
    auto aircraft = AircraftTable::get_Instance();
    for (int32_t kind = 1; kind <= 4; ++kind)
        EXPECT_EQ(aircraft->GetTypedRow(PrefixKey(kind)).object(), aircraft->rows->get_Item(kind - 1).object());
}

TEST_F(GameTables, MissionsFillAtMostTwelvePlacesPerLineOnExistingMaps)
{
    auto missions = MissionTable::get_Instance()->rows;
    auto maps = MapTable::get_Instance();
    std::set<std::pair<int32_t, int32_t>> numberAndMode;
    LogRecorder log;
    for (int32_t r = 0; r < missions->get_Count(); ++r)
    {
        Ref<MissionRow> m = missions->get_Item(r);
        SCOPED_TRACE(Utf8(m->MissionName));
        Ref<System::Collections::Generic::List<int32_t>> lines[] = {
            m->Transports, m->Destroyers, m->Cruisers, m->Submarines, m->Battleships, m->Carriers, m->TorpedoBoats};
        for (auto& l : lines)
            EXPECT_GE(Count(l), 3);
        for (int32_t line = 0; line < 3; ++line)
        {
            int32_t ships = 0;
            for (auto& l : lines)
                ships += l->get_Count() > line ? l->get_Item(line) : 0;
            EXPECT_LE(ships, 12) << "line " << line;
        }
        EXPECT_TRUE(m->Mode == 1 || m->Mode == 2);
        EXPECT_TRUE(maps->GetTypedRow(m->Map) != nullptr) << Utf8(m->Map);
        EXPECT_TRUE(numberAndMode.emplace(m->Number, m->Mode).second);
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(GameTables, MapsUnlockByExistingAchievementsAndUseModeMembers)
{
    std::set<int32_t> achievementIds;
    auto achievements = AchievementTable::get_Instance()->rows;
    for (int32_t i = 0; i < achievements->get_Count(); ++i)
        achievementIds.insert(achievements->get_Item(i)->AchievementId);
    auto maps = MapTable::get_Instance()->rows;
    int32_t listed = 0;
    for (int32_t r = 0; r < maps->get_Count(); ++r)
    {
        Ref<MapRow> m = maps->get_Item(r);
        SCOPED_TRACE(Utf8(m->Scene));
        EXPECT_TRUE(m->AchievementId == -1 || achievementIds.count(m->AchievementId));
        EXPECT_TRUE(m->Mode == int32_t(MapMode::Solo) || m->Mode == int32_t(MapMode::Versus));
        EXPECT_EQ(Utf8((*MapTable::get_Instance()->keys)[r]), Utf8(m->Scene));
        EXPECT_GE(std::max(m->ExtentX, m->ExtentZ), 6000.0f);
        EXPECT_LE(std::max(m->ExtentX, m->ExtentZ), 10000.0f);
        listed += m->Kind == 2;
    }
    EXPECT_EQ(listed, 6);
    EXPECT_EQ(maps->get_Item(1)->Kind, 2); // the default map is listed too
}

TEST_F(GameTables, AchievementsCoverEveryProgressTypeAndTheIdsTheGameTests)
{
    auto rows = AchievementTable::get_Instance()->rows;
    std::set<int32_t> ids, types;
    int32_t ranks = 0;
    for (int32_t i = 0; i < rows->get_Count(); ++i)
    {
        Ref<AchievementRow> a = rows->get_Item(i);
        EXPECT_EQ(a->Position, i);
        EXPECT_TRUE(ids.insert(a->AchievementId).second) << "id " << a->AchievementId << " twice";
        types.insert(a->ProgressType);
        ranks += a->Category == 5;
        EXPECT_GT(a->Goal, 0);
        EXPECT_FALSE(Utf8(a->Title).empty());
    }
    for (int32_t id : {2, 3, 4, 5, 12, 100, 200, 300, 301, 302, 303, 700, 701, 702, 800, 801, 802, 900, 901, 902, 903})
        EXPECT_TRUE(ids.count(id)) << "achievement " << id << " is tested by the game";
    for (int32_t t = 0; t <= 27; ++t)
        EXPECT_TRUE(types.count(t)) << "progress type " << t;
    EXPECT_GE(ranks, 1);
}

TEST_F(GameTables, SharedColumnsHaveOneNameAndTypeAndThePrefixIsMissionColumnOne)
{
    struct Pair
    {
        const DataRowSchema& a;
        int32_t ca;
        const DataRowSchema& b;
        int32_t cb;
    };
    const Pair pairs[] = {
        {AircraftRow::Schema(), 0, ShipRow::Schema(), 0},     {AircraftRow::Schema(), 0, WeaponRow::Schema(), 0},
        {AircraftRow::Schema(), 1, ShipRow::Schema(), 1},     {AircraftRow::Schema(), 1, WeaponRow::Schema(), 1},
        {AircraftRow::Schema(), 2, WeaponRow::Schema(), 2},   {AircraftRow::Schema(), 3, WeaponRow::Schema(), 4},
        {AircraftRow::Schema(), 4, WeaponRow::Schema(), 6},   {AircraftRow::Schema(), 5, WeaponRow::Schema(), 13},
        {AircraftRow::Schema(), 8, WeaponRow::Schema(), 14},  {AircraftRow::Schema(), 17, WeaponRow::Schema(), 16},
        {AircraftRow::Schema(), 19, WeaponRow::Schema(), 17}, {AircraftRow::Schema(), 6, ShipRow::Schema(), 15},
        {AircraftRow::Schema(), 7, ShipRow::Schema(), 16},    {AircraftRow::Schema(), 9, ShipRow::Schema(), 18},
        {MapRow::Schema(), 2, AchievementRow::Schema(), 5},   {MapRow::Schema(), 3, MissionRow::Schema(), 18},
    };
    for (const Pair& p : pairs)
    {
        EXPECT_EQ(p.a.columns[p.ca].name, p.b.columns[p.cb].name);
        EXPECT_EQ(p.a.columns[p.ca].type, p.b.columns[p.cb].type);
        EXPECT_EQ(p.a.columns[p.ca].error, p.b.columns[p.cb].error);
    }
    EXPECT_EQ(MissionRow::Schema().columns[1].name, GameNames::KeyPrefix);
}

TEST_F(GameTables, TheCheapestFleetFitsTheBudgetAndEveryTypeCanBeBought)
{
    auto ships = ShipTable::get_Instance()->rows;
    std::vector<int32_t> scores;
    for (int32_t i = 0; i < ships->get_Count(); ++i)
        scores.push_back(ships->get_Item(i)->Score);
    std::sort(scores.begin(), scores.end());
    EXPECT_EQ(scores.front(), 60);
    EXPECT_EQ(scores.back(), 300);
    // A legal fleet has at least three ships of different types.
    EXPECT_LE(scores[0] + scores[1] + scores[2], kFleetBudget);
    // The dearest ship fits with the cheapest two beside it, so no type is out of reach.
    EXPECT_LE(scores.back() + scores[0] + scores[1], kFleetBudget);
    // And no fleet of the cheapest ship alone runs past a full grid line.
    EXPECT_LE(kFleetBudget / scores.front(), 12);
}

TEST_F(GameTables, TheDefaultMapIsRowOneAndFoundByItsKey)
{
    auto maps = MapTable::get_Instance();
    Ref<String> key = (*maps->keys)[1];
    LogRecorder log;
    EXPECT_EQ(maps->GetTypedRow(key).object(), maps->rows->get_Item(1).object());
    EXPECT_EQ(Utf8(key), "OpenSea");
    EXPECT_TRUE(log.lines.empty());
}
} // namespace

namespace
{
// A designer's typo in a real column: one error line at first use, naming the column and the cell.
TEST_F(GameTables, ATypoInARealColumnLogsOneLineNamingColumnAndCell)
{
    const int32_t columns = ShipRow::Schema().columnCount;
    auto cells = scriptrt::Array<Ref<String>>::New(columns);
    Ref<ShipRow> destroyer = ShipTable::get_Instance()->rows->get_Item(0);
    for (int32_t c = 0; c < columns; ++c) // the destroyer's cells as ships.csv holds them
        (*cells)[c] = String::FromUTF16(GameCells::ShipTableCells[c]);
    (*cells)[6] = "12.x"_s;
    LogRecorder log;
    Ref<ShipRow> row = scriptrt::New<ShipRow>();
    row->ctor(cells);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message, "Column Speed: \"12.x\" is not a whole number.");
    EXPECT_EQ(row->Speed, 0);
    EXPECT_EQ(row->HullPoints, destroyer->HullPoints);
}

// Generated sources live in the build folder only; the work tree shows none of them.
TEST(GameTablesSources, GitStatusShowsNoGeneratedFile)
{
    const std::string cmd = std::string("git -C \"") + QUELLIN_SOURCE_DIR + "\" status --porcelain 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        GTEST_SKIP() << "no git";
    std::string out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pclose(pipe) != 0)
        GTEST_SKIP() << "not a git work tree";
    for (const char* generated : {"Generated/", "GameTables.h", "GameTables.cpp", "GameCells.cpp", "GameNames.h",
                                  "MiniTables.h", "MiniTables.cpp", "MiniCells.cpp", "MiniNames.h"})
        EXPECT_EQ(out.find(generated), std::string::npos) << out;
}
} // namespace

namespace
{
TEST(GameTablesImage, TheTablesAreInTheGameImageAndTileTheirObjects)
{
    const scriptrt::Image* image = scriptrt::ImageFromName("Assembly-CSharp");
    ASSERT_NE(image, nullptr);
    for (const char* name : {"GeneratedDataRow", "GeneratedDataTable", "ShipRow", "ShipTable", "ShipKey", "MapKey",
                             "AchievementTable", "ShipType", "Faction", "PowerUpKind", "MapMode"})
        EXPECT_NE(scriptrt::ClassFromName(image, "Game", name), nullptr) << name;
    for (const scriptrt::ClassInfo* k : scriptrt::AllClasses())
        if (k->image == image)
        {
            EXPECT_EQ(k->layoutProblem, nullptr) << scriptrt::ClassGetFullName(k) << ": " << k->layoutProblem;
        }
}
} // namespace

namespace
{
template<class E>
Ref<System::Type> EnumType()
{
    return Ref<System::Type>(scriptrt::ClassGetTypeObject(ScriptClassOf(static_cast<E*>(nullptr))));
}

// The key enumerations carry the key texts themselves, so reflection parses a scene name too.
TEST(GameTablesKeys, KeyEnumerationsParseTheirKeyTexts)
{
    Ref<System::Object> openSea = System::Enum::Parse(EnumType<MapKey>(), "OpenSea"_s);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(openSea), 1);
    auto names = System::Enum::GetNames(EnumType<WeaponKey>());
    ASSERT_EQ(names->get_Length(), 15);
    EXPECT_EQ(Utf8((*names)[0]), "Number1");
    EXPECT_EQ(int32_t(WeaponKey::Number15), 14);
}

// The two-column level row compares the two names in turn and builds no map.
TEST(GameTablesKeys, TheLevelRowFindsItsTwoColumnsWithoutAMap)
{
    Ref<PlayerLevelRow> row = PlayerLevelTable::get_Instance()->rows->get_Item(2);
    EXPECT_EQ(Utf8(row->GetStringData("Points"_s)), std::to_string(row->Points));
    EXPECT_EQ(Utf8(row->GetStringData("Level"_s)), "3");
    EXPECT_EQ(Utf8(row->GetStringData("level"_s)), "");
    EXPECT_EQ(PlayerLevelRow::Schema().nameMapBuilds, 0);
    EXPECT_EQ(Utf8(row->ToString()), "Points=" + std::to_string(row->Points) + "; Level=3; ");
}
} // namespace
