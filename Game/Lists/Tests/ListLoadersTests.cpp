// The list loaders: captains, ship names and territories from their texts and from text assets in
// the resources; the cell parsers; what a malformed row, a header-only text and a missing asset
// leave in the central state; the real lists of Content/lists; and the random pick of a captain.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Foundation/GenericHelpers.h"
#include "Game/Lists/CaptListLoader.h"
#include "Game/Lists/ListCells.h"
#include "Game/Lists/ShipNamesListLoader.h"
#include "Game/Lists/TerritoryList.h"
#include "Game/Lists/Tests/ListsTestSupport.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/ListNames.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Class.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using namespace Game;
using ListsTest::RaisedClass;
using ListsTest::SourceText;
using scriptrt::Ref;

Ref<System::String> S(const std::string& utf8)
{
    return System::String::FromUTF8(utf8);
}

std::string U8(std::u16string_view text)
{
    return System::String::FromUTF16(text)->ToUTF8();
}

// The central state starts each test with no lists.
class ListLoaders : public testing::Test
{
protected:
    void SetUp() override
    {
        Ref<AppBootstrap> state = AppBootstrap::get_Instance();
        state->captainPool = nullptr;
        state->shipNames = nullptr;
        state->levels = nullptr;
    }
    Ref<AppBootstrap> State() { return AppBootstrap::get_Instance(); }
};

TEST_F(ListLoaders, ACaptainRowGivesFactionRatingNameFlagAndAFreshItemList)
{
    auto captains = CaptListLoader::Parse(
        "Faction,Rating,Name,Available\nBrevik,70,Astrid Nyhaug,TRUE\nCalmora, 35 ,\" Inés \",yes\n3,0,Otto,True\n"_s);
    ASSERT_EQ(captains->get_Length(), 3);
    Ref<ShipExtraData> first = (*captains)[0];
    EXPECT_EQ(first->nation, Faction::Brevik);
    EXPECT_EQ(int32_t(first->cost), 70);
    EXPECT_EQ(first->name->ToUTF8(), "Astrid Nyhaug");
    EXPECT_TRUE(first->available);
    ASSERT_NE(first->items, nullptr);
    EXPECT_EQ(first->items->get_Count(), 0);
    Ref<ShipExtraData> second = (*captains)[1];
    EXPECT_EQ(int32_t(second->cost), 35) << "white space around a rating is allowed";
    EXPECT_EQ(second->name->ToUTF8(), " Inés ") << "names stay as written";
    EXPECT_FALSE(second->available) << "\"yes\" is not true";
    EXPECT_EQ((*captains)[2]->nation, Faction::Calmora) << "a number is taken as the value";
    EXPECT_TRUE((*captains)[2]->available);
    EXPECT_NE(first->items, second->items);
    EXPECT_EQ(State()->captainPool, captains);
}

TEST_F(ListLoaders, AShipNameRowGivesFactionTypeAndName)
{
    auto names = ShipNamesListLoader::Parse("Faction,ShipType,Name\nDustan,TorpedoBoat,Mücke\n,Carrier,Nameless\n"_s);
    ASSERT_EQ(names->get_Length(), 2);
    EXPECT_EQ((*names)[0]->nation, Faction::Dustan);
    EXPECT_EQ((*names)[0]->shipTypeId, ShipType::TorpedoBoat);
    EXPECT_EQ((*names)[0]->shipName->ToUTF8(), "Mücke");
    EXPECT_EQ(int32_t((*names)[1]->nation), 0) << "an empty enumeration cell is 0";
    EXPECT_EQ(State()->shipNames, names);
}

TEST_F(ListLoaders, ATerritoryRowFillsTheLevelRecord)
{
    auto levels = TerritoryList::Parse(
        "T,M,G,I,S,N,Map,C,P,U\nCoral Strait,3, ,+75,-3,\"1,,3\",CoralStrait, TRUE ,9,\"Radar,,Flyover\"\n"_s);
    ASSERT_EQ(levels->get_Length(), 1);
    Ref<LevelRecord> level = (*levels)[0];
    EXPECT_EQ(level->levelKey->ToUTF8(), "Coral Strait");
    EXPECT_EQ(level->levelIndex, 3);
    EXPECT_EQ(level->column2, 0) << "the blank marker reads as 0";
    EXPECT_EQ(level->column3, 75);
    EXPECT_EQ(level->column4, -3);
    ASSERT_EQ(level->column5->get_Length(), 3);
    EXPECT_EQ(std::vector<int32_t>(level->column5->begin(), level->column5->end()), (std::vector<int32_t>{1, 0, 3}));
    EXPECT_EQ(level->sceneName->ToUTF8(), "CoralStrait");
    EXPECT_TRUE(level->column7);
    ASSERT_EQ(level->powerUpKinds->get_Length(), 3);
    EXPECT_EQ((*level->powerUpKinds)[0], PowerUpKind::Radar);
    EXPECT_EQ((*level->powerUpKinds)[1], PowerUpKind(0));
    EXPECT_EQ((*level->powerUpKinds)[2], PowerUpKind::Flyover);
    EXPECT_EQ(State()->levels, levels);
}

TEST_F(ListLoaders, CellParsersKeepTheirBlankRulesAndStrictness)
{
    struct Case
    {
        const char* what;
        std::function<int64_t()> parse;
        int64_t value;      // when nothing is raised
        const char* raises; // exception class, or ""
    };
    auto i = [](const char* t) { return [t] { return int64_t(ListCells::ParseInt(t ? S(t) : nullptr)); }; };
    auto r = [](const char* t) { return [t] { return int64_t(ListCells::ParseRating(S(t))); }; };
    auto b = [](const char* t) { return [t] { return int64_t(ListCells::ParseBool(t ? S(t) : nullptr)); }; };
    auto f = [](const char* t) { return [t] { return int64_t(ListCells::ParseFlag(t ? S(t) : nullptr)); }; };
    auto e = [](const char* t) { return [t] { return int64_t(ListCells::ParseEnum<Faction>(t ? S(t) : nullptr)); }; };
    auto l = [](const char* t) { return [t] { return int64_t(ListCells::ParseIntList(S(t))->get_Count()); }; };
    const Case cases[] = {
        {"int blank", i(" "), 0, ""},
        {"int empty", i(""), 0, ""},
        {"int null", i(nullptr), 0, ""},
        {"int signed with white space", i(" -12 "), -12, ""},
        {"int comma", i(","), 0, "System.FormatException"},
        {"int two spaces", i("  "), 0, "System.FormatException"},
        {"int fraction", i("1.5"), 0, "System.FormatException"},
        {"int too large", i("2147483648"), 0, "System.OverflowException"},
        {"rating empty", r(""), 0, "System.FormatException"},
        {"rating blank", r(" "), 0, "System.FormatException"},
        {"rating", r("99"), 99, ""},
        {"bool blank", b(" "), 0, ""},
        {"bool any case", b(" TRUE "), 1, ""},
        {"bool false", b("False"), 0, ""},
        {"bool yes", b("yes"), 0, "System.FormatException"},
        {"flag TRUE", f("TRUE"), 1, ""},
        {"flag white space", f(" true "), 1, ""},
        {"flag yes", f("yes"), 0, ""},
        {"flag empty", f(""), 0, ""},
        {"flag null", f(nullptr), 0, ""},
        {"enum blank", e(" "), 0, ""},
        {"enum comma", e(","), 0, ""},
        {"enum null", e(nullptr), 0, ""},
        {"enum name", e("Dustan"), int64_t(Faction::Dustan), ""},
        {"enum number", e("2"), 2, ""},
        {"enum wrong case", e("aldren"), 0, "System.ArgumentException"},
        {"enum unknown", e("Atlantis"), 0, "System.ArgumentException"},
        {"int list blank", l(" "), 0, ""},
        {"int list comma", l(","), 0, ""},
        {"int list empty parts", l("1,,3,"), 4, ""},
        {"int list bad part", l("1,x"), 0, "System.FormatException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int64_t value = -999;
        EXPECT_EQ(RaisedClass([&] { value = c.parse(); }), c.raises);
        if (*c.raises == '\0')
        {
            EXPECT_EQ(value, c.value);
        }
    }
    auto list = ListCells::ParseIntList("1,,3"_s)->ToArray();
    EXPECT_EQ(std::vector<int32_t>(list->begin(), list->end()), (std::vector<int32_t>{1, 0, 3}));
    EXPECT_EQ(RaisedClass([] { TerritoryList::ParsePowerUpList("Radar,Kraken"_s); }), "System.ArgumentException");
    auto types = TerritoryList::ParseShipTypeList("Carrier,,Transport"_s)->ToArray();
    EXPECT_EQ(std::vector<ShipType>(types->begin(), types->end()),
              (std::vector<ShipType>{ShipType::Carrier, ShipType(0), ShipType::Transport}));
}

// A malformed row stops the whole load: nothing is stored and the earlier list stays.
TEST_F(ListLoaders, AMalformedRowFailsTheLoadAndKeepsTheEarlierList)
{
    auto earlierCaptains = CaptListLoader::Parse("h\nAldren,50,Kept,TRUE\n"_s);
    auto earlierNames = ShipNamesListLoader::Parse("h\nAldren,Cruiser,Kept\n"_s);
    struct Case
    {
        const char* what;
        std::function<void()> load;
        const char* raises;
    };
    const Case cases[] = {
        {"three-cell captain row", [] { CaptListLoader::Parse("h\nAldren,50,Ashby,TRUE\nAldren,50,Short\n"_s); },
         "System.IndexOutOfRangeException"},
        {"empty captain rating", [] { CaptListLoader::Parse("h\nAldren,,Ashby,TRUE\n"_s); }, "System.FormatException"},
        {"unknown captain faction", [] { CaptListLoader::Parse("h\nAtlantis,50,Ashby,TRUE\n"_s); },
         "System.ArgumentException"},
        {"an empty line is a one-cell row", [] { CaptListLoader::Parse("h\nAldren,50,Ashby,TRUE\n\n"_s); },
         "System.IndexOutOfRangeException"},
        {"empty captain text has no header to drop", [] { CaptListLoader::Parse(""_s); },
         "System.ArgumentOutOfRangeException"},
        {"unknown ship type", [] { ShipNamesListLoader::Parse("h\nAldren,Galleon,Kestrel\n"_s); },
         "System.ArgumentException"},
        {"two-cell ship-name row", [] { ShipNamesListLoader::Parse("h\nAldren,Cruiser\n"_s); },
         "System.IndexOutOfRangeException"},
        {"empty ship-name text", [] { ShipNamesListLoader::Parse(""_s); }, "System.ArgumentOutOfRangeException"},
        {"null text", [] { ShipNamesListLoader::Parse(nullptr); }, "System.NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RaisedClass(c.load), c.raises);
        EXPECT_EQ(State()->captainPool, earlierCaptains);
        EXPECT_EQ(State()->shipNames, earlierNames);
    }
}

TEST_F(ListLoaders, ANineCellTerritoryRowFailsAtColumnNineAfterColumnsZeroToSevenWereRead)
{
    auto cells = scriptrt::Array<Ref<System::String>>::New(9);
    const char* texts[] = {"Inner Cape", "2", "4", "60", "4", "0,1", "InnerCape", "false", "0"};
    for (int32_t c = 0; c < 9; ++c)
        (*cells)[c] = S(texts[c]);
    Ref<LevelRecord> record = LevelRecord::New();
    EXPECT_EQ(RaisedClass([&] { TerritoryList::FillRecord(record, cells); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(record->levelKey->ToUTF8(), "Inner Cape");
    EXPECT_EQ(record->levelIndex, 2);
    EXPECT_EQ(record->column4, 4);
    EXPECT_EQ(record->column5->get_Length(), 2);
    EXPECT_EQ(record->sceneName->ToUTF8(), "InnerCape");
    EXPECT_FALSE(record->column7);
    EXPECT_EQ(record->powerUpKinds, nullptr);
    // Through Parse the same row stores nothing.
    EXPECT_EQ(RaisedClass([] { TerritoryList::Parse("h\nInner Cape,2,4,60,4,\"0,1\",InnerCape,false,0\n"_s); }),
              "System.IndexOutOfRangeException");
    EXPECT_EQ(State()->levels, nullptr);
}

TEST_F(ListLoaders, AHeaderOnlyTextStoresAnEmptyList)
{
    auto captains = CaptListLoader::Parse("Faction,Rating,Name,Available\n"_s);
    auto names = ShipNamesListLoader::Parse("Faction,ShipType,Name"_s);
    auto levels = TerritoryList::Parse("T,M,G,I,S,N,Map,C,P,U\r\n"_s);
    for (int32_t length : {captains->get_Length(), names->get_Length(), levels->get_Length()})
        EXPECT_EQ(length, 0);
    EXPECT_EQ(State()->captainPool, captains);
    EXPECT_EQ(State()->shipNames, names);
    EXPECT_EQ(State()->levels, levels);
}

// The loaders read their text assets from the resources under the contract's names.
class ListAssets : public ListLoaders
{
protected:
    void SetUp() override
    {
        ListLoaders::SetUp();
        m_Manager = static_cast<ResourceManager*>(
            Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Manager);
        m_Holder = QuellinEngine::GameObject::New("Lists"_s);
    }
    void TearDown() override
    {
        QuellinEngine::Object::DestroyImmediate(m_Holder);
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        Object::Destroy(m_Manager);
        for (::TextAsset* asset : m_Texts)
            Object::Destroy(asset);
    }
    void AddText(std::u16string_view resource, const std::string& contents)
    {
        auto* asset =
            static_cast<::TextAsset*>(Object::Produce(TypeOf<::TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScriptDontDirty(EngineString(contents));
        m_Manager->AddResource(U8(resource).c_str(), asset->GetInstanceID());
        m_Texts.push_back(asset);
    }

    ResourceManager* m_Manager = nullptr;
    std::vector<::TextAsset*> m_Texts;
    Ref<QuellinEngine::GameObject> m_Holder;
};

TEST_F(ListAssets, StartLoadsTheListsFromTheirTextAssets)
{
    AddText(ListNames::CaptainsResource, "Faction,Rating,Name,Available\r\nAldren,62,Thomas Wrexley,TRUE\r\n");
    AddText(ListNames::ShipNamesResource, "Faction,ShipType,Name\nBrevik,Carrier,Nordlys\n");
    AddText(ListNames::TerritoriesResource, "T,M,G,I,S,N,Map,C,P,U\nHarbour,0,2,40,3,1,Training,TRUE,1,Repair\n");
    LogRecorder log;
    m_Holder->AddComponent<CaptListLoader>()->Start();
    m_Holder->AddComponent<ShipNamesListLoader>()->Start();
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    ASSERT_NE(State()->captainPool, nullptr);
    ASSERT_EQ(State()->captainPool->get_Length(), 1);
    EXPECT_EQ((*State()->captainPool)[0]->name->ToUTF8(), "Thomas Wrexley");
    ASSERT_EQ(State()->shipNames->get_Length(), 1);
    EXPECT_EQ((*State()->shipNames)[0]->shipName->ToUTF8(), "Nordlys");
    // Nothing loads the territories at start; Load does when asked.
    EXPECT_EQ(State()->levels, nullptr);
    ASSERT_NE(TerritoryList::Load(), nullptr);
    EXPECT_EQ((*State()->levels)[0]->sceneName->ToUTF8(), "Training");
}

TEST_F(ListAssets, AMissingAssetLogsTheListsErrorAndKeepsTheEarlierList)
{
    auto earlierCaptains = CaptListLoader::Parse("h\nAldren,50,Kept,TRUE\n"_s);
    auto earlierNames = ShipNamesListLoader::Parse("h\nAldren,Cruiser,Kept\n"_s);
    LogRecorder log;
    EXPECT_EQ(m_Holder->AddComponent<CaptListLoader>()->Load(), nullptr);
    EXPECT_EQ(m_Holder->AddComponent<ShipNamesListLoader>()->Load(), nullptr);
    EXPECT_EQ(TerritoryList::Load(), nullptr);
    const std::vector<std::string> errors = {U8(ListNames::CaptainsError), U8(ListNames::ShipNamesError),
                                             U8(ListNames::TerritoriesError)};
    for (const std::string& error : errors)
        EXPECT_EQ(log.Count(kLogTypeError, error), 1u) << error;
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(State()->captainPool, earlierCaptains);
    EXPECT_EQ(State()->shipNames, earlierNames);
    EXPECT_EQ(State()->levels, nullptr);
}

// The lists the content builder puts into the resources parse without an error and keep their
// promises: every faction has two captains or more, every faction and ship type two names or more.
TEST_F(ListLoaders, TheRealListsParseClean)
{
    auto captains = CaptListLoader::Parse(S(SourceText("Content/lists/captains.csv")));
    auto names = ShipNamesListLoader::Parse(S(SourceText("Content/lists/shipnames.csv")));
    auto levels = TerritoryList::Parse(S(SourceText("Content/lists/territories.csv")));
    ASSERT_GT(captains->get_Length(), 0);
    ASSERT_GT(names->get_Length(), 0);
    ASSERT_GT(levels->get_Length(), 0);

    std::map<int32_t, int> captainsOf;
    for (Ref<ShipExtraData> c : *captains)
    {
        ++captainsOf[int32_t(c->nation)];
        EXPECT_GE(int32_t(c->cost), 0);
        EXPECT_LE(int32_t(c->cost), 100);
        EXPECT_GT(c->name->get_Length(), 0);
    }
    std::map<std::pair<int32_t, int32_t>, int> namesOf;
    std::set<std::string> distinct;
    for (Ref<ShipNameData> n : *names)
    {
        ++namesOf[{int32_t(n->nation), int32_t(n->shipTypeId)}];
        EXPECT_TRUE(distinct.insert(n->shipName->ToUTF8()).second) << n->shipName->ToUTF8();
    }
    for (Faction f : {Faction::Aldren, Faction::Brevik, Faction::Calmora, Faction::Dustan})
    {
        EXPECT_GE(captainsOf[int32_t(f)], 2) << int32_t(f);
        for (int32_t t = int32_t(ShipType::Destroyer); t <= int32_t(ShipType::Transport); ++t)
            EXPECT_GE((namesOf[{int32_t(f), t}]), 2) << int32_t(f) << " " << t;
    }
    EXPECT_EQ(captainsOf.count(0), 0u);
    for (Ref<LevelRecord> level : *levels)
        EXPECT_GT(level->sceneName->get_Length(), 0);
}

// As the ship factory picks a captain: the pool's captains of one faction, then a random one.
TEST_F(ListLoaders, RandomElementPicksACaptainOfTheFaction)
{
    CaptListLoader::Parse(S(SourceText("Content/lists/captains.csv")));
    auto ofBrevik = System::Collections::Generic::List<Ref<ShipExtraData>>::New();
    for (Ref<ShipExtraData> c : *State()->captainPool)
        if (c->nation == Faction::Brevik)
            ofBrevik->Add(c);
    ASSERT_GE(ofBrevik->get_Count(), 3);
    std::set<System::Object*> drawn;
    for (int i = 0; i < 200; ++i)
    {
        Ref<ShipExtraData> captain = ListUtility::RandomElement(ofBrevik->ToArray());
        ASSERT_NE(captain, nullptr);
        EXPECT_EQ(captain->nation, Faction::Brevik);
        drawn.insert(captain.object());
    }
    EXPECT_EQ(drawn.count(ofBrevik->get_Item(ofBrevik->get_Count() - 1).object()), 0u) << "the last is never drawn";
    EXPECT_GT(drawn.size(), 1u);
    scriptrt::GCCollect();
    EXPECT_EQ((*State()->captainPool)[0]->nation, Faction::Aldren);
}
} // namespace

namespace
{
// The names contract lists the game-value types by their full names; each names a class of the
// game's image, so the JSON front end can look them up by the contract's text.
TEST(ListsContract, TheValueTypesTheContractNamesExist)
{
    const std::string contract = SourceText("Content/contract/names.json");
    const scriptrt::Image* image = scriptrt::ImageFromName("Assembly-CSharp");
    ASSERT_NE(image, nullptr);
    for (const char* name :
         {"BoolValue", "DoubleValue", "FloatValue", "IntValue", "TextValue", "Vector2Value", "Vector3Value"})
    {
        EXPECT_NE(contract.find(std::string("\"Game.") + name + "\""), std::string::npos) << name;
        EXPECT_NE(scriptrt::ClassFromName(image, "Game", name), nullptr) << name;
    }
    // The lists' texts reach the code unchanged.
    EXPECT_NE(contract.find("\"resource\": \"" + U8(ListNames::CaptainsResource) + "\""), std::string::npos);
    EXPECT_NE(contract.find("\"cellQuote\": \"\\\"\\\"\""), std::string::npos);
    EXPECT_EQ(U8(ListNames::CellQuote), "\"\"");
}
} // namespace
