// The billboard kernels and the geometry job's pieces, on hand-made particles and job records: the
// corners, texture coordinates, normals and streams a quad gets, and the sort and index orders.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
constexpr float kTolerance = 1e-5f;

// Particles at the given positions with size 1, rotation 0, age 50 %, white.
struct TestParticles
{
    explicit TestParticles(const std::vector<Vector3f>& positions)
    {
        const size_t n = positions.size();
        particles.ResizeArrays(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                particles.position[k][i] = (&positions[i].x)[k];
                particles.velocity[k][i] = 0.0f;
                particles.animatedVelocity[k][i] = 0.0f;
                if (particles.rotation[k].size() == n)
                    particles.rotation[k][i] = 0.0f;
                if (particles.size[k].size() == n)
                    particles.size[k][i] = 1.0f;
            }
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            particles.randomSeed[i] = uint32_t(1000 + i);
            particles.lifePercent[i] = 50.0f;
            particles.lifetimeReciprocal[i] = 1.0f;
        }
        particles.PadToMultipleOf4();
    }
    ParticleSystemParticles particles;
};

// A view-aligned billboard job for a camera at the origin looking along +z (view z is minus
// the world z), no size limits, 1 × 1 tiles, the default mask.
struct TestJob
{
    TestJob()
    {
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(2, 2) = -1.0f;
        job.simulationToWorld.SetIdentity();
        SetCamera(view);
        job.emitterRotation.SetIdentity();
        job.emitterScale = Vector3f(1, 1, 1);
        job.orthoMaxSize = -1.0f;
        job.flags = 1u | (1u << ParticleSystemGeometryJob::kTilesYShift);
        data.renderMode = ParticleSystemRenderer::kRenderBillboard;
        data.sortMode = ParticleSystemRenderer::kSortNone;
        data.renderAlignment = kParticleAlignView;
        data.pivot = Vector3f(0, 0, 0);
        data.normalDirection = 1.0f;
        data.vertexStreamMask = kParticleStreamDefaultMask;
        job.rendererData = data;
    }
    void SetCamera(const Matrix4x4f& view)
    {
        job.viewMatrix = view;
        Matrix4x4f::InvertAffine(view, job.cameraToWorld);
        MultiplyMatrices4x4(view, job.simulationToWorld, job.simulationToView);
        for (int c = 0; c < 4; ++c)
            job.viewDepthRow[c] = job.simulationToView.Get(2, c);
    }
    // Prepares the job and runs the kernel the job itself would choose; returns the bytes.
    std::vector<uint8_t> Run(ParticleSystemParticles& particles, const ParticleRenderGroup& modules = {})
    {
        job.rendererData = data;
        MultiplyMatrices4x4(job.viewMatrix, job.simulationToWorld, job.simulationToView);
        for (int c = 0; c < 4; ++c)
            job.viewDepthRow[c] = job.simulationToView.Get(2, c);
        ParticleRenderValues values;
        values.Allocate(particles, modules.uv, data.sortMode);
        ParticleSystemGeometryJob::Prepare(modules, values, particles, job, data);
        const size_t quads = (particles.GetParticleCount() + 3) / 4 * 4;
        std::vector<uint8_t> out(quads * 4 * GetParticleVertexStride(data.vertexStreamMask), 0xCD);
        const bool general = Dot(data.pivot, data.pivot) > 1e-5f || particles.uses3DSize;
        if (general)
            GenerateBillboardVertices<true>(out.data(), job, data, modules, particles, values);
        else
            GenerateBillboardVertices<false>(out.data(), job, data, modules, particles, values);
        values.Free();
        return out;
    }
    ParticleSystemGeometryJob job;
    ParticleSystemRendererData data;
};

struct Vertex27
{
    Vector3f position;
    Vector3f normal;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(Vertex27) == 36, "the default layout");

Vertex27 VertexAt(const std::vector<uint8_t>& bytes, size_t index)
{
    Vertex27 v;
    std::memcpy(&v, bytes.data() + index * sizeof(Vertex27), sizeof(v));
    return v;
}

std::string ToString(const Vector3f& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, kTolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, kTolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, kTolerance) << what;
}
} // namespace

TEST(GenerateBillboardVertices, DefaultViewQuadHasItsCornersUVsAndNormals)
{
    TestParticles p({Vector3f(0, 0, 5)});
    TestJob t;
    const std::vector<uint8_t> out = t.Run(p.particles);
    // Camera right is world +x, up +y.
    const Vector3f corners[4] = {{-0.5f, 0.5f, 5}, {0.5f, 0.5f, 5}, {0.5f, -0.5f, 5}, {-0.5f, -0.5f, 5}};
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int j = 0; j < 4; ++j)
    {
        const Vertex27 v = VertexAt(out, size_t(j));
        ExpectNear(corners[j], v.position, "corner");
        EXPECT_FLOAT_EQ(uvs[j][0], v.u);
        EXPECT_FLOAT_EQ(uvs[j][1], v.v);
        EXPECT_EQ(0xFFFFFFFFu, v.color);
        // m_NormalDirection 1: the bend is all of the normal, which points at the camera.
        ExpectNear(t.job.normalBendVector, v.normal, "normal");
        ExpectNear(Vector3f(0, 0, -1), v.normal, "normal towards the camera");
    }
}

TEST(GenerateBillboardVertices, SizeLimitsAndDeathAsATable)
{
    struct Case
    {
        const char* name;
        float lifePercent;
        float sizeX, sizeY;
        float z;         // particle depth along the camera's view
        float maxSize;   // orthographic limits in world units (-1: none)
        float minFactor; // perspective minimum per unit of depth
        float halfWidth, halfHeight;
    };
    const Case cases[] = {
        {"alive", 99.99f, 1, 1, 5, -1, 0, 0.5f, 0.5f},
        {"dead at 100", 100.0f, 1, 1, 5, -1, 0, 0, 0},
        {"maximum keeps the aspect", 50, 2, 1, 5, 1.0f, 0, 0.5f, 0.25f},
        {"minimum behind the camera collapses", 50, 1, 1, -5, -1, -0.01f, 0, 0},
        {"no minimum behind the camera keeps the size", 50, 1, 1, -5, -1, 0, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        TestParticles p({Vector3f(0, 0, c.z)});
        p.particles.Add3DSize();
        p.particles.size[0][0] = c.sizeX;
        p.particles.size[1][0] = c.sizeY;
        p.particles.lifePercent[0] = c.lifePercent;
        p.particles.PadToMultipleOf4();
        TestJob t;
        t.job.orthoMaxSize = c.maxSize;
        t.job.perspMinSizeFactor = c.minFactor;
        const std::vector<uint8_t> out = t.Run(p.particles);
        const Vertex27 v0 = VertexAt(out, 0), v2 = VertexAt(out, 2);
        EXPECT_NEAR(c.halfWidth, (v2.position.x - v0.position.x) * 0.5f, kTolerance) << c.name;
        EXPECT_NEAR(c.halfHeight, (v0.position.y - v2.position.y) * 0.5f, kTolerance) << c.name;
    }
}

TEST(GenerateBillboardVertices, AlignmentsMatchCornersComputedPlainly)
{
    const float r = 0.4f;
    Matrix4x4f view;
    // A camera at (1, 2, -3) turned about y by 0.3 radians.
    Matrix4x4f cameraToWorld;
    Matrix3x3f turn = EulerToMatrix(Vector3f(0, 0.3f, 0));
    cameraToWorld.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            cameraToWorld.Get(row, col) = turn.Get(row, col) * (col == 2 ? -1.0f : 1.0f);
    cameraToWorld.Get(0, 3) = 1;
    cameraToWorld.Get(1, 3) = 2;
    cameraToWorld.Get(2, 3) = -3;
    Matrix4x4f::InvertAffine(cameraToWorld, view);
    Matrix4x4f local;
    local.SetIdentity();
    const Matrix3x3f localTurn = EulerToMatrix(Vector3f(0.2f, 0, 0.5f));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            local.Get(row, col) = localTurn.Get(row, col);
    const Vector3f P(0.5f, 1, 4);
    for (int alignment = 0; alignment < 4; ++alignment)
    {
        TestParticles p({P});
        p.particles.rotation[2][0] = r;
        p.particles.PadToMultipleOf4();
        TestJob t;
        t.SetCamera(view);
        t.job.emitterRotation = local;
        t.data.renderAlignment = alignment;
        const std::vector<uint8_t> out = t.Run(p.particles);
        Vector3f R, U;
        if (alignment == kParticleAlignFacing)
        {
            const Vector3f F = NormalizeSafe(P - Vector3f(1, 2, -3));
            R = NormalizeSafe(
                Cross(Vector3f(cameraToWorld.Get(0, 1), cameraToWorld.Get(1, 1), cameraToWorld.Get(2, 1)), F));
            U = Cross(F, R);
        }
        else
        {
            const Matrix4x4f& m = alignment == kParticleAlignView    ? cameraToWorld
                                  : alignment == kParticleAlignLocal ? local
                                                                     : Matrix4x4f::identity;
            R = Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
            U = Vector3f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
        }
        const Vector3f R2 = R * std::cos(r) - U * std::sin(r);
        const Vector3f U2 = U * std::cos(r) + R * std::sin(r);
        ExpectNear(P - R2 * 0.5f + U2 * 0.5f, VertexAt(out, 0).position, "vertex 0");
        ExpectNear(P + R2 * 0.5f + U2 * 0.5f, VertexAt(out, 1).position, "vertex 1");
        ExpectNear(P + R2 * 0.5f - U2 * 0.5f, VertexAt(out, 2).position, "vertex 2");
        ExpectNear(P - R2 * 0.5f - U2 * 0.5f, VertexAt(out, 3).position, "vertex 3");
    }
}

TEST(GenerateBillboardVertices, ThreeDRotationAboutZEqualsTheTwoDRotation)
{
    const float r = 0.7f;
    TestParticles flat({Vector3f(0, 0, 5), Vector3f(1, 0, 5)});
    flat.particles.rotation[2][0] = r;
    flat.particles.rotation[2][1] = -r;
    flat.particles.PadToMultipleOf4();
    TestParticles solid({Vector3f(0, 0, 5), Vector3f(1, 0, 5)});
    solid.particles.Add3DRotation();
    solid.particles.rotation[2][0] = r;
    solid.particles.rotation[2][1] = -r;
    solid.particles.PadToMultipleOf4();
    TestJob a, b;
    const std::vector<uint8_t> outFlat = a.Run(flat.particles);
    const std::vector<uint8_t> outSolid = b.Run(solid.particles);
    for (size_t i = 0; i < 8; ++i)
        ExpectNear(VertexAt(outFlat, i).position, VertexAt(outSolid, i).position, "vertex");
}

TEST(GenerateBillboardVertices, GeneralAndSimpleInstancesAgree)
{
    TestParticles p({Vector3f(0, 0, 5), Vector3f(1, 2, 6), Vector3f(-1, 0.5f, 3)});
    p.particles.rotation[2][1] = 1.1f;
    p.particles.PadToMultipleOf4();
    TestJob t;
    ParticleRenderValues values;
    values.Allocate(p.particles, nullptr, ParticleSystemRenderer::kSortNone);
    ParticleSystemGeometryJob::Prepare({}, values, p.particles, t.job, t.data);
    std::vector<uint8_t> general(4 * 4 * 36), simple(4 * 4 * 36);
    GenerateBillboardVertices<true>(general.data(), t.job, t.data, {}, p.particles, values);
    GenerateBillboardVertices<false>(simple.data(), t.job, t.data, {}, p.particles, values);
    values.Free();
    for (size_t i = 0; i < 16; ++i)
    {
        const Vertex27 a = VertexAt(general, i), b = VertexAt(simple, i);
        ExpectNear(a.position, b.position, "position");
        ExpectNear(a.normal, b.normal, "normal");
        EXPECT_EQ(a.color, b.color);
        EXPECT_EQ(a.u, b.u);
        EXPECT_EQ(a.v, b.v);
    }
}

TEST(GenerateBillboardVertices, FourWideBillboardsMatchTheGeneralInstance)
{
    // Seven particles (two blocks), sorted by distance, one behind the size limits, one dead,
    // with rotations of every quadrant; and again with one rotation for all.
    TestParticles p({Vector3f(0, 0, 5), Vector3f(1, 2, 6), Vector3f(-1, 0.5f, 3), Vector3f(2, -1, 9),
                     Vector3f(0.5f, 0.5f, 4), Vector3f(-2, 1, 7), Vector3f(0, -2, 2)});
    const float angles[7] = {0.0f, 1.1f, -2.5f, 3.9f, -6.0f, 12.0f, 0.3f};
    for (int uniform = 0; uniform < 2; ++uniform)
    {
        for (size_t i = 0; i < 7; ++i)
        {
            p.particles.rotation[2][i] = uniform ? 0.7f : angles[i];
            p.particles.size[0][i] = 0.3f + 0.2f * float(i);
        }
        p.particles.lifePercent[4] = 100.0f;
        p.particles.PadToMultipleOf4();
        TestJob t;
        t.data.sortMode = ParticleSystemRenderer::kSortDistance;
        t.job.orthoMaxSize = 1.0f;
        t.data.normalDirection = 0.5f;
        ParticleRenderValues values;
        values.Allocate(p.particles, nullptr, t.data.sortMode);
        ParticleSystemGeometryJob::Prepare({}, values, p.particles, t.job, t.data);
        EXPECT_EQ(uniform != 0, (t.job.flags & ParticleSystemGeometryJob::kUniformRotationBit) != 0);
        std::vector<uint8_t> general(8 * 4 * 36), simple(8 * 4 * 36);
        GenerateBillboardVertices<true>(general.data(), t.job, t.data, {}, p.particles, values);
        GenerateBillboardVertices<false>(simple.data(), t.job, t.data, {}, p.particles, values);
        values.Free();
        for (size_t i = 0; i < 32; ++i)
        {
            const Vertex27 a = VertexAt(general, i), b = VertexAt(simple, i);
            ExpectNear(a.position, b.position, "position");
            // A dead particle's quad is a point: its normals are undefined in both.
            if (std::isnan(a.normal.x) || std::isnan(b.normal.x))
                EXPECT_EQ(ToString(a.position), ToString(b.position)) << "dead quads at one point";
            else
                ExpectNear(a.normal, b.normal, "normal");
            EXPECT_EQ(a.color, b.color);
            EXPECT_EQ(a.u, b.u);
        }
    }
}

TEST(GenerateBillboardVertices, SheetFramesAndFlips)
{
    UVModule uv;
    uv.enabled = true;
    uv.tilesX = 4;
    uv.tilesY = 2;
    uv.frameOverTime.SetConstantScalar(0.55f);
    uv.cycles = 1.0f;
    TestParticles p({Vector3f(0, 0, 5)});
    TestJob t;
    t.job.flags = 4u | (2u << ParticleSystemGeometryJob::kTilesYShift);
    t.data.vertexStreamMask = kParticleStreamDefaultMask | kParticleStreamUV2BlendAndFrame;
    ParticleRenderGroup modules;
    modules.uv = &uv;
    std::vector<uint8_t> out = t.Run(p.particles, modules);
    // 36 bytes of the default layout, then next-frame u, v, blend, frame position.
    const float sheet[4][2] = {{0, 0.5f}, {0.25f, 0.5f}, {0.25f, 0}, {0, 0}};
    const float next[4][2] = {{0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0.25f, 0}};
    for (int j = 0; j < 4; ++j)
    {
        float f[6];
        std::memcpy(f, out.data() + j * 52 + 28, sizeof(f));
        EXPECT_NEAR(sheet[j][0], f[0], kTolerance) << j;
        EXPECT_NEAR(sheet[j][1], f[1], kTolerance) << j;
        EXPECT_NEAR(next[j][0], f[2], kTolerance) << j;
        EXPECT_NEAR(next[j][1], f[3], kTolerance) << j;
        EXPECT_NEAR(0.4f, f[4], 1e-4f);
        EXPECT_NEAR(4.4f, f[5], 1e-4f);
    }

    // flipU 1: every vertex takes the corner mirrored left to right.
    uv.tilesX = uv.tilesY = 1;
    uv.flipU = 1.0f;
    TestJob flipped;
    out = flipped.Run(p.particles, modules);
    EXPECT_FLOAT_EQ(1.0f, VertexAt(out, 0).u);
    EXPECT_FLOAT_EQ(1.0f, VertexAt(out, 0).v);
    EXPECT_FLOAT_EQ(0.0f, VertexAt(out, 1).u);
}

TEST(GenerateBillboardVertices, FiveParticlesWriteEightQuadsAndStreamsFollowTheMask)
{
    TestParticles p({Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(2, 0, 5), Vector3f(3, 0, 5), Vector3f(4, 0, 5)});
    TestJob t;
    std::vector<uint8_t> out = t.Run(p.particles);
    ASSERT_EQ(8u * 4u * 36u, out.size());
    // Quads 6 to 8 repeat the last particle.
    for (size_t q = 5; q < 8; ++q)
        ExpectNear(VertexAt(out, 4 * 4).position, VertexAt(out, q * 4).position, "padding");

    // Bit 2 only: position then tangent, 28 bytes; the tangent runs from vertex 0 to vertex 1.
    t.data.vertexStreamMask = kParticleStreamTangent;
    out = t.Run(p.particles);
    ASSERT_EQ(8u * 4u * 28u, out.size());
    float tangent[4];
    std::memcpy(tangent, out.data() + 12, sizeof(tangent));
    EXPECT_NEAR(1.0f, tangent[0], kTolerance);
    EXPECT_NEAR(0.0f, tangent[1], kTolerance);
    EXPECT_FLOAT_EQ(-1.0f, tangent[3]);

    // Empty custom data writes zeros; the random stream stays in [0, 1).
    t.data.vertexStreamMask = kParticleStreamCustom1 | kParticleStreamRandom;
    out = t.Run(p.particles);
    ASSERT_EQ(8u * 4u * 44u, out.size());
    float custom[4], random[4];
    std::memcpy(custom, out.data() + 12, sizeof(custom));
    std::memcpy(random, out.data() + 28, sizeof(random));
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(0.0f, custom[k]);
        EXPECT_GE(random[k], 0.0f);
        EXPECT_LT(random[k], 1.0f);
    }
    EXPECT_FLOAT_EQ(ParticleVertexRandom(1000u + 1068538453u), random[0]);
}

TEST(ParticleSystemGeometryJob, QuadIndicesCoverWholeQuadsOnly)
{
    std::vector<uint16_t> indices(12, 0xEEEE);
    ParticleSystemGeometryJob::WriteQuadIndices(indices.data(), 5);
    for (uint16_t i : indices)
        EXPECT_EQ(0xEEEE, i);
    ParticleSystemGeometryJob::WriteQuadIndices(indices.data(), 12);
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(expected, indices);
}

TEST(ParticleSystemGeometryJob, SortOrdersAsATable)
{
    struct Case
    {
        const char* name;
        int sortMode;
        std::vector<float> z;    // world z; the camera at the origin looks along +z
        std::vector<float> ages; // life percent
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {"distance: farthest first, behind the camera last",
         ParticleSystemRenderer::kSortDistance,
         {3, -2, 9, 5},
         {50, 50, 50, 50},
         {2, 3, 0, 1}},
        {"oldest in front", ParticleSystemRenderer::kSortOldestInFront, {1, 1, 1}, {10, 80, 40}, {0, 2, 1}},
        {"youngest in front", ParticleSystemRenderer::kSortYoungestInFront, {1, 1, 1}, {10, 80, 40}, {1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<Vector3f> positions;
        for (float z : c.z)
            positions.push_back(Vector3f(0, 0, z));
        TestParticles p(positions);
        for (size_t i = 0; i < c.ages.size(); ++i)
            p.particles.lifePercent[i] = c.ages[i];
        TestJob t;
        ParticleRenderValues values;
        values.Allocate(p.particles, nullptr, c.sortMode);
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(t.job.simulationToView, inverse);
        ParticleSystemGeometryJob::SortParticles(t.job.simulationToView, inverse, p.particles, c.sortMode, values);
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(c.order[i], values.sortEntries[i].index) << c.name << " entry " << i;
        if (c.sortMode == ParticleSystemRenderer::kSortDistance)
        {
            EXPECT_FLOAT_EQ(-1.1920929e-7f, values.sortEntries[3].key) << "behind the camera";
        }
        values.Free();
    }
    // Five particles: eight entries, the last three repeating entry 4.
    TestParticles five({Vector3f(0, 0, 1), Vector3f(0, 0, 2), Vector3f(0, 0, 3), Vector3f(0, 0, 4), Vector3f(0, 0, 5)});
    TestJob t;
    ParticleRenderValues values;
    values.Allocate(five.particles, nullptr, ParticleSystemRenderer::kSortDistance);
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(t.job.simulationToView, inverse);
    ParticleSystemGeometryJob::SortParticles(t.job.simulationToView, inverse, five.particles,
                                             ParticleSystemRenderer::kSortDistance, values);
    for (size_t i = 5; i < 8; ++i)
        EXPECT_EQ(values.sortEntries[4].index, values.sortEntries[i].index);
    values.Free();
}

TEST(ParticleSystemGeometryJob, RenderValuesLeaveTheStoredParticlesAlone)
{
    ColorModule color;
    color.enabled = true;
    color.gradient.minMaxState = kMinMaxGradientTwoColors;
    color.gradient.minColor = ColorRGBA32(128, 0, 0, 255);
    color.gradient.maxColor = ColorRGBA32(128, 0, 0, 255);
    SizeModule size;
    size.enabled = true;
    size.curve.SetConstantScalar(-2.0f); // a negative factor draws nothing, never a mirrored quad
    TestParticles p({Vector3f(0, 0, 5)});
    ParticleRenderGroup modules;
    modules.color = &color;
    modules.size = &size;
    ParticleRenderValues values;
    values.Allocate(p.particles, nullptr, ParticleSystemRenderer::kSortNone);
    ParticleSystem::EvaluateRenderValues(modules, p.particles, values);
    ColorRGBA32 drawn;
    std::memcpy(&drawn, &values.colors[0], 4);
    EXPECT_NEAR(128, drawn.r, 1);
    EXPECT_EQ(0, drawn.g);
    EXPECT_EQ(0.0f, values.sizeX[0]);
    EXPECT_EQ(255, p.particles.color[0].g);
    EXPECT_EQ(1.0f, p.particles.size[0][0]);
    values.Free();
}

namespace
{
TEST(GenerateStretchedAndFlatBillboards, CornersAsATable)
{
    const float h = 0.35355339f; // 0.5 x cos 45 degrees
    struct Case
    {
        const char* name;
        int mode;
        Vector3f velocity;
        Vector3f cameraVelocity;
        float cameraVelocityScale, velocityScale, lengthScale, lifePercent;
        Vector3f pivot;
        Vector3f emitterScale;
        Vector3f corner[4]; // relative to the particle at (0, 0, 10)
    };
    const Vector3f zero(0, 0, 0), one(1, 1, 1);
    const Case cases[] = {
        // Head and tail coincide: no length and no width.
        {"stretch at rest, length scale 2",
         ParticleSystemRenderer::kRenderStretch,
         zero,
         zero,
         0,
         0,
         2,
         50,
         zero,
         one,
         {zero, zero, zero, zero}},
        // 10 x 0.1 + 2 x 1 = 3 long behind the particle, 1 wide across the view.
        {"stretch at speed 10 across the view",
         ParticleSystemRenderer::kRenderStretch,
         Vector3f(10, 0, 0),
         zero,
         0,
         0.1f,
         2,
         50,
         zero,
         one,
         {Vector3f(0, -0.5f, 0), Vector3f(-3, -0.5f, 0), Vector3f(-3, 0.5f, 0), Vector3f(0, 0.5f, 0)}},
        {"stretch with a camera moving alongside",
         ParticleSystemRenderer::kRenderStretch,
         Vector3f(10, 0, 0),
         Vector3f(10, 0, 0),
         1,
         0.1f,
         2,
         50,
         zero,
         one,
         {zero, zero, zero, zero}},
        // Hidden: no width, but the length stays (an invisible line).
        {"stretch of a dead particle",
         ParticleSystemRenderer::kRenderStretch,
         Vector3f(10, 0, 0),
         zero,
         0,
         0.1f,
         2,
         100,
         zero,
         one,
         {zero, Vector3f(-3, 0, 0), Vector3f(-3, 0, 0), zero}},
        // The pivot's y leads the head by 10 x 1 x 0.1 along the motion; its x moves the quad by
        // two half-widths across it.
        {"stretch with a pivot",
         ParticleSystemRenderer::kRenderStretch,
         Vector3f(10, 0, 0),
         zero,
         0,
         0.1f,
         2,
         50,
         Vector3f(2, 1, 0),
         one,
         {Vector3f(1, -1.5f, 0), Vector3f(-2, -1.5f, 0), Vector3f(-2, -0.5f, 0), Vector3f(1, -0.5f, 0)}},
        {"horizontal at rotation 0",
         ParticleSystemRenderer::kRenderHorizontalBillboard,
         zero,
         zero,
         0,
         0,
         0,
         50,
         zero,
         one,
         {Vector3f(-h, 0, h), Vector3f(h, 0, h), Vector3f(h, 0, -h), Vector3f(-h, 0, -h)}},
        {"vertical at rotation 0",
         ParticleSystemRenderer::kRenderVerticalBillboard,
         zero,
         zero,
         0,
         0,
         0,
         50,
         zero,
         one,
         {Vector3f(-h, h, 0), Vector3f(h, h, 0), Vector3f(h, -h, 0), Vector3f(-h, -h, 0)}},
        // The pivot's z moves a vertical quad down the camera's up axis, a horizontal one up.
        {"vertical with pivot z 1",
         ParticleSystemRenderer::kRenderVerticalBillboard,
         zero,
         zero,
         0,
         0,
         0,
         50,
         Vector3f(0, 0, 1),
         one,
         {Vector3f(-h, h - 1, 0), Vector3f(h, h - 1, 0), Vector3f(h, -h - 1, 0), Vector3f(-h, -h - 1, 0)}},
        {"horizontal with pivot z 1",
         ParticleSystemRenderer::kRenderHorizontalBillboard,
         zero,
         zero,
         0,
         0,
         0,
         50,
         Vector3f(0, 0, 1),
         one,
         {Vector3f(-h, 1, h), Vector3f(h, 1, h), Vector3f(h, 1, -h), Vector3f(-h, 1, -h)}},
        // Emitter scale (1, 2, 3): offsets x 1 in world x, x 3 in world y, x 2 in world z.
        {"horizontal with emitter scale (1, 2, 3)",
         ParticleSystemRenderer::kRenderHorizontalBillboard,
         zero,
         zero,
         0,
         0,
         0,
         50,
         zero,
         Vector3f(1, 2, 3),
         {Vector3f(-h, 0, 2 * h), Vector3f(h, 0, 2 * h), Vector3f(h, 0, -2 * h), Vector3f(-h, 0, -2 * h)}},
        {"vertical with emitter scale (1, 2, 3)",
         ParticleSystemRenderer::kRenderVerticalBillboard,
         zero,
         zero,
         0,
         0,
         0,
         50,
         zero,
         Vector3f(1, 2, 3),
         {Vector3f(-h, 3 * h, 0), Vector3f(h, 3 * h, 0), Vector3f(h, -3 * h, 0), Vector3f(-h, -3 * h, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestParticles tp({Vector3f(0, 0, 10)});
        for (int k = 0; k < 3; ++k)
            tp.particles.velocity[k][0] = (&c.velocity.x)[k];
        tp.particles.lifePercent[0] = c.lifePercent;
        tp.particles.PadToMultipleOf4();
        TestJob t;
        t.data.renderMode = c.mode;
        t.data.cameraVelocityScale = c.cameraVelocityScale;
        t.data.velocityScale = c.velocityScale;
        t.data.lengthScale = c.lengthScale;
        t.data.pivot = c.pivot;
        t.job.cameraVelocity = c.cameraVelocity;
        t.job.emitterScale = c.emitterScale;
        const std::vector<uint8_t> bytes = t.Run(tp.particles);
        for (int j = 0; j < 4; ++j)
            ExpectNear(Vector3f(0, 0, 10) + c.corner[j], VertexAt(bytes, j).position,
                       ("corner " + std::to_string(j)).c_str());
    }
}

TEST(GenerateStretchedAndFlatBillboards, NormalsTangentsAndStreams)
{
    TestParticles tp({Vector3f(0, 0, 10), Vector3f(1, 0, 10)});
    tp.particles.velocity[0][0] = 10.0f;
    tp.particles.lifePercent[1] = 100.0f; // hidden
    tp.particles.velocity[0][1] = 10.0f;
    tp.particles.rotation[2][0] = 0.5f;
    tp.particles.PadToMultipleOf4();
    TestJob t;
    t.data.renderMode = ParticleSystemRenderer::kRenderStretch;
    t.data.velocityScale = 0.1f;
    t.data.lengthScale = 2.0f;
    t.data.normalDirection = 0.0f; // fully bent: the normals point across the quad
    t.data.vertexStreamMask = kParticleStreamPosition | kParticleStreamNormal | kParticleStreamTangent |
                              kParticleStreamCenterAndVertexID | kParticleStreamSize | kParticleStreamRotation;
    const std::vector<uint8_t> bytes = t.Run(tp.particles);
    const size_t stride = GetParticleVertexStride(t.data.vertexStreamMask);
    ASSERT_EQ(stride, 12u + 12u + 16u + 16u + 12u + 12u);
    // Channel order: position, normal, the texture coordinates, tangent.
    struct Vertex
    {
        Vector3f position, normal;
        float centre[4];
        Vector3f size, rotation;
        float tangent[4];
    };
    static_assert(sizeof(Vertex) == 80, "the mask's layout");
    auto at = [&](size_t i) {
        Vertex v;
        std::memcpy(&v, bytes.data() + i * stride, sizeof(v));
        return v;
    };
    // Vertices 0 and 1 lie on the -y side of the quad, 2 and 3 on the +y side.
    ExpectNear(Vector3f(0, -1, 0), at(0).normal, "normal 0");
    ExpectNear(Vector3f(0, -1, 0), at(1).normal, "normal 1");
    ExpectNear(Vector3f(0, 1, 0), at(2).normal, "normal 2");
    // From head to tail.
    ExpectNear(Vector3f(-1, 0, 0), Vector3f(at(0).tangent[0], at(0).tangent[1], at(0).tangent[2]), "tangent");
    EXPECT_EQ(at(0).tangent[3], -1.0f);
    ExpectNear(Vector3f(0, 0, 10), Vector3f(at(3).centre[0], at(3).centre[1], at(3).centre[2]), "centre");
    EXPECT_EQ(at(3).centre[3], 3.0f);
    ExpectNear(Vector3f(1, 1, 0), at(0).size, "size");
    ExpectNear(Vector3f(0.5f, 0.5f, 0.5f), at(0).rotation, "rotation: z three times");
    // The hidden particle: no width and a size stream of 0 in the middle.
    ExpectNear(Vector3f(0, 0, 0), at(4).size, "hidden size");
}
} // namespace
