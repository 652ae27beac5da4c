#include <cmath>
#include <cstring>
#include <vector>

#include "Game/BattleUnits/PowerUp.h"
#include "Game/Cameras/CameraController.h"
#include "Game/ComputerOpponent/Tests/OpponentFixture.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"

namespace OpponentTest
{
using Game::BattleAiController;
using Game::BattleUnit;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using UnitTest::GunSpec;
template<class T>
using List = System::Collections::Generic::List<T>;

namespace
{
Ref<List<int32_t>> Indices(std::initializer_list<int32_t> values)
{
    Ref<List<int32_t>> list = List<int32_t>::New();
    for (int32_t v : values)
        list->Add(v);
    return list;
}

GunSpec Spec(int32_t kind, float range = 3000, float arc = 360)
{
    GunSpec spec;
    spec.kind = kind;
    spec.range = range;
    spec.firingArc = arc;
    spec.mountAngle = 0;
    return spec;
}
} // namespace

// ---- The arithmetic ----

TEST(BattleAiArithmetic, BearingErrorNarrowsFromFiveToHalfADegreeOverFiveShots)
{
    struct Case
    {
        int32_t step;
        float low, high;
    } cases[] = {{0, -5, 5}, {1, -4.0f, 4.0f}, {5, -0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        float low, high;
        BattleAiController::BearingErrorRange(1000, 3, c.step, low, high);
        EXPECT_FLOAT_EQ(low, c.low) << c.step;
        EXPECT_FLOAT_EQ(high, c.high) << c.step;
    }
}

TEST(BattleAiArithmetic, FirstShotIsPushedAtLeastThreeDegreesOff)
{
    struct Case
    {
        float drawn, fired;
    } cases[] = {{1.0f, 5.0f}, {-4.5f, -4.5f}, {0.0f, -4.0f}, {-3.0f, -3.0f}, {2.9f, 6.9f}, {3.0f, 3.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(BattleAiController::FirstShotError(c.drawn), c.fired) << c.drawn;
}

TEST(BattleAiArithmetic, TargetsInTheAirCountFartherAway)
{
    EXPECT_FLOAT_EQ(BattleAiController::ReckonedDistance(1000, 200), 1540.0f);
    EXPECT_FLOAT_EQ(BattleAiController::ReckonedDistance(1000, 0), 1000.0f);
    EXPECT_FLOAT_EQ(BattleAiController::ReckonedDistance(1000, -10), 1000.0f);
    // The gunnery adds a tenth for targets above 100: 150 up is (150/400 + 1.04) x 1.1.
    EXPECT_NEAR(BattleAiController::ReckonedDistance(1000, 150) * 1.1f, (150.0f / 400 + 1.04f) * 1.1f * 1000, 0.01f);
}

TEST(BattleAiArithmetic, DistanceErrorNeverWithinThirtyOfTheMark)
{
    float low, high;
    BattleAiController::DistanceErrorRange(100, 1, 0, 5, low, high);
    EXPECT_FLOAT_EQ(low, -30);
    EXPECT_FLOAT_EQ(high, 30);
    BattleAiController::DistanceErrorRange(50000, 3, 100, 0, low, high);
    EXPECT_FLOAT_EQ(low, -500);
    EXPECT_FLOAT_EQ(high, 500);
}

// ---- Life and the watchdog ----

TEST_F(OpponentScene, AwakeRegistersTheControllerWithTheUnits)
{
    EXPECT_EQ(BattleAiController::S().Instance, ai);
    EXPECT_EQ(BattleUnit::S().opponent.get(), static_cast<Game::IUnitOpponent*>(ai.get()));
    EXPECT_TRUE(ai->firstShot);
    EXPECT_EQ(ai->state, 0);
}

TEST_F(OpponentScene, WatchdogWithoutAUnitResetsAndKeepsWaiting)
{
    LogRecorder log;
    Run(17);
    EXPECT_EQ(ai->state, 0);
    EXPECT_LT(ai->stateTimer, 16.0f);
    EXPECT_EQ(log.Count(kLogTypeWarning, ""), 0u);
    // A human's turn holds the timer at 0 (plus the frame the watchdog counts).
    manager->currentPlayer = 0;
    Run(20);
    EXPECT_LT(ai->stateTimer, 0.1f);
}

TEST_F(OpponentScene, WatchdogEndsAStalledTurnNamingTheShip)
{
    Ref<Game::ShipHull> ship = Hull(1, "Stalled", Vector3{0, 0, 0}, 0, {Spec(2)});
    Hull(0, "Enemy", Vector3{0, 0, 1000}, 0, {Spec(2)});
    Hand(ship, false, true);
    ai->state = BattleAiController::kWaiting; // a callback that never comes
    LogRecorder log;
    for (int32_t i = 0; i < 900 && ai->state == BattleAiController::kWaiting; ++i)
        Frame();
    EXPECT_EQ(ai->state, BattleAiController::kEndTurn);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Stalled"), 1u);
}

TEST_F(OpponentScene, ResumeAfterDelayFiresOnOneSecondLater)
{
    ai->state = BattleAiController::kWaiting;
    ai->ResumeAfterDelay();
    double elapsed = 0;
    bool changedBetween = false;
    for (; elapsed < 3 && ai->state != BattleAiController::kFireGuns; elapsed += 0.02)
    {
        if (elapsed > 0.5 && !changedBetween)
        {
            ai->state = BattleAiController::kIdle; // another callback in between does not stop it
            changedBetween = true;
        }
        Frame();
    }
    EXPECT_EQ(ai->state, BattleAiController::kFireGuns);
    EXPECT_NEAR(elapsed, 1.0, 0.05);
}

// ---- The state machine ----

TEST_F(OpponentScene, TurnStatesFollowTheUnit)
{
    struct Case
    {
        const char* name;
        int32_t moveRange;
        int32_t depth;
        std::vector<int32_t> gunKinds;
        bool canMove;
        int32_t afterOneFrame;
        int32_t firedGun; // index of the gun aimed, -1 none
    } cases[] = {
        {"move range 0 goes to the guns", 0, 0, {2}, true, BattleAiController::kFireGuns, -1},
        {"deep units skip to the power-ups", 400, 2, {4}, false, BattleAiController::kPowerUps, -1},
        {"no guns go to the launch", 400, 0, {}, false, BattleAiController::kLaunch, -1},
        {"shallow fires only deep kinds", 400, 1, {2, 4}, false, BattleAiController::kWaiting, 1},
        {"shallow fires kind 7", 400, 1, {7, 2}, false, BattleAiController::kWaiting, 0},
    };
    int32_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<GunSpec> specs;
        Ref<Game::ShipHull> ship =
            Hull(1, ("Own" + std::to_string(n)).c_str(), Vector3{float(n) * 5000, 0, 0}, 0, {}, c.moveRange);
        Ref<scriptrt::Array<Ref<Game::Turret>>> guns =
            scriptrt::Array<Ref<Game::Turret>>::New(int32_t(c.gunKinds.size()));
        Ref<Game::ShipHull> holder =
            Hull(1, ("Holder" + std::to_string(n)).c_str(), Vector3{float(n) * 5000, 0, 40000}, 0,
                 {Spec(c.gunKinds.size() > 0 ? c.gunKinds[0] : 2), Spec(c.gunKinds.size() > 1 ? c.gunKinds[1] : 2)});
        for (size_t g = 0; g < c.gunKinds.size(); ++g)
        {
            (*guns)[int32_t(g)] = (*holder->weapons)[int32_t(g)];
            (*guns)[int32_t(g)]->get_transform()->SetParent(ship->get_transform(), false);
        }
        holder->weapons = scriptrt::Array<Ref<Game::Turret>>::New(0);
        holder->data->health = 0;
        holder->state = BattleUnit::kDestroyed;
        ship->weapons = guns;
        ship->weaponsBlocked = c.gunKinds.empty();
        ship->depth = c.depth;
        Ref<Game::ShipHull> enemy =
            Hull(0, ("Enemy" + std::to_string(n)).c_str(), Vector3{float(n) * 5000, 0, 1000}, 0, {Spec(2)});
        Hand(ship, c.canMove, true);
        ai->Update();
        EXPECT_EQ(ai->state, c.afterOneFrame);
        for (int32_t g = 0; g < int32_t(c.gunKinds.size()); ++g)
            EXPECT_EQ((*guns)[g]->get_gameObject() == manager->selectedWeapon, g == c.firedGun) << g;
        enemy->state = BattleUnit::kDestroyed;
        ship->state = BattleUnit::kDestroyed;
        manager->selectedWeapon = nullptr;
        ++n;
    }
}

TEST_F(OpponentScene, ConcedesForTheOtherSideWhicheverSideTheComputerPlays)
{
    struct Case
    {
        int32_t computer;     // player index whose turn it is
        bool enemyShipAfloat; // an enemy ship still fights
        bool concedes;
        int32_t winner;
    } cases[] = {{1, false, true, 0}, {0, false, true, 1}, {1, true, false, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.computer);
        PlayerAt(c.computer)->kind = Game::PlayerRecord::kComputer;
        Ref<Game::ShipHull> own = Hull(c.computer, "Own", Vector3{0, 0, 0}, 0, {Spec(2)});
        Ref<Game::ShipHull> enemy = Hull(1 - c.computer, "Fort", Vector3{0, 0, 2000}, 0, {Spec(2)});
        if (!c.enemyShipAfloat)
            enemy->data->kind = 3; // a shore battery: no ship left
        Hand(own, false, false);
        manager->gameOver = false;
        BattleTest::TakeTrace();
        ai->state = BattleAiController::kConcedeCheck;
        ai->Update();
        EXPECT_EQ(manager->gameOver, c.concedes);
        EXPECT_EQ(ai->state, c.concedes ? BattleAiController::kIdle : BattleAiController::kEndTurn);
        if (c.concedes)
        {
            std::vector<std::string> over = BattleTest::Starting(BattleTest::TakeTrace(), "view.ShowGameOver");
            ASSERT_EQ(over.size(), 1u);
            EXPECT_EQ(over[0].rfind("view.ShowGameOver(" + std::to_string(c.winner), 0), 0u) << over[0];
        }
        own->state = enemy->state = BattleUnit::kDestroyed;
    }
}

// The human concedes while the computer's turn is under way: whatever step was next (a move
// behind the banner, a gun, a resume due a second later), the computer orders nothing more.
TEST_F(OpponentScene, AfterTheGameOverTheComputerOrdersNothing)
{
    struct Case
    {
        const char* name;
        bool canMove;
        int32_t stateAtTheEnd; // the step the turn was at when the battle ended
        bool resumePending;
    } cases[] = {
        {"a move behind the banner", true, BattleAiController::kMove, false},
        {"the guns' step", false, BattleAiController::kFireGuns, false},
        {"a resume due a second later", false, BattleAiController::kWaiting, true},
    };
    int32_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Game::ShipHull> own =
            Hull(1, ("Own" + std::to_string(n)).c_str(), Vector3{float(n) * 5000, 0, 0}, 0, {Spec(2, 1500, 60)});
        Ref<Game::ShipHull> enemy =
            Hull(0, ("Enemy" + std::to_string(n)).c_str(), Vector3{float(n) * 5000, 0, 1400}, 0, {Spec(2)});
        Hand(own, c.canMove, true);
        ai->state = c.stateAtTheEnd;
        ai->shotCount = 0;
        manager->selectedWeapon = nullptr;
        if (c.resumePending)
            ai->ResumeAfterDelay();
        manager->gameOver = false;
        manager->turnTimerPaused = true;
        manager->Surrender();
        ASSERT_TRUE(manager->gameOver);
        manager->turnTimerPaused = false; // as the banner's delayed start would leave it
        BattleTest::TakeTrace();
        LogRecorder log;
        Run(2);
        const std::vector<std::string> trace = BattleTest::TakeTrace();
        EXPECT_TRUE(BattleTest::Starting(trace, "view.OrderIssued").empty());
        EXPECT_EQ(ai->state, BattleAiController::kIdle);
        EXPECT_EQ(ai->shotCount, 0);
        EXPECT_EQ(manager->selectedWeapon, nullptr) << "no gun was chosen";
        own->state = enemy->state = BattleUnit::kDestroyed;
        ++n;
    }
}

TEST_F(OpponentScene, MissingUnitEndsTheTurnWithOneWarning)
{
    LogRecorder log;
    for (int32_t s : {BattleAiController::kPowerUps, BattleAiController::kMove, BattleAiController::kFireGuns,
                      BattleAiController::kLaunch})
    {
        ai->currentUnit = nullptr;
        ai->state = s;
        ai->Update();
        EXPECT_EQ(ai->state, BattleAiController::kEndTurn) << s;
    }
    EXPECT_EQ(log.Count(kLogTypeWarning, ""), 1u);
}

// ---- Targets ----

TEST_F(OpponentScene, TargetsScoreValueWeaknessAndBrokenGuns)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(2)});
    Hull(1, "Friend", Vector3{100, 0, 0}, 0, {Spec(2)});
    Ref<Game::ShipHull> healthy = Hull(0, "Healthy", Vector3{0, 0, 1000}, 0, {Spec(2)});
    Ref<Game::ShipHull> weak = Hull(0, "Weak", Vector3{200, 0, 1000}, 0, {Spec(2)});
    Ref<Game::ShipHull> broken = Hull(0, "Broken", Vector3{-200, 0, 1000}, 0, {Spec(2), Spec(2)});
    Ref<Game::ShipHull> sunk = Hull(0, "Sunk", Vector3{400, 0, 1000}, 0, {Spec(2)});
    weak->data->health = 20;
    (*broken->weapons)[0]->data->condition = Game::WeaponData::kDestroyed;
    (*broken->weapons)[1]->data->condition = Game::WeaponData::kDestroyed;
    (*broken->weapons)[1]->data->maxHealth = 60;
    sunk->state = BattleUnit::kDestroyed;
    Hand(own, false, true);
    ASSERT_EQ(ai->targets->get_Count(), 3);
    EXPECT_EQ(ai->targets->get_Item(0), healthy);
    EXPECT_EQ(ai->targetScores->get_Item(0), 100);
    EXPECT_EQ(ai->targets->get_Item(1), weak);
    EXPECT_EQ(ai->targetScores->get_Item(1), 200);
    EXPECT_EQ(ai->targets->get_Item(2), broken);
    EXPECT_EQ(ai->targetScores->get_Item(2), -20); // two broken guns of 60 each
    // Best: the weak one; a score at or below 0 is never chosen; ties keep the earlier index.
    EXPECT_EQ(ai->PickBestTarget(Indices({0, 1, 2})), weak);
    EXPECT_EQ(ai->PickBestTarget(Indices({2})), nullptr);
    ai->targetScores->set_Item(1, 100);
    EXPECT_EQ(ai->PickBestTarget(Indices({0, 1})), healthy);
    EXPECT_EQ(ai->PickBestTarget(Indices({1, 0})), weak);
    EXPECT_EQ(ai->PickBestTarget(Indices({})), nullptr);
}

TEST_F(OpponentScene, TargetsInReachFollowRangeArcAndFog)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(2, 1500, 60)});
    Hull(0, "Ahead", Vector3{0, 0, 1000}, 0, {});
    Hull(0, "Far", Vector3{0, 0, 2000}, 0, {});
    Hull(0, "Abeam", Vector3{1000, 0, 0}, 0, {});
    Ref<Game::ShipHull> sub = Hull(0, "Sub", Vector3{100, 0, 1200}, 0, {});
    Hull(0, "Plane", Vector3{-100, 200, 800}, 0, {});
    sub->data->typeId = Game::ShipHull::kSubmarineType;
    Hand(own, false, true);
    auto reach = [&] {
        std::vector<std::string> names;
        Ref<List<int32_t>> found = ai->TargetsInReach((*own->weapons)[0]);
        for (int32_t k = 0; k < found->get_Count(); ++k)
            names.push_back(ai->targets->get_Item(found->get_Item(k))->data->name->ToUTF8());
        return names;
    };
    EXPECT_EQ(reach(), (std::vector<std::string>{"Ahead", "Sub"}));
    // No fog registered: a submarine is judged by its spotted flag alone.
    sub->data->isVisible = false;
    EXPECT_EQ(reach(), (std::vector<std::string>{"Ahead"}));
    sub->data->isVisible = true;
    fog = FakeFog::New();
    Game::IBattleFog::S().fog = Ref<Game::IBattleFog>(fog);
    fog->hidden->Add(sub);
    EXPECT_EQ(reach(), (std::vector<std::string>{"Ahead"}));
    fog->hidden->Clear();
    fog->hiddenBeyondX = 50; // the submarine's water is not seen
    EXPECT_EQ(reach(), (std::vector<std::string>{"Ahead"}));
    // A gun that fired or is destroyed reaches nothing.
    (*own->weapons)[0]->firedThisTurn = true;
    EXPECT_TRUE(reach().empty());
}

// ---- Power-ups ----

TEST_F(OpponentScene, PowerUpsAreKeptWhenNothingIsEligible)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(2)});
    Ref<Game::ShipHull> enemy = Hull(0, "Enemy", Vector3{0, 0, 1000}, 0, {Spec(2)});
    enemy->data->isVisible = false; // not spotted
    Ref<Game::PowerUp> barrage = Make("Minefield")->AddComponent<Game::PowerUp>();
    barrage->kind = int32_t(Game::PowerUpKind::Minefield); // dropped at the best spotted ship
    Ref<Game::PowerUp> repair = Make("Repair")->AddComponent<Game::PowerUp>();
    repair->kind = int32_t(Game::PowerUpKind::Repair); // nobody is below half health
    PlayerAt(1)->powerUps->Add(barrage);
    PlayerAt(1)->powerUps->Add(repair);
    Hand(own, false, true);
    ai->state = BattleAiController::kPowerUps;
    ai->Update();
    EXPECT_EQ(ai->state, BattleAiController::kConcedeCheck);
    EXPECT_EQ(PlayerAt(1)->powerUps->get_Count(), 2);
    EXPECT_EQ(manager->selectedPowerUp, nullptr);
}

TEST_F(OpponentScene, AStrikeGoesAtTheBestSpottedTargetAndTheTurnWaitsForIt)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(2)});
    Hull(0, "Enemy", Vector3{300, 0, 1000}, 0, {Spec(2)});
    Ref<Game::PowerUp> strike = Make("Strike")->AddComponent<Game::PowerUp>();
    strike->kind = int32_t(Game::PowerUpKind::AirStrike);
    PlayerAt(1)->powerUps->Add(strike);
    Hand(own, false, true);
    ai->state = BattleAiController::kPowerUps;
    ai->Update();
    EXPECT_EQ(ai->state, BattleAiController::kWaiting);
    EXPECT_FLOAT_EQ(manager->order.viewPosition.x, 300.0f);
    EXPECT_FLOAT_EQ(manager->order.viewPosition.z, 1000.0f);
    EXPECT_FALSE(manager->order.extraFlag);
}

TEST_F(OpponentScene, RepairGoesToTheWeakestOwnUnitBelowHalfHealth)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(2)});
    Ref<Game::ShipHull> hurt = Hull(1, "Hurt", Vector3{100, 0, 0}, 0, {Spec(2)});
    Ref<Game::ShipHull> worse = Hull(1, "Worse", Vector3{200, 0, 0}, 0, {Spec(2)});
    Hull(0, "Enemy", Vector3{0, 0, 1000}, 0, {Spec(2)});
    hurt->data->health = 40;
    worse->data->health = 30;
    Ref<Game::PowerUp> repair = Make("Repair")->AddComponent<Game::PowerUp>();
    repair->kind = int32_t(Game::PowerUpKind::Repair);
    PlayerAt(1)->powerUps->Add(repair);
    Hand(own, false, true);
    ai->state = BattleAiController::kPowerUps;
    ai->Update();
    EXPECT_EQ(manager->selectedPowerUp, repair);
    EXPECT_EQ(repair->lastOrder.kind, Game::OrderPackage::kPowerUp);
    // The power-up was handed the order with the weakest unit selected; the own unit is selected again.
    EXPECT_EQ(manager->selectedObject, own->get_gameObject());
    EXPECT_EQ(ai->state, BattleAiController::kConcedeCheck);
}

// ---- Gunnery ----

TEST_F(OpponentScene, GunFiresThroughTheManagerWithinRangeAndArc)
{
    state->aiTable->at(0, 0) = 3;
    state->aiTable->at(0, 1) = 100;
    state->aiOption = 1;
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(2, 1500, 60)});
    Hull(0, "Enemy", Vector3{0, 0, 1400}, 0, {});
    Hand(own, false, true);
    ai->state = BattleAiController::kFireGuns;
    ai->Update();
    EXPECT_EQ(ai->state, BattleAiController::kWaiting);
    EXPECT_EQ(ai->shotCount, 1);
    EXPECT_EQ(ai->aimStep, 1);
    EXPECT_FALSE(ai->firstShot);
    EXPECT_EQ(manager->selectedWeapon, (*own->weapons)[0]->get_gameObject());
    EXPECT_EQ(manager->order.kind, Game::OrderPackage::kTurretAim);
    EXPECT_GT(manager->order.power, 0.0f);
    EXPECT_LE(manager->order.power, 1.0f); // clamped to the range, never beyond
    // The first shot is at least 3 degrees off the bow.
    const float h = manager->order.heading;
    EXPECT_TRUE((h >= 3 && h < 180) || (h > 180 && h <= 357)) << h;
}

TEST_F(OpponentScene, DeepWeaponsAimLongAndNeverUnderThirty)
{
    for (int32_t kind : {4, 7})
    {
        SCOPED_TRACE(kind);
        Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(kind, 2000, 360)});
        Ref<Game::ShipHull> enemy = Hull(0, "Enemy", Vector3{0, 0, 40}, 0, {});
        Hand(own, false, true);
        ai->state = BattleAiController::kFireGuns;
        ai->Update();
        ASSERT_EQ(ai->state, BattleAiController::kWaiting);
        EXPECT_GE(manager->order.power * 2000, 30.0f - 0.01f);
        EXPECT_FALSE(manager->order.extraFlag);
        own->state = enemy->state = BattleUnit::kDestroyed;
    }
}

TEST_F(OpponentScene, GunWithoutATargetIsSkippedForTheTurn)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(2, 500, 60)});
    Hull(0, "Enemy", Vector3{0, 0, 1000}, 0, {}); // out of range
    Hand(own, false, true);
    ai->state = BattleAiController::kFireGuns;
    ai->Update();
    EXPECT_EQ(ai->state, BattleAiController::kFireGuns);
    EXPECT_TRUE((*own->weapons)[0]->firedThisTurn);
    ai->Update();
    EXPECT_EQ(ai->state, BattleAiController::kLaunch);
    ai->Update();
    EXPECT_EQ(ai->state, BattleAiController::kPowerUps); // the computer launches nothing yet
}

TEST_F(OpponentScene, SeededTurnsGiveTheSameOrdersToTheLastBit)
{
    state->aiTable->at(0, 0) = 3;
    state->aiTable->at(0, 1) = 100;
    auto play = [&] {
        QuellinEngine::Random::set_seed(77);
        ai->firstShot = true;
        ai->shotCount = ai->aimStep = 0;
        std::vector<uint32_t> bits;
        Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(2, 3000, 360)});
        Ref<Game::ShipHull> enemy = Hull(0, "Enemy", Vector3{300, 0, 1800}, 0, {});
        for (int32_t turn = 0; turn < 10; ++turn)
        {
            Hand(own, false, true);
            (*own->weapons)[0]->firedThisTurn = false;
            (*own->weapons)[0]->reloading = false;
            ai->state = BattleAiController::kFireGuns;
            ai->Update();
            for (float v : {manager->order.heading, manager->order.power})
            {
                uint32_t b;
                std::memcpy(&b, &v, 4);
                bits.push_back(b);
            }
            for (int32_t s = 0; manager->order.shellOffsets != nullptr && s < manager->order.shellOffsets->get_Length();
                 ++s)
            {
                uint32_t b;
                std::memcpy(&b, &(*manager->order.shellOffsets)[s].x, 4);
                bits.push_back(b);
            }
        }
        own->state = enemy->state = BattleUnit::kDestroyed;
        return bits;
    };
    std::vector<uint32_t> first = play();
    std::vector<uint32_t> second = play();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first, second);
}

// ---- Manoeuvres and course planning ----

TEST_F(OpponentScene, ClampTurnKeepsWithinHalfTheTurningArc)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {});
    ai->currentUnit = own;
    struct Case
    {
        int32_t arc;
        float bearing, heading;
    } cases[] = {{40, 100, 20}, {40, 200, 340}, {40, 10, 10}, {40, 350, 350}, {0, 100, 0}, {0, 200, 0}};
    for (const Case& c : cases)
    {
        own->data->turningArc = c.arc;
        EXPECT_FLOAT_EQ(ai->ClampTurn(c.bearing), c.heading) << c.arc << " " << c.bearing;
    }
}

TEST_F(OpponentScene, ApproachStopsShortAndSlowsDown)
{
    struct Case
    {
        float distance;
        bool order;
        float power;
    } cases[] = {{699, false, 0}, {700, true, 0.5f}, {1199, true, 0.5f}};
    int32_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        const float x = float(n++) * 10000;
        Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{x, 0, 0}, 0, {});
        // Ten degrees to port: broadside turns it to 80, ahead of the beam.
        const float a = 10.0f * 3.14159265f / 180.0f;
        Ref<Game::ShipHull> enemy =
            Hull(0, "Enemy", Vector3{x - c.distance * std::sin(a), 0, c.distance * std::cos(a)}, 0, {});
        Hand(own, true, true);
        ai->state = BattleAiController::kWaiting;
        EXPECT_EQ(ai->PlanCourse(enemy->get_transform(), true), c.order);
        if (c.order)
        {
            EXPECT_FLOAT_EQ(manager->order.power, c.power);
            // Broadside: a turn toward the beam, within the arc.
            EXPECT_FLOAT_EQ(manager->order.heading, 20.0f);
        }
        else
        {
            EXPECT_TRUE(own->stopped);
            EXPECT_EQ(ai->state, BattleAiController::kFireGuns);
        }
        own->state = enemy->state = BattleUnit::kDestroyed;
    }
}

TEST_F(OpponentScene, ADestinationAsternCapsThePower)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {});
    // Abeam to starboard at 1500: broadside adds 90, so the route point is astern.
    Ref<Game::ShipHull> enemy = Hull(0, "Enemy", Vector3{1500, 0, 0}, 0, {});
    Hand(own, true, true);
    ASSERT_TRUE(ai->PlanCourse(enemy->get_transform(), true));
    EXPECT_LE(manager->order.power, 0.25f);
    EXPECT_GT(manager->order.power, 0.0f);
}

TEST_F(OpponentScene, NoPathNoOrder)
{
    // No navigation data in this scene: the path has no corners, so the ship stays.
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {});
    Ref<GameObject> point = Waypoint("Far", Vector3{0, 0, 3000});
    Hand(own, true, true);
    EXPECT_FALSE(ai->PlanCourse(point->get_transform(), false));
}

TEST_F(OpponentScene, ObstacleAheadBacksAwayUnlessItIsADeepUnit)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {});
    Ref<Game::ShipHull> enemy = Hull(0, "Enemy", Vector3{0, 0, 1000}, 0, {});
    Ref<Game::ShipHull> blocker = Hull(0, "Blocker", Vector3{0, 0, 45}, 0, {});
    Hand(own, true, true);
    ASSERT_TRUE(ai->PlanCourse(enemy->get_transform(), true));
    EXPECT_LT(manager->order.power, 0.0f);
    EXPECT_FLOAT_EQ(manager->order.heading, 0.0f);
    // A unit deep below does not block.
    blocker->depth = 2;
    blocker->get_transform()->set_position(Vector3{0, -40, 45});
    ASSERT_TRUE(ai->PlanCourse(enemy->get_transform(), true));
    EXPECT_GT(manager->order.power, 0.0f);
}

TEST_F(OpponentScene, WaypointsAheadAndNearAreTakenOnce)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {}, 400);
    Hull(0, "Enemy", Vector3{0, 0, 30000}, 0, {});
    Ref<GameObject> behind = Waypoint("A-Behind", Vector3{0, 0, -500});
    Ref<GameObject> beyond = Waypoint("B-Beyond", Vector3{0, 0, 2100}); // more than five move ranges
    Ref<GameObject> ahead = Waypoint("C-Ahead", Vector3{100, 0, 1000});
    Hand(own, true, true);
    int32_t taken = 0;
    for (int32_t seed = 0; seed < 40; ++seed)
    {
        QuellinEngine::Random::set_seed(seed);
        own->linkMode = BattleAiController::kHold;
        own->linkedObject = nullptr;
        ai->state = BattleAiController::kMove;
        ai->ChooseManoeuvre();
        Ref<QuellinEngine::Transform> chosen = own->linkedObject;
        ASSERT_NE(chosen, nullptr);
        EXPECT_NE(chosen, behind->get_transform());
        EXPECT_NE(chosen, beyond->get_transform());
        if (chosen == ahead->get_transform())
            ++taken;
    }
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(ai->visitedWaypoints->Contains(ahead));
}

TEST_F(OpponentScene, ADeactivatedWaypointIsDroppedAndAnotherChosen)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {});
    Ref<Game::ShipHull> enemy = Hull(0, "Enemy", Vector3{0, 0, 30000}, 0, {});
    Ref<GameObject> gone = Waypoint("Gone", Vector3{0, 0, 500});
    Hand(own, true, true);
    own->linkMode = BattleAiController::kWaypoint;
    own->linkedObject = gone->get_transform();
    gone->SetActive(false);
    ai->ChooseManoeuvre();
    EXPECT_EQ(own->linkMode, BattleAiController::kWaypoint);
    EXPECT_EQ(own->linkedObject, enemy->get_transform());
}

TEST_F(OpponentScene, DivingShipsChangeDepthOneStepAtATime)
{
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {Spec(2, 500)});
    Hull(0, "Enemy", Vector3{-260, 0, 1480}, 0, {}); // 1500 away, ten degrees to port
    own->data->canDive = true;                       // the surface gun cannot reach: it wants to go deep
    own->depth = 0;
    Hand(own, true, true);
    ai->ChooseManoeuvre();
    EXPECT_EQ(manager->order.kind, Game::OrderPackage::kShipMove);
    EXPECT_EQ(manager->order.extraValue, 1);
    EXPECT_GE(manager->order.power, 0.5f);
    // A ship that cannot dive keeps the surface.
    own->data->canDive = false;
    ai->ChooseManoeuvre();
    EXPECT_EQ(manager->order.extraValue, 0);
}
} // namespace OpponentTest

namespace OpponentTest
{
TEST_F(OpponentScene, RetreatPointStaysInsideTheArea)
{
    // The camera rig that knows the play area: 1000 either way.
    Ref<GameObject> rig = Make("Rig");
    Ref<GameObject> pivot = GameObject::New("Pivot"_s);
    pivot->get_transform()->SetParent(rig->get_transform(), false);
    GameObject::New("Camera"_s)->get_transform()->SetParent(pivot->get_transform(), false);
    Ref<Game::CameraController> camera = Make("CameraRig")->AddComponent<Game::CameraController>();
    camera->rigRoot = rig->get_transform();
    camera->freeBoundsX = 1000;
    camera->freeBoundsZ = 1000;
    // The enemy near the edge, the ship between it and the middle: the retreat point, 2000 away
    // from the enemy's side, would lie far outside.
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{-500, 0, -300}, 0, {});
    Hull(0, "Enemy", Vector3{-300, 0, -900}, 0, {});
    Hand(own, true, true);
    own->linkMode = BattleAiController::kRetreat;
    ai->ChooseManoeuvre();
    Ref<QuellinEngine::Transform> marker = own->linkedObject;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->get_gameObject()->get_name()->ToUTF8(), BattleAiController::RetreatMarkerName()->ToUTF8());
    const Vector3 at = marker->get_position();
    EXPECT_LE(std::fabs(at.x), 950.0f + 0.01f);
    EXPECT_LE(std::fabs(at.z), 950.0f + 0.01f);
    EXPECT_GT(at.z, -300.0f); // away from the enemy
    // The next retreat reuses the same marker.
    own->linkMode = BattleAiController::kRetreat;
    ai->ChooseManoeuvre();
    EXPECT_EQ(own->linkedObject, marker);
    made->Add(marker->get_gameObject());
}

TEST_F(OpponentScene, TheMoveWaitsForTheFogOfWar)
{
    fog = FakeFog::New();
    fog->busy = true;
    Game::IBattleFog::S().fog = Ref<Game::IBattleFog>(fog);
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {}, 0);
    Hull(0, "Enemy", Vector3{0, 0, 1000}, 0, {});
    Hand(own, true, true);
    ASSERT_EQ(ai->state, BattleAiController::kMove);
    Run(20);
    EXPECT_EQ(ai->state, BattleAiController::kMove); // no watchdog while waiting
    fog->busy = false;
    ai->Update();
    EXPECT_EQ(ai->state, BattleAiController::kFireGuns);
}
} // namespace OpponentTest
