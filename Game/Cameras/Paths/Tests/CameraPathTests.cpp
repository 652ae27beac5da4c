// The camera path on small paths built in code: control-point frames and handles, the default
// square, counts and point lookup, the five interpolations against the curve formulas called
// directly, editing with its events, the nearest-percentage search, the stored samples and their
// conversions, and bad input (no points, one point, destroyed points, unknown modes, NaN).
#include <cmath>
#include <string>
#include <vector>

#include "Game/BattleUnits/CurveMath.h"
#include "Game/Cameras/Paths/Tests/PathFixture.h"
#include "ScriptAPI/Mathf.h"
#include "Tests/Support/LogRecorder.h"

namespace PathTest
{
using Game::CameraPathFloatEvent;
using Game::CameraPathNotice;
using Game::CameraPathPointEvent;
using Game::CurveMath;

namespace
{
std::vector<std::string> s_Events;
} // namespace

TEST_F(PathScene, ControlPointFramesFollowThePathObjectButKeepTheStoredPosition)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}});
    Ref<CameraPathControlPoint> p = path->controlPoints->get_Item(1);
    ExpectNear(p->get_localPosition(), {10, 0, 0}, 1e-5f);
    ExpectNear(p->get_worldPosition(), {10, 0, 0}, 1e-5f);
    ExpectNear(p->position, {10, 0, 0}, 1e-5f);

    Ref<QuellinEngine::Transform> t = path->get_transform();
    t->set_rotation(Quaternion::Euler(0, 90, 0));
    t->set_position({1, 2, 3});
    ExpectNear(p->position, {10, 0, 0}, 1e-5f, "stored frame unchanged");
    ExpectNear(p->get_localPosition(), {0, 0, -10}, 1e-4f, "rotated");
    ExpectNear(p->get_worldPosition(), {1, 2, -7}, 1e-4f, "rotated and moved");
    p->set_worldPosition({1, 2, 3});
    ExpectNear(p->position, {0, 0, 0}, 1e-4f, "world setter goes back to the stored frame");
}

TEST_F(PathScene, JoinedHandlesMirrorAndSplittingStartsFromTheMirror)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}});
    Ref<CameraPathControlPoint> p = path->controlPoints->get_Item(1);
    p->set_forwardHandle({14, 0, 2});
    ExpectNear(p->get_backwardHandle(), {6, 0, -2}, 1e-5f, "point reflection through the point");
    p->set_backwardHandle({8, 0, 0});
    ExpectNear(p->get_forwardHandle(), {12, 0, 0}, 1e-5f, "moving the backward handle moves the forward one");

    p->backwardOffset = {5, 5, 5};
    p->set_splitHandles(false); // the same value: nothing changes
    ExpectNear(p->backwardOffset, {5, 5, 5}, 0);
    p->set_splitHandles(true);
    ExpectNear(p->backwardOffset, {-2, 0, 0}, 1e-6f, "split starts from the mirrored handle");
    p->set_backwardHandle({10, 3, 0});
    ExpectNear(p->get_forwardHandle(), {12, 0, 0}, 1e-5f, "split handles are free");

    p->set_normal({0, 0, 0});
    ExpectNear(p->normal, {0, 0, 1}, 0, "a zero normal is ignored");
    p->set_normal({0, 3, 0});
    ExpectNear(p->normal, {0, 1, 0}, 1e-6f);

    EXPECT_EQ(p->get_displayName()->ToUTF8(), p->givenName->ToUTF8());
    p->customName = "Harbour"_s;
    EXPECT_EQ(p->get_displayName()->ToUTF8(), "Harbour");

    Ref<CameraPath> other = NewPath({{0, 0, 0}, {1, 0, 0}}, CameraPathInterpolation::Linear, false, {50, 0, 0});
    Ref<CameraPathControlPoint> copy = other->controlPoints->get_Item(0);
    p->CopyTo(copy);
    ExpectNear(copy->get_worldPosition(), p->get_worldPosition(), 1e-4f);
    ExpectNear(copy->get_forwardHandleWorld(), p->get_forwardHandleWorld(), 1e-4f);
    ExpectNear(copy->get_backwardHandleWorld(), p->get_backwardHandleWorld(), 1e-4f);
    EXPECT_EQ(copy->customName->ToUTF8(), "Harbour");
}

TEST_F(PathScene, ANewPathGetsTheDefaultSquareOnce)
{
    Ref<CameraPath> path = NewDefaultPath();
    ASSERT_EQ(path->get_controlPointCount(), 4);
    const Vector3 positions[4] = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
    const Vector3 handles[4] = {{0, 0, -20}, {40, 0, -20}, {0, 0, 20}, {-40, 0, 20}};
    for (int32_t i = 0; i < 4; ++i)
    {
        ExpectNear(path->controlPoints->get_Item(i)->get_localPosition(), positions[i], 1e-5f);
        ExpectNear(path->controlPoints->get_Item(i)->get_forwardHandle(), handles[i], 1e-5f);
        EXPECT_EQ(path->controlPoints->get_Item(i)->index, i);
    }
    EXPECT_TRUE(path->initialised);
    EXPECT_NE(path->rotationList, nullptr);
    EXPECT_NE(path->pauseList, nullptr);
    path->BuildDefaultPath();
    EXPECT_EQ(path->get_controlPointCount(), 4) << "built once";
    EXPECT_EQ(path->get_curveCount(), 3);
    path->set_loop(true);
    EXPECT_EQ(path->get_curveCount(), 4);
    EXPECT_GT(path->pathLength, 0);

    Ref<CameraPath> stored = NewPath({});
    EXPECT_EQ(stored->get_controlPointCount(), 0) << "a path already initialised keeps its points";
}

TEST_F(PathScene, LoopingLookupReturnsToTheFirstPoint)
{
    Ref<CameraPath> path =
        NewPath({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, CameraPathInterpolation::Linear, true);
    EXPECT_EQ(path->GetPoint(4).object(), path->controlPoints->get_Item(0).object());
    ExpectNear(path->PositionAt(1, true), {0, 0, 0}, 1e-5f);
    ExpectNear(path->PositionAt(0.875f, true), {0, 0, 5}, 1e-4f, "the closing curve");
    EXPECT_EQ(path->WrapPointIndex(5), 1);
    EXPECT_EQ(path->WrapPointIndex(-1), 3);
    path->set_loop(false);
    EXPECT_EQ(path->WrapPointIndex(7), 3);
    EXPECT_EQ(path->WrapPointIndex(-2), 0);
    LogRecorder log;
    EXPECT_EQ(path->GetPoint(4), nullptr) << "beyond the last point of an open path";
    EXPECT_EQ(path->GetPoint(-1), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 3u) << "one out-of-range line, and a negative-index line before its own";
}

TEST_F(PathScene, LinearHalfwayByCurveAndByDistance)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}});
    ExpectNear(path->PositionAt(0.25f, true), {2.5f, 0, 0}, 1e-5f);
    EXPECT_NEAR(path->pathLength, 10.0f, 1e-3f);
    // Sample i stands for i / N while the samples are spaced by the length / (N0 - 1): about 1% off.
    ExpectNear(path->PositionAt(0.5f), {5, 0, 0}, 0.1f);
    EXPECT_EQ(path->DenormalisePercentage(0), 0);
    EXPECT_EQ(path->DenormalisePercentage(1), 1);
}

// Each interpolation against the curve formula called directly on the same points.
TEST_F(PathScene, InterpolationsMatchTheCurveFormulas)
{
    const Vector3 pts[4] = {{0, 0, 0}, {10, 2, 0}, {20, -3, 5}, {25, 0, 15}};
    struct Case
    {
        CameraPathInterpolation mode;
        const char* name;
    };
    const Case cases[] = {{CameraPathInterpolation::Linear, "linear"},
                          {CameraPathInterpolation::SmoothStep, "smooth step"},
                          {CameraPathInterpolation::CatmullRom, "Catmull-Rom"},
                          {CameraPathInterpolation::Hermite, "Hermite"},
                          {CameraPathInterpolation::Bezier, "Bezier"}};
    for (const Case& c : cases)
    {
        Ref<CameraPath> path = NewPath({pts[0], pts[1], pts[2], pts[3]}, c.mode);
        path->hermiteTension = 0.3f;
        path->hermiteBias = -0.2f;
        path->controlPoints->get_Item(1)->set_forwardHandle({14, 5, 0});
        path->controlPoints->get_Item(2)->set_forwardHandle({22, -3, 9});
        for (float cp : {0.0f, 0.1f, 0.5f, 0.6f, 0.95f})
        {
            const int32_t k = int32_t(std::floor(cp * 3));
            const float t = cp * 3 - float(k);
            auto at = [&](int32_t i) { return pts[i < 0 ? 0 : (i > 3 ? 3 : i)]; };
            Vector3 expected;
            switch (c.mode)
            {
                case CameraPathInterpolation::Linear: expected = Vector3::Lerp(at(k), at(k + 1), t); break;
                case CameraPathInterpolation::SmoothStep:
                    expected = Vector3::Lerp(at(k), at(k + 1), CurveMath::SmoothStep(t));
                    break;
                case CameraPathInterpolation::CatmullRom:
                    expected = CurveMath::CatmullRom(at(k - 1), at(k), at(k + 1), at(k + 2), t);
                    break;
                case CameraPathInterpolation::Hermite:
                    expected = CurveMath::TcbSpline(at(k - 1), at(k), at(k + 1), at(k + 2), t, 0.3f, -0.2f);
                    break;
                case CameraPathInterpolation::Bezier:
                    expected =
                        CurveMath::Bezier(t, at(k), path->controlPoints->get_Item(k)->get_forwardHandleWorld(),
                                          path->controlPoints->get_Item(k + 1)->get_backwardHandleWorld(), at(k + 1));
                    break;
            }
            ExpectNear(path->PositionAt(cp, true), expected, 1e-3f, std::string(c.name) + " at " + std::to_string(cp));
        }
    }
}

TEST_F(PathScene, SettingAPropertyToItsValueDoesNotRebuild)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}});
    static int32_t rebuilds;
    rebuilds = 0;
    Ref<CameraPathNotice> counter = scriptrt::Lambda([] { ++rebuilds; });
    path->add_PathRecalculated(counter);
    path->set_loop(false);
    path->set_interpolation(CameraPathInterpolation::Linear);
    EXPECT_EQ(rebuilds, 0);
    path->set_loop(true);
    EXPECT_EQ(rebuilds, 1);
    path->set_interpolation(CameraPathInterpolation::CatmullRom);
    EXPECT_EQ(rebuilds, 2);
    path->remove_PathRecalculated(counter);
}

TEST_F(PathScene, RemovingTheFirstPointAnnouncesItThenRebuilds)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    s_Events.clear();
    Ref<CameraPathPointEvent> removed = scriptrt::Lambda(
        [](Ref<CameraPathControlPoint> p) { s_Events.push_back("removed " + std::to_string(p->index)); });
    Ref<CameraPathFloatEvent> start =
        scriptrt::Lambda([](float c) { s_Events.push_back("start " + std::to_string(c)); });
    Ref<CameraPathFloatEvent> end = scriptrt::Lambda([](float c) { s_Events.push_back("end " + std::to_string(c)); });
    Ref<CameraPathNotice> rebuilt = scriptrt::Lambda([] { s_Events.push_back("rebuilt"); });
    path->add_PointRemoved(removed);
    path->add_StartPointRemoved(start);
    path->add_EndPointRemoved(end);
    path->add_PathRecalculated(rebuilt);
    path->RemovePoint(path->controlPoints->get_Item(0));
    EXPECT_EQ(s_Events, (std::vector<std::string>{"removed 0", "start 0.333333", "rebuilt"}));
    s_Events.clear();
    path->RemovePoint(2); // the last of the three left
    EXPECT_EQ(s_Events, (std::vector<std::string>{"removed 2", "end 0.500000", "rebuilt"}));
    ExpectNear(path->controlPoints->get_Item(0)->get_worldPosition(), {10, 0, 0}, 1e-5f);

    LogRecorder log;
    s_Events.clear();
    path->RemovePoint(0);
    EXPECT_EQ(path->get_controlPointCount(), 2) << "a path keeps two points";
    EXPECT_TRUE(s_Events.empty());
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(PathScene, RemovingByPositionTakesTheEqualPointElseTheNearest)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
    Ref<CameraPathControlPoint> third = path->controlPoints->get_Item(2);
    path->RemovePoint(Vector3(20, 0, 0));
    EXPECT_EQ(path->controlPoints->IndexOf(third), -1);
    Ref<CameraPathControlPoint> second = path->controlPoints->get_Item(1);
    path->RemovePoint(Vector3(11, 3, 0));
    EXPECT_EQ(path->controlPoints->IndexOf(second), -1);
    EXPECT_EQ(path->get_controlPointCount(), 3);

    EXPECT_TRUE(path->RemovePoint(path->controlPoints->get_Item(1)->get_displayName()));
    EXPECT_FALSE(path->RemovePoint("Nobody"_s));
}

TEST_F(PathScene, NearestPercentageBeyondTheEndStopsShortOfOne)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}});
    const float beyond = path->NearestPercentage(Vector3(50, 0, 0), true, 4);
    EXPECT_GT(beyond, 0.95f);
    EXPECT_LE(beyond, 0.9625f);
    EXPECT_NEAR(path->NearestPercentage(Vector3(3, 4, 0), true, 4), 0.3f, 1e-3f);
    EXPECT_NEAR(path->NearestPercentage(Vector3(3, 0, 0), true), 0.3f, 1e-3f) << "a point on the path itself";
    // Started from a guess, the search only looks within its first window around it.
    EXPECT_NEAR(path->NearestPercentage(Vector3(5.4f, 1, 0), true, 4, 0.5f, Vector3(5, 0, 0)), 0.54f, 1e-3f);
    const float reach = 0.1f / 1.8f + 0.01f / 1.8f + 0.001f / 1.8f + 0.0001f / 1.8f;
    const float far = path->NearestPercentage(Vector3(9, 1, 0), true, 4, 0.5f, Vector3(5, 0, 0));
    EXPECT_GT(far, 0.55f);
    EXPECT_LE(far, 0.5f + reach + 1e-4f);
}

TEST_F(PathScene, StoredSamplesAndConversions)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {10, 0, 30}});
    const int32_t n = path->sampleCount;
    ASSERT_GT(n, 10);
    EXPECT_EQ(path->sampleDistances->get_Length(), n - 2);
    EXPECT_EQ(path->sampleCurvePercentages->get_Length(), n);
    EXPECT_EQ((*path->sampleCurvePercentages)[0], 0.0f);
    EXPECT_EQ((*path->sampleCurvePercentages)[n - 1], 1.0f);
    EXPECT_NEAR(path->pathLength, 40.0f, 0.01f);
    // A quarter of the length lies on the first curve, which holds half the curve range. The walk
    // restarts each stretch a little ahead (the target reached plus the step), so the samples run
    // a few percent close and the conversions carry that much.
    EXPECT_NEAR(path->DenormalisePercentage(0.125f), 0.5f * 0.5f, 0.03f);
    ExpectNear(path->PositionAt(0.625f), {10, 0, 15}, 0.5f, "normalised by distance");
    EXPECT_EQ(path->DenormalisePercentage(1.0f - 0.5f / float(n)), 1.0f) << "the top 1/N gives the last sample";
    ExpectNear(path->DirectionAt(0.1f), {1, 0, 0}, 1e-3f);
    ExpectNear(path->DirectionAt(0.9f), {0, 0, 1}, 1e-3f);
    // A control point's normalised percentage reads its curve percentage as a fraction of the
    // length, in the tables of the rebuild before.
    const float previous = path->DistanceToNormalisedPercentage(0.5f);
    path->RebuildSamples();
    EXPECT_EQ(path->controlPoints->get_Item(1)->normalisedPercentage, previous);
    EXPECT_NEAR(path->NormalisePercentage(0.5f), 0.25f, 0.03f);

    path->set_loop(true);
    EXPECT_NEAR(path->DenormalisePercentage(1.25f), path->DenormalisePercentage(0.25f), 1e-6f);

    const int32_t looped = path->sampleCount;
    path->sampleSpacing = 5; // no effect until the next rebuild, which sets it from the length again
    EXPECT_EQ(path->sampleCount, looped) << "spacing waits for the next rebuild";
    path->RebuildSamples();
    EXPECT_NEAR(path->sampleSpacing, path->pathLength / 1000.0f, 0.05f);

    // A stored spacing of 0 asks for endless samples: the rebuild takes its bounded number.
    path->autoSampleSpacing = false;
    path->sampleSpacing = 0;
    path->RebuildSamples();
    // (The walk runs each stretch a little ahead, so a few percent more samples than asked.)
    EXPECT_LE(path->sampleCount, CameraPath::kMaxSamples * 11 / 10);
    EXPECT_NEAR(path->pathLength, 40.0f + std::sqrt(1000.0f), 0.5f) << "the closed loop";

    path->normalised = false;
    path->RebuildSamples();
    EXPECT_EQ(path->pathLength, 0);
    EXPECT_EQ(path->DenormalisePercentage(0.3f), 0.3f);
    EXPECT_EQ(path->sampleCurvePercentages->get_Length(), 0);
}

TEST_F(PathScene, TheEstimatedLengthIsTheControlPolygon)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}}, CameraPathInterpolation::Bezier);
    path->autoSampleSpacing = false;
    path->sampleSpacing = 0.1f;
    path->controlPoints->get_Item(0)->set_forwardHandle({3, 0, 0});
    path->controlPoints->get_Item(1)->set_forwardHandle({13, 0, 0}); // backward at 7: in order on the segment
    path->RebuildSamples();
    const int32_t inline_ = path->sampleCount;
    EXPECT_GE(inline_, 101) << "about L0 / spacing samples, L0 = 10";
    EXPECT_LE(inline_, 110);
    path->controlPoints->get_Item(0)->set_forwardHandle({3, 4, 0});
    path->RebuildSamples();
    EXPECT_GT(path->sampleCount, inline_ + 5) << "handles off the segment lengthen the polygon";
}

// The conversions where the tables hold too little (each an answer of our own, since the
// table lookups would read past their ends).
TEST_F(PathScene, ConversionsBeyondTheTables)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}});
    const int32_t m = path->sampleDistances->get_Length();
    const float last = (*path->sampleDistances)[m - 1];
    const float between = (last / path->pathLength + 1.0f) / 2.0f;
    const float result = path->DistanceToNormalisedPercentage(between);
    EXPECT_GT(result, float(m - 1) / float(path->sampleCount));
    EXPECT_LT(result, 1.0f);
    EXPECT_FALSE(std::isnan(result));

    path->sampleDistances = scriptrt::Array<float>::New(1);
    EXPECT_EQ(path->DistanceToNormalisedPercentage(0.4f), 0.4f) << "fewer than two entries";

    path->sampleCurvePercentages = scriptrt::Array<float>::New(0);
    path->sampleDirections = scriptrt::Array<Vector3>::New(0);
    EXPECT_EQ(path->DenormalisePercentage(0.3f), 0.3f) << "normalised but nothing sampled";
    ExpectNear(path->DirectionAt(0.3f), {0, 0, 1}, 0);
}

TEST_F(PathScene, IndexAndPercentageHelpers)
{
    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
    path->normalised = false; // curve percentages throughout
    path->RebuildSamples();
    struct Case
    {
        float p;
        int32_t at, nearest, below, above;
    };
    for (Case c : {Case{0.0f, 0, 0, 0, 0}, Case{0.3f, 1, 1, 1, 2}, Case{0.5f, 2, 2, 2, 2}, Case{1.0f, 4, 4, 4, 4}})
    {
        EXPECT_EQ(path->ControlPointIndexAt(c.p), c.at) << c.p;
        EXPECT_EQ(path->NearestControlPointIndex(c.p), c.nearest) << c.p;
        EXPECT_EQ(path->ControlPointIndexBelow(c.p, false), c.below) << c.p;
        EXPECT_EQ(path->ControlPointIndexAbove(c.p, true), c.above) << c.p;
    }
    Ref<CameraPathControlPoint> a = path->controlPoints->get_Item(1), b = path->controlPoints->get_Item(3);
    EXPECT_EQ(path->ControlPointPercentage(a), 0.25f);
    EXPECT_EQ(path->FractionBetween(a, b, 0.5f), 0.5f);
    EXPECT_EQ(path->FractionBetween(b, a, 0.9f), 1.0f);
    EXPECT_EQ(path->FractionBetween(a, a, 0.9f), 0.25f);
    EXPECT_EQ(path->PercentageBetween(a, b, 0.25f), 0.375f);
    EXPECT_EQ(CameraPath::LerpPercentage(0.2f, 0.4f, 2), 0.4f);
    ExpectNear(path->PositionAt(0.3f), {12, 0, 0}, 1e-4f);

    path->set_previewWidth(5000);
    path->set_previewHeight(3);
    path->set_previewAspect(0);
    EXPECT_EQ(path->previewWidth, 1024);
    EXPECT_EQ(path->previewHeight, 100);
    EXPECT_EQ(path->previewAspect, 0.1f);
}

TEST_F(PathScene, BadInputNeverCrashes)
{
    LogRecorder log;
    Ref<CameraPath> empty = NewPath({});
    ExpectNear(empty->PositionAt(0.5f), {0, 0, 0}, 0);
    EXPECT_EQ(log.Count(kLogTypeError, "at least two"), 1u);
    EXPECT_EQ(empty->WrapPointIndex(3), -1);
    EXPECT_EQ(empty->get_curveCount(), 0);
    ExpectNear(empty->DirectionAt(0.5f), {0, 0, 1}, 0);

    Ref<CameraPath> one = NewPath({{4, 5, 6}});
    ExpectNear(one->PositionAt(0.5f), {4, 5, 6}, 1e-5f);

    Ref<CameraPath> path = NewPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    path->interpolation = CameraPathInterpolation(9);
    ExpectNear(path->PositionAt(0.3f, true), {0, 0, 0}, 0, "an unknown interpolation");
    path->interpolation = CameraPathInterpolation::Linear;
    const Vector3 nan = path->PositionAt(std::nanf(""));
    (void)nan;
    EXPECT_FALSE(std::isnan(path->DenormalisePercentage(0.5f)));
    path->RebuildSamples();

    QuellinEngine::Object::DestroyImmediate(path->controlPoints->get_Item(1));
    ExpectNear(path->PositionAt(0.25f, true), {0, 0, 0}, 0, "a destroyed point");
    path->RebuildSamples(); // walks past the destroyed point
    path->RemovePoint(Vector3(99, 0, 0));
}
} // namespace PathTest
