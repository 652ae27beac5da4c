// The bound list loaders over frames: nothing is stored in the first frame, the captain and
// ship-name lists on the second, the territories only when Load is called; a missing asset logs
// the list's error and stores nothing; and the entries match the plain loaders' from the same
// assets (the project's own lists).
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Game/Lists/Bound/BoundListLoaders.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/ListNames.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/String.h"

namespace
{
using namespace Game;
using scriptrt::Ref;

std::string U8(std::u16string_view text)
{
    return System::String::FromUTF16(text)->ToUTF8();
}

std::string SourceText(const std::string& relative)
{
    std::ifstream file(std::string(QUELLIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

const char* const kCaptains = "Faction,Rating,Name,Available\r\nAldren,62,Thomas Wrexley,TRUE\r\n";
const char* const kShipNames = "Faction,ShipType,Name\nBrevik,Carrier,Nordlys\n";
const char* const kTerritories = "T,M,G,I,S,N,Map,C,P,U\nHarbour,0,2,40,3,1,Training,TRUE,1,Repair\n";

// Frames on the virtual clock, the central state without lists, and a resource manager that
// holds the text assets a test adds.
class BoundListLoaders : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        ClearLists();
        m_Manager = static_cast<ResourceManager*>(
            Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Manager);
        m_Holder = QuellinEngine::GameObject::New("Lists"_s);
    }
    void TearDown() override
    {
        m_Holder = nullptr;
        FrameWorld::TearDown();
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
    void AddAllTexts()
    {
        AddText(ListNames::CaptainsResource, kCaptains);
        AddText(ListNames::ShipNamesResource, kShipNames);
        AddText(ListNames::TerritoriesResource, kTerritories);
    }
    Ref<AppBootstrap> State() { return AppBootstrap::get_Instance(); }
    void ClearLists()
    {
        State()->captainPool = nullptr;
        State()->shipNames = nullptr;
        State()->levels = nullptr;
    }

    ResourceManager* m_Manager = nullptr;
    std::vector<::TextAsset*> m_Texts;
    Ref<QuellinEngine::GameObject> m_Holder;
};

// Which list of the central state a loader fills.
struct Lists
{
    bool captains, shipNames, levels;
};

Lists Stored(Ref<AppBootstrap> state)
{
    return {state->captainPool != nullptr, state->shipNames != nullptr, state->levels != nullptr};
}

TEST_F(BoundListLoaders, TheListIsStoredOnTheSecondFrameAndTheTerritoriesOnlyByLoad)
{
    struct Case
    {
        const char* name;
        void (*add)(Ref<QuellinEngine::GameObject> holder);
        Lists afterTwoFrames;
    };
    const Case cases[] = {
        {"captains",
         [](Ref<QuellinEngine::GameObject> holder) { holder->AddComponent<WWWCaptList>(); },
         {true, false, false}},
        {"ship names",
         [](Ref<QuellinEngine::GameObject> holder) { holder->AddComponent<WWWShipNamesList>(); },
         {false, true, false}},
        {"territories",
         [](Ref<QuellinEngine::GameObject> holder) { holder->AddComponent<WWWTerritoryList>(); },
         {false, false, false}},
    };
    AddAllTexts();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearLists();
        LogRecorder log;
        c.add(m_Holder);
        Frame();
        const Lists first = Stored(State());
        EXPECT_FALSE(first.captains || first.shipNames || first.levels) << "nothing is loaded in the first frame";
        Frame();
        const Lists second = Stored(State());
        EXPECT_EQ(second.captains, c.afterTwoFrames.captains);
        EXPECT_EQ(second.shipNames, c.afterTwoFrames.shipNames);
        EXPECT_EQ(second.levels, c.afterTwoFrames.levels);
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(Stored(State()).levels, false) << "the territory routine ends without loading";
        // (A bound behaviour's Awake logs that no localization service is loaded: not the lists' concern.)
        for (std::u16string_view error :
             {ListNames::CaptainsError, ListNames::ShipNamesBoundError, ListNames::TerritoriesError})
            EXPECT_EQ(log.Count(kLogTypeError, U8(error)), 0u) << U8(error);
    }
    // The territory loader's Load works when called.
    Ref<WWWTerritoryList> territories = m_Holder->GetComponent<WWWTerritoryList>();
    ASSERT_NE(territories, nullptr);
    Ref<WWWTerritoryList::Entries> levels = territories->Load();
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(State()->levels, levels);
    ASSERT_EQ(levels->get_Length(), 1);
    EXPECT_EQ((*levels)[0]->sceneName->ToUTF8(), "Training");
    EXPECT_EQ((*levels)[0]->levelKey->ToUTF8(), "Harbour");
}

TEST_F(BoundListLoaders, AMissingAssetLogsTheListsErrorAndStoresNothing)
{
    // Earlier lists stay where a load fails.
    auto earlierCaptains = WWWCaptList::Parse("h\nAldren,50,Kept,TRUE\n"_s);
    auto earlierNames = WWWShipNamesList::Parse("h\nAldren,Cruiser,Kept\n"_s);
    auto earlierLevels = WWWTerritoryList::Parse("h\n"_s);
    struct Case
    {
        const char* name;
        std::function<bool()> load; // true when Load answered null
        std::u16string_view error;
    };
    Ref<WWWCaptList> captains = m_Holder->AddComponent<WWWCaptList>();
    Ref<WWWShipNamesList> names = m_Holder->AddComponent<WWWShipNamesList>();
    Ref<WWWTerritoryList> territories = m_Holder->AddComponent<WWWTerritoryList>();
    const Case cases[] = {
        {"captains", [&] { return captains->Load() == nullptr; }, ListNames::CaptainsError},
        {"ship names", [&] { return names->Load() == nullptr; }, ListNames::ShipNamesBoundError},
        {"territories", [&] { return territories->Load() == nullptr; }, ListNames::TerritoriesError},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        EXPECT_TRUE(c.load());
        EXPECT_EQ(log.Count(kLogTypeError, U8(c.error)), 1u);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    // The routines of the two loaders that load meet the same missing assets.
    LogRecorder log;
    Frame();
    Frame();
    EXPECT_EQ(log.Count(kLogTypeError, U8(ListNames::CaptainsError)), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, U8(ListNames::ShipNamesBoundError)), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, U8(ListNames::TerritoriesError)), 0u);
    EXPECT_EQ(State()->captainPool, earlierCaptains);
    EXPECT_EQ(State()->shipNames, earlierNames);
    EXPECT_EQ(State()->levels, earlierLevels);
}

// From the project's own lists, the bound loaders store what the plain ones do, entry by entry.
TEST_F(BoundListLoaders, TheEntriesAreThePlainLoadersEntries)
{
    AddText(ListNames::CaptainsResource, SourceText("Content/lists/captains.csv"));
    AddText(ListNames::ShipNamesResource, SourceText("Content/lists/shipnames.csv"));
    Ref<CaptListLoader::Entries> plainCaptains = m_Holder->AddComponent<CaptListLoader>()->Load();
    Ref<ShipNamesListLoader::Entries> plainNames = m_Holder->AddComponent<ShipNamesListLoader>()->Load();
    ASSERT_NE(plainCaptains, nullptr);
    ASSERT_NE(plainNames, nullptr);
    ASSERT_GT(plainCaptains->get_Length(), 0);
    ASSERT_GT(plainNames->get_Length(), 0);
    ClearLists();
    Ref<QuellinEngine::GameObject> bound = QuellinEngine::GameObject::New("Bound lists"_s);
    bound->AddComponent<WWWCaptList>();
    bound->AddComponent<WWWShipNamesList>();
    Frame();
    Frame();
    Ref<WWWCaptList::Entries> captains = State()->captainPool;
    Ref<WWWShipNamesList::Entries> names = State()->shipNames;
    ASSERT_NE(captains, nullptr);
    ASSERT_NE(names, nullptr);
    EXPECT_NE(captains, plainCaptains) << "a load makes entries of its own";
    ASSERT_EQ(captains->get_Length(), plainCaptains->get_Length());
    for (int32_t i = 0; i < captains->get_Length(); ++i)
    {
        Ref<ShipExtraData> a = (*captains)[i], b = (*plainCaptains)[i];
        SCOPED_TRACE(b->name->ToUTF8());
        EXPECT_EQ(a->nation, b->nation);
        EXPECT_EQ(int32_t(a->cost), int32_t(b->cost));
        EXPECT_EQ(a->name->ToUTF8(), b->name->ToUTF8());
        EXPECT_EQ(a->available, b->available);
        ASSERT_NE(a->items, nullptr);
        EXPECT_EQ(a->items->get_Count(), 0);
    }
    ASSERT_EQ(names->get_Length(), plainNames->get_Length());
    for (int32_t i = 0; i < names->get_Length(); ++i)
    {
        Ref<ShipNameData> a = (*names)[i], b = (*plainNames)[i];
        SCOPED_TRACE(b->shipName->ToUTF8());
        EXPECT_EQ(a->nation, b->nation);
        EXPECT_EQ(a->shipTypeId, b->shipTypeId);
        EXPECT_EQ(a->shipName->ToUTF8(), b->shipName->ToUTF8());
    }
}
} // namespace
