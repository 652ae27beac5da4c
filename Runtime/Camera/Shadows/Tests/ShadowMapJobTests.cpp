// The shadow-map job: what ComputeShadowMatrices leaves in the header equals what the shadow-map
// functions give for the same light, camera and casters, and a header without casters or
// receivers is never made.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// A queue of plain caster nodes at the given boxes.
void FillQueue(RenderNodeQueue& queue, const AABB* boxes, int count)
{
    dynamic_array<RenderNode>& nodes = queue.GetNodeStorage();
    nodes.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(RenderNode));
        nodes[i].rendererData.m_WorldAABB = boxes[i];
        nodes[i].materialCount = 1;
    }
    queue.SetNodeCount(uint32_t(count));
}

ShadowMapInput MakeInput(const SharedLightData& light, int32_t projectionMode, int32_t cascades)
{
    ShadowMapInput in;
    in.light = &light;
    in.receiverBounds = MinMaxAABB(Vector3f(-5, -1, -20), Vector3f(5, 1, 0));
    ShadowCameraData& c = in.camera;
    c.cameraToWorld.SetIdentity();
    c.cameraToWorld.SetPosition(Vector3f(0, 1, 0));
    c.projection.SetPerspective(60.0f, 4.0f / 3.0f, 0.3f, 1000.0f);
    c.projectionNear = 0.3f;
    c.projectionFar = 1000.0f;
    c.fieldOfView = 60.0f;
    c.shadowDistance = 40.0f;
    c.projectionMode = projectionMode;
    Matrix4x4f regular, worldToCamera, clip;
    regular.SetPerspective(60.0f, 4.0f / 3.0f, 0.3f, 40.0f);
    Matrix4x4f::InvertAffine(c.cameraToWorld, worldToCamera);
    MultiplyMatrices4x4(regular, worldToCamera, clip);
    Matrix4x4f::Invert_Full(clip, in.clipToWorld);
    ExtractProjectionPlanes(clip, in.frustumPlanes);
    in.cameraPosition = Vector3f(0, 1, 0);
    in.mapSize = 1024;
    in.cascadeCount = cascades;
    ComputeShadowSplits(cascades, 0.3f, 40.0f, 0.33f, Vector3f(0.067f, 0.2f, 0.467f), in.splits);
    return in;
}

void ExpectSameMatrix(const Matrix4x4f& a, const Matrix4x4f& b, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(a.m_Data[i], b.m_Data[i]) << what << " element " << i;
}
} // namespace

TEST(ShadowMapJobHeader, DirectionalCascadesAndMasksEqualTheShadowMapFunctions)
{
    LightScope lights;
    Light* sun = lights.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(50, 20, 0));
    const SharedLightData& light = *sun->GetSharedLightData();
    // The camera looks down -z.
    const AABB boxes[] = {AABB(Vector3f(0, 0.5f, -3), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(2, 1, -15), Vector3f(1, 1, 1)), AABB(Vector3f(-3, 2, -30), Vector3f(1, 2, 1)),
                          // Behind the camera: close fit ignores it while another caster is in view.
                          AABB(Vector3f(0, 3, 10), Vector3f(1, 3, 1))};
    struct Case
    {
        const char* name;
        int32_t projectionMode, cascades;
    } cases[] = {{"stable, two cascades", 1, 2},
                 {"stable, four cascades", 1, 4},
                 {"close, one cascade", 0, 1},
                 {"close, two cascades", 0, 2}};
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        FillQueue(queue, boxes, 4);
        dynamic_array<uint32_t> nodes(kMemTempJobAlloc);
        for (uint32_t n = 0; n < 4; ++n)
            nodes.push_back(n);
        const ShadowMapInput in = MakeInput(light, c.projectionMode, c.cascades);
        ShadowMapJobHeader* header = PrepareShadowMapFromQueue(in, queue, nodes);
        ASSERT_NE(nullptr, header) << c.name;
        WaitForJobFence(header->fence);

        // The same by hand.
        Matrix4x4f axes = light.localToWorld;
        axes.SetPosition(Vector3f(0, 0, 0));
        ShadowCameraData camera = in.camera;
        MinMaxAABB inView;
        for (int i = 0; i < 3; ++i)
            inView.Encapsulate(MinMaxAABB(boxes[i]));
        camera.casterBounds = inView;
        const int32_t height = c.cascades == 2 ? 512 : 1024;
        const CascadeLayout layout = ComputeCascadeLayout(c.cascades, 1024, height);
        EXPECT_EQ(1024, header->width) << c.name;
        EXPECT_EQ(height, header->height) << c.name;
        ShadowCascade expected[4];
        for (int32_t i = 0; i < c.cascades; ++i)
        {
            ComputeDirectionalCascade(camera, axes, in.splits, i, layout.tileWidth, layout.tileHeight, c.cascades,
                                      expected[i]);
            EXPECT_EQ(expected[i].valid, header->cascades[i].valid) << c.name << " cascade " << i;
            ExpectSameMatrix(expected[i].view, header->cascades[i].view, c.name);
            ExpectSameMatrix(expected[i].projection, header->cascades[i].projection, c.name);
            ExpectSameMatrix(expected[i].worldToShadow, header->cascades[i].worldToShadow, c.name);
            EXPECT_EQ(expected[i].sphereCenter, header->cascades[i].sphereCenter) << c.name;
            EXPECT_FLOAT_EQ(expected[i].sphereRadius, header->cascades[i].sphereRadius) << c.name;
        }
        uint32_t masks[4];
        CalculateCascadeCasterMasks(boxes, 4, expected, c.cascades, axes, camera, in.frustumPlanes, in.clipToWorld,
                                    in.cameraPosition, masks);
        ASSERT_EQ(4u, header->cascadeMasks.size());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(masks[i], header->cascadeMasks[i]) << c.name << " caster " << i;
        EXPECT_EQ(inView.m_Min, header->fittedBounds.m_Min) << c.name;
        header->Release(kMemTempJobAlloc);
    }
}

TEST(ShadowMapJobHeader, PointFacesAndSpotViewEqualTheShadowMapFunctions)
{
    LightScope lights;
    Light* lamp = lights.Add(kLightPoint, Vector3f(1, 2, 8));
    lamp->SetRange(6);
    Light* spot = lights.Add(kLightSpot, Vector3f(-1, 3, 2), Vector3f(30, 10, 0));
    spot->SetRange(12);
    spot->SetSpotAngle(50);
    const AABB box(Vector3f(0, 0.5f, 8), Vector3f(0.5f, 0.5f, 0.5f));
    RenderNodeQueue queue(kMemTempJobAlloc);
    FillQueue(queue, &box, 1);
    dynamic_array<uint32_t> nodes(kMemTempJobAlloc);
    nodes.push_back(0);

    const SharedLightData& point = *lamp->GetSharedLightData();
    // A device that draws one-channel float cube maps: the point light's map is one, of the map
    // size a face.
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.supportsRenderToCubemap = true;
    caps.isOpenGLES2 = false;
    caps.supportsRenderTextureFormat[14] = true;
    ShadowMapJobHeader* header = PrepareShadowMapFromQueue(MakeInput(point, 1, 1), queue, nodes);
    ASSERT_NE(nullptr, header);
    WaitForJobFence(header->fence);
    EXPECT_TRUE(header->cubeMap);
    EXPECT_EQ(14, header->format);
    EXPECT_EQ(1024, header->width);
    EXPECT_EQ(1024, header->height);
    for (int32_t face = 0; face < 6; ++face)
    {
        Matrix4x4f view, projection;
        PointLightFaceMatrices(face, point.GetWorldPosition(), point.m_Range, point.m_Shadows.m_NearPlane, view,
                               projection);
        ExpectSameMatrix(view, header->faceViews[face], "point face view");
        ExpectSameMatrix(projection, header->faceProjections[face], "point face projection");
    }
    header->Release(kMemTempJobAlloc);

    const SharedLightData& cone = *spot->GetSharedLightData();
    header = PrepareShadowMapFromQueue(MakeInput(cone, 1, 1), queue, nodes);
    ASSERT_NE(nullptr, header);
    WaitForJobFence(header->fence);
    Matrix4x4f view, projection, viewProjection;
    SpotLightMatrices(cone.worldToLocal, cone.cotanHalfSpotAngle, cone.m_Range, cone.m_Shadows.m_NearPlane, view,
                      projection);
    MultiplyMatrices4x4(projection, view, viewProjection);
    ExpectSameMatrix(view, header->spotView, "spot view");
    ExpectSameMatrix(viewProjection, header->spotViewProjection, "spot view projection");
    EXPECT_EQ(1024, header->width);
    EXPECT_FALSE(header->cubeMap);
    header->Release(kMemTempJobAlloc);

    // Without a float format to draw distances into, the point light gets no map.
    caps.supportsRenderTextureFormat[14] = caps.supportsRenderTextureFormat[12] = caps.supportsRenderTextureFormat[15] =
        false;
    EXPECT_EQ(nullptr, PrepareShadowMapFromQueue(MakeInput(point, 1, 1), queue, nodes));
    caps = saved;
}

TEST(ShadowMapJobHeader, NoHeaderWithoutReceiversCastersOrAMapShape)
{
    LightScope lights;
    Light* sun = lights.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(50, 0, 0));
    const AABB box(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    RenderNodeQueue queue(kMemTempJobAlloc);
    FillQueue(queue, &box, 1);
    dynamic_array<uint32_t> one(kMemTempJobAlloc), none(kMemTempJobAlloc);
    one.push_back(0);
    const SharedLightData& light = *sun->GetSharedLightData();

    ShadowMapInput noReceivers = MakeInput(light, 1, 1);
    noReceivers.receiverBounds = MinMaxAABB();
    EXPECT_EQ(nullptr, PrepareShadowMapFromQueue(noReceivers, queue, one));
    EXPECT_EQ(nullptr, PrepareShadowMapFromQueue(MakeInput(light, 1, 1), queue, none));
    ShadowMapInput noSize = MakeInput(light, 1, 1);
    noSize.mapSize = 0;
    EXPECT_EQ(nullptr, PrepareShadowMapFromQueue(noSize, queue, one));
    // The header holds its own reference of the light until it goes.
    ShadowMapJobHeader* header = PrepareShadowMapFromQueue(MakeInput(light, 1, 1), queue, one);
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(sun->GetSharedLightData(), header->light);
    header->Release(kMemTempJobAlloc);
}

TEST(ShadowMapChunks, PointLightsSplitByFacesOtherLightsByCasters)
{
    struct Case
    {
        const char* name;
        int32_t lightType, workers;
        uint32_t casters;
        std::vector<std::array<uint32_t, 4>> chunks; // first face, end face, first caster, end caster
    } cases[] = {
        {"point, 300 casters on 4 workers", kLightPoint, 4, 300, {{0, 3, 0, 300}, {3, 6, 0, 300}}},
        {"point, 800 casters on 8 workers",
         kLightPoint,
         8,
         800,
         {{0, 1, 0, 800}, {1, 2, 0, 800}, {2, 3, 0, 800}, {3, 4, 0, 800}, {4, 5, 0, 800}, {5, 6, 0, 800}}},
        {"point, 400 casters on 4 workers", kLightPoint, 4, 400, {{0, 2, 0, 400}, {2, 4, 0, 400}, {4, 6, 0, 400}}},
        {"point, 200 casters", kLightPoint, 4, 200, {{0, 6, 0, 200}}},
        {"spot, 1000 casters on 4 workers",
         kLightSpot,
         4,
         1000,
         {{0, 6, 0, 250}, {0, 6, 250, 500}, {0, 6, 500, 750}, {0, 6, 750, 1000}}},
        {"directional, 300 casters on 4 workers",
         kLightDirectional,
         4,
         300,
         {{0, 6, 0, 100}, {0, 6, 100, 200}, {0, 6, 200, 300}}},
        {"spot, one worker", kLightSpot, 1, 1000, {{0, 6, 0, 1000}}},
        {"no casters", kLightSpot, 4, 0, {}},
    };
    for (const Case& c : cases)
    {
        ShadowMapChunk chunks[kMaxShadowMapChunks];
        int32_t count = -1;
        ComputeShadowMapChunks(c.lightType, c.workers, c.casters, chunks, count);
        ASSERT_EQ(int32_t(c.chunks.size()), count) << c.name;
        for (int32_t i = 0; i < count; ++i)
        {
            const std::array<uint32_t, 4> got = {uint32_t(chunks[i].firstFace), uint32_t(chunks[i].endFace),
                                                 chunks[i].firstCaster, chunks[i].endCaster};
            EXPECT_EQ(c.chunks[size_t(i)], got) << c.name << " chunk " << i;
        }
    }
}
