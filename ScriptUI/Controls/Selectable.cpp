#include "ScriptUI/Controls/Selectable.h"

#include <limits>

#include "ScriptAPI/Animator.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/InspectorHintAttribute.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/EventSystems/EventSystem.h"
#include "scriptrt/Attributes.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using EventSystems::Alive;
using EventSystems::AxisEventInfo;
using EventSystems::EventSystem;
using EventSystems::NavigationDirection;
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;
using EventSystems::UIEventInfo;

namespace
{
// Drives the Animator on the control's object by its triggers.
class AnimatorTriggerLink final : public SelectableAnimatorLink
{
public:
    bool CanDrive(GameObject& object) override
    {
        Ref<Animator> animator = object.GetComponent<Animator>();
        return animator.object() != nullptr && animator->get_isActiveAndEnabled() &&
               animator->get_runtimeAnimatorController().object() != nullptr;
    }
    void ResetTrigger(GameObject& object, Ref<System::String> trigger) override
    {
        if (Ref<Animator> animator = object.GetComponent<Animator>(); animator.object() != nullptr)
            animator->ResetTrigger(trigger);
    }
    void SetTrigger(GameObject& object, Ref<System::String> trigger) override
    {
        if (Ref<Animator> animator = object.GetComponent<Animator>(); animator.object() != nullptr)
            animator->SetTrigger(trigger);
    }
};

AnimatorTriggerLink g_AnimatorTriggers;
SelectableAnimatorLink* g_AnimatorLink = &g_AnimatorTriggers;

bool IsEmpty(const Ref<System::String>& text)
{
    return text.object() == nullptr || text->get_Length() == 0;
}
} // namespace

void SelectableAnimatorLink::Install(SelectableAnimatorLink* link)
{
    g_AnimatorLink = link;
}

SelectableAnimatorLink* SelectableAnimatorLink::Installed()
{
    return g_AnimatorLink;
}

SelectableAnimatorLink* SelectableAnimatorLink::AnimatorTriggers()
{
    return &g_AnimatorTriggers;
}

Selectable::Statics& Selectable::S()
{
    static Statics statics;
    return statics;
}

Ref<Selectable::SelectableList> Selectable::get_activeSelectables()
{
    Ref<SelectableList>& list = S().s_List;
    if (list.object() == nullptr)
        list = SelectableList::New();
    return list;
}

void Selectable::ctor()
{
    m_Navigation = Navigation::get_defaultNavigation();
    m_Transition = TransitionMode::ColorTint;
    m_Colors = TransitionColors::get_defaultColors();
    m_SpriteState = SpriteState{};
    m_AnimationTriggers = TransitionTriggers::New();
    m_Interactable = true;
    m_GroupsAllowInteraction = true;
    m_CanvasGroupCache = GroupList::New();
    m_CurrentSelectionState = InteractionState::Normal;
}

void Selectable::set_navigation(Navigation value)
{
    if (m_Navigation.EqualsValue(value))
        return;
    m_Navigation = value;
    RefreshTransition(false);
}

void Selectable::set_transition(TransitionMode value)
{
    if (m_Transition == value)
        return;
    m_Transition = value;
    RefreshTransition(false);
}

void Selectable::set_colors(TransitionColors value)
{
    if (m_Colors.EqualsValue(value))
        return;
    m_Colors = value;
    RefreshTransition(false);
}

void Selectable::set_spriteState(SpriteState value)
{
    if (m_SpriteState.EqualsValue(value))
        return;
    m_SpriteState = value;
    RefreshTransition(false);
}

void Selectable::set_animationTriggers(Ref<TransitionTriggers> value)
{
    if (m_AnimationTriggers.object() == value.object())
        return;
    m_AnimationTriggers = value;
    RefreshTransition(false);
}

void Selectable::set_transitionGraphic(Ref<Graphic> value)
{
    if (QuellinEngine::Object::op_Equality(m_TargetGraphic, value))
        return;
    m_TargetGraphic = value;
    RefreshTransition(false);
}

void Selectable::set_interactable(bool value)
{
    if (m_Interactable == value)
        return;
    m_Interactable = value;
    if (!value)
    {
        Ref<EventSystem> system = EventSystem::get_current();
        if (Alive(system) && Alive(system->get_currentSelectedGameObject()) &&
            system->get_currentSelectedGameObject().get() == get_gameObject().get())
            system->SetSelectedGameObject(nullptr);
    }
    RefreshTransition(false);
}

Ref<Image> Selectable::get_transitionImage()
{
    if (!Alive(m_TargetGraphic))
        return nullptr;
    return scriptrt::As<Image>(m_TargetGraphic);
}

void Selectable::set_transitionImage(Ref<Image> value)
{
    m_TargetGraphic = value;
}

bool Selectable::IsInteractionAllowed()
{
    return m_GroupsAllowInteraction && m_Interactable;
}

void Selectable::Awake()
{
    if (!Alive(m_TargetGraphic))
        m_TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    UIComponentBase::OnEnable();
    get_activeSelectables()->Add(Ref<Selectable>(this));
    m_CurrentSelectionState = m_HasSelection ? InteractionState::Highlighted : InteractionState::Normal;
    RefreshTransition(true);
}

void Selectable::OnDisable()
{
    get_activeSelectables()->Remove(Ref<Selectable>(this));
    ClearStateInstantly();
    UIComponentBase::OnDisable();
}

void Selectable::OnDidApplyAnimationProperties()
{
    RefreshTransition(false);
}

void Selectable::OnCanvasGroupChanged()
{
    bool allow = true;
    Ref<Transform> level = get_transform();
    while (level.object() != nullptr)
    {
        level->GetComponents<CanvasGroup>(m_CanvasGroupCache);
        bool stop = false;
        for (int32_t i = 0; i < m_CanvasGroupCache->get_Count(); ++i)
        {
            Ref<CanvasGroup> group = m_CanvasGroupCache->get_Item(i);
            if (!group->get_interactable())
            {
                allow = false;
                stop = true;
            }
            if (group->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
        level = level->get_parent();
    }
    m_CanvasGroupCache->Clear();
    if (allow != m_GroupsAllowInteraction)
    {
        m_GroupsAllowInteraction = allow;
        RefreshTransition(false);
    }
}

void Selectable::RefreshTransition(bool instant)
{
    InteractionState state = m_CurrentSelectionState;
    if (IsActive() && !IsInteractionAllowed())
        state = InteractionState::Disabled;
    ApplyStateTransition(state, instant);
}

void Selectable::ApplyStateTransition(InteractionState state, bool instant)
{
    Color color;
    Ref<Sprite> sprite;
    Ref<System::String> trigger;
    Ref<TransitionTriggers> triggers = m_AnimationTriggers;
    switch (state)
    {
        case InteractionState::Normal:
            color = m_Colors.get_normalColor();
            trigger = triggers.object() ? triggers->get_normalTrigger() : nullptr;
            break;
        case InteractionState::Highlighted:
            color = m_Colors.get_highlightedColor();
            sprite = m_SpriteState.get_highlightedSprite();
            trigger = triggers.object() ? triggers->get_highlightedTrigger() : nullptr;
            break;
        case InteractionState::Pressed:
            color = m_Colors.get_pressedColor();
            sprite = m_SpriteState.get_pressedSprite();
            trigger = triggers.object() ? triggers->get_pressedTrigger() : nullptr;
            break;
        case InteractionState::Disabled:
            color = m_Colors.get_disabledColor();
            sprite = m_SpriteState.get_disabledSprite();
            trigger = triggers.object() ? triggers->get_disabledTrigger() : nullptr;
            break;
    }
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
        case TransitionMode::ColorTint: TintTargetGraphic(color * m_Colors.get_tintMultiplier(), instant); break;
        case TransitionMode::SpriteSwap: SwapSprite(sprite); break;
        case TransitionMode::Animated: FireAnimationTrigger(trigger); break;
        case TransitionMode::None: break;
    }
}

void Selectable::ClearStateInstantly()
{
    m_IsPointerInside = false;
    m_IsPointerDown = false;
    m_HasSelection = false;
    switch (m_Transition)
    {
        case TransitionMode::ColorTint: TintTargetGraphic(Color(1, 1, 1, 1), true); break;
        case TransitionMode::SpriteSwap: SwapSprite(nullptr); break;
        case TransitionMode::Animated:
            FireAnimationTrigger(m_AnimationTriggers.object() ? m_AnimationTriggers->get_normalTrigger() : nullptr);
            break;
        case TransitionMode::None: break;
    }
}

void Selectable::TintTargetGraphic(Color color, bool instant)
{
    if (!Alive(m_TargetGraphic))
        return;
    m_TargetGraphic->FadeToColor(color, instant ? 0.0f : m_Colors.get_fadeDuration(), true, true);
}

void Selectable::SwapSprite(Ref<Sprite> sprite)
{
    Ref<Image> image = get_transitionImage();
    if (image.object() == nullptr)
        return;
    image->set_overrideSprite(sprite);
}

void Selectable::FireAnimationTrigger(Ref<System::String> trigger)
{
    SelectableAnimatorLink* link = SelectableAnimatorLink::Installed();
    if (m_Transition != TransitionMode::Animated || link == nullptr || IsEmpty(trigger))
        return;
    GameObject& object = *get_gameObject();
    if (!link->CanDrive(object))
        return;
    Ref<TransitionTriggers> names = m_AnimationTriggers;
    if (names.object() != nullptr)
    {
        link->ResetTrigger(object, names->get_normalTrigger());
        link->ResetTrigger(object, names->get_pressedTrigger());
        link->ResetTrigger(object, names->get_highlightedTrigger());
        link->ResetTrigger(object, names->get_disabledTrigger());
    }
    link->SetTrigger(object, trigger);
}

Ref<Selectable> Selectable::FindNeighbourLeft()
{
    if (m_Navigation.get_mode() == NavigationMode::Explicit)
        return m_Navigation.get_selectOnLeft();
    if (NavigatesAlong(1))
        return FindNearestInDirection(get_transform()->get_rotation() * Vector3(-1, 0, 0));
    return nullptr;
}

Ref<Selectable> Selectable::FindNeighbourRight()
{
    if (m_Navigation.get_mode() == NavigationMode::Explicit)
        return m_Navigation.get_selectOnRight();
    if (NavigatesAlong(1))
        return FindNearestInDirection(get_transform()->get_rotation() * Vector3(1, 0, 0));
    return nullptr;
}

Ref<Selectable> Selectable::FindNeighbourUp()
{
    if (m_Navigation.get_mode() == NavigationMode::Explicit)
        return m_Navigation.get_selectOnUp();
    if (NavigatesAlong(2))
        return FindNearestInDirection(get_transform()->get_rotation() * Vector3(0, 1, 0));
    return nullptr;
}

Ref<Selectable> Selectable::FindNeighbourDown()
{
    if (m_Navigation.get_mode() == NavigationMode::Explicit)
        return m_Navigation.get_selectOnDown();
    if (NavigatesAlong(2))
        return FindNearestInDirection(get_transform()->get_rotation() * Vector3(0, -1, 0));
    return nullptr;
}

Ref<Selectable> Selectable::FindNearestInDirection(Vector3 direction)
{
    direction = direction.get_normalized();
    Ref<Transform> own = get_transform();
    const Vector3 local = Quaternion::Inverse(own->get_rotation()) * direction;
    const Vector3 origin =
        own->TransformPoint(PointOnRectEdge(scriptrt::As<RectTransform>(own), Vector2(local.x, local.y)));
    float bestScore = -std::numeric_limits<float>::infinity();
    Ref<Selectable> best;
    Ref<SelectableList> list = get_activeSelectables();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<Selectable> candidate = list->get_Item(i);
        if (candidate.get() == this || !Alive(candidate) || !candidate->IsInteractionAllowed() ||
            candidate->m_Navigation.get_mode() == NavigationMode::None)
            continue;
        Ref<Transform> transform = candidate->get_transform();
        Ref<RectTransform> rect = scriptrt::As<RectTransform>(transform);
        const Vector2 centre = rect.object() != nullptr ? rect->get_rect().get_center() : Vector2(0, 0);
        const Vector3 v = transform->TransformPoint(Vector3(centre.x, centre.y, 0)) - origin;
        const float dot = Vector3::Dot(direction, v);
        if (dot <= 0.0f)
            continue;
        const float score = dot / v.get_sqrMagnitude();
        if (score > bestScore)
        {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

Vector3 Selectable::PointOnRectEdge(Ref<RectTransform> rect, Vector2 direction)
{
    if (!Alive(rect))
        return Vector3(0, 0, 0);
    if (direction.x != 0.0f || direction.y != 0.0f)
    {
        const float ax = direction.x < 0 ? -direction.x : direction.x;
        const float ay = direction.y < 0 ? -direction.y : direction.y;
        direction = direction / (ax > ay ? ax : ay);
    }
    const Rect r = rect->get_rect();
    const Vector2 centre = r.get_center();
    const Vector2 size = r.get_size();
    return Vector3(centre.x + size.x * direction.x * 0.5f, centre.y + size.y * direction.y * 0.5f, 0);
}

void Selectable::NavigateTo(Ref<AxisEventInfo> eventInfo, Ref<Selectable> target)
{
    if (Alive(target) && target->IsActive())
        eventInfo->set_selectedObject(target->get_gameObject());
}

void Selectable::ReceiveMove(Ref<AxisEventInfo> eventInfo)
{
    switch (eventInfo->get_moveDirection())
    {
        case NavigationDirection::Left: NavigateTo(eventInfo, FindNeighbourLeft()); break;
        case NavigationDirection::Up: NavigateTo(eventInfo, FindNeighbourUp()); break;
        case NavigationDirection::Right: NavigateTo(eventInfo, FindNeighbourRight()); break;
        case NavigationDirection::Down: NavigateTo(eventInfo, FindNeighbourDown()); break;
        case NavigationDirection::None: break;
    }
}

bool Selectable::IsPressedNow()
{
    return IsActive() && m_IsPointerInside && m_IsPointerDown;
}

bool Selectable::IsHighlightedFor(Ref<UIEventInfo> eventInfo)
{
    if (!IsActive() || IsPressedNow())
        return false;
    bool highlighted = m_HasSelection;
    Ref<PointerEventInfo> pointer = scriptrt::As<PointerEventInfo>(eventInfo);
    if (pointer.object() != nullptr)
    {
        Ref<GameObject> press = pointer->get_pointerPress();
        const bool pressIsThis = Alive(press) && press.get() == get_gameObject().get();
        const bool pressIsNone = !Alive(press);
        highlighted |= (m_IsPointerDown && !m_IsPointerInside && pressIsThis) ||
                       (!m_IsPointerDown && m_IsPointerInside && pressIsThis) ||
                       (!m_IsPointerDown && m_IsPointerInside && pressIsNone);
    }
    else
    {
        highlighted |= m_IsPointerInside;
    }
    return highlighted;
}

void Selectable::UpdateInteractionState(Ref<UIEventInfo> eventInfo)
{
    if (IsPressedNow())
        m_CurrentSelectionState = InteractionState::Pressed;
    else if (IsHighlightedFor(eventInfo))
        m_CurrentSelectionState = InteractionState::Highlighted;
    else
        m_CurrentSelectionState = InteractionState::Normal;
}

void Selectable::EvaluateAndTransition(Ref<UIEventInfo> eventInfo)
{
    if (!IsActive() || !IsInteractionAllowed())
        return;
    UpdateInteractionState(eventInfo);
    RefreshTransition(false);
}

void Selectable::ReceivePointerDown(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->get_button() != PointerButton::Left)
        return;
    Ref<EventSystem> system = EventSystem::get_current();
    if (IsInteractionAllowed() && m_Navigation.get_mode() != NavigationMode::None && Alive(system))
        system->SetSelectedGameObject(get_gameObject(), eventInfo);
    m_IsPointerDown = true;
    EvaluateAndTransition(eventInfo);
}

void Selectable::ReceivePointerUp(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->get_button() != PointerButton::Left)
        return;
    m_IsPointerDown = false;
    EvaluateAndTransition(eventInfo);
}

void Selectable::ReceivePointerEnter(Ref<PointerEventInfo> eventInfo)
{
    m_IsPointerInside = true;
    EvaluateAndTransition(eventInfo);
}

void Selectable::ReceivePointerExit(Ref<PointerEventInfo> eventInfo)
{
    m_IsPointerInside = false;
    EvaluateAndTransition(eventInfo);
}

void Selectable::ReceiveSelect(Ref<UIEventInfo> eventInfo)
{
    m_HasSelection = true;
    EvaluateAndTransition(eventInfo);
}

void Selectable::ReceiveDeselect(Ref<UIEventInfo> eventInfo)
{
    m_HasSelection = false;
    EvaluateAndTransition(eventInfo);
}

void Selectable::Select()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (!Alive(system) || system->get_isSelecting())
        return;
    system->SetSelectedGameObject(get_gameObject());
}
} // namespace QuellinEngine::UI

#define UI_SELECTABLE_FIELD(FIELD, ...) \
    SCRIPT_PRIVATE_FIELD(FIELD, SCRIPT_ATTR(QuellinEngine::SerializeField) __VA_OPT__(, ) __VA_ARGS__)
#define UI_FORMER_KEY(KEY) SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, KEY##_s)
SCRIPT_REFLECT(
    QuellinEngine::UI::Selectable, "QuellinEngine.UI", SCRIPT_PRIVATE_STATIC_FIELD(s_List),
    UI_SELECTABLE_FIELD(m_Navigation, UI_FORMER_KEY("navigation")),
    UI_SELECTABLE_FIELD(m_Transition, UI_FORMER_KEY("transition")),
    UI_SELECTABLE_FIELD(m_Colors, UI_FORMER_KEY("colors")),
    UI_SELECTABLE_FIELD(m_SpriteState, UI_FORMER_KEY("spriteState")),
    UI_SELECTABLE_FIELD(m_AnimationTriggers, UI_FORMER_KEY("animationTriggers")),
    UI_SELECTABLE_FIELD(m_Interactable,
                        SCRIPT_ATTR(QuellinEngine::InspectorHintAttribute, "Can the Selectable be interacted with?"_s)),
    UI_SELECTABLE_FIELD(m_TargetGraphic, UI_FORMER_KEY("highlightGraphic"), UI_FORMER_KEY("m_HighlightGraphic")),
    SCRIPT_PRIVATE_FIELD(m_GroupsAllowInteraction), SCRIPT_PRIVATE_FIELD(m_CanvasGroupCache),
    SCRIPT_PRIVATE_FIELD(m_CurrentSelectionState), SCRIPT_PRIVATE_FIELD(m_IsPointerInside),
    SCRIPT_PRIVATE_FIELD(m_IsPointerDown), SCRIPT_PRIVATE_FIELD(m_HasSelection), SCRIPT_CTOR(),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IMoveReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerDownReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerUpReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerEnterReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerExitReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISelectReceiver),
    SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDeselectReceiver), SCRIPT_PROPERTY(activeSelectables),
    SCRIPT_PROPERTY(navigation), SCRIPT_PROPERTY(transition), SCRIPT_PROPERTY(colors), SCRIPT_PROPERTY(spriteState),
    SCRIPT_PROPERTY(animationTriggers), SCRIPT_PROPERTY(transitionGraphic), SCRIPT_PROPERTY(interactable),
    SCRIPT_PROPERTY(transitionImage), SCRIPT_PROPERTY(currentState), SCRIPT_METHOD(IsInteractionAllowed),
    SCRIPT_METHOD(ClearStateInstantly), SCRIPT_METHOD(ApplyStateTransition), SCRIPT_METHOD(FindNeighbourLeft),
    SCRIPT_METHOD(FindNeighbourRight), SCRIPT_METHOD(FindNeighbourUp), SCRIPT_METHOD(FindNeighbourDown),
    SCRIPT_METHOD(ReceiveMove), SCRIPT_METHOD(ReceivePointerDown), SCRIPT_METHOD(ReceivePointerUp),
    SCRIPT_METHOD(ReceivePointerEnter), SCRIPT_METHOD(ReceivePointerExit), SCRIPT_METHOD(ReceiveSelect),
    SCRIPT_METHOD(ReceiveDeselect), SCRIPT_METHOD(Select), SCRIPT_METHOD(FindNearestInDirection),
    SCRIPT_METHOD(PointOnRectEdge), SCRIPT_METHOD_SIG(IsPressedNow, bool()),
    SCRIPT_METHOD_SIG(IsPressedNow, bool(scriptrt::Ref<QuellinEngine::EventSystems::UIEventInfo>),
                      SCRIPT_ATTR(System::ObsoleteAttribute, "Is Pressed no longer requires eventData"_s, false)),
    SCRIPT_METHOD(IsHighlightedFor), SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent),
    SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Selectable"_s, 70));
