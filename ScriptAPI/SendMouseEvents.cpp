#include "ScriptAPI/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "ScriptAPI/Component.h"
#include "ScriptAPI/GUIElement.h"
#include "ScriptAPI/GUILayer.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RenderTexture.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
enum MessageName
{
    kMouseDown,
    kMouseUpAsButton,
    kMouseUp,
    kMouseDrag,
    kMouseOver,
    kMouseExit,
    kMouseEnter,
};
} // namespace

void HitInfo::SendMessage(Ref<System::String> name)
{
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

bool HitInfo::op_Implicit(HitInfo exists)
{
    return exists.target != nullptr && exists.camera != nullptr;
}

bool HitInfo::Compare(HitInfo lhs, HitInfo rhs)
{
    return Object::op_Equality(lhs.target, rhs.target) && Object::op_Equality(lhs.camera, rhs.camera);
}

namespace
{
// Made once, out of line: the accessor every dispatch calls stays a guard test.
[[gnu::noinline, gnu::cold]] SendMouseEvents::Statics MakeStatics()
{
    SendMouseEvents::Statics statics;
    statics.lastHit = scriptrt::Array<HitInfo>::New(SendMouseEvents::kHitSlotCount);
    statics.mouseDownHit = scriptrt::Array<HitInfo>::New(SendMouseEvents::kHitSlotCount);
    statics.currentHit = scriptrt::Array<HitInfo>::New(SendMouseEvents::kHitSlotCount);
    const char* const names[7] = {"OnMouseDown", "OnMouseUpAsButton", "OnMouseUp",   "OnMouseDrag",
                                  "OnMouseOver", "OnMouseExit",       "OnMouseEnter"};
    for (int i = 0; i < 7; ++i)
        statics.names[i] = System::String::FromUTF8(names[i]);
    return statics;
}
} // namespace

SendMouseEvents::Statics& SendMouseEvents::S()
{
    static Statics s = MakeStatics();
    return s;
}

void SendMouseEvents::SetMouseMoved()
{
    S().mouseUsed = true;
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    Statics& s = S();
    const Vector3 mouse = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    if (s.cameras == nullptr || s.cameras->get_Length() != count)
        s.cameras = scriptrt::Array<Ref<Camera>>::New(count);
    Camera::GetAllCameras(s.cameras);
    scriptrt::Array<HitInfo>& current = *s.currentHit;
    for (int32_t i = 0; i < kHitSlotCount; ++i)
        current[i] = HitInfo{};

    if (!s.mouseUsed)
    {
        scriptrt::Array<Ref<Camera>>& cameras = *s.cameras;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Camera> camera = cameras[i];
            if (camera == nullptr)
                continue;
            if (skipRTCameras != 0 && camera->get_targetTexture() != nullptr)
                continue;
            const Rect rect = camera->get_pixelRect();
            if (!(mouse.x >= rect.get_x() && mouse.x < rect.get_x() + rect.get_width() && mouse.y >= rect.get_y() &&
                  mouse.y < rect.get_y() + rect.get_height()))
                continue;

            Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
            if (layer != nullptr)
            {
                Ref<GUIElement> element = layer->HitTest(mouse);
                if (element != nullptr)
                    current[0] = HitInfo{element->get_gameObject(), camera};
                else
                    current[0] = HitInfo{};
            }
            const int32_t eventMask = camera->get_eventMask();
            if (eventMask == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(mouse);
            const float z = ray.get_direction().z;
            const float distance = Mathf::Approximately(0.0f, z)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
            const int32_t mask = camera->get_cullingMask() & eventMask;
            const CameraClearFlags clear = camera->get_clearFlags();
            const bool paintsBackground = clear == CameraClearFlags::Skybox || clear == CameraClearFlags::SolidColor;

            Ref<GameObject> hit3D = camera->RaycastTry(ray, distance, mask);
            if (hit3D != nullptr)
                current[1] = HitInfo{hit3D, camera};
            else if (paintsBackground)
                current[1] = HitInfo{};

            Ref<GameObject> hit2D = camera->RaycastTry2D(ray, distance, mask);
            if (hit2D != nullptr)
                current[2] = HitInfo{hit2D, camera};
            else if (paintsBackground)
                current[2] = HitInfo{};
        }
    }
    s.buttonDown = Input::GetMouseButtonDown(0);
    s.buttonHeld = Input::GetMouseButton(0);
    s.buttonsRead = true;
    for (int32_t slot = 0; slot < kHitSlotCount; ++slot)
        SendEvents(slot, current[slot]);
    s.buttonsRead = false;
    s.mouseUsed = false;
}

void SendMouseEvents::SendEvents(int32_t slot, HitInfo hit)
{
    Statics& s = S();
    const bool down = s.buttonsRead ? s.buttonDown : Input::GetMouseButtonDown(0);
    const bool held = s.buttonsRead ? s.buttonHeld : Input::GetMouseButton(0);
    scriptrt::Array<HitInfo>& pressed = *s.mouseDownHit;
    scriptrt::Array<HitInfo>& last = *s.lastHit;
    if (down)
    {
        if (HitInfo::op_Implicit(hit))
        {
            pressed[slot] = hit;
            pressed[slot].SendMessage(s.names[kMouseDown]);
        }
    }
    else if (held)
    {
        if (HitInfo::op_Implicit(pressed[slot]))
            pressed[slot].SendMessage(s.names[kMouseDrag]);
    }
    else if (HitInfo::op_Implicit(pressed[slot]))
    {
        if (HitInfo::Compare(hit, pressed[slot]))
            pressed[slot].SendMessage(s.names[kMouseUpAsButton]);
        pressed[slot].SendMessage(s.names[kMouseUp]);
        pressed[slot] = HitInfo{};
    }

    if (HitInfo::Compare(hit, last[slot]))
    {
        if (HitInfo::op_Implicit(hit))
            hit.SendMessage(s.names[kMouseOver]);
    }
    else
    {
        if (HitInfo::op_Implicit(last[slot]))
            last[slot].SendMessage(s.names[kMouseExit]);
        if (HitInfo::op_Implicit(hit))
        {
            hit.SendMessage(s.names[kMouseEnter]);
            hit.SendMessage(s.names[kMouseOver]);
        }
    }
    last[slot] = hit;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::HitInfo, "QuellinEngine", SCRIPT_FIELD(target), SCRIPT_FIELD(camera),
               SCRIPT_METHOD(SendMessage), SCRIPT_METHOD(op_Implicit), SCRIPT_METHOD(Compare));
SCRIPT_REFLECT(QuellinEngine::SendMouseEvents, "QuellinEngine", SCRIPT_METHOD(SetMouseMoved),
               SCRIPT_METHOD(DoSendMouseEvents), SCRIPT_METHOD(SendEvents));
