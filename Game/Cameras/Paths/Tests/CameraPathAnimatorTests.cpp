// The animator on small paths, frame by frame on the virtual clock (its own updates switched off
// so each test step is exactly one frame step): play modes, control-point reports, pauses, named
// events, seeking, orientation blending, the hand-over to a following path and bad set-ups.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Game/Cameras/Paths/Tests/PathFixture.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Time.h"
#include "Tests/Support/LogRecorder.h"

namespace PathTest
{
using Game::CameraPathAnimatorEvent;
using Game::CameraPathAnimatorIndexEvent;
using Game::CameraPathNamedEvent;
using Game::CameraPathOrientationMode;
using Game::CameraPathPlayMode;

namespace
{
std::vector<std::string> s_Trace;

class AnimatorScene : public PathScene
{
protected:
    // A 100-long straight path through three points, and its animator at base speed 10.
    Ref<CameraPathAnimator> Straight(float length = 100)
    {
        path = NewPath({{0, 0, 0}, {length / 2, 0, 0}, {length, 0, 0}});
        return Listen(NewAnimator(path));
    }
    Ref<CameraPathAnimator> Listen(Ref<CameraPathAnimator> a)
    {
        a->set_enabled(false); // the test steps it
        s_Trace.clear();
        auto note = [](const char* what) { return [what] { s_Trace.push_back(what); }; };
        a->add_Started(scriptrt::Lambda(note("Started")));
        a->add_Paused(scriptrt::Lambda(note("Paused")));
        a->add_Stopped(scriptrt::Lambda(note("Stopped")));
        a->add_Finished(scriptrt::Lambda(note("Finished")));
        a->add_Wrapped(scriptrt::Lambda(note("Wrapped")));
        a->add_Bounced(scriptrt::Lambda(note("Bounced")));
        Ref<CameraPathAnimatorIndexEvent> passed =
            scriptrt::Lambda([](int32_t i) { s_Trace.push_back("Passed " + std::to_string(i)); });
        a->add_ControlPointPassedIndex(passed);
        Ref<CameraPathNamedEvent> named =
            scriptrt::Lambda([](Ref<System::String> n) { s_Trace.push_back("Event " + n->ToUTF8()); });
        a->add_NamedEvent(named);
        return a;
    }
    void Step(Ref<CameraPathAnimator> a, double dt)
    {
        world.Frame(dt);
        a->FrameStep();
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> t = s_Trace;
        s_Trace.clear();
        return t;
    }
    Vector3 Moved(Ref<CameraPathAnimator> a) { return a->movedObject->get_position(); }

    static inline Ref<CameraPath> path;
};
} // namespace

TEST_F(AnimatorScene, ForwardRunsAtTheBaseSpeedAndReportsControlPoints)
{
    Ref<CameraPathAnimator> a = Straight();
    a->Play();
    EXPECT_EQ(Take(), std::vector<std::string>{"Started"});
    Step(a, 0.25);
    EXPECT_NEAR(a->runTime, 10.0f, 1e-3f);
    ExpectNear(Moved(a), {0, 0, 0}, 1e-3f, "placed before advancing");
    EXPECT_NEAR(a->get_progress(), 0.025f, 1e-5f);
    EXPECT_TRUE(Take().empty());
    Step(a, 0.25);
    EXPECT_EQ(Take(), std::vector<std::string>{"Passed 0"});
    ExpectNear(Moved(a), path->PositionAt(0.025f), 1e-3f);

    a->Seek(0.99f);
    Take();
    for (int i = 0; i < 3; ++i)
        Step(a, 0.25);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Passed 2", "Finished"}));
    EXPECT_FALSE(a->get_isPlaying());
    ExpectNear(Moved(a), {100, 0, 0}, 0.01f, "placed at the end");
    Step(a, 0.25);
    EXPECT_TRUE(Take().empty()) << "a finished run stays put";
}

TEST_F(AnimatorScene, LoopWrapsAndPingPongBounces)
{
    Ref<CameraPathAnimator> a = Straight();
    a->playMode = CameraPathPlayMode::Loop;
    a->Seek(1.0f);
    a->Play();
    Take();
    Step(a, 0.25);
    EXPECT_NEAR(a->get_progress(), 0.025f, 1e-5f) << "wrapped to 0 plus one step in the same frame";
    EXPECT_EQ(Take(), std::vector<std::string>{"Wrapped"});
    Step(a, 0.25);
    EXPECT_EQ(Take(), std::vector<std::string>{"Passed 0"});

    a->playMode = CameraPathPlayMode::PingPong;
    a->progress = 0.95f;
    a->runTime = 2.5f; // g = 0.25 / 2.5 = 0.1
    a->AdvanceProgress(true);
    EXPECT_NEAR(a->get_progress(), 0.9f, 1e-6f);
    EXPECT_EQ(a->bounceDirection, -1.0f);
    EXPECT_TRUE(a->get_runsBackwards());
    EXPECT_EQ(Take(), std::vector<std::string>{"Bounced"});
    a->progress = 0.05f;
    a->AdvanceProgress(true);
    EXPECT_NEAR(a->get_progress(), 0.1f, 1e-6f);
    EXPECT_EQ(a->bounceDirection, 1.0f);

    a->playMode = CameraPathPlayMode::ReverseLoop;
    a->progress = 0;
    a->AdvanceProgress(true);
    EXPECT_NEAR(a->get_progress(), 0.9f, 1e-6f);
    EXPECT_EQ(a->lastProgress, 1.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Bounced", "Wrapped"}));
}

TEST_F(AnimatorScene, ReversingRunsBackToTheStartAndFinishes)
{
    Ref<CameraPathAnimator> a = Straight();
    a->Seek(0.3f);
    a->Play();
    EXPECT_TRUE(Take().empty()) << "Started only from the start";
    a->ReverseDirection();
    EXPECT_EQ(a->playMode, CameraPathPlayMode::Reverse);
    for (int i = 0; i < 20 && a->get_isPlaying(); ++i)
        Step(a, 0.25);
    EXPECT_FALSE(a->get_isPlaying());
    EXPECT_EQ(a->get_progress(), 0.0f);
    std::vector<std::string> t = Take();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), "Finished");
    a->ReverseDirection();
    EXPECT_EQ(a->playMode, CameraPathPlayMode::Forward);
    a->playMode = CameraPathPlayMode::Stationary;
    a->ReverseDirection();
    EXPECT_EQ(a->playMode, CameraPathPlayMode::Stationary);
}

TEST_F(AnimatorScene, PausePointsWaitOrPause)
{
    Ref<CameraPathAnimator> a = Straight();
    Ref<Game::CameraPathPausePoint> p =
        path->pauseList->AddPoint(path->controlPoints->get_Item(0), path->controlPoints->get_Item(1), 0.1f);
    p->pauseDuration = 2;
    a->Play();
    float held = -1;
    int held_frames = 0;
    for (int i = 0; i < 40; ++i)
    {
        const float before = a->get_progress();
        Step(a, 0.25);
        if (a->get_progress() == before && a->get_isPlaying())
        {
            held = before;
            ++held_frames;
        }
    }
    EXPECT_EQ(held_frames, 8) << "2 s of 0.25 s frames";
    EXPECT_NEAR(held, 0.05f, 0.03f);

    p->pauseDuration = 0;
    a->Stop();
    a->Play();
    Take();
    for (int i = 0; i < 10 && a->get_isPlaying(); ++i)
        Step(a, 0.25);
    EXPECT_FALSE(a->get_isPlaying());
    std::vector<std::string> t = Take();
    EXPECT_NE(std::find(t.begin(), t.end(), "Paused"), t.end());
}

TEST_F(AnimatorScene, NamedEventsReachTheAnimatorsListenersOnce)
{
    Ref<CameraPathAnimator> a = Straight();
    Ref<Game::CameraPathEventPoint> e =
        path->eventList->AddPoint(path->controlPoints->get_Item(1), path->controlPoints->get_Item(2), 0.5f);
    e->eventName = "Halfway"_s;
    a->AddPathListeners(); // again, as a second activation would
    a->OnEnable();
    a->Play();
    for (int i = 0; i < 60 && a->get_isPlaying(); ++i)
        Step(a, 0.25);
    std::vector<std::string> t = Take();
    EXPECT_EQ(std::count(t.begin(), t.end(), "Event Halfway"), 1);
}

TEST_F(AnimatorScene, SeekPlacesAPausedObjectAtOnce)
{
    Ref<CameraPathAnimator> a = Straight();
    a->Seek(0.5f);
    EXPECT_FALSE(a->get_isPlaying());
    ExpectNear(Moved(a), path->PositionAt(0.5f), 1e-4f);
    EXPECT_EQ(a->get_progress(), 0.5f);
    a->Seek(std::nanf(""));
    EXPECT_EQ(a->get_progress(), 0.0f);
    a->Seek(7);
    EXPECT_EQ(a->get_progress(), 1.0f);
}

TEST_F(AnimatorScene, OrientationModesAndBlending)
{
    Ref<CameraPathAnimator> a = Straight();
    a->orientationMode = CameraPathOrientationMode::FollowPath;
    a->Seek(0.5f);
    EXPECT_TRUE(a->movedObject->get_rotation() == Quaternion::LookRotation({1, 0, 0}));
    a->set_orientationMode(CameraPathOrientationMode::FixedDirection);
    a->fixedLookDirection = {0, 0, -1};
    a->Seek(0.5f);
    EXPECT_TRUE(a->movedObject->get_rotation() == Quaternion::LookRotation({0, 0, -1}));

    a->blendOrientationChanges = true;
    a->set_orientationMode(CameraPathOrientationMode::WorldForward);
    EXPECT_EQ(a->previousOrientationMode, CameraPathOrientationMode::FixedDirection);
    EXPECT_EQ(a->orientationBlendTimer, 0.0f);
    a->Play();
    Step(a, 0.1); // timer 0 when placed, then 0.1
    Step(a, 0.1); // placed at 0.1 / 0.3 of the blend
    const float w = QuellinEngine::Mathf::SmoothStep(0, 1, 0.1f / 0.3f);
    const Quaternion expected =
        Quaternion::Slerp(Quaternion::LookRotation({0, 0, -1}), Quaternion::LookRotation({0, 0, 1}), w);
    EXPECT_TRUE(a->movedObject->get_rotation() == expected);
    for (int i = 0; i < 4; ++i)
        Step(a, 0.1);
    EXPECT_TRUE(a->movedObject->get_rotation() == Quaternion::LookRotation({0, 0, 1})) << "blend over";

    Ref<GameObject> target = Track(GameObject::New("Target"_s));
    target->get_transform()->set_position({50, 0, 40});
    a->blendOrientationChanges = false;
    a->lookTarget = target->get_transform();
    a->set_orientationMode(CameraPathOrientationMode::LookAtTarget);
    a->Seek(0.5f);
    EXPECT_TRUE(a->movedObject->get_rotation() == Quaternion::LookRotation({0, 0, 1}));
    a->set_orientationMode(CameraPathOrientationMode::TargetFromPath);
    const float still = a->get_progress();
    Step(a, 0.25);
    EXPECT_EQ(a->get_progress(), still) << "the percentage stands still while looking from the path";
}

TEST_F(AnimatorScene, HandOverToTheFollowingPath)
{
    Ref<CameraPathAnimator> a = Straight();
    Ref<CameraPath> second = NewPath({{100, 0, 0}, {100, 0, 100}});
    Ref<CameraPathAnimator> b = NewAnimator(second, true);
    b->set_enabled(false);
    path->set_nextPath(second);
    EXPECT_FALSE(b->autoPlay) << "a chained animator starts only through the hand-over";
    a->Seek(0.999f);
    a->Play();
    Take();
    for (int i = 0; i < 3; ++i)
        Step(a, 0.25);
    EXPECT_FALSE(a->get_isPlaying());
    Step(a, 0.25);
    EXPECT_EQ(a->get_progress(), 0.0f);
    EXPECT_TRUE(b->get_isPlaying());
    EXPECT_EQ(b->get_progress(), 0.0f);
    std::vector<std::string> t = Take();
    EXPECT_EQ(t.back(), "Stopped");

    LogRecorder log;
    path->set_nextPath(path);
    EXPECT_EQ(path->nextPath.object(), second.object()) << "a path cannot follow itself";
    EXPECT_EQ(log.Count(kLogTypeError, "follow itself"), 1u);

    Ref<CameraPath> bare = NewPath({{100, 0, 0}, {200, 0, 0}});
    path->set_nextPath(bare);
    EXPECT_EQ(log.Count(kLogTypeWarning, "no animator"), 1u);
    a->progress = 1;
    a->FrameStep();
    EXPECT_EQ(log.Count(kLogTypeWarning, "no animator"), 2u);
    EXPECT_FALSE(a->get_isPlaying());
    EXPECT_EQ(a->get_progress(), 0.0f);
    path->set_nextPath(nullptr);
    EXPECT_EQ(path->nextPath, nullptr);
}

TEST_F(AnimatorScene, PropertiesWarnAndClampAsTheyStore)
{
    Ref<CameraPathAnimator> a = Straight();
    LogRecorder log;
    a->set_runTime(-4);
    EXPECT_EQ(a->runTime, 0.0f);
    EXPECT_EQ(log.Count(kLogTypeWarning, "run time"), 1u) << "outside the stationary mode";
    a->playMode = CameraPathPlayMode::Stationary;
    a->set_runTime(6);
    EXPECT_EQ(log.Count(kLogTypeWarning, "run time"), 1u);
    EXPECT_EQ(a->get_elapsedTime(), 0.0f);

    a->set_baseSpeed(0.001f);
    EXPECT_EQ(a->baseSpeed, a->minimumSpeed);
    EXPECT_EQ(log.Count(kLogTypeWarning, "speed list"), 0u);
    path->speedList->AddPoint(path->controlPoints->get_Item(0));
    a->set_baseSpeed(20);
    EXPECT_EQ(log.Count(kLogTypeWarning, "speed list"), 1u) << "the list's speeds apply instead";
    EXPECT_EQ(a->baseSpeed, 20.0f);

    a->set_disableNormalisation(true);
    EXPECT_FALSE(path->normalised);
    a->set_disableNormalisation(false);
    EXPECT_FALSE(path->normalised) << "switching back leaves the path alone";

    a->playMode = CameraPathPlayMode::Forward;
    a->movedObject->set_position({1, 2, 3});
    a->set_previewMode(true);
    a->movedObject->set_position({9, 9, 9});
    a->set_previewMode(false);
    ExpectNear(Moved(a), {1, 2, 3}, 0, "the preview puts the object back");

    a->bounceDirection = -1;
    a->startProgress = 0.25f;
    a->Awake();
    EXPECT_EQ(a->get_progress(), 0.75f) << "backwards runs start from the far end";
    EXPECT_FALSE(a->get_bouncingForward());
}

TEST_F(AnimatorScene, BadSetUpsNeverCrash)
{
    {
        LogRecorder log;
        Ref<GameObject> lonely = Track(GameObject::New("Lonely"_s));
        Ref<CameraPathAnimator> a = lonely->AddComponent<CameraPathAnimator>();
        EXPECT_EQ(log.Count(kLogTypeError, "no camera path"), 1u);
        EXPECT_FALSE(a->get_enabled());
        a->Play();
        a->Seek(0.5f);
        a->FrameStep();
    }
    // A path of length 0 with time stopped: the step is 0 / 0 and moves nothing.
    Ref<CameraPathAnimator> a = Straight();
    path->set_normalised(false);
    path->RebuildSamples();
    a->Play();
    QuellinEngine::Time::set_timeScale(0);
    Step(a, 0.25);
    Step(a, 0.25);
    QuellinEngine::Time::set_timeScale(1);
    EXPECT_EQ(a->runTime, 0.0f);
    EXPECT_EQ(a->get_progress(), 0.0f);
    Step(a, 0.25);
    EXPECT_EQ(a->get_progress(), 1.0f) << "an infinite step ends the run";

    // Unknown modes do nothing special.
    a->playMode = CameraPathPlayMode(42);
    a->orientationMode = CameraPathOrientationMode(42);
    a->progress = 0.3f;
    a->Play();
    Step(a, 0.25);
    EXPECT_EQ(a->get_progress(), 0.3f);
    EXPECT_TRUE(a->movedObject->get_rotation() == Quaternion::get_identity());

    LogRecorder log;
    QuellinEngine::Object::DestroyImmediate(a->movedObject->get_gameObject());
    Take();
    Step(a, 0.25);
    EXPECT_EQ(log.Count(kLogTypeError, "no object to move"), 1u);
    EXPECT_FALSE(a->get_isPlaying());
    EXPECT_EQ(a->get_progress(), 0.0f);
    EXPECT_EQ(Take(), std::vector<std::string>{"Stopped"});
}
} // namespace PathTest
