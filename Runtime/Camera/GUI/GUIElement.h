#pragma once
// The legacy screen-space GUI: elements (GUITexture, ...) placed by their transforms in viewport
// units, and the GUILayer behaviour on a camera that draws them over the camera's image and finds
// the element under a screen point. Elements belong to no camera: every enabled element is kept in
// one process-wide registry, and each camera with an enabled GUILayer draws the registered elements
// whose game-object layer its culling mask includes, in ascending local z (larger z on top).
//
//     go->AddComponent<GUITexture>()->SetTexture(logo);      // registered at the next GUI render
//     cameraObject->AddComponent<GUILayer>();                 // draws after the camera each frame
//     GUIElement* hit = layer->HitTest(Vector2f(mouseX, mouseY));
//
// Enabling or disabling an element only queues the change; the next GUI layer render applies the
// queue in call order, so hit tests see the registry as of the last render. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

class Camera;
class GlobalShaderState;

class GUIElement : public Behaviour
{
    QUELLIN_OBJECT_CLASS(GUIElement, Behaviour)
public:
    GUIElement(MemLabelIdentifier label, ObjectCreationMode mode);

    // Draws the element; `cameraRect` is the camera's pixel rectangle.
    virtual void Render(const Rectf& cameraRect, GlobalShaderState& state) = 0;
    // The element's rectangle in screen pixels for a camera rectangle of that size.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Whether the point lies in the element's screen rectangle (left and bottom edges inclusive).
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    // Queue the registry change; the set itself changes at the next GUI layer render.
    void AddToManager() override;
    void RemoveFromManager() override;
};

class GUILayer : public Behaviour
{
    QUELLIN_OBJECT_CLASS(GUILayer, Behaviour)
public:
    GUILayer(MemLabelIdentifier label, ObjectCreationMode mode);

    // The camera drives the layer; it joins no manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the queued registry changes, then draws every member on a layer of `cullingMask` in
    // ascending local z, with sRGB writes off.
    static void RenderGUILayer(uint32_t cullingMask, GlobalShaderState& state, const Rectf& cameraRect);
    // The topmost element under the screen point (x, y) for the camera on this game object, or
    // null: outside the camera's viewport, no element there, or no camera on the game object.
    // Elements on layer 2 never receive hits.
    GUIElement* HitTest(const Vector2f& screenPosition);

    static void InitializeClass();
    static void CleanupClass();
};

// The camera's GUI step: an enabled GUILayer on the camera's game object draws with the camera's
// culling mask and pixel rectangle.
void RenderCameraGUILayer(Camera& camera);

// The registry, for the camera's render and for tests.
void ApplyGUIElementChanges();
// Members in ascending instance ID (as of the last apply).
std::vector<int32_t> GetGUIElementMembers();
size_t GetPendingGUIElementChangeCount();
// Empties the registry and its queue (class clean-up and tests).
void ClearGUIElementRegistry();

void RegisterClass_GUIElement();
void RegisterClass_GUILayer();
