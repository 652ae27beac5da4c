#pragma once
// EventMessenger: the game's global publish/subscribe channel, keyed by event name. Each name is
// bound to one callback signature (the first registered); adding, removing or broadcasting with
// another signature raises. A broadcast with ListenerRequirement::Required (the default) to a name
// nobody listens to raises as well.
//
//     EventMessenger::AddListener("BattleWon"_s, scriptrt::Bind<&Hud::OnBattleWon>(this));
//     EventMessenger::Broadcast("BattleWon"_s, ListenerRequirement::Optional);
//     EventMessenger1<Ref<String>>::Broadcast("FollowUp"_s, "Harbour"_s, ListenerRequirement::Optional);
//     EventMessenger::RemoveListener("BattleWon"_s, scriptrt::Bind<&Hud::OnBattleWon>(this));
//
// Callbacks run in the order they were added, synchronously; one that throws skips the rest and
// the exception reaches the broadcaster. A broadcast invokes the delegate it read before calling,
// so callbacks may add or remove listeners (themselves included) while it runs. Main thread only.
#include <cstdint>

#include "Game/Foundation/GameGenerics.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Exception.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;
using System::String;

SCRIPT_DELEGATE(MessengerCallback, "Game", void());

const scriptrt::ClassInfo* MessengerCallbackDefinition1();
const scriptrt::ClassInfo* MessengerCallbackDefinition2();
const scriptrt::ClassInfo* MessengerCallbackDefinition3();

template<class T>
class MessengerCallback1 final : public scriptrt::DelegateOf<MessengerCallback1<T>, void(T)>
{ // "MessengerCallback`1"
    SCRIPT_CLASS_TEMPLATE(MessengerCallback1, System::MulticastDelegate);
    GAME_GENERIC_DELEGATE_CLASS("MessengerCallback`1", &MessengerCallbackDefinition1, (T));
};
template<class T, class U>
class MessengerCallback2 final : public scriptrt::DelegateOf<MessengerCallback2<T, U>, void(T, U)>
{ // "MessengerCallback`2"
    SCRIPT_CLASS_TEMPLATE(MessengerCallback2, System::MulticastDelegate);
    GAME_GENERIC_DELEGATE_CLASS("MessengerCallback`2", &MessengerCallbackDefinition2, (T, U));
};
template<class T, class U, class V>
class MessengerCallback3 final : public scriptrt::DelegateOf<MessengerCallback3<T, U, V>, void(T, U, V)>
{ // "MessengerCallback`3"
    SCRIPT_CLASS_TEMPLATE(MessengerCallback3, System::MulticastDelegate);
    GAME_GENERIC_DELEGATE_CLASS("MessengerCallback`3", &MessengerCallbackDefinition3, (T, U, V));
};

enum class ListenerRequirement : int32_t
{
    Optional = 0,
    Required = 1,
};
SCRIPT_ENUM(ListenerRequirement, "Game", Optional, Required);

class MessengerListenerException : public System::Exception
{
    SCRIPT_EXCEPTION(MessengerListenerException, System::Exception);

public:
    void ctor(Ref<String> message) { _message = message; }
};

class MessengerBroadcastException : public System::Exception
{
    SCRIPT_EXCEPTION(MessengerBroadcastException, System::Exception);

public:
    void ctor(Ref<String> message) { _message = message; }
};

// The one table every messenger class shares, and the checks they all make.
class EventMessengerTable : public System::Object
{
    SCRIPT_CLASS(EventMessengerTable, System::Object);

public:
    using Table = System::Collections::Generic::Dictionary<Ref<String>, Ref<System::Delegate>>;
    struct Statics
    {
        Ref<Table> table = Table::New();
        ListenerRequirement defaultRequirement = ListenerRequirement::Required;
        // The last broadcast's look-up, by the name's object: callers broadcast the same literal
        // again and again. Valid while `changes` (counted by every change of the table) is the same.
        Ref<String> lastName;
        Ref<System::Delegate> lastEntry;
        bool lastFound = false;
        int32_t changes = 0;
        int32_t lastChanges = -1;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static void CheckAdd(Ref<String> eventName, Ref<System::Delegate> handler);
    static void CheckRemove(Ref<String> eventName, Ref<System::Delegate> handler);
    static void PruneIfEmpty(Ref<String> eventName);
    static void CheckBroadcast(Ref<String> eventName, ListenerRequirement requirement);
    static Ref<MessengerBroadcastException> MakeSignatureError(Ref<String> eventName);

    // The shared steps of every arity: add, remove, and the look-up before a broadcast (the
    // requirement's check included; `found` false when there is nothing to call). The table is
    // changed only through these.
    static void Add(Ref<String> eventName, Ref<System::Delegate> handler);
    static void Remove(Ref<String> eventName, Ref<System::Delegate> handler);
    static Ref<System::Delegate> Lookup(Ref<String> eventName, ListenerRequirement requirement, bool& found);
};

// Raises the signature error unless `entry` is exactly a D (a null entry does not match).
template<class D>
Ref<D> ExactCallback(Ref<String> eventName, const Ref<System::Delegate>& entry)
{
    if (entry.object() == nullptr || entry->GetClassInfo() != D::Class())
        scriptrt::Throw(EventMessengerTable::MakeSignatureError(eventName));
    return scriptrt::FromObject<D>(entry.object());
}

class EventMessenger : public System::Object
{
    SCRIPT_CLASS(EventMessenger, System::Object);

public:
    static void AddListener(Ref<String> eventName, Ref<MessengerCallback> handler)
    {
        EventMessengerTable::Add(eventName, handler);
    }
    static void RemoveListener(Ref<String> eventName, Ref<MessengerCallback> handler)
    {
        EventMessengerTable::Remove(eventName, handler);
    }
    static void Broadcast(Ref<String> eventName) { Broadcast(eventName, EventMessengerTable::S().defaultRequirement); }
    static void Broadcast(Ref<String> eventName, ListenerRequirement requirement);
};

// The one-, two- and three-argument forms ("EventMessenger`1" ...): static operations only.
template<class T>
class EventMessenger1
{
public:
    using Callback = MessengerCallback1<T>;
    static void AddListener(Ref<String> eventName, Ref<Callback> handler)
    {
        EventMessengerTable::Add(eventName, handler);
    }
    static void RemoveListener(Ref<String> eventName, Ref<Callback> handler)
    {
        EventMessengerTable::Remove(eventName, handler);
    }
    static void Broadcast(Ref<String> eventName, T arg)
    {
        Broadcast(eventName, arg, EventMessengerTable::S().defaultRequirement);
    }
    static void Broadcast(Ref<String> eventName, T arg, ListenerRequirement requirement)
    {
        bool found = false;
        Ref<System::Delegate> entry = EventMessengerTable::Lookup(eventName, requirement, found);
        if (found)
            ExactCallback<Callback>(eventName, entry)->Invoke(arg);
    }
};

template<class T, class U>
class EventMessenger2
{
public:
    using Callback = MessengerCallback2<T, U>;
    static void AddListener(Ref<String> eventName, Ref<Callback> handler)
    {
        EventMessengerTable::Add(eventName, handler);
    }
    static void RemoveListener(Ref<String> eventName, Ref<Callback> handler)
    {
        EventMessengerTable::Remove(eventName, handler);
    }
    static void Broadcast(Ref<String> eventName, T arg1, U arg2)
    {
        Broadcast(eventName, arg1, arg2, EventMessengerTable::S().defaultRequirement);
    }
    static void Broadcast(Ref<String> eventName, T arg1, U arg2, ListenerRequirement requirement)
    {
        bool found = false;
        Ref<System::Delegate> entry = EventMessengerTable::Lookup(eventName, requirement, found);
        if (found)
            ExactCallback<Callback>(eventName, entry)->Invoke(arg1, arg2);
    }
};

template<class T, class U, class V>
class EventMessenger3
{
public:
    using Callback = MessengerCallback3<T, U, V>;
    static void AddListener(Ref<String> eventName, Ref<Callback> handler)
    {
        EventMessengerTable::Add(eventName, handler);
    }
    static void RemoveListener(Ref<String> eventName, Ref<Callback> handler)
    {
        EventMessengerTable::Remove(eventName, handler);
    }
    static void Broadcast(Ref<String> eventName, T arg1, U arg2, V arg3)
    {
        Broadcast(eventName, arg1, arg2, arg3, EventMessengerTable::S().defaultRequirement);
    }
    static void Broadcast(Ref<String> eventName, T arg1, U arg2, V arg3, ListenerRequirement requirement)
    {
        bool found = false;
        Ref<System::Delegate> entry = EventMessengerTable::Lookup(eventName, requirement, found);
        if (found)
            ExactCallback<Callback>(eventName, entry)->Invoke(arg1, arg2, arg3);
    }
};
} // namespace Game
