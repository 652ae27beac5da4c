// The battle camera on a rig in the battle manager's test scene (real manager, recording view,
// virtual clock): the mode table, bounds, gestures and their limits, zoom events, flights timed by
// their speed rule with the completion message, and the manager's camera steps arriving as view
// calls, and a computer's turn over real ships in view of the rig.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/BattleFlow/Tests/SetupFixture.h"
#include "Game/BattleUnits/Tests/GunneryFixture.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "Game/Cameras/FogOfWar/FogOfWarImageEffect.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/Toolkit/HashTween.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace CameraTest
{
using Game::CameraController;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using scriptrt::Ref;

// Records the zoom events and the messages a flight sends on arrival.
class CameraListener : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CameraListener, QuellinEngine::CodeBehaviour);

public:
    int32_t arrivals;
    float arrivedAt;
    int32_t zoomEvents;
    float lastRatio, lastZ;

    void Arrived()
    {
        ++arrivals;
        arrivedAt = QuellinEngine::Time::get_time();
    }
    void OnZoom(float ratio, float z)
    {
        ++zoomEvents;
        lastRatio = ratio;
        lastZ = z;
    }
};

// A rig as the battle scenes have it (root, "Pivot" at the free mode's pitch, "Camera" 1000 back);
// its controller joins the manager's views as it wakes.
Ref<CameraController> MakeRig(Ref<GameObject>& rig,
                              void (*fitLens)(const Ref<GameObject>&, const Ref<CameraController>&) = nullptr)
{
    rig = GameObject::New("CameraRig"_s);
    rig->SetActive(false);
    Ref<GameObject> pivot = GameObject::New(CameraController::PivotName());
    pivot->get_transform()->SetParent(rig->get_transform(), false);
    pivot->get_transform()->set_localEulerAngles(Vector3{68, 0, 0});
    Ref<GameObject> lens = GameObject::New(CameraController::CameraName());
    lens->get_transform()->SetParent(pivot->get_transform(), false);
    lens->get_transform()->set_localPosition(Vector3{0, 0, -1000});
    Ref<CameraController> camera = rig->AddComponent<CameraController>();
    if (fitLens)
        fitLens(lens, camera);
    camera->rigRoot = rig->get_transform();
    camera->freeBoundsX = 1000;
    camera->freeBoundsZ = 500;
    camera->lockedBoundsX = 800;
    camera->lockedBoundsZ = 300;
    rig->SetActive(true);
    return camera;
}

// Whether `point` lies in the view of the battle scenes' camera (55 degrees high on a 16:9
// screen, near plane 4) placed where the rig's camera is.
bool InView(const Ref<CameraController>& camera, Vector3 point)
{
    const Vector3 local = camera->cameraTransform->InverseTransformPoint(point);
    const float tanHalf = std::tan(55.0f * 0.5f * 3.14159265f / 180.0f);
    return local.z > 4 && std::fabs(local.y) <= local.z * tanHalf &&
           std::fabs(local.x) <= local.z * tanHalf * 16.0f / 9.0f;
}

// Notes the end of a shot and where the camera rig was then.
class ShotEnd : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ShotEnd, QuellinEngine::CodeBehaviour);

public:
    int32_t count;
    Vector3 rigAt;
    void OnWeaponDone()
    {
        ++count;
        if (Ref<CameraController> camera = CameraController::get_Instance())
            rigAt = camera->rigRoot->get_position();
    }
};

class CameraRig : public BattleTest::BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        tags = new SetupTest::SceneTags();
        camera = MakeRig(rig);
        listener = GameObject::New("Listener"_s)->AddComponent<CameraListener>();
        handler = scriptrt::Bind<&CameraListener::OnZoom>(listener);
        CameraController::add_CameraEvent(handler);
    }
    void TearDown() override
    {
        CameraController::remove_CameraEvent(handler);
        handler = nullptr;
        QuellinEngine::Object::DestroyImmediate(rig);
        QuellinEngine::Object::DestroyImmediate(listener->get_gameObject());
        camera = nullptr;
        listener = nullptr;
        rig = nullptr;
        BattleScene::TearDown();
        delete tags;
    }
    Ref<Transform> Lens() { return camera->cameraTransform; }
    Ref<Transform> Pivot() { return camera->pivotTransform; }

    SetupTest::SceneTags* tags = nullptr;
    static inline Ref<GameObject> rig;
    static inline Ref<CameraController> camera;
    static inline Ref<CameraListener> listener;
    static inline Ref<Game::CameraControllerEventHandler> handler;
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_F(CameraRig, StartUpFindsTheRigSavesItsPoseAndRegistersAsABattleView)
{
    ASSERT_NE(Pivot(), nullptr);
    ASSERT_NE(Lens(), nullptr);
    EXPECT_EQ(camera->mode, 0);
    EXPECT_EQ(camera->savedCameraLocalPosition.z, -1000.0f);
    EXPECT_NEAR(camera->savedPivotLocalEuler.x, 68.0f, 1e-3f);
    EXPECT_EQ(camera->modeAngles->get_Count(), 5);
    EXPECT_FALSE(camera->modeAngles->ContainsKey(3));
    EXPECT_TRUE(manager->views->Contains(Ref<Game::IBattleView>(camera)));
    QuellinEngine::Vector2 area{};
    ASSERT_TRUE(Game::ShipHull::TryGetBattleArea(area));
    EXPECT_EQ(area.x, 1000.0f);
    EXPECT_EQ(area.y, 500.0f);
}

TEST_F(CameraRig, SpeedsFollowScreenDensityDeviceGenerationAndSceneMode)
{
    struct Case
    {
        float dpi;
        int32_t generation, sceneMode;
        float pan, zoom;
    };
    const Case cases[] = {
        {326, 0, 0, 30, 200},  {132, 0, 0, 40, 200},     {200, 0, 0, 40, 200},
        {326, 12, 0, 50, 250}, {326, 0, 4, 19.5f, 0.2f}, {132, 12, 4, 32.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        float pan = 0, zoom = 0;
        CameraController::SpeedsFor(c.dpi, c.generation, c.sceneMode, pan, zoom);
        EXPECT_NEAR(pan, c.pan, 1e-4f) << c.dpi << " " << c.generation << " " << c.sceneMode;
        EXPECT_NEAR(zoom, c.zoom, 1e-4f) << c.dpi << " " << c.generation << " " << c.sceneMode;
    }
}

TEST_F(CameraRig, EveryModeChangeSetsItsModeInputAndPivot)
{
    Ref<GameObject> ship = GameObject::New("Ship"_s);
    ship->get_transform()->set_position(Vector3{100, 5, 200});
    ship->get_transform()->set_eulerAngles(Vector3{0, 30, 0});
    struct Case
    {
        const char* operation;
        int32_t mode, allowedInput;
        Vector3 pivot;
        bool fogOn, fogOff;
    };
    const Case cases[] = {
        {"EnterCommandView", 1, 3, {90, 0, 0}, false, false},
        {"EnterUnitSideMode", 2, 0, {25, 120, 0}, true, false},
        {"SetMode(0) after mode 2", 0, 3, {68, 0, 0}, false, true},
        {"SetMode(4)", 4, 3, {40, 0, 0}, false, false},
        {"EnterOverviewMode", 5, 3, {42, 345, 0}, false, false},
        {"FollowUnit", 3, 0, {90, 30, 0}, false, false},
        {"SetMode(3) has no angles", 3, 0, {90, 30, 0}, false, false},
        {"EnterFreeMode", 0, 3, {68, 0, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        const std::string op = c.operation;
        camera->inputEnabled = false;
        if (op == "EnterCommandView")
            camera->EnterCommandView();
        else if (op == "EnterUnitSideMode")
            camera->EnterUnitSideMode(ship->get_transform());
        else if (op == "SetMode(0) after mode 2")
            camera->SetMode(0);
        else if (op == "SetMode(4)")
            camera->SetMode(4);
        else if (op == "EnterOverviewMode")
            camera->EnterOverviewMode();
        else if (op == "FollowUnit")
            camera->FollowUnit(ship->get_transform());
        else if (op == "SetMode(3) has no angles")
            camera->SetMode(3);
        else
            camera->EnterFreeMode();
        // The watches are armed by the call; the pitch's way to its angles then fires them.
        EXPECT_EQ(camera->fogOnBelowPitch, c.fogOn) << op;
        EXPECT_EQ(camera->fogOffAbovePitch, c.fogOff) << op;
        Run(1.0);
        EXPECT_FALSE(camera->fogOnBelowPitch || camera->fogOffAbovePitch) << op;
        EXPECT_EQ(camera->mode, c.mode) << op;
        EXPECT_EQ(camera->allowedInput, c.allowedInput) << op;
        const Vector3 e = Pivot()->get_localEulerAngles();
        ExpectNear(Vector3{e.x, std::fmod(e.y + 360.0f, 360.0f), e.z}, c.pivot, 0.05f, op);
    }
    QuellinEngine::Object::DestroyImmediate(ship);
}

TEST_F(CameraRig, TheRootIsClampedToTheBoundsOfItsMode)
{
    struct Case
    {
        int32_t mode;
        Vector3 in, out;
    };
    const Case cases[] = {
        {5, {-10, 3, 0}, {0, 3, 0}},         {5, {900, 0, -400}, {800, 0, -300}},   {3, {400, 0, 299}, {400, 0, 299}},
        {0, {2000, 7, 0}, {1100, 7, 0}},     {0, {-2000, 0, 0}, {-1100, 0, 0}},     {0, {0, 0, -600}, {0, 0, -550}},
        {1, {1099, 0, 549}, {1099, 0, 549}}, {4, {-1101, 0, 551}, {-1100, 0, 550}},
    };
    for (const Case& c : cases)
    {
        camera->mode = c.mode;
        ExpectNear(camera->ClampToBounds(c.in), c.out, 1e-3f, "mode " + std::to_string(c.mode));
    }
    camera->mode = 0;
    rig->get_transform()->set_position(Vector3{5000, 2, 5000});
    camera->ClampRoot();
    ExpectNear(rig->get_transform()->get_position(), Vector3{1100, 2, 550}, 1e-3f, "ClampRoot");
}

// A view whose objects stand outside the scene's bounds holds their area: every mode's bounds
// widen to the box of both, and only the holder's release narrows them again.
TEST_F(CameraRig, AHeldAreaWidensEveryModesBoundsUntilItsHolderReleasesIt)
{
    Ref<GameObject> holder = GameObject::New("Holder"_s), other = GameObject::New("Other"_s);
    camera->HoldArea(holder, Vector3{0, 9, 40}, Vector3{-675, 9, -20}); // corners in either order
    struct Case
    {
        int32_t mode;
        Vector3 in, out;
    };
    const Case held[] = {
        {5, {-300, 3, 0}, {-300, 3, 0}}, {5, {-700, 0, 350}, {-675, 0, 300}}, {5, {900, 0, 0}, {800, 0, 0}},
        {3, {-10, 0, 0}, {-10, 0, 0}},   {0, {-2000, 0, 0}, {-1100, 0, 0}},   {1, {0, 0, 600}, {0, 0, 550}},
    };
    for (const Case& c : held)
    {
        camera->mode = c.mode;
        ExpectNear(camera->ClampToBounds(c.in), c.out, 1e-3f, "held, mode " + std::to_string(c.mode));
    }
    camera->mode = 5;
    camera->ReleaseArea(other); // not the holder: the area stays
    ExpectNear(camera->ClampToBounds(Vector3{-300, 0, 0}), Vector3{-300, 0, 0}, 1e-3f, "another's release");
    camera->HoldArea(other, Vector3{0, 0, 0}, Vector3{-100, 0, 0}); // a later hold replaces it
    ExpectNear(camera->ClampToBounds(Vector3{-300, 0, 0}), Vector3{-100, 0, 0}, 1e-3f, "replaced");
    camera->ReleaseArea(holder); // the first holder, closed late, takes nothing from the second
    ExpectNear(camera->ClampToBounds(Vector3{-300, 0, 0}), Vector3{-100, 0, 0}, 1e-3f, "a late release");
    camera->ReleaseArea(other);
    ExpectNear(camera->ClampToBounds(Vector3{-300, 0, 0}), Vector3{0, 0, 0}, 1e-3f, "released");
    QuellinEngine::Object::DestroyImmediate(holder);
    QuellinEngine::Object::DestroyImmediate(other);
}

TEST_F(CameraRig, SetRootXZKeepsTheHeightAndSetViewTheCamerasSide)
{
    rig->get_transform()->set_position(Vector3{1, 12, 1});
    camera->SetRootXZ(Vector3{5, 99, 7});
    ExpectNear(rig->get_transform()->get_position(), Vector3{5, 12, 7}, 1e-4f, "SetRootXZ");
    Lens()->set_localPosition(Vector3{3, 4, -900});
    camera->SetView(Vector3{-5, 0, -7}, -600);
    ExpectNear(rig->get_transform()->get_position(), Vector3{-5, 12, -7}, 1e-4f, "SetView root");
    ExpectNear(Lens()->get_localPosition(), Vector3{3, 4, -600}, 1e-4f, "SetView camera");
}

// A flight and a zoom under way end when the rig is put somewhere: the place and distance hold
// (the campaign map, leaving its fleet view mid-flight, once kept flying to the ship).
TEST_F(CameraRig, SetViewEndsAFlightAndAZoomUnderWay)
{
    rig->get_transform()->set_position(Vector3{1, 12, 1});
    Lens()->set_localPosition(Vector3{0, 0, -900});
    camera->MoveTo(Vector3{900, 0, 400});
    camera->MoveRig(Vector3{0, 0, -300});
    Run(0.1);
    camera->SetView(Vector3{-5, 0, -7}, -600);
    Run(3);
    ExpectNear(rig->get_transform()->get_position(), Vector3{-5, 12, -7}, 1e-3f, "SetView after a flight");
    ExpectNear(Lens()->get_localPosition(), Vector3{0, 0, -600}, 1e-3f, "SetView after a zoom");
}

TEST_F(CameraRig, GesturesNeedBothSwitchesAndZoomStopsAtItsLimits)
{
    Frame();
    struct Case
    {
        const char* what;
        bool inputEnabled;
        int32_t allowed;
        bool pans, zooms;
    };
    const Case cases[] = {
        {"both", true, 3, true, true},   {"pan only", true, 1, true, false},   {"zoom only", true, 2, false, true},
        {"none", true, 0, false, false}, {"disabled", false, 3, false, false},
    };
    for (const Case& c : cases)
    {
        rig->get_transform()->set_position(Vector3{});
        Lens()->set_localPosition(Vector3{0, 0, -1000});
        camera->inputEnabled = c.inputEnabled;
        camera->allowedInput = c.allowed;
        listener->zoomEvents = 0;
        camera->Pan(10, 10);
        camera->Zoom(1);
        EXPECT_EQ(rig->get_transform()->get_position().x != 0, c.pans) << c.what;
        EXPECT_EQ(Lens()->get_localPosition().z != -1000, c.zooms) << c.what;
        EXPECT_EQ(listener->zoomEvents, c.zooms ? 1 : 0) << c.what;
    }
    camera->inputEnabled = true;
    camera->allowedInput = 3;
    // Past a limit: the step stops exactly there and the event carries the limit.
    Lens()->set_localPosition(Vector3{0, 0, -260});
    listener->zoomEvents = 0;
    camera->Zoom(1e6f);
    EXPECT_EQ(Lens()->get_localPosition().z, -250.0f);
    EXPECT_EQ(listener->zoomEvents, 1);
    EXPECT_EQ(listener->lastZ, -250.0f);
    EXPECT_FLOAT_EQ(listener->lastRatio, 0.5f);
    // At a limit: nothing moves and nothing is raised.
    camera->Zoom(500);
    Lens()->set_localPosition(Vector3{0, 0, -3000});
    camera->Zoom(-500);
    EXPECT_EQ(Lens()->get_localPosition().z, -3000.0f);
    EXPECT_EQ(listener->zoomEvents, 1);
    camera->Zoom(-1e6f);
    Lens()->set_localPosition(Vector3{0, 0, -2990});
    camera->Zoom(-1e6f);
    EXPECT_EQ(Lens()->get_localPosition().z, -3000.0f);
    EXPECT_EQ(listener->lastZ, -3000.0f);
}

TEST_F(CameraRig, ToggleZoomGoesFarFromNearAndToTheMiddleFromFar)
{
    const float cases[][2] = {{-1500, -3000}, {-1600, -1000}, {-250, -3000}, {-3000, -1000}};
    for (const auto& c : cases)
    {
        Lens()->set_localPosition(Vector3{0, 0, c[0]});
        listener->zoomEvents = 0;
        camera->ToggleZoom();
        Run(0.5);
        EXPECT_NEAR(Lens()->get_localPosition().z, c[1], 0.01f) << c[0];
        EXPECT_GT(listener->zoomEvents, 1) << "the tween raises the event frame by frame";
        EXPECT_NEAR(listener->lastZ, c[1], 0.01f);
    }
}

TEST_F(CameraRig, FlightsAtSpeedTakeTheirDistanceOverTheClampedSpeedAndReportArrival)
{
    camera->freeBoundsX = camera->freeBoundsZ = 10000;
    struct Case
    {
        float distance, seconds;
    };
    const Case cases[] = {{250, 0.5f}, {1500, 1.0f}, {4000, 2.0f}};
    for (const Case& c : cases)
    {
        rig->get_transform()->set_position(Vector3{0, 30, 0});
        EXPECT_FLOAT_EQ(CameraController::FlightSeconds(Vector3{}, Vector3{c.distance, 0, 0}), c.seconds);
        listener->arrivals = 0;
        CameraController::MoveToCompleteParams done{};
        done.targetObject = listener->get_gameObject();
        done.message = "Arrived"_s;
        const float start = QuellinEngine::Time::get_time();
        camera->MoveToTarget(done, Vector3{c.distance, 50, 0}, 0);
        Run(c.seconds + 0.2);
        ASSERT_EQ(listener->arrivals, 1) << c.distance;
        EXPECT_NEAR(listener->arrivedAt - start, c.seconds, 0.05f) << c.distance;
        // The root flies to sea level.
        ExpectNear(rig->get_transform()->get_position(), Vector3{c.distance, 0, 0}, 0.01f, "arrival");
    }
    // A second flight takes over from the first, and a look step is dropped.
    camera->SetLookTarget(Vector3{-500, 0, 0});
    camera->MoveTo(Vector3{0, 0, 100});
    camera->MoveTo(Vector3{0, 0, 300});
    EXPECT_FALSE(camera->lookPending);
    Run(3);
    ExpectNear(rig->get_transform()->get_position(), Vector3{0, 0, 300}, 0.01f, "second flight");
}

TEST_F(CameraRig, FocusOnRestoresThePivotAndResetsTheDistanceOnlyWhenAsked)
{
    camera->savedPivotLocalEuler = Vector3{50, 0, 0};
    Lens()->set_localPosition(Vector3{0, 0, -900});
    camera->FocusOn(nullptr, false);
    Run(1);
    EXPECT_EQ(Lens()->get_localPosition().z, -900.0f);
    EXPECT_NEAR(Pivot()->get_localEulerAngles().x, 50.0f, 0.05f);
    camera->FocusOn(nullptr, true);
    Run(1);
    EXPECT_NEAR(Lens()->get_localPosition().z, -400.0f, 0.01f);
}

TEST_F(CameraRig, ALookTargetTakesOneSmoothingStepPerCall)
{
    rig->get_transform()->set_position(Vector3{});
    camera->lookSmoothTime = 1.0f;
    camera->SetLookTarget(Vector3{100, 0, 0});
    Frame();
    const float afterOne = rig->get_transform()->get_position().x;
    EXPECT_GT(afterOne, 0.0f);
    EXPECT_LT(afterOne, 100.0f);
    Run(0.5);
    EXPECT_EQ(rig->get_transform()->get_position().x, afterOne);
}

TEST_F(CameraRig, PitchWatchesFireOnlyPastTheirThresholds)
{
    Ref<GameObject> sky = GameObject::New("Sky"_s);
    camera->pitchObject = sky;
    camera->fogOnBelowPitch = true;
    camera->fogOffAbovePitch = true;
    Pivot()->set_localEulerAngles(Vector3{60, 0, 0});
    Frame();
    EXPECT_TRUE(camera->fogOnBelowPitch);
    EXPECT_TRUE(camera->fogOffAbovePitch);
    EXPECT_TRUE(sky->get_activeSelf());
    Pivot()->set_localEulerAngles(Vector3{35, 0, 0});
    Frame();
    EXPECT_FALSE(camera->fogOnBelowPitch);
    EXPECT_TRUE(camera->fogOffAbovePitch);
    EXPECT_FALSE(sky->get_activeSelf());
    Frame();
    EXPECT_FALSE(camera->fogOffAbovePitch) << "at 35 the off watch fires in the next frame";
    EXPECT_TRUE(sky->get_activeSelf());
    QuellinEngine::Object::DestroyImmediate(sky);
}

// The measuring switch "BattleImageEffects" at 0 keeps the camera's fog pass off, also when the
// pitch watch would turn it on; any other value leaves it to the game. (The highlight, turned off
// the same way, lives in a library this program does not link.)
TEST_F(CameraRig, TheImageEffectsSwitchKeepsTheFogPassOff)
{
    struct Case
    {
        const char* value; // nullptr: the preference is not set
        bool passesOn;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"1", true}, Case{"0", false}})
    {
        SCOPED_TRACE(c.value != nullptr ? c.value : "not set");
        if (c.value != nullptr)
            QuellinEngine::PlayerPrefs::SetString("BattleImageEffects"_s, System::String::FromUTF8(c.value));
        Ref<GameObject> other;
        Ref<CameraController> controller =
            MakeRig(other, [](const Ref<GameObject>& lens, const Ref<CameraController>& rigCamera) {
                rigCamera->cameraEffect = lens->AddComponent<Game::FogOfWarImageEffect>();
            });
        Ref<GameObject> lens = controller->cameraTransform->get_gameObject();
        Ref<Game::FogOfWarImageEffect> fogPass = lens->GetComponent<Game::FogOfWarImageEffect>();
        EXPECT_EQ(fogPass->get_enabled(), c.passesOn);
        // The pass's own start-up check (no shader here) runs first; then, below the fog's pitch,
        // the watch turns the fog pass (the rig's effect) on.
        Frame();
        controller->fogOnBelowPitch = true;
        fogPass->set_enabled(false);
        controller->pivotTransform->set_localEulerAngles(Vector3{30, 0, 0});
        Frame();
        EXPECT_EQ(fogPass->get_enabled(), c.passesOn) << "after the pitch watch";
        QuellinEngine::Object::DestroyImmediate(other);
        QuellinEngine::PlayerPrefs::DeleteKey("BattleImageEffects"_s);
    }
}

TEST_F(CameraRig, TheManagersCameraStepsReachTheController)
{
    camera->freeBoundsX = camera->freeBoundsZ = 10000;
    manager->EnterShipMoveMode(); // no selection: nothing happens
    manager->SetSelectedObject(nullptr);
    camera->allowedInput = 1;
    manager->SetOverviewMode(true);
    EXPECT_EQ(camera->mode, 5);
    EXPECT_EQ(camera->allowedInput, 3);
    manager->SetOverviewMode(false);
    EXPECT_EQ(camera->mode, 0);
    camera->ShowFocusView();
    EXPECT_EQ(camera->mode, 1);
    camera->SetCameraMode(3);
    EXPECT_EQ(camera->allowedInput, 3);
    EXPECT_EQ(camera->mode, 1);
    manager->GameOver(0, true);
    EXPECT_EQ(camera->allowedInput, 0) << "the end of the battle blocks the gestures";
    EXPECT_EQ(camera->mode, 1);
    camera->MoveCameraTo(Vector3{600, 0, 0});
    Run(1.2);
    EXPECT_NEAR(rig->get_transform()->get_position().x, 600.0f, 0.01f);
    Vector3 at{};
    ASSERT_TRUE(camera->TryGetCameraRigPosition(at));
    EXPECT_NEAR(at.x, 600.0f, 0.01f);
}

// The aimed shell's launch: the root's flight ends where it is, the camera comes to the focus
// distance and the pivot back to its saved angles; its flight: one look step a frame.
TEST_F(CameraRig, TheAimedShellFocusesTheCameraAndEachFrameOfItsFlightTakesALookStep)
{
    camera->freeBoundsX = camera->freeBoundsZ = 10000;
    rig->get_transform()->set_position(Vector3{});
    camera->savedPivotLocalEuler = Vector3{68, 0, 0};
    Pivot()->set_localEulerAngles(Vector3{90, 0, 0});
    camera->MoveTo(Vector3{3000, 0, 0});
    Run(0.5);
    const Vector3 stoppedAt = rig->get_transform()->get_position();
    Ref<GameObject> shell = GameObject::New("Shell"_s);
    camera->FollowShell(shell);
    Run(1);
    ExpectNear(rig->get_transform()->get_position(), stoppedAt, 0.01f, "the flight ended at the launch");
    EXPECT_NEAR(Lens()->get_localPosition().z, -400.0f, 0.01f);
    EXPECT_NEAR(Pivot()->get_localEulerAngles().x, 68.0f, 0.05f);
    camera->lookSmoothTime = 1.0f;
    const Vector3 before = rig->get_transform()->get_position();
    camera->LookAtShell(before + Vector3{100, 40, 0});
    Frame();
    const Vector3 afterOne = rig->get_transform()->get_position();
    EXPECT_GT(afterOne.x, before.x);
    EXPECT_LT(afterOne.x, before.x + 100);
    EXPECT_GT(afterOne.y, before.y) << "the rig rises with the shell";
    Run(0.5);
    ExpectNear(rig->get_transform()->get_position(), afterOne, 0.0f, "no call, no step");
    QuellinEngine::Object::DestroyImmediate(shell);
}

// After a salvo the root waits out the delay, flies back at the flights' speed and reports its
// arrival once; a flight that takes over reports at once; without a rig nothing moves or reports.
TEST_F(CameraRig, AfterASalvoTheCameraFliesBackAfterTheDelayAndReportsItsArrivalOnce)
{
    camera->freeBoundsX = camera->freeBoundsZ = 10000;
    Ref<System::Action> done = scriptrt::Bind<&CameraListener::Arrived>(listener);
    struct Case
    {
        float distance, delay;
    };
    for (const Case c : {Case{1500, 0}, Case{4000, 3}})
    {
        SCOPED_TRACE(c.distance);
        rig->get_transform()->set_position(Vector3{0, 80, 0});
        listener->arrivals = 0;
        const float start = QuellinEngine::Time::get_time();
        ASSERT_TRUE(camera->MoveCameraAfterSalvo(Vector3{0, 5, c.distance}, c.delay, done));
        Run(c.delay - 0.05);
        EXPECT_NEAR(rig->get_transform()->get_position().z, 0.0f, 0.01f) << "the delay first";
        Run(CameraController::FlightSeconds(Vector3{}, Vector3{0, 0, c.distance}) + 0.3);
        ASSERT_EQ(listener->arrivals, 1);
        EXPECT_NEAR(listener->arrivedAt - start,
                    c.delay + CameraController::FlightSeconds(Vector3{}, Vector3{0, 0, c.distance}), 0.1f)
            << "the wait and the flight each start on a frame";
        ExpectNear(rig->get_transform()->get_position(), Vector3{0, 0, c.distance}, 0.01f, "arrival at sea level");
        Run(1);
        EXPECT_EQ(listener->arrivals, 1);
    }
    listener->arrivals = 0;
    ASSERT_TRUE(camera->MoveCameraAfterSalvo(Vector3{}, 1, done));
    camera->MoveTo(Vector3{500, 0, 0});
    EXPECT_EQ(listener->arrivals, 1) << "taken over: reported at once";
    Run(3);
    EXPECT_EQ(listener->arrivals, 1);
    ExpectNear(rig->get_transform()->get_position(), Vector3{500, 0, 0}, 0.01f, "the later flight");
    camera->rigRoot = nullptr;
    EXPECT_FALSE(camera->MoveCameraAfterSalvo(Vector3{}, 0, done));
    Run(1);
    EXPECT_EQ(listener->arrivals, 1);
    camera->rigRoot = rig->get_transform();
}
} // namespace CameraTest

SCRIPT_REFLECT(CameraTest::CameraListener, "CameraTest", SCRIPT_FIELD(arrivals), SCRIPT_FIELD(arrivedAt),
               SCRIPT_FIELD(zoomEvents), SCRIPT_FIELD(lastRatio), SCRIPT_FIELD(lastZ), SCRIPT_METHOD(Arrived),
               SCRIPT_METHOD(OnZoom));
SCRIPT_REFLECT(CameraTest::ShotEnd, "CameraTest", SCRIPT_FIELD(count), SCRIPT_FIELD(rigAt),
               SCRIPT_METHOD(OnWeaponDone));

namespace CameraTest
{
// The toggle inverts the fog of war's enabled state and answers it as text; a fog switched off
// mid-computation is idle at once, so nothing waits on it.
TEST_F(CameraRig, ToggleFogOfWarSwitchesTheManagerAndAnswersItsState)
{
    EXPECT_EQ(camera->ToggleFogOfWar()->ToUTF8(), "False") << "no fog of war: nothing to switch";
    Ref<GameObject> object = GameObject::New("Fog"_s);
    object->SetActive(false);
    Ref<Game::FogOfWar> fog = object->AddComponent<Game::FogOfWar>();
    fog->resolution = 8;
    fog->worldSize = 80;
    fog->groundMask = 0;
    Game::FogOfWar::S().pacing = Game::FogOfWar::kPacingPolling;
    object->SetActive(true);
    Frame();
    for (int32_t i = 0; i < 100 && fog->get_IsIdle(); ++i)
        Frame();
    ASSERT_FALSE(fog->get_IsIdle());
    EXPECT_EQ(camera->ToggleFogOfWar()->ToUTF8(), "False");
    EXPECT_FALSE(fog->get_enabled());
    EXPECT_TRUE(Game::IBattleFog::Idle()) << "switched off mid-computation: nothing left to wait for";
    EXPECT_EQ(camera->ToggleFogOfWar()->ToUTF8(), "True");
    EXPECT_TRUE(fog->get_enabled());
    QuellinEngine::Object::DestroyImmediate(object);
    Game::FogOfWar::S().pacing = Game::FogOfWar::kPacingAuto;
}
} // namespace CameraTest

namespace CameraTest
{
// The camera rig over a scene of battle units, free over 4,000 either way.
template<class Scene>
class RigOver : public Scene
{
protected:
    void SetUp() override
    {
        Scene::SetUp();
        camera = MakeRig(rig);
        camera->freeBoundsX = camera->freeBoundsZ = 4000;
    }
    void TearDown() override
    {
        QuellinEngine::Object::DestroyImmediate(rig);
        camera = nullptr;
        rig = nullptr;
        Scene::TearDown();
    }
    static inline Ref<GameObject> rig;
    static inline Ref<CameraController> camera;
};

// Real ships under the rig, for what the camera does over a turn.
class CameraOverShips : public RigOver<UnitTest::UnitScene>
{
protected:
    Ref<Game::ShipHull> AddShip(int32_t owner, const char* name, Vector3 at, int32_t initiative)
    {
        Ref<Game::ShipHull> ship = AddBattleUnit<Game::ShipHull>(owner, name, 1, initiative);
        ship->data->maxSpeed = 40;
        ship->data->turningArc = 90;
        ship->get_transform()->set_position(at);
        return ship;
    }
};

// OpenSea's second turn: the computer's ship lies across the sea from the camera, and it sails
// before the flight to it has ended. The ship is in view once the flight to it could have ended,
// and in every frame after that until its move is over.
TEST_F(CameraOverShips, TheComputersShipStaysInViewThroughItsTurn)
{
    const Vector3 from{-300, 0, -2900};
    AddShip(0, "Waiting", from, 1);
    Ref<Game::ShipHull> ship = AddShip(1, "Sailing", Vector3{300, 0, 2700}, 5);
    rig->get_transform()->set_position(from);
    manager->NextTurn();
    ASSERT_EQ(ActiveName(), "Sailing");
    ASSERT_FALSE(manager->interactive) << "the computer's turn";
    const float start = QuellinEngine::Time::get_time();
    const float flight = CameraController::FlightSeconds(from, ship->get_transform()->get_position());
    Run(1.5);
    Game::OrderPackage order = Game::OrderPackage::Zeroed(0);
    order.kind = Game::OrderPackage::kShipMove;
    order.power = 1.0f;
    order.heading = 20;
    ship->SendMessage("ExecuteOrder"_s, scriptrt::Box(order));
    ASSERT_TRUE(ship->isMoving);
    float firstSeen = -1;
    int32_t framesOutOfView = 0;
    for (int32_t frame = 0; frame < 600 && ship->isMoving; ++frame)
    {
        Frame(1.0 / 60);
        const bool seen = InView(camera, ship->get_transform()->get_position());
        if (seen && firstSeen < 0)
            firstSeen = QuellinEngine::Time::get_time() - start;
        framesOutOfView += firstSeen >= 0 && !seen;
    }
    EXPECT_FALSE(ship->isMoving);
    ASSERT_GE(firstSeen, 0) << "the ship never came into view; the camera is at "
                            << rig->get_transform()->get_position().x << ", " << rig->get_transform()->get_position().z;
    EXPECT_LE(firstSeen, flight + 0.05f);
    EXPECT_EQ(framesOutOfView, 0);
}
} // namespace CameraTest

namespace CameraTest
{
// A real salvo under the rig: the turrets, the pooled shells and the salvo's end.
class CameraOverASalvo : public RigOver<UnitTest::GunneryScene>
{
};

// The camera is on the aimed shell every frame of its flight, stays where it fell for the pause,
// flies back to the firing ship, and the ship hears the end of its shot once the camera is back.
TEST_F(CameraOverASalvo, TheCameraFollowsTheAimedShellAndReturnsToTheShipBeforeTheShotEnds)
{
    UnitTest::GunSpec gun;
    gun.range = 3000;
    Ref<Game::BattleUnit> ship = Ship(0, "Alpha", Vector3{-200, 0, -1000}, 0, {gun});
    Ref<ShotEnd> end = ship->get_gameObject()->AddComponent<ShotEnd>();
    rig->get_transform()->set_position(Vector3{-200, 0, -1000});
    Aim(ship, Gun(ship), 0, 0.5f);
    Frame();
    ship->ExecuteOrder(manager->order);
    Ref<GameObject> shell;
    for (int32_t i = 0; i < 20 && shell == nullptr; ++i)
    {
        Frame(1.0 / 60);
        Ref<Game::Shell> flying = QuellinEngine::Object::FindObjectOfType<Game::Shell>();
        if (flying != nullptr && flying->playerShot)
            shell = flying->get_gameObject();
    }
    ASSERT_NE(shell, nullptr) << "the aimed shell";
    int32_t flightFrames = 0, outOfView = 0;
    Vector3 fell{};
    while (manager->selectedWeapon != nullptr && flightFrames < 600)
    {
        Frame(1.0 / 60);
        if (!shell->get_activeInHierarchy())
            break;
        ++flightFrames;
        fell = shell->get_transform()->get_position();
        outOfView += !InView(camera, fell);
    }
    EXPECT_GT(flightFrames, 30);
    EXPECT_EQ(outOfView, 0) << "of " << flightFrames << " frames of flight";
    Run(0.9);
    EXPECT_LT(Vector3::Distance(rig->get_transform()->get_position(), Vector3{fell.x, 0, fell.z}), 60.0f)
        << "the pause is spent where the shell fell";
    EXPECT_EQ(end->count, 0);
    for (int32_t i = 0; i < 300 && end->count == 0; ++i)
        Frame(1.0 / 60);
    ASSERT_EQ(end->count, 1);
    EXPECT_LT(Vector3::Distance(end->rigAt, Vector3{-200, 0, -1000}), 1.0f) << "the camera was back first";
}
} // namespace CameraTest
