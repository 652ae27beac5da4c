// The fleet screens' cards over a recording fleet editor: the aircraft icon's modes, display-only
// icons and the click rule (fleet builder or the battle's selection), the ship-type card's texts
// and its type-4 lock, the captain entry's cost and tap, and the captain points rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleUnits/FleetEditing.h"
#include "Game/BattleUnits/Hud/FleetCards.h"
#include "Game/Online/AchievementManager.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace FleetCardsTest
{
using Game::FleetEditing;
using Game::ShipExtraData;
using Game::UnitIcon;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

class RecordingEditor : public System::Object, public Game::IFleetEditor
{
    SCRIPT_CLASS(RecordingEditor, System::Object);

public:
    void SelectFleetSlot(int32_t slot) override { Calls().push_back("slot " + std::to_string(slot)); }
    void AssignShipType(int32_t cardIndex) override { Calls().push_back("type " + std::to_string(cardIndex)); }
    void SelectExtra(int32_t index) override { Calls().push_back("extra " + std::to_string(index)); }
};

std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? "<null>" : s->ToUTF8();
}

class FleetCards : public HudTest::HudScene
{
protected:
    void SetUp() override
    {
        HudScene::SetUp();
        Calls().clear();
        FleetEditing::S().editor = Ref<Game::IFleetEditor>(RecordingEditor::New());
    }
    void TearDown() override
    {
        FleetEditing::S().editor = nullptr;
        Game::UnitSelection::set_Enabled(true);
        HudScene::TearDown();
    }

    // An icon with its image, frame and badge; the image starts disabled, the frame enabled.
    Ref<UnitIcon> Icon()
    {
        Ref<GameObject> object = HudTest::NewObject("Icon", root->get_transform());
        Ref<UnitIcon> icon = object->AddComponent<UnitIcon>();
        icon->iconImage = HudTest::NewImage("Image", object->get_transform());
        icon->iconImage->set_enabled(false);
        icon->frameBehaviour = HudTest::NewImage("Frame", object->get_transform());
        icon->badgeComponent = HudTest::NewImage("Badge", object->get_transform());
        return icon;
    }
};

using UnitIconTest = FleetCards;
using ShipTypeCardTest = FleetCards;
using ShipExtraListEntryTest = FleetCards;
using FleetEditingTest = FleetCards;

TEST_F(UnitIconTest, TheAircraftIconTakesItsSpriteInModesZeroAndTwoOnlyWhenShownAndClickable)
{
    struct Case
    {
        int32_t mode;
        int32_t shown;
        bool clickable;
        int32_t sprite; // -1: none set; else 0 unit kind 5, 1 weapon kind 2
    };
    for (const Case& c :
         {Case{0, 1, true, 0}, Case{2, 1, true, 1}, Case{1, 1, true, -1}, Case{0, 0, true, -1}, Case{2, 1, false, -1}})
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.shown) + " " + std::to_string(c.clickable));
        Ref<UnitIcon> icon = Icon();
        icon->get_transform()->set_localPosition(QuellinEngine::Vector3{0, 0, 7});
        Game::AircraftIconInfo info{};
        info.shown = c.shown;
        info.x = 40;
        info.y = -12;
        icon->SetupAircraft(c.mode, info, 3, c.clickable, true);
        EXPECT_EQ(Utf8(icon->get_gameObject()->get_name()), "3");
        const QuellinEngine::Vector3 at = icon->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, 40.0f);
        EXPECT_FLOAT_EQ(at.y, -12.0f);
        EXPECT_FLOAT_EQ(at.z, 7.0f) << "the depth stays";
        EXPECT_EQ(icon->iconImage->get_enabled(), c.sprite >= 0);
        EXPECT_EQ(icon->frameBehaviour->get_enabled(), c.sprite < 0);
        if (c.sprite == 0)
            EXPECT_EQ(icon->iconImage->get_sprite(), (*icons->unitKindIcons)[5]);
        else if (c.sprite == 1)
            EXPECT_EQ(icon->iconImage->get_sprite(), (*icons->weaponKindIcons)[2]);
        else
            EXPECT_EQ(icon->iconImage->get_sprite(), nullptr);
        EXPECT_TRUE(icon->badgeComponent->get_gameObject()->get_activeSelf());
    }
}

TEST_F(UnitIconTest, ADisplayOnlyIconHidesItsBadgeAndIgnoresClicks)
{
    Ref<UnitIcon> icon = Icon();
    icon->displayOnly = true;
    icon->SetupAircraft(0, Game::AircraftIconInfo{1, 0, 0}, 2, true, true);
    EXPECT_FALSE(icon->badgeComponent->get_gameObject()->get_activeSelf());
    icon->OnClick();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UnitIconTest, AClickGoesToTheFleetBuilderOrByTheRuleToTheBattlesSelection)
{
    Ref<UnitIcon> onBuilder = Icon();
    onBuilder->SetupAircraft(0, Game::AircraftIconInfo{1, 0, 0}, 4, true, true);
    onBuilder->OnClick();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"slot 4"}));

    AddUnit(0, 10, "Alpha");
    AddUnit(0, 9, "Bravo");
    manager->interactive = true;
    struct Case
    {
        int32_t state;
        int32_t shown;
        bool clickable;
        bool switchOn;
        bool selected;
    };
    for (const Case& c : {Case{0, 1, true, true, true}, Case{2, 1, true, true, true}, Case{1, 1, true, true, false},
                          Case{3, 1, true, true, false}, Case{0, 0, true, true, false}, Case{0, 1, false, true, false},
                          Case{0, 1, true, false, false}})
    {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.shown) + " " + std::to_string(c.clickable) + " " +
                     std::to_string(c.switchOn));
        Ref<UnitIcon> icon = Icon();
        icon->id = 1;
        icon->clickable = c.clickable;
        icon->subject = HudTest::NewObject("Unit", root->get_transform())->AddComponent<Game::UnitOrderRelay>();
        icon->subject->unit = Game::UnitRecord::New();
        icon->subject->unit->shown = c.shown;
        icon->subject->state = c.state;
        Game::UnitSelection::set_Enabled(c.switchOn);
        if (manager->selectedObject != nullptr)
            manager->ClearSelection();
        BattleTest::TakeTrace();
        icon->OnClick();
        EXPECT_EQ(BattleTest::Starting(BattleTest::TakeTrace(), "Bravo.Select(1)").size(), c.selected ? 1u : 0u);
    }
    EXPECT_EQ(Calls().size(), 1u) << "a unit icon never reaches the builder";
}

TEST_F(ShipTypeCardTest, TheShipTypeCardShowsItsTermsAndValuesAndLocksTypeFourUntilItsAchievement)
{
    Ref<Game::Achievement> gate = Game::AchievementManager::get_Instance()->GetAchievement(Game::AchievementId(802));
    ASSERT_NE(gate, nullptr);
    const bool wasUnlocked = gate->Unlocked;
    struct Case
    {
        int32_t type;
        bool unlocked;
        const char* title;
        bool locked;
    };
    for (const Case& c : {Case{1, false, "T:ShipType_Destroyer", false}, Case{4, false, "ShipType_TorpedoBoat", true},
                          Case{4, true, "ShipType_TorpedoBoat", false}, Case{5, false, "ShipType_Carrier", false}})
    {
        SCOPED_TRACE(c.type);
        gate->Unlocked = c.unlocked;
        Ref<GameObject> object = HudTest::NewObject("Card", root->get_transform());
        Ref<Game::ShipTypeCard> card = object->AddComponent<Game::ShipTypeCard>();
        card->titleText = HudTest::NewText("Title", object->get_transform());
        card->healthText = HudTest::NewText("Health", object->get_transform());
        card->speedText = HudTest::NewText("Speed", object->get_transform());
        card->pointsText = HudTest::NewText("Points", object->get_transform());
        card->extraText = HudTest::NewText("Extra", object->get_transform());
        card->extraText->set_text("old"_s);
        card->lockOverlay = HudTest::NewObject("Lock", object->get_transform());
        card->highlight = HudTest::NewImage("Highlight", object->get_transform());
        Ref<Game::ShipData> ship = Game::ShipData::New();
        ship->typeId = c.type;
        ship->maxHealth = 900;
        ship->maxSpeed = 28;
        ship->scoreValue = 120;
        card->Bind(ship, 6);
        EXPECT_FALSE(card->highlight->get_enabled());
        EXPECT_EQ(Utf8(card->titleText->get_text()), c.title);
        EXPECT_EQ(Utf8(card->healthText->get_text()), "card_health: 900");
        EXPECT_EQ(Utf8(card->speedText->get_text()), "card_speed: 28");
        EXPECT_EQ(Utf8(card->pointsText->get_text()), "card_points: 120 pts");
        EXPECT_EQ(Utf8(card->extraText->get_text()), "");
        EXPECT_EQ(card->lockOverlay->get_activeSelf(), c.locked);
        card->OnTap();
    }
    gate->Unlocked = wasUnlocked;
    EXPECT_EQ(Calls(), (std::vector<std::string>(4, "type 6")));
}

TEST_F(ShipExtraListEntryTest, ACaptainEntryShowsItsCostWithTheSuffixAndSelectsItsIndex)
{
    EXPECT_EQ(int32_t(ShipExtraData::New()->cost), 50) << "a new captain costs 50";
    Ref<ShipExtraData> captain = ShipExtraData::New();
    captain->name = "Admiral Hale"_s;
    captain->cost = 120;
    Ref<GameObject> object = HudTest::NewObject("Entry", root->get_transform());
    Ref<Game::ShipExtraListEntry> entry = object->AddComponent<Game::ShipExtraListEntry>();
    entry->nameText = HudTest::NewText("Name", object->get_transform());
    entry->costText = HudTest::NewText("Cost", object->get_transform());
    entry->Setup(captain, 3);
    EXPECT_EQ(Utf8(entry->nameText->get_text()), "Admiral Hale");
    EXPECT_EQ(Utf8(entry->costText->get_text()), "120 pts");
    EXPECT_EQ(entry->index, 3);
    entry->OnClick();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"extra 3"}));

    FleetEditing::S().editor = nullptr;
    LogRecorder log;
    entry->OnClick();
    EXPECT_EQ(log.Count("No fleet screen is open"), 1u);
}

TEST_F(FleetEditingTest, ACaptainChangeMovesTheDifferenceIntoTheFreePointsOrIsRefusedLeavingThem)
{
    struct Case
    {
        int32_t current; // -1: no captain
        int32_t free;
        int32_t offered;
        int32_t freeAfter; // -1 refused
    };
    for (const Case& c :
         {Case{50, 30, 80, 0}, Case{50, 30, 81, -1}, Case{120, 0, 50, 70}, Case{-1, 40, 40, 0}, Case{-1, 39, 40, -1}})
    {
        SCOPED_TRACE(std::to_string(c.current) + " " + std::to_string(c.free) + " " + std::to_string(c.offered));
        Ref<Game::ShipData> ship = Game::ShipData::New();
        Ref<ShipExtraData> old;
        if (c.current >= 0)
        {
            old = ShipExtraData::New();
            old->cost = c.current;
            ship->extra = old;
        }
        Ref<ShipExtraData> offered = ShipExtraData::New();
        offered->cost = c.offered;
        EXPECT_EQ(FleetEditing::ExchangeCaptain(ship, offered, c.free), c.freeAfter);
        EXPECT_EQ(ship->extra, c.freeAfter < 0 ? old : offered);
    }
}
} // namespace FleetCardsTest

SCRIPT_REFLECT(FleetCardsTest::RecordingEditor, "FleetCardsTest", SCRIPT_IMPLEMENTS(Game::IFleetEditor));
