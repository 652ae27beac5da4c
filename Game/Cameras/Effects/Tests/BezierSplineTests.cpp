// Curves and the markers laid along them: the Bezier formulas, the marker steps with and without a
// loop, prefab markers' hidden ends, the end marker's kept rotation, joint moves and the handle
// modes, and a spline without markers or curve.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Cameras/Effects/BezierSpline.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"

namespace EffectsTest
{
using Game::BezierControlPointMode;
using Game::BezierCurve;
using Game::BezierSpline;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Array;

namespace
{

const Vector3 P0{0, 0, 0}, P1{1, 2, 0}, P2{3, 2, 0}, P3{4, 0, 0};
} // namespace

TEST(BezierCurveFormulas, PointsAndDerivatives)
{
    struct Case
    {
        float t;
        Vector3 quadratic, cubic, cubicDerivative;
    };
    const Case cases[] = {
        {0.0f, P0, P0, {3, 6, 0}},  {0.5f, {1.25f, 1.5f, 0}, {2, 1.5f, 0}, {4.5f, 0, 0}},
        {1.0f, P2, P3, {3, -6, 0}}, {-1.0f, P0, P0, {3, 6, 0}}, // limited to [0, 1]
        {2.0f, P2, P3, {3, -6, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Same(BezierCurve::GetPoint(P0, P1, P2, c.t), c.quadratic)) << c.t;
        EXPECT_TRUE(Same(BezierCurve::GetPoint(P0, P1, P2, P3, c.t), c.cubic)) << c.t;
        EXPECT_TRUE(Same(BezierCurve::GetFirstDerivative(P0, P1, P2, P3, c.t), c.cubicDerivative)) << c.t;
    }
    // The quadratic derivative alone takes t as it is.
    EXPECT_TRUE(Same(BezierCurve::GetFirstDerivative(P0, P1, P2, 2.0f), Vector3{6, -4, 0}));
}

class Spline : public EffectsScene
{
protected:
    // A spline at (10, 0, 5) holding the curve P0..P3.
    Ref<BezierSpline> OneCurve()
    {
        Ref<BezierSpline> s = Make("Path", Vector3{10, 0, 5})->AddComponent<BezierSpline>();
        s->controlPoints = Points({P0, P1, P2, P3});
        s->jointModes = Array<BezierControlPointMode>::New(2);
        return s;
    }
    static Vector3 World(float t) { return BezierCurve::GetPoint(P0, P1, P2, P3, t) + Vector3{10, 0, 5}; }
};

TEST_F(Spline, FiveMarkersStepByAQuarterOrWithALoopByAFifth)
{
    struct Case
    {
        bool loop;
        float t[5];
    };
    const Case cases[] = {{false, {0, 0.25f, 0.5f, 0.75f, 1}}, {true, {0, 0.2f, 0.4f, 0.6f, 0.8f}}};
    for (const Case& c : cases)
    {
        Ref<BezierSpline> s = OneCurve();
        s->loop = c.loop;
        s->CreateMarkers(5, nullptr, 2.0f);
        ASSERT_FALSE(s->usesMarkerPrefab);
        s->LayoutMarkers(nullptr);
        ASSERT_EQ(s->markers->get_Length(), 5);
        for (int i = 0; i < 5; ++i)
        {
            Ref<GameObject> m = (*s->markers)[i];
            EXPECT_TRUE(m->get_activeSelf()) << i;
            EXPECT_TRUE(Same(m->get_transform()->get_position(), World(c.t[i])))
                << "loop " << c.loop << " marker " << i;
            EXPECT_EQ(m->get_transform()->get_parent().object(), s->get_transform().object());
            EXPECT_TRUE(Same(m->get_transform()->get_localScale(), Vector3{0.25f, 0.25f, 0.25f}));
        }
    }
}

TEST_F(Spline, MarkersFaceTheNextSampleAndTheEndMarkerKeepsItsRotation)
{
    Ref<BezierSpline> s = OneCurve();
    s->CreateMarkers(3, nullptr, 1.0f);
    Ref<GameObject> last = (*s->markers)[2];
    const Quaternion turned = Quaternion::Euler(Vector3{0, 33, 0});
    last->get_transform()->set_rotation(turned);
    s->LayoutMarkers(nullptr);

    // The first marker looks from t = 0 towards t = 0.5.
    const Vector3 forward = (*s->markers)[0]->get_transform()->get_forward();
    EXPECT_TRUE(Same(forward, (World(0.5f) - World(0)).get_normalized()));
    // t = 1 and its next sample (t = 1.5, limited to 1) coincide: no direction, rotation left alone.
    EXPECT_TRUE(Same(last->get_transform()->get_forward(), turned * Vector3{0, 0, 1}));
}

TEST_F(Spline, PrefabMarkersHideTheirEnds)
{
    Ref<GameObject> prefab = Make("Dot");
    Ref<BezierSpline> s = OneCurve();
    s->CreateMarkers(4, prefab, 8.0f);
    EXPECT_TRUE(s->usesMarkerPrefab);
    s->LayoutMarkers(nullptr);
    const bool active[] = {false, true, true, false};
    const float t[] = {0, 1.0f / 3, 2.0f / 3, 1};
    for (int i = 0; i < 4; ++i)
    {
        Ref<GameObject> m = (*s->markers)[i];
        EXPECT_NE(m.object(), prefab.object());
        EXPECT_EQ(m->get_activeSelf(), active[i]) << i;
        if (active[i])
        {
            EXPECT_TRUE(Same(m->get_transform()->get_position(), World(t[i]))) << i;
        }
    }
}

TEST_F(Spline, PointsPastEitherEndAreTheEndsAndTwoCurvesSplitTheRange)
{
    Ref<BezierSpline> s = OneCurve();
    EXPECT_TRUE(Same(s->GetPoint(1.7f), s->GetPoint(1.0f)));
    EXPECT_TRUE(Same(s->GetPoint(-0.5f), s->GetPoint(0.0f)));
    EXPECT_TRUE(Same(s->GetPoint(1.0f), World(1)));

    const Vector3 Q1{5, -2, 0}, Q2{7, -2, 0}, Q3{8, 0, 0};
    s->controlPoints = Points({P0, P1, P2, P3, Q1, Q2, Q3});
    EXPECT_EQ(s->get_CurveCount(), 2);
    EXPECT_TRUE(Same(s->GetPoint(0.75f), BezierCurve::GetPoint(P3, Q1, Q2, Q3, 0.5f) + Vector3{10, 0, 5}));
    EXPECT_TRUE(Same(s->GetPoint(0.25f), World(0.5f)));
}

TEST_F(Spline, JointMovesCarryTheirHandlesAndModesShapeTheOpposite)
{
    const Vector3 Q1{5, -2, 0}, Q2{7, -2, 0}, Q3{8, 0, 0};
    struct Case
    {
        const char* name;
        BezierControlPointMode mode;
        int32_t index;
        Vector3 point;
        int32_t checked;
        Vector3 expected;
    };
    const Case cases[] = {
        // Moving joint 3 by (0, 1, 0) moves handles 2 and 4 with it.
        {"joint carries handle 2", BezierControlPointMode::Free, 3, {4, 1, 0}, 2, {3, 3, 0}},
        {"joint carries handle 4", BezierControlPointMode::Free, 3, {4, 1, 0}, 4, {5, -1, 0}},
        {"free handle leaves the other", BezierControlPointMode::Free, 2, {3, 5, 0}, 4, Q1},
        {"mirrored handle", BezierControlPointMode::Mirrored, 2, {3, 1, 0}, 4, {5, -1, 0}},
        {"aligned keeps the other's distance",
         BezierControlPointMode::Aligned,
         2,
         {2, 0, 0},
         4,
         {4 + std::sqrt(5.0f), 0, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<BezierSpline> s = OneCurve();
        s->controlPoints = Points({P0, P1, P2, P3, Q1, Q2, Q3});
        s->jointModes = Array<BezierControlPointMode>::New(3);
        (*s->jointModes)[1] = c.mode;
        s->SetControlPoint(c.index, c.point);
        EXPECT_TRUE(Same(s->GetControlPoint(c.index), c.point)) << c.name;
        EXPECT_TRUE(Same(s->GetControlPoint(c.checked), c.expected)) << c.name;
    }
}

TEST_F(Spline, ALoopJoinsTheLastJointToTheFirst)
{
    Ref<BezierSpline> s = OneCurve();
    (*s->jointModes)[0] = BezierControlPointMode::Mirrored;
    s->set_Loop(true);
    EXPECT_EQ((*s->jointModes)[1], BezierControlPointMode::Mirrored);
    // The last joint sits on the first, and handle 1 mirrors the closing handle 2 across it.
    EXPECT_TRUE(Same(s->GetControlPoint(3), P0));
    EXPECT_TRUE(Same(s->GetControlPoint(1), P0 - (P2 - P0)));
    // Moving the first joint moves the last with it and both handles by the same offset.
    const Vector3 up{0, 1, 0};
    s->SetControlPoint(0, up);
    EXPECT_TRUE(Same(s->GetControlPoint(3), up));
    EXPECT_TRUE(Same(s->GetControlPoint(2), P2 + up));
    EXPECT_TRUE(Same(s->GetControlPoint(1), P0 - (P2 - P0) + up));
}

TEST_F(Spline, WithoutMarkersOrACurveItLogsOnceAndStaysPut)
{
    LogRecorder log;
    Ref<BezierSpline> s = Make("Empty", Vector3{3, 4, 5})->AddComponent<BezierSpline>();
    EXPECT_TRUE(Same(s->GetPoint(0.5f), Vector3{3, 4, 5}));
    s->LayoutMarkers(nullptr); // before any markers
    s->controlPoints = Points({P0, P1});
    s->CreateMarkers(2, nullptr, 1.0f);
    s->LayoutMarkers(nullptr);
    EXPECT_TRUE(Same((*s->markers)[1]->get_transform()->get_position(), Vector3{})); // where it was made
    EXPECT_EQ(log.Count(kLogTypeError, "BezierSpline 'Empty'"), 1u);
}
} // namespace EffectsTest
