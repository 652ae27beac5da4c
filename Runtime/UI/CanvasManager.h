#pragma once
// CanvasManager: the global ordered list of canvases (every root canvas in use and every nested
// canvas that overrides sorting) with the renderers that have pending changes, and the frame
// work of the UI: the layout steps, the will-render step that batches every canvas, handing the
// camera and world canvases to cameras, and drawing the overlays after each display's cameras.
//
//     InitializeCanvasManager();                       // once, from the canvas class's set-up
//     GetCanvasManager().AddCanvas(canvas);
//     GetCanvasManager().WillRenderCanvases();          // the UI slot of the player loop
//     CleanupCanvasManager();
//
// Main thread only.

#include <cstdint>
#include <map>
#include <set>

#include "Runtime/Core/Containers/dynamic_array.h"

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;
} // namespace UI

class CanvasManager
{
public:
    enum CameraList
    {
        kOffscreenCameras = 0,
        kOnscreenCameras = 1,
    };

    void AddCanvas(UI::Canvas& canvas);
    void RemoveCanvas(UI::Canvas& canvas);
    bool IsListed(const UI::Canvas& canvas) const;
    // Position in the list, or the list's length when not listed.
    int32_t GetRenderOrder(const UI::Canvas& canvas) const;
    void SortCanvases();
    const dynamic_array<UI::Canvas*>& GetListedCanvases() const { return m_Canvases; }

    void MarkRendererDirty(UI::CanvasRenderer& renderer);
    void UnmarkRendererDirty(UI::CanvasRenderer& renderer, UI::Canvas* canvas);
    void DropDirtyRenderers(UI::Canvas& canvas);
    void SyncDirtyRenderers(UI::Canvas& canvas);
    size_t GetDirtyRendererCount(UI::Canvas& canvas) const;

    void UpdateCanvasRectTransforms();
    void UpdateCameraPlacements();
    void WillRenderCanvases();
    void AddCanvasesToCameras(CameraList list);
    void AddCanvasesForCamera(Camera& camera);
    void DrawOverlays(int32_t display);

private:
    dynamic_array<UI::Canvas*> m_Canvases;
    // Ordered by canvas and renderer instance identifier, so syncing is the same on every run.
    std::map<int32_t, std::set<UI::CanvasRenderer*>> m_DirtyRenderers;
};

CanvasManager& GetCanvasManager();
CanvasManager* GetCanvasManagerPtr();
void InitializeCanvasManager();
void CleanupCanvasManager();

// Raises the script side's will-render event (QuellinEngine.Canvas.SendWillRenderCanvases); the
// scripting layer installs it at start-up (null: no script side).
typedef void CanvasScriptEventFunction();
void SetWillRenderCanvasesFunction(CanvasScriptEventFunction* function);

// The display the overlay hook runs for (the hook table's entries take no argument); the player
// installs its render-frame query (null: display 0).
typedef int32_t CanvasHookDisplayIndexFunction();
void SetCanvasHookDisplayIndexFunction(CanvasHookDisplayIndexFunction* function);

// Called before a camera renders outside the camera loop: the UI slot's work, then the camera
// and world canvases for that camera.
void PrepareCanvasesForStandaloneRender(Camera& camera);

// The UI module's life-cycle entries (they do nothing of their own) and the module registration.
void RegisterUIModule();

// The player-loop slot of the early layout step (before the input update).
enum
{
    kPlayerLoopCanvasEarlyLayout = 22,
    kPlayerLoopCanvasLateLayout = 105,
    kPlayerLoopCanvasCameraPlacement = 99,
    kPlayerLoopCanvasWillRender = 100,
    kPlayerLoopCanvasOnscreenCameras = 101,
    kPlayerLoopCanvasOffscreenCameras = 102,
    kPlayerLoopCanvasOverlays = 103,
};
