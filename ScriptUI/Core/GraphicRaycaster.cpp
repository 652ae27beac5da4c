#include "ScriptUI/Core/GraphicRaycaster.h"

#include <algorithm>
#include <cfloat>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Display.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/CanvasGraphicRegistry.h"
#include "ScriptUI/Core/Graphic.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using EventSystems::Alive;

GraphicRaycaster::Statics& GraphicRaycaster::S()
{
    static Statics statics;
    return statics;
}

void GraphicRaycaster::ctor()
{
    m_IgnoreReversedGraphics = true;
    m_BlockingObjects = RaycastBlockers::Nothing;
    m_BlockingMask = -1;
    m_RaycastResults = GraphicList::New();
}

Ref<Canvas> GraphicRaycaster::get_canvas()
{
    if (!Alive(m_Canvas))
        m_Canvas = GetComponent<Canvas>();
    return m_Canvas;
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Ref<Canvas> canvas = get_canvas();
    if (Alive(canvas) && canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_sortingOrder();
    return kLowestPriority;
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Ref<Canvas> canvas = get_canvas();
    if (Alive(canvas) && canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_renderOrder();
    return kLowestPriority;
}

Ref<Camera> GraphicRaycaster::get_eventCamera()
{
    Ref<Canvas> canvas = get_canvas();
    if (!Alive(canvas))
        return nullptr;
    const RenderMode mode = canvas->get_renderMode();
    Ref<Camera> world = canvas->get_worldCamera();
    if (mode == RenderMode::ScreenSpaceOverlay || (mode == RenderMode::ScreenSpaceCamera && !Alive(world)))
        return nullptr;
    return Alive(world) ? world : Camera::get_main();
}

void GraphicRaycaster::CollectHitsOnCanvas(Ref<Canvas> canvas, Ref<Camera> eventCamera, Vector2 point,
                                           Ref<GraphicList> results)
{
    Ref<GraphicList>& sorted = S().s_SortedHits;
    if (sorted.object() == nullptr)
        sorted = GraphicList::New();
    Ref<CanvasGraphicRegistry::GraphicSet> graphics = CanvasGraphicRegistry::GetGraphics(canvas);
    for (int32_t i = 0; i < graphics->get_Count(); ++i)
    {
        Ref<Graphic> graphic = graphics->Get(i);
        if (graphic->get_renderDepth() == -1 || !graphic->get_receivesRaycasts())
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), point, eventCamera))
            continue;
        if (graphic->IsRaycastHit(point, eventCamera))
            sorted->Add(graphic);
    }
    sorted->Sort([](const Ref<Graphic>& a, const Ref<Graphic>& b) {
        const int32_t da = a->get_renderDepth(), db = b->get_renderDepth();
        return da > db ? -1 : (da < db ? 1 : 0);
    });
    for (int32_t i = 0; i < sorted->get_Count(); ++i)
        results->Add(sorted->get_Item(i));
    sorted->Clear();
}

void GraphicRaycaster::Raycast(Ref<EventSystems::PointerEventInfo> eventInfo, Ref<ResultList> results)
{
    Ref<Canvas> canvas = get_canvas();
    if (!Alive(canvas))
        return;
    const Vector2 pointer = eventInfo->get_position();
    Vector3 eventPosition = Display::RelativeMouseAt(Vector3{pointer.x, pointer.y, 0});
    const int32_t displayIndex = canvas->get_targetDisplay();
    if (eventPosition.z != float(displayIndex))
        return;
    if (eventPosition.z == 0)
        eventPosition = Vector3{pointer.x, pointer.y, 0};

    Ref<Camera> camera = get_eventCamera();
    Vector2 viewport;
    if (!Alive(camera))
    {
        float w = float(Screen::get_width()), h = float(Screen::get_height());
        Ref<scriptrt::Array<Ref<Display>>> displays = Display::S().displays;
        if (displayIndex > 0 && displays.object() != nullptr && displayIndex < displays->get_Length())
        {
            w = float(displays->data()[displayIndex]->get_systemWidth());
            h = float(displays->data()[displayIndex]->get_systemHeight());
        }
        viewport = Vector2{eventPosition.x / w, eventPosition.y / h};
    }
    else
    {
        const Vector3 v = camera->ScreenToViewportPoint(eventPosition);
        viewport = Vector2{v.x, v.y};
    }
    if (viewport.x < 0 || viewport.x > 1 || viewport.y < 0 || viewport.y > 1)
        return;

    float hitDistance = FLT_MAX;
    Ray ray{};
    if (Alive(camera))
        ray = camera->ScreenPointToRay(eventPosition);
    const bool overlay = canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay;
    if (!overlay && m_BlockingObjects != RaycastBlockers::Nothing)
    {
        const float reach = Alive(camera) ? camera->get_farClipPlane() - camera->get_nearClipPlane() : 100.0f;
        Ref<EventSystems::PhysicsQueryCache> queries = EventSystems::PhysicsQueryCache::get_shared();
        if ((m_BlockingObjects == RaycastBlockers::Physics3DOnly ||
             m_BlockingObjects == RaycastBlockers::Physics2DAnd3D))
        {
            RaycastHit hit{};
            if (queries->Raycast3D(ray, hit, reach, m_BlockingMask))
                hitDistance = hit.get_distance();
        }
        if ((m_BlockingObjects == RaycastBlockers::Physics2DOnly ||
             m_BlockingObjects == RaycastBlockers::Physics2DAnd3D))
        {
            const Vector3 o = ray.get_origin(), d = ray.get_direction();
            RaycastHit2D hit = queries->Raycast2D(Vector2{o.x, o.y}, Vector2{d.x, d.y}, reach, m_BlockingMask);
            if (Alive(hit.get_collider()))
                hitDistance = reach * hit.get_fraction();
        }
    }

    m_RaycastResults->Clear();
    CollectHitsOnCanvas(canvas, camera, Vector2{eventPosition.x, eventPosition.y}, m_RaycastResults);
    const Vector3 forward{0, 0, 1};
    for (int32_t i = 0; i < m_RaycastResults->get_Count(); ++i)
    {
        Ref<Graphic> graphic = m_RaycastResults->get_Item(i);
        Ref<Transform> transform = graphic->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            const Vector3 facing = transform->get_rotation() * forward;
            const Vector3 viewer = Alive(camera) ? camera->get_transform()->get_rotation() * forward : forward;
            if (Vector3::Dot(viewer, facing) <= 0)
                continue;
        }
        float distance = 0;
        if (Alive(camera) && !overlay)
        {
            const Vector3 f = transform->get_forward();
            distance =
                Vector3::Dot(f, transform->get_position() - ray.get_origin()) / Vector3::Dot(f, ray.get_direction());
            if (distance < 0)
                continue;
        }
        if (distance >= hitDistance)
            continue;
        EventSystems::RaycastResult result{};
        result.m_GameObject = graphic->get_gameObject();
        result.module = Ref<EventSystems::RaycasterBase>(this);
        result.distance = distance;
        result.screenPosition = Vector2{eventPosition.x, eventPosition.y};
        result.index = float(results->get_Count());
        result.depth = graphic->get_renderDepth();
        result.sortingLayer = canvas->get_sortingLayerID();
        result.sortingOrder = canvas->get_sortingOrder();
        results->Add(result);
    }
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::GraphicRaycaster, "QuellinEngine.UI", SCRIPT_PRIVATE_STATIC_FIELD(s_SortedHits),
               SCRIPT_PRIVATE_FIELD(m_IgnoreReversedGraphics, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute,
                                                "ignoreReversedGraphics"_s)),
               SCRIPT_PRIVATE_FIELD(m_BlockingObjects, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute,
                                                "blockingObjects"_s)),
               SCRIPT_PRIVATE_FIELD(m_BlockingMask, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PRIVATE_FIELD(m_Canvas), SCRIPT_PRIVATE_FIELD(m_RaycastResults), SCRIPT_PROPERTY(skipBackFacing),
               SCRIPT_PROPERTY(blockers), SCRIPT_PROPERTY(blockerLayers), SCRIPT_METHOD(CollectHitsOnCanvas),
               SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::Canvas>()));
