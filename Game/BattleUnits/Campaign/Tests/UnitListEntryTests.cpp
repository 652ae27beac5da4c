// A group's ship rows: what a row shows for ships and the other kinds, the own-ship mark, the
// click that picks the slot's ship and the toggle of the details panel with the row's colour.
#include <string>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/BattleUnits/Campaign/UnitListEntry.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"

namespace CampaignTest
{
namespace
{
using Game::ShipData;
using Game::UnitListEntry;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::UI::Image;
using QuellinEngine::UI::Text;

const Color kNormal(0.1f, 0.1f, 0.1f, 1.0f);
const Color kHighlight(0.2f, 0.4f, 0.6f, 1.0f);

class UnitListEntryTest : public CampaignScene
{
protected:
    Ref<UnitListEntry> Row(const char* name = "Row")
    {
        Ref<GameObject> o = GameObject::New(System::String::FromUTF8(name));
        Ref<UnitListEntry> row = o->AddComponent<UnitListEntry>();
        row->background = o->AddComponent<Image>();
        row->background->set_color(kNormal);
        row->highlightColour = kHighlight;
        row->nameText = GameObject::New("Name"_s)->AddComponent<Text>();
        row->healthBar = GameObject::New("Health"_s)->AddComponent<Image>();
        row->turnFlagMark = GameObject::New("Moved"_s)->AddComponent<Image>();
        row->selectableMark = GameObject::New("Selectable"_s)->AddComponent<Image>();
        row->ownMark = GameObject::New("Own"_s)->AddComponent<Image>();
        return row;
    }
    static Ref<ShipData> Unit(int32_t kind, int32_t owner, bool moved)
    {
        Ref<ShipData> ship = ShipData::New();
        ship->kind = kind;
        ship->typeId = 3;
        ship->owner = owner;
        ship->name = "Valour"_s;
        ship->health = 250;
        ship->maxHealth = 1000;
        ship->movedThisTurn = moved;
        return ship;
    }
    static bool Same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
};
} // namespace

TEST_F(UnitListEntryTest, ARowShowsItsShipAndMarksOnlyTheCurrentPlayersCommandableUnits)
{
    struct Case
    {
        int32_t kind;
        int32_t owner;
        bool moved;
        bool selectable;
        const char* name;
        float health; // -1: left as it was
        bool ownMark;
    };
    const Case cases[] = {
        {ShipData::kShip, 0, true, true, "Valour - ShipType_Battleship", 0.25f, true},
        {ShipData::kShip, 1, false, false, "Valour - ShipType_Battleship", 0.25f, false},
        {3, 0, false, true, "Valour", -1.0f, false}, // a fixed defence: nobody's to command
        {5, 0, true, false, "Valour", -1.0f, false}, // the special unit likewise
        {4, 0, false, true, "Valour", -1.0f, true},
    };
    state->currentPlayerIndex = 0;
    EXPECT_TRUE(Row()->panelFlag) << "a row from the prefab opens the details from the source";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.owner));
        Ref<UnitListEntry> row = Row();
        row->healthBar->set_fillAmount(1.0f);
        row->Setup(4, Unit(c.kind, c.owner, c.moved), c.selectable, false);
        EXPECT_EQ(row->slotIndex, 4);
        EXPECT_FALSE(row->panelFlag);
        EXPECT_EQ(TextOf(row->nameText), c.name);
        EXPECT_FLOAT_EQ(row->healthBar->get_fillAmount(), c.health < 0 ? 1.0f : c.health);
        EXPECT_EQ(row->turnFlagMark->get_enabled(), c.moved);
        EXPECT_EQ(row->selectableMark->get_enabled(), c.selectable);
        EXPECT_EQ(row->ownMark->get_gameObject()->get_activeSelf(), c.ownMark);
        EXPECT_TRUE(Same(row->normalColour, kNormal));
    }
}

TEST_F(UnitListEntryTest, TogglingTwiceOpensThenClosesTheDetailsAndRestoresTheColour)
{
    Build();
    Click(0);
    Ref<UnitListEntry> row = Row();
    row->Setup(1, T(0)->ships->get_Item(1), true, true);
    row->OnToggle();
    EXPECT_TRUE(Shown(screen->shipDetailsPanel));
    EXPECT_EQ(screen->shipDetailsIndex, 1);
    EXPECT_TRUE(Same(row->background->get_color(), kHighlight));
    row->OnToggle();
    EXPECT_FALSE(Shown(screen->shipDetailsPanel));
    EXPECT_TRUE(Same(row->background->get_color(), kNormal));
}

TEST_F(UnitListEntryTest, ToggleOnAnotherRowMovesTheDetailsAndTheHighlight)
{
    Build();
    Click(0);
    Ref<UnitListEntry> first = Row("First");
    Ref<UnitListEntry> second = Row("Second");
    first->Setup(0, T(0)->ships->get_Item(0), true, true);
    second->Setup(1, T(0)->ships->get_Item(1), true, true);
    first->OnToggle();
    second->OnToggle();
    EXPECT_TRUE(Shown(screen->shipDetailsPanel)) << "the panel shows the second slot instead of closing";
    EXPECT_EQ(screen->shipDetailsIndex, 1);
    EXPECT_TRUE(Same(first->background->get_color(), kNormal));
    EXPECT_TRUE(Same(second->background->get_color(), kHighlight));
}

TEST_F(UnitListEntryTest, AClickPicksTheSlotsShipForTheOrderAndASecondTakesItBack)
{
    Build();
    Click(0);
    Ref<UnitListEntry> row = Row();
    Ref<ShipData> ship = T(0)->ships->get_Item(1);
    row->Setup(1, ship, true, true);
    row->OnClick();
    EXPECT_TRUE(map->selectedShips->Contains(ship));
    row->OnClick();
    EXPECT_FALSE(map->selectedShips->Contains(ship));
}
} // namespace CampaignTest
