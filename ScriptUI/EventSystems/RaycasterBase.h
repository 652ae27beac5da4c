#pragma once
// QuellinEngine.EventSystems raycasters: RaycasterBase finds what lies under a pointer for one
// kind of target and appends its hits; RaycasterRegistry lists the enabled ones in registration
// order for the event system. PhysicsRaycaster hits 3D colliders and Physics2DRaycaster 2D
// colliders from the camera on their object (or the main camera); PhysicsQueryCache holds the
// physics queries the UI library uses.
//
//     cameraObject->AddComponent<PhysicsRaycaster>()->set_eventLayerMask(1 << 8);
#include <cstdint>

#include "ScriptAPI/Ray.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/RaycastHit2D.h"
#include "ScriptUI/EventSystems/EventInfo.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"

namespace QuellinEngine
{
class Camera;
}

namespace QuellinEngine::EventSystems
{
class RaycasterBase : public UIComponentBase
{
    SCRIPT_CLASS(RaycasterBase, UIComponentBase);

public:
    using ResultList = System::Collections::Generic::List<RaycastResult>;
    static constexpr int32_t kLowestPriority = INT32_MIN;

    virtual void Raycast(Ref<PointerEventInfo> eventInfo, Ref<ResultList> results) = 0;
    virtual Ref<Camera> get_eventCamera() = 0;
    // Obsolete: use sortOrderPriority and renderOrderPriority.
    virtual int32_t get_legacyPriority() { return 0; }
    virtual int32_t get_sortOrderPriority() { return kLowestPriority; }
    virtual int32_t get_renderOrderPriority() { return kLowestPriority; }

    void OnEnable() override;
    void OnDisable() override;
    Ref<System::String> ToString() override;
};

class RaycasterRegistry : public System::Object
{
    SCRIPT_CLASS(RaycasterRegistry, System::Object);

public:
    using RaycasterList = System::Collections::Generic::List<Ref<RaycasterBase>>;
    struct Statics
    {
        Ref<RaycasterList> s_Raycasters;
    };
    static Statics& S();

    static void Register(Ref<RaycasterBase> raycaster);
    static void Unregister(Ref<RaycasterBase> raycaster);
    // The list itself, in registration order; callers do not change it.
    static Ref<RaycasterList> All();
};

// The physics queries of the UI library. Quellin's physics script API is linked in, so each is a
// direct call; while a physics module is not running its queries answer "no hit", which every
// caller treats as nothing found.
class PhysicsQueryCache : public System::Object
{
    SCRIPT_CLASS(PhysicsQueryCache, System::Object);

public:
    struct Statics
    {
        Ref<PhysicsQueryCache> s_Shared;
    };
    static Statics& S();
    static Ref<PhysicsQueryCache> get_shared();

    bool Raycast3D(Ray ray, RaycastHit& hit, float distance, int32_t mask);
    Ref<scriptrt::Array<RaycastHit>> RaycastAll3D(Ray ray, float distance, int32_t mask);
    RaycastHit2D Raycast2D(Vector2 origin, Vector2 direction, float distance, int32_t mask);
    Ref<scriptrt::Array<RaycastHit2D>> GetRayIntersectionAll2D(Ray ray, float distance, int32_t mask);
};

class PhysicsRaycaster : public RaycasterBase
{
    SCRIPT_CLASS(PhysicsRaycaster, RaycasterBase);

public:
    void ctor() { m_EventMask = -1; }

    Ref<Camera> get_eventCamera() override;
    // The event camera's depth truncated; 0xFFFFFF without a camera.
    virtual int32_t get_cameraDepth();
    // The camera's culling mask and eventLayerMask; -1 without a camera.
    virtual int32_t get_effectiveLayerMask();
    int32_t get_eventLayerMask() { return m_EventMask; }
    void set_eventLayerMask(int32_t value) { m_EventMask = value; }
    void Raycast(Ref<PointerEventInfo> eventInfo, Ref<ResultList> results) override;

protected:
    // The ray through the pointer and its reach; false without an event camera.
    bool ComputeRay(const Ref<PointerEventInfo>& eventInfo, Ray& ray, float& distance);

private:
    friend struct scriptrt::Reflect<PhysicsRaycaster>;
    Ref<Camera> m_EventCamera;
    int32_t m_EventMask;
};

class Physics2DRaycaster : public PhysicsRaycaster
{
    SCRIPT_CLASS(Physics2DRaycaster, PhysicsRaycaster);

public:
    void Raycast(Ref<PointerEventInfo> eventInfo, Ref<ResultList> results) override;
};
} // namespace QuellinEngine::EventSystems
