#include "ScriptUI/EventSystems/EventTrigger.h"

#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::EventSystems
{
Ref<EventTrigger::EntryList> EventTrigger::get_triggers()
{
    if (m_Delegates.object() == nullptr)
        m_Delegates = EntryList::New();
    return m_Delegates;
}

void EventTrigger::Dispatch(TriggerEventType id, Ref<UIEventInfo> eventInfo)
{
    Ref<EntryList> entries = get_triggers();
    const int32_t count = entries->get_Count();
    for (int32_t i = 0; i < count && i < entries->get_Count(); ++i)
    {
        Ref<TriggerEntry> entry = entries->get_Item(i);
        if (entry.object() != nullptr && entry->eventType == id && entry->callback.object() != nullptr)
            entry->callback->Invoke(eventInfo);
    }
}
} // namespace QuellinEngine::EventSystems

SCRIPT_REFLECT(QuellinEngine::EventSystems::TriggerCallback, "QuellinEngine.EventSystems", SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::EventSystems::EventTrigger));
SCRIPT_REFLECT(QuellinEngine::EventSystems::TriggerEntry, "QuellinEngine.EventSystems", SCRIPT_FIELD(eventType),
               SCRIPT_FIELD(callback), SCRIPT_CTOR(), SCRIPT_SERIALIZABLE,
               SCRIPT_NESTED_IN(QuellinEngine::EventSystems::EventTrigger));
SCRIPT_REFLECT(QuellinEngine::EventSystems::EventTrigger, "QuellinEngine.EventSystems",
               SCRIPT_PRIVATE_FIELD(m_Delegates, SCRIPT_ATTR(QuellinEngine::SerializeField),
                                    SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute,
                                                "delegates"_s)),
               SCRIPT_PROPERTY(triggers), SCRIPT_PROPERTY(delegates), SCRIPT_METHOD(Dispatch),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerEnterReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerExitReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerDownReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerUpReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPotentialDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IBeginDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IEndDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDropReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IScrollReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IUpdateSelectedReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISelectReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDeselectReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IMoveReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ISubmitReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::ICancelReceiver));
