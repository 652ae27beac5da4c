#pragma once
// QuellinEngine.UI.GraphicRaycaster ("Event/Graphic Raycaster"): which graphics of the canvas on
// its object lie under a pointer, topmost drawn first. It can drop graphics facing away from the
// viewer and graphics hidden behind 2D or 3D colliders.
//
//     Ref<GraphicRaycaster> raycaster = canvasObject->AddComponent<GraphicRaycaster>();
//     raycaster->set_blockers(GraphicRaycaster::RaycastBlockers::Physics3DOnly);
#include <cstdint>

#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine
{
class Canvas;
}

namespace QuellinEngine::UI
{
class Graphic;

enum class RaycastBlockers : int32_t
{
    Nothing = 0,
    Physics2DOnly = 1,
    Physics3DOnly = 2,
    Physics2DAnd3D = 3,
};
SCRIPT_ENUM(RaycastBlockers, "QuellinEngine.UI", Nothing, Physics2DOnly, Physics3DOnly, Physics2DAnd3D);

class GraphicRaycaster : public EventSystems::RaycasterBase
{
    SCRIPT_CLASS(GraphicRaycaster, EventSystems::RaycasterBase);

public:
    using GraphicList = System::Collections::Generic::List<Ref<Graphic>>;
    struct Statics
    {
        Ref<GraphicList> s_SortedHits;
    };
    static Statics& S();

    void ctor();

    bool get_skipBackFacing() { return m_IgnoreReversedGraphics; }
    void set_skipBackFacing(bool value) { m_IgnoreReversedGraphics = value; }
    RaycastBlockers get_blockers() { return m_BlockingObjects; }
    void set_blockers(RaycastBlockers value) { m_BlockingObjects = value; }
    int32_t get_blockerLayers() { return m_BlockingMask; }
    void set_blockerLayers(int32_t value) { m_BlockingMask = value; }

    int32_t get_sortOrderPriority() override;
    int32_t get_renderOrderPriority() override;
    Ref<Camera> get_eventCamera() override;
    void Raycast(Ref<EventSystems::PointerEventInfo> eventInfo, Ref<ResultList> results) override;

    // Appends the canvas's graphics under `point`, topmost first; does not clear `results`.
    static void CollectHitsOnCanvas(Ref<Canvas> canvas, Ref<Camera> eventCamera, Vector2 point,
                                    Ref<GraphicList> results);

private:
    friend struct scriptrt::Reflect<GraphicRaycaster>;
    Ref<Canvas> get_canvas();

    bool m_IgnoreReversedGraphics;
    RaycastBlockers m_BlockingObjects;
    int32_t m_BlockingMask;
    Ref<Canvas> m_Canvas;
    Ref<GraphicList> m_RaycastResults;
};
} // namespace QuellinEngine::UI
