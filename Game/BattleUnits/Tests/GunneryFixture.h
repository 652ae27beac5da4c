#pragma once
// The gunnery's test scene: the units' battle scene with a view that records what the turrets
// and shells show (the heading and power displays, the followed shell, the impact marker, the
// camera's moves after a salvo, whose arrival the test reports by hand), a pooled shell prefab
// (trigger, tunneling guard, four effect prefabs; no body: see ShellPrefab), ships that carry turrets with
// that shell, and islands. Every pooled copy goes with the test.
#include "Game/BattleUnits/Shell.h"
#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Game/BattleUnits/Turret.h"

namespace UnitTest
{
// Records into Calls(): "SetHeadingDisplay(30)", "FollowShell", "ShowImpactMarker(10,0,900|40|900)" ...
class GunneryView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(GunneryView, System::Object);

public:
    bool hasCamera;                    // answers MoveCameraAfterSalvo
    Ref<System::Action> cameraArrived; // the report the last camera move waits for
    int32_t lookCount;                 // LookAtShell calls (one per frame of an aimed flight)

    void SetHeadingDisplay(float value) override;
    void SetPowerDisplay(float value) override;
    void SetPowerSlider(float value) override;
    void FollowShell(Ref<QuellinEngine::GameObject> shell) override;
    void LookAtShell(QuellinEngine::Vector3 position) override { ++lookCount; }
    void ShowImpactMarker(QuellinEngine::Vector3 position, float radius, float distance) override;
    void SetCameraInputLocked(bool locked) override;
    bool MoveCameraAfterSalvo(QuellinEngine::Vector3 position, float delay, Ref<System::Action> done) override;
};

// Counts what the computer's gunnery bookkeeping receives.
class GunneryOpponent : public RecordingOpponent
{
    SCRIPT_CLASS(GunneryOpponent, RecordingOpponent);

public:
    bool lastShotHit;
    int32_t shotCount;
    bool get_lastShotHit() override { return lastShotHit; }
    void set_lastShotHit(bool value) override { lastShotHit = value; }
    int32_t get_shotCount() override { return shotCount; }
    void set_shotCount(int32_t value) override { shotCount = value; }
};

struct GunSpec
{
    int32_t mountAngle = 0;
    float firingArc = 60;
    float range = 3000;
    int32_t barrels = 1;
    int32_t damage = 30;
    float blastRadius = 20;
    int32_t shotsPerTurn = 1;
    int32_t reloadTurns = 1;
    int32_t shellKind = 0;
    float shellSpeed = 0;
    bool autoFire = true;
    int32_t kind = 2;
};

class GunneryScene : public UnitScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A pooled shell prefab (kept inactive), made once per test.
    Ref<QuellinEngine::GameObject> ShellPrefab();
    // A ship of `owner` at `at` heading `heading` degrees: unit tag, unit layer, a solid ball
    // of radius 12, 100 health, registered with the manager; one turret
    // per spec on a mount 3 above the deck, started.
    Ref<Game::BattleUnit> Ship(int32_t owner, const char* name, QuellinEngine::Vector3 at, float heading,
                               std::initializer_list<GunSpec> guns);
    Ref<Game::Turret> Gun(const Ref<Game::BattleUnit>& ship, int32_t index = 0);
    // An obstacle: a ball of `radius` on the unit layer with the obstacle tag.
    Ref<QuellinEngine::GameObject> Island(QuellinEngine::Vector3 at, float radius);
    // Makes `ship` the active, selected unit and `gun` the selected turret, as the manager does.
    void Aim(const Ref<Game::BattleUnit>& ship, const Ref<Game::Turret>& gun, float heading, float power);
    // Runs frames until `done` holds or `seconds` have passed; whether it held.
    template<class F>
    bool RunUntil(F&& done, double seconds)
    {
        for (double t = 0; t < seconds; t += 0.02)
        {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    // The calls recorded since the last take that start with `prefix`.
    static std::vector<std::string> Only(const std::vector<std::string>& calls, const std::string& prefix);

    static inline Ref<GunneryView> gunView;
    static inline Ref<GunneryOpponent> gunOpponent;
    static inline Ref<QuellinEngine::GameObject> shellPrefab;
};
} // namespace UnitTest
