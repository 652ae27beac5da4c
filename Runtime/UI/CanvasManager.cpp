#include "Runtime/UI/CanvasManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
CanvasManager* s_Manager = nullptr;
CanvasScriptEventFunction* s_WillRenderFunction = nullptr;
FastPropertyName s_GUIZTestMode("quellin_GUIZTestMode");

void ScreenSize(int32_t display, int32_t& w, int32_t& h)
{
    w = h = 0;
    const CameraHooks& hooks = GetCameraHooks();
    if (display > 0 && hooks.getDisplayRenderingSize != nullptr && hooks.getDisplayRenderingSize(display, w, h))
        return;
    if (hooks.getScreenSize != nullptr)
        hooks.getScreenSize(w, h);
}

bool DisplayExists(int32_t display)
{
    if (display == 0)
        return true;
    int32_t w = 0, h = 0;
    const CameraHooks& hooks = GetCameraHooks();
    return hooks.getDisplayRenderingSize != nullptr && hooks.getDisplayRenderingSize(display, w, h);
}

void DrawCanvasCommand(UI::Canvas& canvas, const CanvasDrawCommand& command)
{
    CanvasBatchData& batch = canvas.GetBatchData();
    Object* object = command.materialID != 0 ? Object::IDToPointer(command.materialID) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom<Material>())
        return;
    Material& material = *static_cast<Material*>(object);
    GlobalShaderState* global = GetGlobalShaderState();
    if (global == nullptr || batch.vertexBuffer == nullptr || batch.indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource stream = {batch.vertexBuffer->GetBuffer(), kCanvasVertexStride};
    const int32_t passes = material.GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        if (material.SetPass(pass, *global, 0) == nullptr)
            continue;
        for (int32_t i = 0; i < command.drawCallCount; ++i)
        {
            const CanvasDrawCall& call = batch.drawCalls[command.firstDrawCall + i];
            if (call.properties != nullptr)
                device.SetShaderPropertiesCopied(*call.properties);
            DrawBuffersRange range = {kPrimitiveTriangles,
                                      call.indexOffsetBytes,
                                      call.indexCount,
                                      call.firstVertex,
                                      call.firstVertex,
                                      call.vertexCount,
                                      1};
            device.DrawBuffers(batch.indexBuffer->GetBuffer(), &stream, 1, &range, 1, batch.vertexDeclaration);
        }
    }
}

void DrawOverlayCanvas(UI::Canvas& canvas)
{
    canvas.CompleteBatchBuild();
    const dynamic_array<UI::Canvas*>& nested = canvas.GetNestedCanvases();
    CanvasBatchData& batch = canvas.GetBatchData();
    if (batch.commands.empty())
    {
        for (UI::Canvas* child : dynamic_array<UI::Canvas*>(nested))
            DrawOverlayCanvas(*child);
        return;
    }
    size_t next = 0;
    GfxDevice& device = GetGfxDevice();
    for (size_t c = 0; c < batch.commands.size(); ++c)
    {
        const CanvasDrawCommand command = batch.commands[c];
        if (command.nestedCanvasMarker)
        {
            if (next < nested.size())
                DrawOverlayCanvas(*nested[next++]);
            continue;
        }
        device.SetProjectionMatrix(canvas.GetOverlayProjection());
        device.SetViewMatrix(Matrix4x4f::identity);
        device.UpdateViewProjectionMatrix();
        device.SetWorldMatrix(Matrix4x4f::identity);
        if (batch.vertexBuffer != nullptr && batch.indexBuffer != nullptr)
            DrawCanvasCommand(canvas, command);
    }
}

AABB ToWorld(const MinMaxAABB& box, const Matrix4x4f& m)
{
    MinMaxAABB world;
    for (int i = 0; i < 8; ++i)
        world.Encapsulate(
            m.MultiplyPoint3(Vector3f((i & 1) ? box.m_Max.x : box.m_Min.x, (i & 2) ? box.m_Max.y : box.m_Min.y,
                                      (i & 4) ? box.m_Max.z : box.m_Min.z)));
    return AABB(world);
}

void AddCanvasToCamera(UI::Canvas& canvas, Camera* camera, uint16_t& counter, bool force)
{
    canvas.CompleteBatchBuild();
    if (camera != nullptr && !force && !camera->IsAddedToManager())
        return;
    const dynamic_array<UI::Canvas*>& nested = canvas.GetNestedCanvases();
    CanvasBatchData& batch = canvas.GetBatchData();
    if (batch.commands.empty())
    {
        for (UI::Canvas* child : dynamic_array<UI::Canvas*>(nested))
            AddCanvasToCamera(*child, camera, counter, force);
        return;
    }
    size_t next = 0;
    for (size_t c = 0; c < batch.commands.size(); ++c)
    {
        const CanvasDrawCommand command = batch.commands[c];
        if (command.nestedCanvasMarker)
        {
            if (next < nested.size())
                AddCanvasToCamera(*nested[next++], camera, counter, force);
            continue;
        }
        ++counter;
        UI::Canvas& sortingRoot = canvas.GetSortingCanvas();
        const MinMaxAABB& bounds = sortingRoot.GetHierarchyBounds();
        const float inf = __builtin_huge_valf();
        if ((bounds.m_Min.x == inf && bounds.m_Min.y == inf && bounds.m_Min.z == inf) ||
            (bounds.m_Max.x == -inf && bounds.m_Max.y == -inf && bounds.m_Max.z == -inf))
            continue;
        GameObject* rootObject = canvas.GetRootCanvas().GetGameObjectPtr();
        Transform* rootTransform =
            rootObject != nullptr ? static_cast<Transform*>(rootObject->GetTransformComponent()) : nullptr;
        const Matrix4x4f rootMatrix =
            rootTransform != nullptr ? rootTransform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
        // Culling reads world boxes: the canvas-space box goes through the root's matrix.
        const AABB world = ToWorld(bounds, rootMatrix);
        GameObject* go = canvas.GetGameObjectPtr();
        CanvasBatchIntermediateRenderer* entry = CanvasBatchIntermediateRenderer::Create(
            batch.owner, batch.vertexBuffer, batch.vertexDeclaration, kCanvasVertexStride, batch.indexBuffer,
            rootMatrix, counter, world, command.materialID, go != nullptr ? int32_t(go->GetLayer()) : 0, camera);
        if (entry == nullptr)
            continue;
        UI::Canvas& sorting = canvas.GetSortingCanvas();
        entry->GetRendererData().m_SortingKey =
            UI::ComputeCanvasSortingKey(sorting.GetSortingLayerValue(), sorting.GetSortingOrder());
        for (int32_t i = 0; i < command.drawCallCount; ++i)
        {
            const CanvasDrawCall& call = batch.drawCalls[command.firstDrawCall + i];
            DrawBuffersRange range = {kPrimitiveTriangles,
                                      call.indexOffsetBytes,
                                      call.indexCount,
                                      call.firstVertex,
                                      call.firstVertex,
                                      call.vertexCount,
                                      1};
            entry->AddSubBatch(range, call.properties);
        }
    }
}

Camera* ResolveCamera(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom<Camera>() ? static_cast<Camera*>(object) : nullptr;
}

// ---- Hooks --------------------------------------------------------------------------------

void EarlyLayoutHook()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateCanvasRectTransforms();
}

void CameraPlacementHook()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateCameraPlacements();
}

void WillRenderHook()
{
    if (s_Manager != nullptr)
        s_Manager->WillRenderCanvases();
}

void OffscreenCamerasHook()
{
    if (s_Manager != nullptr)
        s_Manager->AddCanvasesToCameras(CanvasManager::kOffscreenCameras);
}

void OnscreenCamerasHook()
{
    if (s_Manager != nullptr)
        s_Manager->AddCanvasesToCameras(CanvasManager::kOnscreenCameras);
}

CanvasHookDisplayIndexFunction* s_DisplayIndex = nullptr;

void OverlaysHook()
{
    if (s_Manager != nullptr)
        s_Manager->DrawOverlays(s_DisplayIndex != nullptr ? s_DisplayIndex() : 0);
}

void StandaloneRenderHook(Camera& camera)
{
    PrepareCanvasesForStandaloneRender(camera);
}

// The device is going or re-creating its resources: every canvas lets go of its buffers and the
// next frame builds them again.
void ReleaseAllCanvasBatches(GfxDevice&)
{
    dynamic_array<Object*> canvases(kMemTempAlloc);
    FindObjectsOfType(TypeOf<UI::Canvas>(), canvases, false);
    for (Object* object : canvases)
        static_cast<UI::Canvas*>(object)->ReleaseBatchData();
}

void UIModuleInitialize()
{
}

void UIModuleCleanup()
{
}

} // namespace

// ---- CanvasManager ------------------------------------------------------------------------

CanvasManager& GetCanvasManager()
{
    return *s_Manager;
}

CanvasManager* GetCanvasManagerPtr()
{
    return s_Manager;
}

void CanvasManager::AddCanvas(UI::Canvas& canvas)
{
    if (IsListed(canvas))
        return;
    if (canvas.GetRenderMode() == UI::Canvas::kScreenSpaceOverlay)
    {
        const int32_t order = canvas.GetSortingOrder();
        auto it = std::find_if(m_Canvases.begin(), m_Canvases.end(), [order](UI::Canvas* listed) {
            return listed->GetRenderMode() == UI::Canvas::kScreenSpaceOverlay && listed->GetSortingOrder() > order;
        });
        m_Canvases.insert(it, &canvas);
        return;
    }
    m_Canvases.push_back(&canvas);
}

void CanvasManager::RemoveCanvas(UI::Canvas& canvas)
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    DropDirtyRenderers(canvas);
}

bool CanvasManager::IsListed(const UI::Canvas& canvas) const
{
    return std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) != m_Canvases.end();
}

int32_t CanvasManager::GetRenderOrder(const UI::Canvas& canvas) const
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    return int32_t(it - m_Canvases.begin());
}

void CanvasManager::SortCanvases()
{
    std::sort(m_Canvases.begin(), m_Canvases.end(), &UI::CompareListedCanvases);
}

void CanvasManager::MarkRendererDirty(UI::CanvasRenderer& renderer)
{
    UI::Canvas* canvas = renderer.GetCanvas();
    if (canvas == nullptr)
        return;
    GameObject* go = canvas->GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    m_DirtyRenderers[canvas->GetInstanceID()].insert(&renderer);
}

void CanvasManager::UnmarkRendererDirty(UI::CanvasRenderer& renderer, UI::Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    auto it = m_DirtyRenderers.find(canvas->GetInstanceID());
    if (it == m_DirtyRenderers.end())
        return;
    it->second.erase(&renderer);
    if (it->second.empty())
        m_DirtyRenderers.erase(it);
}

void CanvasManager::DropDirtyRenderers(UI::Canvas& canvas)
{
    m_DirtyRenderers.erase(canvas.GetInstanceID());
}

size_t CanvasManager::GetDirtyRendererCount(UI::Canvas& canvas) const
{
    auto it = m_DirtyRenderers.find(canvas.GetInstanceID());
    return it != m_DirtyRenderers.end() ? it->second.size() : 0;
}

void CanvasManager::SyncDirtyRenderers(UI::Canvas& canvas)
{
    auto it = m_DirtyRenderers.find(canvas.GetInstanceID());
    if (it == m_DirtyRenderers.end())
        return;
    std::set<UI::CanvasRenderer*> renderers;
    renderers.swap(it->second);
    m_DirtyRenderers.erase(it);
    for (UI::CanvasRenderer* renderer : renderers)
        renderer->SyncToCanvas();
}

void CanvasManager::UpdateCanvasRectTransforms()
{
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_Canvases))
        canvas->UpdateCanvasRectTransform(false);
}

void CanvasManager::UpdateCameraPlacements()
{
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_Canvases))
        if (canvas->GetRenderMode() == UI::Canvas::kScreenSpaceCamera)
            canvas->UpdateCameraPlacement();
}

void CanvasManager::WillRenderCanvases()
{
    if (s_WillRenderFunction != nullptr)
        s_WillRenderFunction();
    // The event may have destroyed canvases: the list is read again.
    if (s_Manager != this)
        return;
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_Canvases))
        if (IsListed(*canvas))
            canvas->UpdateBatches(false);
}

void CanvasManager::AddCanvasesToCameras(CameraList list)
{
    GlobalShaders::SetFloat(s_GUIZTestMode, 4.0f);
    RenderManager* cameras = GetRenderManagerPtr();
    if (cameras == nullptr)
        return;
    const RenderManager::CameraList& ids =
        list == kOffscreenCameras ? cameras->GetOffscreenCameras() : cameras->GetOnscreenCameras();
    uint16_t counter = 0;
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_Canvases))
    {
        const UI::Canvas::RenderMode mode = canvas->GetRenderMode();
        if (mode == UI::Canvas::kScreenSpaceOverlay)
            continue;
        const int32_t own = canvas->GetWorldCamera();
        for (int32_t id : ids)
        {
            if (mode == UI::Canvas::kScreenSpaceCamera && id != own)
                continue;
            if (Camera* camera = ResolveCamera(id))
                AddCanvasToCamera(*canvas, camera, counter, false);
        }
    }
}

void CanvasManager::AddCanvasesForCamera(Camera& camera)
{
    GlobalShaders::SetFloat(s_GUIZTestMode, 4.0f);
    uint16_t counter = 0;
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_Canvases))
    {
        const UI::Canvas::RenderMode mode = canvas->GetRenderMode();
        if (mode == UI::Canvas::kWorldSpace ||
            (mode == UI::Canvas::kScreenSpaceCamera && canvas->GetWorldCamera() == camera.GetInstanceID()))
            AddCanvasToCamera(*canvas, &camera, counter, true);
    }
}

void CanvasManager::DrawOverlays(int32_t display)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    int32_t w = 0, h = 0;
    ScreenSize(DisplayExists(display) ? display : 0, w, h);
    device.SetViewport(RectInt{0, 0, w, h});
    int index = 0;
    if (w > 0 && h > 0 && FindBuiltinVectorParam("_ScreenParams", index))
        device.GetBuiltinParamValues().vectors[index] =
            Vector4f(float(w), float(h), 1.0f + 1.0f / float(w), 1.0f + 1.0f / float(h));
    GlobalShaders::SetFloat(s_GUIZTestMode, 8.0f);
    for (UI::Canvas* canvas : dynamic_array<UI::Canvas*>(m_Canvases))
    {
        if (canvas->GetRenderMode() != UI::Canvas::kScreenSpaceOverlay)
            continue;
        int32_t target = canvas->GetTargetDisplay();
        // A target display that does not exist shows on the main display.
        if (!DisplayExists(target))
            target = 0;
        if (target == display)
            DrawOverlayCanvas(*canvas);
    }
}

// ---- Set-up -------------------------------------------------------------------------------

void SetCanvasHookDisplayIndexFunction(CanvasHookDisplayIndexFunction* function)
{
    s_DisplayIndex = function;
}

void InitializeCanvasManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new CanvasManager();
    PlayerLoopCallbacks[kPlayerLoopCanvasEarlyLayout] = &EarlyLayoutHook;
    PlayerLoopCallbacks[kPlayerLoopCanvasLateLayout] = &EarlyLayoutHook;
    PlayerLoopCallbacks[kPlayerLoopCanvasCameraPlacement] = &CameraPlacementHook;
    PlayerLoopCallbacks[kPlayerLoopCanvasWillRender] = &WillRenderHook;
    PlayerLoopCallbacks[kPlayerLoopCanvasOffscreenCameras] = &OffscreenCamerasHook;
    PlayerLoopCallbacks[kPlayerLoopCanvasOnscreenCameras] = &OnscreenCamerasHook;
    PlayerLoopCallbacks[kPlayerLoopCanvasOverlays] = &OverlaysHook;
    GetGlobalCallbacks().beforeStandaloneRender.Register(&StandaloneRenderHook);
    AddGfxDeviceCleanupCallback(&ReleaseAllCanvasBatches);
}

void CleanupCanvasManager()
{
    if (s_Manager == nullptr)
        return;
    RemoveGfxDeviceCleanupCallback(&ReleaseAllCanvasBatches);
    GetGlobalCallbacks().beforeStandaloneRender.Unregister(&StandaloneRenderHook);
    delete s_Manager;
    s_Manager = nullptr;
}

void SetWillRenderCanvasesFunction(CanvasScriptEventFunction* function)
{
    s_WillRenderFunction = function;
}

void PrepareCanvasesForStandaloneRender(Camera& camera)
{
    if (s_Manager == nullptr)
        return;
    s_Manager->UpdateCameraPlacements();
    s_Manager->WillRenderCanvases();
    s_Manager->AddCanvasesForCamera(camera);
}

void RegisterUIModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&UIModuleInitialize);
    modules.m_CleanupHooks.Register(&UIModuleCleanup);
}
