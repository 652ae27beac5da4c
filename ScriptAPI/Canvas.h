#pragma once
// QuellinEngine.Canvas: the script side of UI canvases (render mode, camera, scale, sorting,
// the built-in UI materials) and the static will-render event that the native canvas manager
// raises by name once per frame before it batches every canvas; the UI library rebuilds its
// layout and geometry there.
//
//     Canvas::add_willRenderCanvases(scriptrt::Lambda([] { RebuildDirtyGraphics(); }));
//     Ref<Canvas> canvas = gameObject->GetComponent<Canvas>();
//     canvas->set_renderMode(RenderMode::ScreenSpaceOverlay);
//     Canvas::ForceUpdateCanvases();                 // listeners rebuild now
#include "ScriptAPI/Behaviour.h"
#include "scriptrt/Delegate.h"

namespace QuellinEngine
{
class Camera;
class Material;

enum class RenderMode : int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};
SCRIPT_ENUM(RenderMode, "QuellinEngine", ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace);

// Canvas.WillRenderCanvases: no arguments, no result.
SCRIPT_DELEGATE(WillRenderCanvases, "QuellinEngine", void());

class Canvas : public Behaviour
{
    SCRIPT_CLASS(Canvas, Behaviour);

public:
    using WillRenderCanvases = QuellinEngine::WillRenderCanvases;
    struct Statics
    {
        Ref<WillRenderCanvases> willRenderCanvases;
    };
    static Statics& S();

    RenderMode get_renderMode();
    void set_renderMode(RenderMode value);
    bool get_isRootCanvas();
    Ref<Camera> get_worldCamera();
    void set_worldCamera(Ref<Camera> value);
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    void set_planeDistance(float value);
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    Ref<Canvas> get_rootCanvas();
    static Ref<Material> GetDefaultCanvasMaterial();
    static Ref<Material> GetETC1SupportedCanvasMaterial();

    // Lock-free: a handler added or removed from any thread is never lost.
    static void add_willRenderCanvases(Ref<WillRenderCanvases> handler);
    static void remove_willRenderCanvases(Ref<WillRenderCanvases> handler);
    // Raises the event; the native canvas manager calls it by name.
    static void SendWillRenderCanvases();
    static void ForceUpdateCanvases();
};
} // namespace QuellinEngine
