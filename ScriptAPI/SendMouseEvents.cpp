#include "ScriptAPI/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "ScriptAPI/Component.h"
#include "ScriptAPI/GUIElement.h"
#include "ScriptAPI/GUILayer.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/RenderTexture.h"
#include "scriptrt/ICall.h"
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

static_assert(sizeof(SendMouseEvents::CameraState) == 44, "the engine side's layout");

int32_t SendMouseEvents::INTERNAL_CALL_ReadCamera(Ref<Camera> camera, Vector3& mouse, int32_t skipRTCameras,
                                                  CameraState& state)
{
    return SCRIPT_ICALL("QuellinEngine.SendMouseEvents::INTERNAL_CALL_ReadCamera(QuellinEngine.Camera,"
                        "QuellinEngine.Vector3&,System.Int32,QuellinEngine.SendMouseEvents/CameraState&)",
                        int32_t(Camera*, Vector3*, int32_t, CameraState*))(camera.get(), &mouse, skipRTCameras, &state);
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    Statics& s = S();
    Vector3 mouse = Input::get_mousePosition();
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
            // Render-texture cameras (when skipped) and cameras the pointer is not over take no part.
            CameraState state;
            const int32_t read = INTERNAL_CALL_ReadCamera(camera, mouse, skipRTCameras, state);
            if ((read & kTakesPart) == 0)
                continue;

            // A camera whose game object holds no GUI layer would find none.
            Ref<GUILayer> layer = (read & kMayHaveGUILayer) != 0 ? camera->GetComponent<GUILayer>() : nullptr;
            if (layer != nullptr)
            {
                Ref<GUIElement> element = layer->HitTest(mouse);
                if (element != nullptr)
                    current[0] = HitInfo{element->get_gameObject(), camera};
                else
                    current[0] = HitInfo{};
            }
            const int32_t eventMask = state.eventMask;
            if (eventMask == 0)
                continue;

            const Ray& ray = state.ray;
            const float z = ray.get_direction().z;
            const float distance = Mathf::Approximately(0.0f, z)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((state.farClipPlane - state.nearClipPlane) / z);
            const int32_t mask = state.cullingMask & eventMask;
            const CameraClearFlags clear = state.clearFlags;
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
        SendSlotEvents(s, slot, current[slot]);
    s.buttonsRead = false;
    s.mouseUsed = false;
}

void SendMouseEvents::SendEvents(int32_t slot, HitInfo hit)
{
    SendSlotEvents(S(), slot, hit);
}

// `hit` is a copy: a receiver may run a dispatch of its own, which rewrites the frame's hits. The
// slot's pressed and last hits are read again after every message, for the same reason (the
// arrays themselves are made once and never replaced).
void SendMouseEvents::SendSlotEvents(Statics& s, int32_t slot, HitInfo hit)
{
    const bool down = s.buttonsRead ? s.buttonDown : Input::GetMouseButtonDown(0);
    const bool held = s.buttonsRead ? s.buttonHeld : Input::GetMouseButton(0);
    HitInfo& pressed = (*s.mouseDownHit)[slot];
    HitInfo& last = (*s.lastHit)[slot];
    if (down)
    {
        if (HitInfo::op_Implicit(hit))
        {
            pressed = hit;
            pressed.SendMessage(s.names[kMouseDown]);
        }
    }
    else if (held)
    {
        if (HitInfo::op_Implicit(pressed))
            pressed.SendMessage(s.names[kMouseDrag]);
    }
    else if (HitInfo::op_Implicit(pressed))
    {
        if (HitInfo::Compare(hit, pressed))
            pressed.SendMessage(s.names[kMouseUpAsButton]);
        pressed.SendMessage(s.names[kMouseUp]);
        pressed = HitInfo{};
    }

    if (HitInfo::Compare(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            hit.SendMessage(s.names[kMouseOver]);
    }
    else
    {
        if (HitInfo::op_Implicit(last))
            last.SendMessage(s.names[kMouseExit]);
        if (HitInfo::op_Implicit(hit))
        {
            hit.SendMessage(s.names[kMouseEnter]);
            hit.SendMessage(s.names[kMouseOver]);
        }
    }
    last = hit;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::HitInfo, "QuellinEngine", SCRIPT_FIELD(target), SCRIPT_FIELD(camera),
               SCRIPT_METHOD(SendMessage), SCRIPT_METHOD(op_Implicit), SCRIPT_METHOD(Compare));
SCRIPT_REFLECT(QuellinEngine::SendMouseEvents, "QuellinEngine", SCRIPT_METHOD(SetMouseMoved),
               SCRIPT_METHOD(DoSendMouseEvents), SCRIPT_METHOD(SendEvents));
