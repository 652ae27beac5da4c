#pragma once
// The computer opponent's test scene: the gunnery scene (a real battle manager, real ships with
// turrets and islands on a virtual clock) with the scene tags the controller looks for, a
// controller registered as the units' opponent, ship hulls for the moves and a fog-of-war fake.
// Player 0 is a human on side 0, player 1 the computer on side 1, and it is player 1's turn.
#include "Game/BattleFlow/IBattleFog.h"
#include "Game/BattleUnits/Tests/GunneryFixture.h"
#include "Game/ComputerOpponent/BattleAiController.h"

class TagManager;

namespace OpponentTest
{
using scriptrt::Ref;

// Hides the submarines listed in `hidden` and the points with x above `hiddenBeyondX`; idle
// unless `busy` is set.
class FakeFog : public System::Object, public Game::IBattleFog
{
    SCRIPT_CLASS(FakeFog, System::Object);

public:
    bool busy;
    float hiddenBeyondX;
    Ref<System::Collections::Generic::List<Ref<Game::BattleUnit>>> hidden;

    void ctor();
    bool IsPositionVisible(QuellinEngine::Vector3 position) override { return position.x <= hiddenBeyondX; }
    bool IsIdle() override { return !busy; }
    bool IsUnitVisible(Ref<Game::BattleUnit> unit) override { return !hidden->Contains(unit); }
};

class OpponentScene : public UnitTest::GunneryScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A ship hull of `owner` at `at` heading `heading`: unit tag and layer, a solid ball of
    // radius 12, move range `moveRange`, turning arc 40, with one turret per spec.
    Ref<Game::ShipHull> Hull(int32_t owner, const char* name, QuellinEngine::Vector3 at, float heading,
                             std::initializer_list<UnitTest::GunSpec> guns, int32_t moveRange = 400);
    // Hands `unit` to the controller as the battle does: selected, active, its turn.
    void Hand(const Ref<Game::BattleUnit>& unit, bool canMove, bool canFire);
    // An object tagged as a waypoint.
    Ref<QuellinEngine::GameObject> Waypoint(const char* name, QuellinEngine::Vector3 at);
    void Step(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i)
            Frame();
    }

    static inline Ref<Game::BattleAiController> ai;
    static inline Ref<FakeFog> fog;

private:
    TagManager* ownTags = nullptr;
};
} // namespace OpponentTest
