// The HUD's small pieces: the prefab pool's growth and release, the unit-list entry's fold (the
// later of two folds decides), its click selecting a unit through the battle controls only on the
// local turn, and the icon library's look-ups with their warning for a value outside an array.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Tests/Support/LogRecorder.h"

namespace HudTest
{
using Game::HudUnitListEntry;
using Game::IconLibrary;
using Game::PrefabPool;
using QuellinEngine::GameObject;
using System::String;

using PrefabPoolTest = HudScene;

TEST_F(PrefabPoolTest, AnExhaustedPoolGrowsByACopyWithoutAParentAndReleaseAllFreesEveryCopy)
{
    Ref<GameObject> prefab = NewObject("Anchor", nullptr);
    Ref<GameObject> holder = NewObject("Holder", nullptr);
    Ref<PrefabPool> pool = PrefabPool::New(prefab, 8, holder->get_transform());
    ASSERT_EQ(pool->copies->get_Count(), 8);
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_FALSE((*pool->copies)[i]->get_activeSelf());
        EXPECT_EQ((*pool->copies)[i]->get_transform()->get_parent().object(), holder->get_transform().object());
    }
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(pool->Get().object(), (*pool->copies)[i].object()) << i;
    Ref<GameObject> ninth = pool->Get();
    EXPECT_EQ(pool->copies->get_Count(), 9);
    EXPECT_TRUE(ninth->get_activeSelf());
    EXPECT_EQ(ninth->get_transform()->get_parent(), nullptr);

    PrefabPool::Release((*pool->copies)[3]);
    EXPECT_TRUE(PrefabPool::IsFree((*pool->copies)[3]));
    EXPECT_EQ(pool->Get().object(), (*pool->copies)[3].object());
    pool->ReleaseAll();
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_TRUE(PrefabPool::IsFree((*pool->copies)[i])) << i;
    EXPECT_EQ(pool->Get().object(), (*pool->copies)[0].object());
}

using HudUnitListEntryTest = HudScene;

TEST_F(HudUnitListEntryTest, TheLaterOfTwoFoldsDecidesWhereTheEntryEnds)
{
    AddUnit(0, 50, "A");
    hud->BuildUnitList(); // folds to compact over 1 s
    Ref<HudUnitListEntry> entry = EntryOf(0);
    Run(1.2);
    struct Case
    {
        bool expandLast;
        float alpha, layoutY, upperY, lowerY;
    };
    const Case cases[] = {{true, 1.0f, 1.0f, 69.0f, 96.0f}, {false, 0.0f, 0.5f, 37.0f, 60.33f}};
    for (const Case& c : cases)
    {
        if (c.expandLast)
        {
            entry->Compact(0.5f);
            entry->Expand(0.5f);
        }
        else
        {
            entry->Expand(0.5f);
            entry->Compact(0.5f);
        }
        Run(0.7);
        EXPECT_FLOAT_EQ(entry->nameText->get_color().a, c.alpha) << c.expandLast;
        EXPECT_FLOAT_EQ(entry->teamIcon->get_color().a, c.alpha) << c.expandLast;
        EXPECT_FLOAT_EQ(entry->layoutRect->get_anchoredPosition().x, 1.0f) << c.expandLast;
        EXPECT_FLOAT_EQ(entry->layoutRect->get_anchoredPosition().y, c.layoutY) << c.expandLast;
        EXPECT_FLOAT_EQ(entry->upperRect->get_anchoredPosition().y, c.upperY) << c.expandLast;
        EXPECT_FLOAT_EQ(entry->lowerRect->get_anchoredPosition().y, c.lowerY) << c.expandLast;
    }
}

TEST_F(HudUnitListEntryTest, AClickSelectsTheUnitOnlyOnTheLocalTurn)
{
    Ref<Game::BattleControls> controls = NewObject("Controls", nullptr)->AddComponent<Game::BattleControls>();
    AddUnit(0, 50, "A");
    Ref<Game::BattleUnit> b = AddUnit(0, 40, "B");
    hud->BuildUnitList();
    Ref<HudUnitListEntry> entry = EntryOf(1);
    EXPECT_EQ(entry->unitId, b->data->unitId);
    b->data->unitId = 1; // its index among the manager's units
    entry->unitId = 1;
    BattleTest::TakeTrace();
    manager->interactive = false;
    entry->OnClick();
    EXPECT_TRUE(BattleTest::Starting(BattleTest::TakeTrace(), "B.Select").empty());
    manager->interactive = true;
    entry->OnClick();
    EXPECT_EQ(BattleTest::Starting(BattleTest::TakeTrace(), "B.Select"), (std::vector<std::string>{"B.Select(1)"}));
}

using IconLibraryTest = HudScene;

TEST_F(IconLibraryTest, AValueOutsideItsArrayLogsOneWarningAndGivesNoIcon)
{
    struct Case
    {
        const char* set;
        Ref<QuellinEngine::Sprite> (IconLibrary::*pick)(int32_t);
        int32_t size;
    };
    const Case cases[] = {
        {"team", &IconLibrary::TeamIcon, 5},          {"ship type", &IconLibrary::ShipTypeIcon, 8},
        {"unit kind", &IconLibrary::UnitKindIcon, 6}, {"weapon kind", &IconLibrary::WeaponKindIcon, 16},
        {"aircraft", &IconLibrary::AircraftIcon, 5},  {"depth", &IconLibrary::DepthIcon, 3},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_NE(((*icons).*c.pick)(0), nullptr) << c.set;
        EXPECT_NE(((*icons).*c.pick)(c.size - 1), nullptr) << c.set;
        EXPECT_NE(((*icons).*c.pick)(0).object(), ((*icons).*c.pick)(c.size - 1).object()) << c.set;
        EXPECT_TRUE(log.lines.empty()) << c.set;
        for (int32_t bad : {-1, c.size})
        {
            EXPECT_EQ(((*icons).*c.pick)(bad), nullptr) << c.set << " " << bad;
            EXPECT_EQ(
                log.Count(kLogTypeWarning, "IconLibrary: no " + std::string(c.set) + " icon " + std::to_string(bad)),
                1u)
                << c.set;
        }
    }
    // An entry of a unit kind outside the array: its class icon stays empty and the list goes on.
    Ref<Game::BattleUnit> odd = AddUnit(0, 50, "Odd");
    odd->data->kind = 9;
    AddUnit(1, 40, "Next");
    hud->BuildUnitList();
    EXPECT_EQ(hud->unitEntries->get_Count(), 2);
    EXPECT_EQ(EntryOf(0)->classIcon->get_sprite(), nullptr);
    EXPECT_EQ(EntryOf(0)->classText->get_text()->ToUTF8(), "UNITKIND_9");
}
} // namespace HudTest
