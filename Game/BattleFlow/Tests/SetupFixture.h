#pragma once
// Small battle scenes for the set-up's tests, on the battle manager's test scene (players, a real
// manager with a recording view, a virtual clock): the scene tags, the marker and shot objects, a
// camera rig with free bounds of 4000, a ship model builder whose models carry a recording unit
// (BattleTest::FakeUnit, so the first turn's messages reach the trace), an inactive tagged crate
// as the power-up prefab, and helpers for fleet groups, placeholders, markers and fleets.
#include <string>
#include <vector>

#include "Game/BattleFlow/BattleSetup.h"
#include "Game/BattleFlow/ExtraUnitMarker.h"
#include "Game/BattleFlow/FleetGroupMarker.h"
#include "Game/BattleFlow/UnitPlaceholder.h"
#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Cameras/CameraController.h"

class TagManager;

namespace SetupTest
{
using scriptrt::Ref;

// On every model: notes the units-ready message in the trace ("Cruiser(Clone).OnUnitsReady").
class ReadyProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ReadyProbe, QuellinEngine::CodeBehaviour);

public:
    void OnUnitsReady();
};

// Registers the battle scene's tags while it lives (unless a tag manager is loaded already).
class SceneTags
{
public:
    SceneTags();
    ~SceneTags();

private:
    ::TagManager* tags = nullptr;
};

class SetupScene : public BattleTest::BattleScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A tagged fleet group at `at` with `count` placeholders (children "<name>/0", "<name>/1", ...);
    // the first `preferredSlots` of them are preferred slots.
    Ref<QuellinEngine::GameObject> Group(const char* name, int32_t count, bool preferred = false,
                                         int32_t preferredSlots = 0, QuellinEngine::Vector3 at = {});
    Ref<Game::UnitPlaceholder> Placeholder(Ref<QuellinEngine::GameObject> group, int32_t index);
    Ref<Game::ExtraUnitMarker> Marker(int32_t kind, int32_t owner, bool enabled, QuellinEngine::Vector3 at = {});
    // A ship of `typeId` with a captain of `initiative` carrying `items`, added to `player`'s fleet.
    Ref<Game::ShipData> Ship(int32_t player, int32_t typeId, int32_t initiative, bool priority = false,
                             std::vector<int32_t> items = {});
    // The set-up behaviour, woken; Start's routine runs in the next frame.
    Ref<Game::BattleSetup> StartSetup();
    // Runs the whole routine now (Awake, then the routine to its end).
    Ref<Game::BattleSetup> RunSetup();
    Ref<Game::BattleUnit> UnitAt(int32_t index);
    // The unit objects' names in creation order (without "(Clone)"), with their owners: "Cruiser@1".
    std::vector<std::string> Placed();
    // The name of the placeholder or marker each unit stands on, found by position.
    std::string SpotOf(int32_t unitIndex);

    static inline Ref<QuellinEngine::GameObject> crate;
    static inline Ref<Game::CameraController> camera;
    static inline Ref<Game::BattleSetup> setup;
    static inline Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> objects;

private:
    SceneTags* tags = nullptr;
    Ref<QuellinEngine::GameObject> Make(const char* name);
};
} // namespace SetupTest
