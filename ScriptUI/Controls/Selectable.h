#pragma once
// QuellinEngine.UI.Selectable ("UI/Selectable"): the base of every interactive control. It keeps
// the control's interaction state from pointer and selection events, shows it by a colour tint of
// its graphic, a sprite swap on its image or animator triggers, combines its own interactable
// switch with the canvas groups above it, and finds the neighbouring control when a move event
// leaves it.
//
//     class Knob : public Selectable
//     {
//         void ReceivePointerDown(Ref<EventSystems::PointerEventInfo> e) override
//         {
//             Selectable::ReceivePointerDown(e);     // selection, pressed look
//             ...
//         }
//     };
//     knob->set_interactable(false);                 // drops the selection, shows the disabled look
//     Ref<Selectable> below = knob->FindNeighbourDown();
#include <cstdint>

#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptUI/Controls/TransitionRecords.h"
#include "ScriptUI/EventSystems/EventReceivers.h"
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
class CanvasGroup;
class RectTransform;
} // namespace QuellinEngine

namespace QuellinEngine::UI
{
class Graphic;
class Image;

enum class InteractionState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};
SCRIPT_ENUM(InteractionState, "QuellinEngine.UI", Normal, Highlighted, Pressed, Disabled);

enum class TransitionMode : int32_t
{
    None = 0,
    ColorTint = 1,
    SpriteSwap = 2,
    Animated = 3,
};
SCRIPT_ENUM(TransitionMode, "QuellinEngine.UI", None, ColorTint, SpriteSwap, Animated);

// How the Animated transition reaches the animator on a control's object. The link to the
// Animator component is installed from the start (AnimatorTriggers); without a link a control set
// to Animated has no animator to drive and shows nothing.
class SelectableAnimatorLink
{
public:
    virtual ~SelectableAnimatorLink() = default;
    // The object has an animator that is active and enabled and has a runtime controller.
    virtual bool CanDrive(GameObject& object) = 0;
    virtual void ResetTrigger(GameObject& object, Ref<System::String> trigger) = 0;
    virtual void SetTrigger(GameObject& object, Ref<System::String> trigger) = 0;

    // None uninstalls. The link must outlive its installation.
    static void Install(SelectableAnimatorLink* link);
    static SelectableAnimatorLink* Installed();
    // The link to the Animator component, installed from the start.
    static SelectableAnimatorLink* AnimatorTriggers();
};

class Selectable : public EventSystems::UIComponentBase,
                   public EventSystems::IMoveReceiver,
                   public EventSystems::IPointerDownReceiver,
                   public EventSystems::IPointerUpReceiver,
                   public EventSystems::IPointerEnterReceiver,
                   public EventSystems::IPointerExitReceiver,
                   public EventSystems::ISelectReceiver,
                   public EventSystems::IDeselectReceiver
{
    SCRIPT_CLASS(Selectable, EventSystems::UIComponentBase);

public:
    using SelectableList = System::Collections::Generic::List<Ref<Selectable>>;
    using GroupList = System::Collections::Generic::List<Ref<CanvasGroup>>;
    struct Statics
    {
        Ref<SelectableList> s_List;
    };
    static Statics& S();

    void ctor();

    // Every enabled selectable, in the order they were enabled.
    static Ref<SelectableList> get_activeSelectables();

    Navigation get_navigation() { return m_Navigation; }
    void set_navigation(Navigation value);
    TransitionMode get_transition() { return m_Transition; }
    void set_transition(TransitionMode value);
    TransitionColors get_colors() { return m_Colors; }
    void set_colors(TransitionColors value);
    SpriteState get_spriteState() { return m_SpriteState; }
    void set_spriteState(SpriteState value);
    Ref<TransitionTriggers> get_animationTriggers() { return m_AnimationTriggers; }
    void set_animationTriggers(Ref<TransitionTriggers> value);
    Ref<Graphic> get_transitionGraphic() { return m_TargetGraphic; }
    void set_transitionGraphic(Ref<Graphic> value);
    bool get_interactable() { return m_Interactable; }
    void set_interactable(bool value);
    // The transition graphic when it is an image; the setter stores without a refresh.
    Ref<Image> get_transitionImage();
    void set_transitionImage(Ref<Image> value);

    InteractionState get_currentState() { return m_CurrentSelectionState; }

    virtual bool IsInteractionAllowed();
    virtual void ClearStateInstantly();
    virtual void ApplyStateTransition(InteractionState state, bool instant);
    virtual Ref<Selectable> FindNeighbourLeft();
    virtual Ref<Selectable> FindNeighbourRight();
    virtual Ref<Selectable> FindNeighbourUp();
    virtual Ref<Selectable> FindNeighbourDown();
    void ReceiveMove(Ref<EventSystems::AxisEventInfo> eventInfo) override;
    void ReceivePointerDown(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceivePointerUp(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceivePointerEnter(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceivePointerExit(Ref<EventSystems::PointerEventInfo> eventInfo) override;
    void ReceiveSelect(Ref<EventSystems::UIEventInfo> eventInfo) override;
    void ReceiveDeselect(Ref<EventSystems::UIEventInfo> eventInfo) override;
    // Makes this control the current event system's selection (not while it is changing one).
    virtual void Select();

    // The best-scored interactable, navigable selectable ahead of the edge point in `direction`
    // (world space); equal scores keep the one enabled first.
    Ref<Selectable> FindNearestInDirection(Vector3 direction);
    // Where `direction` leaves the rect, in its local space; zero without a rect.
    static Vector3 PointOnRectEdge(Ref<RectTransform> rect, Vector2 direction);

    bool IsPressedNow();
    // Obsolete: the event data is not needed.
    bool IsPressedNow(Ref<EventSystems::UIEventInfo> eventInfo) { return IsPressedNow(); }
    bool IsHighlightedFor(Ref<EventSystems::UIEventInfo> eventInfo);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    void OnCanvasGroupChanged() override;

protected:
    bool get_pointerInside() { return m_IsPointerInside; }
    void set_pointerInside(bool value) { m_IsPointerInside = value; }
    bool get_pointerDown() { return m_IsPointerDown; }
    void set_pointerDown(bool value) { m_IsPointerDown = value; }
    bool get_isSelected() { return m_HasSelection; }
    void set_isSelected(bool value) { m_HasSelection = value; }

    // The current state, or Disabled while active and not allowed; never stores it.
    void RefreshTransition(bool instant);
    void EvaluateAndTransition(Ref<EventSystems::UIEventInfo> eventInfo);
    void UpdateInteractionState(Ref<EventSystems::UIEventInfo> eventInfo);
    void NavigateTo(Ref<EventSystems::AxisEventInfo> eventInfo, Ref<Selectable> target);
    void TintTargetGraphic(Color color, bool instant);
    void SwapSprite(Ref<Sprite> sprite);
    void FireAnimationTrigger(Ref<System::String> trigger);
    // Whether move events along the horizontal (bit 1) or vertical (bit 2) axis are searched.
    bool NavigatesAlong(int32_t bit) { return (int32_t(m_Navigation.get_mode()) & bit) != 0; }

private:
    friend struct scriptrt::Reflect<Selectable>;

    Navigation m_Navigation;
    TransitionMode m_Transition;
    TransitionColors m_Colors;
    SpriteState m_SpriteState;
    Ref<TransitionTriggers> m_AnimationTriggers;
    bool m_Interactable;
    Ref<Graphic> m_TargetGraphic;

    bool m_GroupsAllowInteraction;
    Ref<GroupList> m_CanvasGroupCache;
    InteractionState m_CurrentSelectionState;
    bool m_IsPointerInside;
    bool m_IsPointerDown;
    bool m_HasSelection;
};
} // namespace QuellinEngine::UI
