#include "ScriptAPI/Canvas.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Material.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Threading.h"

namespace QuellinEngine
{
Canvas::Statics& Canvas::S()
{
    static Statics statics;
    return statics;
}

RenderMode Canvas::get_renderMode()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_renderMode()", RenderMode(Canvas*))(this);
}
void Canvas::set_renderMode(RenderMode value)
{
    SCRIPT_ICALL("QuellinEngine.Canvas::set_renderMode(QuellinEngine.RenderMode)", void(Canvas*, RenderMode))
    (this, value);
}
bool Canvas::get_isRootCanvas()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_isRootCanvas()", bool(Canvas*))(this);
}
Ref<Camera> Canvas::get_worldCamera()
{
    return Ref<Camera>(SCRIPT_ICALL("QuellinEngine.Canvas::get_worldCamera()", Camera * (Canvas*))(this));
}
void Canvas::set_worldCamera(Ref<Camera> value)
{
    SCRIPT_ICALL("QuellinEngine.Canvas::set_worldCamera(QuellinEngine.Camera)", void(Canvas*, Camera*))
    (this, value.get());
}
float Canvas::get_scaleFactor()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_scaleFactor()", float(Canvas*))(this);
}
void Canvas::set_scaleFactor(float value)
{
    SCRIPT_ICALL("QuellinEngine.Canvas::set_scaleFactor(System.Single)", void(Canvas*, float))(this, value);
}
float Canvas::get_referencePixelsPerUnit()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_referencePixelsPerUnit()", float(Canvas*))(this);
}
void Canvas::set_referencePixelsPerUnit(float value)
{
    SCRIPT_ICALL("QuellinEngine.Canvas::set_referencePixelsPerUnit(System.Single)", void(Canvas*, float))(this, value);
}
bool Canvas::get_pixelPerfect()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_pixelPerfect()", bool(Canvas*))(this);
}
void Canvas::set_planeDistance(float value)
{
    SCRIPT_ICALL("QuellinEngine.Canvas::set_planeDistance(System.Single)", void(Canvas*, float))(this, value);
}
int32_t Canvas::get_renderOrder()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_renderOrder()", int32_t(Canvas*))(this);
}
bool Canvas::get_overrideSorting()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_overrideSorting()", bool(Canvas*))(this);
}
void Canvas::set_overrideSorting(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Canvas::set_overrideSorting(System.Boolean)", void(Canvas*, bool))(this, value);
}
int32_t Canvas::get_sortingOrder()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_sortingOrder()", int32_t(Canvas*))(this);
}
void Canvas::set_sortingOrder(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Canvas::set_sortingOrder(System.Int32)", void(Canvas*, int32_t))(this, value);
}
int32_t Canvas::get_targetDisplay()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_targetDisplay()", int32_t(Canvas*))(this);
}
int32_t Canvas::get_sortingLayerID()
{
    return SCRIPT_ICALL("QuellinEngine.Canvas::get_sortingLayerID()", int32_t(Canvas*))(this);
}
void Canvas::set_sortingLayerID(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Canvas::set_sortingLayerID(System.Int32)", void(Canvas*, int32_t))(this, value);
}
Ref<Canvas> Canvas::get_rootCanvas()
{
    return Ref<Canvas>(SCRIPT_ICALL("QuellinEngine.Canvas::get_rootCanvas()", Canvas * (Canvas*))(this));
}
Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    return Ref<Material>(SCRIPT_ICALL("QuellinEngine.Canvas::GetDefaultCanvasMaterial()", Material * ())());
}
Ref<Material> Canvas::GetETC1SupportedCanvasMaterial()
{
    return Ref<Material>(SCRIPT_ICALL("QuellinEngine.Canvas::GetETC1SupportedCanvasMaterial()", Material * ())());
}

void Canvas::add_willRenderCanvases(Ref<WillRenderCanvases> handler)
{
    Ref<WillRenderCanvases>& field = S().willRenderCanvases;
    Ref<WillRenderCanvases> seen = field;
    for (;;)
    {
        Ref<WillRenderCanvases> combined = WillRenderCanvases::Combine(seen, handler);
        Ref<WillRenderCanvases> previous = System::Threading::Interlocked::CompareExchange(field, combined, seen);
        if (previous.object() == seen.get())
            return;
        seen = previous;
    }
}

void Canvas::remove_willRenderCanvases(Ref<WillRenderCanvases> handler)
{
    Ref<WillRenderCanvases>& field = S().willRenderCanvases;
    Ref<WillRenderCanvases> seen = field;
    for (;;)
    {
        Ref<WillRenderCanvases> removed = WillRenderCanvases::Remove(seen, handler);
        Ref<WillRenderCanvases> previous = System::Threading::Interlocked::CompareExchange(field, removed, seen);
        if (previous.object() == seen.get())
            return;
        seen = previous;
    }
}

void Canvas::SendWillRenderCanvases()
{
    Ref<WillRenderCanvases> handlers = S().willRenderCanvases;
    if (handlers.object() != nullptr)
        handlers->Invoke();
}

void Canvas::ForceUpdateCanvases()
{
    SendWillRenderCanvases();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Canvas, "QuellinEngine", SCRIPT_STATIC_FIELD(willRenderCanvases),
               SCRIPT_PROPERTY(renderMode), SCRIPT_PROPERTY(isRootCanvas), SCRIPT_PROPERTY(worldCamera),
               SCRIPT_PROPERTY(scaleFactor), SCRIPT_PROPERTY(referencePixelsPerUnit), SCRIPT_PROPERTY(pixelPerfect),
               SCRIPT_PROPERTY(planeDistance), SCRIPT_PROPERTY(renderOrder), SCRIPT_PROPERTY(overrideSorting),
               SCRIPT_PROPERTY(sortingOrder), SCRIPT_PROPERTY(targetDisplay), SCRIPT_PROPERTY(sortingLayerID),
               SCRIPT_PROPERTY(rootCanvas), SCRIPT_METHOD(GetDefaultCanvasMaterial),
               SCRIPT_METHOD(GetETC1SupportedCanvasMaterial), SCRIPT_METHOD(add_willRenderCanvases),
               SCRIPT_METHOD(remove_willRenderCanvases), SCRIPT_METHOD(SendWillRenderCanvases),
               SCRIPT_METHOD(ForceUpdateCanvases));
