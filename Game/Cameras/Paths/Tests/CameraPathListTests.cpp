// The per-point lists on small paths: sorting and naming, the neighbour lookups (open, looped),
// following control points as they are removed, and each list's own values: pauses and ease
// factors, events and messages by name, rotations, fields of view, speeds and tilts.
#include <cmath>
#include <string>
#include <vector>

#include "Game/Cameras/Paths/Tests/PathFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace PathTest
{
using Game::CameraPathEventPoint;
using Game::CameraPathFloatEvent;
using Game::CameraPathListPoint;
using Game::CameraPathNamedEvent;
using Game::CameraPathPausePoint;
using Game::CameraPathPointList;
using Game::CameraPathRotationPoint;
using Game::CameraPathSpeedPoint;
using Game::CameraPathTiltPoint;
using Game::PointPositionMode;

namespace
{
std::vector<float> s_Pauses;
std::vector<std::string> s_Broadcasts;

Ref<CameraPathListPoint> FreePoint(Ref<CameraPath> path, Ref<CameraPathPointList> list, float percent)
{
    Ref<CameraPathSpeedPoint> p = path->get_gameObject()->AddComponent<CameraPathSpeedPoint>();
    list->AddPoint(Ref<CameraPathListPoint>(p), percent);
    return p;
}

using Texts = std::vector<std::string>;

// The receiver's calls, as text.
Texts Calls(Ref<PathMessageReceiver> r)
{
    Texts out;
    if (r->calls != nullptr)
        for (int32_t i = 0; i < r->calls->get_Count(); ++i)
            out.push_back(r->calls->get_Item(i)->ToUTF8());
    return out;
}
} // namespace

TEST_F(PathScene, ListsSortByPercentageKeepingTheOrderOfEqualOnes)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}});
    Ref<CameraPathPointList> list = path->speedList;
    Ref<CameraPathListPoint> a = FreePoint(path, list, 0.5f);
    Ref<CameraPathListPoint> b = FreePoint(path, list, 0.2f);
    Ref<CameraPathListPoint> c = FreePoint(path, list, 0.5f);
    ASSERT_EQ(list->get_numberOfPoints(), 3);
    EXPECT_EQ(list->ItemAt(0).object(), b.object());
    EXPECT_EQ(list->ItemAt(1).object(), a.object());
    EXPECT_EQ(list->ItemAt(2).object(), c.object());
    EXPECT_EQ(a->index, 1);
    EXPECT_EQ(a->givenName->ToUTF8(), "Speed point 1");
    EXPECT_EQ(a->fullName->ToUTF8(), "TestPath: Speed point 1");
    ExpectNear(a->worldPosition, {5, 0, 0}, 1e-4f);
    EXPECT_EQ(list->GetDuplicatePoint().object(), a.object());

    QuellinEngine::Object::DestroyImmediate(b);
    list->RecalculatePoints();
    EXPECT_EQ(list->get_numberOfPoints(), 2) << "a destroyed point leaves at the next recalculation";
    EXPECT_EQ(a->index, 0);
}

TEST_F(PathScene, NeighbourLookupsOnOpenAndLoopedPaths)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    Ref<Game::CameraPathSpeedList> list = path->speedList;
    for (int32_t i = 0; i < 3; ++i)
        list->AddPoint(path->controlPoints->get_Item(i));
    struct Case
    {
        float x;
        int32_t at, next;
    };
    for (Case c : {Case{0.3f, 0, 1}, Case{0.5f, 1, 2}, Case{0.7f, 1, 2}, Case{1.0f, 1, 2}, Case{0.0f, 0, 1}})
    {
        EXPECT_EQ(list->GetPointIndex(c.x), c.at) << c.x;
        EXPECT_EQ(list->GetNextPointIndex(c.x), c.next) << c.x;
    }
    EXPECT_EQ(list->CameraPathPointList::GetPoint(5).object(), list->ItemAt(2).object()) << "clamped";
    EXPECT_EQ(list->get_realNumberOfPoints(), 3);

    path->set_loop(true);
    EXPECT_EQ(list->CameraPathPointList::GetPoint(3).object(), list->ItemAt(0).object());
    EXPECT_EQ(list->CameraPathPointList::GetPoint(-1).object(), list->ItemAt(2).object());
    EXPECT_EQ(list->get_realNumberOfPoints(), 4);
    EXPECT_EQ(path->eventList->get_realNumberOfPoints(), 0) << "an empty list, even looped";

    LogRecorder log;
    EXPECT_EQ(list->ItemAt(-1), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 1u);
    EXPECT_EQ(path->rotationList->GetPoint(0), path->rotationList->ItemAt(0));
    EXPECT_EQ(path->pauseList->GetPoint(1), path->pauseList->ItemAt(1));
    EXPECT_EQ(path->tiltList->ItemAt(0)->positionMode, PointPositionMode::AtControlPoint);
    Ref<Game::CameraPathFovList> fov = path->fovList;
    EXPECT_EQ(scriptrt::As<CameraPathTiltPoint>(Ref<System::Object>(fov->ItemAt(0))), nullptr)
        << "a typed read of another point type gives null";
}

TEST_F(PathScene, EachAddedControlPointGetsOneRotationFovAndTiltPoint)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 10}});
    EXPECT_EQ(path->rotationList->get_numberOfPoints(), 3) << "never two rotation points for one control point";
    EXPECT_EQ(path->fovList->get_numberOfPoints(), 3);
    EXPECT_EQ(path->tiltList->get_numberOfPoints(), 3);
    EXPECT_EQ(path->speedList->get_numberOfPoints(), 0);
    EXPECT_EQ(path->tiltList->ItemAt(1)->tilt, 0.0f);

    // An in-between event point moves onto a control point inserted inside its stretch.
    Ref<CameraPathEventPoint> e =
        path->eventList->AddPoint(path->controlPoints->get_Item(0), path->controlPoints->get_Item(1), 0.8f);
    Ref<CameraPathControlPoint> inserted = path->InsertPoint(1);
    inserted->set_localPosition({5, 0, 0});
    path->RebuildSamples();
    // The event list follows removals, not insertions; the rotation list moves its own in-between
    // points (none here).
    EXPECT_EQ(e->fromControlPoint.object(), path->controlPoints->get_Item(0).object());

    Ref<CameraPathRotationPoint> r = path->rotationList->AddPoint(
        path->controlPoints->get_Item(0), path->controlPoints->get_Item(2), 0.75f, Quaternion::get_identity());
    Ref<CameraPathControlPoint> second = path->InsertPoint(2);
    second->set_localPosition({8, 0, 0});
    EXPECT_EQ(r->fromControlPoint.object(), second.object()) << "the rotation list takes the inserted point";
}

TEST_F(PathScene, RemovingControlPointsCarriesTheListPointsAlong)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    Ref<Game::CameraPathEventList> events = path->eventList;
    Ref<CameraPathEventPoint> atFirst = events->AddPoint(path->controlPoints->get_Item(0));
    Ref<CameraPathEventPoint> early =
        events->AddPoint(path->controlPoints->get_Item(0), path->controlPoints->get_Item(1), 0.5f);
    Ref<CameraPathEventPoint> late =
        events->AddPoint(path->controlPoints->get_Item(1), path->controlPoints->get_Item(2), 0.5f);
    Ref<CameraPathEventPoint> free = events->AddPoint(path->controlPoints->get_Item(0));
    Ref<CameraPathListPoint>(free)->positionMode = PointPositionMode::FreePercentage;
    free->percentage = 0.1f;
    events->RecalculatePoints();

    path->RemovePoint(path->controlPoints->get_Item(0));
    EXPECT_EQ(events->IndexOf(atFirst), -1);
    EXPECT_EQ(events->IndexOf(early), -1) << "before the new start";
    EXPECT_GE(events->IndexOf(late), 0);
    EXPECT_GE(events->IndexOf(free), 0) << "free points stay";
    EXPECT_EQ(path->pauseList->get_numberOfPoints(), 2) << "the pause list's end points are free";

    // A stretch whose two control points become one turns into a point at that control point.
    late->toControlPoint = late->fromControlPoint;
    events->RecalculatePoints();
    EXPECT_EQ(late->positionMode, PointPositionMode::AtControlPoint);
    EXPECT_EQ(late->controlPoint.object(), path->controlPoints->get_Item(0).object());
    EXPECT_EQ(late->fromControlPoint, nullptr);
}

TEST_F(PathScene, PausesFireWhenPassedAndEaseTheSpeed)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    Ref<Game::CameraPathPauseList> pauses = path->pauseList;
    ASSERT_EQ(pauses->get_numberOfPoints(), 2);
    EXPECT_EQ(pauses->startPoint->GetPercent(), 0.0f);
    EXPECT_EQ(pauses->endPoint->GetPercent(), 1.0f);
    for (float x : {0.0f, 0.3f, 0.99f})
        EXPECT_EQ(pauses->GetEaseFactor(x), 1.0f);

    s_Pauses.clear();
    Ref<CameraPathFloatEvent> record = scriptrt::Lambda([](float d) { s_Pauses.push_back(d); });
    pauses->add_pauseReached(record);
    Ref<CameraPathPausePoint> p =
        pauses->AddPoint(path->controlPoints->get_Item(0), path->controlPoints->get_Item(1), 0.84f);
    p->pauseDuration = 2;
    ASSERT_NEAR(p->GetPercent(), 0.42f, 1e-6f);
    struct Step
    {
        float to;
        size_t fired;
    };
    pauses->lastPercentage = 0.40f;
    for (Step s : {Step{0.45f, 1}, Step{0.45f, 1}, Step{0.40f, 2}, Step{0.55f, 2}, Step{0.0f, 2}})
    {
        pauses->CheckForPauses(s.to);
        EXPECT_EQ(s_Pauses.size(), s.fired) << "to " << s.to;
    }
    // The start point fires only with a duration; the end point never.
    pauses->lastPercentage = 0.05f;
    pauses->CheckForPauses(0.0f);
    EXPECT_EQ(s_Pauses.size(), 2u);
    pauses->startPoint->pauseDuration = 1;
    pauses->lastPercentage = 0.05f;
    pauses->CheckForPauses(0.0f);
    EXPECT_EQ(s_Pauses.size(), 3u);
    pauses->lastPercentage = 0.95f;
    pauses->CheckForPauses(1.0f);
    EXPECT_EQ(s_Pauses.size(), 3u);
    pauses->remove_pauseReached(record);

    // Inside the ease-in stretch of a point whose curve is 0, the factor never drops below 0.01.
    p->easeInCurve = QuellinEngine::AnimationCurve::Linear(0, 0, 1, 0);
    p->easeInLength = 0.5f;
    EXPECT_EQ(pauses->GetEaseFactor(0.40f), 0.01f);
    EXPECT_EQ(pauses->GetEaseFactor(0.10f), 1.0f) << "before the stretch";
    EXPECT_NEAR(path->EaseInStart(p), 0.21f, 1e-6f);
    EXPECT_NEAR(path->EaseOutEnd(p), 0.42f + 0.1f * 0.58f, 1e-6f);
}

TEST_F(PathScene, EventPointsBroadcastOrSendMessagesByName)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}});
    Ref<Game::CameraPathEventList> events = path->eventList;
    Ref<PathMessageReceiver> receiver = Track(GameObject::New("Receiver"_s))->AddComponent<PathMessageReceiver>();
    struct Case
    {
        int32_t argumentType;
        const char* method;
        const char* argument;
        std::vector<std::string> calls;
        size_t errors;
    };
    const Case cases[] = {
        {0, "Ping", "", {"Ping()"}, 0},
        {2, "TakeInt", "12", {"TakeInt(12)"}, 0},
        {2, "TakeInt", "twelve", {}, 1},
        {1, "TakeFloat", "2.5", {"TakeFloat(2.5)"}, 0},
        {1, "TakeFloat", "NaN", {"TakeFloat(NaN)"}, 1},
        {1, "TakeFloat", "abc", {}, 1},
        {3, "TakeText", "harbour", {"TakeText(harbour)"}, 0},
        {7, "Ping", "", {}, 0},
    };
    Ref<CameraPathEventPoint> p =
        events->AddPoint(path->controlPoints->get_Item(0), path->controlPoints->get_Item(1), 0.3f);
    p->eventType = 1;
    p->target = receiver->get_gameObject();
    for (const Case& c : cases)
    {
        receiver->calls = nullptr;
        p->argumentType = c.argumentType;
        p->methodName = System::String::FromUTF8(c.method);
        p->argument = System::String::FromUTF8(c.argument);
        LogRecorder log;
        events->lastPercentage = 0.2f;
        events->CheckEvents(0.4f);
        EXPECT_EQ(Calls(receiver), c.calls) << c.method << " " << c.argument;
        EXPECT_EQ(log.Count(kLogTypeError, ""), c.errors) << c.method << " " << c.argument;
    }

    receiver->calls = nullptr;
    p->argumentType = 0;
    p->methodName = "Ping"_s;
    events->lastPercentage = 0.2f;
    events->CheckEvents(0.4f);
    events->CheckEvents(0.2f);
    EXPECT_EQ(Calls(receiver).size(), 2u) << "fires forwards and again backwards";
    events->CheckEvents(0.8f);
    EXPECT_EQ(Calls(receiver).size(), 2u) << "a jump over 0.5 fires nothing";

    {
        LogRecorder log;
        p->target = nullptr;
        events->lastPercentage = 0.2f;
        events->CheckEvents(0.4f);
        EXPECT_EQ(log.Count(kLogTypeError, "no target"), 1u);
        EXPECT_EQ(Calls(receiver).size(), 2u);
    }

    p->eventType = 2;
    events->lastPercentage = 0.2f;
    events->CheckEvents(0.4f); // ignored

    s_Broadcasts.clear();
    Ref<CameraPathNamedEvent> listen =
        scriptrt::Lambda([](Ref<System::String> name) { s_Broadcasts.push_back(name->ToUTF8()); });
    p->eventType = 0;
    p->eventName = "Arrive"_s;
    events->lastPercentage = 0.2f;
    events->CheckEvents(0.4f); // no listener yet: nothing happens
    events->add_eventBroadcast(listen);
    events->lastPercentage = 0.2f;
    events->CheckEvents(0.4f);
    EXPECT_EQ(s_Broadcasts, std::vector<std::string>{"Arrive"});
    events->remove_eventBroadcast(listen);
}

TEST_F(PathScene, RotationsByInterpolationMode)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    Ref<Game::CameraPathRotationList> rotations = path->rotationList;
    const Quaternion a = Quaternion::Euler(0, 0, 0), b = Quaternion::Euler(0, 90, 0), c = Quaternion::Euler(0, 180, 0);
    for (int32_t i = 0; i < 3; ++i)
        rotations->ItemAt(i)->rotation = i == 0 ? a : (i == 1 ? b : c);

    rotations->interpolation = 0;
    EXPECT_TRUE(rotations->GetRotation(0.2f) == b);
    EXPECT_TRUE(rotations->GetRotation(0.7f) == c);
    rotations->interpolation = 1;
    EXPECT_TRUE(rotations->GetRotation(0.25f) == Quaternion::Euler(0, 45, 0));
    rotations->interpolation = 4;
    EXPECT_TRUE(rotations->GetRotation(0.0f) == a) << "the first point serves as its own outer neighbour";
    EXPECT_TRUE(rotations->GetRotation(0.5f) == b);
    EXPECT_TRUE(rotations->GetRotation(std::nanf("")) == rotations->GetRotation(0.0f));
    rotations->interpolation = 11;
    EXPECT_TRUE(rotations->GetRotation(0.3f) == Quaternion::get_identity());

    // A look-at target is followed at the next recalculation, not before.
    Ref<GameObject> target = Track(GameObject::New("Target"_s));
    target->get_transform()->set_position({10, 0, 10});
    rotations->ItemAt(1)->lookAtTarget = target->get_transform();
    rotations->RecalculatePoints();
    EXPECT_TRUE(rotations->ItemAt(1)->rotation == Quaternion::LookRotation({0, 0, 1}));
    target->get_transform()->set_position({10, 10, 0});
    EXPECT_TRUE(rotations->ItemAt(1)->rotation == Quaternion::LookRotation({0, 0, 1}));
    rotations->RecalculatePoints();
    EXPECT_TRUE(rotations->ItemAt(1)->rotation == Quaternion::LookRotation({0, 1, 0}));

    Ref<CameraPath> bare = NewPath({});
    EXPECT_TRUE(bare->rotationList->GetRotation(0.5f) == Quaternion::get_identity());
}

TEST_F(PathScene, FieldOfViewSpeedAndTiltLists)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    Ref<Game::CameraPathFovList> fov = path->fovList;
    EXPECT_FALSE(fov->enabled);
    fov->ItemAt(0)->fieldOfView = 40;
    fov->ItemAt(1)->fieldOfView = 80;
    fov->interpolation = 0; // linear for the field of view
    EXPECT_NEAR(fov->GetFieldOfView(0.125f), 50.0f, 1e-4f);
    fov->interpolation = 2;
    EXPECT_NEAR(fov->GetFieldOfView(0.125f), 40 + 40 * 0.15625f, 1e-4f);
    EXPECT_NEAR(path->FieldOfViewAt(0.0f), 40.0f, 1e-4f);

    Ref<Game::CameraPathSpeedList> speeds = path->speedList;
    {
        LogRecorder log;
        EXPECT_EQ(speeds->GetSpeed(0.5f), 0.0f);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_FALSE(speeds->get_isActive());
        EXPECT_TRUE(std::isinf(speeds->get_minimumSpeed()));
    }
    Ref<CameraPathSpeedPoint> s0 = speeds->AddPoint(path->controlPoints->get_Item(0));
    Ref<CameraPathSpeedPoint> s1 = speeds->AddPoint(path->controlPoints->get_Item(2));
    s0->set_speed(2);
    s1->set_speed(-3);
    EXPECT_EQ(s1->speed, 1e-07f);
    s1->set_speed(12);
    EXPECT_TRUE(speeds->get_isActive());
    EXPECT_EQ(speeds->get_minimumSpeed(), 2.0f);
    EXPECT_EQ(speeds->GetSpeed(1.0f), 12.0f);
    EXPECT_EQ(speeds->GetSpeed(1.5f), 12.0f);
    speeds->interpolation = 1;
    EXPECT_NEAR(speeds->GetSpeed(0.9995f), 2 + 10 * 0.999f, 1e-4f);
    speeds->interpolation = 0;
    EXPECT_EQ(speeds->GetSpeed(0.3f), 12.0f);

    Ref<Game::CameraPathTiltList> tilts = path->tiltList;
    tilts->ItemAt(0)->tilt = 350;
    tilts->ItemAt(1)->tilt = 10;
    tilts->interpolation = 1;
    EXPECT_NEAR(tilts->GetTilt(0.25f), 360.0f, 1e-3f) << "the shorter arc";
    tilts->interpolation = 0;
    EXPECT_EQ(tilts->GetTilt(0.25f), 10.0f);
    EXPECT_EQ(NewPath({})->tiltList->GetTilt(0.5f), 0.0f);

    // A straight stretch leans nowhere; a bend leans by a finite angle.
    tilts->AutoSetTilts();
    EXPECT_EQ(tilts->ItemAt(1)->tilt, 0.0f);
    Ref<CameraPath> bent = NewPath({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, CameraPathInterpolation::CatmullRom);
    bent->tiltList->AutoSetTilt(bent->tiltList->ItemAt(1));
    const float lean = bent->tiltList->ItemAt(1)->tilt;
    EXPECT_FALSE(std::isnan(lean));
    EXPECT_NE(lean, 0.0f);
}

TEST_F(PathScene, EditingAPathWhoseListsAreNotSetUpRaisesToNobody)
{
    Ref<GameObject> object = Track(GameObject::New("Unset"_s));
    object->SetActive(false);
    Ref<CameraPath> path = object->AddComponent<CameraPath>();
    path->AddPoint(Vector3(0, 0, 0));
    path->AddPoint(Vector3(10, 0, 0));
    path->AddPoint(Vector3(20, 0, 0));
    path->RemovePoint(0);
    EXPECT_EQ(path->get_controlPointCount(), 2);
    EXPECT_EQ(path->rotationList, nullptr);
    ExpectNear(path->PositionAt(1.0f), {20, 0, 0}, 1e-3f);
}
} // namespace PathTest
