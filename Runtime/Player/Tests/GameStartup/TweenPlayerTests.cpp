// Tweens in a headless player on a virtual clock, with the engine's physics: ship orders as a
// battle gives them (a move in the ship's own axes with a turn at a rate, a route followed at a
// speed, an order stopped halfway), and a rigid body that the tween moves through the simulation
// rather than by its transform.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BootSceneLoader.h"
#include "Game/Toolkit/HashTween.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Rigidbody.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace TweenPlayerFixture
{
// Counts the tween callbacks its object receives.
class OrderProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(OrderProbe, QuellinEngine::CodeBehaviour);

public:
    int32_t steps;
    int32_t ends;
    void Stepped(scriptrt::Ref<System::Object>) { ++steps; }
    void Finished() { ++ends; }
};

// Looks at its object in every fixed update that follows the tween's: a tween that hands its step
// to the rigid body has put the transform back where the step began, and the body is yet to move.
class PoseWatch : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PoseWatch, QuellinEngine::CodeBehaviour);

public:
    int32_t fixedSteps;
    int32_t heldBack;
    void FixedUpdate()
    {
        scriptrt::Ref<Game::HashTween> tween = get_gameObject()->GetComponent<Game::HashTween>();
        if (tween == nullptr)
            return;
        ++fixedSteps;
        const QuellinEngine::Vector3 now = get_transform()->get_position();
        if (now == tween->stepBefore && !(tween->stepBefore == tween->stepAfter))
            ++heldBack;
    }
};
} // namespace TweenPlayerFixture

SCRIPT_REFLECT(TweenPlayerFixture::OrderProbe, "TweenPlayerFixture", SCRIPT_FIELD(steps), SCRIPT_FIELD(ends),
               SCRIPT_METHOD(Stepped), SCRIPT_METHOD(Finished));
SCRIPT_REFLECT(TweenPlayerFixture::PoseWatch, "TweenPlayerFixture", SCRIPT_FIELD(fixedSteps), SCRIPT_FIELD(heldBack),
               SCRIPT_PRIVATE_METHOD(FixedUpdate));

namespace
{
using Game::HashTween;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Box;
using scriptrt::Ref;
using TweenPlayerFixture::OrderProbe;
using TweenPlayerFixture::PoseWatch;

const double kFrameSeconds = 0.02;

// A headless player on the project's data with the frame clock in the test's hands.
// The scenarios stay in the boot scene for seconds: its loader, which would replace the scene with
// the menu a second in (taking the scenario's objects with it), is removed.
void StartPlayer(const PlayerFolder& folder)
{
    LaunchOnVirtualClock(folder);
    if (Ref<GameObject> main = GameObject::Find("Main"_s))
        QuellinEngine::Object::Destroy(main->GetComponent<Game::BootSceneLoader>());
}

void RunFrames(int count)
{
    RunVirtualFrames(count, kFrameSeconds);
}

void StopPlayer()
{
    QuellinShutdownEngine();
    SetMonotonicClock(nullptr);
}

bool Near(Vector3 a, Vector3 b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

Ref<GameObject> Unit(const char* name, Ref<OrderProbe>* probe)
{
    Ref<GameObject> g = GameObject::New(System::String::FromUTF8(name));
    *probe = g->AddComponent<OrderProbe>();
    return g;
}

// One battle's orders, five seconds of frames; gives the poses seen after every frame.
std::vector<Vector3> SailOrders(Scenario& s)
{
    QuellinEngine::Random::set_seed(7);
    Ref<OrderProbe> shipProbe, escortProbe, stoppedProbe;
    Ref<GameObject> ship = Unit("Ship", &shipProbe);
    ship->get_transform()->set_eulerAngles(Vector3{0, 90, 0}); // its own axes differ from the world's
    HashTween::LaunchPreset(
        ship, HashTween::Hash({"extent"_s, Box(Vector3{0, 0, 80}), "duration"_s, Box(4), "curve"_s, "linear"_s,
                               "onstep"_s, "Stepped"_s, "onsteparg"_s, "tick"_s, "onend"_s, "Finished"_s}));
    // 30 degrees at 10 degrees a second: three seconds, within the move.
    HashTween::TurnOffset(ship, HashTween::Hash({"extent"_s, Box(Vector3{0, 30, 0}), "rate"_s, Box(10)}));

    Ref<GameObject> escort = Unit("Escort", &escortProbe);
    auto route = scriptrt::Array<Vector3>::New(3);
    (*route)[0] = Vector3{0, 0, 0};
    (*route)[1] = Vector3{10, 0, 10};
    (*route)[2] = Vector3{20, 0, 10};
    HashTween::MoveTo(escort, HashTween::Hash({"route"_s, route, "rate"_s, Box(10), "facealong"_s, Box(true), "onend"_s,
                                               "Finished"_s}));

    Ref<GameObject> stopped = Unit("Stopped", &stoppedProbe);
    HashTween::MoveTo(
        stopped, HashTween::Hash({"place"_s, Box(Vector3{0, 0, 10}), "duration"_s, Box(2), "onend"_s, "Finished"_s}));

    std::vector<Vector3> seen;
    float sailed = 0.0f;
    Vector3 last = ship->get_transform()->get_position();
    for (int frame = 0; frame < 250; ++frame)
    {
        RunFrames(1);
        sailed += Vector3::Distance(last, ship->get_transform()->get_position());
        last = ship->get_transform()->get_position();
        if (frame == 50)
            HashTween::Stop(stopped);
        seen.push_back(ship->get_transform()->get_position());
        seen.push_back(ship->get_transform()->get_eulerAngles());
        seen.push_back(escort->get_transform()->get_position());
        seen.push_back(escort->get_transform()->get_eulerAngles());
    }

    SCENARIO_CHECK(s, shipProbe->ends == 1);
    // One update callback per frame of the four seconds (the first frame prepares the run).
    SCENARIO_CHECK(s, shipProbe->steps >= 195 && shipProbe->steps <= 202);
    SCENARIO_CHECK(s, escortProbe->ends == 1);
    SCENARIO_CHECK(s, stoppedProbe->ends == 0);
    SCENARIO_CHECK(s, stopped->GetComponent<HashTween>() == nullptr);
    const Vector3 shipAt = ship->get_transform()->get_position();
    SCENARIO_CHECK(s, std::fabs(ship->get_transform()->get_eulerAngles().y - 120.0f) < 0.01f);
    // Forward in its own axes, which turned from 90 to 120 degrees about y on the way: the ship
    // sails 80 along an arc that bends from the world's x axis toward -z.
    SCENARIO_CHECK(s, std::fabs(sailed - 80.0f) < 0.01f);
    SCENARIO_CHECK(s, shipAt.x > 60.0f && shipAt.z < -10.0f && std::fabs(shipAt.y) < 1e-3f);
    SCENARIO_CHECK(s, Near(escort->get_transform()->get_position(), Vector3{20, 0, 10}, 1e-3f));
    SCENARIO_CHECK(s, std::fabs(escort->get_transform()->get_eulerAngles().y - 90.0f) < 10.0f);
    SCENARIO_CHECK(s, Near(stopped->get_transform()->get_position(), Vector3{0, 0, 5}, 0.5f));

    for (Ref<GameObject> g : {ship, escort, stopped})
        QuellinEngine::Object::Destroy(g);
    RunFrames(1);
    return seen;
}

TEST(TweenPlayer, ShipOrdersRunOnTheVirtualClockAndTheSameSeedGivesTheSamePoses)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        StartPlayer(folder);
        RunFrames(3);
        const std::vector<Vector3> first = SailOrders(s);
        const std::vector<Vector3> second = SailOrders(s);
        SCENARIO_CHECK(s, first.size() == second.size());
        bool same = first.size() == second.size();
        for (size_t i = 0; same && i < first.size(); ++i)
            same = first[i].x == second[i].x && first[i].y == second[i].y && first[i].z == second[i].z;
        SCENARIO_CHECK(s, same);
        SCENARIO_CHECK(s, HashTween::get_Registry()->get_Count() == 0);
        SCENARIO_CHECK(s, CapturedConsole().find("Exception") == std::string::npos);
        StopPlayer();
        s.Finish();
    });
}

TEST(TweenPlayer, AKinematicBodyIsMovedAndTurnedThroughTheSimulation)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        StartPlayer(folder);
        RunFrames(3);

        Ref<GameObject> plain = GameObject::New("Plain"_s);
        Ref<GameObject> hull = GameObject::New("Hull"_s);
        Ref<QuellinEngine::Rigidbody> body = hull->AddComponent<QuellinEngine::Rigidbody>();
        SCENARIO_CHECK(s, body != nullptr);
        if (body == nullptr)
            s.Finish();
        body->set_isKinematic(true);
        for (Ref<GameObject> g : {plain, hull})
        {
            HashTween::MoveTo(g, HashTween::Hash({"place"_s, Box(Vector3{4, 1, -3}), "duration"_s, Box(0.5f)}));
            HashTween::TurnTo(g, HashTween::Hash({"angles"_s, Box(Vector3{0, 60, 0}), "duration"_s, Box(0.5f)}));
        }
        Ref<PoseWatch> watch = hull->AddComponent<PoseWatch>();
        RunFrames(2);
        for (Ref<HashTween> t : {hull->GetComponent<HashTween>(), plain->GetComponent<HashTween>()})
            SCENARIO_CHECK(s, t != nullptr && t->bodyDriven == (t->get_gameObject() == hull));
        RunFrames(40);

        SCENARIO_CHECK(s, hull->GetComponent<HashTween>() == nullptr);
        SCENARIO_CHECK(s, plain->GetComponent<HashTween>() == nullptr);
        // Both end on the target; the hull's pose is the body's.
        const Vector3 target{4, 1, -3};
        SCENARIO_CHECK(s, Near(plain->get_transform()->get_position(), target, 1e-5f));
        SCENARIO_CHECK(s, Near(hull->get_transform()->get_position(), target, 1e-4f));
        SCENARIO_CHECK(s, Near(body->get_position(), target, 1e-4f));
        SCENARIO_CHECK(s, std::fabs(plain->get_transform()->get_eulerAngles().y - 60.0f) < 1e-3f);
        SCENARIO_CHECK(s, std::fabs(hull->get_transform()->get_eulerAngles().y - 60.0f) < 1e-2f);
        SCENARIO_CHECK(s, QuellinEngine::Quaternion::Angle(
                              body->get_rotation(), QuellinEngine::Quaternion::Euler(Vector3{0, 60, 0})) < 0.05f);
        // Within each fixed step the transform stood where the step began: the body moved it.
        SCENARIO_CHECK(s, watch->fixedSteps > 10);
        SCENARIO_CHECK(s, watch->heldBack > 10);

        SCENARIO_CHECK(s, CapturedConsole().find("Exception") == std::string::npos);
        StopPlayer();
        s.Finish();
    });
}
} // namespace
