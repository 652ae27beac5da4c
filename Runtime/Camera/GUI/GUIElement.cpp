// GUI elements, their process-wide registry and the camera GUI layer that draws and hit-tests them.
#include "Runtime/Camera/GUI/GUIElement.h"

#include <algorithm>
#include <limits>
#include <set>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(GUIElement, 133, "")
IMPLEMENT_OBJECT_CLASS_FULL(GUILayer, 92, "", false, &GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass)

namespace
{
// Game-object layer whose elements are drawn but never hit.
constexpr uint32_t kIgnoreHitLayerBit = 1u << 2;

struct PendingChange
{
    bool add;
    int32_t instanceID;
};

struct GUIElementRegistry
{
    std::set<int32_t> members;
    std::vector<PendingChange> pending;
};

GUIElementRegistry& Registry()
{
    static GUIElementRegistry s_Registry;
    return s_Registry;
}

GUIElement* ResolveElement(int32_t instanceID)
{
    return dynamic_cast<GUIElement*>(Object::IDToPointer(instanceID));
}

float LocalZ(GUIElement& element)
{
    GameObject* go = element.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

uint32_t LayerBit(GUIElement& element)
{
    GameObject* go = element.GetGameObjectPtr();
    return go != nullptr ? go->GetLayerMask() : 1u;
}
} // namespace

// ==== Registry ===================================================================================

void ApplyGUIElementChanges()
{
    GUIElementRegistry& registry = Registry();
    for (const PendingChange& change : registry.pending)
    {
        if (change.add)
            registry.members.insert(change.instanceID);
        else
            registry.members.erase(change.instanceID);
    }
    registry.pending.clear();
}

std::vector<int32_t> GetGUIElementMembers()
{
    const GUIElementRegistry& registry = Registry();
    return std::vector<int32_t>(registry.members.begin(), registry.members.end());
}

size_t GetPendingGUIElementChangeCount()
{
    return Registry().pending.size();
}

void ClearGUIElementRegistry()
{
    GUIElementRegistry& registry = Registry();
    registry.members.clear();
    registry.pending.clear();
    registry.pending.shrink_to_fit();
}

// ==== GUIElement =================================================================================

GUIElement::GUIElement(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void GUIElement::AddToManager()
{
    Registry().pending.push_back({true, GetInstanceID()});
}

void GUIElement::RemoveFromManager()
{
    Registry().pending.push_back({false, GetInstanceID()});
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

// ==== GUILayer ===================================================================================

GUILayer::GUILayer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void GUILayer::InitializeClass()
{
    ClearGUIElementRegistry();
}

void GUILayer::CleanupClass()
{
    ClearGUIElementRegistry();
}

void GUILayer::RenderGUILayer(uint32_t cullingMask, GlobalShaderState& state, const Rectf& cameraRect)
{
    ApplyGUIElementChanges();
    const GUIElementRegistry& registry = Registry();
    if (registry.members.empty())
        return;
    struct Entry
    {
        GUIElement* element;
        float z;
    };
    std::vector<Entry> elements;
    elements.reserve(registry.members.size());
    for (int32_t id : registry.members)
        if (GUIElement* element = ResolveElement(id))
            elements.push_back({element, LocalZ(*element)});
    // Stable, so equal z keeps ascending instance IDs: the same order every frame.
    std::stable_sort(elements.begin(), elements.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });

    const bool device = IsGfxDevice();
    const bool sRGBWrite = device && GetGfxDevice().GetSRGBWrite();
    if (device)
        GetGfxDevice().SetSRGBWrite(false);
    for (const Entry& entry : elements)
        if ((LayerBit(*entry.element) & cullingMask) != 0)
            entry.element->Render(cameraRect, state);
    if (device)
        GetGfxDevice().SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    const Rectf cameraRect = camera->GetScreenViewportRect();
    int32_t screenWidth = 0, screenHeight = 0;
    if (GetCameraHooks().getScreenSize != nullptr)
        GetCameraHooks().getScreenSize(screenWidth, screenHeight);
    const Vector2f point(float(screenWidth) * v.x, float(screenHeight) * v.y);
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreHitLayerBit;

    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int32_t id : Registry().members)
    {
        GUIElement* element = ResolveElement(id);
        if (element == nullptr || (LayerBit(*element) & mask) == 0 || !element->HitTest(point, cameraRect))
            continue;
        const float z = LocalZ(*element);
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void RenderCameraGUILayer(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    GUILayer* layer = go != nullptr ? go->QueryComponent<GUILayer>() : nullptr;
    if (layer == nullptr || !layer->GetEnabled() || GetGlobalShaderState() == nullptr)
        return;
    GUILayer::RenderGUILayer(camera.GetCullingMask(), *GetGlobalShaderState(), camera.GetScreenViewportRect());
}
