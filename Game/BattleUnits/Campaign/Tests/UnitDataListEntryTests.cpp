// A group's ship row: ships show their type and health, special units their kind.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/BattleUnits/Campaign/UnitDataListEntry.h"

namespace CampaignTest
{
namespace
{
using Game::ShipData;
using Game::UnitDataListEntry;
using QuellinEngine::GameObject;
using QuellinEngine::UI::Image;
using QuellinEngine::UI::Text;

class UnitDataListEntryTest : public CampaignScene
{
};
} // namespace

TEST_F(UnitDataListEntryTest, ShipsShowTypeAndHealthSpecialUnitsTheirKind)
{
    Ref<GameObject> o = GameObject::New("Row"_s);
    Ref<UnitDataListEntry> row = o->AddComponent<UnitDataListEntry>();
    row->nameText = GameObject::New("Name"_s)->AddComponent<Text>();
    row->classText = GameObject::New("Class"_s)->AddComponent<Text>();
    row->healthBar = GameObject::New("Health"_s)->AddComponent<Image>();
    row->turnFlagMark = GameObject::New("Moved"_s)->AddComponent<Image>();
    Ref<ShipData> ship = ShipData::New();
    ship->kind = ShipData::kShip;
    ship->typeId = 3;
    ship->name = "Valour"_s;
    ship->health = 250;
    ship->maxHealth = 1000;
    ship->movedThisTurn = true;
    row->Setup(ship);
    EXPECT_EQ(row->data, ship);
    EXPECT_EQ(TextOf(row->nameText), "Valour");
    EXPECT_EQ(TextOf(row->classText), "ShipType_Battleship");
    EXPECT_FLOAT_EQ(row->healthBar->get_fillAmount(), 0.25f);
    EXPECT_TRUE(row->turnFlagMark->get_enabled());
    Ref<ShipData> battery = ShipData::New();
    battery->kind = 3;
    battery->movedThisTurn = true;
    row->Setup(battery);
    EXPECT_EQ(TextOf(row->classText), "unit_kind_3");
    EXPECT_FALSE(row->turnFlagMark->get_enabled());
    EXPECT_EQ(TextOf(row->nameText), "");
}
} // namespace CampaignTest
