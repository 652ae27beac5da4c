#pragma once
// QuellinEngine.UI.OrderedHashList<T>: an indexable list that also answers membership and an
// element's position in constant time. Removal moves the last element into the hole, so the
// order of the rest is not kept. Main thread only.
//
//     Ref<OrderedHashList<Ref<ICanvasRebuildable>>> queue = OrderedHashList<Ref<ICanvasRebuildable>>::New();
//     if (queue->AddIfAbsent(element)) ...
//     for (int32_t i = 0; i < queue->get_Count(); ++i) queue->Get(i)->Rebuild(stage);
#include <cstdint>

#include "ScriptUI/Core/UIGenerics.h"
#include "scriptrt/Exception.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
using scriptrt::Ref;

const scriptrt::ClassInfo* OrderedHashListDefinition();

template<class T>
class OrderedHashList : public System::Object
{
    SCRIPT_CLASS_TEMPLATE(OrderedHashList, System::Object);
    UI_GENERIC_CLASS("OrderedHashList`1", &OrderedHashListDefinition, (T), SCRIPT_PRIVATE_FIELD(items),
                     SCRIPT_PRIVATE_FIELD(indexOf), SCRIPT_CTOR(), SCRIPT_PROPERTY(Count), SCRIPT_PROPERTY(IsReadOnly));

public:
    using ItemList = System::Collections::Generic::List<T>;
    using IndexMap = System::Collections::Generic::Dictionary<T, int32_t>;

    static Ref<OrderedHashList> New() { return scriptrt::Make<OrderedHashList>(); }
    void ctor()
    {
        items = ItemList::New();
        indexOf = IndexMap::New();
    }

    int32_t get_Count() { return items->get_Count(); }
    bool get_IsReadOnly() { return false; }

    // A duplicate is refused by the map with ArgumentException.
    void Add(const T& item)
    {
        indexOf->Add(item, items->get_Count());
        items->Add(item);
    }
    bool AddIfAbsent(const T& item)
    {
        if (indexOf->ContainsKey(item))
            return false;
        Add(item);
        return true;
    }
    bool Remove(const T& item)
    {
        int32_t index = -1;
        if (!indexOf->TryGetValue(item, index))
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        T item = items->get_Item(index);
        indexOf->Remove(item);
        const int32_t last = items->get_Count() - 1;
        if (index != last)
        {
            T moved = items->get_Item(last);
            items->set_Item(index, moved);
            indexOf->set_Item(moved, index);
        }
        items->RemoveAt(last);
    }
    template<class Pred>
    void RemoveWhere(Pred&& accepts)
    {
        int32_t i = 0;
        while (i < items->get_Count())
        {
            T item = items->get_Item(i);
            if (accepts(item))
                Remove(item);
            else
                ++i;
        }
    }
    // `compare` returns negative, zero or positive; every element's index follows it.
    template<class Compare>
    void SortBy(Compare&& compare)
    {
        items->Sort(compare);
        for (int32_t i = 0; i < items->get_Count(); ++i)
            indexOf->set_Item(items->get_Item(i), i);
    }
    bool Contains(const T& item) { return indexOf->ContainsKey(item); }
    int32_t IndexOf(const T& item)
    {
        int32_t index = -1;
        return indexOf->TryGetValue(item, index) ? index : -1;
    }
    void Clear()
    {
        items->Clear();
        indexOf->Clear();
    }
    void CopyTo(Ref<scriptrt::Array<T>> array, int32_t offset) { items->CopyTo(array, offset); }
    // ArgumentOutOfRangeException outside 0 .. Count - 1.
    T Get(int32_t index) { return items->get_Item(index); }
    void Set(int32_t index, const T& item)
    {
        T old = items->get_Item(index);
        indexOf->Remove(old);
        items->set_Item(index, item);
        indexOf->set_Item(item, index);
    }
    [[noreturn]] void Insert(int32_t, const T&)
    {
        scriptrt::Throw(System::NotSupportedException::New("An ordered hash list does not insert at a position"_s));
    }
    // Walk by index: an ordered hash list hands out no enumerator.
    [[noreturn]] Ref<System::Object> GetEnumerator()
    {
        scriptrt::Throw(System::NotImplementedException::New("Walk an ordered hash list by index"_s));
    }

private:
    Ref<ItemList> items;
    Ref<IndexMap> indexOf;
};
} // namespace QuellinEngine::UI
