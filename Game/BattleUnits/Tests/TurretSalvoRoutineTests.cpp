// The end of a salvo: only the selected turret's shells count, the turret is cleared when the
// last has landed, and the end-of-shot message reaches the active unit after the pause, or once
// a camera view reports its move (and without it when the view stays silent).
#include <gtest/gtest.h>

#include "Game/BattleUnits/Tests/GunneryFixture.h"
#include "Game/BattleUnits/TurretSalvoRoutine.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using QuellinEngine::Vector3;

// Notes when the end-of-shot message arrives.
class ShotLog : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ShotLog, QuellinEngine::CodeBehaviour);

public:
    int32_t count;
    float at;
    void OnWeaponDone()
    {
        ++count;
        at = QuellinEngine::Time::get_time();
    }
};

class SalvoEndTest : public GunneryScene
{
protected:
    struct Salvo
    {
        Ref<Game::BattleUnit> ship;
        Ref<ShotLog> log;
        float firedAt = 0;
        float landedAt = -1;
    };
    // Alpha's selected two-barrel turret (600 ahead: 1.5 s of flight) and a one-barrel autoFire
    // turret (at the aim marker 300 ahead: 0.75 s) fire together (the order's all-turrets flag);
    // runs until the turret is cleared.
    Salvo FireAndLand()
    {
        GunSpec main;
        main.barrels = 2;
        GunSpec second;
        second.range = 2000;
        Salvo s;
        s.ship = Ship(0, "Alpha", Vector3{0, 0, 0}, 0, {main, second});
        s.log = s.ship->get_gameObject()->AddComponent<ShotLog>();
        Aim(s.ship, Gun(s.ship, 0), 0, 0.2f);
        manager->aimMarker->set_position(Vector3{0, 0, 300});
        manager->order.extraFlag = true;
        Frame();
        s.firedAt = QuellinEngine::Time::get_time();
        s.ship->ExecuteOrder(manager->order);
        EXPECT_TRUE(Gun(s.ship, 1)->firedThisTurn);
        if (RunUntil([&] { return manager->selectedWeapon == nullptr; }, 5))
            s.landedAt = QuellinEngine::Time::get_time();
        return s;
    }
};

TEST_F(SalvoEndTest, WithoutACameraViewTheShotEndsAfterThePause)
{
    for (bool delayed : {false, true})
    {
        SCOPED_TRACE(delayed ? "a unit was destroyed" : "plain");
        manager->cameraDelayPending = delayed;
        Salvo s = FireAndLand();
        ASSERT_GE(s.landedAt, 0);
        // The other turret's shell, down first, did not end the salvo.
        EXPECT_GT(s.landedAt - s.firedAt, 1.4f);
        EXPECT_EQ(Gun(s.ship, 0)->landedShells, 0);
        ASSERT_TRUE(RunUntil([&] { return s.log->count > 0; }, 6));
        EXPECT_NEAR(s.log->at - s.landedAt, delayed ? 4.0f : 1.0f, 0.05f);
        EXPECT_FALSE(manager->cameraDelayPending);
        Run(5);
        EXPECT_EQ(s.log->count, 1);
        made->Remove(s.ship->get_gameObject());
        QuellinEngine::Object::DestroyImmediate(s.ship->get_gameObject());
    }
}

TEST_F(SalvoEndTest, ACameraViewHandsTheTurnOnOnceItsMoveIsDone)
{
    gunView->hasCamera = true;
    manager->cameraDelayPending = true;
    Salvo s = FireAndLand();
    ASSERT_GE(s.landedAt, 0);
    TakeCalls();
    Run(1.1);
    EXPECT_EQ(Only(TakeCalls(), "MoveCamera"), std::vector<std::string>{"MoveCameraAfterSalvo(3)"});
    ASSERT_NE(gunView->cameraArrived, nullptr);
    Run(6);
    EXPECT_EQ(s.log->count, 0); // still moving, as far as the view says
    gunView->cameraArrived->Invoke();
    Frame();
    EXPECT_EQ(s.log->count, 1);
}

TEST_F(SalvoEndTest, ASilentCameraViewIsPassedOver)
{
    gunView->hasCamera = true;
    Salvo s = FireAndLand();
    ASSERT_GE(s.landedAt, 0);
    ASSERT_TRUE(RunUntil([&] { return s.log->count > 0; }, 15));
    EXPECT_NEAR(s.log->at - s.landedAt, 1.0f + Game::TurretSalvoRoutine::kReportTimeout, 0.05f);
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::ShotLog, "UnitTest", SCRIPT_FIELD(count), SCRIPT_FIELD(at), SCRIPT_METHOD(OnWeaponDone));
