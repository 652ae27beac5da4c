#include <algorithm>
#include <cmath>
#include <string>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/EventSystems/RaycasterBase.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::EventSystems
{
namespace
{

std::string NameOf(const Ref<QuellinEngine::Object>& object)
{
    return Alive(object) ? object->get_name()->ToUTF8() : std::string("null");
}
} // namespace

void RaycasterBase::OnEnable()
{
    UIComponentBase::OnEnable();
    RaycasterRegistry::Register(Ref<RaycasterBase>(this));
}

void RaycasterBase::OnDisable()
{
    RaycasterRegistry::Unregister(Ref<RaycasterBase>(this));
    UIComponentBase::OnDisable();
}

Ref<System::String> RaycasterBase::ToString()
{
    std::string text = "Name: " + NameOf(get_gameObject()) + "\n";
    text += "eventCamera: " + NameOf(get_eventCamera()) + "\n";
    text += "sortOrderPriority: " + std::to_string(get_sortOrderPriority()) + "\n";
    text += "renderOrderPriority: " + std::to_string(get_renderOrderPriority());
    return System::String::FromUTF8(text);
}

RaycasterRegistry::Statics& RaycasterRegistry::S()
{
    static Statics statics;
    return statics;
}

Ref<RaycasterRegistry::RaycasterList> RaycasterRegistry::All()
{
    Ref<RaycasterList>& list = S().s_Raycasters;
    if (list.object() == nullptr)
        list = RaycasterList::New();
    return list;
}

void RaycasterRegistry::Register(Ref<RaycasterBase> raycaster)
{
    Ref<RaycasterList> list = All();
    if (!list->Contains(raycaster))
        list->Add(raycaster);
}

void RaycasterRegistry::Unregister(Ref<RaycasterBase> raycaster)
{
    All()->Remove(raycaster);
}

PhysicsQueryCache::Statics& PhysicsQueryCache::S()
{
    static Statics statics;
    return statics;
}

Ref<PhysicsQueryCache> PhysicsQueryCache::get_shared()
{
    if (S().s_Shared.object() == nullptr)
        S().s_Shared = PhysicsQueryCache::New();
    return S().s_Shared;
}

bool PhysicsQueryCache::Raycast3D(Ray ray, RaycastHit& hit, float distance, int32_t mask)
{
    return Physics::Raycast(ray, hit, distance, mask);
}

Ref<scriptrt::Array<RaycastHit>> PhysicsQueryCache::RaycastAll3D(Ray ray, float distance, int32_t mask)
{
    return Physics::RaycastAll(ray, distance, mask);
}

RaycastHit2D PhysicsQueryCache::Raycast2D(Vector2 origin, Vector2 direction, float distance, int32_t mask)
{
    return Physics2D::Raycast(origin, direction, distance, mask);
}

Ref<scriptrt::Array<RaycastHit2D>> PhysicsQueryCache::GetRayIntersectionAll2D(Ray ray, float distance, int32_t mask)
{
    return Physics2D::GetRayIntersectionAll(ray, distance, mask);
}

Ref<Camera> PhysicsRaycaster::get_eventCamera()
{
    if (!Alive(m_EventCamera))
        m_EventCamera = GetComponent<Camera>();
    if (Alive(m_EventCamera))
        return m_EventCamera;
    return Camera::get_main();
}

int32_t PhysicsRaycaster::get_cameraDepth()
{
    Ref<Camera> camera = get_eventCamera();
    return Alive(camera) ? int32_t(camera->get_depth()) : 0xFFFFFF;
}

int32_t PhysicsRaycaster::get_effectiveLayerMask()
{
    Ref<Camera> camera = get_eventCamera();
    return Alive(camera) ? (camera->get_cullingMask() & m_EventMask) : -1;
}

bool PhysicsRaycaster::ComputeRay(const Ref<PointerEventInfo>& eventInfo, Ray& ray, float& distance)
{
    Ref<Camera> camera = get_eventCamera();
    if (!Alive(camera))
        return false;
    const Vector2 p = eventInfo->get_position();
    ray = camera->ScreenPointToRay(Vector3{p.x, p.y, 0});
    distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
    return true;
}

void PhysicsRaycaster::Raycast(Ref<PointerEventInfo> eventInfo, Ref<ResultList> results)
{
    Ray ray;
    float distance = 0;
    if (!ComputeRay(eventInfo, ray, distance))
        return;
    Ref<PhysicsQueryCache> queries = PhysicsQueryCache::get_shared();
    Ref<scriptrt::Array<RaycastHit>> hits = queries->RaycastAll3D(ray, distance, get_effectiveLayerMask());
    if (hits.object() == nullptr)
        return;
    const int32_t count = hits->get_Length();
    RaycastHit* data = hits->data();
    if (count > 1)
        std::sort(data, data + count,
                  [](const RaycastHit& a, const RaycastHit& b) { return a.get_distance() < b.get_distance(); });
    for (int32_t i = 0; i < count; ++i)
    {
        RaycastResult result{};
        result.m_GameObject = data[i].get_collider()->get_gameObject();
        result.module = Ref<RaycasterBase>(this);
        result.distance = data[i].get_distance();
        result.worldPosition = data[i].get_point();
        result.worldNormal = data[i].get_normal();
        result.screenPosition = eventInfo->get_position();
        result.index = float(results->get_Count());
        results->Add(result);
    }
}

void Physics2DRaycaster::Raycast(Ref<PointerEventInfo> eventInfo, Ref<ResultList> results)
{
    Ray ray;
    float distance = 0;
    if (!ComputeRay(eventInfo, ray, distance))
        return;
    Ref<PhysicsQueryCache> queries = PhysicsQueryCache::get_shared();
    Ref<scriptrt::Array<RaycastHit2D>> hits = queries->GetRayIntersectionAll2D(ray, distance, get_effectiveLayerMask());
    if (hits.object() == nullptr)
        return;
    const Vector3 eye = get_eventCamera()->get_transform()->get_position();
    for (int32_t i = 0; i < hits->get_Length(); ++i)
    {
        const RaycastHit2D& hit = hits->data()[i];
        Ref<Collider2D> collider = hit.get_collider();
        if (!Alive(collider))
            continue;
        Ref<GameObject> object = collider->get_gameObject();
        Ref<Renderer> renderer = object->GetComponent<Renderer>();
        RaycastResult result{};
        result.m_GameObject = object;
        result.module = Ref<RaycasterBase>(this);
        const Vector2 point = hit.get_point(), normal = hit.get_normal();
        const float dx = point.x - eye.x, dy = point.y - eye.y, dz = -eye.z;
        result.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        result.worldPosition = Vector3{point.x, point.y, 0};
        result.worldNormal = Vector3{normal.x, normal.y, 0};
        result.screenPosition = eventInfo->get_position();
        result.index = float(results->get_Count());
        if (Alive(renderer))
        {
            result.sortingLayer = renderer->get_sortingLayerID();
            result.sortingOrder = renderer->get_sortingOrder();
        }
        results->Add(result);
    }
}
} // namespace QuellinEngine::EventSystems

SCRIPT_REFLECT(QuellinEngine::EventSystems::RaycasterBase, "QuellinEngine.EventSystems", SCRIPT_METHOD(Raycast),
               SCRIPT_PROPERTY(eventCamera), SCRIPT_PROPERTY(legacyPriority), SCRIPT_PROPERTY(sortOrderPriority),
               SCRIPT_PROPERTY(renderOrderPriority));
SCRIPT_REFLECT(QuellinEngine::EventSystems::RaycasterRegistry, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_STATIC_FIELD(s_Raycasters), SCRIPT_METHOD(Register), SCRIPT_METHOD(Unregister),
               SCRIPT_METHOD(All));
SCRIPT_REFLECT(QuellinEngine::EventSystems::PhysicsQueryCache, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_STATIC_FIELD(s_Shared), SCRIPT_PROPERTY(shared));
SCRIPT_REFLECT(QuellinEngine::EventSystems::PhysicsRaycaster, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_FIELD(m_EventCamera),
               SCRIPT_PRIVATE_FIELD(m_EventMask, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PROPERTY(cameraDepth), SCRIPT_PROPERTY(effectiveLayerMask), SCRIPT_PROPERTY(eventLayerMask),
               SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::Camera>()));
SCRIPT_REFLECT(QuellinEngine::EventSystems::Physics2DRaycaster, "QuellinEngine.EventSystems",
               SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::Camera>()));
