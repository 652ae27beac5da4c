#include "Runtime/RenderLoops/MotionVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/RenderLoops/SortRenderObjects.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
// Renderer flag bit 9: the node carries its previous frame's vertex positions (skinned motion).
constexpr uint32_t kLastPositionDataBit = 1u << 9;
// A world-matrix element moved less than this counts as still.
constexpr float kStaticTolerance = 0.00001f;
// The motion-vector shader's passes: 0 objects, 1 camera motion over a shared depth buffer,
// 2 camera motion that also writes the depth texture's values into the texture's own buffer.
constexpr int32_t kMinimumMotionVectorPasses = 3;
constexpr int32_t kCameraPassSharedDepth = 1;
constexpr int32_t kCameraPassOwnDepth = 2;

PPtr<Material> s_Material;

struct MotionVectorNames
{
    FastPropertyName hasLastPositionData{"_HasLastPositionData"};
    FastPropertyName forceNoMotion{"_ForceNoMotion"};
    FastPropertyName depthBias{"_MotionVectorDepthBias"};
    FastPropertyName nonJitteredVP{"_NonJitteredVP"};
    FastPropertyName previousVP{"_PreviousVP"};
    FastPropertyName previousM{"_PreviousM"};
    FastPropertyName texture{"_CameraMotionVectorsTexture"};
};

const MotionVectorNames& Names()
{
    static const MotionVectorNames names;
    return names;
}

uint32_t MotionVectorMode(const RenderNode& node)
{
    return (node.rendererData.m_Flags >> BaseRenderer::kMotionVectorShift) & 3u;
}

bool MatricesNearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > kStaticTolerance)
            return false;
    return true;
}

uint32_t DistanceTopByte(float key)
{
    uint32_t bits;
    std::memcpy(&bits, &key, 4);
    return bits >> 24;
}

// The feature's material, made from the graphics settings' shader; null without one.
Material* MotionVectorMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    if (static_cast<Shader*>(PPtr<Shader>(entry.m_Shader.GetInstanceID())) == nullptr)
        return nullptr;
    CheckCustomRenderPathShader(entry, s_Material, kMinimumMotionVectorPasses);
    Material* material = s_Material;
    return material != nullptr && material->GetShader() != nullptr ? material : nullptr;
}

// The camera's motion: a quad over the target's pixels at the near distance, each corner carrying
// the world-space ray from the camera through it, scaled to one unit along the view axis (so the
// shader finds a pixel's world position as camera position + ray * eye depth).
void DrawCameraMotionQuad(GfxDevice& device, Camera& camera, int32_t width, int32_t height)
{
    const float nearPlane = camera.GetProjectionNear();
    Matrix4x4f inverseProjection;
    Matrix4x4f::Invert_Full(camera.GetProjectionMatrix(), inverseProjection);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(camera.GetWorldToCameraMatrix(), cameraToWorld);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (const auto& corner : corners)
    {
        // The view space looks down -z: a far-plane point's distance along the view axis is -z.
        Vector3f onFar;
        inverseProjection.PerspectiveMultiplyPoint3(Vector3f(corner[0] * 2.0f - 1.0f, corner[1] * 2.0f - 1.0f, 1.0f),
                                                    onFar);
        const Vector3f viewRay = onFar / std::max(-onFar.z, 1e-6f);
        const Vector3f worldRay = cameraToWorld.MultiplyVector3(viewRay);
        device.ImmediateNormal(worldRay.x, worldRay.y, worldRay.z);
        device.ImmediateTexCoordAll(corner[0], corner[1], 0);
        device.ImmediateVertex(corner[0] * float(width), corner[1] * float(height), -nearPlane);
    }
    device.ImmediateEnd();
}

// The motion-vector texture bound with its depth surface; null when it could not be made.
RenderTexture* MakeMotionVectorTarget(Camera& camera, bool& sharedDepth)
{
    RenderTexture* target = dynamic_cast<RenderTexture*>(Object::IDToPointer(camera.GetCurrentTargetTexture()));
    sharedDepth = target != nullptr && target->GetAntiAliasing() < 2 && target->GetDepthSurface() != nullptr;
    int32_t width, height;
    if (sharedDepth)
    {
        width = target->GetWidth();
        height = target->GetHeight();
    }
    else
    {
        const RectInt rect = camera.GetScreenViewportRectInt();
        width = rect.width;
        height = rect.height;
    }
    if (width <= 0 || height <= 0)
        return nullptr;
    RenderTexturePool& pool = GetRenderTextureTempManager();
    RenderTexture* texture =
        pool.GetTemporary(width, height, sharedDepth ? kDepthFormatNone : kDepthFormat24, kRTFormatRGHalf, 0, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Motion Vectors");
    if (!texture->Create())
    {
        pool.ReleaseTemporary(texture);
        return nullptr;
    }
    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderSurfaceBase* depth = sharedDepth ? target->GetDepthSurface() : texture->GetDepthSurface();
    RenderTexture* const textures[1] = {texture};
    if (!RenderTexture::SetActiveSurfaces(1, &color, depth, textures, 0, -1, 0, 0))
    {
        pool.ReleaseTemporary(texture);
        return nullptr;
    }
    texture->SetFilterMode(kTexFilterNearest);
    texture->ApplySettings();
    return texture;
}
} // namespace

// ==== Loop records ================================================================================

MotionVectorRenderLoop::MotionVectorRenderLoop(RenderLoopContext& context_, SharedMaterialData* materialData_)
    : context(&context_), renderObjects(kMemTempJobAlloc), records(kMemTempJobAlloc), materialData(materialData_)
{
    context->AddRef();
    if (materialData != nullptr)
        materialData->AddRef();
}

MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    if (materialData != nullptr)
        materialData->Release(kMemMaterial);
    context->Release(kMemTempJobAlloc);
}

MotionVectorRenderLoopScratch::MotionVectorRenderLoopScratch(const GlobalShaderState& global,
                                                             RenderLoopContext& context_, uint32_t begin_,
                                                             uint32_t end_)
    : context(&context_), begin(begin_), end(end_)
{
    passContext.CopyFrom(global);
    context->AddRef();
}

MotionVectorRenderLoopScratch::~MotionVectorRenderLoopScratch()
{
    if (context != nullptr)
        context->Release(kMemTempJobAlloc);
}

void MotionVectorRenderLoopScratch::Release()
{
    if (context != nullptr)
        context->Release(kMemTempJobAlloc);
    context = nullptr;
}

// ==== Support =====================================================================================

bool MotionVectorsSupported()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || !GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatRGHalf])
        return false;
    const BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    const Shader* shader = static_cast<Shader*>(PPtr<Shader>(entry.m_Shader.GetInstanceID()));
    return shader != nullptr && shader->IsSupported();
}

Matrix4x4f ComputeNonJitteredViewProjection(Camera& camera)
{
    Matrix4x4f projection = camera.GetNonJitteredProjectionMatrix(camera.GetProjectionNear());
    if (IsGfxDevice())
        GetGfxDevice().CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLTextureCoords, false);
    Matrix4x4f out;
    MultiplyMatrices4x4(projection, camera.GetWorldToCameraMatrix(), out);
    return out;
}

bool CameraWantsMotionVectors(uint32_t depthTextureMode)
{
    const uint32_t wanted = Camera::kDepthTexture | Camera::kMotionVectors;
    return (depthTextureMode & wanted) == wanted;
}

int32_t FindMotionVectorPass(const Velmar::Shader* runtime)
{
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        size_t(runtime->activeSubShader) >= runtime->subShaders.size())
        return -1;
    const Velmar::SubShader& sub = *runtime->subShaders[size_t(runtime->activeSubShader)];
    for (int32_t p = 0; p < sub.passCount; ++p)
        if (sub.passes[size_t(p)]->lightMode == Velmar::kLightModeMotionVectors)
            return p;
    return -1;
}

// ==== Records =====================================================================================

void BuildMotionVectorRecords(MotionVectorRenderLoop& loop, const RenderNodeQueue& queue,
                              const MotionVectorPassSource& fallback, const Matrix4x4f& previousViewProjection,
                              const Matrix4x4f& nonJitteredViewProjection)
{
    loop.records.reserve(loop.records.size() + loop.renderObjects.size());
    for (size_t i = 0; i < loop.renderObjects.size(); ++i)
    {
        const RenderObjectData& object = loop.renderObjects[i];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const uint32_t mode = MotionVectorMode(node);
        if (mode == kMotionVectorsCameraOnly)
            continue;
        const int32_t ownPass =
            FindMotionVectorPass(object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr);
        const bool lastPositions = (node.rendererData.m_Flags & kLastPositionDataBit) != 0;
        if (!lastPositions && ownPass < 0 && mode != kMotionVectorsForceNoMotion &&
            MatricesNearlyEqual(node.rendererData.m_WorldMatrix, node.rendererData.m_PreviousWorldMatrix))
            continue;
        MotionVectorRecord record;
        if (ownPass >= 0)
        {
            record.materialData = GetNodeMaterialData(node, object.materialSlot);
            record.shader = object.shader;
            record.pass = object.shader->GetRuntimeShader()->GetActiveSubShader().passes[size_t(ownPass)];
            record.passIndex = ownPass;
        }
        else
        {
            if (fallback.pass == nullptr || fallback.materialData == nullptr)
                continue;
            record.materialData = fallback.materialData;
            record.shader = fallback.shader;
            record.pass = fallback.pass;
            record.passIndex = fallback.passIndex;
        }
        if (record.materialData == nullptr)
            continue;
        record.objectIndex = uint32_t(i);
        record.previousViewProjection = previousViewProjection;
        record.previousWorld = node.rendererData.m_PreviousWorldMatrix;
        record.nonJitteredViewProjection = nonJitteredViewProjection;
        loop.records.push_back(record);
    }
}

bool MotionVectorRecordLess(const MotionVectorRenderLoop& loop, const RenderNodeQueue& queue,
                            const MotionVectorRecord& a, const MotionVectorRecord& b)
{
    const RenderObjectData& oa = loop.renderObjects[a.objectIndex];
    const RenderObjectData& ob = loop.renderObjects[b.objectIndex];
    const RenderNode& na = queue.GetNode(oa.nodeIndex);
    const RenderNode& nb = queue.GetNode(ob.nodeIndex);
    if (na.rendererData.m_SortingKey != nb.rendererData.m_SortingKey)
        return na.rendererData.m_SortingKey < nb.rendererData.m_SortingKey;
    if (oa.queue != ob.queue)
        return oa.queue < ob.queue;
    if (DistanceTopByte(oa.distanceKey) != DistanceTopByte(ob.distanceKey))
        return DistanceTopByte(oa.distanceKey) < DistanceTopByte(ob.distanceKey);
    if (const int32_t order = CompareMeshDistanceAndPriority(oa, ob, na, nb); order != 0)
        return order < 0;
    return a.objectIndex < b.objectIndex;
}

void SortMotionVectorRecordsJob(void* data)
{
    MotionVectorRenderLoop& loop = *static_cast<MotionVectorRenderLoop*>(data);
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    SortRenderObjects(loop.records.data(), loop.records.data() + loop.records.size(), int64_t(loop.records.size()),
                      [&](const MotionVectorRecord& a, const MotionVectorRecord& b) {
                          return MotionVectorRecordLess(loop, queue, a, b);
                      });
}

// ==== Chunks ======================================================================================

void ComputeMotionVectorChunks(uint32_t recordCount, int32_t workerCount, dynamic_array<MotionVectorChunkRange>& out)
{
    out.clear();
    const uint32_t wanted = uint32_t(std::max(1, workerCount));
    const uint32_t size = std::max(128u, recordCount / wanted + 1);
    uint32_t start = 0;
    do
    {
        const uint32_t end = std::min(recordCount, start + size);
        out.push_back({start, end});
        start = end;
    } while (start < recordCount);
}

void SetMotionVectorDrawProperties(const MotionVectorRecord& record, const RenderNode& node,
                                   ShaderPropertySheet& properties)
{
    const MotionVectorNames& names = Names();
    const bool lastPositions = (node.rendererData.m_Flags & kLastPositionDataBit) != 0;
    properties.SetFloat(names.hasLastPositionData, 0, lastPositions ? 1.0f : 0.0f);
    properties.SetFloat(names.forceNoMotion, 0, MotionVectorMode(node) == kMotionVectorsForceNoMotion ? 1.0f : 0.0f);
    properties.SetFloat(names.depthBias, 0, kMotionVectorDepthBias);
    properties.SetMatrix(names.nonJitteredVP, record.nonJitteredViewProjection, 0);
    properties.SetMatrix(names.previousVP, record.previousViewProjection, 0);
    properties.SetMatrix(names.previousM, record.previousWorld, 0);
}

void MotionVectorChunk(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    auto& scratch = *static_cast<MotionVectorRenderLoopScratch*>(argScratch);
    const auto& loop = *static_cast<const MotionVectorRenderLoop*>(arg);
    if (scratch.device == nullptr || loop.context->nodeQueue == nullptr)
        return;
    GfxDevice& device = *scratch.device;
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    BatchRenderer batcher;
    batcher.Init(device, queue, false, false);
    for (uint32_t r = scratch.begin; r < scratch.end; ++r)
    {
        const MotionVectorRecord& record = loop.records[r];
        const RenderObjectData& object = loop.renderObjects[record.objectIndex];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        batcher.Flush();
        SetLODFadeAndKeywords(device, scratch.passContext.keywords, node.lodFade);
        SetWorldTransformSign(device, (node.rendererData.m_TransformType & 4) != 0);
        SetMotionVectorDrawProperties(record, node, scratch.passContext.properties);
        // Skinned nodes with their previous positions draw through their own callback.
        batcher.RenderSingle(*record.materialData, *record.pass, record.shader, record.passIndex, scratch.passContext,
                             object.nodeIndex, object.subMesh, (node.rendererData.m_Flags & kLastPositionDataBit) != 0);
    }
    batcher.Flush();
}

void ExecuteMotionVectorLoop(MotionVectorRenderLoop& loop, const JobFence& fence)
{
    if (!IsGfxDevice())
        return;
    GlobalShaderState* global = GetGlobalShaderState();
    if (global == nullptr)
        return;
    dynamic_array<MotionVectorChunkRange> chunks(kMemTempAlloc);
    ComputeMotionVectorChunks(uint32_t(loop.records.size()), JobQueue::GetWorkerThreadCount(), chunks);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempAlloc);
    for (const MotionVectorChunkRange& chunk : chunks)
        scratches.push_back(
            NewRenderLoopRecord<MotionVectorRenderLoopScratch>(*global, *loop.context, chunk.begin, chunk.end));
    GetGfxDevice().ExecuteAsync(int32_t(scratches.size()), &MotionVectorChunk, scratches.data(), &loop, fence);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        ReleaseAfterDeviceCommands(scratch);
}

// ==== The loop ====================================================================================

bool RenderMotionVectors(RenderLoopContext& context)
{
    if (context.camera == nullptr || context.nodeQueue == nullptr || context.renderLoop == nullptr || !IsGfxDevice())
        return false;
    Camera& camera = *context.camera;
    if (!CameraWantsMotionVectors(camera.GetDepthTextureMode()) || !MotionVectorsSupported())
        return false;
    // The camera's motion is read back from this render's depth texture: without one (a device
    // that cannot render depth textures) the pass would read another render's.
    if (context.renderLoop->GetBuiltinTexture(RenderLoop::kDepthTextureSlot) == nullptr)
        return false;
    Material* material = MotionVectorMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty() ||
        runtime->GetActiveSubShader().passCount < kMinimumMotionVectorPasses)
        return false;
    SharedMaterialData* materialData = material->AcquireSharedMaterialData();
    const int32_t objectPass = FindMotionVectorPass(runtime);
    if (materialData == nullptr || objectPass < 0)
    {
        if (materialData != nullptr)
            materialData->Release(kMemMaterial);
        return false;
    }

    const Matrix4x4f previousViewProjection = camera.GetPreviousViewProjectionMatrix();
    const Matrix4x4f nonJitteredViewProjection = ComputeNonJitteredViewProjection(camera);

    bool sharedDepth = false;
    RenderTexture* texture = MakeMotionVectorTarget(camera, sharedDepth);
    if (texture == nullptr)
    {
        materialData->Release(kMemMaterial);
        return false;
    }
    context.renderLoop->SetBuiltinTexture(kMotionVectorTextureSlot, texture);
    GfxDevice& device = GetGfxDevice();
    GlobalShaderState* global = GetGlobalShaderState();

    // The camera's own motion over every pixel.
    {
        const Matrix4x4f world = device.GetWorldMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        const Matrix4x4f projection = device.GetProjectionMatrix();
        const int32_t width = texture->GetWidth(), height = texture->GetHeight();
        device.SetViewport({0, 0, width, height});
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, float(width), 0.0f, float(height), 0.0f, camera.GetProjectionFar());
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        material->SetMatrix(Names().previousVP, previousViewProjection);
        material->SetMatrix(Names().nonJitteredVP, nonJitteredViewProjection);
        if (global != nullptr && material->SetPass(sharedDepth ? kCameraPassSharedDepth : kCameraPassOwnDepth, *global,
                                                   shader->GetActiveSubShaderIndex()) != nullptr)
            DrawCameraMotionQuad(device, camera, width, height);
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
    }
    // The material changed: the objects draw with its new values.
    materialData->Release(kMemMaterial);
    materialData = material->AcquireSharedMaterialData();

    // The objects that move by themselves.
    if (materialData != nullptr)
    {
        auto* loop = new (LabeledNew(sizeof(MotionVectorRenderLoop), kMemTempJobAlloc, 16, __FILE__, __LINE__))
            MotionVectorRenderLoop(context, materialData);
        loop->renderObjects.assign(context.opaqueObjects.begin(), context.opaqueObjects.end());
        MotionVectorPassSource fallback;
        fallback.materialData = materialData;
        fallback.shader = shader;
        fallback.pass = runtime->GetActiveSubShader().passes[size_t(objectPass)];
        fallback.passIndex = objectPass;
        BuildMotionVectorRecords(*loop, *context.nodeQueue, fallback, previousViewProjection,
                                 nonJitteredViewProjection);
        device.SetViewMatrix(context.worldToCamera);
        JobFence sorted;
        ScheduleJob(sorted, &SortMotionVectorRecordsJob, loop);
        ExecuteMotionVectorLoop(*loop, sorted);
        WaitForJobFence(sorted);
        ReleaseAfterDeviceCommands(loop);
        materialData->Release(kMemMaterial);
    }

    // Back to the camera's target; shaders find the motion in the global texture.
    CameraRenderMatrices matrices;
    camera.GetRenderMatrices(matrices);
    Camera::SetupRender(camera, matrices, Camera::kRenderFlagSetRenderTarget);
    ShaderTextureInfo info;
    texture->GetShaderTextureInfo(info);
    GlobalShaders::SetTexture(Names().texture, &info);
    return true;
}

void ReleaseMotionVectorMaterial()
{
    s_Material = PPtr<Material>();
}
