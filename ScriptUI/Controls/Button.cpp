#include "ScriptUI/Controls/Button.h"

#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using EventSystems::PointerButton;

void Button::ctor()
{
    Selectable::ctor();
    m_OnClick = ButtonClickEvent::New();
}

void Button::FireClick()
{
    if (!IsActive() || !IsInteractionAllowed())
        return;
    if (m_OnClick.object() != nullptr)
        m_OnClick->Invoke();
}

void Button::ReceivePointerClick(Ref<EventSystems::PointerEventInfo> eventInfo)
{
    if (eventInfo->get_button() != PointerButton::Left)
        return;
    FireClick();
}

void Button::ReceiveSubmit(Ref<EventSystems::UIEventInfo> eventInfo)
{
    FireClick();
    // A click listener may have disabled the button or switched it off.
    if (!IsActive() || !IsInteractionAllowed())
        return;
    ApplyStateTransition(InteractionState::Pressed, false);
    StartCoroutine(FinishSubmitAfterFade());
}

Ref<System::Collections::IEnumerator> Button::FinishSubmitAfterFade()
{
    const float fadeTime = get_colors().get_fadeDuration();
    float elapsed = 0.0f;
    while (elapsed < fadeTime)
    {
        elapsed += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    ApplyStateTransition(get_currentState(), false);
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::ButtonClickEvent, "QuellinEngine.UI", SCRIPT_CTOR(), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::UI::Button));
SCRIPT_REFLECT(QuellinEngine::UI::Button, "QuellinEngine.UI",
               SCRIPT_PRIVATE_FIELD(m_OnClick, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute,
                                                "onClick"_s)),
               SCRIPT_CTOR(), SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISubmitReceiver), SCRIPT_PROPERTY(onClick),
               SCRIPT_METHOD(FireClick), SCRIPT_METHOD(ReceivePointerClick), SCRIPT_METHOD(ReceiveSubmit),
               SCRIPT_METHOD(FinishSubmitAfterFade),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "UI/Button"_s, 30));
