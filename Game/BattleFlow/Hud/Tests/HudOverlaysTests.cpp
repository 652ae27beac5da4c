// The HUD's overlays over a fixture HUD and a camera: range rings by game mode, difficulty and the
// range grid, labelled on both sides; impact rings never below height 4; floating texts stacked
// over a ship and gone at their time (also over a ship destroyed meanwhile); clearing without
// rings; the anchor pools growing and reused; the view's overlay calls; the area's bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleUnits/Hud/UnitStatusDisplay.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Runtime/Camera/CameraHooks.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptAPI/Rect.h"
#include "Tests/Support/LogRecorder.h"

namespace HudTest
{
using Game::BattleHudController;
using Game::WeaponData;
using LineDrawing::Line;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
namespace UI = QuellinEngine::UI;

namespace
{
std::string TextOf(const Ref<UI::Text>& t)
{
    return t && t->get_text() ? t->get_text()->ToUTF8() : std::string();
}

std::string ChildText(const Ref<GameObject>& o, const char* name)
{
    Ref<Transform> c = o->get_transform()->Find(System::String::FromUTF8(name));
    return c ? TextOf(c->GetComponent<UI::Text>()) : std::string("(none)");
}

// The radius of a ring about its centre, from its first point.
float RadiusOf(const Ref<Line>& ring, Vector3 centre)
{
    const Vector3 p = ring->points->get_Item(0);
    return std::hypot(p.x - centre.x, p.z - centre.z);
}
} // namespace

class HudOverlaysTest : public HudScene
{
protected:
    void SetUp() override
    {
        HudScene::SetUp();
        eye = MakeInterfaceCamera();
        eye->get_transform()->set_position(Vector3{0, 3000, -3000});
        eye->get_transform()->LookAt(Vector3{0, 0, 0});
        state->layer10 = 22;
        state->battleValue10 = 1.0f;
        Ref<Transform> r = root->get_transform();
        // The label and text prefabs, outside the HUD as prefabs are.
        Ref<GameObject> range = NewObject("RangeLabel", nullptr);
        range->AddComponent<Game::ScreenMarker>();
        NewText("LeftText", range->get_transform())->set_enabled(false);
        NewImage("LeftGraphic", range->get_transform())->set_enabled(false);
        NewText("RightText", range->get_transform())->set_enabled(false);
        NewImage("RightGraphic", range->get_transform())->set_enabled(false);
        hud->rangeLabelPrefab = range;
        hud->rangeLabelContainer = NewObject("RangeLabels", r)->get_transform();
        Ref<GameObject> impact = NewObject("ImpactLabel", nullptr);
        impact->AddComponent<Game::ScreenMarker>();
        NewText("Bearing", impact->get_transform());
        NewText("Distance", impact->get_transform());
        hud->impactLabelPrefab = impact;
        hud->impactLabelContainer = NewObject("ImpactLabels", r)->get_transform();
        Ref<GameObject> floating = NewObject("FloatingText", nullptr);
        floating->AddComponent<Game::ScreenMarker>();
        Ref<GameObject> offset = NewObject("Offset", floating->get_transform());
        Ref<GameObject> rising = NewObject("Rising", offset->get_transform());
        Ref<UI::Text> text = NewText("Text", rising->get_transform());
        Ref<Game::HudEntryAnimator> animator = floating->AddComponent<Game::HudEntryAnimator>();
        animator->offsetTransform = offset->get_transform();
        animator->entryTransform = rising->get_transform();
        animator->fadeGraphic = text;
        animator->text = text;
        animator->Awake();
        hud->floatingTextPrefab = floating;
        hud->floatingTextContainer = NewObject("FloatingTexts", r)->get_transform();
        Ref<GameObject> unitLabel = NewObject("UnitLabel", nullptr);
        unitLabel->AddComponent<QuellinEngine::CanvasRenderer>();
        unitLabel->AddComponent<UI::Text>();
        unitLabel->AddComponent<Game::ScreenMarker>();
        hud->unitLabelPrefab = unitLabel;
        hud->unitLabelContainer = NewObject("UnitLabels", r)->get_transform();
        hud->unitLabelsPanel = NewObject("UnitLabelsPanel", r);
        hud->anchorPrefab = NewObject("AnchorPrefab", nullptr);
        hud->rangeAnchors = Game::PrefabPool::New(hud->anchorPrefab, 8, nullptr);
        hud->impactAnchors = Game::PrefabPool::New(hud->anchorPrefab, 10, nullptr);
        manager->interactive = true;
    }
    void TearDown() override
    {
        if (hud)
        {
            hud->ClearRangeRings();
            hud->ClearImpactMarkers();
        }
        eye = nullptr;
        HudScene::TearDown();
    }

    std::vector<float> RingRadii(Vector3 centre)
    {
        std::vector<float> radii;
        for (int32_t i = 0; hud->rangeRings && i < hud->rangeRings->get_Count(); ++i)
            radii.push_back(std::round(RadiusOf(hud->rangeRings->get_Item(i), centre)));
        return radii;
    }

    FixedScreenSize screen;
    static inline Ref<QuellinEngine::Camera> eye;
};

TEST_F(HudOverlaysTest, RangeRingsFollowTheModeTheDifficultyAndTheRangeGrid)
{
    Ref<GameObject> gun = GameObject::New("Gun"_s);
    const Vector3 at{300, 7, -200};
    gun->get_transform()->set_position(at);
    Ref<WeaponData> data = WeaponData::New();
    data->range = 800;
    struct Case
    {
        const char* name;
        int32_t mode, difficulty;
        bool grid;
        float factor;
        std::vector<float> radii;
        std::vector<std::string> labels; // left and right of each ring
    };
    const Case cases[] = {
        {"easy against the computer",
         1,
         0,
         false,
         1.0f,
         {400, 800},
         {"Range_Half: 400", "Range_Half: 400", "Range_Full: 800", "Range_Full: 800"}},
        {"online, any difficulty", 3, 0, false, 1.5f, {3000}, {"3000", "3000"}},
        {"hard", 1, 2, false, 1.0f, {1000}, {"1000", "1000"}},
        {"normal", 0, 1, false, 1.0f, {2000}, {"2000", "2000"}},
        {"the range grid",
         3,
         0,
         true,
         1.0f,
         {1000, 2000, 3000, 4000},
         {"1000", "1000", "2000", "2000", "3000", "3000", "4000", "4000"}},
    };
    for (const Case& c : cases)
    {
        state->gameMode = c.mode;
        state->difficulty = c.difficulty;
        state->battleValue10 = c.factor;
        manager->rangeGridShown = c.grid;
        hud->ShowRangeRings(gun, data);
        EXPECT_EQ(RingRadii(at), c.radii) << c.name;
        ASSERT_EQ(hud->rangeLabels->get_Count(), int32_t(c.labels.size())) << c.name;
        for (int32_t i = 0; i < hud->rangeLabels->get_Count(); ++i)
        {
            Ref<GameObject> label = hud->rangeLabels->get_Item(i);
            const bool left = i % 2 == 0;
            EXPECT_EQ(ChildText(label, left ? "LeftText" : "RightText"), c.labels[i]) << c.name << " label " << i;
            Ref<Transform> anchor = label->GetComponent<Game::ScreenMarker>()->target;
            ASSERT_NE(anchor, nullptr);
            const float r = c.radii[i / 2];
            EXPECT_NEAR(anchor->get_position().x, at.x + (left ? -1 : 1) * (r + 20), 1e-2f) << c.name;
            EXPECT_NEAR(anchor->get_position().y, 10.0f, 1e-3f) << c.name;
        }
        for (int32_t i = 0; i < hud->rangeRings->get_Count(); ++i)
        {
            Ref<Line> ring = hud->rangeRings->get_Item(i);
            EXPECT_EQ(ring->get_layer(), 22) << c.name;
            EXPECT_EQ(ring->get_color().b, 255);
            EXPECT_EQ(ring->get_color().a, 127);
            EXPECT_NEAR(ring->points->get_Item(0).y, 10.0f, 1e-3f) << "rings lie at height 10";
        }
        hud->ClearRangeRings();
        EXPECT_EQ(hud->rangeRings->get_Count(), 0);
        EXPECT_EQ(hud->rangeLabels->get_Count(), 0);
    }
}

TEST_F(HudOverlaysTest, RangeRingsAreForTheLocalTurnOnly)
{
    manager->interactive = false;
    Ref<GameObject> gun = GameObject::New("Gun"_s);
    hud->ShowRangeRings(gun, WeaponData::New());
    EXPECT_TRUE(hud->rangeRings == nullptr || hud->rangeRings->get_Count() == 0);
}

TEST_F(HudOverlaysTest, AnImpactRingIsNeverBelowHeightFour)
{
    struct Case
    {
        Vector3 point;
        float y;
    };
    for (const Case c : {Case{{10, 1, 20}, 4}, Case{{10, -30, 20}, 4}, Case{{10, 12, 20}, 12}})
    {
        hud->DrawImpactMarker(50, c.point, 45, 1234);
        Ref<Line> ring = hud->impactRings->get_Item(hud->impactRings->get_Count() - 1);
        for (int32_t i = 0; i < ring->points->get_Count(); ++i)
            ASSERT_NEAR(ring->points->get_Item(i).y, c.y, 1e-3f);
        EXPECT_NEAR(RadiusOf(ring, c.point), 50.0f, 1e-2f);
        EXPECT_EQ(ring->get_color().r, 255);
        EXPECT_EQ(ring->get_color().g, 0);
        Ref<GameObject> label = hud->impactLabels->get_Item(hud->impactLabels->get_Count() - 1);
        EXPECT_EQ(ChildText(label, "Bearing"), "45°");
        EXPECT_EQ(ChildText(label, "Distance"), "1234");
        EXPECT_NEAR(label->GetComponent<Game::ScreenMarker>()->target->get_position().y, c.y, 1e-3f);
    }
    hud->ClearImpactMarkers();
    EXPECT_EQ(hud->impactRings->get_Count(), 0);
    EXPECT_EQ(hud->impactLabels->get_Count(), 0);
}

TEST_F(HudOverlaysTest, RingsOfAnUnusableRadiusDrawNothing)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f};
    for (const float r : bad)
    {
        LogRecorder log;
        hud->DrawRangeRing(""_s, r, Vector3{0, 0, 0}, Color(0, 0, 1, 0.5f));
        hud->DrawImpactMarker(r, Vector3{0, 0, 0}, 0, 0);
        EXPECT_EQ(log.Count(kLogTypeWarning, "finite radius"), 2u) << r;
    }
    EXPECT_TRUE(hud->rangeRings == nullptr || hud->rangeRings->get_Count() == 0);
    EXPECT_TRUE(hud->impactRings == nullptr || hud->impactRings->get_Count() == 0);
    EXPECT_TRUE(hud->rangeLabels == nullptr || hud->rangeLabels->get_Count() == 0);
}

TEST_F(HudOverlaysTest, ClearingWithoutRingsLeavesTheLabels)
{
    hud->rangeLabels = System::Collections::Generic::List<Ref<GameObject>>::New();
    hud->rangeLabels->Add(NewObject("Stray", nullptr));
    hud->ClearRangeRings();
    EXPECT_EQ(hud->rangeLabels->get_Count(), 1);
}

TEST_F(HudOverlaysTest, TheAnchorPoolsGrowAndAreReused)
{
    for (int32_t i = 0; i < 5; ++i)
        hud->DrawRangeRing(""_s, 100.0f * (i + 1), Vector3{0, 0, 0}, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(hud->rangeAnchors->copies->get_Count(), 10) << "8 made up front, grown by the two more needed";
    hud->ClearRangeRings();
    for (int32_t i = 0; i < hud->rangeAnchors->copies->get_Count(); ++i)
        EXPECT_TRUE(Game::PrefabPool::IsFree(hud->rangeAnchors->copies->get_Item(i)));
    hud->DrawRangeRing(""_s, 100.0f, Vector3{0, 0, 0}, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(hud->rangeAnchors->copies->get_Count(), 10) << "released anchors serve again";
}

TEST_F(HudOverlaysTest, FloatingTextsStackOverTheirShipAndGoAtTheirTime)
{
    Ref<GameObject> ship = GameObject::New("Ship"_s);
    hud->AddListEntry("first"_s, ship);
    Run(0.5);
    const auto heightOf = [](const Ref<GameObject>& entry) {
        Ref<Game::HudEntryAnimator> a = entry->GetComponent<Game::HudEntryAnimator>();
        return a->offsetTransform->get_localPosition().y;
    };
    Ref<System::Collections::Generic::List<Ref<GameObject>>> list = hud->floatingTexts->get_Item(ship);
    Ref<GameObject> first = list->get_Item(0);
    const float risen = first->GetComponent<Game::HudEntryAnimator>()->entryTransform->get_localPosition().y;
    EXPECT_GT(risen, 0.0f) << "the first text has been rising for half a second";
    hud->AddListEntry("second"_s, ship);
    hud->AddListEntry("third"_s, ship);
    ASSERT_EQ(list->get_Count(), 3);
    Ref<GameObject> second = list->get_Item(1), third = list->get_Item(2);
    EXPECT_FLOAT_EQ(heightOf(first), 0.0f);
    EXPECT_NEAR(heightOf(second), risen + 50.0f, 1e-3f) << "50 above the first one's current height";
    EXPECT_NEAR(heightOf(third), heightOf(second) + 0.0f + 50.0f, 1e-3f) << "the second has not risen yet";
    EXPECT_EQ(TextOf(third->GetComponent<Game::HudEntryAnimator>()->text), "third");
    EXPECT_EQ(first->GetComponent<Game::ScreenMarker>()->target, ship->get_transform());
    // The first goes 2.5 s after it came, the second 3 s, the third 3.5 s.
    struct Step
    {
        double until; // seconds after the second and third came
        bool first, second, third;
    };
    const Step steps[] = {{1.9, true, true, true},   {2.1, false, true, true},  {2.9, false, true, true},
                          {3.1, false, false, true}, {3.4, false, false, true}, {3.6, false, false, false}};
    double now = 0;
    for (const Step& s : steps)
    {
        while (now < s.until - 1e-9)
        {
            Frame(0.05);
            now += 0.05;
        }
        EXPECT_EQ(first != nullptr, s.first) << s.until;
        EXPECT_EQ(second != nullptr, s.second) << s.until;
        EXPECT_EQ(third != nullptr, s.third) << s.until;
    }
    EXPECT_FALSE(hud->floatingTexts->ContainsKey(ship)) << "the ship goes with its last text";
}

TEST_F(HudOverlaysTest, TextsOverAShipDestroyedMeanwhileGoAtTheirTimeAndTakeTheShipAlong)
{
    Ref<GameObject> ship = GameObject::New("Ship"_s);
    hud->AddListEntry("hit"_s, ship);
    hud->AddListEntry("sunk"_s, ship);
    Ref<GameObject> a = hud->floatingTexts->get_Item(ship)->get_Item(0);
    Ref<GameObject> b = hud->floatingTexts->get_Item(ship)->get_Item(1);
    QuellinEngine::Object::Destroy(ship);
    Run(1.0);
    EXPECT_TRUE(a != nullptr && b != nullptr) << "not before their time";
    Run(2.2);
    EXPECT_TRUE(a == nullptr);
    EXPECT_EQ(hud->floatingTexts->get_Count(), 0) << "no destroyed ship is kept";
    Run(1.0);
    EXPECT_TRUE(b == nullptr);
}

TEST_F(HudOverlaysTest, TheViewsOverlayCallsReachTheOverlays)
{
    Ref<Game::IBattleView> v;
    for (int32_t i = 0; i < manager->views->get_Count(); ++i)
        if (scriptrt::As<Game::BattleHudView>(manager->views->get_Item(i)))
            v = manager->views->get_Item(i);
    ASSERT_NE(v, nullptr);
    Ref<GameObject> ship = GameObject::New("Ship"_s);
    v->ShowDamageText(ship, 25);
    v->ShowUnitText(ship, "ShotEvaded"_s);
    v->ShowWeaponHitText(ship, 3, 0, true);
    v->ShowWeaponHitText(ship, 3, 1, false);
    Ref<System::Collections::Generic::List<Ref<GameObject>>> list = hud->floatingTexts->get_Item(ship);
    ASSERT_EQ(list->get_Count(), 4);
    const char* const texts[] = {"25", "ShotEvaded", "WeaponKind_Kind3 - Hit_Destroyed",
                                 "PartKind_Engine - Hit_Damaged"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(TextOf(list->get_Item(i)->GetComponent<Game::HudEntryAnimator>()->text), texts[i]);

    Ref<GameObject> engine = GameObject::New("Engine"_s);
    Ref<GameObject> rudder = GameObject::New("Rudder"_s);
    v->ShowPartLabels(ship);
    EXPECT_TRUE(hud->unitLabelsPanel->get_activeSelf());
    v->ShowPartLabel(engine, 1, 12, 30);
    v->ShowPartLabel(rudder, 2, 0, 20);
    ASSERT_EQ(hud->unitLabels->get_Count(), 2);
    Ref<UI::Text> engineText = hud->unitLabels->get_Item(0)->GetComponent<UI::Text>();
    Ref<UI::Text> rudderText = hud->unitLabels->get_Item(1)->GetComponent<UI::Text>();
    EXPECT_EQ(TextOf(engineText), "PartKind_Engine: 12 / 30");
    EXPECT_EQ(engineText->get_color().g, 1.0f) << "white";
    EXPECT_EQ(TextOf(rudderText), "PartKind_Rudder: 0 / 20");
    EXPECT_EQ(rudderText->get_color().g, 0.0f) << "red at 0 health";
    EXPECT_NEAR(hud->unitLabels->get_Item(0)->get_transform()->get_localEulerAngles().z, 65.0f, 1e-3f);
    EXPECT_EQ(hud->unitLabels->get_Item(1)->GetComponent<Game::ScreenMarker>()->target, rudder->get_transform());
    v->HidePartLabels();
    EXPECT_EQ(hud->unitLabels->get_Count(), 0);
    EXPECT_FALSE(hud->unitLabelsPanel->get_activeSelf());

    v->ShowImpactMarker(Vector3{5, 0, 5}, 30, 900);
    ASSERT_EQ(hud->impactRings->get_Count(), 1);
    manager->interactive = false;
    v->ShowImpactMarker(Vector3{5, 0, 5}, 30, 900);
    EXPECT_EQ(hud->impactRings->get_Count(), 1) << "the local turn's shots only";
}

TEST_F(HudOverlaysTest, InVrTextsAndPartLabelsFollowTheirTargetsInTheWorld)
{
    Game::ScopedVrForm vr;
    // The VR prefabs carry a world follower beside the screen marker.
    hud->floatingTextPrefab->AddComponent<Game::FollowMarker>();
    hud->unitLabelPrefab->AddComponent<Game::FollowMarker>();
    hud->floatingTextPrefab->get_transform()->set_position(Vector3{11, 22, 33});
    hud->floatingTextContainer->get_transform()->set_position(Vector3{500, 0, 0});
    Ref<GameObject> ship = GameObject::New("Ship"_s);
    ship->get_transform()->set_position(Vector3{-300, 0, 1200});
    hud->AddListEntry("hit"_s, ship);
    Ref<GameObject> entry = hud->floatingTexts->get_Item(ship)->get_Item(0);
    const Vector3 kept = entry->get_transform()->get_position();
    EXPECT_FLOAT_EQ(kept.x, 11) << "cloned keeping its world position in VR";
    EXPECT_FLOAT_EQ(kept.y, 22);
    EXPECT_EQ(entry->GetComponent<Game::FollowMarker>()->target, ship->get_transform());
    EXPECT_EQ(entry->GetComponent<Game::ScreenMarker>()->target, nullptr) << "no screen marker in VR";
    Frame();
    const Vector3 over = entry->get_transform()->get_position();
    EXPECT_FLOAT_EQ(over.x, -300) << "the follower keeps the text over the ship";
    EXPECT_FLOAT_EQ(over.z, 1200);

    Ref<GameObject> rudder = GameObject::New("Rudder"_s);
    rudder->get_transform()->set_position(Vector3{-310, 5, 1180});
    hud->ShowUnitLabelsPanel();
    hud->AddUnitLabel(rudder, "Rudder"_s);
    Ref<GameObject> label = hud->unitLabels->get_Item(0);
    EXPECT_EQ(label->GetComponent<Game::FollowMarker>()->target, rudder->get_transform());
    EXPECT_EQ(label->GetComponent<Game::ScreenMarker>()->target, nullptr);
    EXPECT_NEAR(label->get_transform()->get_localEulerAngles().z, 0.0f, 1e-3f) << "not tilted as on the screen";
    Frame();
    EXPECT_FLOAT_EQ(label->get_transform()->get_position().z, 1180);
}

// A label whose prefab has only a screen marker cannot follow its target in the headset's view: it
// would stay over the mirror's middle (the range rings' labels did so while a gun was chosen). In
// VR no such label is made; the rings, drawn in the world, still are.
TEST_F(HudOverlaysTest, InVrNoLabelIsMadeThatCouldOnlySitOverTheMirrorsMiddle)
{
    Game::ScopedVrForm vr;
    hud->ShowUnitLabelsPanel(); // first: it clears the selection's rings
    Ref<GameObject> gun = GameObject::New("Gun"_s);
    gun->get_transform()->set_position(Vector3{300, 7, -200});
    Ref<WeaponData> data = WeaponData::New();
    data->range = 800;
    hud->ShowRangeRings(gun, data);
    hud->DrawImpactMarker(50, Vector3{10, 1, 20}, 45, 1234);
    Ref<GameObject> ship = GameObject::New("Ship"_s);
    hud->AddListEntry("hit"_s, ship);
    hud->AddUnitLabel(ship, "Rudder"_s);
    EXPECT_GT(hud->rangeRings->get_Count(), 0);
    EXPECT_EQ(hud->impactRings->get_Count(), 1);
    EXPECT_TRUE(hud->rangeLabels == nullptr || hud->rangeLabels->get_Count() == 0);
    EXPECT_TRUE(hud->impactLabels == nullptr || hud->impactLabels->get_Count() == 0);
    EXPECT_TRUE(hud->floatingTexts == nullptr || !hud->floatingTexts->ContainsKey(ship));
    EXPECT_TRUE(hud->unitLabels == nullptr || hud->unitLabels->get_Count() == 0);
    for (const Ref<Transform>& container :
         {hud->rangeLabelContainer->get_transform(), hud->impactLabelContainer->get_transform(),
          hud->floatingTextContainer->get_transform(), hud->unitLabelContainer->get_transform()})
        EXPECT_EQ(container->get_childCount(), 0) << container->get_name()->ToUTF8();
    QuellinEngine::Object::DestroyImmediate(gun);
    QuellinEngine::Object::DestroyImmediate(ship);
}

TEST_F(HudOverlaysTest, TheBattleAreaIsOutlinedByFourLinesOnTheHudLayer)
{
    Ref<Game::CameraController> camera = GameObject::New("Rig"_s)->AddComponent<Game::CameraController>();
    camera->freeBoundsX = 1500;
    camera->freeBoundsZ = 900;
    hud->DrawBattleAreaBounds();
    ASSERT_EQ(hud->boundsLines->get_Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<GameObject> line = hud->boundsLines->get_Item(i);
        EXPECT_EQ(line->get_name()->ToUTF8(), "BattleAreaBound" + std::to_string(i));
        EXPECT_EQ(line->get_layer(), 22);
        EXPECT_NE(line->GetComponent<QuellinEngine::LineRenderer>(), nullptr);
    }
}

TEST_F(HudOverlaysTest, ClearingTheSelectionTakesTheRingsAndLabelsAndAnEmptyOneTheImpacts)
{
    hud->DrawRangeRing(""_s, 500, Vector3{0, 0, 0}, Color(0, 0, 1, 0.5f));
    hud->DrawImpactMarker(40, Vector3{0, 0, 0}, 0, 100);
    hud->AddUnitLabel(GameObject::New("Part"_s), "P"_s);
    hud->ClearSelectionHud();
    EXPECT_EQ(hud->rangeRings->get_Count(), 0);
    EXPECT_EQ(hud->unitLabels->get_Count(), 0);
    EXPECT_EQ(hud->impactRings->get_Count(), 1) << "impacts stay until a new selection or shot";
    hud->ShowSelection(Game::ObjectSelectionPackage{});
    EXPECT_EQ(hud->impactRings->get_Count(), 0);
}
} // namespace HudTest
