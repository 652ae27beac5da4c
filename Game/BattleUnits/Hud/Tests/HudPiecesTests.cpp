// The HUD's small pieces: the prefab pool's growth and release, the unit-list entry's fold (the
// later of two folds decides), its click selecting a unit through the battle controls only on the
// local turn, and the icon library's look-ups with their warning for a value outside an array.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "Tests/Support/LogRecorder.h"

#include <cmath>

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
    // The rows hang from the card's top, the type row below the name's in both forms.
    const Case cases[] = {{true, 1.0f, 1.0f, -15.0f, -37.0f}, {false, 0.0f, 0.5f, -15.0f, -37.0f}};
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
        EXPECT_FLOAT_EQ(entry->teamIcon->get_color().a, 1.0f) << c.expandLast; // the side shows folded too
        EXPECT_FLOAT_EQ(entry->layoutRect->get_anchoredPosition().x, 1.0f) << c.expandLast;
        EXPECT_FLOAT_EQ(entry->layoutRect->get_anchoredPosition().y, c.layoutY) << c.expandLast;
        EXPECT_FLOAT_EQ(entry->upperRect->get_anchoredPosition().y, c.upperY) << c.expandLast;
        EXPECT_FLOAT_EQ(entry->lowerRect->get_anchoredPosition().y, c.lowerY) << c.expandLast;
    }
}

TEST_F(HudUnitListEntryTest, AClickSelectsTheUnitOnlyOnTheLocalTurn)
{
    NewObject("Controls", nullptr)->AddComponent<Game::BattleControls>();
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

namespace HudTest
{
using TurretSlotIconTest = HudScene;

// The arcs and the icon turn with the mounting angle; both beams show the second arc.
TEST_F(TurretSlotIconTest, ArcsTurnByTheMountingAngleAndTheTintFollowsTheState)
{
    Ref<GameObject> object = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(hud->weaponButtonPrefab));
    Ref<Game::TurretSlotIcon> icon = object->GetComponent<Game::TurretSlotIcon>();
    Ref<Game::WeaponData> data = Game::WeaponData::New();
    data->kind = 4;
    data->shotsPerTurn = 2;
    data->condition = Game::WeaponData::kIntact;
    data->slotPosition = QuellinEngine::Vector2{12, -7};
    struct Case
    {
        int32_t mount;
        float arc, beam, iconAngle; // beam < 0: hidden
    };
    const Case cases[] = {{0, 225, -1, 0}, {270, 315, -1, 90}, {360, 135, 315, 0}};
    auto z = [](const Ref<QuellinEngine::Transform>& t) {
        float a = t->get_localEulerAngles().z;
        return a < 0 ? a + 360 : a;
    };
    for (const Case& c : cases)
    {
        data->mountAngle = c.mount;
        icon->ShowData(data, 2);
        EXPECT_NEAR(z(icon->arcIndicator->get_transform()), c.arc, 1e-3f) << c.mount;
        EXPECT_EQ(icon->beamArcIndicator->get_activeSelf(), c.beam >= 0) << c.mount;
        if (c.beam >= 0)
        {
            EXPECT_NEAR(z(icon->beamArcIndicator->get_transform()), c.beam, 1e-3f) << c.mount;
        }
        EXPECT_NEAR(std::fmod(z(icon->iconImage->get_transform()), 360.0f), c.iconAngle, 1e-3f) << c.mount;
    }
    EXPECT_EQ(icon->slotIndex, 2);
    EXPECT_EQ(icon->get_transform()->get_localPosition().x, 12.0f);
    EXPECT_EQ(icon->get_transform()->get_localPosition().y, -7.0f);
    EXPECT_EQ(icon->iconImage->get_sprite().object(), (*icons->weaponKindIcons)[4].object());
    EXPECT_EQ(icon->shotsText->get_text()->ToUTF8(), "2");

    icon->iconImage->set_color(QuellinEngine::Color(1, 1, 1, 1));
    icon->Setup(data, 0, 0, true); // intact, reloading: black
    EXPECT_EQ(icon->iconImage->get_color().r, 0.0f);
    data->condition = Game::WeaponData::kDestroyed; // destroyed: red
    icon->Setup(data, 0, 0, true);
    EXPECT_EQ(icon->iconImage->get_color().r, 1.0f);
    EXPECT_EQ(icon->iconImage->get_color().g, 0.0f);

    // A read-only icon hides its count.
    icon->Disable();
    icon->ShowData(data, 0);
    EXPECT_FALSE(icon->shotsBadge->get_activeSelf());
    EXPECT_FALSE(icon->shotsText->get_gameObject()->get_activeSelf());
}
} // namespace HudTest

namespace HudTest
{
using InsetAdjusterTest = HudScene;

// Shortly after start the first rect transform under the scroll rect gets its bottom inset; an
// adjuster without a scroll rect under it changes nothing.
TEST_F(InsetAdjusterTest, SetsTheBottomInsetUnderItsScrollRectAndNothingWithoutOne)
{
    Ref<GameObject> panel = NewObject("Panel", nullptr);
    Ref<GameObject> scroll = NewObject("Scroll", panel->get_transform());
    scroll->AddComponent<QuellinEngine::UI::ScrollRect>();
    Ref<QuellinEngine::RectTransform> view = scroll->GetComponent<QuellinEngine::RectTransform>();
    view->set_offsetMin(QuellinEngine::Vector2{7, 3});
    Ref<GameObject> bare = NewObject("Bare", nullptr);
    Ref<QuellinEngine::RectTransform> bareRect = bare->GetComponent<QuellinEngine::RectTransform>();
    bareRect->set_offsetMin(QuellinEngine::Vector2{7, 3});
    for (const Ref<GameObject>& o : {panel, bare})
        o->AddComponent<Game::InsetAdjuster>()->bottomInset = 40;
    Frame();
    EXPECT_NEAR(view->get_offsetMin().y, 3.0f, 1e-4f) << "not before 0.05 s";
    Run(0.1);
    EXPECT_NEAR(view->get_offsetMin().x, 7.0f, 1e-4f);
    EXPECT_NEAR(view->get_offsetMin().y, 40.0f, 1e-4f);
    EXPECT_NEAR(bareRect->get_offsetMin().y, 3.0f, 1e-4f);
}

using NamedSceneAnchorTest = HudScene;

TEST_F(NamedSceneAnchorTest, TheLastWokenAnchorIsTheInstanceAndNamesItself)
{
    Ref<Game::NamedSceneAnchor> first = NewObject("A", nullptr)->AddComponent<Game::NamedSceneAnchor>();
    Ref<Game::NamedSceneAnchor> second = NewObject("B", nullptr)->AddComponent<Game::NamedSceneAnchor>();
    EXPECT_EQ(Game::NamedSceneAnchor::get_Instance().object(), second.object());
    EXPECT_EQ(first->get_gameObject()->get_name()->ToUTF8(), "SceneAnchor");
}
} // namespace HudTest
