// Line geometry (widths across joints and ends, rounded corners and caps, texture modes, stored
// older records), line renderers (reset, points, render nodes, shared chunks) and trail renderers
// (recording, expiry, ring order, auto-destruction).
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Billboards/Billboard.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lines/LineGeometry.h"
#include "Runtime/Camera/Lines/LineParameters.h"
#include "Runtime/Camera/Lines/LineRenderer.h"
#include "Runtime/Camera/Lines/TrailRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
struct Params
{
    LineParameters* p = LineParameters::Create(kMemRenderer);
    ~Params() { p->Release(kMemRenderer); }
};

// Builds in view space straight in front of an identity camera (z = -5).
std::vector<LineVertex> BuildLine(const LineParameters& params, std::vector<Vector3f> points)
{
    std::vector<LineVertex> out(LineGeometry::GetVertexCount(params, uint32_t(points.size())) + 1);
    out.back().x = 12345.0f; // the builder must stop exactly at the count
    LineGeometry::Build(out.data(), params, Matrix4x4f::identity, Matrix4x4f::identity, points.data(),
                        uint32_t(points.size()));
    EXPECT_EQ(out.back().x, 12345.0f);
    out.pop_back();
    for (const LineVertex& v : out)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    return out;
}

float Dist(const LineVertex& a, float x, float y)
{
    return std::hypot(a.x - x, a.y - y);
}

struct GeometryCase
{
    const char* name;
    std::vector<Vector3f> points;
    int32_t corners, caps;
    uint32_t vertices;
    // Expected (x, y) of the pair at vertex index `pairAt` (v = 1 vertex first).
    uint32_t pairAt;
    float x1, y1, x0, y0;
};

TEST(LineGeometry, PairsSitWhereTheSideDirectionsPutThem)
{
    const float z = -5.0f;
    const std::vector<GeometryCase> cases = {
        {"two points: both ends offset across the segment", {{0, 0, z}, {1, 0, z}}, 0, 0, 4, 2, 1, -0.5f, 1, 0.5f},
        {"collinear joint keeps the width", {{0, 0, z}, {1, 0, z}, {2, 0, z}}, 0, 0, 6, 2, 1, -0.5f, 1, 0.5f},
        {"repeated last point copies the previous direction",
         {{0, 0, z}, {1, 0, z}, {1, 0, z}},
         0,
         0,
         6,
         4,
         1,
         -0.5f,
         1,
         0.5f},
        // Offset along x (the following segment's side); the zero-length segment before it
        // halves the mitre towards the previous joint.
        {"repeated middle point takes the following segment",
         {{0, 0, z}, {1, 0, z}, {1, 0, z}, {1, 2, z}},
         0,
         0,
         8,
         4,
         1.5f,
         -0.25f,
         0.5f,
         0.25f},
    };
    for (const GeometryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Params params;
        params.p->numCornerVertices = c.corners;
        params.p->numCapVertices = c.caps;
        const std::vector<LineVertex> v = BuildLine(*params.p, c.points);
        ASSERT_EQ(v.size(), c.vertices);
        EXPECT_NEAR(v[c.pairAt].x, c.x1, 1e-4f);
        EXPECT_NEAR(v[c.pairAt].y, c.y1, 1e-4f);
        EXPECT_EQ(v[c.pairAt].v, 1.0f);
        EXPECT_NEAR(v[c.pairAt + 1].x, c.x0, 1e-4f);
        EXPECT_NEAR(v[c.pairAt + 1].y, c.y0, 1e-4f);
        EXPECT_EQ(v[c.pairAt + 1].v, 0.0f);
    }
}

TEST(LineGeometry, TwoCornerVerticesSweepARightAngleInFortyFiveDegreeSteps)
{
    Params params;
    params.p->numCornerVertices = 2;
    const std::vector<LineVertex> v = BuildLine(*params.p, {{0, 0, -5}, {1, 0, -5}, {1, 1, -5}});
    ASSERT_EQ(v.size(), 10u); // 2 + 3 pairs + 2
    // The joint's three pairs share the inner vertex; the outer one is a full width away.
    const LineVertex* inner = nullptr;
    std::vector<const LineVertex*> outer;
    // A left turn puts the outer vertex first in each pair (v = 1), the inner one second.
    for (uint32_t i = 2; i < 8; i += 2)
    {
        const LineVertex& out = v[i];
        const LineVertex& in = v[i + 1];
        EXPECT_EQ(out.v, 1.0f);
        if (inner == nullptr)
            inner = &in;
        EXPECT_NEAR(in.x, inner->x, 1e-5f);
        EXPECT_NEAR(in.y, inner->y, 1e-5f);
        EXPECT_NEAR(Dist(out, in.x, in.y), 1.0f, 1e-3f);
        outer.push_back(&out);
    }
    for (size_t i = 1; i < outer.size(); ++i)
    {
        const float a0 = std::atan2(outer[i - 1]->y - inner->y, outer[i - 1]->x - inner->x);
        const float a1 = std::atan2(outer[i]->y - inner->y, outer[i]->x - inner->x);
        float step = std::fabs(a1 - a0);
        if (step > 3.14159f)
            step = 2 * 3.14159265f - step;
        EXPECT_NEAR(step, 3.14159265f / 4, 1e-3f);
    }
}

TEST(LineGeometry, CapVerticesAddHalfDiscsAtBothEnds)
{
    Params params;
    EXPECT_EQ(BuildLine(*params.p, {{0, 0, -5}, {1, 0, -5}}).size(), 4u);
    params.p->numCapVertices = 1;
    const std::vector<LineVertex> v = BuildLine(*params.p, {{0, 0, -5}, {1, 0, -5}});
    ASSERT_EQ(v.size(), 16u); // 4 + 6 per cap
    // The start cap faces the camera here: pairs of (rim, centre), the rim swept from the side
    // direction through the segment's back.
    std::vector<float> angles;
    for (uint32_t i = 0; i < 6; i += 2)
    {
        EXPECT_NEAR(v[i + 1].x, 0.0f, 1e-5f);
        EXPECT_NEAR(v[i + 1].y, 0.0f, 1e-5f);
        EXPECT_EQ(v[i + 1].v, 0.5f);
        EXPECT_NEAR(Dist(v[i], 0, 0), 0.5f, 1e-4f);
        angles.push_back(std::atan2(v[i].y, v[i].x) * 180.0f / 3.14159265f);
    }
    ASSERT_EQ(angles.size(), 3u);
    // Rim at 0, 90 and 180 degrees from the side direction (0, 1).
    EXPECT_NEAR(angles[0], 90.0f, 1e-2f);
    EXPECT_NEAR(std::fabs(angles[1]), 180.0f, 1e-2f);
    EXPECT_NEAR(angles[2], -90.0f, 1e-2f);
}

TEST(LineGeometry, TextureModesAndGradients)
{
    const struct
    {
        int32_t mode;
        float lastU;
    } modes[] = {{0, 1.0f}, {1, 10.0f}, {2, 1.0f}};
    for (const auto& m : modes)
    {
        Params params;
        params.p->textureMode = m.mode;
        const std::vector<LineVertex> v = BuildLine(*params.p, {{0, 0, -5}, {4, 0, -5}, {10, 0, -5}});
        EXPECT_EQ(v.front().u, 0.0f);
        EXPECT_NEAR(v.back().u, m.lastU, 1e-4f) << "mode " << m.mode;
        EXPECT_EQ(v.back().color.AsUInt32(), 0xFFFFFFFFu);
    }
    Params oneKey;
    oneKey.p->colorGradient.GetKeyForEdit(0) = ColorRGBA32(255, 0, 0, 255);
    oneKey.p->colorGradient.SetNumColorKeys(1);
    const std::vector<LineVertex> v = BuildLine(*oneKey.p, {{0, 0, -5}, {1, 0, -5}});
    EXPECT_EQ(v[0].color.AsUInt32(), ColorRGBA32(255, 255, 255, 255).AsUInt32());
}

// The built vertices byte for byte, over point counts on both sides of every group of four and
// through every rounding path: any change in how a vertex is worked out shows here even when it
// only moves the last bit.
uint64_t HashVertices(uint64_t h, const std::vector<LineVertex>& v)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(v.data());
    for (size_t i = 0; i < v.size() * sizeof(LineVertex); ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

std::vector<Vector3f> ShapedPoints(int shape, uint32_t count)
{
    std::vector<Vector3f> points(count);
    uint32_t seed = 12345u + uint32_t(shape) * 7919u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        const float t = float(i);
        switch (shape)
        {
            case 0: // zigzag in front of the camera
                points[i] = Vector3f(0.1f * t, (i & 1) ? 0.3f : -0.3f, -10.0f);
                break;
            case 1: // a spiral, turning both ways as seen from its side
                points[i] = Vector3f(std::cos(0.7f * t) * 2.0f, 0.25f * t, std::sin(0.7f * t) * 2.0f - 8.0f);
                break;
            case 2: // wandering in 3D, behind and in front of the camera
                points[i] = Vector3f(next() * 8.0f - 4.0f, next() * 8.0f - 4.0f, next() * 8.0f - 4.0f);
                break;
            default: // repeated points, sharp reversals and a run straight along the view axis
                points[i] = Vector3f(float(i / 2 % 3), (i % 5 == 0) ? 1.0f : 0.0f, (i % 7 < 2) ? -2.0f - t : -3.0f);
                break;
        }
    }
    return points;
}

TEST(LineGeometry, VerticesStayByteForByteTheSame)
{
    struct Case
    {
        int shape;
        int32_t corners, caps;
        bool curves; // two-key width curve and colour gradient
        int32_t alignment;
        uint64_t expected; // over the builds of every point count in turn
    };
    const uint32_t counts[9] = {2, 3, 4, 5, 7, 8, 9, 33, 100};
    const Case cases[] = {
        {0, 4, 4, false, kLineAlignmentView, 3508110117230156402ull},
        {0, 0, 0, false, kLineAlignmentView, 384244318400858104ull},
        {1, 1, 1, true, kLineAlignmentView, 7191388036118539163ull},
        {1, 7, 0, false, kLineAlignmentLocal, 2379832407430796754ull},
        {2, 4, 5, true, kLineAlignmentView, 1236911356468375124ull},
        {2, 90, 90, false, kLineAlignmentView, 8767898383552021ull},
        {3, 3, 2, true, kLineAlignmentView, 5812672259073132154ull},
        {3, 0, 3, false, kLineAlignmentLocal, 5576566408865694386ull},
    };
    Matrix4x4f view;
    view.SetTRS(Vector3f(0.5f, -1.0f, 2.0f), Quaternionf(0.1f, 0.2f, 0.3f, 0.927362f), Vector3f(1, 1, 1));
    Matrix4x4f local;
    local.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.3f, -0.1f, 0.2f, 0.927362f), Vector3f(1, 2, 0.5f));
    for (const Case& c : cases)
    {
        Params params;
        params.p->numCornerVertices = c.corners;
        params.p->numCapVertices = c.caps;
        params.p->alignment = c.alignment;
        params.p->widthMultiplier = 0.3f;
        if (c.curves)
        {
            params.p->ApplyStartEndWidths(0.2f, 0.9f);
            params.p->ApplyStartEndColors(ColorRGBA32(255, 0, 64, 255), ColorRGBA32(0, 128, 255, 100));
        }
        Matrix4x4f toAlignment, fromAlignment;
        LineGeometry::GetAlignmentMatrices(c.alignment, view, local, c.alignment == kLineAlignmentLocal, toAlignment,
                                           fromAlignment);
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t count : counts)
        {
            const std::vector<Vector3f> points = ShapedPoints(c.shape, count);
            std::vector<LineVertex> out(LineGeometry::GetVertexCount(*params.p, count) + 1);
            out.back().x = 12345.0f;
            LineGeometry::Build(out.data(), *params.p, toAlignment, fromAlignment, points.data(), count);
            EXPECT_EQ(out.back().x, 12345.0f);
            out.pop_back();
            hash = HashVertices(hash, out);
        }
        EXPECT_EQ(hash, c.expected) << "shape " << c.shape << ", corners " << c.corners << ", caps " << c.caps;
    }
}

TEST(LineParameters, OlderRecordsAndBadCountsComeIntoRange)
{
    const struct
    {
        float start, end, multiplier, key0, key1;
    } widths[] = {{0.5f, 2.5f, 2.5f, 0.2f, 1.0f}, {0.2f, 0.4f, 1.0f, 0.2f, 0.4f}};
    for (const auto& w : widths)
    {
        Params params;
        params.p->ApplyStartEndWidths(w.start, w.end);
        EXPECT_FLOAT_EQ(params.p->widthMultiplier, w.multiplier);
        ASSERT_EQ(params.p->widthCurve.GetKeyCount(), 2);
        EXPECT_FLOAT_EQ(params.p->widthCurve.GetKey(0).value, w.key0);
        EXPECT_FLOAT_EQ(params.p->widthCurve.GetKey(1).value, w.key1);
    }
    Params bad;
    bad.p->numCornerVertices = 1 << 30;
    bad.p->numCapVertices = -7;
    bad.p->widthMultiplier = std::nanf("");
    // Even unchecked, the counts are never used beyond 90.
    EXPECT_EQ(LineGeometry::GetVertexCount(*bad.p, 3), 6u + 2u * 90u);
    bad.p->CheckConsistency();
    EXPECT_EQ(bad.p->numCornerVertices, 90);
    EXPECT_EQ(bad.p->numCapVertices, 0);
    EXPECT_EQ(bad.p->widthMultiplier, 0.0f);
}

TEST(LineParameters, EndColourOnAOneKeyGradientAddsTheSecondKey)
{
    Params params;
    params.p->colorGradient.SetNumColorKeys(1);
    params.p->SetEndColor(ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(params.p->colorGradient.GetNumColorKeys(), 2);
    EXPECT_EQ(params.p->colorGradient.GetColorTime(1), 65535);
    EXPECT_EQ(params.p->colorGradient.GetKey(1).AsUInt32(), ColorRGBA32(0, 0, 255, 255).AsUInt32());
}

TEST(LineParameters, UnshareCopiesOnlyWhileAnotherHolderReads)
{
    LineParameters* mine = LineParameters::Create(kMemRenderer);
    LineParameters* same = mine;
    LineParameters::Unshare(mine);
    EXPECT_EQ(mine, same);
    mine->AddRef(); // a job holds it
    LineParameters* job = mine;
    LineParameters::Unshare(mine);
    EXPECT_NE(mine, job);
    mine->SetStartWidth(3.0f);
    EXPECT_EQ(job->GetStartWidth(), 1.0f);
    job->Release(kMemRenderer);
    mine->Release(kMemRenderer);
}

struct LineObject
{
    GameObject* go = CreateGameObjectWithTransform("Line");
    ~LineObject()
    {
        DestroyObject(go);
        Renderer::UpdatePendingRenderers(true);
    }
    template<class T>
    T* Add(int32_t classID)
    {
        return static_cast<T*>(AddComponentOfClass(*go, classID));
    }
};

TEST(LineRenderer, AResetRendererIsAOneUnitWhiteWorldSpaceStrip)
{
    LineObject object;
    auto* line = object.Add<LineRenderer>(120);
    ASSERT_NE(line, nullptr);
    line->ResetToDefaults();
    ASSERT_EQ(line->GetPositionCount(), 2);
    EXPECT_EQ(line->GetPosition(1).z, 1.0f);
    EXPECT_EQ(line->GetStartWidth(), 1.0f);
    EXPECT_EQ(line->GetEndColor().r, 1.0f);
    EXPECT_TRUE(line->GetUseWorldSpace());
    EXPECT_TRUE(line->IsRenderable());
    EXPECT_EQ(line->GetVertexCount(), 4u);
}

TEST(LineRenderer, SetPositionOutOfRangeLogsAndKeepsThePoints)
{
    LineObject object;
    auto* line = object.Add<LineRenderer>(120);
    line->ResetToDefaults();
    LogRecorder log;
    line->SetPosition(2, Vector3f(5, 5, 5));
    line->SetPosition(-1, Vector3f(5, 5, 5));
    EXPECT_EQ(log.Count(kLogTypeError, "LineRenderer.SetPosition index out of bounds!"), 2u);
    EXPECT_EQ(line->GetPositionCount(), 2);
    line->SetPosition(1, Vector3f(0, 3, 0));
    EXPECT_EQ(line->GetPosition(1).y, 3.0f);
}

TEST(LineRenderer, OnePointAddsNoNodeUntilReset)
{
    LineObject object;
    auto* line = object.Add<LineRenderer>(120);
    const Vector3f one(1, 2, 3);
    line->SetPositions(&one, 1);
    EXPECT_FALSE(line->IsRenderable());
    RenderNodeQueue queue(kMemRenderer);
    RenderNodeRequest request = {line, 0.0f, 0, nullptr};
    EXPECT_EQ(line->AddAsRenderNode(queue, request), -1);
    line->ResetToDefaults();
    EXPECT_TRUE(line->IsRenderable());
}

// A device of our own (surfaceless Mesa) so that the dynamic vertex buffer hands out chunks.
class LineChunks : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
        context = plat::GLContext::create(3);
        if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
            GTEST_SKIP() << "no surfaceless Mesa context";
        previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        previousReal = GetRealGfxDevicePointer() != previous ? GetRealGfxDevicePointer() : nullptr;
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(kGlesLevelES3));
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        SetGfxDevice(previous);
        SetRealGfxDevice(previousReal);
        device.reset();
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
    }

    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    GfxDevice* previous = nullptr;
    GfxDevice* previousReal = nullptr;
};

TEST_F(LineChunks, LinesSeenByOneCameraShareAChunkAndRebuildWhenTheCameraMoves)
{
    LineObject a, b;
    auto* first = a.Add<LineRenderer>(120);
    auto* second = b.Add<LineRenderer>(120);
    first->ResetToDefaults();
    second->ResetToDefaults();
    first->GetParametersForEdit().numCapVertices = 2; // 4 + 16 vertices
    BaseRenderer* both[2] = {first, second};
    Camera* camera = nullptr;
    GameObject* cameraObject = MakeCameraObject("Eye", &camera);
    LineRenderer::PrepareGeometryForCamera(both, 2, *camera, camera->GetWorldToCameraMatrix());
    const LineGeometryCache& c1 = first->GetGeometryCache();
    const LineGeometryCache& c2 = second->GetGeometryCache();
    DynamicVBO& vbo = *device->GetDynamicVBO();
    EXPECT_TRUE(vbo.IsHandleValid(c1.chunk));
    EXPECT_EQ(c1.chunk.handle, c2.chunk.handle);
    EXPECT_EQ(c1.vertexByteOffset, 0u);
    EXPECT_EQ(c2.vertexByteOffset, 24u * 20u);

    // An unchanged camera keeps both lines' vertices: nothing is scheduled, so offsets stay.
    LineRenderer::PrepareGeometryForCamera(both + 1, 1, *camera, camera->GetWorldToCameraMatrix());
    EXPECT_EQ(c2.vertexByteOffset, 24u * 20u);
    // A moved camera rebuilds every line it sees (here the second alone: it starts the chunk).
    static_cast<Transform*>(cameraObject->GetTransformComponent())->SetLocalPosition(Vector3f(0, 0, -3));
    LineRenderer::PrepareGeometryForCamera(both + 1, 1, *camera, camera->GetWorldToCameraMatrix());
    EXPECT_EQ(c2.vertexByteOffset, 0u);
    EXPECT_TRUE(vbo.IsHandleValid(c2.chunk));
    // The next frame's handle has expired: an unchanged camera builds again.
    AdvanceDynamicVBOFrame();
    EXPECT_FALSE(vbo.IsHandleValid(c1.chunk));
    LineRenderer::PrepareGeometryForCamera(both, 1, *camera, camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(vbo.IsHandleValid(c1.chunk));
    DestroyObject(cameraObject);
}

TEST_F(LineChunks, InterleavedBillboardsDrawAsOneRunPerSharedRecord)
{
    BillboardData* a = BillboardData::Create(kMemRenderer);
    BillboardData* b = BillboardData::Create(kMemRenderer);
    for (BillboardData* d : {a, b})
    {
        const Vector2f corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        const uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
        d->vertices.assign(corners, corners + 4);
        d->indices.assign(triangles, triangles + 6);
    }
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodeStorage().resize_uninitialized(5);
    BillboardRenderNodeData data[5] = {
        {a, {1, 1, 0, 0}}, {b, {1, 1, 0, 0}}, {a, {1, 1, 0, 0}}, {b, {1, 1, 0, 0}}, {a, {0, 1, 0, 0}}};
    for (uint32_t i = 0; i < 5; ++i)
    {
        RenderNode& node = queue.GetNodeStorage()[i];
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.rendererData.m_WorldMatrix.SetTranslate(Vector3f(float(i), 0, 0));
        node.kindData = &data[i];
    }
    queue.SetNodeCount(5);
    const uint32_t items[10] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    const uint32_t before = Billboard::GetBatchDrawCount();
    Billboard::DrawNodes(queue, items, 5, nullptr);
    EXPECT_EQ(Billboard::GetBatchDrawCount() - before, 2u); // (A, A) and (B, B); the empty one is skipped
    EXPECT_EQ(a->GetRefCount(), 1);                         // the jobs gave their references back
    a->Release(kMemRenderer);
    b->Release(kMemRenderer);
}

class FixedClock : public GameClock
{
public:
    double now = 0.0;
    double GetFixedTime() const override { return now; }
    double GetFrameTime() const override { return now; }
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return 0; }
};

struct ClockScope
{
    FixedClock clock;
    const GameClock* previous = &GetGameClock();
    ClockScope() { SetGameClock(&clock); }
    ~ClockScope() { SetGameClock(previous); }
};

void MoveTo(TrailRenderer& trail, const Vector3f& p)
{
    static_cast<Transform*>(trail.GetGameObjectPtr()->GetTransformComponent())->SetLocalPosition(p);
    trail.OnTransformChanged();
}

TEST(TrailRenderer, RecordsPointsOnlyFartherThanTheMinimumDistance)
{
    ClockScope time;
    LineObject object;
    auto* trail = object.Add<TrailRenderer>(96);
    trail->ResetToDefaults();
    trail->UpdateVisibilityRegistration();
    EXPECT_EQ(trail->GetPointCount(), 1); // the first moved update
    EXPECT_EQ(trail->GetRingLength(), 1);
    std::vector<int> recordedAt;
    for (int frame = 1; frame <= 6; ++frame)
    {
        MoveTo(*trail, Vector3f(0.04f * float(frame), 0, 0));
        const int before = trail->GetPointCount();
        trail->UpdateVisibilityRegistration();
        if (trail->GetPointCount() > before)
            recordedAt.push_back(frame);
    }
    EXPECT_EQ(recordedAt, (std::vector<int>{3, 6}));
    // Exactly the minimum distance from the newest point records nothing.
    const TrailPoint newest = trail->GetPointByAge(trail->GetPointCount() - 1);
    trail->SetMinVertexDistance(0.5f);
    MoveTo(*trail, newest.position + Vector3f(0, 0.5f, 0));
    const int before = trail->GetPointCount();
    trail->UpdateVisibilityRegistration();
    EXPECT_EQ(trail->GetPointCount(), before);
}

TEST(TrailRenderer, BoundsHoldTheNewestPointAndTheMatrixTheLatestMove)
{
    ClockScope time;
    LineObject object;
    auto* trail = object.Add<TrailRenderer>(96);
    trail->ResetToDefaults();
    trail->SetMinVertexDistance(0.0f);
    trail->UpdateVisibilityRegistration(); // records the origin
    MoveTo(*trail, Vector3f(1, 0, 0));
    trail->UpdateVisibilityRegistration();
    MoveTo(*trail, Vector3f(3, 2, 0));
    trail->UpdateVisibilityRegistration();
    ASSERT_EQ(trail->GetPointCount(), 3);

    // Right after the update the scene record already holds the box around every point.
    ASSERT_NE(trail->GetSceneHandle(), -1);
    const AABB& scene = GetRendererScene().GetBounds(trail->GetSceneHandle());
    EXPECT_EQ(scene.m_Center, Vector3f(1.5f, 1, 0));
    EXPECT_EQ(scene.m_Extent, Vector3f(1.5f, 1, 0));
    AABB world;
    trail->GetWorldAABB(world);
    EXPECT_EQ(world.m_Center, scene.m_Center);
    EXPECT_EQ(world.m_Extent, scene.m_Extent);
    AABB local;
    trail->GetLocalAABB(local);
    EXPECT_EQ(local.m_Center, Vector3f(-1.5f, -1, 0)); // seen from the object at (3, 2, 0)

    // Out of the scene nothing refreshes during the update: a move after it still reaches the
    // matrix the next reader takes.
    trail->SetEnabled(false);
    MoveTo(*trail, Vector3f(5, 0, 0));
    trail->UpdateVisibilityRegistration();
    EXPECT_EQ(trail->GetSceneHandle(), -1);
    EXPECT_EQ(trail->GetPointCount(), 4);
    MoveTo(*trail, Vector3f(7, 0, 0));
    trail->GetWorldAABB(world);
    EXPECT_EQ(trail->GetRendererData().m_WorldMatrix.GetPosition(), Vector3f(7, 0, 0));
    EXPECT_EQ(world.m_Center, Vector3f(2.5f, 1, 0));
    trail->GetLocalAABB(local);
    EXPECT_EQ(local.m_Center, Vector3f(-4.5f, 1, 0));
}

TEST(TrailRenderer, PointsExpireStrictlyAfterTheirLifetime)
{
    ClockScope time;
    LineObject object;
    auto* trail = object.Add<TrailRenderer>(96);
    trail->ResetToDefaults();
    time.clock.now = 10.0;
    trail->UpdateVisibilityRegistration();
    ASSERT_EQ(trail->GetPointCount(), 1);
    time.clock.now = 15.0;
    trail->UpdateVisibilityRegistration();
    EXPECT_EQ(trail->GetPointCount(), 1);
    time.clock.now = 15.01;
    trail->UpdateVisibilityRegistration();
    EXPECT_EQ(trail->GetPointCount(), 0);
    EXPECT_EQ(trail->GetVertexCount(), 0u);
}

TEST(TrailRenderer, RingOrderStartsAtTheObjectAndWrapsFromTheTail)
{
    TrailPoint ring[4] = {{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{2, 0, 0}, 0}, {{3, 0, 0}, 0}};
    Vector3f out[4];
    TrailRenderer::GatherPoints(ring, 4, 3, 3, Vector3f(9, 0, 0), out);
    EXPECT_EQ(out[0].x, 9.0f);
    EXPECT_EQ(out[1].x, 1.0f);
    EXPECT_EQ(out[2].x, 0.0f);
    EXPECT_EQ(out[3].x, 3.0f);
}

TEST(TrailRenderer, AutoDestructWaitsForPlayAndForATrail)
{
    ClockScope time;
    LineObject object;
    auto* trail = object.Add<TrailRenderer>(96);
    trail->ResetToDefaults();
    trail->SetAutodestruct(true);
    trail->UpdateVisibilityRegistration();
    EXPECT_FALSE(trail->GetHadTrail()); // one point is not yet a trail
    MoveTo(*trail, Vector3f(1, 0, 0));
    trail->UpdateVisibilityRegistration();
    EXPECT_TRUE(trail->GetHadTrail());
    time.clock.now = 100.0; // every point expires; not playing, so the object stays
    trail->UpdateVisibilityRegistration();
    EXPECT_EQ(trail->GetPointCount(), 0);
    EXPECT_NE(Object::IDToPointer(object.go->GetInstanceID()), nullptr);
}

TEST(TrailRenderer, DamagedStoredValuesComeIntoRange)
{
    LineObject object;
    auto* trail = object.Add<TrailRenderer>(96);
    trail->SetTime(-4.0f);
    trail->SetMinVertexDistance(std::nanf(""));
    trail->GetParametersForEdit().numCapVertices = 1 << 28;
    trail->CheckConsistency();
    EXPECT_EQ(trail->GetTime(), 0.0f);
    EXPECT_EQ(trail->GetMinVertexDistance(), 0.1f);
    EXPECT_EQ(trail->GetParameters().numCapVertices, 90);
}
} // namespace

// A trail drawn by a camera hands its point record to the geometry jobs; recording afterwards
// must write into a record of its own and keep reading the ring it writes, through growth and
// wrap-around.
TEST_F(LineChunks, TrailsKeepRecordingAfterTheirPointsWentToAGeometryJob)
{
    ClockScope time;
    LineObject object;
    auto* trail = object.Add<TrailRenderer>(96);
    trail->ResetToDefaults();
    trail->SetTime(0.35f);
    trail->SetMinVertexDistance(0.0f);
    Camera* camera = nullptr;
    GameObject* cameraObject = MakeCameraObject("Eye", &camera);
    BaseRenderer* renderers[1] = {trail};
    for (int frame = 0; frame < 12; ++frame)
    {
        time.clock.now = 0.1 * frame;
        MoveTo(*trail, Vector3f(float(frame), 0, 5));
        trail->UpdateVisibilityRegistration();
        // A moved camera builds every frame, so each frame's job takes the record again and the
        // next point goes to a copy whenever a job still holds it.
        static_cast<Transform*>(cameraObject->GetTransformComponent())
            ->SetLocalPosition(Vector3f(0, 0, -0.01f * frame));
        TrailRenderer::PrepareGeometryForCamera(renderers, 1, *camera, camera->GetWorldToCameraMatrix());
        ASSERT_GE(trail->GetPointCount(), 1);
        // Oldest first, one unit apart, ending at this frame's position.
        const int count = trail->GetPointCount();
        EXPECT_EQ(count, std::min(frame + 1, 4)) << "frame " << frame;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(trail->GetPointByAge(i).position.x, float(frame - count + 1 + i)) << "frame " << frame;
    }
    EXPECT_EQ(trail->GetRingLength(), 4);
    DestroyObject(cameraObject);
}
