// The records as their creators rely on them: the constructors' values, the class shapes in the
// game's image, and the central state reached as a persistent singleton.
#include <gtest/gtest.h>

#include "Game/Records/AppBootstrap.h"
#include "Game/Records/LevelRecord.h"
#include "Game/Records/MatchInfo.h"
#include "Game/Records/PersistentRoot.h"
#include "Game/Records/PlayerRecord.h"
#include "Game/Records/PowerUpSnapshot.h"
#include "Game/Records/ShipData.h"
#include "Game/Records/ShipExtraData.h"
#include "Game/Records/ShipNameData.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Class.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
using namespace Game;
using scriptrt::Ref;

TEST(ShipExtraData, ANewCaptainCostsFiftyAndHasNoItemsYet)
{
    Ref<ShipExtraData> captain = ShipExtraData::New();
    EXPECT_EQ(int32_t(captain->cost), 50);
    EXPECT_EQ(captain->items, nullptr);
    EXPECT_EQ(captain->name, nullptr);
    EXPECT_EQ(captain->nation, Faction(0));
    EXPECT_FALSE(captain->available);
    // Changing the cost changes only this captain.
    captain->cost = 120;
    EXPECT_EQ(int32_t(ShipExtraData::New()->cost), 50);
}

TEST(ShipNameData, IsAShipDataWithItsThreeFieldsEmpty)
{
    Ref<ShipNameData> entry = ShipNameData::New();
    Ref<ShipData> asShip = entry;
    EXPECT_NE(asShip, nullptr);
    EXPECT_EQ(entry->nation, Faction(0));
    EXPECT_EQ(entry->shipTypeId, ShipType(0));
    EXPECT_EQ(entry->shipName, nullptr);
    EXPECT_EQ(ShipNameData::Class()->parent, ShipData::Class());
}

TEST(LevelRecord, StartsZeroFalseAndNull)
{
    Ref<LevelRecord> level = LevelRecord::New();
    EXPECT_EQ(level->levelIndex, 0);
    EXPECT_EQ(level->column2 + level->column3 + level->column4, 0);
    EXPECT_FALSE(level->column7);
    EXPECT_EQ(level->levelKey, nullptr);
    EXPECT_EQ(level->sceneName, nullptr);
    EXPECT_EQ(level->column5, nullptr);
    EXPECT_EQ(level->powerUpKinds, nullptr);
}

template<class T>
const scriptrt::ClassInfo* C()
{
    return scriptrt::ClassOf<T>();
}

TEST(RecordsImage, TheRecordsAreInTheGameImageWithTheirFieldTypes)
{
    const scriptrt::Image* image = scriptrt::ImageFromName("Assembly-CSharp");
    ASSERT_NE(image, nullptr);
    struct Case
    {
        const char* klass;
        const char* field;
        const scriptrt::ClassInfo* fieldType;
    };
    const Case cases[] = {
        {"ShipExtraData", "nation", C<Faction>()},
        {"ShipExtraData", "name", C<Ref<System::String>>()},
        {"ShipExtraData", "cost", C<IntValue>()},
        {"ShipExtraData", "available", C<bool>()},
        {"ShipExtraData", "items", C<Ref<System::Collections::Generic::List<int32_t>>>()},
        {"ShipNameData", "nation", C<Faction>()},
        {"ShipNameData", "shipTypeId", C<ShipType>()},
        {"ShipNameData", "shipName", C<Ref<System::String>>()},
        {"LevelRecord", "levelKey", C<Ref<System::String>>()},
        {"LevelRecord", "levelIndex", C<int32_t>()},
        {"LevelRecord", "column5", C<Ref<scriptrt::Array<int32_t>>>()},
        {"LevelRecord", "sceneName", C<Ref<System::String>>()},
        {"LevelRecord", "column7", C<bool>()},
        {"LevelRecord", "powerUpKinds", C<Ref<scriptrt::Array<PowerUpKind>>>()},
        {"AppBootstrap", "captainPool", C<Ref<scriptrt::Array<Ref<ShipExtraData>>>>()},
        {"AppBootstrap", "shipNames", C<Ref<scriptrt::Array<Ref<ShipNameData>>>>()},
        {"AppBootstrap", "levels", C<Ref<scriptrt::Array<Ref<LevelRecord>>>>()},
        {"AppBootstrap", "aiTable", C<Ref<scriptrt::Array2<float>>>()},
        {"AppBootstrap", "startingMoney", C<Ref<scriptrt::Array2<int32_t>>>()},
        {"AppBootstrap", "typeQuota", C<Ref<System::Collections::Generic::Dictionary<int32_t, int32_t>>>()},
        {"AppBootstrap", "players", C<Ref<System::Collections::Generic::List<Ref<PlayerRecord>>>>()},
        {"AppBootstrap", "matchInfo", C<Ref<MatchInfo>>()},
        {"PlayerRecord", "colour", C<QuellinEngine::Color>()},
        {"PlayerRecord", "shipTypeStats", C<Ref<scriptrt::Array<int32_t>>>()},
        {"PlayerRecord", "battleShips", C<Ref<System::Collections::Generic::List<Ref<ShipData>>>>()},
        {"MatchInfo", "sideTexts", C<Ref<scriptrt::Array<Ref<System::String>>>>()},
        {"MatchInfo", "sidesEnabled", C<Ref<scriptrt::Array<bool>>>()},
        {"MatchInfo", "objectives", C<Ref<System::Collections::Generic::List<Ref<MatchObjective>>>>()},
        {"MatchObjective", "required", C<int32_t>()},
        {"PowerUpSnapshot", "position", C<QuellinEngine::Vector3>()},
        {"PlayerUnitIndexes", "unitIndexes", C<Ref<scriptrt::Array<int32_t>>>()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.klass) + "." + c.field);
        const scriptrt::ClassInfo* k = scriptrt::ClassFromName(image, "Game", c.klass);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->layoutProblem, nullptr);
        const scriptrt::FieldInfo* f = scriptrt::ClassGetFieldFromName(k, c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->type->klass, c.fieldType) << scriptrt::ClassGetFullName(f->type->klass);
    }
    EXPECT_STREQ(AppBootstrap::Class()->parent->name, "PersistentSingleton`1");
    EXPECT_STREQ(PersistentRoot::Class()->parent->name, "PersistentSingleton`1");
    EXPECT_EQ(PersistentRoot::Class()->layoutProblem, nullptr);
}

TEST(AppBootstrap, IsCreatedOnFirstUseAndHoldsTheListsItIsGiven)
{
    Ref<AppBootstrap> first = AppBootstrap::get_Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AppBootstrap::get_Instance(), first);
    first->captainPool = scriptrt::Array<Ref<ShipExtraData>>::New(1);
    (*first->captainPool)[0] = ShipExtraData::New();
    scriptrt::GCCollect();
    EXPECT_EQ(int32_t((*AppBootstrap::get_Instance()->captainPool)[0]->cost), 50);
    QuellinEngine::Object::DestroyImmediate(first->get_gameObject());
}
} // namespace
