#include "Runtime/Camera/Shadows/ShadowMapJob.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

ShadowMapJobHeader::ShadowMapJobHeader(const ShadowMapInput& in)
    : light(const_cast<SharedLightData*>(in.light))
    , input(in)
    , casterQueue(kMemTempJobAlloc)
    , casters(kMemTempJobAlloc)
    , cascadeMasks(kMemTempJobAlloc)
{
    light->AddRef();
    lightType = light->m_Type;
    spotView.SetIdentity();
    spotProjection.SetIdentity();
    spotViewProjection.SetIdentity();
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // Never while the job runs: its last holder releases it after the fence.
    WaitForJobFence(fence);
    light->Release(light->GetMemoryLabel());
}

namespace
{
// Size and atlas of the map by light type; false for a type that draws none.
bool ChooseMapShape(ShadowMapJobHeader& header)
{
    const int32_t size = header.input.mapSize;
    if (size <= 0)
        return false;
    switch (header.lightType)
    {
        case kLightDirectional:
            header.width = size;
            header.height = header.input.cascadeCount == 2 ? size / 2 : size;
            header.layout = ComputeCascadeLayout(header.input.cascadeCount, header.width, header.height);
            return true;
        case kLightSpot: header.width = header.height = size; return true;
        case kLightPoint:
        {
            // Six faces of a cube map of distances, in the first float format the device draws.
            const GraphicsCaps& caps = GetGraphicsCaps();
            header.format = PointLightShadowMapFormat(caps.supportsRenderToCubemap, caps.isOpenGLES2,
                                                      caps.supportsRenderTextureFormat);
            if (header.format < 0)
                return false;
            header.cubeMap = true;
            header.width = header.height = size;
            return true;
        }
        default: return false;
    }
}

ShadowMapJobHeader* NewHeader(const ShadowMapInput& input)
{
    return new (LabeledNew(sizeof(ShadowMapJobHeader), kMemTempJobAlloc, 16, __FILE__, __LINE__))
        ShadowMapJobHeader(input);
}
// The matrices of a light with fewer casters than this take less than waking a worker: the drawing
// thread computes them when it waits for them, unless a worker is awake.
constexpr uint64_t kMatrixCastersWorthAWorker = 512;
} // namespace

int32_t PrepareCustomRendererShadowCasters(const ShadowCasterCullRecord& casters, const CullingList* lists,
                                           Camera& camera, const SharedLightData& light)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    int32_t called = 0;
    for (uint32_t type = 0; type < GlobalCallbacks::kRendererTypeCount; ++type)
    {
        if (callbacks.rendererTypeShadowCasters[type].GetCount() == 0)
            continue;
        dynamic_array<BaseRenderer*> ofType(kMemTempJobAlloc);
        for (int list = 0; list < kCullListCount; ++list)
            for (int32_t index : casters.casters[list])
            {
                BaseRenderer* renderer = lists[list].records[index].renderer;
                if (renderer != nullptr && renderer->GetRendererType() == type)
                    ofType.push_back(renderer);
            }
        if (ofType.empty())
            continue;
        callbacks.rendererTypeShadowCasters[type].Invoke(ofType.data(), static_cast<int32_t>(ofType.size()), camera,
                                                         light.worldToLocal);
        ++called;
    }
    return called;
}

ShadowMapJobHeader* PrepareShadowMap(const ShadowMapInput& input, ShadowCasterCullRecord& record,
                                     const CullResults& results)
{
    if (input.light == nullptr || !input.receiverBounds.IsValid())
        return nullptr;
    record.Wait();
    if (record.GetCasterCount() == 0)
        return nullptr;
    // Kinds that make their geometry per camera make it now for the casters, visible or not, before
    // the caster queue reads it.
    GetGlobalCallbacks().shadowCasters.Invoke(record.casters, results.lists);
    if (input.renderCamera != nullptr)
        PrepareCustomRendererShadowCasters(record, results.lists, *input.renderCamera, *input.light);
    ShadowMapJobHeader* header = NewHeader(input);
    if (!ChooseMapShape(*header))
    {
        header->Release(kMemTempJobAlloc);
        return nullptr;
    }
    PrepareRenderNodesFromLists(results.lists, record.casters, results.parameters, kRenderNodeShadowCastersOnly,
                                header->casterQueue);
    for (uint32_t n = 0; n < header->casterQueue.GetNodeCount(); ++n)
        if (header->casterQueue.GetNode(n).materialCount > 0)
            header->casters.push_back(n);
    if (header->casters.empty())
    {
        header->Release(kMemTempJobAlloc);
        return nullptr;
    }
    ScheduleJob(header->fence, &ComputeShadowMatrices, header,
                ScheduleKindForWork(header->casters.size(), kMatrixCastersWorthAWorker));
    return header;
}

ShadowMapJobHeader* PrepareShadowMapFromQueue(const ShadowMapInput& input, const RenderNodeQueue& queue,
                                              const dynamic_array<uint32_t>& casterNodes)
{
    if (input.light == nullptr || !input.receiverBounds.IsValid() || casterNodes.empty())
        return nullptr;
    ShadowMapJobHeader* header = NewHeader(input);
    if (!ChooseMapShape(*header))
    {
        header->Release(kMemTempJobAlloc);
        return nullptr;
    }
    header->casters.assign(casterNodes.begin(), casterNodes.end());
    header->externalQueue = &queue;
    ScheduleJob(header->fence, &ComputeShadowMatrices, header,
                ScheduleKindForWork(header->casters.size(), kMatrixCastersWorthAWorker));
    return header;
}

void ComputeShadowMatrices(void* userData)
{
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(userData);
    const SharedLightData& light = *header.light;
    const RenderNodeQueue& queue = header.GetQueue();
    const ShadowMapInput& in = header.input;
    switch (header.lightType)
    {
        case kLightDirectional:
        {
            const int32_t cascades = in.cascadeCount;
            Matrix4x4f axes = light.localToWorld;
            axes.SetPosition(Vector3f(0, 0, 0));
            // Close fit fits the cascades to the casters in view (to all of them when none is).
            dynamic_array<AABB> boxes(kMemTempJobAlloc);
            boxes.reserve(header.casters.size());
            MinMaxAABB inView, outOfView;
            for (uint32_t n : header.casters)
            {
                const AABB& box = queue.GetNode(n).rendererData.m_WorldAABB;
                boxes.push_back(box);
                (IntersectAABBPlaneBounds(box, in.frustumPlanes, 6) ? inView : outOfView).Encapsulate(MinMaxAABB(box));
            }
            if (!inView.IsValid())
                inView = outOfView;
            header.fittedBounds = inView;
            ShadowCameraData camera = in.camera;
            camera.casterBounds = inView;
            header.anyCascadeValid = false;
            for (int32_t i = 0; i < cascades; ++i)
            {
                ComputeDirectionalCascade(camera, axes, in.splits, i, header.layout.tileWidth, header.layout.tileHeight,
                                          cascades, header.cascades[i]);
                header.anyCascadeValid = header.anyCascadeValid || header.cascades[i].valid;
            }
            header.cascadeMasks.resize_uninitialized(header.casters.size());
            CalculateCascadeCasterMasks(boxes.data(), int32_t(boxes.size()), header.cascades, cascades, axes, camera,
                                        in.frustumPlanes, in.clipToWorld, in.cameraPosition,
                                        header.cascadeMasks.data());
            break;
        }
        case kLightSpot:
            SpotLightMatrices(light.worldToLocal, light.cotanHalfSpotAngle, light.m_Range, light.m_Shadows.m_NearPlane,
                              header.spotView, header.spotProjection);
            MultiplyMatrices4x4(header.spotProjection, header.spotView, header.spotViewProjection);
            break;
        case kLightPoint:
            for (int32_t face = 0; face < 6; ++face)
                PointLightFaceMatrices(face, light.GetWorldPosition(), light.m_Range, light.m_Shadows.m_NearPlane,
                                       header.faceViews[face], header.faceProjections[face]);
            break;
        default: break;
    }
}
