#pragma once
// A battle scene for the units' tests: the battle manager's test scene (two players, a real
// manager, a frame world on a virtual clock) with real battle units instead of the manager's fake
// ones, the scene tags "Unit" and "Obstacle", quick moves (a move at power 1 over 40 takes 4 s),
// a view that records the calls the units make, and a recording computer opponent.
#include <string>
#include <vector>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/ShipHull.h"

class TagManager;

namespace UnitTest
{
using scriptrt::Ref;

// Records the unit calls of the views ("ShowDamageText(Alpha,12)").
class UnitView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(UnitView, System::Object);

public:
    void ShowUnitMessage(Ref<System::String> term) override;
    void ShowDamageText(Ref<QuellinEngine::GameObject> unit, int32_t damage) override;
    void ShowUnitText(Ref<QuellinEngine::GameObject> unit, Ref<System::String> term) override;
    void ShowWeaponHitText(Ref<QuellinEngine::GameObject> unit, int32_t weaponKind, int32_t nameCode,
                           bool destroyed) override;
    void SetUnitHealth(int32_t unitId, float fraction) override;
    void ShowCurrentScore(int32_t player, int32_t score) override;
    void ShowSelection(Game::ObjectSelectionPackage selection) override;
    void ShowAreaWarning(Ref<QuellinEngine::GameObject> unit, bool warned) override;
    bool TryGetBattleArea(QuellinEngine::Vector2& halfExtents) override;

    bool hasArea;
    QuellinEngine::Vector2 area;
};

// Records what the units tell the computer opponent ("opponent.ResumeFiring").
class RecordingOpponent : public System::Object, public Game::IUnitOpponent
{
    SCRIPT_CLASS(RecordingOpponent, System::Object);

public:
    void BeginUnitTurn(Game::ObjectSelectionPackage selection) override;
    void ResumeAfterDelay() override;
    void ResumeFiring() override;
    void EndUnitActions() override;
};

std::vector<std::string>& Calls();
std::vector<std::string> TakeCalls();

class UnitScene : public BattleTest::BattleScene
{
public:
    // The name of a part or unit object ("Alpha"), "none" for null.
    static std::string NameOf(Ref<QuellinEngine::GameObject> object);

protected:
    void SetUp() override;
    void TearDown() override;

    // An object named `name` with a capsule trigger of radius 10 and a `T` (a BattleUnit) of
    // `owner`, registered with the manager as the battle set-up registers units, with 100 of 100
    // health; `Init` has run. `weapons` children carry intact turrets of kind 2 and 60 health.
    template<class T = Game::BattleUnit>
    Ref<T> AddBattleUnit(int32_t owner, const char* name, int32_t weapons = 1, int32_t initiative = 1)
    {
        Ref<QuellinEngine::GameObject> object = MakeUnitObject(name, weapons);
        Ref<T> unit = object->AddComponent<T>();
        Register(Ref<Game::BattleUnit>(unit), owner, name, initiative);
        return unit;
    }

    // Registers a unit with the manager as the battle set-up does (its data already set).
    void Enlist(Ref<Game::BattleUnit> unit, int32_t initiative);
    // A new object of the test, destroyed when the test ends.
    Ref<QuellinEngine::GameObject> Make(const char* name);

    static inline Ref<UnitView> unitView;
    static inline Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> made;
    static inline Ref<RecordingOpponent> opponent;

private:
    Game::ShipHull::Tuning saved;
    ::TagManager* tags = nullptr;
    Ref<QuellinEngine::GameObject> MakeUnitObject(const char* name, int32_t weapons);
    void Register(Ref<Game::BattleUnit> unit, int32_t owner, const char* name, int32_t initiative);
};
} // namespace UnitTest
