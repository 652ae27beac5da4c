#include "Kits/Packages/SoundGroups/CustomEvents.h"

#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace SoundGroups
{
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

CustomEvents::Statics& CustomEvents::S()
{
    static Statics s{List<Ref<String>>::New(), List<Ref<ICustomEventReceiver>>::New(),
                     List<Ref<QuellinEngine::Transform>>::New()};
    return s;
}

void CustomEvents::Define(Ref<String> eventName)
{
    if (!String::IsNullOrEmpty(eventName) && !Exists(eventName))
        S().names->Add(eventName);
}

bool CustomEvents::Exists(Ref<String> eventName)
{
    if (String::IsNullOrEmpty(eventName))
        return false;
    for (int32_t i = 0; i < S().names->get_Count(); ++i)
        if (S().names->get_Item(i) == eventName)
            return true;
    return false;
}

void CustomEvents::AddReceiver(Ref<ICustomEventReceiver> receiver, Ref<QuellinEngine::Transform> transform)
{
    if (receiver == nullptr)
        return;
    for (int32_t i = 0; i < S().receivers->get_Count(); ++i)
        if (S().receivers->get_Item(i).object() == receiver.object())
            return;
    if (Ref<List<Ref<CustomEventRecord>>> events = receiver->GetAllEvents())
        for (int32_t i = 0; i < events->get_Count(); ++i)
            if (Ref<CustomEventRecord> e = events->get_Item(i))
                Define(e->eventName);
    S().receivers->Add(receiver);
    S().transforms->Add(transform);
}

void CustomEvents::RemoveReceiver(Ref<ICustomEventReceiver> receiver)
{
    for (int32_t i = 0; i < S().receivers->get_Count(); ++i)
        if (S().receivers->get_Item(i).object() == receiver.object())
        {
            S().receivers->RemoveAt(i);
            S().transforms->RemoveAt(i);
            return;
        }
}

int32_t CustomEvents::ReceiverCount()
{
    return S().receivers->get_Count();
}

void CustomEvents::Fire(Ref<String> eventName, QuellinEngine::Vector3 origin)
{
    if (!Exists(eventName))
    {
        QuellinEngine::Debug::LogWarning(String::Concat("No custom event is named "_s, eventName));
        return;
    }
    // A copy: a receiver may unregister while it receives.
    Ref<List<Ref<ICustomEventReceiver>>> receivers = List<Ref<ICustomEventReceiver>>::New();
    for (int32_t i = 0; i < S().receivers->get_Count(); ++i)
        receivers->Add(S().receivers->get_Item(i));
    for (int32_t i = 0; i < receivers->get_Count(); ++i)
        if (Ref<ICustomEventReceiver> r = receivers->get_Item(i); r != nullptr && r->SubscribesToEvent(eventName))
            r->ReceiveEvent(eventName, origin);
}

void CustomEvents::Clear()
{
    S().names->Clear();
    S().receivers->Clear();
    S().transforms->Clear();
}
} // namespace SoundGroups

SCRIPT_REFLECT(SoundGroups::CustomEventRecord, "SoundGroups", SCRIPT_FIELD(eventName), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(SoundGroups::ICustomEventReceiver, "SoundGroups");
SCRIPT_REFLECT(SoundGroups::CustomEvents, "SoundGroups");
