#include "Game/Foundation/EventMessenger.h"

#include "Game/Foundation/GameTexts.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Reflect.h"

namespace Game
{
GAME_GENERIC_DEFINITION(MessengerCallbackDefinition1, "MessengerCallback`1", System::MulticastDelegate)
GAME_GENERIC_DEFINITION(MessengerCallbackDefinition2, "MessengerCallback`2", System::MulticastDelegate)
GAME_GENERIC_DEFINITION(MessengerCallbackDefinition3, "MessengerCallback`3", System::MulticastDelegate)

namespace
{
Ref<String> TypeName(const Ref<System::Delegate>& d)
{
    return d->GetType()->get_Name();
}
} // namespace

void EventMessengerTable::CheckAdd(Ref<String> eventName, Ref<System::Delegate> handler)
{
    Ref<Table> table = S().table;
    if (!table->ContainsKey(eventName))
    {
        table->Add(eventName, nullptr);
        ++S().changes;
    }
    Ref<System::Delegate> entry = table->get_Item(eventName);
    // A null handler meets a non-null entry here and raises the null-reference error.
    if (entry.object() != nullptr && entry->GetClassInfo() != handler->GetClassInfo())
        scriptrt::Throw(MessengerListenerException::New(
            String::Format(GameTexts::ListenerTypeMismatch(), eventName, TypeName(entry), TypeName(handler))));
}

void EventMessengerTable::CheckRemove(Ref<String> eventName, Ref<System::Delegate> handler)
{
    Ref<Table> table = S().table;
    if (!table->ContainsKey(eventName))
        scriptrt::Throw(MessengerListenerException::New(String::Format(GameTexts::RemoveUnknownEvent(), eventName)));
    Ref<System::Delegate> entry = table->get_Item(eventName);
    if (entry.object() == nullptr)
        scriptrt::Throw(MessengerListenerException::New(String::Format(GameTexts::RemoveFromEmptyEvent(), eventName)));
    if (entry->GetClassInfo() != handler->GetClassInfo())
        scriptrt::Throw(MessengerListenerException::New(
            String::Format(GameTexts::ListenerTypeMismatch(), eventName, TypeName(entry), TypeName(handler))));
}

void EventMessengerTable::PruneIfEmpty(Ref<String> eventName)
{
    Ref<Table> table = S().table;
    Ref<System::Delegate> entry;
    if (table->TryGetValue(eventName, entry) && entry.object() == nullptr)
    {
        table->Remove(eventName);
        ++S().changes;
    }
}

void EventMessengerTable::CheckBroadcast(Ref<String> eventName, ListenerRequirement requirement)
{
    if (requirement == ListenerRequirement::Required && !S().table->ContainsKey(eventName))
        scriptrt::Throw(MessengerBroadcastException::New(String::Format(GameTexts::NobodyListens(), eventName)));
}

Ref<MessengerBroadcastException> EventMessengerTable::MakeSignatureError(Ref<String> eventName)
{
    return MessengerBroadcastException::New(String::Format(GameTexts::BroadcastSignatureMismatch(), eventName));
}

void EventMessengerTable::Add(Ref<String> eventName, Ref<System::Delegate> handler)
{
    CheckAdd(eventName, handler);
    Ref<Table> table = S().table;
    table->set_Item(eventName, System::Delegate::Combine(table->get_Item(eventName), handler));
    ++S().changes;
}

void EventMessengerTable::Remove(Ref<String> eventName, Ref<System::Delegate> handler)
{
    CheckRemove(eventName, handler);
    Ref<Table> table = S().table;
    table->set_Item(eventName, System::Delegate::Remove(table->get_Item(eventName), handler));
    ++S().changes;
    PruneIfEmpty(eventName);
}

Ref<System::Delegate> EventMessengerTable::Lookup(Ref<String> eventName, ListenerRequirement requirement, bool& found)
{
    Statics& s = S();
    if (eventName.object() != nullptr && eventName.object() == s.lastName.object() && s.lastChanges == s.changes)
    {
        // The same answers CheckBroadcast and the try-get would give.
        if (requirement == ListenerRequirement::Required && !s.lastFound)
            CheckBroadcast(eventName, requirement);
        found = s.lastFound;
        return s.lastEntry;
    }
    CheckBroadcast(eventName, requirement);
    Ref<System::Delegate> entry;
    found = s.table->TryGetValue(eventName, entry);
    s.lastName = eventName;
    s.lastEntry = entry;
    s.lastFound = found;
    s.lastChanges = s.changes;
    return entry;
}

void EventMessenger::Broadcast(Ref<String> eventName, ListenerRequirement requirement)
{
    bool found = false;
    Ref<System::Delegate> entry = EventMessengerTable::Lookup(eventName, requirement, found);
    if (found)
        ExactCallback<MessengerCallback>(eventName, entry)->Invoke();
}
} // namespace Game

SCRIPT_REFLECT(Game::MessengerListenerException, "Game");
SCRIPT_REFLECT(Game::MessengerBroadcastException, "Game");
SCRIPT_REFLECT(Game::EventMessengerTable, "Game", SCRIPT_METHOD(CheckAdd), SCRIPT_METHOD(CheckRemove),
               SCRIPT_METHOD(PruneIfEmpty), SCRIPT_METHOD(CheckBroadcast), SCRIPT_METHOD(MakeSignatureError));
SCRIPT_REFLECT(Game::EventMessenger, "Game", SCRIPT_METHOD(AddListener), SCRIPT_METHOD(RemoveListener),
               SCRIPT_METHOD_SIG(Broadcast, void(scriptrt::Ref<System::String>, Game::ListenerRequirement)));
