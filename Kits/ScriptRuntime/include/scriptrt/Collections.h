#pragma once
// Generic collections of the core library ("mscorlib.dll", System.Collections.Generic) with the
// engine's layouts and the class library's algorithms.
//
//   using namespace System::Collections::Generic;
//   Ref<List<int32_t>> l = List<int32_t>::New();
//   l->Add(3); l->Add(1); l->Sort();
//   for (int32_t& v : *l) ...                 // modifying the list here raises invalid-operation
//   Ref<Dictionary<Ref<String>, int32_t>> d = Dictionary<Ref<String>, int32_t>::New();
//   d->Add("Kestrel"_s, 4);
//   for (auto kv : *d) kv.Key ...             // insertion order; freed slots are reused
//   auto byName = Dictionary<Ref<String>, int32_t>::New(
//       Ref<IEqualityComparer<Ref<String>>>(StringComparer::get_OrdinalIgnoreCase()));
//   for (Ref<String> k : *d->get_Keys()) ...  // a live view of the keys, in the same order
//   l->RemoveAll(isDead); l->Sort(byRank);    // Predicate`1 and Comparison`1 delegates
//
// Generic classes declare themselves with SCRIPT_CLASS_TEMPLATE and SCRIPT_REFLECT_TEMPLATE
// (GenericClass.h) in the class body: each closed type builds its class record on its first
// Class() call (image "mscorlib.dll", name "List`1", inflated, generic arguments set). Equality,
// hashing and order come from Comparers.h.
//
// Sections: enumeration and collection interfaces (IEnumerable`1, IEnumerator`1, ICollection`1,
// IList`1); KeyValuePair; List`1; Dictionary`2 with its Enumerator, KeyCollection and
// ValueCollection; HashSet`1; Queue`1 and Stack`1.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "scriptrt/Array.h"
#include "scriptrt/Comparers.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/GenericClass.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"

namespace System::Collections::Generic
{

class KeyNotFoundException : public SystemException
{
    SCRIPT_EXCEPTION(KeyNotFoundException, SystemException);

public:
    void ctor();
    void ctor(scriptrt::Ref<String> message) { _message = message; }
};

} // namespace System::Collections::Generic

namespace scriptrt
{

[[noreturn]] void RaiseKeyNotFound();

// The generic definitions of the core library.
const ClassInfo* ListDefinitionClass();
const ClassInfo* DictionaryDefinitionClass();
const ClassInfo* HashSetDefinitionClass();
const ClassInfo* QueueDefinitionClass();
const ClassInfo* StackDefinitionClass();
const ClassInfo* IEnumerableDefinitionClass();
const ClassInfo* IEnumeratorDefinitionClass();
const ClassInfo* CollectionEnumeratorDefinitionClass();
const ClassInfo* KeyValuePairDefinitionClass();
const ClassInfo* ICollectionDefinitionClass();
const ClassInfo* IListDefinitionClass();
const ClassInfo* DictionaryEnumeratorDefinitionClass();
const ClassInfo* DictionaryKeyCollectionDefinitionClass();
const ClassInfo* DictionaryValueCollectionDefinitionClass();

namespace detail
{

// Type-erased list storage work (Collections.cpp).
System::Array* ListNewItems(const ClassInfo* elementClass, int32_t capacity, System::Array* old, int32_t size);
void ListMove(System::Array* items, int32_t from, int32_t to, int32_t count);
void ListClear(System::Array* items, int32_t index, int32_t count);
int32_t HashPrime(int32_t min);
int32_t HashExpandPrime(int32_t oldSize);
[[noreturn]] void RaiseCollectionModified();
[[noreturn]] void RaiseDuplicateKey();
// ICollection`1.CopyTo's checks of `count` items going to `array` from `index`: null raises
// ArgumentNullException, an index outside the array ArgumentOutOfRangeException, too little room
// ArgumentException.
void CheckCopyTo(const System::Array* array, int32_t index, int32_t count);
// Sort()'s failure: InvalidOperationException with `inner` as its inner exception.
[[noreturn]] void RaiseCompareFailed(Ref<System::Exception> inner);
// A dictionary's key or value collection refuses changes (NotSupportedException).
[[noreturn]] void RaiseReadOnlyView(bool keys);
// The library's one sort (List.Sort in all its forms): a stable merge sort that fills `order` with
// the positions 0..count-1 in the order `compare(context, a, b)` (negative, zero, positive) gives.
// It stays in bounds whatever the comparison answers; an exception from it leaves `order` unusable.
void SortPositions(int32_t* order, int32_t count, int32_t (*compare)(void* context, int32_t a, int32_t b),
                   void* context);

} // namespace detail

} // namespace scriptrt

// A collection's enumerator objects through the typed and the non-generic interface.
#define SCRIPT_COLLECTION_ENUMERATORS(COLLECTION, ELEMENT)              \
    Ref<IEnumerator<ELEMENT>> GetTypedEnumerator() override             \
    {                                                                   \
        return CollectionEnumerator<COLLECTION, ELEMENT>::Over(this);   \
    }                                                                   \
    Ref<System::Collections::IEnumerator> GetBoxedEnumerator() override \
    {                                                                   \
        return CollectionEnumerator<COLLECTION, ELEMENT>::Over(this);   \
    }
// The managed "GetEnumerator" of an enumerable: C++ names the typed one GetTypedEnumerator, since
// the non-generic interface's GetEnumerator differs from it only in its return type.
#define SCRIPT_TYPED_GET_ENUMERATOR()                        \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>( \
        "GetEnumerator", [](auto* p) { return &std::remove_pointer_t<decltype(p)>::GetTypedEnumerator; })

namespace scriptrt::detail
{
// A data member of a base class as a member of `U`, so a class can register fields that live in
// a plain C++ base (kept first so the fields keep their offsets when interfaces are added).
template<class U, class Mp>
struct RebasedMemberT;
template<class U, class C, class F>
struct RebasedMemberT<U, F C::*>
{
    using type = F U::*;
};
template<class U, class Mp>
using RebasedMember = typename RebasedMemberT<U, Mp>::type;
} // namespace scriptrt::detail

namespace scriptrt::detail
{
template<class C, class Sig>
struct MemberPointerT;
template<class C, class R, class... A>
struct MemberPointerT<C, R(A...)>
{
    using type = R (C::*)(A...);
};
} // namespace scriptrt::detail

// SCRIPT_METHOD_SIG for a member whose overloads include a template (which the plain form cannot
// pick from): the overload of signature SIG.
#define SCRIPTRT_METHOD_OVERLOAD(m, SIG)                                                      \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>(#m, [](auto* p) {                 \
        using C = std::remove_pointer_t<decltype(p)>;                                         \
        return static_cast<typename ::scriptrt::detail::MemberPointerT<C, SIG>::type>(&C::m); \
    })

// SCRIPT_PRIVATE_FIELD for a field that a plain C++ base declares.
#define SCRIPTRT_BASE_FIELD(x)                                                                               \
    ::scriptrt::detail::Member<::scriptrt::detail::kPrivateField>(                                           \
        #x,                                                                                                  \
        [](auto* p) -> ::scriptrt::detail::RebasedMember<std::remove_pointer_t<decltype(p)>,                 \
                                                         decltype(&std::remove_pointer_t<decltype(p)>::x)> { \
            return &std::remove_pointer_t<decltype(p)>::x;                                                   \
        })

namespace System
{
class IDisposable : public scriptrt::Interface
{ // "System.IDisposable"
    SCRIPT_INTERFACE(IDisposable);

public:
    virtual void Dispose() = 0;
};
} // namespace System

namespace System::Collections::Generic
{

using scriptrt::Ref;

template<class K, class V>
struct KeyValuePair
{ // "KeyValuePair`2"
    using Self = KeyValuePair;
    K Key;
    V Value;
    K get_Key() const { return Key; }
    V get_Value() const { return Value; }
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "KeyValuePair`2", &::scriptrt::KeyValuePairDefinitionClass,
                            (K, V), SCRIPT_FIELD(Key), SCRIPT_FIELD(Value), SCRIPT_METHOD(get_Key),
                            SCRIPT_METHOD(get_Value));
};

// The generic enumeration interfaces. C++ cannot give one class two accessors that differ only in
// their result, so the typed members take their own C++ names and are registered under the
// managed ones: get_TypedCurrent is IEnumerator`1.Current ("get_Current") and GetTypedEnumerator
// is IEnumerable`1.GetEnumerator; the non-generic interfaces keep get_Current and take
// GetBoxedEnumerator for IEnumerable.GetEnumerator. A collection's own GetEnumerator() is the
// allocation-free enumerator value, as the class library's is.
template<class T>
class IEnumerator : public System::IDisposable, public System::Collections::IEnumerator
{ // "IEnumerator`1"
public:
    using Self = IEnumerator;
    SCRIPT_REFLECT_INTERFACE_TEMPLATE(
        "System.Collections.Generic", "IEnumerator`1", &::scriptrt::IEnumeratorDefinitionClass, (T),
        ::scriptrt::detail::Member<::scriptrt::detail::kMethod>(
            "get_Current", [](auto* p) { return &std::remove_pointer_t<decltype(p)>::get_TypedCurrent; }),
        SCRIPT_IMPLEMENTS(System::IDisposable), SCRIPT_IMPLEMENTS(System::Collections::IEnumerator));
    friend struct ::scriptrt::Reflect<IEnumerator>;

public:
    virtual T get_TypedCurrent() = 0;
    // One object behind both interface bases.
    System::Object* q_object() override = 0;
};

template<class T>
class IEnumerable : public System::Collections::IEnumerable
{ // "IEnumerable`1"
public:
    using Self = IEnumerable;
    SCRIPT_REFLECT_INTERFACE_TEMPLATE("System.Collections.Generic", "IEnumerable`1",
                                      &::scriptrt::IEnumerableDefinitionClass, (T), SCRIPT_TYPED_GET_ENUMERATOR(),
                                      SCRIPT_IMPLEMENTS(System::Collections::IEnumerable));
    friend struct ::scriptrt::Reflect<IEnumerable>;

public:
    virtual Ref<IEnumerator<T>> GetTypedEnumerator() = 0;
};

// The generic collection interfaces. A collection's own members stay non-virtual (and take
// `const T&`), so the interfaces' C++ members take their own names, registered under the managed
// ones: CollectionCount is ICollection`1's get_Count, ListGetItem IList`1's get_Item, and so on.
template<class T>
class ICollection : public IEnumerable<T>
{ // "ICollection`1"
public:
    using Self = ICollection;
    SCRIPT_REFLECT_INTERFACE_TEMPLATE(
        "System.Collections.Generic", "ICollection`1", &::scriptrt::ICollectionDefinitionClass, (T),
        SCRIPTRT_MANAGED_AS("get_Count", CollectionCount), SCRIPTRT_MANAGED_AS("get_IsReadOnly", CollectionIsReadOnly),
        SCRIPTRT_MANAGED_AS("Add", CollectionAdd), SCRIPTRT_MANAGED_AS("Clear", CollectionClear),
        SCRIPTRT_MANAGED_AS("Contains", CollectionContains), SCRIPTRT_MANAGED_AS("CopyTo", CollectionCopyTo),
        SCRIPTRT_MANAGED_AS("Remove", CollectionRemove), SCRIPT_IMPLEMENTS(IEnumerable<T>));
    friend struct ::scriptrt::Reflect<ICollection>;

public:
    virtual int32_t CollectionCount() = 0;
    virtual bool CollectionIsReadOnly() = 0;
    virtual void CollectionAdd(T item) = 0;
    virtual void CollectionClear() = 0;
    virtual bool CollectionContains(T item) = 0;
    virtual void CollectionCopyTo(Ref<scriptrt::Array<T>> array, int32_t arrayIndex) = 0;
    virtual bool CollectionRemove(T item) = 0;
};

template<class T>
class IList : public ICollection<T>
{ // "IList`1"
public:
    using Self = IList;
    SCRIPT_REFLECT_INTERFACE_TEMPLATE("System.Collections.Generic", "IList`1", &::scriptrt::IListDefinitionClass, (T),
                                      SCRIPTRT_MANAGED_AS("get_Item", ListGetItem),
                                      SCRIPTRT_MANAGED_AS("set_Item", ListSetItem),
                                      SCRIPTRT_MANAGED_AS("IndexOf", ListIndexOf),
                                      SCRIPTRT_MANAGED_AS("Insert", ListInsert),
                                      SCRIPTRT_MANAGED_AS("RemoveAt", ListRemoveAt), SCRIPT_IMPLEMENTS(ICollection<T>));
    friend struct ::scriptrt::Reflect<IList>;

public:
    virtual T ListGetItem(int32_t index) = 0;
    virtual void ListSetItem(int32_t index, T item) = 0;
    virtual int32_t ListIndexOf(T item) = 0;
    virtual void ListInsert(int32_t index, T item) = 0;
    virtual void ListRemoveAt(int32_t index) = 0;
};

// The enumerator object a collection hands out through the interfaces: it walks positions with
// the collection's EnumerateAt and raises invalid-operation once the collection's version moved.
// Dispose ends nothing (the walk holds no resources); Reset starts over.
template<class C, class T>
class CollectionEnumerator : public System::Object, public IEnumerator<T>
{
    SCRIPT_CLASS_TEMPLATE(CollectionEnumerator, System::Object);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "CollectionEnumerator`2",
                            &::scriptrt::CollectionEnumeratorDefinitionClass, (C, T), SCRIPT_PRIVATE_FIELD(collection_),
                            SCRIPT_PRIVATE_FIELD(current_), SCRIPT_PRIVATE_FIELD(position_),
                            SCRIPT_PRIVATE_FIELD(version_), SCRIPT_METHOD(MoveNext),
                            ::scriptrt::detail::Member<::scriptrt::detail::kMethod>(
                                "get_Current",
                                [](auto* p) { return &std::remove_pointer_t<decltype(p)>::get_TypedCurrent; }),
                            SCRIPT_METHOD(Reset), SCRIPT_METHOD(Dispose), SCRIPT_IMPLEMENTS(IEnumerator<T>));

public:
    static Ref<CollectionEnumerator> Over(C* collection) { return Open<CollectionEnumerator>(collection); }
    // The same walk as an enumerator class of the collection's own (E derives from this).
    template<class E>
    static Ref<E> Open(C* collection)
    {
        Ref<E> e = scriptrt::New<E>();
        if (!e.object())
            scriptrt::RaiseOutOfMemory();
        CollectionEnumerator* walk = e.get();
        walk->collection_ = Ref<C>(collection);
        walk->version_ = collection->EnumerationVersion();
        return e;
    }
    bool MoveNext() override
    {
        Check();
        if (position_ >= 0 && collection_->EnumerateAt(position_, current_))
            return true;
        position_ = -1; // finished: stays finished until Reset
        current_ = T{};
        return false;
    }
    T get_TypedCurrent() override { return current_; }
    Ref<System::Object> get_Current() override { return scriptrt::ToObjectArgument(current_); }
    void Reset() override
    {
        Check();
        position_ = 0;
        current_ = T{};
    }
    void Dispose() override {}

private:
    void Check()
    {
        if (version_ != collection_->EnumerationVersion())
            scriptrt::detail::RaiseCollectionModified();
    }

    Ref<C> collection_;
    T current_;
    int32_t position_; // the collection's walk position; -1 once finished
    int32_t version_;
};

// ============================================================================================
// List`1: _defaultCapacity (literal static), _items, _size, _version — the engine reads and
// writes the items array, the size and the version directly.
// ============================================================================================
namespace detail
{
// The list's data, first in the object: native readers find the items at 16, the size at 24.
template<class T>
class ListFields : public System::Object
{
protected:
    Ref<scriptrt::Array<T>> _items;
    int32_t _size;
    int32_t _version;
};
} // namespace detail

template<class T>
class List : public detail::ListFields<T>, public IList<T>
{
    SCRIPT_CLASS_TEMPLATE(List, System::Object);
    SCRIPT_REFLECT_TEMPLATE(
        "System.Collections.Generic", "List`1", &::scriptrt::ListDefinitionClass, (T),
        SCRIPT_PRIVATE_STATIC_FIELD(_defaultCapacity, ::scriptrt::Extra{::scriptrt::Extra::kFlags,
                                                                        ::scriptrt::kFieldLiteral, nullptr, nullptr}),
        SCRIPTRT_BASE_FIELD(_items), SCRIPTRT_BASE_FIELD(_size), SCRIPTRT_BASE_FIELD(_version), SCRIPT_PROPERTY(Count),
        SCRIPT_PROPERTY(Capacity), SCRIPT_METHOD(Clear), SCRIPT_TYPED_GET_ENUMERATOR(), SCRIPT_IMPLEMENTS(IList<T>),
        SCRIPT_CTOR(), SCRIPT_METHOD_SIG(ctor, void(int32_t)), SCRIPT_METHOD_SIG(ctor, void(Ref<IEnumerable<T>>)),
        SCRIPTRT_MANAGED_AS("AddRange", AddEnumerable), SCRIPT_METHOD(get_Item),
        SCRIPTRT_MANAGED_AS("set_Item", ByValueSetItem), SCRIPTRT_MANAGED_AS("Add", ByValueAdd),
        SCRIPTRT_MANAGED_AS("Contains", ByValueContains), SCRIPTRT_MANAGED_AS("IndexOf", ByValueIndexOf),
        SCRIPTRT_MANAGED_AS("Insert", ByValueInsert), SCRIPTRT_MANAGED_AS("Remove", ByValueRemove),
        SCRIPT_METHOD(RemoveAt), SCRIPT_METHOD(RemoveRange), SCRIPT_METHOD(Reverse), SCRIPT_METHOD(ToArray),
        SCRIPTRT_METHOD_OVERLOAD(RemoveAll, int32_t(Ref<System::Predicate<T>>)),
        SCRIPTRT_METHOD_OVERLOAD(Sort, void(Ref<System::Comparison<T>>)), SCRIPT_METHOD(CopyTo));
    using detail::ListFields<T>::_items;
    using detail::ListFields<T>::_size;
    using detail::ListFields<T>::_version;
    friend class CollectionEnumerator<List, T>;

public:
    struct Statics
    {
        int32_t _defaultCapacity = 4;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    void ctor() {}
    void ctor(int32_t capacity)
    {
        if (capacity < 0)
            scriptrt::RaiseArgumentOutOfRange("capacity", "Non-negative number required.");
        if (capacity > 0)
            _items = NewItems(capacity);
    }
    void ctor(Ref<IEnumerable<T>> collection)
    {
        if (!collection.object())
            scriptrt::RaiseArgumentNull("collection");
        AddEnumerable(collection);
    }
    // The managed AddRange: null raises ArgumentNullException; the list itself adds a copy of its
    // items.
    void AddEnumerable(Ref<IEnumerable<T>> collection)
    {
        if (!collection.object())
            scriptrt::RaiseArgumentNull("collection");
        if (collection->q_object() == static_cast<System::Object*>(this))
        {
            Ref<scriptrt::Array<T>> copy = ToArray();
            for (int32_t i = 0; i < copy->get_Length(); ++i)
                Add(copy->data()[i]);
            return;
        }
        Ref<IEnumerator<T>> e = collection->GetTypedEnumerator();
        while (e->MoveNext())
            Add(e->get_TypedCurrent());
    }

    // The managed entry points of the members below that take `const T&`.
    void ByValueSetItem(int32_t index, T value) { set_Item(index, value); }
    void ByValueAdd(T item) { Add(item); }
    bool ByValueContains(T item) { return Contains(item); }
    int32_t ByValueIndexOf(T item) { return IndexOf(item); }
    void ByValueInsert(int32_t index, T item) { Insert(index, item); }
    bool ByValueRemove(T item) { return Remove(item); }

    int32_t get_Count() const { return _size; }
    int32_t get_Capacity() const { return _items.object() ? _items.get()->get_Length() : 0; }
    void set_Capacity(int32_t value)
    {
        if (value < _size)
            scriptrt::RaiseArgumentOutOfRange("value", "capacity was less than the current size.");
        if (value != get_Capacity())
            Reallocate(value);
    }

    T& operator[](int32_t index)
    {
        if (uint32_t(index) >= uint32_t(_size))
            scriptrt::RaiseArgumentOutOfRange(
                "index", "Index was out of range. Must be non-negative and less than the size of the collection.");
        return Data()[index];
    }
    T get_Item(int32_t index) { return (*this)[index]; }
    void set_Item(int32_t index, const T& value)
    {
        (*this)[index] = value;
        ++_version;
    }

    void Add(const T& item)
    {
        if (_size == get_Capacity())
            EnsureCapacity(_size + 1);
        Data()[_size++] = item;
        ++_version;
    }
    template<class R>
    void AddRange(const R& range)
    {
        for (const auto& x : *range)
            Add(x);
    }
    void Insert(int32_t index, const T& item)
    {
        if (uint32_t(index) > uint32_t(_size))
            scriptrt::RaiseArgumentOutOfRange("index", "Index must be within the bounds of the List.");
        if (_size == get_Capacity())
            EnsureCapacity(_size + 1);
        if (index < _size)
            scriptrt::detail::ListMove(_items.get(), index, index + 1, _size - index);
        Data()[index] = item;
        ++_size;
        ++_version;
    }
    void RemoveAt(int32_t index)
    {
        if (uint32_t(index) >= uint32_t(_size))
            scriptrt::RaiseArgumentOutOfRange(
                "index", "Index was out of range. Must be non-negative and less than the size of the collection.");
        --_size;
        if (index < _size)
            scriptrt::detail::ListMove(_items.get(), index + 1, index, _size - index);
        scriptrt::detail::ListClear(_items.get(), _size, 1);
        ++_version;
    }
    void RemoveRange(int32_t index, int32_t count)
    {
        if (index < 0 || count < 0)
            scriptrt::RaiseArgumentOutOfRange(index < 0 ? "index" : "count", "Non-negative number required.");
        if (_size - index < count)
            scriptrt::RaiseArgument("Offset and length were out of bounds for the array or count is greater than the "
                                    "number of elements from index to the end of the source collection.");
        if (count == 0)
            return;
        _size -= count;
        if (index < _size)
            scriptrt::detail::ListMove(_items.get(), index + count, index, _size - index);
        scriptrt::detail::ListClear(_items.get(), _size, count);
        ++_version;
    }
    bool Remove(const T& item)
    {
        int32_t i = IndexOf(item);
        if (i < 0)
            return false;
        RemoveAt(i);
        return true;
    }
    // Removes the items `match` accepts and keeps the order of the rest; returns how many went.
    template<class Pred>
    int32_t RemoveAll(Pred match)
    {
        int32_t free = 0;
        while (free < _size && !match(Data()[free]))
            ++free;
        if (free >= _size)
            return 0;
        int32_t current = free + 1;
        while (current < _size)
        {
            while (current < _size && match(Data()[current]))
                ++current;
            if (current < _size)
                Data()[free++] = Data()[current++];
        }
        scriptrt::detail::ListClear(_items.get(), free, _size - free);
        int32_t removed = _size - free;
        _size = free;
        ++_version;
        return removed;
    }
    // The managed RemoveAll: a null predicate raises ArgumentNullException.
    int32_t RemoveAll(Ref<System::Predicate<T>> match)
    {
        if (!match.object())
            scriptrt::RaiseArgumentNull("match");
        return RemoveAll([&](const T& item) { return match->Invoke(item); });
    }
    void Clear()
    {
        if (_size > 0)
            scriptrt::detail::ListClear(_items.get(), 0, _size);
        _size = 0;
        ++_version;
    }
    int32_t IndexOf(const T& item) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (scriptrt::EqualsOf(Data()[i], item))
                return i;
        return -1;
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    template<class Pred>
    T Find(Pred match) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (match(Data()[i]))
                return Data()[i];
        return T{};
    }
    template<class Pred>
    int32_t FindIndex(Pred match) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (match(Data()[i]))
                return i;
        return -1;
    }
    void Reverse()
    {
        std::reverse(Data(), Data() + _size);
        ++_version;
    }
    // Deterministic on every machine: the library's stable merge sort over the default order or
    // `comparison` (negative, zero or positive, as Comparison<T>). The comparisons see the items as
    // they were when the sort began; an exception from one propagates and leaves the list as it was.
    // Sort() orders by Comparer<T>.Default; an exception from it (no IComparable, say) comes out
    // as InvalidOperationException around it, as the class library's Sort() documents.
    void Sort()
    {
        try
        {
            Sort([](const T& a, const T& b) { return scriptrt::DefaultCompare(a, b); });
        }
        catch (scriptrt::Catch<System::Exception> e)
        {
            scriptrt::detail::RaiseCompareFailed(e.get());
        }
    }
    template<class Cmp>
    void Sort(Cmp comparison)
    {
        const int32_t n = _size;
        if (n > 1)
        {
            Ref<scriptrt::Array<T>> items = _items;
            Ref<scriptrt::Array<T>> before = ToArray();
            auto order = scriptrt::Array<int32_t>::New(n);
            const T* from = before->data();
            auto compare = [&](int32_t a, int32_t b) -> int32_t { return comparison(from[a], from[b]); };
            scriptrt::detail::SortPositions(
                order->data(), n,
                [](void* context, int32_t a, int32_t b) { return (*static_cast<decltype(compare)*>(context))(a, b); },
                &compare);
            T* to = items->data();
            for (int32_t i = 0; i < n; ++i)
                to[i] = from[order->data()[i]];
        }
        ++_version;
    }
    // The managed Sort(Comparison): a null comparison raises ArgumentNullException.
    void Sort(Ref<System::Comparison<T>> comparison)
    {
        if (!comparison.object())
            scriptrt::RaiseArgumentNull("comparison");
        Sort([&](const T& a, const T& b) { return comparison->Invoke(a, b); });
    }
    Ref<scriptrt::Array<T>> ToArray() const
    {
        auto out = scriptrt::Array<T>::New(_size);
        if (_size)
            std::memcpy(out->data(), Data(), sizeof(T) * size_t(_size));
        return out;
    }
    // The items into `array` from `arrayIndex` (the checks of ICollection`1.CopyTo).
    void CopyTo(Ref<scriptrt::Array<T>> array, int32_t arrayIndex)
    {
        scriptrt::detail::CheckCopyTo(array.get(), arrayIndex, _size);
        if (_size)
            std::memmove(array->data() + arrayIndex, Data(), sizeof(T) * size_t(_size));
    }

    // IList`1 and ICollection`1.
    int32_t CollectionCount() override { return _size; }
    bool CollectionIsReadOnly() override { return false; }
    void CollectionAdd(T item) override { Add(item); }
    void CollectionClear() override { Clear(); }
    bool CollectionContains(T item) override { return Contains(item); }
    void CollectionCopyTo(Ref<scriptrt::Array<T>> array, int32_t arrayIndex) override { CopyTo(array, arrayIndex); }
    bool CollectionRemove(T item) override { return Remove(item); }
    T ListGetItem(int32_t index) override { return get_Item(index); }
    void ListSetItem(int32_t index, T item) override { set_Item(index, item); }
    int32_t ListIndexOf(T item) override { return IndexOf(item); }
    void ListInsert(int32_t index, T item) override { Insert(index, item); }
    void ListRemoveAt(int32_t index) override { RemoveAt(index); }

    // Iteration with the class library's version check (range-for and Enumerator).
    class iterator
    {
    public:
        iterator(List* l, int32_t i) : list_(l), index_(i), version_(l->_version) {}
        T& operator*() const { return list_->Data()[index_]; }
        iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator!=(const iterator&) const
        {
            if (version_ != list_->_version)
                scriptrt::detail::RaiseCollectionModified();
            return index_ < list_->_size;
        }

    private:
        List* list_;
        int32_t index_;
        int32_t version_;
    };
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, 0); }

    struct Enumerator
    {
        List* list;
        int32_t index;
        int32_t version;
        T current;
        bool MoveNext()
        {
            if (version != list->_version)
                scriptrt::detail::RaiseCollectionModified();
            if (index < list->_size)
            {
                current = list->Data()[index++];
                return true;
            }
            index = list->_size + 1;
            current = T{};
            return false;
        }
        T get_Current() const { return current; }
    };
    Enumerator GetEnumerator() { return Enumerator{this, 0, _version, T{}}; }

    // Through the interfaces: an enumerator object.
    SCRIPT_COLLECTION_ENUMERATORS(List, T)

private:
    int32_t EnumerationVersion() const { return _version; }
    bool EnumerateAt(int32_t& position, T& out) const
    {
        if (position >= _size)
            return false;
        out = Data()[position++];
        return true;
    }
    static Ref<scriptrt::Array<T>> NewItems(int32_t capacity) { return scriptrt::Array<T>::New(capacity); }
    T* Data() const { return reinterpret_cast<T*>(reinterpret_cast<char*>(_items.object()) + 32); }
    void EnsureCapacity(int32_t min)
    {
        const int32_t cap = get_Capacity();
        if (cap >= min)
            return;
        int32_t next = cap == 0 ? S()._defaultCapacity : cap * 2;
        if (next < min)
            next = min;
        Reallocate(next);
    }
    // A new backing array of `capacity` holding the current items in their order.
    void Reallocate(int32_t capacity)
    {
        _items = Ref<scriptrt::Array<T>>(static_cast<scriptrt::Array<T>*>(
            scriptrt::detail::ListNewItems(scriptrt::ClassOf<T>(), capacity, _items.get(), _size)));
    }
};

// ============================================================================================
// Dictionary`2: the class library's buckets, entries and free list, in managed arrays, so
// enumeration runs in insertion order with freed slots reused first.
// ============================================================================================
template<class K, class V>
class Dictionary : public System::Object, public IEnumerable<KeyValuePair<K, V>>
{
    SCRIPT_CLASS_TEMPLATE(Dictionary, System::Object);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "Dictionary`2", &::scriptrt::DictionaryDefinitionClass,
                            (K, V), SCRIPT_PRIVATE_FIELD(buckets), SCRIPT_PRIVATE_FIELD(entryHash),
                            SCRIPT_PRIVATE_FIELD(entryNext), SCRIPT_PRIVATE_FIELD(entryKey),
                            SCRIPT_PRIVATE_FIELD(entryValue), SCRIPT_PRIVATE_FIELD(count),
                            SCRIPT_PRIVATE_FIELD(version), SCRIPT_PRIVATE_FIELD(freeList),
                            SCRIPT_PRIVATE_FIELD(freeCount), SCRIPT_PROPERTY(Count), SCRIPT_METHOD(Clear),
                            SCRIPT_TYPED_GET_ENUMERATOR(),
                            ::scriptrt::detail::ImplementsDecl<IEnumerable<KeyValuePair<K, V>>>{}, SCRIPT_CTOR(),
                            SCRIPT_METHOD_SIG(ctor, void(int32_t)), SCRIPTRT_MANAGED_AS("get_Item", ByValueGetItem),
                            SCRIPTRT_MANAGED_AS("set_Item", ByValueSetItem), SCRIPTRT_MANAGED_AS("Add", ByValueAdd),
                            SCRIPTRT_MANAGED_AS("ContainsKey", ByValueContainsKey),
                            SCRIPTRT_MANAGED_AS("ContainsValue", ByValueContainsValue),
                            SCRIPTRT_MANAGED_AS("TryGetValue", ByValueTryGetValue),
                            SCRIPTRT_MANAGED_AS("Remove", ByValueRemove), SCRIPT_PRIVATE_FIELD(comparer),
                            SCRIPT_PRIVATE_FIELD(keys), SCRIPT_PRIVATE_FIELD(values),
                            SCRIPT_METHOD_SIG(ctor, void(Ref<IEqualityComparer<K>>)),
                            SCRIPT_METHOD_SIG(ctor, void(int32_t, Ref<IEqualityComparer<K>>)),
                            SCRIPT_PROPERTY(Comparer), SCRIPT_PROPERTY(Keys), SCRIPT_PROPERTY(Values));
    using Pair = KeyValuePair<K, V>;
    friend class CollectionEnumerator<Dictionary, Pair>;

public:
    class Enumerator;
    class KeyCollection;
    class ValueCollection;
    using PairWalk = CollectionEnumerator<Dictionary, Pair>;

    void ctor() {}
    void ctor(int32_t capacity)
    {
        if (capacity < 0)
            scriptrt::RaiseArgumentOutOfRange("capacity");
        if (capacity > 0)
            Initialize(capacity);
    }
    // Keys hash and compare through `keyComparer` (null: the default equality).
    void ctor(Ref<IEqualityComparer<K>> keyComparer) { comparer = keyComparer; }
    void ctor(int32_t capacity, Ref<IEqualityComparer<K>> keyComparer)
    {
        ctor(capacity);
        comparer = keyComparer;
    }
    Ref<IEqualityComparer<K>> get_Comparer()
    {
        if (comparer.object())
            return comparer;
        return EqualityComparer<K>::get_Default();
    }
    // Live views: they follow later changes of the dictionary and enumerate in its order.
    Ref<KeyCollection> get_Keys();
    Ref<ValueCollection> get_Values();

    int32_t get_Count() const { return count - freeCount; }

    // The managed entry points of the members below that take `const K&` or `const V&`.
    V ByValueGetItem(K key) { return get_Item(key); }
    void ByValueSetItem(K key, V value) { set_Item(key, value); }
    void ByValueAdd(K key, V value) { Add(key, value); }
    bool ByValueContainsKey(K key) { return ContainsKey(key); }
    bool ByValueContainsValue(V value) { return ContainsValue(value); }
    bool ByValueTryGetValue(K key, V& value) { return TryGetValue(key, value); }
    bool ByValueRemove(K key) { return Remove(key); }

    V get_Item(const K& key)
    {
        int32_t i = FindEntry(key);
        if (i < 0)
            scriptrt::RaiseKeyNotFound();
        return entryValue->data()[i];
    }
    void set_Item(const K& key, const V& value) { Insert(key, value, false); }
    void Add(const K& key, const V& value) { Insert(key, value, true); }
    bool ContainsKey(const K& key) { return FindEntry(key) >= 0; }
    bool ContainsValue(const V& value)
    {
        for (int32_t i = 0; i < count; ++i)
            if (entryHash->data()[i] >= 0 && scriptrt::EqualsOf(entryValue->data()[i], value))
                return true;
        return false;
    }
    bool TryGetValue(const K& key, V& value)
    {
        int32_t i = FindEntry(key);
        if (i >= 0)
        {
            value = entryValue->data()[i];
            return true;
        }
        value = V{};
        return false;
    }
    bool Remove(const K& key)
    {
        CheckKey(key);
        if (!buckets)
            return false;
        const int32_t hash = KeyHash(key);
        const int32_t bucket = hash % buckets->get_Length();
        int32_t last = -1;
        for (int32_t i = buckets->data()[bucket]; i >= 0; last = i, i = entryNext->data()[i])
        {
            if (entryHash->data()[i] == hash && KeyEquals(entryKey->data()[i], key))
            {
                if (last < 0)
                    buckets->data()[bucket] = entryNext->data()[i];
                else
                    entryNext->data()[last] = entryNext->data()[i];
                entryHash->data()[i] = -1;
                entryNext->data()[i] = freeList;
                entryKey->data()[i] = K{};
                entryValue->data()[i] = V{};
                freeList = i;
                ++freeCount;
                ++version;
                return true;
            }
        }
        return false;
    }
    void Clear()
    {
        if (count <= 0)
            return;
        std::fill_n(buckets->data(), buckets->get_Length(), -1);
        scriptrt::detail::ListClear(entryHash.get(), 0, count);
        scriptrt::detail::ListClear(entryNext.get(), 0, count);
        scriptrt::detail::ListClear(entryKey.get(), 0, count);
        scriptrt::detail::ListClear(entryValue.get(), 0, count);
        freeList = -1;
        count = 0;
        freeCount = 0;
        ++version;
    }

    class iterator
    {
    public:
        iterator(Dictionary* d) : d_(d), index_(-1), version_(d->version) { Advance(); }
        KeyValuePair<K, V> operator*() const { return {d_->entryKey->data()[index_], d_->entryValue->data()[index_]}; }
        iterator& operator++()
        {
            Advance();
            return *this;
        }
        bool operator!=(const iterator&) const
        {
            if (version_ != d_->version)
                scriptrt::detail::RaiseCollectionModified();
            return index_ < d_->count;
        }

    private:
        void Advance()
        {
            if (version_ != d_->version)
                scriptrt::detail::RaiseCollectionModified();
            ++index_;
            while (index_ < d_->count && d_->entryHash->data()[index_] < 0)
                ++index_;
        }
        Dictionary* d_;
        int32_t index_;
        int32_t version_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(this); }

    // Through the interfaces: an enumerator object over the pairs, in insertion order.
    Ref<IEnumerator<Pair>> GetTypedEnumerator() override { return PairWalk::template Open<Enumerator>(this); }
    Ref<System::Collections::IEnumerator> GetBoxedEnumerator() override
    {
        return PairWalk::template Open<Enumerator>(this);
    }

private:
    int32_t EnumerationVersion() const { return version; }
    bool EnumerateAt(int32_t& position, Pair& out) const
    {
        while (position < count && entryHash->data()[position] < 0)
            ++position;
        if (position >= count)
            return false;
        out = Pair{entryKey->data()[position], entryValue->data()[position]};
        ++position;
        return true;
    }

public:
    Ref<List<K>> KeysToList()
    {
        auto out = List<K>::New();
        for (auto kv : *this)
            out->Add(kv.Key);
        return out;
    }
    Ref<List<V>> ValuesToList()
    {
        auto out = List<V>::New();
        for (auto kv : *this)
            out->Add(kv.Value);
        return out;
    }

private:
    int32_t KeyHash(const K& key)
    {
        return (comparer.object() ? comparer->GetHashCode(key) : scriptrt::HashOf(key)) & 0x7FFFFFFF;
    }
    bool KeyEquals(const K& a, const K& b)
    {
        return comparer.object() ? comparer->Equals(a, b) : scriptrt::EqualsOf(a, b);
    }
    static void CheckKey(const K& key)
    {
        if constexpr (scriptrt::detail::IsRefT<K>::value)
            if (!key.object())
                scriptrt::RaiseArgumentNull("key");
    }
    void Initialize(int32_t capacity)
    {
        const int32_t size = scriptrt::detail::HashPrime(capacity);
        buckets = scriptrt::Array<int32_t>::New(size);
        std::fill_n(buckets->data(), size, -1);
        entryHash = scriptrt::Array<int32_t>::New(size);
        entryNext = scriptrt::Array<int32_t>::New(size);
        entryKey = scriptrt::Array<K>::New(size);
        entryValue = scriptrt::Array<V>::New(size);
        freeList = -1;
    }
    int32_t FindEntry(const K& key)
    {
        CheckKey(key);
        if (!buckets)
            return -1;
        const int32_t hash = KeyHash(key);
        for (int32_t i = buckets->data()[hash % buckets->get_Length()]; i >= 0; i = entryNext->data()[i])
            if (entryHash->data()[i] == hash && KeyEquals(entryKey->data()[i], key))
                return i;
        return -1;
    }
    void Insert(const K& key, const V& value, bool add)
    {
        CheckKey(key);
        if (!buckets)
            Initialize(0);
        const int32_t hash = KeyHash(key);
        int32_t target = hash % buckets->get_Length();
        for (int32_t i = buckets->data()[target]; i >= 0; i = entryNext->data()[i])
        {
            if (entryHash->data()[i] == hash && KeyEquals(entryKey->data()[i], key))
            {
                if (add)
                    scriptrt::detail::RaiseDuplicateKey();
                entryValue->data()[i] = value;
                ++version;
                return;
            }
        }
        int32_t index;
        if (freeCount > 0)
        {
            index = freeList;
            freeList = entryNext->data()[index];
            --freeCount;
        }
        else
        {
            if (count == entryHash->get_Length())
            {
                Resize(scriptrt::detail::HashExpandPrime(count));
                target = hash % buckets->get_Length();
            }
            index = count++;
        }
        entryHash->data()[index] = hash;
        entryNext->data()[index] = buckets->data()[target];
        entryKey->data()[index] = key;
        entryValue->data()[index] = value;
        buckets->data()[target] = index;
        ++version;
    }
    void Resize(int32_t size)
    {
        auto newBuckets = scriptrt::Array<int32_t>::New(size);
        std::fill_n(newBuckets->data(), size, -1);
        auto grow = [&](auto& arr) {
            using A = typename std::remove_reference_t<decltype(arr)>::element_type;
            auto next = A::New(size);
            std::memcpy(next->data(), arr->data(), sizeof(*arr->data()) * size_t(count));
            arr = next;
        };
        grow(entryHash);
        grow(entryNext);
        grow(entryKey);
        grow(entryValue);
        for (int32_t i = 0; i < count; ++i)
        {
            if (entryHash->data()[i] >= 0)
            {
                const int32_t bucket = entryHash->data()[i] % size;
                entryNext->data()[i] = newBuckets->data()[bucket];
                newBuckets->data()[bucket] = i;
            }
        }
        buckets = newBuckets;
    }

    Ref<scriptrt::Array<int32_t>> buckets;
    Ref<scriptrt::Array<int32_t>> entryHash;
    Ref<scriptrt::Array<int32_t>> entryNext;
    Ref<scriptrt::Array<K>> entryKey;
    Ref<scriptrt::Array<V>> entryValue;
    int32_t count;
    int32_t version;
    int32_t freeList;
    int32_t freeCount;
    Ref<IEqualityComparer<K>> comparer;
    Ref<KeyCollection> keys;
    Ref<ValueCollection> values;
};

namespace detail
{
// Range-for over a dictionary view: the view's EnumerateAt, with the dictionary's version check.
template<class C, class T>
class ViewIterator
{
public:
    explicit ViewIterator(const C* view) : view_(view), position_(0), version_(view->EnumerationVersion())
    {
        more_ = view_->EnumerateAt(position_, current_);
    }
    T operator*() const { return current_; }
    ViewIterator& operator++()
    {
        Check();
        more_ = view_->EnumerateAt(position_, current_);
        return *this;
    }
    bool operator!=(const ViewIterator&) const
    {
        Check();
        return more_;
    }

private:
    void Check() const
    {
        if (version_ != view_->EnumerationVersion())
            scriptrt::detail::RaiseCollectionModified();
    }
    const C* view_;
    int32_t position_;
    int32_t version_;
    bool more_;
    T current_{};
};
} // namespace detail

// Dictionary`2/Enumerator: the dictionary's enumerator object, over the pairs in its order.
template<class K, class V>
class Dictionary<K, V>::Enumerator final : public Dictionary<K, V>::PairWalk
{
    using Outer = Dictionary<K, V>;
    using PairWalk = typename Outer::PairWalk;
    SCRIPT_CLASS_TEMPLATE(Enumerator, PairWalk);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "Enumerator",
                            &::scriptrt::DictionaryEnumeratorDefinitionClass, (K, V), SCRIPT_NESTED_IN(Outer),
                            SCRIPT_METHOD(Dispose));

public:
    void Dispose() override {}
};

// Dictionary`2/KeyCollection and ValueCollection: read-only views that read the dictionary's
// entries when asked, so they see every later change; enumerating one after a change raises
// InvalidOperationException as the dictionary's own enumerator does.
template<class K, class V>
class Dictionary<K, V>::KeyCollection final : public System::Object, public ICollection<K>
{
    using Outer = Dictionary<K, V>;
    SCRIPT_CLASS_TEMPLATE(KeyCollection, System::Object);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "KeyCollection",
                            &::scriptrt::DictionaryKeyCollectionDefinitionClass, (K, V), SCRIPT_NESTED_IN(Outer),
                            SCRIPT_PRIVATE_FIELD(dictionary), SCRIPT_PROPERTY(Count), SCRIPT_METHOD(CopyTo),
                            SCRIPT_TYPED_GET_ENUMERATOR(), SCRIPT_IMPLEMENTS(ICollection<K>));
    friend class CollectionEnumerator<KeyCollection, K>;
    friend class detail::ViewIterator<KeyCollection, K>;
    friend class Dictionary<K, V>;

public:
    int32_t get_Count() const { return dictionary->get_Count(); }
    void CopyTo(Ref<scriptrt::Array<K>> array, int32_t index)
    {
        scriptrt::detail::CheckCopyTo(array.get(), index, get_Count());
        int32_t position = 0;
        for (K key; EnumerateAt(position, key);)
            array->data()[index++] = key;
    }
    SCRIPT_COLLECTION_ENUMERATORS(KeyCollection, K)
    detail::ViewIterator<KeyCollection, K> begin() const { return detail::ViewIterator<KeyCollection, K>(this); }
    detail::ViewIterator<KeyCollection, K> end() const { return begin(); }

    int32_t CollectionCount() override { return get_Count(); }
    bool CollectionIsReadOnly() override { return true; }
    void CollectionAdd(K) override { scriptrt::detail::RaiseReadOnlyView(true); }
    void CollectionClear() override { scriptrt::detail::RaiseReadOnlyView(true); }
    bool CollectionContains(K item) override { return dictionary->ContainsKey(item); }
    void CollectionCopyTo(Ref<scriptrt::Array<K>> array, int32_t index) override { CopyTo(array, index); }
    bool CollectionRemove(K) override { scriptrt::detail::RaiseReadOnlyView(true); }

private:
    int32_t EnumerationVersion() const { return dictionary->version; }
    bool EnumerateAt(int32_t& position, K& out) const
    {
        Pair pair;
        if (!dictionary->EnumerateAt(position, pair))
            return false;
        out = pair.Key;
        return true;
    }

    Ref<Outer> dictionary;
};

template<class K, class V>
class Dictionary<K, V>::ValueCollection final : public System::Object, public ICollection<V>
{
    using Outer = Dictionary<K, V>;
    SCRIPT_CLASS_TEMPLATE(ValueCollection, System::Object);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "ValueCollection",
                            &::scriptrt::DictionaryValueCollectionDefinitionClass, (K, V), SCRIPT_NESTED_IN(Outer),
                            SCRIPT_PRIVATE_FIELD(dictionary), SCRIPT_PROPERTY(Count), SCRIPT_METHOD(CopyTo),
                            SCRIPT_TYPED_GET_ENUMERATOR(), SCRIPT_IMPLEMENTS(ICollection<V>));
    friend class CollectionEnumerator<ValueCollection, V>;
    friend class detail::ViewIterator<ValueCollection, V>;
    friend class Dictionary<K, V>;

public:
    int32_t get_Count() const { return dictionary->get_Count(); }
    void CopyTo(Ref<scriptrt::Array<V>> array, int32_t index)
    {
        scriptrt::detail::CheckCopyTo(array.get(), index, get_Count());
        int32_t position = 0;
        for (V value; EnumerateAt(position, value);)
            array->data()[index++] = value;
    }
    SCRIPT_COLLECTION_ENUMERATORS(ValueCollection, V)
    detail::ViewIterator<ValueCollection, V> begin() const { return detail::ViewIterator<ValueCollection, V>(this); }
    detail::ViewIterator<ValueCollection, V> end() const { return begin(); }

    int32_t CollectionCount() override { return get_Count(); }
    bool CollectionIsReadOnly() override { return true; }
    void CollectionAdd(V) override { scriptrt::detail::RaiseReadOnlyView(false); }
    void CollectionClear() override { scriptrt::detail::RaiseReadOnlyView(false); }
    bool CollectionContains(V item) override { return dictionary->ContainsValue(item); }
    void CollectionCopyTo(Ref<scriptrt::Array<V>> array, int32_t index) override { CopyTo(array, index); }
    bool CollectionRemove(V) override { scriptrt::detail::RaiseReadOnlyView(false); }

private:
    int32_t EnumerationVersion() const { return dictionary->version; }
    bool EnumerateAt(int32_t& position, V& out) const
    {
        Pair pair;
        if (!dictionary->EnumerateAt(position, pair))
            return false;
        out = pair.Value;
        return true;
    }

    Ref<Outer> dictionary;
};

template<class K, class V>
Ref<typename Dictionary<K, V>::KeyCollection> Dictionary<K, V>::get_Keys()
{
    if (!keys.object())
    {
        Ref<KeyCollection> view = scriptrt::New<KeyCollection>();
        view->dictionary = Ref<Dictionary>(this);
        keys = view;
    }
    return keys;
}

template<class K, class V>
Ref<typename Dictionary<K, V>::ValueCollection> Dictionary<K, V>::get_Values()
{
    if (!values.object())
    {
        Ref<ValueCollection> view = scriptrt::New<ValueCollection>();
        view->dictionary = Ref<Dictionary>(this);
        values = view;
    }
    return values;
}

// ============================================================================================
// HashSet`1: the class library's slots (1-based buckets, free list, last index).
// ============================================================================================
template<class T>
class HashSet : public System::Object, public IEnumerable<T>
{
    SCRIPT_CLASS_TEMPLATE(HashSet, System::Object);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "HashSet`1", &::scriptrt::HashSetDefinitionClass, (T),
                            SCRIPT_PRIVATE_FIELD(m_buckets), SCRIPT_PRIVATE_FIELD(m_slotHash),
                            SCRIPT_PRIVATE_FIELD(m_slotNext), SCRIPT_PRIVATE_FIELD(m_slotValue),
                            SCRIPT_PRIVATE_FIELD(m_count), SCRIPT_PRIVATE_FIELD(m_lastIndex),
                            SCRIPT_PRIVATE_FIELD(m_freeList), SCRIPT_PRIVATE_FIELD(m_version), SCRIPT_PROPERTY(Count),
                            SCRIPT_METHOD(Clear), SCRIPT_TYPED_GET_ENUMERATOR(), SCRIPT_IMPLEMENTS(IEnumerable<T>));

public:
    // Through the interfaces: an enumerator object.
    SCRIPT_COLLECTION_ENUMERATORS(HashSet, T)

private:
    friend class CollectionEnumerator<HashSet, T>;
    int32_t EnumerationVersion() const { return m_version; }
    bool EnumerateAt(int32_t& position, T& out) const
    {
        while (position < m_lastIndex && m_slotHash->data()[position] < 0)
            ++position;
        if (position >= m_lastIndex)
            return false;
        out = m_slotValue->data()[position++];
        return true;
    }

public:
    int32_t get_Count() const { return m_count; }
    bool Add(const T& item)
    {
        if (!m_buckets)
            Initialize(0);
        const int32_t hash = Hash(item);
        int32_t bucket = hash % m_buckets->get_Length();
        for (int32_t i = m_buckets->data()[bucket] - 1; i >= 0; i = m_slotNext->data()[i])
            if (m_slotHash->data()[i] == hash && scriptrt::EqualsOf(m_slotValue->data()[i], item))
                return false;
        int32_t index;
        if (m_freeList >= 0)
        {
            index = m_freeList;
            m_freeList = m_slotNext->data()[index];
        }
        else
        {
            if (m_lastIndex == m_slotHash->get_Length())
            {
                Resize(scriptrt::detail::HashExpandPrime(m_count));
                bucket = hash % m_buckets->get_Length();
            }
            index = m_lastIndex++;
        }
        m_slotHash->data()[index] = hash;
        m_slotValue->data()[index] = item;
        m_slotNext->data()[index] = m_buckets->data()[bucket] - 1;
        m_buckets->data()[bucket] = index + 1;
        ++m_count;
        ++m_version;
        return true;
    }
    bool Contains(const T& item) const
    {
        if (!m_buckets)
            return false;
        const int32_t hash = Hash(item);
        for (int32_t i = m_buckets->data()[hash % m_buckets->get_Length()] - 1; i >= 0; i = m_slotNext->data()[i])
            if (m_slotHash->data()[i] == hash && scriptrt::EqualsOf(m_slotValue->data()[i], item))
                return true;
        return false;
    }
    bool Remove(const T& item)
    {
        if (!m_buckets)
            return false;
        const int32_t hash = Hash(item);
        const int32_t bucket = hash % m_buckets->get_Length();
        int32_t last = -1;
        for (int32_t i = m_buckets->data()[bucket] - 1; i >= 0; last = i, i = m_slotNext->data()[i])
        {
            if (m_slotHash->data()[i] != hash || !scriptrt::EqualsOf(m_slotValue->data()[i], item))
                continue;
            if (last < 0)
                m_buckets->data()[bucket] = m_slotNext->data()[i] + 1;
            else
                m_slotNext->data()[last] = m_slotNext->data()[i];
            m_slotHash->data()[i] = -1;
            m_slotValue->data()[i] = T{};
            m_slotNext->data()[i] = m_freeList;
            --m_count;
            ++m_version;
            if (m_count == 0)
            {
                m_lastIndex = 0;
                m_freeList = -1;
            }
            else
            {
                m_freeList = i;
            }
            return true;
        }
        return false;
    }
    void Clear()
    {
        if (m_lastIndex > 0)
        {
            scriptrt::detail::ListClear(m_slotHash.get(), 0, m_lastIndex);
            scriptrt::detail::ListClear(m_slotNext.get(), 0, m_lastIndex);
            scriptrt::detail::ListClear(m_slotValue.get(), 0, m_lastIndex);
            scriptrt::detail::ListClear(m_buckets.get(), 0, m_buckets->get_Length());
            m_lastIndex = 0;
            m_count = 0;
            m_freeList = -1;
        }
        ++m_version;
    }

    class iterator
    {
    public:
        explicit iterator(HashSet* s) : s_(s), index_(-1), version_(s->m_version) { Advance(); }
        T& operator*() const { return s_->m_slotValue->data()[index_]; }
        iterator& operator++()
        {
            Advance();
            return *this;
        }
        bool operator!=(const iterator&) const
        {
            if (version_ != s_->m_version)
                scriptrt::detail::RaiseCollectionModified();
            return index_ < s_->m_lastIndex;
        }

    private:
        void Advance()
        {
            if (version_ != s_->m_version)
                scriptrt::detail::RaiseCollectionModified();
            ++index_;
            while (index_ < s_->m_lastIndex && s_->m_slotHash->data()[index_] < 0)
                ++index_;
        }
        HashSet* s_;
        int32_t index_;
        int32_t version_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(this); }

private:
    static int32_t Hash(const T& item)
    {
        if constexpr (scriptrt::detail::IsRefT<T>::value)
            if (!item.object())
                return 0;
        return scriptrt::HashOf(item) & 0x7FFFFFFF;
    }
    void Initialize(int32_t capacity)
    {
        const int32_t size = scriptrt::detail::HashPrime(capacity);
        m_buckets = scriptrt::Array<int32_t>::New(size);
        m_slotHash = scriptrt::Array<int32_t>::New(size);
        m_slotNext = scriptrt::Array<int32_t>::New(size);
        m_slotValue = scriptrt::Array<T>::New(size);
        m_freeList = -1;
    }
    void Resize(int32_t size)
    {
        auto grow = [&](auto& arr) {
            using A = typename std::remove_reference_t<decltype(arr)>::element_type;
            auto next = A::New(size);
            std::memcpy(next->data(), arr->data(), sizeof(*arr->data()) * size_t(m_lastIndex));
            arr = next;
        };
        grow(m_slotHash);
        grow(m_slotNext);
        grow(m_slotValue);
        m_buckets = scriptrt::Array<int32_t>::New(size);
        for (int32_t i = 0; i < m_lastIndex; ++i)
        {
            const int32_t bucket = m_slotHash->data()[i] % size;
            m_slotNext->data()[i] = m_buckets->data()[bucket] - 1;
            m_buckets->data()[bucket] = i + 1;
        }
    }

    Ref<scriptrt::Array<int32_t>> m_buckets;
    Ref<scriptrt::Array<int32_t>> m_slotHash;
    Ref<scriptrt::Array<int32_t>> m_slotNext;
    Ref<scriptrt::Array<T>> m_slotValue;
    int32_t m_count;
    int32_t m_lastIndex;
    int32_t m_freeList;
    int32_t m_version;
};

// ============================================================================================
// Queue`1 (a ring buffer) and Stack`1, growing as the class library does.
// ============================================================================================
template<class T>
class Queue : public System::Object, public IEnumerable<T>
{
    SCRIPT_CLASS_TEMPLATE(Queue, System::Object);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "Queue`1", &::scriptrt::QueueDefinitionClass, (T),
                            SCRIPT_PRIVATE_FIELD(_array), SCRIPT_PRIVATE_FIELD(_head), SCRIPT_PRIVATE_FIELD(_tail),
                            SCRIPT_PRIVATE_FIELD(_size), SCRIPT_PRIVATE_FIELD(_version), SCRIPT_PROPERTY(Count),
                            SCRIPT_METHOD(Clear), SCRIPT_TYPED_GET_ENUMERATOR(), SCRIPT_IMPLEMENTS(IEnumerable<T>),
                            SCRIPTRT_MANAGED_AS("Enqueue", ByValueEnqueue), SCRIPT_METHOD(Dequeue), SCRIPT_METHOD(Peek),
                            SCRIPTRT_MANAGED_AS("Contains", ByValueContains));

public:
    // Through the interfaces: an enumerator object.
    SCRIPT_COLLECTION_ENUMERATORS(Queue, T)
    // The managed entry points of the members that take `const T&`.
    void ByValueEnqueue(T item) { Enqueue(item); }
    bool ByValueContains(T item) { return Contains(item); }

private:
    friend class CollectionEnumerator<Queue, T>;
    int32_t EnumerationVersion() const { return _version; }
    bool EnumerateAt(int32_t& position, T& out) const
    {
        if (position >= _size)
            return false;
        out = _array->data()[(_head + position) % _array->get_Length()];
        ++position;
        return true;
    }

public:
    int32_t get_Count() const { return _size; }
    void Enqueue(const T& item)
    {
        const int32_t length = _array ? _array->get_Length() : 0;
        if (_size == length)
        {
            int32_t capacity = int32_t(int64_t(length) * 200 / 100);
            if (capacity < length + 4)
                capacity = length + 4;
            SetCapacity(capacity);
        }
        _array->data()[_tail] = item;
        _tail = (_tail + 1) % _array->get_Length();
        ++_size;
        ++_version;
    }
    T Dequeue()
    {
        if (_size == 0)
            scriptrt::RaiseInvalidOperation("Queue empty.");
        T item = _array->data()[_head];
        _array->data()[_head] = T{};
        _head = (_head + 1) % _array->get_Length();
        --_size;
        ++_version;
        return item;
    }
    T Peek() const
    {
        if (_size == 0)
            scriptrt::RaiseInvalidOperation("Queue empty.");
        return _array->data()[_head];
    }
    bool Contains(const T& item) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (scriptrt::EqualsOf(_array->data()[(_head + i) % _array->get_Length()], item))
                return true;
        return false;
    }
    void Clear()
    {
        if (_array)
            scriptrt::detail::ListClear(_array.get(), 0, _array->get_Length());
        _head = _tail = _size = 0;
        ++_version;
    }

    class iterator
    {
    public:
        iterator(Queue* q) : q_(q), index_(0), version_(q->_version) {}
        T& operator*() const { return q_->_array->data()[(q_->_head + index_) % q_->_array->get_Length()]; }
        iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator!=(const iterator&) const
        {
            if (version_ != q_->_version)
                scriptrt::detail::RaiseCollectionModified();
            return index_ < q_->_size;
        }

    private:
        Queue* q_;
        int32_t index_;
        int32_t version_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(this); }

private:
    void SetCapacity(int32_t capacity)
    {
        auto next = scriptrt::Array<T>::New(capacity);
        for (int32_t i = 0; i < _size; ++i)
            next->data()[i] = _array->data()[(_head + i) % _array->get_Length()];
        _array = next;
        _head = 0;
        _tail = _size == capacity ? 0 : _size;
        ++_version;
    }

    Ref<scriptrt::Array<T>> _array;
    int32_t _head;
    int32_t _tail;
    int32_t _size;
    int32_t _version;
};

template<class T>
class Stack : public System::Object, public IEnumerable<T>
{
    SCRIPT_CLASS_TEMPLATE(Stack, System::Object);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "Stack`1", &::scriptrt::StackDefinitionClass, (T),
                            SCRIPT_PRIVATE_FIELD(_array), SCRIPT_PRIVATE_FIELD(_size), SCRIPT_PRIVATE_FIELD(_version),
                            SCRIPT_PROPERTY(Count), SCRIPT_METHOD(Clear), SCRIPT_TYPED_GET_ENUMERATOR(),
                            SCRIPT_IMPLEMENTS(IEnumerable<T>), SCRIPTRT_MANAGED_AS("Push", ByValuePush),
                            SCRIPT_METHOD(Pop), SCRIPT_METHOD(Peek), SCRIPTRT_MANAGED_AS("Contains", ByValueContains));

public:
    // Through the interfaces: an enumerator object.
    SCRIPT_COLLECTION_ENUMERATORS(Stack, T)
    // The managed entry points of the members that take `const T&`.
    void ByValuePush(T item) { Push(item); }
    bool ByValueContains(T item) { return Contains(item); }

private:
    friend class CollectionEnumerator<Stack, T>;
    int32_t EnumerationVersion() const { return _version; }
    bool EnumerateAt(int32_t& position, T& out) const
    {
        // Top to bottom, as the class library enumerates.
        if (position >= _size)
            return false;
        out = _array->data()[_size - 1 - position];
        ++position;
        return true;
    }

public:
    int32_t get_Count() const { return _size; }
    void Push(const T& item)
    {
        const int32_t length = _array ? _array->get_Length() : 0;
        if (_size == length)
        {
            _array = Ref<scriptrt::Array<T>>(static_cast<scriptrt::Array<T>*>(scriptrt::detail::ListNewItems(
                scriptrt::ClassOf<T>(), length == 0 ? 4 : 2 * length, _array.get(), _size)));
        }
        _array->data()[_size++] = item;
        ++_version;
    }
    T Pop()
    {
        if (_size == 0)
            scriptrt::RaiseInvalidOperation("Stack empty.");
        T item = _array->data()[--_size];
        _array->data()[_size] = T{};
        ++_version;
        return item;
    }
    T Peek() const
    {
        if (_size == 0)
            scriptrt::RaiseInvalidOperation("Stack empty.");
        return _array->data()[_size - 1];
    }
    bool Contains(const T& item) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (scriptrt::EqualsOf(_array->data()[i], item))
                return true;
        return false;
    }
    void Clear()
    {
        scriptrt::detail::ListClear(_array.get(), 0, _size);
        _size = 0;
        ++_version;
    }

    // Top to bottom, as the class library enumerates.
    class iterator
    {
    public:
        iterator(Stack* s) : s_(s), index_(s->_size - 1), version_(s->_version) {}
        T& operator*() const { return s_->_array->data()[index_]; }
        iterator& operator++()
        {
            --index_;
            return *this;
        }
        bool operator!=(const iterator&) const
        {
            if (version_ != s_->_version)
                scriptrt::detail::RaiseCollectionModified();
            return index_ >= 0;
        }

    private:
        Stack* s_;
        int32_t index_;
        int32_t version_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(this); }

private:
    Ref<scriptrt::Array<T>> _array;
    int32_t _size;
    int32_t _version;
};

} // namespace System::Collections::Generic
