// Curve math: the end points of every spline, the 2-D and scalar forms against the 3-D one, the
// smooth step, slerp of equal and opposite rotations, squad of equal rotations, the quaternion
// helpers and the angle clamp.
#include <cmath>

#include <gtest/gtest.h>

#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/CurveMath.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Generated/GameTables.h"

namespace
{
using Game::CurveMath;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using scriptrt::Ref;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectNear(Quaternion a, Quaternion b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

float Length(Quaternion q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

const Vector3 P0(0, 0, 0), P1(1, 2, 3), P2(4, -1, 2), P3(6, 5, -3);

TEST(CurveMath, SplinesMeetTheirEndPoints)
{
    ExpectNear(CurveMath::Bezier(0, P0, P1, P2, P3), P0);
    ExpectNear(CurveMath::Bezier(1, P0, P1, P2, P3), P3);
    for (float tension : {0.0f, 0.5f, -0.3f})
        for (float bias : {0.0f, 0.7f})
        {
            ExpectNear(CurveMath::TcbSpline(P0, P1, P2, P3, 0, tension, bias), P1);
            ExpectNear(CurveMath::TcbSpline(P0, P1, P2, P3, 1, tension, bias), P2);
        }
    ExpectNear(CurveMath::CatmullRom(P0, P1, P2, P3, 0), P1);
    ExpectNear(CurveMath::CatmullRom(P0, P1, P2, P3, 1), P2);
    // Tension 0 and bias 0 are the Catmull-Rom tangents.
    for (float t : {0.25f, 0.5f, 0.8f})
        ExpectNear(CurveMath::TcbSpline(P0, P1, P2, P3, t, 0, 0), CurveMath::CatmullRom(P0, P1, P2, P3, t));
    // The Bezier midpoint by the formula.
    ExpectNear(CurveMath::Bezier(0.5f, P0, P1, P2, P3), (P0 + P1 * 3 + P2 * 3 + P3) / 8);
}

TEST(CurveMath, TwoDimensionalAndScalarFormsMatchTheThreeDimensionalOne)
{
    for (float t : {-0.5f, 0.0f, 0.3f, 0.5f, 1.0f, 1.7f})
    {
        const Vector3 b = CurveMath::Bezier(t, P0, P1, P2, P3);
        const Vector3 c = CurveMath::CatmullRom(P0, P1, P2, P3, t);
        const Vector3 k = CurveMath::TcbSpline(P0, P1, P2, P3, t, 0.2f, -0.4f);
        const Vector2 b2 =
            CurveMath::Bezier2(t, Vector2(P0.x, P0.y), Vector2(P1.x, P1.y), Vector2(P2.x, P2.y), Vector2(P3.x, P3.y));
        EXPECT_FLOAT_EQ(b2.x, b.x);
        EXPECT_FLOAT_EQ(b2.y, b.y);
        const Vector2 c2 = CurveMath::CatmullRom2(Vector2(P0.x, P0.z), Vector2(P1.x, P1.z), Vector2(P2.x, P2.z),
                                                  Vector2(P3.x, P3.z), t);
        EXPECT_FLOAT_EQ(c2.y, c.z);
        const Vector2 k2 = CurveMath::TcbSpline2(Vector2(P0.y, P0.z), Vector2(P1.y, P1.z), Vector2(P2.y, P2.z),
                                                 Vector2(P3.y, P3.z), t, 0.2f, -0.4f);
        EXPECT_FLOAT_EQ(k2.x, k.y);
        // BezierScalar takes the first control value, then the third, the fourth and the second.
        EXPECT_FLOAT_EQ(CurveMath::BezierScalar(P0.z, P2.z, P3.z, P1.z, t), b.z);
        EXPECT_FLOAT_EQ(CurveMath::CatmullRomScalar(P0.y, P1.y, P2.y, P3.y, t), c.y);
        EXPECT_FLOAT_EQ(CurveMath::TcbSplineScalar(P0.x, P1.x, P2.x, P3.x, t, 0.2f, -0.4f), k.x);
    }
}

TEST(CurveMath, SmoothStepIsUnclamped)
{
    EXPECT_FLOAT_EQ(CurveMath::SmoothStep(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(CurveMath::SmoothStep(2.0f), -4.0f);
    EXPECT_FLOAT_EQ(CurveMath::SmoothStep(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CurveMath::SmoothStep(1.0f), 1.0f);
}

TEST(CurveMath, SlerpOfEqualAndOppositeRotations)
{
    const Quaternion a = CurveMath::Normalize(Quaternion(0.1f, 0.7f, -0.2f, 0.6f));
    // Equal: the linear blend u a + t b, which is a again.
    ExpectNear(CurveMath::Slerp(a, a, 0.3f), a);
    ExpectNear(CurveMath::Slerp(a, a, 2.0f), a); // -1 a + 2 a
    // Opposite: the perpendicular blend, a unit rotation for any t.
    const Quaternion b(-a.x, -a.y, -a.z, -a.w);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_NEAR(Length(CurveMath::Slerp(a, b, t)), 1.0f, 1e-5f) << t;
    ExpectNear(CurveMath::Slerp(a, b, 0.0f), a);
    ExpectNear(CurveMath::Slerp(a, b, 1.0f), Quaternion(-a.y, a.x, -a.w, a.z));
    // Ordinary: the ends and a unit midpoint.
    const Quaternion c = Quaternion::AngleAxis(90, Vector3(0, 1, 0));
    ExpectNear(CurveMath::Slerp(Quaternion::get_identity(), c, 1.0f), c);
    ExpectNear(CurveMath::Slerp(Quaternion::get_identity(), c, 0.5f), Quaternion::AngleAxis(45, Vector3(0, 1, 0)));
}

TEST(CurveMath, SquadOfFourEqualRotationsIsThatRotation)
{
    const Quaternion q = Quaternion::AngleAxis(37, Vector3(0.3f, 1, 0.2f).get_normalized());
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
        ExpectNear(CurveMath::Squad(q, q, q, q, t), q);
    // Ends of a real segment.
    const Quaternion a = Quaternion::AngleAxis(10, Vector3(0, 1, 0));
    const Quaternion b = Quaternion::AngleAxis(50, Vector3(0, 1, 0));
    const Quaternion before = Quaternion::AngleAxis(-20, Vector3(0, 1, 0));
    const Quaternion after = Quaternion::AngleAxis(90, Vector3(0, 1, 0));
    ExpectNear(CurveMath::Squad(a, before, after, b, 0), a);
    ExpectNear(CurveMath::Squad(a, before, after, b, 1), b);
    // A `to` on the far hemisphere is flipped first: the same rotation either way.
    ExpectNear(CurveMath::Squad(a, before, after, Quaternion(-b.x, -b.y, -b.z, -b.w), 0.4f),
               CurveMath::Squad(a, before, after, b, 0.4f));
}

TEST(CurveMath, QuaternionHelpers)
{
    ExpectNear(CurveMath::Normalize(Quaternion(0, 0, 0, 0)), Quaternion(0, 0, 0, 1));
    ExpectNear(CurveMath::Normalize(Quaternion(0, 0, 3, 4)), Quaternion(0, 0, 0.6f, 0.8f));
    ExpectNear(CurveMath::Conjugate(Quaternion(1, 2, 3, 4)), Quaternion(-1, -2, -3, 4));
    const Quaternion q = Quaternion::AngleAxis(70, Vector3(1, 0, 0));
    ExpectNear(CurveMath::Exp(CurveMath::Log(q)), q);
    ExpectNear(CurveMath::Log(Quaternion::get_identity()), Quaternion(0, 0, 0, 0));
    ExpectNear(CurveMath::Exp(Quaternion(0, 0, 0, 5)), Quaternion(0, 0, 0, 1));
    EXPECT_FALSE(std::isnan(CurveMath::Log(Quaternion(1e-3f, 0, 0, 1.0000001f)).x));
    ExpectNear(CurveMath::Nlerp(Quaternion::get_identity(), q, 0), Quaternion::get_identity());
    EXPECT_NEAR(Length(CurveMath::Nlerp(Quaternion::get_identity(), q, 0.5f)), 1.0f, 1e-5f);
}

TEST(CurveMath, Angles)
{
    EXPECT_FLOAT_EQ(CurveMath::ClampAngle(370, -80, 80), 10);
    EXPECT_FLOAT_EQ(CurveMath::ClampAngle(-370, -80, 80), -10);
    EXPECT_FLOAT_EQ(CurveMath::ClampAngle(200, -80, 80), 80);
    EXPECT_FLOAT_EQ(CurveMath::ClampAngle(-100, -80, 80), -80);
    const Vector3 up(0, 1, 0);
    EXPECT_NEAR(std::fabs(CurveMath::SignedAngle(Vector3(1, 0, 0), Vector3(0, 0, 1), up)), 90.0f, 1e-3f);
    EXPECT_NEAR(CurveMath::SignedAngle(Vector3(1, 0, 0), Vector3(0, 0, 1), up),
                -CurveMath::SignedAngle(Vector3(1, 0, 0), Vector3(0, 0, -1), up), 1e-3f);
}

TEST(AircraftData, BuiltFromTheAircraftTable)
{
    for (int32_t type = 1; type <= 4; ++type)
    {
        Ref<Game::AircraftData> a = Game::ShipFactory::CreateAircraftData(type);
        ASSERT_NE(a, nullptr);
        Ref<Game::AircraftRow> row = Game::AircraftTable::get_Instance()->GetTypedRow(type - 1);
        EXPECT_EQ(a->kind, type);
        EXPECT_EQ(a->nameCode, 7);
        EXPECT_EQ(a->condition, 1);
        EXPECT_EQ(a->health, row->Health);
        EXPECT_EQ(a->maxHealth, a->health);
        EXPECT_EQ(a->bombDamage, row->Damage);
        EXPECT_EQ(a->dropCount, row->DropCount);
        EXPECT_EQ(a->torpedoEvadeChance, row->EvadeChance);
        EXPECT_EQ(a->torpedoSpeed, row->ProjectileSpeed);
        EXPECT_EQ(a->cruiseAltitude, row->CruiseAltitude);
        EXPECT_EQ(a->DropsTorpedoes(), row->Payload == 2);
    }
    Ref<Game::AircraftData> a = Game::AircraftData::New();
    a->payloadKind = 2;
    EXPECT_TRUE(a->DropsTorpedoes());
    a->payloadKind = 3;
    EXPECT_FALSE(a->DropsTorpedoes());
}
} // namespace
