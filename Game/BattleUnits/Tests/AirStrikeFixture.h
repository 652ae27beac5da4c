#pragma once
// The air strikes' test scene: the gunnery scene plus an AirStrikeController named as the scene
// names it, with three aircraft kinds (1 bombers, 2 flyover planes, 3 torpedo bombers) of three
// planes each, straight path prefabs per set (named after the set, so a test sees which one
// flew), and effect prefabs whose copies note where they appeared ("Explosion(x,y,z)").
#include "Game/BattleUnits/AirStrikeController.h"
#include "Game/BattleUnits/AirplanePath.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/Tests/GunneryFixture.h"

namespace UnitTest
{
// Notes "<name>(x,y,z)" in Calls() each time its object is shown, and the torpedo launch record.
class SpawnProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(SpawnProbe, QuellinEngine::CodeBehaviour);

public:
    Ref<System::String> label;
    void OnEnable();
    void Launch(Game::ShellLaunchInfo info);
};

// Notes the end-of-strike message a unit receives.
class StrikeProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(StrikeProbe, QuellinEngine::CodeBehaviour);

public:
    void OnAircraftOrderDone();
};

class AirStrikeScene : public GunneryScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A record of aircraft kind `kind`: 100 health, 30 bomb damage, 3 drops every 0.5 s within
    // 100 of the target, approach from -400, cruising at 100.
    static Ref<Game::AircraftData> Aircraft(int32_t kind, int32_t health = 100);
    // A straight open path prefab of `length` along z, named `name`.
    Ref<QuellinEngine::GameObject> PathPrefab(const char* name, float length);
    // An enemy (owner 1) ship at `at` with `flak` effect objects (each a certain loss of 1).
    Ref<Game::BattleUnit> FlakShip(int32_t owner, const char* name, QuellinEngine::Vector3 at, int32_t flak,
                                   std::initializer_list<GunSpec> guns = {});
    // An aircraft launcher on `ship` with a record of kind `kind` and mode `mode`.
    Ref<Game::AircraftLauncher> Launcher(const Ref<Game::BattleUnit>& ship, int32_t kind, int32_t mode);
    // The planes of kind `kind` that are shown.
    int32_t ActivePlanes(int32_t kind);
    // The names of the paths flying now ("StrikePath(Clone)").
    std::vector<std::string> PathNames();
    // Runs frames until the current flight has ended (or `seconds`).
    bool RunFlight(double seconds = 12);
    // Aims the manager at `target` for player 0 (side 0), with the order's heading.
    void Target(QuellinEngine::Vector3 target, float heading = 0);

    static inline Ref<Game::AirStrikeController> strikes;
    static inline Ref<QuellinEngine::GameObject> controllerObject;
};
} // namespace UnitTest
