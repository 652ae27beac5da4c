#pragma once
// ObservableList<T>: a list that announces additions, removals and clearing, so that a view can
// keep one entry per item; typed events first, then the untyped ones. KeyedMessenger<TKey, TArg>:
// a static registry of handlers per key that broadcasts an argument to a key's handlers and runs
// the handlers returning an iterator as coroutines on CoroutineHandler.
//
//     rooms->add_ItemAdded(scriptrt::Bind<&RoomList::ShowRoom>(view));   // then ItemAddedAny
//     rooms->Add(room); rooms->Remove(room); rooms->Clear();             // Clear: one Cleared only
//     KeyedMessenger<Ref<String>, int32_t>::AddListener("score"_s, handler);
//     KeyedMessenger<Ref<String>, int32_t>::Broadcast("score"_s, 12);   // handlers added meanwhile run too
#include "Game/DataBinding/EventAggregator.h"
#include "Game/Foundation/GameGenerics.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/SystemDelegates.h"

namespace Game
{
using scriptrt::Ref;

// What a list view needs of any observable list, whatever its element type.
class IObservableList : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IObservableList);

public:
    using ObjectHandler = System::Action1<Ref<System::Object>>;
    virtual void add_ItemAddedAny(Ref<ObjectHandler> handler) = 0;
    virtual void remove_ItemAddedAny(Ref<ObjectHandler> handler) = 0;
    virtual void add_ItemRemovedAny(Ref<ObjectHandler> handler) = 0;
    virtual void remove_ItemRemovedAny(Ref<ObjectHandler> handler) = 0;
    virtual void add_Cleared(Ref<System::Action> handler) = 0;
    virtual void remove_Cleared(Ref<System::Action> handler) = 0;
    virtual Ref<scriptrt::Array<Ref<System::Object>>> ItemsAsObjects() = 0;
};

const scriptrt::ClassInfo* ObservableListDefinition();

template<class T>
class ObservableList : public System::Object, public IObservableList
{
    SCRIPT_CLASS_TEMPLATE(ObservableList, System::Object);
    GAME_GENERIC_CLASS("ObservableList`1", &ObservableListDefinition, (T), SCRIPT_FIELD(ItemAddedAny),
                       SCRIPT_FIELD(ItemRemovedAny), SCRIPT_FIELD(ItemAdded), SCRIPT_FIELD(ItemRemoved),
                       SCRIPT_FIELD(Cleared), SCRIPT_PRIVATE_FIELD(items), SCRIPT_IMPLEMENTS(IObservableList));

public:
    using ItemHandler = System::Action1<T>;
    using Items = System::Collections::Generic::List<T>;

    Ref<ObjectHandler> ItemAddedAny;
    Ref<ObjectHandler> ItemRemovedAny;
    Ref<ItemHandler> ItemAdded;
    Ref<ItemHandler> ItemRemoved;
    Ref<System::Action> Cleared;

    static Ref<ObservableList> Make()
    {
        auto list = ObservableList::New();
        list->items = Items::New();
        return list;
    }
    // From a sequence, added one by one.
    static Ref<ObservableList> Make(Ref<scriptrt::Array<T>> from)
    {
        auto list = Make();
        for (const T& item : *from)
            list->Add(item);
        return list;
    }

    void Add(const T& item)
    {
        items->Add(item);
        Added(item);
    }
    // The list's own range rules apply (ArgumentOutOfRangeException).
    void Insert(int32_t index, const T& item)
    {
        items->Insert(index, item);
        Added(item);
    }
    bool Remove(const T& item)
    {
        if (!items->Remove(item))
            return false;
        if (Ref<ItemHandler> typed = ItemRemoved; typed != nullptr)
            typed->Invoke(item);
        if (Ref<ObjectHandler> any = ItemRemovedAny; any != nullptr)
            any->Invoke(AsObject(item));
        return true;
    }
    // No removal events for the dropped items.
    void Clear()
    {
        items->Clear();
        if (Ref<System::Action> cleared = Cleared; cleared != nullptr)
            cleared->Invoke();
    }
    void AddRange(Ref<scriptrt::Array<T>> range)
    {
        auto snapshot = Snapshot(range);
        for (const T& item : *snapshot)
            Add(item);
    }
    void RemoveRange(Ref<scriptrt::Array<T>> range)
    {
        auto snapshot = Snapshot(range);
        for (const T& item : *snapshot)
            Remove(item);
    }
    int32_t get_Count() { return items->get_Count(); }
    bool Contains(const T& item) { return items->Contains(item); }
    int32_t IndexOf(const T& item) { return items->IndexOf(item); }
    void CopyTo(Ref<scriptrt::Array<T>> array, int32_t index) { items->CopyTo(array, index); }
    T get_Item(int32_t index) { return items->get_Item(index); }
    auto begin() { return items->begin(); }
    auto end() { return items->end(); }

    Ref<scriptrt::Array<Ref<System::Object>>> ItemsAsObjects() override
    {
        auto objects = scriptrt::Array<Ref<System::Object>>::New(items->get_Count());
        for (int32_t i = 0; i < items->get_Count(); ++i)
            (*objects)[i] = AsObject(items->get_Item(i));
        return objects;
    }

    void add_ItemAddedAny(Ref<ObjectHandler> h) override { scriptrt::EventAdd(ItemAddedAny, h); }
    void remove_ItemAddedAny(Ref<ObjectHandler> h) override { scriptrt::EventRemove(ItemAddedAny, h); }
    void add_ItemRemovedAny(Ref<ObjectHandler> h) override { scriptrt::EventAdd(ItemRemovedAny, h); }
    void remove_ItemRemovedAny(Ref<ObjectHandler> h) override { scriptrt::EventRemove(ItemRemovedAny, h); }
    void add_Cleared(Ref<System::Action> h) override { scriptrt::EventAdd(Cleared, h); }
    void remove_Cleared(Ref<System::Action> h) override { scriptrt::EventRemove(Cleared, h); }
    void add_ItemAdded(Ref<ItemHandler> h) { scriptrt::EventAdd(ItemAdded, h); }
    void remove_ItemAdded(Ref<ItemHandler> h) { scriptrt::EventRemove(ItemAdded, h); }
    void add_ItemRemoved(Ref<ItemHandler> h) { scriptrt::EventAdd(ItemRemoved, h); }
    void remove_ItemRemoved(Ref<ItemHandler> h) { scriptrt::EventRemove(ItemRemoved, h); }

private:
    static Ref<System::Object> AsObject(const T& item)
    {
        if constexpr (scriptrt::detail::IsRef<T>::value)
            return Ref<System::Object>(item.object());
        else
            return scriptrt::Box(item);
    }
    static Ref<Items> Snapshot(Ref<scriptrt::Array<T>> range)
    {
        auto copy = Items::New();
        for (const T& item : *range)
            copy->Add(item);
        return copy;
    }
    void Added(const T& item)
    {
        if (Ref<ItemHandler> typed = ItemAdded; typed != nullptr)
            typed->Invoke(item);
        if (Ref<ObjectHandler> any = ItemAddedAny; any != nullptr)
            any->Invoke(AsObject(item));
    }

    Ref<Items> items;
};

const scriptrt::ClassInfo* KeyedMessengerDefinition();

template<class TKey, class TArg>
class KeyedMessenger : public System::Object
{
    SCRIPT_CLASS_TEMPLATE(KeyedMessenger, System::Object);
    GAME_GENERIC_CLASS("KeyedMessenger`2", &KeyedMessengerDefinition, (TKey, TArg));

public:
    using Handler = System::Action1<TArg>;
    using Routine = System::Func2<TArg, Ref<System::Collections::IEnumerator>>;
    using HandlerList = System::Collections::Generic::List<Ref<Handler>>;
    using RoutineList = System::Collections::Generic::List<Ref<Routine>>;

    static void AddListener(const TKey& key, Ref<Handler> handler) { ListOf(S().handlers, key)->Add(handler); }
    static void AddRoutineListener(const TKey& key, Ref<Routine> handler) { ListOf(S().routines, key)->Add(handler); }
    static void RemoveListener(const TKey& key, Ref<Handler> handler) { RemoveFrom(S().handlers, key, handler); }
    static void RemoveRoutineListener(const TKey& key, Ref<Routine> handler) { RemoveFrom(S().routines, key, handler); }
    static void RemoveAllListeners(const TKey& key)
    {
        S().handlers->Remove(key);
        S().routines->Remove(key);
    }
    // By index up to the current count: a handler added meanwhile runs in the same broadcast.
    static void Broadcast(const TKey& key, TArg argument)
    {
        Ref<HandlerList> handlers;
        if (S().handlers->TryGetValue(key, handlers))
            for (int32_t i = 0; i < handlers->get_Count(); ++i)
                handlers->get_Item(i)->Invoke(argument);
        Ref<RoutineList> routines;
        if (S().routines->TryGetValue(key, routines))
            for (int32_t i = 0; i < routines->get_Count(); ++i)
                CoroutineHandler::get_Instance()->StartCoroutine(routines->get_Item(i)->Invoke(argument));
    }

    struct Statics
    {
        Ref<System::Collections::Generic::Dictionary<TKey, Ref<HandlerList>>> handlers =
            System::Collections::Generic::Dictionary<TKey, Ref<HandlerList>>::New();
        Ref<System::Collections::Generic::Dictionary<TKey, Ref<RoutineList>>> routines =
            System::Collections::Generic::Dictionary<TKey, Ref<RoutineList>>::New();
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    template<class L>
    static Ref<L> ListOf(Ref<System::Collections::Generic::Dictionary<TKey, Ref<L>>> map, const TKey& key)
    {
        Ref<L> list;
        if (!map->TryGetValue(key, list))
        {
            list = L::New();
            map->Add(key, list);
        }
        return list;
    }
    template<class L, class H>
    static void RemoveFrom(Ref<System::Collections::Generic::Dictionary<TKey, Ref<L>>> map, const TKey& key,
                           Ref<H> handler)
    {
        Ref<L> list;
        if (!map->TryGetValue(key, list))
            return;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (list->get_Item(i)->Equals(Ref<System::Object>(handler)))
            {
                list->RemoveAt(i);
                break;
            }
        if (list->get_Count() == 0)
            map->Remove(key);
    }
};
} // namespace Game
