#pragma once
// QuellinEngine.UI.CanvasGraphicRegistry: which graphics belong to which canvas, so that a
// graphic raycaster tests only the graphics of its own canvas. Graphics register under their
// owning canvas when enabled or moved and leave when disabled or before their parent changes; a
// canvas keeps its (possibly empty) entry once it had one. Main thread only.
//
//     CanvasGraphicRegistry::AddGraphic(canvas, graphic);     // none or destroyed canvas: nothing
//     Ref<OrderedHashList<Ref<Graphic>>> listed = CanvasGraphicRegistry::GetGraphics(canvas);
#include "ScriptUI/Core/OrderedHashList.h"

namespace QuellinEngine
{
class Canvas;
}

namespace QuellinEngine::UI
{
class Graphic;

class CanvasGraphicRegistry : public System::Object
{
    SCRIPT_CLASS(CanvasGraphicRegistry, System::Object);

public:
    using GraphicSet = OrderedHashList<Ref<Graphic>>;
    using GraphicMap = System::Collections::Generic::Dictionary<Ref<Canvas>, Ref<GraphicSet>>;
    struct Statics
    {
        Ref<CanvasGraphicRegistry> s_Instance;
        Ref<GraphicSet> s_EmptyList;
    };
    static Statics& S();

    static Ref<CanvasGraphicRegistry> GetInstance();
    static void AddGraphic(Ref<Canvas> c, Ref<Graphic> graphic);
    static void RemoveGraphic(Ref<Canvas> c, Ref<Graphic> graphic);
    // Read-only for the caller: the canvas's set, or one shared empty list.
    static Ref<GraphicSet> GetGraphics(Ref<Canvas> canvas);

    void ctor();

private:
    Ref<GraphicMap> m_Graphics;
};
} // namespace QuellinEngine::UI
