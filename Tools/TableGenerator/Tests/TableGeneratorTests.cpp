// The generator run as the build runs it, on copies of the real sources with one fault each: the
// build must stop with the file, line and column of the fault and leave no generated file behind.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Tools/TableGenerator/TableModel.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

void ReplaceOnce(const fs::path& p, const std::string& from, const std::string& to)
{
    std::string text = ReadText(p);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteText(p, text);
}

class TableGenerator : public testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tablegen-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "tables");
        fs::create_directories(dir / "contract");
        for (const auto& e : fs::directory_iterator(fs::path(QUELLIN_CONTENT_DIR) / "tables"))
            fs::copy_file(e.path(), dir / "tables" / e.path().filename());
        fs::copy_file(fs::path(QUELLIN_CONTENT_DIR) / "contract" / "names.json", dir / "contract" / "names.json");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the generator; its diagnostics land in `errors`.
    int Run()
    {
        const std::string cmd = std::string(QUELLIN_TABLEGEN) + " --schema " + (dir / "tables/schema.json").string() +
                                " --contract " + (dir / "contract/names.json").string() + " --csv-dir " +
                                (dir / "tables").string() + " --out " + (dir / "out").string() + " --prefix Game 2> " +
                                (dir / "errors.txt").string();
        const int status = std::system(cmd.c_str());
        errors = ReadText(dir / "errors.txt");
        return WEXITSTATUS(status);
    }
    bool AnyOutput() const
    {
        for (const char* f : {"GameNames.h", "GameTables.h", "GameTables.cpp", "GameCells.cpp"})
            if (fs::exists(dir / "out" / f))
                return true;
        return false;
    }

    fs::path dir;
    std::string errors;
};

TEST_F(TableGenerator, RealSourcesGenerateFourFilesAndNoErrors)
{
    ASSERT_EQ(Run(), 0) << errors;
    EXPECT_EQ(errors, "");
    const std::string cells = ReadText(dir / "out/GameCells.cpp");
    EXPECT_NE(cells.find("u\"Destroyer\"sv"), std::string::npos);
    EXPECT_NE(cells.find("u\"Number0\"sv"), std::string::npos);
    const std::string names = ReadText(dir / "out/GameNames.h");
    EXPECT_NE(names.find("enum class ShipType"), std::string::npos);
    // The central state's values: reals keep their point, groups become namespaces.
    EXPECT_NE(names.find("inline constexpr float SpeedPresets[] = {1.0f, 2.0f, 3.0f};"), std::string::npos) << names;
    EXPECT_NE(names.find("namespace PreferenceKeys\n{\ninline constexpr std::u16string_view Quality = u\""),
              std::string::npos);
    // An unchanged run rewrites nothing, so nothing recompiles.
    const auto stamp = fs::last_write_time(dir / "out/GameTables.cpp");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(fs::last_write_time(dir / "out/GameTables.cpp"), stamp);
}

// A designer's edit reaches the cells the game is compiled with; the data tests then read it
// back through ShipTable.Instance.
TEST_F(TableGenerator, AnEditedCellReachesTheGeneratedCells)
{
    ReplaceOnce(dir / "tables/ships.csv", "Destroyer,1,False,False,True,900,320,",
                "Destroyer,1,False,False,True,900,360,");
    ASSERT_EQ(Run(), 0) << errors;
    const std::string cells = ReadText(dir / "out/GameCells.cpp");
    EXPECT_NE(
        cells.find("u\"Destroyer\"sv, u\"1\"sv, u\"False\"sv, u\"False\"sv, u\"True\"sv, u\"900\"sv, u\"360\"sv,"),
        std::string::npos);
}

struct FaultCase
{
    const char* name;
    const char* file; // below the copied Content folder
    const char* from;
    const char* to;
    const char* where;   // "file:line:column" the message must start with, relative to the copy
    const char* message; // part of the message
};

class TableGeneratorFaults : public TableGenerator, public testing::WithParamInterface<FaultCase>
{
};

TEST_P(TableGeneratorFaults, StopsTheBuildNamingTheFault)
{
    const FaultCase& c = GetParam();
    ASSERT_EQ(Run(), 0) << errors; // outputs exist from a good run
    ReplaceOnce(dir / c.file, c.from, c.to);
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(errors.find((dir / c.where).string()), std::string::npos) << errors;
    EXPECT_NE(errors.find(": error: "), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_FALSE(AnyOutput()) << "a failed run must not leave tables behind";
}

const FaultCase kFaults[] = {
    {"ByteOrderMark", "tables/ships.csv", "Name,Tier", "\xEF\xBB\xBFName,Tier", "tables/ships.csv:1:1",
     "byte-order mark"},
    {"MissingCell", "tables/ships.csv", ",1\nCruiser", "\nCruiser", "tables/ships.csv:2:", "the row has 19 cells"},
    {"ExtraCell", "tables/weapons.csv", "Medium gun,2,", "Medium gun,x,2,",
     "tables/weapons.csv:3:", "the row has 19 cells"},
    {"DuplicateMapKey", "tables/maps.csv", "CoralStrait,coral_strait", "OpenSea,coral_strait", "tables/maps.csv:4:1",
     "already the key of the row on line 3"},
    {"NumericMapKey", "tables/maps.csv", "CoralStrait,coral_strait", "7Seas,coral_strait", "tables/maps.csv:4:1",
     "starts with a digit or a sign"},
    {"SignedMapKey", "tables/maps.csv", "CoralStrait,coral_strait", "-Coral,coral_strait", "tables/maps.csv:4:1",
     "starts with a digit or a sign"},
    {"CommaInMapKey", "tables/maps.csv", "CoralStrait,coral_strait", "\"Coral,Strait\",coral_strait",
     "tables/maps.csv:4:1", "contains a comma"},
    {"SpacedMapKey", "tables/maps.csv", "CoralStrait,coral_strait", " CoralStrait,coral_strait", "tables/maps.csv:4:1",
     "white space around it"},
    {"UnterminatedQuote", "tables/ships.csv", "\"0.5,0.5\",,,7,,0", "\"0.5,0.5,,,7,,0",
     "tables/ships.csv:8:", "unterminated quoted cell"},
    {"InvalidUtf8", "tables/weapons.csv", "Heavy gun", "Heavy \xC3(gun", "tables/weapons.csv:4:7", "invalid UTF-8"},
    {"MissingRow", "tables/aircraft.csv", "Fighter,1,60,20,5,False,0.5,0.5,5,1,400,150,0.2,4,0,0,180,35,60,0\n", "",
     "tables/aircraft.csv:5:1", "the file has 3 rows; AircraftTable has 4"},
    {"SharedColumnRetyped", "tables/schema.json", "\"name\": \"AchievementId\",\n          \"type\": \"integer\"",
     "\"name\": \"AchievementId\",\n          \"type\": \"real\"",
     "tables/schema.json:", "must have the name and type of MapTable column 2 (AchievementId)"},
    {"ColumnTypeChanged", "tables/schema.json", "\"name\": \"Speed\",\n          \"type\": \"integer\"",
     "\"name\": \"Speed\",\n          \"type\": \"real\"", "tables/schema.json:", "ShipTable column 6 (Speed)"},
    {"RowCountChanged", "tables/schema.json", "\"rows\": 7", "\"rows\": 8",
     "tables/schema.json:", "ShipTable must have 7 rows"},
    {"PrefixDrifts", "contract/names.json", "\"keyPrefix\": \"Number\"", "\"keyPrefix\": \"Kind\"",
     "contract/names.json:1:1", "must be the name of mission column 1"},
    {"MixedGameStateList", "contract/names.json", "\"speedPresets\": [\n      1.0,",
     "\"speedPresets\": [\n      \"slow\",",
     "contract/names.json:", "game-state entry \"speedPresets\" mixes texts with other values"},
    {"EmptyGameStateList", "contract/names.json",
     "\"defaultPlayerNames\": [\n      \"Player\",\n      \"Computer\"\n    ]", "\"defaultPlayerNames\": []",
     "contract/names.json:",
     "game-state entry \"defaultPlayerNames\" must be a text, a number, a non-empty list or an object"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TableGeneratorFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(TableGeneratorCsv, ReadsQuotesLineEndsAndPositions)
{
    std::vector<tablegen::CsvRecord> records;
    tablegen::Diagnostics faults;
    ASSERT_TRUE(tablegen::ParseCsv("a,\"b,\"\"c\"\"\"\r\n\r\n, é ,\n", "t.csv", records, faults));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "b,\"c\""}));
    EXPECT_EQ(records[1].line, 3);
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{"", " é ", ""}));
    EXPECT_EQ(records[1].columns, (std::vector<int>{1, 2, 6}));
    EXPECT_TRUE(faults.empty());
}
} // namespace
