#include "Runtime/RenderLoops/RenderLoop.h"

#include <algorithm>
#include <map>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Projectors/Projector.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"
#include "Runtime/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/MotionVectors.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
// The holders of the cameras that rendered, by camera; dropped by the camera's clean-up.
std::map<const Camera*, RenderLoop*>& Holders()
{
    static std::map<const Camera*, RenderLoop*> holders;
    return holders;
}
uint32_t s_LastForwardDepthNormalsDraws = 0;
} // namespace

// ==== Context and holder =========================================================================

RenderLoopContext::RenderLoopContext() : opaqueObjects(kMemTempJobAlloc), transparentObjects(kMemTempJobAlloc)
{
    worldToCamera.SetIdentity();
}

RenderLoopContext::~RenderLoopContext()
{
    if (scene != nullptr)
        scene->Release(kMemTempJobAlloc);
}

RenderLoop::~RenderLoop()
{
    ReleaseAfterDeviceCommands(m_Context);
}

void RenderLoop::SetBuiltinTexture(int32_t slot, RenderTexture* texture)
{
    if (slot >= 0 && slot < kBuiltinTextureCount)
        m_BuiltinTextures[slot] = texture;
}

RenderTexture* RenderLoop::GetBuiltinTexture(int32_t slot) const
{
    return slot >= 0 && slot < kBuiltinTextureCount ? m_BuiltinTextures[slot] : nullptr;
}

RenderLoop& GetRenderLoopOf(Camera& camera)
{
    RenderLoop*& holder = Holders()[&camera];
    if (holder == nullptr)
        holder = new RenderLoop(camera);
    return *holder;
}

RenderLoopContext* CreateRenderLoopContext(Camera& camera, RenderNodeQueue* nodeQueue, RenderLoop& loop)
{
    auto* context =
        new (LabeledNew(sizeof(RenderLoopContext), kMemTempJobAlloc, 16, __FILE__, __LINE__)) RenderLoopContext();
    context->camera = &camera;
    context->nodeQueue = nodeQueue;
    context->renderLoop = &loop;
    ReleaseAfterDeviceCommands(loop.GetContext());
    loop.SetContext(context);
    return context;
}

void PrepareRenderLoopContext(RenderLoop& loop, bool hasReplacementShader)
{
    RenderLoopContext& context = *loop.GetContext();
    Camera& camera = *context.camera;
    context.worldToCamera = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetPosition();
    context.targetRect = RectfToRectInt(camera.GetCameraTargetRect());
    // The camera's transparency sort follows its projection: view depth when orthographic.
    context.sortByViewDepth = camera.GetOrthographic();
    context.hasReplacementShader = hasReplacementShader;
    // The camera's depth texture was drawn before the loop; CleanupAfterRenderLoop returns it.
    for (int32_t slot = 0; slot < RenderLoop::kBuiltinTextureCount; ++slot)
        if (slot != RenderLoop::kDepthTextureSlot)
            loop.SetBuiltinTexture(slot, nullptr);
}

// ==== Object lists ===============================================================================

const SharedMaterialData* GetNodeMaterialData(const RenderNode& node, int32_t slot)
{
    if (node.materials != nullptr && slot >= 0 && slot < node.materialCount &&
        node.materials[slot].materialData != nullptr)
        return static_cast<const SharedMaterialData*>(node.materials[slot].materialData);
    Material* fallback = Material::GetDefault();
    return fallback != nullptr ? fallback->GetSharedMaterialData() : nullptr;
}

Shader* GetMaterialDataShader(const SharedMaterialData* data)
{
    if (data != nullptr && data->shader != nullptr)
        return data->shader;
    return Shader::GetCachedDefault();
}

int32_t GetNodeSlotQueue(const RenderNode& node, int32_t slot, Shader* shader)
{
    if (node.materials != nullptr && slot >= 0 && slot < node.materialCount &&
        node.materials[slot].customRenderQueue >= 0)
        return node.materials[slot].customRenderQueue;
    const Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->renderQueue : 2000;
}

uint32_t GetSubMeshForSlot(const RenderNode& node, int32_t slot)
{
    const uint32_t count = node.rendererData.m_StaticBatchSubMeshCount;
    const uint32_t first = node.rendererData.m_StaticBatchFirstSubMesh;
    if (count == 0 || uint32_t(slot) < count)
        return first + uint32_t(slot);
    return first + count - 1;
}

int32_t CompareMeshDistanceAndPriority(const RenderObjectData& a, const RenderObjectData& b, const RenderNode& na,
                                       const RenderNode& nb)
{
    if (a.meshKey != b.meshKey)
        return a.meshKey > b.meshKey ? -1 : 1;
    if (a.distanceKey != b.distanceKey)
        return a.distanceKey > b.distanceKey ? -1 : 1;
    if (na.sortTieBreaker != nb.sortTieBreaker)
        return na.sortTieBreaker > nb.sortTieBreaker ? -1 : 1;
    return 0;
}

void BuildRenderObjectLists(RenderLoopContext& context, const ReplacementShader& replacement)
{
    context.opaqueObjects.clear();
    context.transparentObjects.clear();
    if (context.nodeQueue == nullptr)
        return;
    const RenderNodeQueue& queue = *context.nodeQueue;
    const Matrix4x4f& view = context.worldToCamera;
    Velmar::Shader* replacementRuntime =
        replacement.shader != nullptr ? replacement.shader->GetRuntimeShader() : nullptr;
    for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        const uint32_t shadowMode = (node.rendererData.m_Flags >> BaseRenderer::kShadowCastingShift) & 3u;
        if (shadowMode == 3 || node.materialCount <= 0)
            continue;
        const Vector3f& c = node.rendererData.m_WorldAABB.m_Center;
        const float v = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
        float distance;
        if (context.sortByViewDepth)
            distance = v;
        else
        {
            const Vector3f d = c - context.cameraPosition;
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        distance -= node.sortingBias;
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            const SharedMaterialData* data = GetNodeMaterialData(node, slot);
            Shader* materialShader = GetMaterialDataShader(data);
            Shader* shader = materialShader;
            int32_t subShader = -1;
            int32_t queueValue;
            if (replacement.shader != nullptr)
            {
                // The material's value of the tag (its override first) picks the sub-shader.
                subShader =
                    GetReplacementSubShaderIndex(materialShader, data, replacement.shader, replacement.tagIndex);
                if (subShader < 0)
                    continue;
                shader = replacement.shader;
                const int32_t custom = node.materials != nullptr ? node.materials[slot].customRenderQueue : -1;
                queueValue =
                    custom >= 0
                        ? custom
                        : (replacementRuntime != nullptr ? replacementRuntime->GetSubShaderQueue(subShader) : 2000);
            }
            else
                queueValue = GetNodeSlotQueue(node, slot, shader);
            const uint32_t subMesh = GetSubMeshForSlot(node, slot);
            RenderObjectData object;
            object.shader = shader;
            object.materialID = data != nullptr ? data->ownerInstanceID : 0;
            object.nodeIndex = n;
            object.queue = int16_t(queueValue);
            object.subMesh = uint16_t(subMesh);
            object.subShader = int16_t(subShader);
            object.materialSlot = uint16_t(slot);
            object.distanceKey = distance;
            object.viewDepth = -v;
            object.meshKey = (node.meshBatchingID << 16) | (subMesh & 0xFFFFu);
            (queueValue <= kLastOpaqueQueue ? context.opaqueObjects : context.transparentObjects).push_back(object);
        }
    }
}

// ==== The render ==================================================================================

void SetupCameraViewProjection(Camera& camera, bool regularProjection)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Passes that compare frames (motion vectors) or stand for infinity (the skybox) ask for the
    // projection without the sub-pixel jitter; the depth range is the camera's own.
    if (regularProjection)
        device.SetProjectionMatrix(camera.GetProjectionMatrix());
    else
        device.SetProjectionMatrix(camera.GetNonJitteredProjectionMatrix(camera.GetProjectionNear()));
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
}

void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults& results)
{
    Camera& camera = loop.GetCamera();
    SharedRendererScene& scene = results.GetOrCreateSharedScene();
    RenderNodeQueue& queue = scene.renderNodes;
    RenderLoopContext* context = CreateRenderLoopContext(camera, &queue, loop);
    scene.AddRef();
    context->scene = &scene;
    context->cullResults = &results;
    const bool wireframe = IsGfxDevice() && GetGfxDevice().GetWireframe();
    PrepareRenderLoopContext(loop, false);

    ReplacementShader replacement;
    replacement.shader = results.replacementShader;
    replacement.tagIndex = results.replacementTagIndex;
    BuildRenderObjectLists(*context, replacement.shader != nullptr ? replacement : context->noReplacement);

    if (IsGfxDevice())
        GetGfxDevice().SetSRGBWrite(IsActiveColorSpaceLinear());
    if (RenderSettings* settings = GetRenderSettings(); settings != nullptr && IsGfxDevice())
        settings->SetupAmbient(GetGfxDevice());

    // Projector nodes draw themselves among the objects, placed by their render queue.
    dynamic_array<CustomDrawNode> customNodes(kMemTempAlloc);
    for (uint32_t n = queue.GetJobNodeCount(); n < queue.GetNodeCount(); ++n)
        if (queue.GetNode(n).nodeKind == 1)
            customNodes.push_back({n, int32_t(queue.GetNode(n).layer), &DrawProjectorNode});
    std::stable_sort(customNodes.begin(), customNodes.end(),
                     [](const CustomDrawNode& a, const CustomDrawNode& b) { return a.queue < b.queue; });

    // The depth textures a deferred loop made, which the objects drawn forward join.
    RenderTexture* deferredDepth = nullptr;
    RenderTexture* deferredDepthNormals = nullptr;
    if (renderingPath == 3)
    {
        // The G-buffer pass clears the camera's target itself.
        dynamic_array<RenderObjectData> leftovers(kMemTempJobAlloc);
        DeferredShadingOutput output(leftovers);
        RenderCameraDeferredShading(*context, context->opaqueObjects, results, output);
        RenderForwardObjectsAfterDeferred(renderingPath, *context, results, output, &customNodes);
        deferredDepth = output.depthTexture;
        deferredDepthNormals = output.depthNormalsTexture;
    }
    else if (renderingPath == 2)
    {
        // The base pass clears the camera's target itself, the final pass again for its colours.
        dynamic_array<RenderObjectData> leftovers(kMemTempJobAlloc);
        DeferredShadingOutput output(leftovers);
        RenderCameraDeferredLighting(*context, context->opaqueObjects, results, output);
        RenderForwardObjectsAfterDeferred(renderingPath, *context, results, output, &customNodes);
        deferredDepth = output.depthTexture;
        deferredDepthNormals = output.depthNormalsTexture;
    }
    else
    {
        // The camera's clear comes before the first command buffers, so what they draw stays
        // (shadow maps drawn inside the opaque pass bind the camera's target again afterwards).
        Camera::Clear(camera, false);
        RunCameraEvent(camera, kCameraEventBeforeForwardOpaque);
        RenderCameraForward(*context, context->opaqueObjects, results, true, false, false, 0, &customNodes);
        RunCameraEvent(camera, kCameraEventAfterForwardOpaque);
    }
    Camera::DrawSkybox(camera);
    RenderMotionVectors(*context);
    Camera::RenderOpaqueImageFilters(camera);
    SetupCameraViewProjection(camera, true);
    RunCameraEvent(camera, kCameraEventBeforeForwardAlpha);
    RenderCameraForward(*context, context->transparentObjects, results, false, false, false, 0, &customNodes);
    RunCameraEvent(camera, kCameraEventAfterForwardAlpha);
    if (deferredDepth != nullptr && GetGlobalShaderState() != nullptr)
    {
        GlobalShaderState passState;
        passState.CopyFrom(*GetGlobalShaderState());
        RenderForwardObjectsIntoDepthTextures(*context, deferredDepth, deferredDepthNormals,
                                              context->transparentObjects, false, passState);
    }
    SetupCameraViewProjection(camera, true);
    if (IsGfxDevice())
        GetGfxDevice().SetWireframe(wireframe);
}

void RenderForwardObjectsAfterDeferred(int32_t renderingPath, RenderLoopContext& context, CullResults& results,
                                       const DeferredShadingOutput& deferred,
                                       const dynamic_array<CustomDrawNode>* customNodes)
{
    const dynamic_array<RenderObjectData>& objects = *deferred.leftovers;
    s_LastForwardDepthNormalsDraws = 0;
    const bool customs = customNodes != nullptr && !customNodes->empty();
    if (objects.empty() && !customs)
        return;
    // Deferred objects get no fog: forward objects drawn among them go without it too, so both match.
    RenderSettings* settings = renderingPath == 3 ? GetRenderSettings() : nullptr;
    const bool fog = settings != nullptr && settings->GetUseFog();
    if (fog)
        settings->SetUseFog(false);
    Camera& camera = *context.camera;
    RunCameraEvent(camera, kCameraEventBeforeForwardOpaque);
    RenderCameraForward(context, objects, results, true, true, false, 128, customNodes);
    RunCameraEvent(camera, kCameraEventAfterForwardOpaque);
    // Their depth joined the loop's depth before the lights; their normals join the depth-normals
    // the loop combined from its own buffers.
    if (GlobalShaderState* global = GetGlobalShaderState();
        global != nullptr && deferred.depthNormalsTexture != nullptr)
    {
        GlobalShaderState passState;
        passState.CopyFrom(*global);
        s_LastForwardDepthNormalsDraws = RenderForwardObjectsIntoDepthTextures(
            context, deferred.depthTexture, deferred.depthNormalsTexture, objects, true, passState);
    }
    if (fog)
        settings->SetUseFog(true);
}

uint32_t GetLastForwardDepthNormalsDraws()
{
    return s_LastForwardDepthNormalsDraws;
}

void CleanupAfterRenderLoop(RenderLoop& loop)
{
    ReleaseCameraDepthTexture(loop);
    // The loops' temporaries go back to the pool with the render.
    for (int32_t slot = 0; slot < RenderLoop::kBuiltinTextureCount; ++slot)
        if (RenderTexture* texture = loop.GetBuiltinTexture(slot))
        {
            loop.SetBuiltinTexture(slot, nullptr);
            GetRenderTextureTempManager().ReleaseTemporary(texture);
        }
    if (RenderLoopContext* context = loop.GetContext())
    {
        loop.SetContext(nullptr);
        // The chunk records hold their own references; the render's goes after its commands.
        ReleaseAfterDeviceCommands(context);
    }
}

// ==== Hooks =======================================================================================

namespace
{
// The light lists start while the scene is built, so they run beside the camera's other work.
void PrepareSharedScene(SharedRendererScene& scene, const CullResults& results)
{
    // On the deferred paths only the objects drawn forward need light lists.
    const int32_t path = results.renderingPath == 2 || results.renderingPath == 3 ? results.renderingPath : 1;
    ScheduleForwardLightLists(path, scene.renderNodes, scene.activeLights, nullptr, scene.lightLists);
}

void RunRenderLoop(Camera& camera, CullResults& results)
{
    DoRenderLoop(GetRenderLoopOf(camera), results.renderingPath, results);
}

void RenderDepthTextures(Camera& camera, CullResults& results)
{
    RenderCameraDepthTexture(GetRenderLoopOf(camera), results);
}

void RenderCameraReplacementPass(Camera& camera, CullResults& results, Shader& shader, const char* tag)
{
    GlobalShaderState* global = GetGlobalShaderState();
    if (global == nullptr)
        return;
    GlobalShaderState passContext;
    passContext.CopyFrom(*global);
    RenderReplacementPass(results.GetOrCreateSharedScene(), camera.GetWorldToCameraMatrix(), shader, tag, passContext);
}

void CleanupAfterRender(Camera& camera)
{
    auto& holders = Holders();
    auto found = holders.find(&camera);
    if (found == holders.end())
        return;
    CleanupAfterRenderLoop(*found->second);
    delete found->second;
    holders.erase(found);
}

bool ResolveMaterial(int32_t materialID, bool jobSafe, const void*& outData, int32_t& outQueue)
{
    // The object table is the main thread's: jobs defer the renderer instead.
    if (jobSafe)
        return false;
    // A renderer may name a material that is not in memory (not loaded yet, or unloaded with the
    // unused assets): it loads as any reference does, or the error material would stand in.
    // Runtime materials (negative identifiers) are only ever in memory.
    Object* object = ResolvePPtrInstanceID(materialID);
    Material* material = object != nullptr ? dynamic_cast<Material*>(object) : nullptr;
    if (material == nullptr)
        return false;
    outData = material->AcquireSharedMaterialData();
    outQueue = material->GetCustomRenderQueue();
    return outData != nullptr;
}

void ReleaseMaterial(const void* data)
{
    const_cast<SharedMaterialData*>(static_cast<const SharedMaterialData*>(data))->Release(kMemMaterial);
}
} // namespace

void InstallRenderLoops(bool install)
{
    ReleaseDeferredShadingMaterials();
    if (!install)
    {
        SetRenderLoopHooks(RenderLoopHooks());
        SetRenderNodeMaterialHooks(RenderNodeMaterialHooks());
        SetSharedRendererScenePreparation(nullptr);
        ReleaseMotionVectorMaterial();
        for (auto& entry : Holders())
        {
            CleanupAfterRenderLoop(*entry.second);
            delete entry.second;
        }
        Holders().clear();
        return;
    }
    RenderLoopHooks hooks;
    hooks.runRenderLoop = &RunRenderLoop;
    hooks.renderDepthTextures = &RenderDepthTextures;
    hooks.renderReplacementPass = &RenderCameraReplacementPass;
    hooks.cleanupAfterRender = &CleanupAfterRender;
    SetRenderLoopHooks(hooks);
    SetSharedRendererScenePreparation(&PrepareSharedScene);
    RenderNodeMaterialHooks materials;
    materials.resolve = &ResolveMaterial;
    materials.release = &ReleaseMaterial;
    SetRenderNodeMaterialHooks(materials);
}
