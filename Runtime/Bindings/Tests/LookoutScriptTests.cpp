// End to end: the Game.Lookout script over Random, Color, Color32, Bounds, GeometryUtility and
// PlayerPrefs, checked against the same survey worked out natively.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/LookoutScript.h"
#include "Runtime/Bindings/Tests/PreferencesTestFolder.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/String.h"

namespace
{
class LookoutScript : public PreferencesTestFolder
{
};

struct NativeSurvey
{
    int visible = 0;
    uint8_t firstTint[4] = {};
};

// The survey with the engine's own types: the same draws in the same order.
NativeSurvey SurveyNatively(int32_t seed)
{
    Rand rand(static_cast<uint32_t>(seed));
    auto unit = [&rand] {
        const uint32_t bits = rand.Get() & 0x7FFFFFu;
        float scale;
        const uint32_t pattern = 0x34000001u;
        std::memcpy(&scale, &pattern, sizeof scale);
        return static_cast<float>(bits) * scale;
    };
    const QuellinEngine::Matrix4x4 scriptMatrix = Game::Lookout::CameraMatrix();
    Matrix4x4f matrix;
    std::memcpy(&matrix, &scriptMatrix, sizeof matrix);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(matrix, planes);
    NativeSurvey survey;
    for (int i = 0; i < Game::Lookout::kBuoyCount; ++i)
    {
        const float u1 = unit(), u2 = unit();
        const float angle = u1 * 0.0f + (1.0f - u1) * 6.2831855f;
        const float radius = std::sqrt(u2 * 0.0f + (1.0f - u2));
        const float x = std::cos(angle) * radius, y = std::sin(angle) * radius;
        const float u3 = unit();
        const float size = u3 * 0.5f + (1.0f - u3) * 2.5f;
        const float t = unit();
        if (i == 0)
        {
            const float g = 0.921568632f * t, b = 0.0156862754f * t;
            survey.firstTint[0] = 255;
            survey.firstTint[1] = static_cast<uint8_t>(static_cast<int32_t>(g * 255.0f));
            survey.firstTint[2] = static_cast<uint8_t>(static_cast<int32_t>(b * 255.0f));
            survey.firstTint[3] = 255;
        }
        const AABB box(Vector3f(x * 80.0f, 0.0f, y * 80.0f - 50.0f), Vector3f(size, size * 2.0f, size) * 0.5f);
        survey.visible += TestPlanesAABB(planes, kPlaneFrustumCount, box);
    }
    return survey;
}
} // namespace

TEST_F(LookoutScript, SurveysTheSameBuoysTwiceAndRemembersTheCount)
{
    // The script class is found by name, as the engine finds game scripts.
    EXPECT_NE(nullptr, FindScriptingClass("Assembly-CSharp.dll", "Game", "Lookout"));

    const NativeSurvey expected = SurveyNatively(42);
    ASSERT_GT(expected.visible, 0);
    ASSERT_LT(expected.visible, Game::Lookout::kBuoyCount); // some buoys lie behind or beside the view

    auto first = Game::Lookout::New();
    first->Survey(42);
    EXPECT_EQ(expected.visible, first->visibleBuoys);
    EXPECT_EQ(-1, first->previouslySaved);
    const QuellinEngine::Color32 tint = (*first->tints)[0];
    EXPECT_EQ(expected.firstTint[0], tint.r);
    EXPECT_EQ(expected.firstTint[1], tint.g);
    EXPECT_EQ(expected.firstTint[2], tint.b);
    EXPECT_EQ(expected.firstTint[3], tint.a);

    // A later run of the program: the preferences come from the saved file.
    SaveAndReload();
    auto second = Game::Lookout::New();
    second->Survey(42);
    EXPECT_EQ(first->visibleBuoys, second->visibleBuoys);
    EXPECT_EQ(first->visibleBuoys, second->previouslySaved);
    EXPECT_EQ(first->visibleBuoys, QuellinEngine::PlayerPrefs::GetInt("Lookout.VisibleBuoys"_s));
}
