// World pointing over a small physics scene: the right controller's ray walks its hits from the
// nearest, selects every selectable object it passes, ends at the first surface, and there aims,
// places the target marker or teleports by the buttons; the beam takes the distance of what set
// it. Outside a running battle surfaces only set the beam.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Cameras/Vr/Tests/VrFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace VrTest
{
using Game::VrPointerInputModule;
using Game::VrSceneMode::kBattle;
using Game::VrSceneMode::kMainScene;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
namespace VrButton = VrController::VrButton;
using VrController::VrInputSource;

using Trace = std::vector<std::string>;

class VrPointing : public VrScene
{
protected:
    void Press(int32_t button, bool down)
    {
        Step([&](VrInputSource& s) { s.SetPressed(kRightDevice, button, down); });
    }
    // Lets new colliders join the physics scene.
    void Settle()
    {
        Step(0.1);
        BattleTest::Trace().clear();
    }
    std::string At(float distance)
    {
        const Vector3 p = AlongRay(distance);
        char text[64];
        std::snprintf(text, sizeof text, "%g,%g", p.x, p.z);
        return text;
    }
};

TEST_F(VrPointing, SelectablesBeforeASurfaceAreAllSelectedNearestFirstThenTheSurfaceIsAimedAt)
{
    Build(kBattle);
    actions->marker = true;
    Ref<GameObject> alpha = AddUnit(0, 5, "Alpha")->get_gameObject();
    Ref<GameObject> bravo = AddUnit(0, 4, "Bravo")->get_gameObject();
    for (const auto& [unit, distance] : {std::pair{alpha, 30.0f}, std::pair{bravo, 20.0f}})
    {
        unit->get_transform()->set_position(AlongRay(distance));
        unit->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(1);
    }
    Obstacle("Sea", VrPointerInputModule::kSurfaceLayerA, 50);
    // The unit being aimed sits 10 units left of where the ray meets the sea: heading 90.
    Ref<GameObject> aimer = GameObject::New("Aimer"_s);
    aimer->get_transform()->set_position(AlongRay(49) - Vector3{10, 0, 0});
    manager->selectedObject = aimer;
    manager->order.heading = 0;
    Settle();

    Press(VrButton::kTrigger, true);
    EXPECT_EQ(BattleTest::Starting(BattleTest::Trace(), "Alpha.Select"), Trace{"Alpha.Select(1)"});
    const Trace trace = Take("");
    const Trace selections = BattleTest::Starting(trace, "Bravo.Select(1)");
    ASSERT_EQ(selections.size(), 1u);
    // Bravo, the nearer, first.
    EXPECT_LT(std::find(trace.begin(), trace.end(), "Bravo.Select(1)"),
              std::find(trace.begin(), trace.end(), "Alpha.Select(1)"));
    EXPECT_NEAR(manager->order.heading, 90, 1e-3);
    EXPECT_EQ(BattleTest::Starting(trace, "actions."), Trace{"actions.PlaceTargetMarker(1," + At(49) + ")"});
    EXPECT_NEAR(laser->beamLength, 49, 1e-3);

    // Held: aims again, selects nothing more.
    manager->order.heading = 0;
    Step();
    EXPECT_TRUE(BattleTest::Starting(Take(""), "Bravo.Select").empty());
    EXPECT_NEAR(manager->order.heading, 90, 1e-3);
}

TEST_F(VrPointing, TheHeadingPanelMeasuresFromTheTargetMarker)
{
    Build(kBattle);
    actions->headingPanel = true;
    Obstacle("Sea", VrPointerInputModule::kSurfaceLayerB, 40);
    manager->aimMarker->set_position(AlongRay(39) - Vector3{0, 0, 10}); // the hit straight ahead: 0
    manager->selectedObject = GameObject::New("Aimer"_s);
    manager->selectedObject->get_transform()->set_position(AlongRay(39) + Vector3{10, 0, 0}); // would be 270
    manager->order.heading = 45;
    Settle();
    Press(VrButton::kTrigger, true);
    EXPECT_NEAR(std::remainder(manager->order.heading, 360.0f), 0, 1e-3);
    // The marker is not shown: not placed.
    EXPECT_TRUE(BattleTest::Starting(Take(""), "actions.PlaceTargetMarker").empty());
}

TEST_F(VrPointing, HeadingFromAHitNeedsASelectionOrAMarker)
{
    Build(kBattle);
    QuellinEngine::RaycastHit hit{};
    hit.m_Point = Vector3{100, 0, 0};
    manager->order.heading = 12;
    manager->selectedObject = nullptr;
    manager->SetHeadingTowards(hit);
    EXPECT_FLOAT_EQ(manager->order.heading, 12);
    Ref<QuellinEngine::Transform> marker = manager->aimMarker;
    manager->aimMarker = nullptr;
    manager->SetHeadingFromMarker(hit);
    EXPECT_FLOAT_EQ(manager->order.heading, 12);
    manager->aimMarker = marker;
    marker->set_position(Vector3{100, 0, -50});
    manager->SetHeadingFromMarker(hit);
    EXPECT_NEAR(manager->order.heading, 0, 1e-3);
}

TEST_F(VrPointing, TheBeamEndsWhereTheWalkEnds)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, float>> objects; // layer, distance along the ray
        float beam;
    };
    const Case cases[] = {
        {"nothing", {}, 100},
        {"only selectables", {{16, 10}, {16, 25}}, 24},
        {"selectable behind an unrelated layer", {{4, 10}, {16, 20}}, 19},
        {"unrelated behind a selectable", {{16, 10}, {4, 20}}, 100},
        {"surface in front of a selectable", {{9, 10}, {16, 20}}, 9},
    };
    Build(kBattle);
    for (const Case& c : cases)
    {
        scriptrt::vector<Ref<GameObject>> made;
        for (const auto& [layer, distance] : c.objects)
            made.push_back(Obstacle("Thing", layer, distance));
        Settle();
        laser->beamLength = -1;
        Step();
        EXPECT_NEAR(laser->beamLength, c.beam, 1e-3) << c.name;
        for (Ref<GameObject>& object : made)
            QuellinEngine::Object::DestroyImmediate(object);
    }
}

TEST_F(VrPointing, OutsideARunningBattleSurfacesOnlySetTheBeamAndSelectablesAreFleetSlots)
{
    Build(kMainScene);
    Obstacle("Slot3", VrPointerInputModule::kSelectableLayer, 10);
    Obstacle("Sea", VrPointerInputModule::kSurfaceLayerA, 30);
    Settle();
    manager->order.heading = 5;
    Press(VrButton::kTrigger, true);
    // No fleet menu: nothing selected.
    EXPECT_TRUE(Take("actions.").empty());
    EXPECT_NEAR(laser->beamLength, 29, 1e-3);
    Press(VrButton::kTrigger, false);
    actions->fleetMenu = true;
    actions->marker = true;
    Press(VrButton::kTrigger, true);
    Step([](VrInputSource& s) { s.SetPressed(kRightDevice, VrButton::kPad, true); });
    Step([](VrInputSource& s) { s.SetPressed(kRightDevice, VrButton::kPad, false); });
    EXPECT_EQ(Take("actions."), Trace{"actions.SelectSlotObject(Slot3)"});
    EXPECT_FLOAT_EQ(manager->order.heading, 5);
}

TEST_F(VrPointing, ThePadShowsMovesAndTeleportsAndOnlyPressAndHoldWaitForTheCooldown)
{
    Build(kBattle);
    head->get_transform()->set_localPosition(Vector3{0.1f, 1.5f, -0.2f});
    Obstacle("Sea", VrPointerInputModule::kSurfaceLayerA, 60);
    Settle();
    const Vector3 hit = AlongRay(59);
    char dest[64];
    std::snprintf(dest, sizeof dest, "%g,%g", hit.x - 0.1f, hit.z + 0.2f);

    Press(VrButton::kPad, true);
    Step();
    Press(VrButton::kPad, false);
    EXPECT_EQ(Take("actions."),
              (Trace{"actions.SetTeleportMarkerVisible(1)", "actions.MoveTeleportMarker(" + At(59) + ")",
                     "actions.MoveTeleportMarker(" + At(59) + ")", "actions.MoveRigTo(" + std::string(dest) + ")",
                     "actions.SetTeleportMarkerVisible(0)"}));
    EXPECT_TRUE(module->teleportCoolingDown);

    // Cooling down: press and hold do nothing, a release still teleports.
    Press(VrButton::kPad, true);
    Press(VrButton::kPad, false);
    EXPECT_EQ(Take("actions."),
              (Trace{"actions.MoveRigTo(" + std::string(dest) + ")", "actions.SetTeleportMarkerVisible(0)"}));
    // The first teleport's cooldown ends 0.5 s after it (two frames before the second teleport).
    for (int frame = 0; frame < 22; ++frame)
        Step();
    EXPECT_TRUE(module->teleportCoolingDown) << "0.48 s after the first teleport";
    Step(0.04);
    EXPECT_FALSE(module->teleportCoolingDown);
    BattleTest::Trace().clear();
    Press(VrButton::kPad, true);
    EXPECT_EQ(Take("actions.").size(), 2u);
}

TEST_F(VrPointing, ABlockedPressSelectsButDoesNotAimUntilReleased)
{
    Build(kBattle);
    actions->marker = true;
    Ref<GameObject> unit = AddUnit(0, 5, "Alpha")->get_gameObject();
    unit->get_transform()->set_position(AlongRay(10));
    unit->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(1);
    Obstacle("Sea", VrPointerInputModule::kSurfaceLayerA, 30);
    Settle();
    module->BlockWorldSelectUntilRelease();
    Press(VrButton::kTrigger, true);
    Step();
    const Trace trace = Take("");
    EXPECT_EQ(BattleTest::Starting(trace, "Alpha.Select"), Trace{"Alpha.Select(1)"});
    EXPECT_TRUE(BattleTest::Starting(trace, "actions.").empty());
    Press(VrButton::kTrigger, false);
    EXPECT_FALSE(module->blockWorldSelect);
    Press(VrButton::kTrigger, true);
    EXPECT_EQ(Take("actions.").size(), 1u);
}

TEST_F(VrPointing, WithNoInputSourceFilledAVrSceneRunsQuietly)
{
    LogRecorder log;
    Build(kBattle, false);
    Obstacle("Sea", VrPointerInputModule::kSurfaceLayerA, 30);
    const Vector3 rigAt = rig->get_transform()->get_position();
    const float scale = rig->get_transform()->get_localScale().x;
    for (int frame = 0; frame < 300; ++frame)
        Step();
    EXPECT_TRUE(Take("actions.").empty());
    EXPECT_TRUE(Take("hold.").empty());
    EXPECT_EQ(rig->get_transform()->get_position(), rigAt);
    EXPECT_FLOAT_EQ(rig->get_transform()->get_localScale().x, scale);
    for (int32_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ((*module->controllerDevices)[c], nullptr);
        EXPECT_FALSE(module->TriggerHeld(c) || module->GripHeld(c) || module->PadTouched(c) || module->MenuDown(c));
    }
    EXPECT_FALSE(module->holding);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_EQ(log.Count(kLogTypeException, ""), 0u);
}
// The open sea has no collider: a ray going down meets it at its level, as a hit with its point,
// its distance squared (the world ray's order) and no collider; a ray level, rising, from below
// the sea or not finite meets nothing.
TEST_F(VrPointing, ARayDownMeetsTheOpenSeaAtItsLevel)
{
    const struct
    {
        const char* name;
        Vector3 origin, direction;
        bool meets;
        Vector3 point;
    } cases[] = {
        {"straight down", {3, 10, 4}, {0, -1, 0}, true, {3, 0, 4}},
        {"slanting", {0, 10, 0}, {0.6f, -0.8f, 0}, true, {7.5f, 0, 0}},
        {"level", {0, 10, 0}, {0, 0, 1}, false, {}},
        {"rising", {0, 10, 0}, {0, 0.6f, 0.8f}, false, {}},
        {"from below the sea", {0, -5, 0}, {0, -1, 0}, false, {}},
        {"not finite", {0, 10, 0}, {NAN, -1, 0}, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuellinEngine::RaycastHit hit{};
        ASSERT_EQ(VrPointerInputModule::SeaLevelHit(c.origin, c.direction, hit), c.meets);
        if (!c.meets)
            continue;
        EXPECT_NEAR((hit.get_point() - c.point).get_magnitude(), 0, 1e-4);
        EXPECT_NEAR(hit.get_distance(), (c.point - c.origin).get_sqrMagnitude(), 1e-3);
        EXPECT_EQ(hit.m_Collider, nullptr);
    }
}

} // namespace VrTest
