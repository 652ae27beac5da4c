// Billboards: the per-camera values their shaders read, the runs a batch is drawn in, and the
// geometry written for a run.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Billboards/Billboard.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
struct Data
{
    BillboardData* d = BillboardData::Create(kMemRenderer);
    explicit Data(uint32_t vertices)
    {
        for (uint32_t i = 0; i < vertices; ++i)
            d->vertices.push_back(Vector2f{float(i), 0.0f});
        for (uint32_t i = 0; i + 2 < vertices; ++i)
            for (uint16_t k : {uint16_t(0), uint16_t(i + 1), uint16_t(i + 2)})
                d->indices.push_back(k);
    }
    ~Data() { d->Release(kMemRenderer); }
};

BillboardInstance Instance(BillboardData* data, float x, float p0 = 1.0f, float p1 = 1.0f)
{
    return BillboardInstance{data, x, 0, 0, {p0, p1, 0.5f, 0.25f}};
}

Vector4f Value(const BuiltinShaderParamValues& values, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, index));
    return values.vectors[index];
}

TEST(Billboard, CameraValuesFollowTheViewAndFallBackWhenLookingStraightDown)
{
    const float pi = 3.14159265f;
    BuiltinShaderParamValues values;
    values.Reset();
    ShaderKeywordSet keywords = {};
    Matrix4x4f identity;
    identity.SetScale(Vector3f(1, 1, -1)); // a camera with identity rotation
    Billboard::SetupCameraValues(keywords, values, true, identity, Vector3f(1, 2, 3));
    EXPECT_TRUE(keywords.IsEnabled(ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS")));
    const Vector4f tangent = Value(values, "quellin_BillboardTangent");
    const Vector4f normal = Value(values, "quellin_BillboardNormal");
    const Vector4f params = Value(values, "quellin_BillboardCameraParams");
    EXPECT_NEAR(tangent.x, 1.0f, 1e-6f);
    EXPECT_NEAR(normal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(params.w, 3.0f * pi / 2.0f, 1e-5f);
    EXPECT_EQ(params.x, 1.0f);

    // Looking straight down: the view's z row is the world's up axis; the tangent is the x row.
    Matrix4x4f down;
    down.SetIdentity();
    down.Get(0, 0) = 0.0f;
    down.Get(0, 2) = 1.0f; // x row (0, 0, 1)
    down.Get(1, 1) = 0.0f;
    down.Get(1, 0) = 1.0f; // y row (1, 0, 0)
    down.Get(2, 2) = 0.0f;
    down.Get(2, 1) = 1.0f; // z row (0, 1, 0)
    {
        BillboardCameraValuesScope scope(keywords, values);
        scope.Set(false, down, Vector3f(0, 10, 0));
        EXPECT_FALSE(keywords.IsEnabled(ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS")));
        const Vector4f t = Value(values, "quellin_BillboardTangent");
        EXPECT_EQ(t.x, 0.0f);
        EXPECT_EQ(t.z, 1.0f);
        EXPECT_NEAR(Value(values, "quellin_BillboardCameraParams").w, 0.0f, 1e-6f);
    }
    // The scope put the first camera's values back.
    EXPECT_TRUE(keywords.IsEnabled(ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS")));
    EXPECT_NEAR(Value(values, "quellin_BillboardTangent").x, 1.0f, 1e-6f);

    // A light's view matrix alone: its camera sits where the view's inverse puts the origin.
    const Vector4f before = Value(values, "quellin_BillboardCameraParams");
    {
        BillboardCameraValuesScope scope(keywords, values);
        Matrix4x4f lightToWorld, worldToLight;
        lightToWorld.SetTR(Vector3f(3, 7, -2), Quaternionf::identity());
        Matrix4x4f::InvertAffine(lightToWorld, worldToLight);
        scope.SetView(false, worldToLight);
        const Vector4f params = Value(values, "quellin_BillboardCameraParams");
        EXPECT_NEAR(params.x, 3.0f, 1e-5f);
        EXPECT_NEAR(params.y, 7.0f, 1e-5f);
        EXPECT_NEAR(params.z, -2.0f, 1e-5f);
    }
    EXPECT_EQ(before.x, Value(values, "quellin_BillboardCameraParams").x);
    // A scope that set nothing puts nothing back.
    {
        BillboardCameraValuesScope untouched(keywords, values);
        keywords.Disable(ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS"));
    }
    EXPECT_FALSE(keywords.IsEnabled(ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS")));
}

TEST(Billboard, RunsGroupSharedDataSkipEmptyInstancesAndFitSixteenBitIndices)
{
    Data a(4), b(3);
    std::vector<BillboardInstance> list = {Instance(a.d, 0), Instance(b.d, 1),       Instance(a.d, 2),
                                           Instance(b.d, 3), Instance(a.d, 4, 0.0f), Instance(b.d, 5, 1.0f, -1.0f)};
    dynamic_array<uint32_t> runs(kMemTempAlloc);
    ASSERT_EQ(Billboard::PlanRuns(list.data(), uint32_t(list.size()), runs), 2u);
    EXPECT_EQ(runs[0], 2u);
    EXPECT_EQ(runs[1], 2u);
    EXPECT_EQ(list[0].x, 0.0f);
    EXPECT_EQ(list[1].x, 2.0f);
    EXPECT_EQ(list[2].data, b.d);

    // A 4-vertex polygon: at most 16383 instances a draw.
    std::vector<BillboardInstance> many(20000, Instance(a.d, 0));
    ASSERT_EQ(Billboard::PlanRuns(many.data(), uint32_t(many.size()), runs), 2u);
    EXPECT_EQ(runs[0], 16383u);
    EXPECT_EQ(runs[1], 20000u - 16383u);
}

TEST(Billboard, GeometryOfARunRebasesEachInstancesIndices)
{
    Data quad(4);
    const BillboardInstance list[2] = {Instance(quad.d, 5), Instance(quad.d, 7)};
    std::vector<BillboardVertex> vertices(8);
    std::vector<uint16_t> indices(12);
    Billboard::FillGeometry(vertices.data(), indices.data(), *quad.d, list, 0, 2, 4);
    EXPECT_EQ(indices[0], 4);
    EXPECT_EQ(indices[6], 8);
    EXPECT_EQ(vertices[4].x, 7.0f);
    EXPECT_EQ(vertices[5].u, 1.0f);
    EXPECT_EQ(vertices[7].params[3], 0.25f);
}
} // namespace
