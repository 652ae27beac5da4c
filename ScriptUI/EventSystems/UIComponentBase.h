#pragma once
// QuellinEngine.EventSystems.UIComponentBase: the base of every UI library component. It turns
// the engine's behaviour callbacks and the rect-transform and canvas messages into virtual
// operations with empty defaults, so that the engine's call by name reaches the most derived
// override, and answers the two questions every UI component asks of itself.
//
//     class Badge : public QuellinEngine::EventSystems::UIComponentBase
//     {
//         void OnRectTransformDimensionsChange() override
//         {
//             UIComponentBase::OnRectTransformDimensionsChange();
//             if (IsActive())
//                 Refresh();
//         }
//     };
#include "ScriptAPI/CodeBehaviour.h"

namespace QuellinEngine::EventSystems
{
class UIComponentBase : public CodeBehaviour
{
    SCRIPT_CLASS(UIComponentBase, CodeBehaviour);

public:
    // Enabled, on an object active in the hierarchy.
    virtual bool IsActive();
    // True once the native object has gone while this reference is still held.
    virtual bool WasDestroyed();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
};
} // namespace QuellinEngine::EventSystems
