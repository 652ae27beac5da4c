#pragma once
// The sound package's custom events: named events that scenes define, receivers register for
// with their transform, and a fire hands to every receiver that subscribes to the name, with the
// point it came from.
//
//     CustomEvents::Define("ShipMoved"_s);
//     CustomEvents::AddReceiver(Ref<ICustomEventReceiver>(this), get_transform());   // OnEnable
//     CustomEvents::Fire("ShipMoved"_s, ship->get_position());
//
// A receiver is asked for its event list when it registers (the names it lists that are not
// defined yet become defined) and for its subscription at each fire. Main thread only.
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace SoundGroups
{
using scriptrt::Ref;

class CustomEventRecord : public System::Object
{
    SCRIPT_CLASS(CustomEventRecord, System::Object);

public:
    Ref<System::String> eventName;
};

class ICustomEventReceiver : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ICustomEventReceiver);

public:
    virtual void ReceiveEvent(Ref<System::String> eventName, QuellinEngine::Vector3 origin) = 0;
    virtual bool SubscribesToEvent(Ref<System::String> eventName) = 0;
    virtual Ref<System::Collections::Generic::List<Ref<CustomEventRecord>>> GetAllEvents() = 0;
};

class CustomEvents : public System::Object
{
    SCRIPT_CLASS(CustomEvents, System::Object);

public:
    struct Statics
    {
        Ref<System::Collections::Generic::List<Ref<System::String>>> names;
        Ref<System::Collections::Generic::List<Ref<ICustomEventReceiver>>> receivers;
        Ref<System::Collections::Generic::List<Ref<QuellinEngine::Transform>>> transforms;
    };
    static Statics& S();

    static void Define(Ref<System::String> eventName);
    static bool Exists(Ref<System::String> eventName);
    static void AddReceiver(Ref<ICustomEventReceiver> receiver, Ref<QuellinEngine::Transform> transform);
    static void RemoveReceiver(Ref<ICustomEventReceiver> receiver);
    static int32_t ReceiverCount();
    // Every subscribed receiver's ReceiveEvent; an undefined name is refused with a warning.
    static void Fire(Ref<System::String> eventName, QuellinEngine::Vector3 origin);
    // Forgets every name and receiver (between scenes of a test).
    static void Clear();
};
} // namespace SoundGroups
