// The info panel bound to a group's marker: title, number, the ship count hidden for an empty
// group, the flag and special marks, and the click that selects the marker's object.
#include <string>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Campaign/CampaignEntries.h"
#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/BattleUnits/Campaign/HighlightRenderer.h"
#include "Generated/GameNames.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"

namespace CampaignTest
{
namespace
{
using Game::HighlightRenderer;
using Game::MarkerGroup;
using Game::ShipData;
using Game::UnitInfoPanel;
using QuellinEngine::GameObject;
using QuellinEngine::UI::Image;
using QuellinEngine::UI::Text;

class UnitInfoPanelMarkerTest : public CampaignScene
{
protected:
    static Ref<UnitInfoPanel> Panel()
    {
        Ref<UnitInfoPanel> panel = GameObject::New("Info"_s)->AddComponent<UnitInfoPanel>();
        panel->titleText = GameObject::New("Title"_s)->AddComponent<Text>();
        panel->numberText = GameObject::New("Number"_s)->AddComponent<Text>();
        panel->unitCountText = GameObject::New("Count"_s)->AddComponent<Text>();
        panel->unitCountMark = GameObject::New("CountMark"_s)->AddComponent<Image>();
        panel->flagMark = GameObject::New("Flag"_s)->AddComponent<Image>();
        panel->specialMark = GameObject::New("Special"_s)->AddComponent<Image>();
        return panel;
    }
    static Ref<HighlightRenderer> Marker(Ref<GameObject> on, int32_t ships, bool flag, int32_t itemKind)
    {
        Ref<HighlightRenderer> marker = on->AddComponent<HighlightRenderer>();
        marker->group = MarkerGroup::New();
        marker->group->termNumber = 12;
        marker->group->shownNumber = 7;
        marker->group->teamIndex = 1;
        marker->group->flag = flag;
        for (int32_t i = 0; i < ships; ++i)
            marker->units->Add(ShipData::New());
        if (itemKind >= 0)
        {
            Ref<ShipData> item = ShipData::New();
            item->kind = itemKind;
            marker->items->Add(item);
        }
        return marker;
    }
};
} // namespace

TEST_F(UnitInfoPanelMarkerTest, ShowsTheGroupAndHidesTheCountOfAnEmptyOne)
{
    struct Case
    {
        int32_t ships;
        bool flag;
        int32_t itemKind; // -1: no items
        bool special;
    };
    const Case cases[] = {{3, true, 5, true}, {0, false, -1, false}, {1, false, 2, false}, {0, true, 5, true}};
    state->campaignSide = 2;
    const std::string title =
        System::String::FromUTF16(Game::GameNames::State::CampaignResourcePrefix)->ToLowerInvariant()->ToUTF8() +
        "2_12";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ships) + "/" + std::to_string(c.itemKind));
        Ref<UnitInfoPanel> panel = Panel();
        panel->unitCountText->set_text("stale"_s);
        Ref<HighlightRenderer> marker = Marker(GameObject::New("Marker"_s), c.ships, c.flag, c.itemKind);
        panel->Bind(marker);
        EXPECT_EQ(panel->marker, marker);
        EXPECT_EQ(panel->group, marker->group);
        EXPECT_EQ(TextOf(panel->titleText), title);
        EXPECT_EQ(TextOf(panel->numberText), "7");
        EXPECT_EQ(panel->unitCountText->get_enabled(), c.ships > 0);
        EXPECT_EQ(panel->unitCountMark->get_enabled(), c.ships > 0);
        if (c.ships > 0)
        {
            EXPECT_EQ(TextOf(panel->unitCountText), std::to_string(c.ships));
        }
        EXPECT_EQ(panel->flagMark->get_enabled(), c.flag);
        EXPECT_EQ(panel->specialMark->get_enabled(), c.special);
    }
}

TEST_F(UnitInfoPanelMarkerTest, AMarkerWithoutAGroupLeavesThePanelAsItIs)
{
    Ref<UnitInfoPanel> panel = Panel();
    panel->numberText->set_text("4"_s);
    Ref<HighlightRenderer> marker = GameObject::New("Marker"_s)->AddComponent<HighlightRenderer>();
    panel->Bind(marker);
    panel->Bind(Ref<HighlightRenderer>());
    EXPECT_EQ(panel->marker, nullptr);
    EXPECT_EQ(TextOf(panel->numberText), "4");
    panel->OnClick(); // nothing bound: nothing to select, and no error
}

TEST_F(UnitInfoPanelMarkerTest, AClickSelectsTheMarkersObject)
{
    Build();
    Ref<UnitInfoPanel> panel = Panel();
    panel->Bind(Marker(T(0)->get_gameObject(), 2, false, -1));
    panel->OnClick();
    EXPECT_EQ(map->sourceTerritory, T(0));
}
} // namespace CampaignTest
