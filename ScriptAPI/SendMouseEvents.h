#pragma once
// QuellinEngine.SendMouseEvents: once per frame, what lies under the pointer through each camera
// (GUI-layer elements, 3D colliders, 2D colliders), and the mouse messages to those game objects'
// scripts from button 0 and the previous frame's hits:
//   OnMouseDown        the button went down over the object
//   OnMouseDrag        each frame it stays down, to the object pressed
//   OnMouseUpAsButton  released over the object pressed (a click), before OnMouseUp
//   OnMouseUp          released, to the object pressed, wherever the pointer is
//   OnMouseEnter, OnMouseOver, OnMouseExit   the pointer arriving, staying, leaving
//
//     SendMouseEvents::DoSendMouseEvents(1);   // the player loop, every frame (render-texture cameras skipped)
//     SendMouseEvents::SetMouseMoved();        // the GUI used the mouse this frame: no camera is tested
//
// Destroyed objects and cameras count as nothing hit. Main thread only.
#include <cstdint>

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Ray.h"
#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
// What one kind of hit found: the object and the camera it was seen through.
struct HitInfo
{
    SCRIPT_STRUCT(HitInfo);
    Ref<GameObject> target;
    Ref<Camera> camera;

    // The message to every script of the target that has a method of that name (none needed).
    void SendMessage(Ref<System::String> name);
    // Both the target and the camera exist.
    static bool op_Implicit(HitInfo exists);
    static bool Compare(HitInfo lhs, HitInfo rhs);
};

class SendMouseEvents : public System::Object
{
    SCRIPT_CLASS(SendMouseEvents, System::Object);

public:
    static constexpr int32_t kHitSlotCount = 3; // 0 GUI-layer elements, 1 3D physics, 2 2D physics

    struct Statics
    {
        bool mouseUsed = false;
        Ref<scriptrt::Array<HitInfo>> lastHit;
        Ref<scriptrt::Array<HitInfo>> mouseDownHit;
        Ref<scriptrt::Array<HitInfo>> currentHit;
        Ref<scriptrt::Array<Ref<Camera>>> cameras;
        Ref<System::String> names[7];
        // Button 0 as read once for a whole dispatch (the input does not change during it).
        bool buttonsRead = false;
        bool buttonDown = false;
        bool buttonHeld = false;
    };
    static Statics& S();

    static void SetMouseMoved();
    static void DoSendMouseEvents(int32_t skipRTCameras);
    static void SendEvents(int32_t slot, HitInfo hit);

    // What the dispatch reads of a camera the pointer is over, in one engine call instead of a
    // getter each: its masks, clip planes and clear flags, and the pointer's screen ray when the
    // event mask is not 0.
    struct CameraState
    {
        Ray ray;
        float nearClipPlane;
        float farClipPlane;
        int32_t eventMask;
        int32_t cullingMask;
        CameraClearFlags clearFlags;
    };
    // What INTERNAL_CALL_ReadCamera answers: nothing when the camera takes no part this frame (it
    // renders into a texture and `skipRTCameras` is not 0, or the pointer lies outside its pixel
    // rectangle), else kTakesPart, with kMayHaveGUILayer unless its game object holds no GUI layer.
    static constexpr int32_t kTakesPart = 1;
    static constexpr int32_t kMayHaveGUILayer = 2;
    static int32_t INTERNAL_CALL_ReadCamera(Ref<Camera> camera, Vector3& mouse, int32_t skipRTCameras,
                                            CameraState& state);

private:
    static void SendSlotEvents(Statics& s, int32_t slot, HitInfo hit);
};
} // namespace QuellinEngine
