// The battle HUD's two VR companions (HudMarkerController, HudPanelController) in the VR form
// over the battle manager's test scene: a VR rig at a reference scale of 1000 with a head camera
// and a line-origin object, the manager's target marker, a marker icon that follows it.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleFlow/Hud/HudMarkerController.h"
#include "Game/BattleFlow/Hud/HudPanelController.h"
#include "Game/BattleFlow/Hud/HudVrSceneActions.h"
#include "Game/Cameras/Vr/VrPanels.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Cameras/Vr/VrControllerHints.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Runtime/Camera/Lines/LineRenderer.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Core/Text.h"
#include "Tests/Support/LogRecorder.h"

namespace HudTest
{
using Game::HudMarkerController;
using Game::HudPanelController;
using Game::VrRigController;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::RaycastHit;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using scriptrt::Ref;

namespace
{
constexpr float kReference = 1000.0f;

Ref<GameObject> Child(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> o = GameObject::New(System::String::FromUTF8(name));
    if (parent != nullptr)
        o->get_transform()->SetParent(parent->get_transform(), false);
    return o;
}

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
} // namespace

class HudVrCompanions : public BattleTest::BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        rigObject = GameObject::New("Rig"_s);
        rigObject->get_transform()->set_localScale(Vector3{kReference, kReference, kReference});
        Ref<GameObject> headObject = Child("Head", nullptr);
        head = headObject->AddComponent<QuellinEngine::Camera>();
        lineOrigin = Child("LineOrigin", nullptr);
        lineOrigin->get_transform()->set_position(Vector3{-30, 40, 0});
        rig = GameObject::New("VrRig"_s)->AddComponent<VrRigController>();
        rig->rig = rigObject;
        rig->headCamera = head;
        rig->worldMenuAnchor = lineOrigin;
        rig->startScale = kReference;
        rig->maxScale = 5000;
        rig->minScale = 10;
        rig->heightFactor = 0;

        markers = GameObject::New("HudMarkers"_s)->AddComponent<HudMarkerController>();
        markers->markerIcon = GameObject::New("MarkerIcon"_s);
        markers->markerIcon->AddComponent<Game::FollowMarker>();
        markers->cursorObject = GameObject::New("Cursor"_s);
        markers->scaledObjectA = GameObject::New("ScaledA"_s)->get_transform();
        markers->scaledObjectB = GameObject::New("ScaledB"_s)->get_transform();
        markers->vrPanel = GameObject::New("VrPanel"_s);
    }

    void TearDown() override
    {
        if (rig != nullptr)
            QuellinEngine::Object::DestroyImmediate(rig->get_gameObject());
        for (Ref<GameObject> o :
             {rigObject, head->get_gameObject(), lineOrigin, markers->markerIcon, markers->cursorObject,
              markers->scaledObjectA->get_gameObject(), markers->scaledObjectB->get_gameObject(), markers->vrPanel,
              markers->get_gameObject()})
            if (o != nullptr)
                QuellinEngine::Object::DestroyImmediate(o);
        for (Ref<GameObject>& o : extra)
            if (o != nullptr)
                QuellinEngine::Object::DestroyImmediate(o);
        extra.clear();
        BattleScene::TearDown();
    }

    // A hit at `point` on a box whose transform sits at height `objectY`.
    RaycastHit HitOn(float objectY, Vector3 point)
    {
        Ref<GameObject> box = GameObject::New("HitBox"_s);
        box->get_transform()->set_position(Vector3{point.x, objectY, point.z});
        extra.push_back(box);
        RaycastHit hit{};
        hit.m_Point = point;
        hit.m_Collider = box->AddComponent<QuellinEngine::CapsuleCollider>();
        return hit;
    }

    Ref<HudPanelController> MakePanel()
    {
        Ref<GameObject> o = GameObject::New("HudPanel"_s);
        extra.push_back(o);
        o->AddComponent<QuellinEngine::LineRenderer>();
        Ref<HudPanelController> panel = o->AddComponent<HudPanelController>();
        panel->modeButtonFull = Child("Full", nullptr);
        panel->modeButtonHalf = Child("Half", nullptr);
        panel->modeButtonQuarter = Child("Quarter", nullptr);
        for (Ref<GameObject> b : {panel->modeButtonFull, panel->modeButtonHalf, panel->modeButtonQuarter})
        {
            b->get_transform()->set_localPosition(Vector3{3, 4, 20});
            extra.push_back(b);
        }
        return panel;
    }

    Game::ScopedVrForm vr;
    scriptrt::vector<Ref<GameObject>> extra;
    static inline Ref<GameObject> rigObject;
    static inline Ref<QuellinEngine::Camera> head;
    static inline Ref<GameObject> lineOrigin;
    static inline Ref<VrRigController> rig;
    static inline Ref<HudMarkerController> markers;
};

TEST_F(HudVrCompanions, TheTestSeamTurnsTheVrFormOnOnlyWhileItLives)
{
    EXPECT_TRUE(Game::PlatformFlags::get_Instance()->IsVrBuild());
    {
        Game::ScopedVrForm flat(false);
        EXPECT_FALSE(Game::PlatformFlags::get_Instance()->IsVrBuild());
    }
    EXPECT_TRUE(Game::PlatformFlags::get_Instance()->IsVrBuild());
}

TEST_F(HudVrCompanions, TheTargetMarkerFloatsAboveWaterOrTerrainAndTheIconFollowsIt)
{
    struct Case
    {
        const char* what;
        float objectY;
        bool sample;
        float expectedY;
    };
    // Terrain sampling is checked in the HUD's terrain tests (terrains need the engine's modules).
    const Case cases[] = {
        {"water hit at -3, no sampling", -3, false, 1.0f},
        {"object at 4, no sampling: offset added", 4, false, 5.0f},
        {"sampling without a terrain keeps the object's y, raised to 1", 0.5f, true, 1.0f},
        {"sampling without a terrain keeps an object's y above 1", 6, true, 6.0f},
    };
    for (const Case& c : cases)
    {
        markers->PlaceTargetAtHit(HitOn(c.objectY, Vector3{40, 7, -60}), c.sample);
        ExpectNear(manager->aimMarker->get_position(), Vector3{40, c.expectedY, -60}, 1e-4f, c.what);
        EXPECT_EQ(markers->markerIcon->GetComponent<Game::FollowMarker>()->target, manager->aimMarker) << c.what;
        for (Ref<GameObject>& o : extra)
            QuellinEngine::Object::DestroyImmediate(o);
        extra.clear();
    }
}

TEST_F(HudVrCompanions, APointPlacesTheMarkerWithOrWithoutTheOffset)
{
    struct Case
    {
        bool heightIsFinal;
        float y;
        float expectedY;
    } const cases[] = {{false, 2, 3}, {false, -4, 1}, {true, 2, 2}, {true, 0.25f, 1}};
    for (const Case& c : cases)
    {
        markers->PlaceTargetAt(c.heightIsFinal, Vector3{1, c.y, 2});
        EXPECT_FLOAT_EQ(manager->aimMarker->get_position().y, c.expectedY) << c.heightIsFinal << " " << c.y;
    }
    // The icon follows the marker on its frame; its position is what the fire step reads.
    markers->markerIcon->GetComponent<Game::FollowMarker>()->Place();
    ExpectNear(markers->get_MarkerPosition(), manager->aimMarker->get_position(), 1e-4f, "marker position");
}

// The fire step of a VR build aims where the ray put the marker, not at the flat camera's rig
// (which is off in VR): the order's target and view point are the marker's point, the marker and
// its icon stay over it, and a second salvo does not move them (the icon's own lift is not fed
// back into the marker).
TEST_F(HudVrCompanions, TheFireStepAimsAtThePointTheRayPickedAndTheMarkerStaysOverIt)
{
    Ref<BattleTest::FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    manager->activeUnit = alpha->get_gameObject();
    manager->SetSelectedObject(alpha->get_gameObject());
    view->hasRig = true;
    view->rig = Vector3{5, 40, 7};
    Ref<Game::FollowMarker> follow = markers->markerIcon->GetComponent<Game::FollowMarker>();
    follow->Awake();
    follow->SetVerticalOffset(40);
    manager->SelectTurret(0);
    manager->SetPower(0.5f);

    markers->PlaceTargetAtHit(HitOn(-3, Vector3{300, -3, -420}), false); // the sea, at the offset's 1
    const Vector3 picked{300, 1, -420};
    for (int salvo = 1; salvo <= 2; ++salvo)
    {
        manager->FireSelectedWeapon();
        follow->Place();
        const std::string what = "salvo " + std::to_string(salvo);
        ExpectNear(manager->order.targetPosition, picked, 1e-4f, what + ": the order's target");
        ExpectNear(manager->order.viewPosition, picked, 1e-4f, what + ": the order's view point");
        ExpectNear(manager->aimMarker->get_position(), picked, 1e-4f, what + ": the marker");
        ExpectNear(markers->get_MarkerPosition(), Vector3{300, 41, -420}, 1e-4f, what + ": the icon over it");
    }
    {
        // A flat build keeps the camera rig's sea-level point.
        Game::ScopedVrForm flat(false);
        manager->FireSelectedWeapon();
        ExpectNear(manager->order.targetPosition, Vector3{5, 0, 7}, 1e-4f, "flat: the rig's point");
        ExpectNear(manager->order.viewPosition, Vector3{5, 40, 7}, 1e-4f, "flat: the rig");
    }
}

TEST_F(HudVrCompanions, StartTakesTheHudReferencesAndHidesTheCursorWhichKeepsItsHeight)
{
    Ref<GameObject> hudObject = GameObject::New("Hud"_s);
    extra.push_back(hudObject);
    hudObject->SetActive(false);
    Ref<Game::BattleHudController> hud = hudObject->AddComponent<Game::BattleHudController>();
    hud->messageWindow = Child("MessageWindow", hudObject);
    hud->optionsWindow = Child("Options", hudObject);
    hud->rulesPanel = Child("Rules", hudObject);
    hud->controlsPanel = Child("Controls", hudObject);
    Game::BattleHudController::S().instance = hud;
    markers->Start();
    Game::BattleHudController::S().instance = nullptr;
    EXPECT_EQ(markers->sharedMessageWindow, hud->messageWindow);
    EXPECT_EQ(markers->sharedOptionsWindow, hud->optionsWindow);
    EXPECT_EQ(markers->sharedRulesPanel, hud->rulesPanel);
    EXPECT_EQ(markers->sharedControlsPanel, hud->controlsPanel);
    EXPECT_FALSE(markers->cursorObject->get_activeSelf());

    markers->SetCursorActive(true);
    markers->cursorObject->get_transform()->set_position(Vector3{0, 12, 0});
    markers->SetCursorXZ(Vector3{5, 99, -7});
    ExpectNear(markers->cursorObject->get_transform()->get_position(), Vector3{5, 12, -7}, 1e-4f, "cursor");
    EXPECT_TRUE(markers->cursorObject->get_activeSelf());
}

// Before the ray has picked a point the icon has nothing to follow and would float over the
// world's origin: its canvas draws nothing until the first aim point is placed, while the icon
// object stays active (the pointer places the aim point only while it is).
TEST_F(HudVrCompanions, TheMarkerIconIsDrawnOnlyOnceAnAimPointIsPlaced)
{
    Ref<QuellinEngine::Canvas> canvas = markers->markerIcon->AddComponent<QuellinEngine::Canvas>();
    Ref<GameObject> hudObject = GameObject::New("Hud"_s);
    extra.push_back(hudObject);
    hudObject->SetActive(false);
    Game::BattleHudController::S().instance = hudObject->AddComponent<Game::BattleHudController>();
    markers->Start();
    EXPECT_FALSE(canvas->get_enabled()) << "drawn before any aim point";
    EXPECT_TRUE(markers->markerIcon->get_activeSelf());

    // A placement that cannot be made leaves it undrawn.
    const Ref<Transform> aim = manager->aimMarker;
    manager->aimMarker = nullptr;
    {
        LogRecorder log;
        markers->PlaceTargetAt(true, Vector3{120, 7, -40});
    }
    manager->aimMarker = aim;
    EXPECT_FALSE(canvas->get_enabled()) << "drawn without an aim point";

    markers->PlaceTargetAtHit(HitOn(-3, Vector3{300, -3, -420}), false);
    EXPECT_TRUE(canvas->get_enabled()) << "not drawn over the picked point";
    // A start after a placement (one made before the first frame) keeps the icon drawn.
    markers->Start();
    Game::BattleHudController::S().instance = nullptr;
    EXPECT_TRUE(canvas->get_enabled());
}

TEST_F(HudVrCompanions, TheRigScaleScalesTheTwoObjectsNeverBelowAQuarter)
{
    struct Case
    {
        float scale;
        float expected;
    } const cases[] = {{kReference / 10, 0.25f}, {kReference / 2, 0.5f}, {kReference, 1}, {kReference * 2, 2}};
    for (const Case& c : cases)
    {
        markers->OnRigScaleChanged(c.scale);
        EXPECT_FLOAT_EQ(markers->scaledObjectA->get_localScale().x, c.expected) << c.scale;
        EXPECT_FLOAT_EQ(markers->scaledObjectB->get_localScale().z, c.expected) << c.scale;
    }
    // The rig's own event reaches the controller while it is enabled.
    rig->SetRigScale(kReference * 3);
    markers->set_enabled(false);
    EXPECT_FLOAT_EQ(markers->scaledObjectA->get_localScale().x, 3);
    rig->SetRigScale(kReference);
    EXPECT_FLOAT_EQ(markers->scaledObjectA->get_localScale().x, 3) << "unsubscribed";
}

TEST_F(HudVrCompanions, AnUnusableRigScaleKeepsTheLastScaleAndPlacementWithOneWarning)
{
    markers->OnRigScaleChanged(kReference / 2);
    markers->PlaceOwnPanelInFrontOfViewer();
    const Vector3 placed = markers->vrPanel->get_transform()->get_position();
    LogRecorder log;
    for (float bad : {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        markers->OnRigScaleChanged(bad);
        EXPECT_FLOAT_EQ(markers->scaledObjectA->get_localScale().x, 0.5f) << bad;
        rigObject->get_transform()->set_localScale(Vector3{bad, bad, bad});
        markers->PlaceOwnPanelInFrontOfViewer();
        ExpectNear(markers->vrPanel->get_transform()->get_position(), placed, 1e-3f, "panel kept");
        EXPECT_FLOAT_EQ(markers->vrPanel->get_transform()->get_localScale().x, 2) << bad;
    }
    EXPECT_EQ(log.Count(kLogTypeWarning, "HudMarkerController"), 1u);
}

TEST_F(HudVrCompanions, APanelIsPlacedInFrontOfTheHeadFacingItAtTheRigsScale)
{
    struct Case
    {
        float rigScale;
        float distance, minHeight, scale;
    } const cases[] = {
        {kReference, 5000, 1350, 2},
        {kReference / 2, 2500, 800, 1},
        {kReference * 2, 10000, 2450, 4},
    };
    head->get_transform()->set_position(Vector3{10, 0, 20});
    head->get_transform()->set_rotation(Quaternion::get_identity());
    for (const Case& c : cases)
    {
        rigObject->get_transform()->set_localScale(Vector3{c.rigScale, c.rigScale, c.rigScale});
        markers->PlaceInFrontOfViewer(markers->vrPanel);
        Ref<Transform> panel = markers->vrPanel->get_transform();
        ExpectNear(panel->get_position(), Vector3{10, c.minHeight, 20 + c.distance}, 1e-2f,
                   "rig scale " + std::to_string(c.rigScale));
        EXPECT_FLOAT_EQ(markers->panelMinHeight, c.minHeight);
        EXPECT_FLOAT_EQ(panel->get_localScale().y, c.scale);
        // It faces the head: its forward points from the panel to the head.
        const Vector3 toHead = (head->get_transform()->get_position() - panel->get_position()).get_normalized();
        EXPECT_GT(Vector3::Dot(panel->get_forward(), toHead), 0.999f);
    }
    // A head above the minimum height keeps its own height.
    rigObject->get_transform()->set_localScale(Vector3{kReference, kReference, kReference});
    head->get_transform()->set_position(Vector3{0, 2000, 0});
    markers->PlaceInFrontOfViewer(markers->vrPanel);
    EXPECT_NEAR(markers->vrPanel->get_transform()->get_position().y, 2000, 1e-2f);
}

// ---------------------------------------------------------------- the panel controller

TEST_F(HudVrCompanions, TheSelectionLineRunsFromTheRigsOriginToTheSelectedUnit)
{
    Ref<HudPanelController> panel = MakePanel();
    {
        // The test program has no shaders: the line keeps its material, and says so once.
        LogRecorder log;
        panel->Start();
        EXPECT_EQ(log.Count(kLogTypeWarning, "no shader"), 1u);
    }
    Ref<QuellinEngine::LineRenderer> line = panel->selectionLine;
    ASSERT_NE(line, nullptr);
    auto* native = static_cast<::LineRenderer*>(line->GetCachedPtr());

    panel->UpdateSelectionLine();
    EXPECT_FALSE(line->get_enabled()) << "nothing selected";

    Ref<BattleTest::FakeUnit> unit = AddUnit(0, 3, "Alpha");
    unit->get_transform()->set_position(Vector3{200, 0, 300});
    manager->selectedObject = unit->get_gameObject();
    panel->UpdateSelectionLine();
    EXPECT_TRUE(line->get_enabled());
    EXPECT_EQ(panel->selectedTransform, unit->get_transform());
    ASSERT_GE(native->GetPositionCount(), 2);
    const Vector3f from = native->GetPosition(0), to = native->GetPosition(1);
    ExpectNear(Vector3{from.x, from.y, from.z}, Vector3{-30, 40, 0}, 1e-4f, "from the rig's line origin");
    ExpectNear(Vector3{to.x, to.y, to.z}, Vector3{200, 0, 300}, 1e-4f, "to the unit");
    EXPECT_FLOAT_EQ(native->GetStartWidth(), 10);
    EXPECT_FLOAT_EQ(native->GetEndWidth(), 10);

    manager->selectedObject = nullptr;
    panel->UpdateSelectionLine();
    EXPECT_FALSE(line->get_enabled()) << "selection cleared";
}

TEST_F(HudVrCompanions, TheLineWidthFollowsTheRigScaleAndKeepsItselfOnAnUnusableScale)
{
    Ref<HudPanelController> panel = MakePanel();
    panel->OnRigScaleChanged(kReference / 2);
    EXPECT_FLOAT_EQ(panel->selectionLineWidth, 5);
    panel->OnRigScaleChanged(kReference * 2);
    EXPECT_FLOAT_EQ(panel->selectionLineWidth, 20);
    LogRecorder log;
    panel->OnRigScaleChanged(0);
    panel->OnRigScaleChanged(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(panel->selectionLineWidth, 20);
    EXPECT_EQ(log.Count(kLogTypeWarning, "HudPanelController"), 1u);
}

TEST_F(HudVrCompanions, TheGazeFadesThePanelBetweenTheTwoDots)
{
    Ref<HudPanelController> panel = MakePanel();
    struct Case
    {
        float dot, alpha;
    } const cases[] = {{0.4f, 0.5f}, {0.15f, 0.1f}, {0.61f, 1}, {0.6f, 1}, {0.2f, 0.1f}, {0.22f, 0.1f}, {-1, 0.1f}};
    for (const Case& c : cases)
        EXPECT_NEAR(panel->FadeAlpha(c.dot), c.alpha, 1e-5f) << c.dot;

    // Measured from the head camera: a panel ahead is opaque, one beside the viewer at its minimum.
    Ref<GameObject> group = Child("PanelGroup", nullptr);
    extra.push_back(group);
    panel->panelCanvasGroup = group->AddComponent<QuellinEngine::CanvasGroup>();
    head->get_transform()->set_position(Vector3{0, 0, 0});
    head->get_transform()->set_rotation(Quaternion::get_identity());
    group->get_transform()->set_position(Vector3{0, 0, 50});
    panel->UpdateGazeFade();
    EXPECT_FLOAT_EQ(panel->panelCanvasGroup->get_alpha(), 1);
    group->get_transform()->set_position(Vector3{50, 0, 0});
    panel->UpdateGazeFade();
    EXPECT_NEAR(panel->panelCanvasGroup->get_alpha(), 0.1f, 1e-5f);
    // 0.4 = cos of the angle: x = sqrt(1 - 0.16) / 0.4 per unit of z.
    group->get_transform()->set_position(Vector3{std::sqrt(0.84f), 0, 0.4f});
    panel->UpdateGazeFade();
    EXPECT_NEAR(panel->panelCanvasGroup->get_alpha(), 0.5f, 1e-4f);
}

TEST_F(HudVrCompanions, TheViewModesScaleAndPlaceTheRigAndPushTheirButton)
{
    rigObject->get_transform()->set_localPosition(Vector3{0, -600, 0});
    head->get_transform()->set_position(Vector3{70, 0, -90});
    Ref<HudPanelController> panel = MakePanel();
    panel->Start();
    EXPECT_FLOAT_EQ(panel->rigBaseScale, kReference);
    EXPECT_FLOAT_EQ(panel->rigBaseHeight, -600);
    EXPECT_FLOAT_EQ(panel->modeButtonFull->get_transform()->get_localPosition().z, 10) << "mode 0 shown active";

    panel->SetViewMode(2);
    EXPECT_FLOAT_EQ(rigObject->get_transform()->get_localScale().x, kReference / 4);
    ExpectNear(rigObject->get_transform()->get_localPosition(), Vector3{70, -150, -90}, 1e-3f, "quarter view");
    EXPECT_FLOAT_EQ(panel->modeButtonFull->get_transform()->get_localPosition().z, 20);
    EXPECT_FLOAT_EQ(panel->modeButtonQuarter->get_transform()->get_localPosition().z, 10);

    panel->SetViewMode(1);
    ExpectNear(panel->modeButtonQuarter->get_transform()->get_localPosition(), Vector3{3, 4, 20}, 1e-4f,
               "the quarter button back at rest");
    ExpectNear(panel->modeButtonHalf->get_transform()->get_localPosition(), Vector3{3, 4, 10}, 1e-4f,
               "the half button pushed by -10");
    EXPECT_FLOAT_EQ(rigObject->get_transform()->get_localScale().x, kReference / 2);
    EXPECT_FLOAT_EQ(rigObject->get_transform()->get_localPosition().y, -300);
    EXPECT_EQ(panel->currentViewMode, 1);

    panel->SetViewMode(0);
    ExpectNear(rigObject->get_transform()->get_localPosition(), Vector3{0, -600, 0}, 1e-3f, "full view");
    EXPECT_FLOAT_EQ(rigObject->get_transform()->get_localScale().x, kReference);

    // An unknown mode only releases the active button.
    panel->SetViewMode(7);
    EXPECT_FLOAT_EQ(panel->modeButtonFull->get_transform()->get_localPosition().z, 20);
    EXPECT_EQ(panel->currentViewMode, 7);
    panel->SetViewMode(1);
    EXPECT_FLOAT_EQ(panel->modeButtonHalf->get_transform()->get_localPosition().z, 10);

    HudPanelController::MoveRigTo(5, 6);
    ExpectNear(rigObject->get_transform()->get_localPosition(), Vector3{5, -300, 6}, 1e-3f, "moved, height kept");
}

TEST_F(HudVrCompanions, APointerScrollLowersBothBarsOnlyWhileTheListShows)
{
    Ref<HudPanelController> panel = MakePanel();
    panel->listObject = Child("List", nullptr);
    extra.push_back(panel->listObject);
    for (Ref<QuellinEngine::UI::Scrollbar>* bar : {&panel->listScrollbarA, &panel->listScrollbarB})
    {
        Ref<GameObject> o = Child("Bar", nullptr);
        extra.push_back(o);
        *bar = o->AddComponent<QuellinEngine::UI::Scrollbar>();
        (*bar)->set_value(0.5f);
    }
    Game::VrPointerInputModule::RaisePointerEvent(1); // subscribed since it was enabled
    EXPECT_NEAR(panel->listScrollbarA->get_value(), 0.31f, 1e-5f);
    EXPECT_NEAR(panel->listScrollbarB->get_value(), 0.31f, 1e-5f);
    panel->listObject->SetActive(false);
    Game::VrPointerInputModule::RaisePointerEvent(1);
    panel->set_enabled(false);
    EXPECT_NEAR(panel->listScrollbarA->get_value(), 0.31f, 1e-5f) << "hidden list";
    panel->listObject->SetActive(true);
    Game::VrPointerInputModule::RaisePointerEvent(1);
    EXPECT_NEAR(panel->listScrollbarB->get_value(), 0.31f, 1e-5f) << "unsubscribed";
}

TEST_F(HudVrCompanions, TheSelectionDisplayShowsTheOrderPanelsOnTheLocalTurnOnly)
{
    Ref<HudPanelController> panel = MakePanel();
    panel->moveOrdersPanel = Child("Move", nullptr);
    panel->fireOrdersPanel = Child("Fire", nullptr);
    panel->selectionInfoPanel = Child("Info", nullptr);
    for (Ref<GameObject> o : {panel->moveOrdersPanel, panel->fireOrdersPanel, panel->selectionInfoPanel})
        extra.push_back(o);
    struct Case
    {
        const char* what;
        bool selected, localTurn, powerUp;
        std::vector<int32_t> kinds;
        bool move, fire, info;
    } const cases[] = {
        {"local, move and fire", true, true, false, {2, 3}, true, true, true},
        {"local, fire only", true, true, false, {3}, false, true, true},
        {"opponent's turn", true, false, false, {2, 3}, false, false, false},
        {"power-up keeps the info as it was", true, true, true, {2}, true, false, false},
    };
    for (const Case& c : cases)
    {
        for (Ref<GameObject> o : {panel->moveOrdersPanel, panel->fireOrdersPanel, panel->selectionInfoPanel})
            o->SetActive(false);
        manager->interactive = c.localTurn;
        manager->order.kind = c.powerUp ? Game::OrderPackage::kPowerUp : 0;
        Game::ObjectSelectionPackage package{};
        package.isSelected = c.selected;
        package.orderKinds = System::Collections::Generic::List<int32_t>::New();
        for (int32_t k : c.kinds)
            package.orderKinds->Add(k);
        panel->ShowSelection(package);
        EXPECT_EQ(panel->moveOrdersPanel->get_activeSelf(), c.move) << c.what;
        EXPECT_EQ(panel->fireOrdersPanel->get_activeSelf(), c.fire) << c.what;
        EXPECT_EQ(panel->selectionInfoPanel->get_activeSelf(), c.info) << c.what;
    }
    // Not selected: nothing changes.
    panel->moveOrdersPanel->SetActive(true);
    panel->ShowSelection(Game::ObjectSelectionPackage{});
    EXPECT_TRUE(panel->moveOrdersPanel->get_activeSelf());
}

TEST_F(HudVrCompanions, TheChatEchoExistsOnlyInVrOnlineMatches)
{
    Ref<GameObject> prefab = Child("EchoPrefab", nullptr);
    extra.push_back(prefab);
    Child("Text", prefab)->AddComponent<QuellinEngine::UI::Text>();
    Ref<GameObject> chat = Child("ChatInputPanel", nullptr);
    extra.push_back(chat);
    const int32_t savedMode = state->gameMode;

    struct Case
    {
        const char* what;
        bool vrForm;
        int32_t gameMode;
        bool echo;
    } const cases[] = {
        {"flat online", false, 3, false}, {"VR against the computer", true, 1, false}, {"VR online", true, 3, true}};
    for (const Case& c : cases)
    {
        Game::ScopedVrForm form(c.vrForm);
        state->gameMode = c.gameMode;
        Ref<HudPanelController> panel = MakePanel();
        panel->chatEchoPrefab = prefab;
        panel->Start();
        panel->SetPanelActive(true, "hello"_s); // without an echo: nothing
        ASSERT_EQ(panel->chatEchoPanel != nullptr, c.echo) << c.what;
        if (!c.echo)
            continue;
        Ref<GameObject> echo = panel->chatEchoPanel;
        extra.push_back(echo);
        EXPECT_EQ(echo->get_transform()->get_parent(), chat->get_transform());
        ExpectNear(echo->get_transform()->get_localPosition(), Vector3{90, -800, -100}, 1e-4f, c.what);
        EXPECT_TRUE(echo->get_activeSelf());
        EXPECT_EQ(echo->GetComponentInChildren<QuellinEngine::UI::Text>()->get_text()->ToUTF8(), "hello");
        panel->SetPanelActive(false, "ignored"_s);
        EXPECT_FALSE(echo->get_activeSelf());
        EXPECT_EQ(echo->GetComponentInChildren<QuellinEngine::UI::Text>()->get_text()->ToUTF8(), "hello");
    }
    state->gameMode = savedMode;
}

TEST_F(HudVrCompanions, FlatBuildsMakeNoRigAndLeaveTheSceneAlone)
{
    QuellinEngine::Object::DestroyImmediate(rig->get_gameObject());
    rig = nullptr;
    Game::ScopedVrForm flat(false);
    Ref<HudPanelController> panel = MakePanel();
    panel->Start();
    panel->SetViewMode(1);
    HudPanelController::ShrinkRig();
    HudPanelController::MoveRigTo(1, 2);
    markers->RecenterRig();
    EXPECT_EQ(QuellinEngine::Object::FindObjectOfType<VrRigController>(), nullptr);
    EXPECT_FLOAT_EQ(panel->modeButtonHalf->get_transform()->get_localPosition().z, 10) << "the button still shows";
}
// ---------------------------------------------------------------- the HUD's VR wake-up

TEST_F(HudVrCompanions, TheHudsVrWakeUpTakesEveryElementFromTheCompanionsAndWritesNoFlatOne)
{
    Ref<HudPanelController> panel = MakePanel();
    for (bool vrForm : {false, true})
    {
        Game::ScopedVrForm form(vrForm);
        Ref<GameObject> hudObject = GameObject::New("Hud"_s);
        extra.push_back(hudObject);
        hudObject->SetActive(false);
        Ref<Game::BattleHudController> hud = hudObject->AddComponent<Game::BattleHudController>();
        hud->messageWindow = Child("FlatMessage", hudObject);
        hud->messageText = Child("FlatMessageText", hud->messageWindow)->AddComponent<QuellinEngine::UI::Text>();
        hud->scoreText = Child("FlatScore", hudObject)->AddComponent<QuellinEngine::UI::Text>();
        hud->controlsPanel = Child("FlatControls", hudObject);
        hud->selectionMarker = Child("FlatSelectionMarker", hudObject)->AddComponent<Game::ScreenMarker>();
        const Ref<GameObject> flatSelection = hud->selectionMarker->get_gameObject();
        hud->screenOnlyObjects = scriptrt::Array<Ref<GameObject>>::New(1);
        (*hud->screenOnlyObjects)[0] = Child("TouchPad", hudObject);
        const Ref<GameObject> flatWindow = hud->messageWindow;
        const Ref<QuellinEngine::UI::Text> flatText = hud->messageText;

        markers->messageWindow = Child("VrMessage", nullptr);
        markers->messageText = Child("VrMessageText", markers->messageWindow)->AddComponent<QuellinEngine::UI::Text>();
        panel->scoreText = Child("VrScore", nullptr)->AddComponent<QuellinEngine::UI::Text>();
        for (Ref<GameObject> o : {markers->messageWindow, panel->scoreText->get_gameObject()})
            extra.push_back(o);
        // The rules' rows and the unit list's entries are built into the copies' containers.
        hud->rulesContainer = Child("FlatRows", hudObject)->get_transform();
        hud->unitListArrow = Child("FlatArrow", hudObject)->get_transform();
        markers->rulesContainer = Child("VrRows", markers->messageWindow)->get_transform();
        panel->unitListArrow = Child("VrArrow", markers->messageWindow)->get_transform();
        const Ref<QuellinEngine::Component> flatRows = hud->rulesContainer;
        const Ref<QuellinEngine::Transform> flatArrow = hud->unitListArrow;

        hudObject->SetActive(true); // the HUD's wake-up
        if (vrForm)
        {
            EXPECT_EQ(hud->messageWindow, markers->messageWindow);
            EXPECT_EQ(hud->messageText, markers->messageText);
            EXPECT_EQ(hud->scoreText, panel->scoreText);
            EXPECT_EQ(hud->rulesContainer, markers->rulesContainer);
            EXPECT_EQ(hud->unitListArrow, panel->unitListArrow);
            EXPECT_EQ(hud->controlsPanel->get_name()->ToUTF8(), "FlatControls") << "no copy held: its own kept";
            EXPECT_FALSE((*hud->screenOnlyObjects)[0]->get_activeSelf());
            // The screen's selection circle would sit over the mirror's middle: hidden, and no
            // selection shows it again.
            EXPECT_FALSE(flatSelection->get_activeSelf());
            EXPECT_EQ(hud->selectionMarker, nullptr);
            EXPECT_EQ((*hud->ruleTerms)[2]->ToUTF8(), "Rule02_VrText");
            hud->ShowMessage(true, "Msg_TargetOutOfRange"_s);
            EXPECT_TRUE(markers->messageWindow->get_activeSelf());
            EXPECT_NE(markers->messageText->get_text()->ToUTF8(), "");
            EXPECT_EQ(flatText->get_text()->ToUTF8(), "") << "the flat text is never written";
            EXPECT_EQ(hud->messageWindow == flatWindow, false);
        }
        else
        {
            EXPECT_EQ(hud->messageWindow, flatWindow) << "flat builds keep their own elements";
            EXPECT_EQ(hud->rulesContainer, flatRows);
            EXPECT_EQ(hud->unitListArrow, flatArrow);
            EXPECT_TRUE((*hud->screenOnlyObjects)[0]->get_activeSelf());
            EXPECT_EQ(hud->selectionMarker->get_gameObject(), flatSelection);
            EXPECT_EQ((*hud->ruleTerms)[2]->ToUTF8(), "Rule02_Text");
        }
        Game::BattleHudController::S().instance = nullptr;
    }
}
TEST_F(HudVrCompanions, TheVrHudRegistersTheSceneActionsThatReachItsMarkersPanelsAndList)
{
    MakePanel();
    Ref<GameObject> hudObject = GameObject::New("Hud"_s);
    extra.push_back(hudObject);
    hudObject->SetActive(false);
    Ref<Game::BattleHudController> hud = hudObject->AddComponent<Game::BattleHudController>();
    hud->compassRoot = Child("Compass", hudObject);
    hud->compassRoot->SetActive(false);
    hud->unitListPanel = Child("UnitList", hudObject)->AddComponent<QuellinEngine::RectTransform>();
    hud->unitListScroll = hud->unitListPanel->get_gameObject()->AddComponent<QuellinEngine::UI::ScrollRect>();
    Ref<QuellinEngine::UI::Scrollbar> bar =
        Child("UnitListBar", hudObject)->AddComponent<QuellinEngine::UI::Scrollbar>();
    // A list taller than its view, so that the scroll rect keeps a position anywhere in 0..1.
    hud->unitListPanel->set_sizeDelta(QuellinEngine::Vector2{100, 100});
    Ref<QuellinEngine::RectTransform> rows =
        Child("Rows", hud->unitListPanel->get_gameObject())->AddComponent<QuellinEngine::RectTransform>();
    rows->set_sizeDelta(QuellinEngine::Vector2{100, 1000});
    hud->unitListScroll->set_content(rows);
    hud->unitListScroll->set_horizontal(false);
    hud->unitListScroll->set_verticalScrollbar(bar);
    {
        Game::ScopedVrForm flat(false);
        Ref<GameObject> flatObject = GameObject::New("FlatHud"_s);
        extra.push_back(flatObject);
        flatObject->AddComponent<Game::BattleHudController>();
        EXPECT_EQ(Game::IVrSceneActions::Get(), nullptr) << "a flat HUD registers nothing";
        Game::BattleHudController::S().instance = nullptr;
    }
    hudObject->SetActive(true); // the VR wake-up
    Ref<Game::IVrSceneActions> actions = Game::IVrSceneActions::Get();
    ASSERT_NE(actions, nullptr);

    // Aiming places the marker controller's target; the pad shows and moves its cursor.
    actions->PlaceTargetMarker(true, Vector3{120, 7, -40});
    ExpectNear(manager->aimMarker->get_position(), Vector3{120, 7, -40}, 1e-3f, "target marker");
    EXPECT_EQ(markers->markerIcon->GetComponent<Game::FollowMarker>()->target, manager->aimMarker);
    actions->SetTeleportMarkerVisible(true);
    EXPECT_TRUE(markers->cursorObject->get_activeSelf());
    actions->MoveTeleportMarker(300, 500);
    EXPECT_FLOAT_EQ(markers->cursorObject->get_transform()->get_position().x, 300);
    EXPECT_FLOAT_EQ(markers->cursorObject->get_transform()->get_position().z, 500);
    actions->SetTeleportMarkerVisible(false);
    EXPECT_FALSE(markers->cursorObject->get_activeSelf());
    // A teleport moves the rig.
    actions->MoveRigTo(-250, 800);
    EXPECT_FLOAT_EQ(rigObject->get_transform()->get_localPosition().x, -250);
    EXPECT_FLOAT_EQ(rigObject->get_transform()->get_localPosition().z, 800);

    // The queries follow what shows.
    EXPECT_FALSE(actions->HeadingPanelShown());
    hud->compassRoot->SetActive(true);
    EXPECT_TRUE(actions->HeadingPanelShown());
    EXPECT_TRUE(actions->MarkerShown());
    markers->markerIcon->SetActive(false);
    EXPECT_FALSE(actions->MarkerShown());
    EXPECT_TRUE(actions->ListPanelShown());
    EXPECT_FALSE(actions->FleetMenuPresent());
    EXPECT_FALSE(actions->FleetScreenPresent());
    EXPECT_EQ(actions->DirectionalReceiver(), nullptr);

    // The left pad scrolls the list while it shows, only then.
    bar->set_value(0.5f);
    actions->ScrollList(1);
    EXPECT_NEAR(bar->get_value(), 0.35f, 1e-5f);
    hud->unitListPanel->get_gameObject()->SetActive(false);
    EXPECT_FALSE(actions->ListPanelShown());
    actions->ScrollList(1);
    EXPECT_NEAR(bar->get_value(), 0.35f, 1e-5f);

    // A hand item's panel takes the rig's calls.
    Ref<GameObject> item = Child("HandItem", nullptr);
    extra.push_back(item);
    Ref<Game::HandItemPanel> itemPanel = item->AddComponent<Game::HandItemPanel>();
    itemPanel->panel = Child("ItemContent", item);
    itemPanel->panel->SetActive(false);
    actions->ToggleHandItem(item);
    EXPECT_TRUE(itemPanel->panel->get_activeSelf());
    actions->HideHandItem(item);
    EXPECT_FALSE(itemPanel->panel->get_activeSelf());
    actions->HideHandItem(Child("NoPanel", nullptr)); // no panel on it: nothing happens

    // The HUD gone, the scene's actions go with it.
    Game::BattleHudController::S().instance = nullptr;
    QuellinEngine::Object::DestroyImmediate(hudObject);
    EXPECT_EQ(Game::IVrSceneActions::Get(), nullptr);
}

TEST_F(HudVrCompanions, TheHudsTextPanelFloatsInFrontOfTheViewerInVrBuildsOnly)
{
    head->get_transform()->set_position(Vector3{0, 0, 0});
    head->get_transform()->set_rotation(Quaternion::get_identity());
    Ref<GameObject> hudObject = GameObject::New("Hud"_s);
    extra.push_back(hudObject);
    hudObject->SetActive(false);
    Ref<Game::BattleHudController> hud = hudObject->AddComponent<Game::BattleHudController>();
    hud->textPanel = Child("TextPanel", hudObject);
    for (bool vrForm : {false, true})
    {
        Game::ScopedVrForm form(vrForm);
        markers->vrPanel->get_transform()->set_position(Vector3{7, 7, 7});
        hud->ShowTextPanel(true, "Msg_SetPower"_s);
        const Vector3 at = markers->vrPanel->get_transform()->get_position();
        if (vrForm)
            ExpectNear(at, Vector3{0, 1350, 5000}, 1e-2f, "placed in front of the head");
        else
            ExpectNear(at, Vector3{7, 7, 7}, 1e-4f, "flat build: untouched");
        EXPECT_TRUE(hud->textPanel->get_activeSelf());
    }
}
TEST_F(HudVrCompanions, ShrinkAndGrowStepTheRigBy500WithinItsRange)
{
    struct Case
    {
        bool grow;
        float from, expected;
    } const cases[] = {{false, 1000, 500}, {true, 1000, 1500}, {false, 300, 10}, {true, 4800, 5000}};
    for (const Case& c : cases)
    {
        rigObject->get_transform()->set_localScale(Vector3{c.from, c.from, c.from});
        if (c.grow)
            HudPanelController::GrowRig();
        else
            HudPanelController::ShrinkRig();
        EXPECT_FLOAT_EQ(rigObject->get_transform()->get_localScale().x, c.expected) << c.grow << " " << c.from;
    }
}

TEST_F(HudVrCompanions, TheVrOptionsOpenTheOptionsPlaceThePanelAndToggleTheHints)
{
    Ref<GameObject> hand = Child("HandA", nullptr);
    extra.push_back(hand);
    Ref<Game::VrControllerHints> hints = hand->AddComponent<Game::VrControllerHints>();
    hints->hintPanel = Child("Hints", nullptr);
    extra.push_back(hints->hintPanel);
    hints->hintPanel->SetActive(false);
    rig->controllerA = hand;
    Ref<GameObject> hudObject = GameObject::New("Hud"_s);
    extra.push_back(hudObject);
    hudObject->SetActive(false);
    Ref<Game::BattleHudController> hud = hudObject->AddComponent<Game::BattleHudController>();
    hud->optionsWindow = Child("Options", hudObject);
    hud->optionsWindow->SetActive(false);
    Game::BattleHudController::S().instance = hud;
    markers->vrOptionsObject = Child("VrOptions", nullptr);
    extra.push_back(markers->vrOptionsObject);
    markers->vrOptionsObject->SetActive(false);
    head->get_transform()->set_position(Vector3{0, 0, 0});
    head->get_transform()->set_rotation(Quaternion::get_identity());

    Ref<HudPanelController> panel = MakePanel();
    panel->RelayVrOptions(); // the panel's button reaches the marker controller
    Game::BattleHudController::S().instance = nullptr;
    EXPECT_TRUE(markers->vrOptionsObject->get_activeSelf());
    EXPECT_TRUE(hud->optionsWindow->get_activeSelf());
    ExpectNear(markers->vrPanel->get_transform()->get_position(), Vector3{0, 1350, 5000}, 1e-2f, "VR panel");
    EXPECT_TRUE(hints->hintPanel->get_activeSelf());
}
TEST_F(HudVrCompanions, TheVrCompassLiesOnTheSelectedShipTurnedOntoTheSeaAndTheFlatOneStaysHidden)
{
    Ref<BattleTest::FakeUnit> unit = AddUnit(0, 3, "Alpha");
    unit->get_transform()->set_position(Vector3{100, 0, 50});
    unit->get_transform()->set_rotation(Quaternion::Euler(Vector3{0, 30, 0}));
    Ref<QuellinEngine::CapsuleCollider> hull = unit->get_gameObject()->AddComponent<QuellinEngine::CapsuleCollider>();
    manager->selectedObject = unit->get_gameObject();
    manager->interactive = true;
    manager->order.kind = 0; // a selected ship without an order kind: the ship's compass

    Ref<GameObject> hudObject = GameObject::New("Hud"_s);
    extra.push_back(hudObject);
    hudObject->SetActive(false);
    Ref<Game::BattleHudController> hud = hudObject->AddComponent<Game::BattleHudController>();
    hud->compassRoot = Child("FlatCompass", hudObject);
    Ref<HudPanelController> panel = MakePanel();
    panel->vrCompassRoot = Child("VrCompass", nullptr);
    extra.push_back(panel->vrCompassRoot);
    panel->vrCompassRoot->AddComponent<Game::FollowMarker>();
    panel->vrHeadingDial = Child("VrDial", panel->vrCompassRoot)->AddComponent<QuellinEngine::UI::Image>();
    panel->vrHeadingDial->get_transform()->set_localRotation(Quaternion::Euler(Vector3{0, 0, 45}));
    hudObject->SetActive(true); // takes the VR compass from the companion
    ASSERT_EQ(hud->vrCompassRoot, panel->vrCompassRoot);

    hud->ShowCompass(true, unit->get_gameObject());
    EXPECT_FALSE(hud->compassRoot->get_activeSelf());
    EXPECT_TRUE(hud->vrCompassRoot->get_activeSelf());
    Ref<Transform> compass = hud->vrCompassRoot->get_transform();
    ExpectNear(compass->get_position(), Vector3{100, 0, 50}, 1e-3f, "at the ship");
    const Vector3 e = compass->get_eulerAngles();
    EXPECT_NEAR(e.x, 90, 1e-2f);
    EXPECT_NEAR(std::fmod(e.y - 30 + 360, 360), 0, 1e-2f) << e.y; // (90, y, z) of the ship
    Ref<Game::FollowMarker> follow = hud->vrCompassRoot->GetComponent<Game::FollowMarker>();
    EXPECT_EQ(follow->target, unit->get_transform());
    EXPECT_GT(hull->get_bounds().get_size().y, 0);
    EXPECT_NEAR(follow->offset.y, hull->get_bounds().get_size().y, 1e-3f) << "floats at the hull's height";
    EXPECT_NEAR(
        Quaternion::Angle(panel->vrHeadingDial->get_transform()->get_localRotation(), Quaternion::get_identity()), 0,
        1e-3f);

    hud->SetHeadingDisplay(90);
    EXPECT_NEAR(panel->vrHeadingDial->get_transform()->get_localEulerAngles().z, 270, 1e-2f);

    hud->ClearSelectionHud();
    EXPECT_FALSE(hud->vrCompassRoot->get_activeSelf());
    Game::BattleHudController::S().instance = nullptr;
}
} // namespace HudTest
