#pragma once
// QuellinEngine.CanvasGroup: fades a subtree of UI elements and switches its interaction and
// raycast blocking; as the UI library's raycast filter it answers whether it blocks raycasts.
//
//     Ref<CanvasGroup> panel = gameObject->GetComponent<CanvasGroup>();
//     panel->set_alpha(0.5f);
//     bool hit = panel->AcceptsRaycast(screenPoint, eventCamera);
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Vector2.h"

namespace QuellinEngine
{
class Camera;

// The raycast filter question the UI library asks of the components above a graphic.
class IRaycastLocationFilter : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IRaycastLocationFilter);

public:
    virtual bool AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera) = 0;
};

class CanvasGroup : public Behaviour, public IRaycastLocationFilter
{
    SCRIPT_CLASS(CanvasGroup, Behaviour);

public:
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    void set_blocksRaycasts(bool value);
    bool get_ignoreParentGroups();
    // The group's raycast filter answer: its blocks-raycasts switch (both arguments are ignored).
    bool AcceptsRaycast(Vector2 screenPoint, Ref<Camera> eventCamera);
    bool AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera) override;
};
} // namespace QuellinEngine
